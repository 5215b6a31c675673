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
set(KRIBBLE_SCREENSHOTS_URL "https://kribble.invalid/screenshots" CACHE STRING
    "Where the release publishes the pictures of docs/screenshots, for the AppStream metainfo")
# Every screenshot the metainfo names is one of docs/screenshots.
string(REGEX MATCHALL "@KRIBBLE_SCREENSHOTS_URL@/[^<]+" kribble_screenshots "${kribble_metainfo_text}")
foreach(shot IN LISTS kribble_screenshots)
  string(REPLACE "@KRIBBLE_SCREENSHOTS_URL@/" "" shot "${shot}")
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/docs/screenshots/${shot})
    message(FATAL_ERROR "${kribble_metainfo} names the screenshot ${shot}, which docs/screenshots lacks")
  endif()
endforeach()
configure_file(${kribble_metainfo} ${PROJECT_BINARY_DIR}/org.kribble.kribble.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/org.kribble.kribble.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The man page, with the project's version, gzipped as Debian keeps man pages (-n: no name or time
# stamp, so that the package is the same from the same sources).
configure_file(${PROJECT_SOURCE_DIR}/docs/kribble.1.in ${PROJECT_BINARY_DIR}/kribble.1 @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/kribble.1.gz
                   COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/kribble.1 > ${PROJECT_BINARY_DIR}/kribble.1.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/kribble.1 VERBATIM)
add_custom_target(kribble_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/kribble.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/kribble.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package is made after building kribble alone; its man page comes with it.
add_dependencies(kribble kribble_man_page)
