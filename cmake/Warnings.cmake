# Strict warnings for every target of the project, errors under gcc and clang alike.
function(pekemaru_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
        -Werror)
endfunction()

# A library of one folder of src/: every .cpp in it, include paths rooted at src/.
function(pekemaru_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    pekemaru_warnings(${name})
    # For the fuzz targets, the same sources again as objects instrumented for coverage:
    # a target that links ${name}_fuzzed gets them in place of the library's own copies.
    if(PEKEMARU_FUZZERS AND PEKEMARU_TESTS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_library(${name}_fuzzed OBJECT EXCLUDE_FROM_ALL ${ARG_SOURCES})
        target_include_directories(${name}_fuzzed PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name}_fuzzed PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
        target_compile_options(${name}_fuzzed PRIVATE -fsanitize=fuzzer-no-link)
        pekemaru_warnings(${name}_fuzzed)
    endif()
endfunction()
