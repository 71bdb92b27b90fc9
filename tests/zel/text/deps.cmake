# Oracles of the text tests; all come from scripts/packages.txt.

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
# from fonts-dejavu-core; KacstOne (fonts-kacst-one) is the second Arabic face.
pkg_check_modules(TTF_ORACLES REQUIRED IMPORTED_TARGET freetype2 harfbuzz)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TTF_ORACLES)
