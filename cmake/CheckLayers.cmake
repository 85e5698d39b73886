# Checks the includes of every library layer against the layer manifest
# (written by skelvane_check_layers): a file may include a header of its own
# layer or of a layer its layer depends on, and nothing from tests/.
#
#   cmake -DMANIFEST=<build>/skelvane_layers.cmake [-DSTAMP=<file>] -P CheckLayers.cmake

cmake_minimum_required(VERSION 3.25)

include("${MANIFEST}")

set(errors "")
foreach(layer IN LISTS SKELVANE_LAYERS)
  set(allowed "${allowed_${layer}}")
  foreach(file IN LISTS files_${layer})
    get_filename_component(dir "${file}" DIRECTORY)
    file(STRINGS "${SKELVANE_SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
      set(target "${header}")
      if(NOT DEFINED "owner_${target}" AND EXISTS "${SKELVANE_SOURCE_DIR}/${dir}/${header}")
        file(RELATIVE_PATH target "${SKELVANE_SOURCE_DIR}" "${SKELVANE_SOURCE_DIR}/${dir}/${header}")
      endif()
      if(DEFINED "owner_${target}")
        set(owner "${owner_${target}}")
        if(NOT owner IN_LIST allowed)
          string(APPEND errors "${file}: includes ${header} of ${owner}, which ${layer} does not depend on\n")
        endif()
      elseif(EXISTS "${SKELVANE_SOURCE_DIR}/${target}")
        string(APPEND errors "${file}: includes ${header}, which belongs to no library\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Library layering broken:\n${errors}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
