# Checks the documentation of the installation under ROOT/PREFIX: the players' and
# authors' guide, the template table (imported with the installed tool it gives the
# installed sample set back) and the Japanese manual pages (shown by `man -L ja`).
#
#   cmake -DROOT=... -DPREFIX=/usr -DWORK_DIR=... -DWITH_SET_TOOL=ON|OFF -P documentation.cmake
set(usr ${ROOT}${PREFIX})
set(docs ${usr}/share/doc/pekemaru)
set(faults "")

execute_process(COMMAND gzip -dc ${docs}/guide.md.gz OUTPUT_VARIABLE guide RESULT_VARIABLE result)
foreach(section "## Playing" "### Command line" "## Writing your own set")
    string(FIND "${guide}" "\n${section}\n" at)
    if(NOT result EQUAL 0 OR at LESS 0)
        list(APPEND faults "the guide lacks the section '${section}'")
    endif()
endforeach()

set(pages pekemaru)
if(WITH_SET_TOOL)
    list(APPEND pages pekemaru-set)
    file(REMOVE_RECURSE ${WORK_DIR})
    file(MAKE_DIRECTORY ${WORK_DIR})
    execute_process(COMMAND ${usr}/bin/pekemaru-set import ${docs}/SAMPLE.csv ${WORK_DIR}/SAMPLE
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(APPEND faults "the template does not import: ${output}")
    else()
        foreach(ext Q S1 S5 A NO)
            file(SHA256 ${WORK_DIR}/SAMPLE.${ext} made)
            file(SHA256 ${usr}/share/games/pekemaru/SAMPLE.${ext} installed)
            if(NOT made STREQUAL installed)
                list(APPEND faults "the template's SAMPLE.${ext} differs from the installed one")
            endif()
        endforeach()
    endif()
endif()

foreach(page IN LISTS pages)
    # man looks for the language's folder in MANPATH's folders (not in those of -M).
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=C.UTF-8 MANWIDTH=80
        MANPATH=${usr}/share/man man -L ja ${page}
        RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE errors)
    string(FIND "${shown}" "名前" name)
    string(FIND "${shown}" "終了ステータス" status)
    if(NOT result EQUAL 0 OR name LESS 0 OR status LESS 0)
        list(APPEND faults "man -L ja ${page} shows no Japanese page: ${errors}")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "The documentation is not as it should be:\n  ${faults}")
endif()
