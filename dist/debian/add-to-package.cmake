# Run by CPack once the installation is staged, before the package is made of it: adds
# what only the package carries (the Debian changelog) and removes the compilers'
# identification (.comment sections) from the programs and modules, which strip leaves in.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
# (file(INSTALL) would put DESTDIR, which CPack leaves set, in front of the path.)
file(COPY_FILE ${CPACK_PEKEMARU_CHANGELOG} ${root}/share/doc/pekemaru/changelog.Debian.gz)
foreach(program IN LISTS CPACK_PEKEMARU_PROGRAMS)
    if(EXISTS ${root}/${program})
        execute_process(COMMAND ${CPACK_PEKEMARU_OBJCOPY} --remove-section=.comment
            ${root}/${program} RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "objcopy could not remove .comment from ${program}")
        endif()
    endif()
endforeach()
