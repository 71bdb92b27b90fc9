# The GPU renderer runs on Mesa's llvmpipe through host_gles; without EGL
# the benchmark says so and skips.
target_link_libraries(${BENCH_TARGET} PRIVATE host_gles)
