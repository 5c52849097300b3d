# The scripted sessions of DIR/*.vsc: `prefix` is DIR below tests/ with dots for slashes
# (tests/query/cases → query.cases), `scripts` their paths.
function(velta_script_cases dir prefix_var scripts_var)
    get_filename_component(dir ${dir} ABSOLUTE)
    file(RELATIVE_PATH prefix ${PROJECT_SOURCE_DIR}/tests ${dir})
    string(REPLACE "/" "." prefix ${prefix})
    file(GLOB scripts CONFIGURE_DEPENDS ${dir}/*.vsc)
    set(${prefix_var} ${prefix} PARENT_SCOPE)
    set(${scripts_var} ${scripts} PARENT_SCOPE)
endfunction()

# velta_script_tests(DIR [APP dir]): one CTest test per DIR/*.vsc scripted session,
# compared with its .expected transcript (see tools/script-test.sh).
function(velta_script_tests dir)
    cmake_parse_arguments(ARG "" "APP" "" ${ARGN})
    if(NOT ARG_APP)
        set(ARG_APP ${VELTA_MODULE_DIR})
    endif()
    velta_script_cases(${dir} prefix scripts)
    foreach(script ${scripts})
        get_filename_component(name ${script} NAME_WE)
        add_test(NAME script.${prefix}.${name}
            COMMAND ${PROJECT_SOURCE_DIR}/tools/script-test.sh $<TARGET_FILE:velta> ${ARG_APP}
                    ${script})
    endforeach()
endfunction()

# velta_script_tests_on_server(DIR [APP dir] [EXCEPT name...]): one CTest test that runs
# the DIR/*.vsc sessions again on a server's working database in a throwaway PostgreSQL
# cluster, with the same transcripts (a .lock file's tables locked on the server). EXCEPT
# names the cases that reach past the tables (a file that is no table, a setup that
# locks a file).
function(velta_script_tests_on_server dir)
    cmake_parse_arguments(ARG "" "APP" "EXCEPT" ${ARGN})
    if(NOT ARG_APP)
        set(ARG_APP ${VELTA_MODULE_DIR})
    endif()
    velta_script_cases(${dir} prefix scripts)
    get_filename_component(dir ${dir} ABSOLUTE)
    foreach(name ${ARG_EXCEPT})
        list(REMOVE_ITEM scripts ${dir}/${name}.vsc)
    endforeach()
    add_test(NAME script.on_server.${prefix}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh
                ${PROJECT_SOURCE_DIR}/tools/script-tests-on-server.sh $<TARGET_FILE:velta>
                ${ARG_APP} ${scripts})
endfunction()
