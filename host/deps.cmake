# FreeType renders the kernel font service's glyphs; without it the service
# answers only in synthetic mode.
find_package(Freetype QUIET)
if(FREETYPE_FOUND)
  target_link_libraries(host PUBLIC Freetype::Freetype)
  target_compile_definitions(host PRIVATE TASKBAR_HAVE_FREETYPE=1)
else()
  message(STATUS "FreeType not found: the kernel font service answers only synthetic glyphs")
endif()

# SDL2 shows the live display (scripts/run --live); without it --live says
# so and exits.
find_package(SDL2 QUIET)
if(TARGET SDL2::SDL2)
  target_link_libraries(host PRIVATE SDL2::SDL2)
  target_compile_definitions(host PRIVATE TASKBAR_HAVE_SDL=1)
else()
  message(STATUS "SDL2 not found: no live display (scripts/run --live)")
endif()
