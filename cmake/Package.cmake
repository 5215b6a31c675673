# `cpack -G DEB` in the release build: a Debian package that installs under /usr.
set(CPACK_PACKAGE_NAME kribble)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Modes, instructions and skins for the Kribble Creatures add-on")
set(CPACK_PACKAGE_DESCRIPTION "Kribble is the companion app of one add-on that comes in several modes: pick a mode, \
read its instructions, download its add-on file and hand it to the game; a 3D viewer shows the player skins. \
It runs in a window or headless for automation.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kribble developers <developers@kribble.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the binary links come from dpkg-shlibdeps; what it opens at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2, GL and EGL (through SDL) and FFmpeg are opened when first needed (dlopen), so
# dpkg-shlibdeps does not see them: FFmpeg's packages carry the major version the headers were built against.
# The fonts are found through fontconfig by family: DejaVu for Latin, Noto for the other scripts and emoji.
set(kribble_runtime_depends "fonts-dejavu-core" "fonts-noto-core" "fonts-noto-cjk" "fonts-noto-color-emoji"
    "libsdl2-2.0-0" "libgl1" "libegl1")
foreach(lib libavformat libavcodec libavutil libswscale)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${lib}_VERSION}")
  if(NOT major)
    message(FATAL_ERROR "no version of ${lib} from pkg-config")
  endif()
  list(APPEND kribble_runtime_depends "${lib}${major}")
endforeach()
list(JOIN kribble_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libegl-mesa0")
# Packaging needs the installed targets only, not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
