# Optional: FreeType reads the demo fonts unscaled, as an oracle for the
# scaling of the kernel font service's answers.
find_package(Freetype QUIET)
if(FREETYPE_FOUND)
  target_link_libraries(${TEST_TARGET} PRIVATE Freetype::Freetype)
  target_compile_definitions(${TEST_TARGET} PRIVATE WLIB_TEST_FREETYPE=1)
else()
  message(STATUS "FreeType not found: the font service's scaling is not checked against it")
endif()
