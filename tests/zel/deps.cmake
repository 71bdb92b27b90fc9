# Oracles of the font engine tests: FreeType (character maps, metrics,
# unhinted rendering, kern table) and HarfBuzz (GPOS kerning), with the
# DejaVu fonts from fonts-dejavu-core. All come from scripts/packages.txt.
pkg_check_modules(TTF_ORACLES REQUIRED IMPORTED_TARGET freetype2 harfbuzz)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TTF_ORACLES)
