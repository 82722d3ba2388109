# SPDX-License-Identifier: GPL-3.0-or-later
# The CPack Debian package (`cpack -G DEB` in the build folder, as scripts/package runs it): the
# files that only a Debian package holds, and its control fields. Both come from debian/, which
# the Debian source package builds from too, so the two packages cannot drift apart. The release
# tarball leaves debian/ out: this package is built from a checkout.
set(MORVANE_DEBIAN ${PROJECT_SOURCE_DIR}/debian)
if(NOT EXISTS ${MORVANE_DEBIAN}/control)
    message(FATAL_ERROR "MORVANE_CPACK_DEB needs the folder debian/ of a checkout, which the "
                        "release tarball does not hold.")
endif()
file(READ ${MORVANE_DEBIAN}/control MORVANE_CONTROL)
file(READ ${MORVANE_DEBIAN}/changelog MORVANE_CHANGELOG)

# A field of debian/control: its first line in OUT, and the lines that continue it (each with
# its leading blank) in OUT_MORE.
function(morvane_control_field field out)
    if(NOT MORVANE_CONTROL MATCHES "(^|\n)${field}:[ \t]*([^\n]*)((\n[ \t][^\n]*)*)")
        message(FATAL_ERROR "debian/control has no field ${field}.")
    endif()
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    set(${out}_MORE "${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()

# The version: upstream's and the Debian revision from the changelog's latest entry. A changelog
# that names another upstream version than project() stops the build, as the package would then
# carry one version in its name and another in its program.
if(NOT MORVANE_CHANGELOG MATCHES "^morvane-assistant \\(([^)-]+)-([^)]+)\\)")
    message(FATAL_ERROR "debian/changelog does not start with an entry for morvane-assistant.")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog's latest entry is for ${CMAKE_MATCH_1}, "
                        "the project is ${PROJECT_VERSION}: add an entry with dch.")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

# The Debian-only files, where debhelper would put them.
set(MORVANE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/morvane-assistant)
set(MORVANE_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/gz/changelog.Debian.gz)
configure_file(${MORVANE_DEBIAN}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian COPYONLY)
morvane_gzip(${CMAKE_BINARY_DIR}/packaging/changelog.Debian ${MORVANE_CHANGELOG_GZ})
list(APPEND MORVANE_GZIPPED ${MORVANE_CHANGELOG_GZ})
install(FILES "${MORVANE_DEBIAN}/copyright" DESTINATION ${MORVANE_DOCDIR})
install(FILES ${MORVANE_CHANGELOG_GZ} DESTINATION ${MORVANE_DOCDIR})
install(FILES ${MORVANE_DEBIAN}/morvane-assistant.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME morvane-assistant)

morvane_control_field(Maintainer MORVANE_MAINTAINER)
morvane_control_field(Section CPACK_DEBIAN_PACKAGE_SECTION)
morvane_control_field(Priority CPACK_DEBIAN_PACKAGE_PRIORITY)
# Qt loads its SVG plugins at run time, so no library dependency names them (debian/control
# recommends them).
morvane_control_field(Recommends recommends)
string(REGEX REPLACE "[ \t\n]*,[ \t\n]*$" "" CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
# The description: the summary, and the extended text as plain lines (" ." is an empty line).
morvane_control_field(Description CPACK_PACKAGE_DESCRIPTION_SUMMARY)
set(description "")
string(REGEX REPLACE "^\n" "" more "${CPACK_PACKAGE_DESCRIPTION_SUMMARY_MORE}")
string(REPLACE ";" "\\;" more "${more}")
string(REPLACE "\n" ";" more "${more}")
foreach(line IN LISTS more)
    if(line STREQUAL " .")
        string(APPEND description "\n")
    else()
        string(SUBSTRING "${line}" 1 -1 line)
        string(APPEND description "${line}\n")
    endif()
endforeach()
set(CPACK_PACKAGE_DESCRIPTION "${description}")

set(CPACK_PACKAGE_NAME morvane-assistant)
set(CPACK_PACKAGE_VENDOR "The Morvane Assistant developers")
set(CPACK_PACKAGE_CONTACT "${MORVANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends comes from dpkg-shlibdeps alone; packaging/CPackChecks.cmake stops the build when it
# cannot run.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackChecks.cmake)
# The package holds the program without its debugging symbols.
set(CPACK_STRIP_FILES ON)
include(CPack)
