# Helpers shared by the module CMake files.
#
# Sources are collected by directory so that adding a module is adding its
# files; CONFIGURE_DEPENDS makes the build notice new files.
#
# Each library is a layer: it owns the sources and headers of its
# directories and may include only its own headers and those of the targets
# it links (and theirs, transitively). Every other target (tests, programs,
# benchmarks, fuzz targets, the Quick Look providers) is held to the same
# rule for the files it compiles. skelvane_check_layers(), called once after
# every target is declared, refuses a link that reaches up (one that closes
# a cycle, INTERFACE links included) and adds a build step that fails when a
# file includes a header of a target its own does not depend on.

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

# The project's static libraries that `libs` reach, each once, the ones
# already linked whole left out (loaded twice, their symbols would clash).
function(_skelvane_static_layers libs out)
  set(seen)
  set(result)
  set(queue ${libs})
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_LIBRARY:WHOLE_ARCHIVE,")
      continue()
    endif()
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_property(is_layer GLOBAL PROPERTY SKELVANE_LAYER_LIBS_${item} SET)
    if(NOT is_layer)
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND result ${item})
    endif()
    get_property(more GLOBAL PROPERTY SKELVANE_LAYER_LIBS_${item})
    list(APPEND queue ${more})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Every build target of the project, in the order declared.
function(_skelvane_all_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _skelvane_all_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets of `known` that `target` links, INTERFACE links included.
function(_skelvane_links target known out)
  get_target_property(type ${target} TYPE)
  set(items)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    if(property STREQUAL "LINK_LIBRARIES" AND type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(value ${target} ${property})
    if(value)
      list(APPEND items ${value})
    endif()
  endforeach()
  set(links)
  foreach(item IN LISTS items)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Za-z_]+,(.*)>$" "\\1" item "${item}")
    string(REPLACE "," ";" names "${item}")
    foreach(name IN LISTS names)
      if(name IN_LIST known)
        list(APPEND links ${name})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# The repository files a target compiles, relative to the repository.
function(_skelvane_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  set(result)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${base}")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${path}")
    if(NOT rel MATCHES "^\\.\\./" AND EXISTS "${path}" AND NOT path MATCHES "^${CMAKE_BINARY_DIR}/")
      list(APPEND result "${rel}")
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# skelvane_check_layers()
#   Called once, after every target is declared. Stops the configuration
#   when a link reaches up (a target links one that already depends on
#   it), writes the layer manifest and adds the build step (and a test) that
#   checks every include of every target's files against it. A library layer
#   owns the files of its directories; any other target (tests, programs,
#   fuzz targets, benchmarks, the Quick Look providers) the files it
#   compiles, the headers beside them that no layer owns and, for tests,
#   every file of its tests/ folders.
function(skelvane_check_layers)
  _skelvane_all_targets("${PROJECT_SOURCE_DIR}" all)
  set(targets)
  foreach(target IN LISTS all)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      list(APPEND targets ${target})
    endif()
  endforeach()
  # The test executables of a tree built without tests, for their fixtures.
  get_property(absent GLOBAL PROPERTY SKELVANE_ABSENT_TARGETS)
  list(APPEND targets ${absent})
  get_property(layers GLOBAL PROPERTY SKELVANE_LAYERS)

  set(manifest "${CMAKE_BINARY_DIR}/skelvane_layers.cmake")
  set(text "# Generated: the targets, their links, their files and the owners of each file.\n")
  string(APPEND text "set(SKELVANE_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(SKELVANE_TARGETS \"${targets}\")\n")
  string(APPEND text "set(SKELVANE_LIBRARY_LAYERS \"${layers}\")\n")
  set(all_files)
  set(owned_files)
  # The layers' files first: a file belongs to one layer at most.
  foreach(layer IN LISTS layers)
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
      list(APPEND rel_files "${rel}")
      list(APPEND owned_files "${rel}")
      list(APPEND all_files "${f}")
    endforeach()
    set_property(GLOBAL PROPERTY "SKELVANE_FILES_${layer}" "${rel_files}")
  endforeach()
  # Then every other target's.
  foreach(target IN LISTS targets)
    if(target IN_LIST layers)
      continue()
    endif()
    set(files)
    if(TARGET ${target})
      _skelvane_sources(${target} files)
    endif()
    get_property(registered GLOBAL PROPERTY SKELVANE_TARGET_FILES_${target})
    foreach(f IN LISTS registered)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${f}")
      list(APPEND files "${rel}")
    endforeach()
    set(dirs)
    foreach(f IN LISTS files)
      get_filename_component(d "${f}" DIRECTORY)
      list(APPEND dirs "${d}")
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    foreach(d IN LISTS dirs)
      file(GLOB beside RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/${d}/*.hpp" "${PROJECT_SOURCE_DIR}/${d}/*.h")
      foreach(h IN LISTS beside)
        if(NOT h IN_LIST owned_files)
          list(APPEND files "${h}")
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES files)
    foreach(f IN LISTS files)
      if(NOT f IN_LIST owned_files)
        set_property(GLOBAL APPEND PROPERTY "SKELVANE_OWNER_${f}" ${target})
      endif()
      list(APPEND all_files "${PROJECT_SOURCE_DIR}/${f}")
    endforeach()
    set_property(GLOBAL PROPERTY "SKELVANE_FILES_${target}" "${files}")
  endforeach()
  list(REMOVE_DUPLICATES all_files)
  foreach(target IN LISTS targets)
    if(TARGET ${target})
      _skelvane_links(${target} "${targets}" links)
    else()
      get_property(libs GLOBAL PROPERTY SKELVANE_TARGET_LIBS_${target})
      set(links)
      foreach(lib IN LISTS libs)
        if(lib IN_LIST targets)
          list(APPEND links ${lib})
        endif()
      endforeach()
    endif()
    get_property(files GLOBAL PROPERTY "SKELVANE_FILES_${target}")
    string(APPEND text "set(\"deps_${target}\" \"${links}\")\n")
    string(APPEND text "set(\"files_${target}\" \"${files}\")\n")
    foreach(f IN LISTS files)
      if(NOT DEFINED "written_${f}")
        set("written_${f}" TRUE)
        get_property(owners GLOBAL PROPERTY "SKELVANE_OWNER_${f}")
        string(APPEND text "set(\"owner_${f}\" \"${owners}\")\n")
      endif()
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT "${manifest}" CONTENT "${text}")

  # The links are checked now: one that reaches up stops the configuration.
  include("${PROJECT_SOURCE_DIR}/cmake/LayerRules.cmake")
  include("${manifest}")
  skelvane_check_links()

  set(script "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake")
  set(stamp "${CMAKE_BINARY_DIR}/skelvane_layers.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${all_files} "${manifest}" "${script}" "${PROJECT_SOURCE_DIR}/cmake/LayerRules.cmake"
    COMMENT "Checking that each target includes only the layers it depends on"
    VERBATIM)
  add_custom_target(skelvane_layers ALL DEPENDS "${stamp}")
  foreach(target IN LISTS targets)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} skelvane_layers)
    endif()
  endforeach()
  if(SKELVANE_TESTS)
    add_test(NAME skelvane_layers COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -P ${script})
    # The check itself, on small trees with a link and an include that
    # reach up.
    add_test(NAME skelvane_layers_rules
      COMMAND ${CMAKE_COMMAND} -DSCRIPT=${script} -DFIXTURES=${PROJECT_SOURCE_DIR}/cmake/tests/layers
              -P ${PROJECT_SOURCE_DIR}/cmake/tests/check_layers_test.cmake)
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
    # The fixtures of a tests folder serve the test files of its subfolders,
    # and those of any tests folder the test files that include them.
    file(GLOB nearby "${dir}/*.hpp" "${dir}/../*.hpp")
    file(STRINGS "${source}" fixtures REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/tests/[^\"]*\"")
    foreach(line IN LISTS fixtures)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" fixture "${line}")
      if(EXISTS "${PROJECT_SOURCE_DIR}/${fixture}")
        list(APPEND nearby "${PROJECT_SOURCE_DIR}/${fixture}")
      endif()
    endforeach()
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
  # Its fixtures too: the test executable owns its tests/ folders whole.
  set(owned)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.hpp" "${dir}/*.h")
    list(APPEND owned ${found})
  endforeach()
  list(FILTER owned INCLUDE REGEX "/tests/")
  set_property(GLOBAL PROPERTY SKELVANE_TARGET_FILES_${name} ${sources} ${owned})
  if(NOT SKELVANE_TESTS)
    # Not built, but its fixtures still belong to it: the layer check lets
    # the programs and fuzz targets that use them do so.
    set_property(GLOBAL APPEND PROPERTY SKELVANE_ABSENT_TARGETS ${name})
    set_property(GLOBAL PROPERTY SKELVANE_TARGET_LIBS_${name} ${ARG_LIBS})
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test tables build records from partial aggregate initialisers on purpose.
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  skelvane_precompile(${name} <gmock/gmock.h> <gtest/gtest.h> ${ARG_PCH})
  if(SKELVANE_TEST_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${SKELVANE_TEST_FLAGS}")
    target_compile_options(${name} PRIVATE ${test_flags})
    # The linker keeps the first copy it meets of an inline function or a
    # template instance, and a test's own files come first on the link
    # line: the library would then run the test's less optimised copies of
    # what the two share. Its static libraries are loaded whole ahead of
    # the test's files instead, so that their copies are the ones kept.
    _skelvane_static_layers("${ARG_LIBS}" ahead)
    if(ahead)
      set(files)
      foreach(lib IN LISTS ahead)
        list(APPEND files "$<TARGET_FILE:${lib}>")
      endforeach()
      string(JOIN "," joined ${files})
      target_link_options(${name} PRIVATE "LINKER:--whole-archive,${joined},--no-whole-archive")
    endif()
  endif()
  # Each test runs in a process of its own, and a test program built with
  # AddressSanitizer and UndefinedBehaviorSanitizer has millions of
  # relocations (in the sanitizers' per-check records), which cost more at
  # every start than most tests take to run: a position-dependent program
  # has almost none.
  if((SKELVANE_SANITIZE OR SKELVANE_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
    target_link_options(${name} PRIVATE -no-pie)
  endif()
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
