# SPDX-License-Identifier: GPL-3.0-or-later
# Included by CTest before it runs the tests, once for each Qt Test executable: registers every
# test function and data row of it as a CTest test of its own, named EXECUTABLE.FUNCTION or
# EXECUTABLE.FUNCTION:ROW, so that a skipped row shows as skipped with its reason. The rows are
# listed when the tests run, not when they are built, and again whenever the executable changes.
# Expects qtest_name, qtest_executable, qtest_runner and qtest_list_file.

if(NOT EXISTS "${qtest_executable}")
    # Not built yet: one failing test says so.
    add_test("${qtest_name}_NOT_BUILT" "${qtest_name}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${qtest_list_file}" OR "${qtest_executable}" IS_NEWER_THAN "${qtest_list_file}")
    execute_process(COMMAND env QT_QPA_PLATFORM=offscreen "${qtest_executable}" -datatags
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                    TIMEOUT 120)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${qtest_executable} failed (${status}):\n"
                            "${listing}${errors}")
    endif()
    # Lines are "CLASS FUNCTION" or "CLASS FUNCTION ROW"; a row's tag may hold blanks.
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(script "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.+))?$")
            continue()
        endif()
        set(selector "${CMAKE_MATCH_1}")
        if(NOT "${CMAKE_MATCH_3}" STREQUAL "")
            string(APPEND selector ":${CMAKE_MATCH_3}")
        endif()
        set(test "${qtest_name}.${selector}")
        string(APPEND script
            "add_test([==[${test}]==] [==[${qtest_runner}]==] [==[${qtest_executable}]==] "
            "[==[${selector}]==])\n"
            "set_tests_properties([==[${test}]==] PROPERTIES SKIP_RETURN_CODE 77 "
            "ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8]==])\n")
    endforeach()
    file(WRITE "${qtest_list_file}" "${script}")
endif()
include("${qtest_list_file}")
