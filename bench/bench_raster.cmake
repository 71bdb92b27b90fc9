# Peer of the rasteriser benchmark: FreeType's smooth rasteriser
# (libfreetype-dev); without it ours is measured alone.
if(PkgConfig_FOUND)
  pkg_check_modules(PEER_FREETYPE2 IMPORTED_TARGET freetype2)
  if(PEER_FREETYPE2_FOUND)
    target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::PEER_FREETYPE2)
    target_compile_definitions(${BENCH_TARGET} PRIVATE HAVE_FREETYPE2=1)
  else()
    message(STATUS "bench_raster: freetype2 not found, ours is measured alone")
  endif()
endif()
