# Optional: FreeType draws the slot names on the swatch sheet.
find_package(Freetype QUIET)
if(FREETYPE_FOUND)
  target_link_libraries(${TEST_TARGET} PRIVATE Freetype::Freetype)
  target_compile_definitions(${TEST_TARGET} PRIVATE THEME_SWATCH_FREETYPE=1)
else()
  message(STATUS "FreeType not found: the theme swatch sheet is drawn without labels")
endif()
