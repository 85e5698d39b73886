# Checks the links and the includes of every target against the layer
# manifest (written by skelvane_check_layers; the rules are LayerRules.cmake):
# no link reaches up, and a file includes only headers of the targets its
# own target depends on (so nothing of a tests/ folder outside tests).
#
#   cmake -DMANIFEST=<build>/skelvane_layers.cmake [-DSTAMP=<file>] -P CheckLayers.cmake

cmake_minimum_required(VERSION 3.25)

include("${MANIFEST}")
include("${CMAKE_CURRENT_LIST_DIR}/LayerRules.cmake")

skelvane_check_links()
skelvane_check_includes()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
