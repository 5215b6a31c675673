# Desktop integration: the menu entry and the icon, installed beside the kribble binary.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/kribble.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/kribble.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The demo content, found by kribble at <prefix>/share/kribble/assets when run outside the source tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kribble/assets
        PATTERN desktop EXCLUDE)
