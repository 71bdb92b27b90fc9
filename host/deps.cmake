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
  # On X the live display keeps an error SDL's own wake-up can cause from
  # ending the run (host/live.cpp).
  find_package(X11 QUIET)
  if(X11_FOUND)
    target_link_libraries(host PRIVATE X11::X11)
    target_compile_definitions(host PRIVATE TASKBAR_HAVE_X11=1)
  endif()
else()
  message(STATUS "SDL2 not found: no live display (scripts/run --live)")
endif()

# Mesa's OpenGL ES 3.0 through EGL backs the GPU renderer's tests (software,
# headless). Only tests link it: the program links no graphics library.
add_library(host_gles STATIC ${CMAKE_SOURCE_DIR}/host/gles_mesa.cpp)
target_link_libraries(host_gles PUBLIC abi)
find_library(TASKBAR_EGL_LIB EGL)
find_library(TASKBAR_GLES_LIB GLESv2)
find_path(TASKBAR_GLES_INCLUDE GLES3/gl3.h)
find_path(TASKBAR_EGL_INCLUDE EGL/egl.h)
if(TASKBAR_EGL_LIB AND TASKBAR_GLES_LIB AND TASKBAR_GLES_INCLUDE AND TASKBAR_EGL_INCLUDE)
  target_link_libraries(host_gles PRIVATE ${TASKBAR_EGL_LIB} ${TASKBAR_GLES_LIB})
  target_compile_definitions(host_gles PRIVATE TASKBAR_HAVE_GLES=1)
else()
  message(STATUS "EGL or OpenGL ES not found: the GPU renderer's GL tests are skipped")
endif()
