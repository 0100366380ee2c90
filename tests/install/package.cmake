# Makes the Debian package with CPack and checks that it holds the files of the
# installation under ROOT and the Debian changelog, no more and no fewer.
#
#   cmake -DCPACK=cpack -DBUILD_DIR=... -DOUTPUT_DIR=... -DROOT=... -DPREFIX=/usr -P package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/file_list.cmake)

file(REMOVE_RECURSE ${OUTPUT_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUTPUT_DIR}
    WORKING_DIRECTORY ${BUILD_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB packages ${OUTPUT_DIR}/*.deb)
list(LENGTH packages count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made no package:\n${output}")
endif()

# dpkg-deb lists "./usr/games/pekemaru" and the like; folders end in "/".
execute_process(COMMAND dpkg-deb --fsys-tarfile ${packages} COMMAND tar -t
    RESULT_VARIABLE result OUTPUT_VARIABLE listing)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot read ${packages}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
set(packaged "")
foreach(entry IN LISTS entries)
    if(entry MATCHES "^\\.${PREFIX}/(.*[^/])$")
        list(APPEND packaged ${CMAKE_MATCH_1})
    elseif(entry MATCHES "[^/]$")
        message(FATAL_ERROR "the package holds ${entry}, outside ${PREFIX}")
    endif()
endforeach()
list(SORT packaged)
# The package holds the installation and the Debian changelog, which only it carries.
pekemaru_files_under(${ROOT}${PREFIX} installed)
list(APPEND installed share/doc/pekemaru/changelog.Debian.gz)
list(SORT installed)
pekemaru_compare_file_lists("the package" "${installed}" "${packaged}")
