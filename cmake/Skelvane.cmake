# Helpers shared by the module CMake files.
#
# Sources are collected by directory so that adding a module is adding its
# files; CONFIGURE_DEPENDS makes the build notice new files.

# skelvane_library(<name> DIRS <dir>... [EXCLUDE <regex>] LIBS <dep>...)
#   A static library of every .cpp under DIRS (recursively), except tests/
#   directories. The repository root is the include root, so headers are
#   included by module path: #include "rvt/reader.hpp".
function(skelvane_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT sources)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "// no sources yet\n")
    set(sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# skelvane_tests(<name> DIRS <dir>... LIBS <dep>...)
#   One GoogleTest executable from every .cpp in a tests/ directory under DIRS,
#   registered with CTest. Tests find the shared corpus through
#   SKELVANE_CORPUS_DIR (empty when it is not beside the checkout).
function(skelvane_tests name)
  if(NOT SKELVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources INCLUDE REGEX "/tests/")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test tables build records from partial aggregate initialisers on purpose.
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  get_filename_component(corpus "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
  if(NOT EXISTS "${corpus}")
    set(corpus "")
  endif()
  target_compile_definitions(${name} PRIVATE
    SKELVANE_CORPUS_DIR="${corpus}"
    SKELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endfunction()
