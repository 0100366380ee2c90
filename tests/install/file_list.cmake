# The regular files under `folder`, relative to it and sorted, into `out`.
function(pekemaru_files_under folder out)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
    list(SORT files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Fails, naming every missing and every unexpected file, when two lists differ.
function(pekemaru_compare_file_lists what expected actual)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${actual})
    set(extra ${actual})
    list(REMOVE_ITEM extra ${expected})
    if(missing OR extra)
        list(JOIN missing "\n  " missing)
        list(JOIN extra "\n  " extra)
        message(FATAL_ERROR "${what} differs from what is expected.\n"
            "Missing:\n  ${missing}\nUnexpected:\n  ${extra}")
    endif()
endfunction()
