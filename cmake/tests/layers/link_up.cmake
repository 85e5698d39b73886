# The low layer links the layer above it (as an INTERFACE link would).
include("${CMAKE_CURRENT_LIST_DIR}/base.cmake")
set("deps_low" "high")
