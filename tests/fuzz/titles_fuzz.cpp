// libFuzzer target: the stand-in's text, as the window server draws other
// programs' titles into their frames (any bytes a program may name a window
// with). An input is a few bytes of placement (pen, baseline, clip, size)
// and the text. Properties: nothing outside the clip changes, and drawing
// the same text twice over the same picture gives the same picture.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/fontsvc.h"
#include "host/host.h"
#include "host/text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int W = 96, H = 40;
constexpr std::uint32_t BG = 0x303030, INK = 0xe8e8e8;
constexpr std::size_t PLACEMENT = 7; // bytes before the text
constexpr std::uint64_t SIZE_MAX_PX = 64;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    host::fontsvc::set_synthetic(true); // no font files in the target's world
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < PLACEMENT) return 0;
    // Signed bytes: pens, baselines and clips may lie off the picture.
    const auto at = [&](std::size_t i) { return int(static_cast<std::int8_t>(data[i])); };
    const host::text::Clip clip{at(0), at(1), at(0) + int(data[2]), at(1) + int(data[3])};
    const int x = at(4), baseline = at(5);
    const std::uint64_t px_size = 1 + data[6] % SIZE_MAX_PX;
    const std::string text(reinterpret_cast<const char*>(data + PLACEMENT), size - PLACEMENT);
    std::vector<std::uint32_t> a(std::size_t(W * H), BG);
    host::text::draw(a.data(), W, H, clip, x, baseline, text, px_size, INK);
    for (int y = 0; y < H; ++y)
        for (int xx = 0; xx < W; ++xx) {
            const bool inside = xx >= clip.x0 && xx < clip.x1 && y >= clip.y0 && y < clip.y1;
            if (!inside) FUZZ_CHECK(a[std::size_t(y * W + xx)] == BG);
        }
    std::vector<std::uint32_t> b(std::size_t(W * H), BG);
    host::text::draw(b.data(), W, H, clip, x, baseline, text, px_size, INK);
    FUZZ_CHECK(a == b);
    return 0;
}
