# fuzz_render: decks read through the filter (the fuzz build's shared
# library, loaded as the command loads it) and the toolkit, and drawn by the
# renderer; the toolkit's and the renderer's sources are built into the
# target with coverage.
include(${PPT7_ROOT}/host/toolkit/sources.cmake)
include(${PPT7_ROOT}/host/render/sources.cmake)
pkg_check_modules(FUZZ_RENDER_ALL REQUIRED IMPORTED_TARGET cairo cairo-pdf cairo-svg pangocairo pangoft2 fontconfig
  gdk-pixbuf-2.0 libpng zlib)
# The toolkit's pieces the renderer also builds in are in its list already.
set(PPT7_FUZZ_RENDER_SOURCES ${PPT7HOST_SOURCES} ${PPT7_RENDER_SOURCES})
add_executable(fuzz_render ${CMAKE_CURRENT_LIST_DIR}/fuzz_render.cpp
  ${PPT7_FUZZ_RENDER_SOURCES})
target_include_directories(fuzz_render PRIVATE ${PPT7_ROOT}/host/render/include ${PPT7_ROOT}/host/render/src
  ${PPT7_ROOT}/host/toolkit/include ${PPT7_ROOT}/host/toolkit/src)
target_compile_definitions(fuzz_render PRIVATE PPT7_FUZZ_FILTER="$<TARGET_FILE:ppt7filter>")
target_link_libraries(fuzz_render PRIVATE fuzz_hostcore PkgConfig::FUZZ_RENDER_ALL ${CMAKE_DL_LIBS})
target_compile_options(fuzz_render PRIVATE ${PPT7_WARNINGS})
target_link_options(fuzz_render PRIVATE -fsanitize=fuzzer)
add_dependencies(fuzz_render ppt7filter)
# The sanitizers' and libFuzzer's hooks in the filter library are the
# target's: they are left undefined in the library.
target_link_options(ppt7filter PRIVATE -Wl,-z,undefs)
target_sources(make_seeds PRIVATE ${CMAKE_CURRENT_LIST_DIR}/render_seeds.cpp)
target_link_libraries(make_seeds PRIVATE PkgConfig::FUZZ_RENDER_ALL)
