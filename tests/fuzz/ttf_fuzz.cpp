// libFuzzer target: any bytes as a font file, opened and drawn in full.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/ttf_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ttfexercise::Scratch scratch;
    // libFuzzer hands every input over in a heap copy of its exact size, so
    // a read past the end is caught without a copy of our own.
    volatile double sink = ttfexercise::exercise(data, size, scratch);
    (void)sink;
    return 0;
}
