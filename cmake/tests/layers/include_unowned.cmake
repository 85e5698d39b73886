# A header includes a file of the tree that no target owns.
include("${CMAKE_CURRENT_LIST_DIR}/base.cmake")
list(APPEND "files_low" "low/stray.hpp")
