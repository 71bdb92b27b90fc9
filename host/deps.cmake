# FreeType renders the kernel font service's glyphs; without it the service
# answers only in synthetic mode.
find_package(Freetype QUIET)
if(FREETYPE_FOUND)
  target_link_libraries(host PUBLIC Freetype::Freetype)
  target_compile_definitions(host PRIVATE TASKBAR_HAVE_FREETYPE=1)
else()
  message(STATUS "FreeType not found: the kernel font service answers only synthetic glyphs")
endif()
