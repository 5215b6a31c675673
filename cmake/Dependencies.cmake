# System libraries, all from Debian packages (scripts/install-deps installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(jsoncpp REQUIRED)
find_package(glm REQUIRED)
# libcrypto for SHA-256 (EVP); libcurl loads it already.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
# Text layout: Pango over HarfBuzz, FriBidi and fontconfig, drawn with cairo.
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo)

if(KRIBBLE_WINDOW)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()

if(NOT EXISTS /usr/include/httplib.h)
  message(FATAL_ERROR "cpp-httplib is missing: run scripts/install-deps")
endif()
# Debian builds cpp-httplib as a library (with OpenSSL, zlib and brotli): link it and use its defines,
# or the header's declarations have no definitions and its classes a different layout.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(httplib_header INTERFACE)
target_link_libraries(httplib_header INTERFACE PkgConfig::HTTPLIB Threads::Threads)

if(KRIBBLE_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KRIBBLE_BENCH)
  find_package(benchmark REQUIRED)
endif()
