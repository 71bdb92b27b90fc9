# The Mesa-backed OpenGL ES table (host/gles_mesa): its tests skip, with the
# reason, when the build or the machine has no headless context.
target_link_libraries(${TEST_TARGET} PRIVATE host_gles)
