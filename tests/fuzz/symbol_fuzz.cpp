// libFuzzer target: symbol bitmaps, as files and other programs hand them
// over. An input is the symbol's bytes, then a 6-byte tail: the drawing
// call, x and y (signed 16-bit, little-endian) and the scale or size.
// Properties: nothing is drawn outside the box the call was given (the
// clip is the whole screen), nothing at all when the call answers false,
// and the ink box lies inside the symbol's scaled size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "tests/fuzz/fuzz_support.h"
#include "wlib/icon.h"

namespace {

constexpr int W = 160, H = 160;
constexpr std::uint32_t BACKGROUND = 0x5A5A5A;
constexpr std::size_t TAIL = 6;
// The smooth size runs past the largest symbol, to 2 x 64 + 31.
constexpr std::uint8_t SIZE_MASK = 0x7F;

enum Call { DRAW, DRAW_SCALED, DRAW_SMOOTH, CALLS };

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    host::screen::set_size(W, H);
    if (!screen::init(false) || screen::strip_rows() != H) std::abort();
    screen::set_strip_origin_row(0);
    screen::set_clip(0, 0, W, H);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t tail[TAIL] = {};
    std::size_t n = size > TAIL ? size - TAIL : 0;
    std::memcpy(tail, data + n, size - n);
    // An exact-size copy, so that any read past the end is caught.
    std::vector<std::uint8_t> sym(data, data + n);
    const std::uint8_t* p = sym.data();

    const int call = tail[0] % CALLS;
    const std::int64_t x = std::int16_t(tail[1] | tail[2] << 8), y = std::int16_t(tail[3] | tail[4] << 8);
    const std::uint64_t arg = tail[5] & SIZE_MASK;

    std::uint32_t* px = screen::strip_pixels();
    for (int i = 0; i < W * H; ++i)
        px[i] = BACKGROUND;

    bool drawn = false;
    std::int64_t bw = 0, bh = 0; // the box from (x, y)
    const std::int64_t sw = std::int64_t(icon::symbol_width(p, n)),
                       sh = std::int64_t(icon::symbol_height(p, n));
    switch (call) {
    case DRAW:
        drawn = icon::symbol_draw(p, n, std::uint64_t(x), std::uint64_t(y));
        bw = sw * screen::ui_scale();
        bh = sh * screen::ui_scale();
        break;
    case DRAW_SCALED: {
        drawn = icon::symbol_draw_scaled(p, n, std::uint64_t(x), std::uint64_t(y), arg);
        std::int64_t k = arg == 0 ? 1 : arg > 8 ? 8 : std::int64_t(arg);
        bw = sw * k;
        bh = sh * k;
        break;
    }
    default:
        drawn = icon::symbol_draw_smooth(p, n, std::uint64_t(x), std::uint64_t(y), arg);
        bw = bh = std::int64_t(arg);
        break;
    }
    for (std::int64_t row = 0; row < H; ++row)
        for (std::int64_t col = 0; col < W; ++col) {
            bool inside = drawn && col >= x && col < x + bw && row >= y && row < y + bh;
            if (!inside) FUZZ_CHECK(px[row * W + col] == BACKGROUND);
        }

    if (icon::symbol_complete(p, n)) {
        FUZZ_CHECK(sw >= 1 && sw <= std::int64_t(icon::SYMBOL_MAX_SIDE));
        FUZZ_CHECK(sh >= 1 && sh <= std::int64_t(icon::SYMBOL_MAX_SIDE));
        const std::uint64_t k = std::uint64_t(screen::ui_scale());
        FUZZ_CHECK(icon::symbol_scaled_width(p, n) == std::uint64_t(sw) * k);
        FUZZ_CHECK(icon::symbol_ink_left(p, n) + icon::symbol_ink_width(p, n) <= std::uint64_t(sw) * k);
        FUZZ_CHECK(icon::symbol_ink_top(p, n) + icon::symbol_ink_height(p, n) <= std::uint64_t(sh) * k);
    }
    return 0;
}
