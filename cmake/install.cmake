# The installed tree and its Debian package. Everything lies relative to the prefix, and
# the programs and libraries find each other through run paths relative to themselves,
# so an installed tree works from any prefix and when moved:
#   bin/velta
#   lib/velta/            the :VELTA: directory: form and library modules, the help table,
#                         the report layout, and the host's shared libraries
#   share/velta/chinook/  the sample data with its licence
#   share/applications/velta.desktop, share/icons/hicolor/scalable/apps/velta.svg,
#   share/man/man1/velta.1.gz, man5/velta-script.5.gz, man7/velta-query.7.gz, velta-admin.7.gz
#   share/doc/velta/       README.md (with its pictures in docs/images/), changelog.gz, html/
set(VELTA_INSTALL_MODULE_DIR lib/velta)

set(velta_host_libraries velta_host_data velta_host_qbe velta_host_report velta_host_ui)
if(TARGET velta_host_qt)
    list(APPEND velta_host_libraries velta_host_qt)
endif()
set(velta_modules VELTA VELTATBS VELTALK1 VELTALK2 VELTAHLP SLOTLIB)
# The build tree has the installed layout, so that what is built runs with the run paths it
# is installed with. Otherwise CMake pads a build tree's run path with colons to make room
# for the installed one, and an empty entry means the current directory: a library there
# would be loaded first.
set_target_properties(${velta_host_libraries} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VELTA_MODULE_DIR})
set_target_properties(velta ${velta_host_libraries} ${velta_modules}
    PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
set_target_properties(velta PROPERTIES INSTALL_RPATH "$ORIGIN/../${VELTA_INSTALL_MODULE_DIR}")
set_target_properties(${velta_host_libraries} ${velta_modules} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS velta RUNTIME DESTINATION bin)
install(TARGETS ${velta_host_libraries} ${velta_modules}
    LIBRARY DESTINATION ${VELTA_INSTALL_MODULE_DIR})
install(FILES ${VELTA_MODULE_DIR}/VELTAHLP.DB ${VELTA_MODULE_DIR}/VELTARP.VRL
    DESTINATION ${VELTA_INSTALL_MODULE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/chinook/ DESTINATION share/velta/chinook)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velta.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velta.svg
    DESTINATION share/icons/hicolor/scalable/apps)

# The manual pages, compressed as Debian keeps them, each in the folder of its section;
# the README, the manual as HTML and the changelog in the package's documentation.
foreach(page ${VELTA_MAN_PAGES})
    string(REGEX REPLACE ".*\\.([1-9])\\.gz$" "\\1" section ${page})
    install(FILES ${page} DESTINATION share/man/man${section})
endforeach()
set(VELTA_INSTALL_DOC_DIR share/doc/velta)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${VELTA_CHANGELOG} DESTINATION ${VELTA_INSTALL_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${VELTA_INSTALL_DOC_DIR}/docs)
install(FILES ${VELTA_MANUAL_HTML} DESTINATION ${VELTA_INSTALL_DOC_DIR}/html)

# cpack -G DEB: the dependencies come from dpkg-shlibdeps on the package's own files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velta)
set(CPACK_PACKAGE_VENDOR "Velta")
set(CPACK_PACKAGE_CONTACT "Velta maintainers <maintainers@users.noreply.c-seed-695484b7.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop query-by-example tool over SQLite tables")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velta lets a user pick a catalogued table, move its fields and those of other\n"
    "catalogued tables into an included list, type a filter beside any of them and\n"
    "read the answer as a report. An administrator keeps the catalogue of queryable\n"
    "tables and the join fields between them. Tables are SQLite files in a working\n"
    "directory.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpq is loaded when a server is first reached, so the scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libpq5)

# The host's libraries are the package's own: dpkg-shlibdeps finds them here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VELTA_MODULE_DIR} ${CMAKE_BINARY_DIR}/lib)
include(CPack)
