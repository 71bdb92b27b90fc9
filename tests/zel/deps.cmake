# Oracles of the toolkit tests; all come from scripts/packages.txt.

# ICU (libicu-dev) is the oracle of the Unicode data sweep.
if(PkgConfig_FOUND)
  pkg_check_modules(ZEL_ICU IMPORTED_TARGET icu-uc)
endif()
if(ZEL_ICU_FOUND)
  target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::ZEL_ICU)
  target_compile_definitions(${TEST_TARGET} PRIVATE HAVE_ICU=1)
else()
  message(STATUS "icu-uc not found: the Unicode data sweep is skipped")
endif()

# The font engine's oracles: FreeType (character maps, metrics, unhinted
# rendering, kern table) and HarfBuzz (GPOS kerning), with the DejaVu fonts
# from fonts-dejavu-core.
pkg_check_modules(TTF_ORACLES REQUIRED IMPORTED_TARGET freetype2 harfbuzz)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TTF_ORACLES)
# FreeType's smooth rasteriser is also the rasteriser's exact-area oracle.
target_compile_definitions(${TEST_TARGET} PRIVATE TEST_HAVE_FREETYPE=1)

# pixman's float operators: a second opinion on the canvas blend modes.
if(PkgConfig_FOUND)
  pkg_check_modules(ZEL_PIXMAN IMPORTED_TARGET pixman-1)
endif()
if(ZEL_PIXMAN_FOUND)
  target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::ZEL_PIXMAN)
  target_compile_definitions(${TEST_TARGET} PRIVATE TEST_HAVE_PIXMAN=1)
else()
  message(STATUS "tests/zel: pixman not found; blend modes are checked against their formulas only")
endif()
