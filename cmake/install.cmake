# What `cmake --install` puts under the prefix, and the Debian package that CPack makes of it
# (`cpack -G DEB` in the release build; scripts/package.sh). Tests, benchmarks and fuzz targets stay out.

set(WX_INSTALLED_LIBRARIES WNmTivar wxruntime wxplatform wxsql wxsuite wxreport)
install(TARGETS wxhost wxsetup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${WX_INSTALLED_LIBRARIES} LIBRARY DESTINATION ${WX_LIB_DIR})
# The build tree has the installed layout: the same relative run paths serve there, and nothing is rewritten
# at the install.
set_target_properties(wxhost wxsetup ${WX_INSTALLED_LIBRARIES} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
install(FILES include/wnmtivar/WNmTivar.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${WX_PACKAGE})
install(FILES db/schema-sqlite.sql db/schema-postgresql.sql
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${WX_PACKAGE})
install(FILES packaging/${WX_PACKAGE}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)

set(WX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${WX_PACKAGE})
install(FILES README.md docs/host-integration.md docs/site-setup.md packaging/copyright DESTINATION ${WX_DOC_DIR})
# Debian wants the changelog and the manual page compressed with gzip -9n.
function(wx_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
set(WX_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
set(WX_MANPAGES ${CMAKE_BINARY_DIR}/packaging/wxhost.1.gz ${CMAKE_BINARY_DIR}/packaging/wxsetup.1.gz)
wx_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${WX_CHANGELOG})
wx_gzip(${PROJECT_SOURCE_DIR}/packaging/wxhost.1 ${CMAKE_BINARY_DIR}/packaging/wxhost.1.gz)
wx_gzip(${PROJECT_SOURCE_DIR}/packaging/wxsetup.1 ${CMAKE_BINARY_DIR}/packaging/wxsetup.1.gz)
add_custom_target(wx_packaging_docs ALL DEPENDS ${WX_CHANGELOG} ${WX_MANPAGES})
install(FILES ${WX_CHANGELOG} DESTINATION ${WX_DOC_DIR})
install(FILES ${WX_MANPAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME ${WX_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Wendax")
set(CPACK_PACKAGE_CONTACT "Wendax packaging <packaging@wendax.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "transfer-chain module of the HR and payroll suite, with its host program")
set(CPACK_PACKAGE_DESCRIPTION "A plug-in (libWNmTivar.so) where a payroll clerk keeps numbered transfer
chains of employees and their contracts for one company, and previews, prints
and exports the chain report to PDF and .xlsx. Data lives in SQLite or
PostgreSQL. The package holds the host program wxhost, the site set-up program
wxsetup, the module, the shared libraries it needs, the database schemas and
the C header for host programs.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the binaries; the project's own libraries are found in their private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${WX_LIB_DIR})
# Qt loads these plugins at run time, so no binary names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
