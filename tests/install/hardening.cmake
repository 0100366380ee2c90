# Checks the programs and modules of the Debian package for Debian's hardening:
# position-independent (programs; a module is a shared object anyway), relocations
# read-only (RELRO) and bound at start (BIND_NOW), the stack protector and fortified
# functions in use, and no .comment section naming the compiler.
#
#   cmake -DPACKAGE_DIR=... -DWORK_DIR=... -DREADELF=readelf -DPROGRAMS="games/pekemaru;..."
#         -DMODULES="lib/games/pekemaru/window.so;..." -P hardening.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB packages ${PACKAGE_DIR}/*.deb)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND dpkg-deb -x ${packages} ${WORK_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${packages}")
endif()

set(faults "")
# Imports whose fortified forms need no size known to the compiler (the printf family) or
# are used wherever it knows one (string copies and reads into arrays).
set(unfortified " UND (v?[fs]?n?printf|str[n]?(cpy|cat)|stpcpy|read|pread|fgets|fread|recv|getcwd|realpath)@")
foreach(program IN LISTS PROGRAMS MODULES)
    set(file ${WORK_DIR}/usr/${program})
    if(NOT EXISTS ${file})
        list(APPEND faults "${program}: not in the package")
        continue()
    endif()
    execute_process(COMMAND ${READELF} -W --file-header --program-headers --dynamic
        --section-headers --dyn-syms ${file} OUTPUT_VARIABLE elf RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(APPEND faults "${program}: readelf cannot read it")
        continue()
    endif()
    # Each check: what is wanted, and the pattern in readelf's output that shows it.
    set(checks
            "read-only relocations (RELRO)|GNU_RELRO"
            "bound at start (BIND_NOW)|BIND_NOW|Flags: [A-Z_ ]*NOW"
            "the stack protector|__stack_chk_fail")
    if(program IN_LIST PROGRAMS)
        list(APPEND checks "position-independent (PIE)|Type: +DYN"
            "fortified functions|__[a-z_]+_chk@")
    elseif(NOT elf MATCHES "__[a-z_]+_chk@" AND elf MATCHES "${unfortified}")
        # A small module may call no function that fortification can check (memcpy into a
        # buffer whose size only the caller knows is none); one that calls printf or a
        # string copy unchecked was built without it.
        list(APPEND faults "${program}: not fortified functions")
    endif()
    foreach(check IN LISTS checks)
        string(REPLACE "|" ";" parts "${check}")
        list(POP_FRONT parts what)
        list(JOIN parts "|" pattern)
        if(NOT elf MATCHES "${pattern}")
            list(APPEND faults "${program}: not ${what}")
        endif()
    endforeach()
    if(elf MATCHES "\\] \\.comment ")
        list(APPEND faults "${program}: has a .comment section")
    endif()
endforeach()
if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "The packaged programs lack hardening:\n  ${faults}")
endif()
