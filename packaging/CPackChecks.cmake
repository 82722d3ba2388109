# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it builds a package. Without `file` and `dpkg-shlibdeps` CPack would
# quietly build a Debian package that does not depend on the libraries the program needs.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool IN ITEMS file dpkg-shlibdeps)
        find_program(MORVANE_TOOL_${tool} ${tool})
        if(NOT MORVANE_TOOL_${tool})
            message(FATAL_ERROR "${tool} is missing, so the package's dependencies cannot be "
                                "computed: scripts/install-deps package installs it.")
        endif()
    endforeach()
endif()
