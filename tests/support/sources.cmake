# The sources of the test support library (deck builders, recording host),
# for the main build (tests/CMakeLists.txt) and the fuzz build's seed writer.
set(PPT7_SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/compound_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deck_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_host.cpp)
