# How the program is installed (scripts/package). On Windows the NSIS installer
# (packaging/vendrel.nsi) copies vendrel.exe with its DLLs. On Debian, a CPack
# package: the program in /usr/lib/vendrel, started by /usr/bin/vendrel in the office
# folder ~/Vendrel, with a menu entry and an icon; its dependencies are the runtime
# libraries dpkg-shlibdeps finds, no compilers.
if(VENDREL_CORE_ONLY)
  return()
endif()
if(WIN32)
  # Started from the start menu without a console window.
  set_target_properties(vendrel PROPERTIES WIN32_EXECUTABLE ON)
  return()
endif()

install(TARGETS vendrel RUNTIME DESTINATION lib/vendrel)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/vendrel-launcher DESTINATION bin RENAME vendrel)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vendrel.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vendrel.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME vendrel)
set(CPACK_PACKAGE_VENDOR "Vendrel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fee office of a cable-TV operator: subscribers, fees, receipts, backups")
set(CPACK_PACKAGE_CONTACT "Vendrel developers <vendrel@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Qt's platform plugins and a Chinese font are loaded at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, fcitx5, fcitx5-chinese-addons, qt6-translations-l10n")
include(CPack)
