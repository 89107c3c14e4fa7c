# Tests of the Windows cross build: GoogleTest built from Debian's sources with the cross
# compiler, and every test program run under wine through tests/win/wine_run.sh.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# GoogleTest's own build names its targets GTest::gtest, GTest::gtest_main and GTest::gmock.

# Each test program runs in the build tree's own wine prefix, with a server kept warm between
# them.
set(VELMORA_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/win/wine_run.sh ${VELMORA_WINE_PREFIX})

# Cases that test POSIX behaviour and do not apply to Windows, by program (a GoogleTest negative
# filter), each with its reason.
# The web view's data folder from XDG_DATA_HOME and HOME: the Linux backend's rule (Windows takes
# the local application data known folder, tested by the backend's own tests).
set(VELMORA_WINDOWS_SKIP_manifest_tests "DataFolder.*")

# velmora_wine_test(<target> [FILTER <gtest filter>]): the whole GoogleTest program as one test.
function(velmora_wine_test name)
    cmake_parse_arguments(PARSE_ARGV 1 WINE "" "FILTER" "")
    set(arguments --gtest_brief=1)
    if(NOT WINE_FILTER AND VELMORA_WINDOWS_SKIP_${name})
        set(WINE_FILTER "-${VELMORA_WINDOWS_SKIP_${name}}")
    endif()
    if(WINE_FILTER)
        list(APPEND arguments --gtest_filter=${WINE_FILTER})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${arguments})
    set_tests_properties(${name} PROPERTIES LABELS ${name} TIMEOUT 300)
endfunction()
