# Installs the build into a fresh DESTDIR and checks that the prefix holds exactly the
# files of installed_files.txt.
#
#   cmake -DBUILD_DIR=... -DROOT=... -DPREFIX=/usr -DEXPECTED=installed_files.txt
#         -DWITH_SET_TOOL=ON|OFF -P installation.cmake
include(${CMAKE_CURRENT_LIST_DIR}/file_list.cmake)

file(REMOVE_RECURSE ${ROOT})
set(ENV{DESTDIR} ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

file(STRINGS ${EXPECTED} lines)
set(expected "")
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    elseif(line MATCHES "^pekemaru-set: (.*)$")
        if(WITH_SET_TOOL)
            list(APPEND expected ${CMAKE_MATCH_1})
        endif()
    else()
        list(APPEND expected ${line})
    endif()
endforeach()

pekemaru_files_under(${ROOT}${PREFIX} installed)
pekemaru_compare_file_lists("the installation" "${expected}" "${installed}")

