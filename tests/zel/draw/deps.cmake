# Oracles of the drawing tests; all come from scripts/packages.txt.

# FreeType's smooth rasteriser is the rasteriser's exact-area oracle.
pkg_check_modules(DRAW_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::DRAW_FREETYPE)
target_compile_definitions(${TEST_TARGET} PRIVATE TEST_HAVE_FREETYPE=1)

# pixman's float operators: a second opinion on the canvas blend modes.
if(PkgConfig_FOUND)
  pkg_check_modules(ZEL_PIXMAN IMPORTED_TARGET pixman-1)
endif()
if(ZEL_PIXMAN_FOUND)
  target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::ZEL_PIXMAN)
  target_compile_definitions(${TEST_TARGET} PRIVATE TEST_HAVE_PIXMAN=1)
else()
  message(STATUS "tests/zel/draw: pixman not found; blend modes are checked against their formulas only")
endif()
