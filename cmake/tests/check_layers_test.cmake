# Runs the layer check (SCRIPT) on the fixture manifests of FIXTURES and
# compares its outcome with what each case expects.
#
#   cmake -DSCRIPT=<CheckLayers.cmake> -DFIXTURES=<dir> -P check_layers_test.cmake

cmake_minimum_required(VERSION 3.25)

# case | passes | a line of the message
set(cases
  "good|1|"
  "include_up|0|low/reaching.hpp: includes high/high.hpp of high, which low does not depend on"
  "include_unowned|0|low/stray.hpp: includes loose/loose.hpp, which belongs to no target"
  "link_up|0|a link reaches up: low links high, which is above it (high -> low)"
  "link_up_indirect|0|a link reaches up: low links program, which is above it (program -> high -> low)"
  "library_uses_fixture|0|high/with_fixture.hpp: includes low/tests/fixture.hpp of low_tests, which high does not depend on"
  "test_fixture_unreached|0|high/tests/high_test.cpp: includes low/tests/fixture.hpp of low_tests, which high_tests does not depend on")

set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 passes)
  list(LENGTH fields n)
  set(expected "")
  if(n GREATER 2)
    list(GET fields 2 expected)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DMANIFEST=${FIXTURES}/${name}.cmake -P "${SCRIPT}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
  if(passes AND NOT rc EQUAL 0)
    string(APPEND failures "${name}: refused a tree that keeps its layers: ${said}\n")
  elseif(NOT passes AND rc EQUAL 0)
    string(APPEND failures "${name}: passed\n")
  elseif(NOT expected STREQUAL "")
    string(FIND "${said}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "${name}: said \"${said}\", not \"${expected}\"\n")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "layer check cases failed:\n${failures}")
endif()
