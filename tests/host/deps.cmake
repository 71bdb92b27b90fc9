# Optional: libX11 reads back the live display's window under a private X
# server (Xvfb); without it the live display's X tests skip.
find_package(X11 QUIET)
if(X11_FOUND)
  target_link_libraries(${TEST_TARGET} PRIVATE X11::X11)
  target_compile_definitions(${TEST_TARGET} PRIVATE HAVE_X11=1)
else()
  message(STATUS "libX11 not found: the live display is not tested under Xvfb")
endif()
