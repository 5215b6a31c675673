# Desktop integration: the menu entry and the icon, installed beside the kribble binary.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/kribble.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/kribble.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The demo content, found by kribble at <prefix>/share/kribble/assets when run outside the source tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kribble/assets
        PATTERN desktop EXCLUDE)
# The AppStream description of the app, for software centres.
set(kribble_metainfo ${PROJECT_SOURCE_DIR}/assets/desktop/org.kribble.kribble.metainfo.xml)
file(READ ${kribble_metainfo} kribble_metainfo_text)
string(FIND "${kribble_metainfo_text}" "<release version=\"${PROJECT_VERSION}\"" kribble_release_at)
if(kribble_release_at EQUAL -1)
  message(FATAL_ERROR "${kribble_metainfo} has no <release> entry for version ${PROJECT_VERSION}")
endif()
install(FILES ${kribble_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The man page, with the project's version.
configure_file(${PROJECT_SOURCE_DIR}/docs/kribble.1.in ${PROJECT_BINARY_DIR}/kribble.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kribble.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
