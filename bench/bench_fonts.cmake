# Peers of the glyph rendering benchmark: FreeType and stb_truetype.
pkg_check_modules(BENCH_FONTS_PEERS IMPORTED_TARGET freetype2 stb)
if(BENCH_FONTS_PEERS_FOUND)
  target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::BENCH_FONTS_PEERS)
  target_compile_definitions(${BENCH_TARGET} PRIVATE BENCH_FONTS_PEERS=1)
else()
  message(STATUS "bench_fonts: FreeType or stb_truetype missing, measuring ours alone")
endif()
