# Helpers shared by the module CMake files.
#
# Sources are collected by directory so that adding a module is adding its
# files; CONFIGURE_DEPENDS makes the build notice new files.
#
# Each library is a layer: it owns the sources and headers of its
# directories and may include only its own headers and those of the layers
# it declares in LIBS (and theirs, transitively). skelvane_check_layers(),
# called once after every library is declared, refuses a cycle among the
# declared layers and adds a build step that fails when a file includes a
# header of a layer it does not depend on.

set_property(GLOBAL PROPERTY SKELVANE_LAYERS "")

# The headers every target precompiles (SKELVANE_PCH): those most files
# include, directly or through our headers. Only standard and third-party
# headers, so that a change to our own headers never rebuilds a whole target.
set(SKELVANE_PCH_HEADERS
  <algorithm> <array> <bit> <charconv> <chrono> <cmath> <compare> <cstddef>
  <cstdint> <cstdio> <cstdlib> <cstring> <expected> <filesystem> <functional>
  <iostream> <iterator> <limits> <map> <memory> <numbers> <optional> <set>
  <span> <sstream> <string> <string_view> <tuple> <type_traits> <utility>
  <variant> <vector>
  <fmt/format.h> <absl/container/flat_hash_map.h> <absl/container/flat_hash_set.h>)

# skelvane_precompile(<target> [<header>...])
#   Precompiles the common headers, and the given ones, for the target.
function(skelvane_precompile target)
  if(SKELVANE_PCH)
    target_precompile_headers(${target} PRIVATE ${SKELVANE_PCH_HEADERS} ${ARGN})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # Without its build time in it, a precompiled header made again from
      # the same sources is the same file, which the compiler cache can hit.
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endfunction()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # A translation unit takes the precompiled header alone, without also
  # naming the header's absolute path: that path, hashed by the compiler
  # cache, would keep a checkout in another folder from every cached object.
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Xclang -include-pch -Xclang <PCH_FILE>)
endif()

# skelvane_fuzz_instrument(<target>)
#   In a fuzzing tree, compiles the target's sources with coverage for
#   libFuzzer; elsewhere does nothing.
function(skelvane_fuzz_instrument target)
  if(SKELVANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The files of DIRS (recursively, tests/ directories left out) and FILES
# whose names match the regex, less those matching an EXCLUDE regex.
function(_skelvane_collect out regex dirs files excludes)
  set(found_all)
  foreach(dir IN LISTS dirs)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.hpp" "${dir}/*.h")
    list(APPEND found_all ${found})
  endforeach()
  list(APPEND found_all ${files})
  list(FILTER found_all INCLUDE REGEX "${regex}")
  list(FILTER found_all EXCLUDE REGEX "/tests/")
  foreach(rx IN LISTS excludes)
    list(FILTER found_all EXCLUDE REGEX "${rx}")
  endforeach()
  list(REMOVE_DUPLICATES found_all)
  set(${out} ${found_all} PARENT_SCOPE)
endfunction()

# Records a layer, the repository files it owns and the layers it uses.
function(_skelvane_layer name owned libs)
  set_property(GLOBAL APPEND PROPERTY SKELVANE_LAYERS ${name})
  set_property(GLOBAL PROPERTY SKELVANE_LAYER_FILES_${name} ${owned})
  set_property(GLOBAL PROPERTY SKELVANE_LAYER_LIBS_${name} ${libs})
endfunction()

# skelvane_library(<name> DIRS <dir>... [FILES <file>...] [EXCLUDE <regex>...]
#                  LIBS <dep>...)
#   A static library of every .cpp under DIRS (recursively) and in FILES,
#   except tests/ directories, main.cpp and what an EXCLUDE regex matches.
#   The headers found the same way belong to it as well. The repository
#   root is the include root, so headers are included by module path:
#   #include "rvt/reader.hpp". PCH names headers to precompile beside the
#   common ones.
function(skelvane_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;FILES;LIBS;EXCLUDE;PCH" ${ARGN})
  set(excludes ${ARG_EXCLUDE})
  _skelvane_collect(sources "\\.cpp$" "${ARG_DIRS}" "${ARG_FILES}" "${excludes}")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  _skelvane_collect(headers "\\.(hpp|h)$" "${ARG_DIRS}" "${ARG_FILES}" "${excludes}")
  if(NOT sources)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "// no sources yet\n")
    set(sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  skelvane_fuzz_instrument(${name})
  skelvane_precompile(${name} ${ARG_PCH})
  _skelvane_layer(${name} "${sources};${headers}" "${ARG_LIBS}")
endfunction()

# skelvane_library_group(<name> LIBS <layer>...)
#   One name for several layers (an interface library), for the programs,
#   tests and benchmarks that use a whole library.
function(skelvane_library_group name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  _skelvane_layer(${name} "" "${ARG_LIBS}")
endfunction()

# The layers a layer may include from: itself and everything it declares,
# transitively. A declared cycle stops the configuration.
function(_skelvane_closure name stack out)
  if(name IN_LIST stack)
    list(APPEND stack ${name})
    list(JOIN stack " -> " path)
    message(FATAL_ERROR "library layers form a cycle: ${path}")
  endif()
  get_property(known GLOBAL PROPERTY SKELVANE_LAYERS)
  set(result ${name})
  get_property(libs GLOBAL PROPERTY SKELVANE_LAYER_LIBS_${name})
  foreach(dep IN LISTS libs)
    if(dep IN_LIST known)
      set(deeper ${stack})
      list(APPEND deeper ${name})
      _skelvane_closure(${dep} "${deeper}" sub)
      list(APPEND result ${sub})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# skelvane_check_layers()
#   Writes the layer manifest and adds the build step (and a test) that
#   checks every include of every layer's files against it.
function(skelvane_check_layers)
  get_property(layers GLOBAL PROPERTY SKELVANE_LAYERS)
  set(manifest "${CMAKE_BINARY_DIR}/skelvane_layers.cmake")
  set(text "# Generated: which layer owns each file and whom each layer may include.\n")
  string(APPEND text "set(SKELVANE_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(SKELVANE_LAYERS \"${layers}\")\n")
  set(all_files)
  foreach(layer IN LISTS layers)
    _skelvane_closure(${layer} "" allowed)
    string(APPEND text "set(\"allowed_${layer}\" \"${allowed}\")\n")
    get_property(owned GLOBAL PROPERTY SKELVANE_LAYER_FILES_${layer})
    set(rel_files)
    foreach(f IN LISTS owned)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${f}")
      if(rel MATCHES "^\\.\\./")
        continue()  # a generated stub
      endif()
      get_property(prev GLOBAL PROPERTY "SKELVANE_OWNER_${rel}")
      if(prev AND NOT prev STREQUAL layer)
        message(FATAL_ERROR "${rel} belongs to two layers: ${prev} and ${layer}")
      endif()
      set_property(GLOBAL PROPERTY "SKELVANE_OWNER_${rel}" ${layer})
      string(APPEND text "set(\"owner_${rel}\" ${layer})\n")
      list(APPEND rel_files "${rel}")
      list(APPEND all_files "${f}")
    endforeach()
    string(APPEND text "set(\"files_${layer}\" \"${rel_files}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT "${manifest}" CONTENT "${text}")

  set(script "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake")
  set(stamp "${CMAKE_BINARY_DIR}/skelvane_layers.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${all_files} "${manifest}" "${script}"
    COMMENT "Checking that each library includes only the layers it depends on"
    VERBATIM)
  add_custom_target(skelvane_layers ALL DEPENDS "${stamp}")
  foreach(layer IN LISTS layers)
    get_target_property(type ${layer} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${layer} skelvane_layers)
    endif()
  endforeach()
  if(SKELVANE_TESTS)
    add_test(NAME skelvane_layers COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -P ${script})
  endif()
endfunction()

# skelvane_tests(<name> DIRS <dir>... LIBS <dep>...)
#   One GoogleTest executable from every .cpp in a tests/ directory under DIRS,
#   registered with CTest. Tests find the shared corpus through
#   SKELVANE_CORPUS_DIR (empty when it is not beside the checkout).
# Gives a definition only to the sources of a target that name it (directly or
# through a header beside them). A value that holds the checkout's path, set on
# the whole target, would make every source's compile differ between two
# checkouts and defeat the shared compiler cache.
function(skelvane_define_where_used target macro value)
  get_target_property(sources ${target} SOURCES)
  set(headers "")
  foreach(source IN LISTS sources)
    get_filename_component(dir "${source}" DIRECTORY)
    # The fixtures of a tests folder serve the test files of its subfolders.
    file(GLOB nearby "${dir}/*.hpp" "${dir}/../*.hpp")
    foreach(header IN LISTS nearby)
      file(STRINGS "${header}" uses REGEX "${macro}")
      if(uses)
        get_filename_component(header_name "${header}" NAME)
        list(APPEND headers "${header_name}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  set(pattern "${macro}")
  foreach(header IN LISTS headers)
    string(REPLACE "." "[.]" header "${header}")
    string(APPEND pattern "|${header}")
  endforeach()
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" uses REGEX "${pattern}")
    if(uses)
      set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY
        COMPILE_DEFINITIONS "${macro}=\"${value}\"")
    endif()
  endforeach()
endfunction()

function(skelvane_tests name)
  if(NOT SKELVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;PCH" ${ARGN})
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
  skelvane_precompile(${name} <gmock/gmock.h> <gtest/gtest.h> ${ARG_PCH})
  get_filename_component(corpus "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
  if(NOT EXISTS "${corpus}")
    set(corpus "")
  endif()
  # Both paths only where they are named: set on every source, they would
  # make each compile differ between two checkouts and miss the cache.
  skelvane_define_where_used(${name} SKELVANE_CORPUS_DIR "${corpus}")
  skelvane_define_where_used(${name} SKELVANE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endfunction()
