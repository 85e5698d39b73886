# A header of the low layer includes one of the layer above it.
include("${CMAKE_CURRENT_LIST_DIR}/base.cmake")
list(APPEND "files_low" "low/reaching.hpp")
