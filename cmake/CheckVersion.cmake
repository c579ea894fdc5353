# The version is written in two places: project(VERSION) here and the
# PPT7_VERSION_* macros of the public header (which hosts compile against
# and KxGetInfo reports). Configuring fails when they disagree.
file(STRINGS ${CMAKE_SOURCE_DIR}/include/ppt7/filter.h PPT7_HEADER_VERSION_LINES
     REGEX "^#define PPT7_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$")
set(PPT7_HEADER_VERSION "")
foreach(part MAJOR MINOR PATCH)
  if(NOT PPT7_HEADER_VERSION_LINES MATCHES "PPT7_VERSION_${part} ([0-9]+)")
    message(FATAL_ERROR "include/ppt7/filter.h has no PPT7_VERSION_${part}")
  endif()
  list(APPEND PPT7_HEADER_VERSION ${CMAKE_MATCH_1})
endforeach()
list(JOIN PPT7_HEADER_VERSION "." PPT7_HEADER_VERSION)
if(NOT PPT7_HEADER_VERSION VERSION_EQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the public header says version ${PPT7_HEADER_VERSION}, project() says ${PROJECT_VERSION}: "
                      "change both")
endif()
