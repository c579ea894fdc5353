# The sources of the test support library (deck builders, recording host),
# for the main build (tests/CMakeLists.txt) and the fuzz build's seed writer.
# Compound files are written with libgsf, on Windows with ole32.
set(PPT7_SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/deck_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metafile_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raw_property_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_host.cpp)
if(WIN32)
  list(APPEND PPT7_SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/compound_builder_windows.cpp)
else()
  list(APPEND PPT7_SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/compound_builder.cpp)
endif()
