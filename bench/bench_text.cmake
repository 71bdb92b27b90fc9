# Peers of the text benchmarks: FriBidi and ICU for bidi ordering, libunibreak
# and ICU for line breaking (libfribidi-dev, libicu-dev, libunibreak-dev).
pkg_check_modules(TEXT_PEERS REQUIRED IMPORTED_TARGET fribidi icu-uc libunibreak)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::TEXT_PEERS)
