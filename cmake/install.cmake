# What `cmake --install` puts under the prefix; debian/ packages the same tree. Tests, benchmarks and
# fuzz targets stay out.

set(WX_INSTALLED_LIBRARIES WNmTivar wxruntime wxplatform wxsql wxsuite wxreport)
install(TARGETS wxhost wxsetup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${WX_INSTALLED_LIBRARIES} LIBRARY DESTINATION ${WX_LIB_DIR})
# The build tree has the installed layout: the same relative run paths serve there, and nothing is rewritten
# at the install.
set_target_properties(wxhost wxsetup ${WX_INSTALLED_LIBRARIES} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)

# For host programs: the header, and a pkg-config file that names it and the installed module.
install(FILES include/wnmtivar/WNmTivar.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${WX_PACKAGE})
configure_file(packaging/${WX_PACKAGE}.pc.in ${CMAKE_BINARY_DIR}/packaging/${WX_PACKAGE}.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${WX_PACKAGE}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES db/schema-sqlite.sql db/schema-postgresql.sql
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${WX_PACKAGE})
install(FILES packaging/${WX_PACKAGE}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES packaging/${WX_PACKAGE}.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES packaging/wxhost.1 packaging/wxsetup.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/host-integration.md docs/site-setup.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${WX_PACKAGE})
