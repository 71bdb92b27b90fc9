# Peers of the Arabic line benchmark: HarfBuzz shaping and cairo drawing
# with FreeType (libharfbuzz-dev, libcairo2-dev, libfreetype-dev); without
# them ours is measured alone.
if(PkgConfig_FOUND)
  pkg_check_modules(ARABIC_PEERS IMPORTED_TARGET harfbuzz cairo freetype2)
  if(ARABIC_PEERS_FOUND)
    target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::ARABIC_PEERS)
    target_compile_definitions(${BENCH_TARGET} PRIVATE HAVE_ARABIC_PEERS=1)
  else()
    message(STATUS "bench_arabic: harfbuzz, cairo or freetype2 not found, ours is measured alone")
  endif()
endif()
