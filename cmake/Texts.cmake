# pekemaru_texts(TARGET INPUT NAMESPACE): generates <name>.h next to the target's
# generated sources from a list of UTF-8 texts, as code page 932 byte strings.
# The header is included as "<folder>/<name>.h", e.g. "game/texts.h".
function(pekemaru_texts target input namespace)
    get_filename_component(name ${input} NAME_WE)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set(out ${PROJECT_BINARY_DIR}/generated/${folder}/${name}.h)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/${folder}
        COMMAND cp932-texts ${CMAKE_CURRENT_SOURCE_DIR}/${input} ${out} ${namespace}
        DEPENDS cp932-texts ${CMAKE_CURRENT_SOURCE_DIR}/${input}
        COMMENT "Converting ${folder}/${input} to code page 932")
    target_sources(${target} PRIVATE ${out})
    target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/generated)
    if(TARGET ${target}_fuzzed)
        target_include_directories(${target}_fuzzed PUBLIC ${PROJECT_BINARY_DIR}/generated)
        add_dependencies(${target}_fuzzed ${target})  # the header is made for ${target}
    endif()
endfunction()
