# fuzz_metafile: the renderer's metafile player on its own (its sources,
# cairo, pango and fontconfig), and its seeds, written by make_seeds.
pkg_check_modules(FUZZ_RENDER REQUIRED IMPORTED_TARGET cairo pangocairo pangoft2 fontconfig)
set(PPT7_RENDER_SRC ${PPT7_ROOT}/host/render/src)
add_executable(fuzz_metafile ${CMAKE_CURRENT_LIST_DIR}/fuzz_metafile.cpp
  ${PPT7_RENDER_SRC}/dib_image.cpp ${PPT7_RENDER_SRC}/font_map.cpp ${PPT7_RENDER_SRC}/metafile_player.cpp
  ${PPT7_RENDER_SRC}/metafile_records.cpp ${PPT7_ROOT}/host/toolkit/src/font_faces.cpp
  ${PPT7_ROOT}/host/toolkit/src/symbol_fonts.cpp
  ${PPT7_ROOT}/host/toolkit/src/text_decoder.cpp)
target_include_directories(fuzz_metafile PRIVATE ${PPT7_RENDER_SRC} ${PPT7_ROOT}/host/toolkit/include ${PPT7_ROOT}/include)
target_link_libraries(fuzz_metafile PRIVATE PkgConfig::FUZZ_RENDER)
target_compile_options(fuzz_metafile PRIVATE ${PPT7_WARNINGS})
target_link_options(fuzz_metafile PRIVATE -fsanitize=fuzzer)
target_sources(make_seeds PRIVATE ${CMAKE_CURRENT_LIST_DIR}/metafile_seeds.cpp)
