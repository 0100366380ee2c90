# pekemaru_module(TARGET FILE SOURCES ... DEPENDS ...): a module the program loads with
# dlopen when it first needs it, as FILE in the module folder: lib/pekemaru in the build
# tree, PEKEMARU_INSTALL_MODULEDIR installed (found from the program's own location).
function(pekemaru_module target file)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} pekemaru_platform_module_abi)
    get_filename_component(name ${file} NAME_WE)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${PEKEMARU_MODULE_DIR}
        LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/module_exports.map)
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/module_exports.map)
    pekemaru_warnings(${target})
    # Not executable: a module is only ever mapped by the program.
    install(TARGETS ${target} LIBRARY DESTINATION ${PEKEMARU_INSTALL_MODULEDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
