# The sources of ppt7host (host/toolkit/CMakeLists.txt), shared with the
# fuzz build (fuzz/render.cmake). Loading the filter: dlopen on POSIX
# systems, LoadLibrary on Windows. The property sets are read with libgsf on
# POSIX systems and by a reader of libgsf's rules on Windows.
set(PPT7HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/colour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/document_properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/filter_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/font_faces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/metafile_bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/picture_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/reader_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/reader_routines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/reader_masters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/reader_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/reader_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/slide_assembler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/slide_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/symbol_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/text_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/thumbnail.cpp)
if(WIN32)
  list(APPEND PPT7HOST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/src/dynamic_library_windows.cpp
       ${CMAKE_CURRENT_LIST_DIR}/src/document_properties_parser.cpp
       ${CMAKE_CURRENT_LIST_DIR}/src/document_properties_windows.cpp)
else()
  list(APPEND PPT7HOST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/src/dynamic_library_posix.cpp
       ${CMAKE_CURRENT_LIST_DIR}/src/document_properties_gsf.cpp)
endif()
