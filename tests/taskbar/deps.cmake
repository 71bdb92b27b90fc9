# HarfBuzz (libharfbuzz-dev, scripts/packages.txt) is the oracle of the
# letter forms that a text cut short draws.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CUT_ORACLE REQUIRED IMPORTED_TARGET harfbuzz)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::CUT_ORACLE)
