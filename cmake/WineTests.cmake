# Tests of the Windows build run under Wine, in a prefix of their own inside the build folder.
# A setup fixture makes the prefix and starts one persistent wineserver, so that no test waits
# for a server of its own; a cleanup fixture stops it.

set(certlist_wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
# No debug output, and no debugger: a crashing test must fail, not print a dump and exit 0.
set(certlist_wine_environment
    WINEPREFIX=${certlist_wine_prefix} WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d)

add_test(NAME wine_session_start
         COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh start)
add_test(NAME wine_session_stop
         COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh stop)
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session
                     ENVIRONMENT "${certlist_wine_environment}" TIMEOUT 300)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session
                     ENVIRONMENT "${certlist_wine_environment}" TIMEOUT 60)

# Makes the test run in the Wine session, with a bound on its time.
function(certlist_run_under_wine test)
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_session
                       ENVIRONMENT "${certlist_wine_environment}" TIMEOUT 900)
endfunction()
