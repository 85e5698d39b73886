# The low layer links the program, which reaches it through high.
include("${CMAKE_CURRENT_LIST_DIR}/base.cmake")
set("deps_low" "program")
