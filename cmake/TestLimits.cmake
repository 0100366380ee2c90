# Every test's time limit. A test that names none gets PEKEMARU_TEST_TIMEOUT seconds through
# ctest's own default (the TimeOut of DartConfiguration.tcl, which ctest reads from the
# build tree); one that needs longer names it with pekemaru_timeout(). Both are multiplied
# by PEKEMARU_TEST_TIME_SCALE, the setting that also stretches the tests' own waits (read
# from the environment at run time): ./test gives it to both when the machine is loaded.
set(PEKEMARU_TEST_TIMEOUT 60 CACHE STRING "Seconds a test may take unless it names longer")
set(PEKEMARU_TEST_TIME_SCALE 1 CACHE STRING
    "How many times longer than on a quiet machine tests may take (a whole number)")
if(NOT PEKEMARU_TEST_TIME_SCALE MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "PEKEMARU_TEST_TIME_SCALE must be a whole number from 1")
endif()

# Sets `variable` to `seconds` times the scale, for a test's TIMEOUT.
function(pekemaru_timeout variable seconds)
    math(EXPR scaled "${seconds} * ${PEKEMARU_TEST_TIME_SCALE}")
    set(${variable} ${scaled} PARENT_SCOPE)
endfunction()

pekemaru_timeout(pekemaru_default_timeout ${PEKEMARU_TEST_TIMEOUT})
file(WRITE ${PROJECT_BINARY_DIR}/DartConfiguration.tcl
    "# Written by cmake/TestLimits.cmake: the time limit of a test that names none.\n"
    "TimeOut: ${pekemaru_default_timeout}\n")
