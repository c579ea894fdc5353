# The sources of libppt7render (host/render/CMakeLists.txt), shared with the
# fuzz build (fuzz/render.cmake): the renderer's own, and the few pieces of
# the toolkit it builds in (the picture sniffing, the font table and the
# text decoder).
set(PPT7_RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/bitmap_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bitmap_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/deck_renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/dib_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/font_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/metafile_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/metafile_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/outline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/picture_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/png_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/slide_painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/text_painter.cpp)
set(PPT7_RENDER_TOOLKIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../toolkit/src/font_faces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../toolkit/src/picture_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../toolkit/src/symbol_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../toolkit/src/text_decoder.cpp)
