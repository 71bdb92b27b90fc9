// libFuzzer target: any bytes as a font file, opened and drawn in full.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzz/ttf_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ttfexercise::Scratch scratch;
    // An exact-size copy, so that any read past the end is caught.
    std::vector<std::uint8_t> image(data, data + size);
    volatile double sink = ttfexercise::exercise(image.data(), image.size(), scratch);
    (void)sink;
    return 0;
}
