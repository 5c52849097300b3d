# velta_module(NAME SOURCES...): a form or library module that the host loads by
# name from the :VELTA: directory (NAME.so, one C entry point).
function(velta_module name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${VELTA_MODULE_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PRIVATE velta_warnings)
endfunction()
