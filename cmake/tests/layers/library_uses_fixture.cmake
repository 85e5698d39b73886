# A header of a library includes a test's fixture.
include("${CMAKE_CURRENT_LIST_DIR}/base.cmake")
list(APPEND "files_high" "high/with_fixture.hpp")
