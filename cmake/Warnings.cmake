# Strict warnings for every target of the project, errors under gcc and clang alike.
function(pekemaru_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
        -Werror)
endfunction()

# pekemaru_headers(TARGET PUBLIC|INTERFACE [HEADERS...]): the headers of the target's folder
# of src/ (by default every .h of the folder itself, not of its subfolders), and only
# those, includable as "folder/header.h" by the target and by what links it. Each is a link
# in a folder of the target's own in the build tree, so that a library sees the headers
# of the libraries it links and no others: docs/architecture.md says which edges the
# layers allow, and the architecture_include_edges test holds the includes to it.
function(pekemaru_headers target scope)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set(headers ${ARGN})
    if(NOT headers)
        file(GLOB headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS headers)
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header}
            SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

# A library of one folder of src/: every .cpp in it; its own headers included as
# "folder/header.h" (see pekemaru_headers), HEADERS naming them where the folder holds
# another library's too.
function(pekemaru_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    pekemaru_headers(${name} PUBLIC ${ARG_HEADERS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    pekemaru_warnings(${name})
    # For the fuzz targets, the same sources again as objects instrumented for coverage:
    # a target that links ${name}_fuzzed gets them in place of the library's own copies.
    if(PEKEMARU_FUZZERS AND PEKEMARU_TESTS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_library(${name}_fuzzed OBJECT EXCLUDE_FROM_ALL ${ARG_SOURCES})
        target_include_directories(${name}_fuzzed PUBLIC ${PROJECT_BINARY_DIR}/include/${name})
        target_link_libraries(${name}_fuzzed PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
        target_compile_options(${name}_fuzzed PRIVATE -fsanitize=fuzzer-no-link)
        pekemaru_warnings(${name}_fuzzed)
    endif()
endfunction()
