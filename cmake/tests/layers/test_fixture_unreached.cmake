# The test of high no longer links high, hence nothing the fixture's
# test links.
include("${CMAKE_CURRENT_LIST_DIR}/base.cmake")
set("deps_high_tests" "")
