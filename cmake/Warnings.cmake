# Warnings and sanitizers shared by every target of the project.
add_library(kribble_options INTERFACE)
target_compile_options(kribble_options INTERFACE -Wall -Wextra -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(KRIBBLE_WERROR)
  target_compile_options(kribble_options INTERFACE -Werror)
endif()
if(KRIBBLE_SANITIZE)
  target_compile_options(kribble_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(kribble_options INTERFACE -fsanitize=address,undefined)
endif()
if(KRIBBLE_FUZZ)
  # Coverage instrumentation in the libraries, so that the fuzz targets can steer by it.
  # clang 14's function-type check cannot emit some coroutine frames ("Cannot represent a difference
  # across sections"), so that one check is left out of the fuzz builds.
  target_compile_options(kribble_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize=function -fno-omit-frame-pointer)
  target_link_options(kribble_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(kribble_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(kribble_options INTERFACE KRIBBLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# kribble_module(NAME DIRS... LINKS ...): a static library of every .cpp in the given folders.
function(kribble_module name)
  cmake_parse_arguments(M "" "" "DIRS;LINKS" ${ARGN})
  set(sources)
  foreach(dir ${M_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A subsystem that has no code yet still gives the others a library to link.
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}.cpp)
    file(WRITE ${stub} "// empty\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC kribble_options ${M_LINKS})
endfunction()

# kribble_link_check(NAME): links every object of the library NAME with only what NAME declares it
# links, into a program that is never run; a use of a library it does not declare fails the build.
function(kribble_link_check name)
  set(main ${CMAKE_BINARY_DIR}/stubs/link_check_main.cpp)
  if(NOT EXISTS ${main})
    file(WRITE ${main} "int main() { return 0; }\n")
  endif()
  add_executable(${name}_link_check ${main})
  target_link_libraries(${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()
