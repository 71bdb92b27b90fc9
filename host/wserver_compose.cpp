// Host stand-in, window server: composition. Draws every visible window by
// layer, with its frame and title bar when it has one, over the desktop
// that the screen module painted (the screenshot's compose hook). The title
// bar shows the window's title in the font service's UI face, so that a
// person can tell the windows apart on a screenshot or the live display.
#include <algorithm>
#include <cstring>
#include <string>

#include "abi/glyph.h"
#include "abi/wserver.h"
#include "host/fontsvc.h"
#include "host/wserver_internal.h"

namespace host::wserver {

using namespace detail;

namespace {

constexpr std::uint64_t TITLE_PX = 12; // the title's pixel size
constexpr int TITLE_PAD = 6;           // from the bar's left and right ends
constexpr int TITLE_BASELINE = 14;     // from the bar's top
constexpr int LIGHT_LUMA = 128;        // a bar at least this light gets dark ink
constexpr std::int64_t PX_26_6 = 64;
constexpr std::uint32_t REPLACEMENT = 0xFFFD;
constexpr std::size_t TITLE_GLYPHS_MAX = 256; // bounds the work of one title
// Room for one glyph of the title's size and its header.
constexpr std::uint64_t GLYPH_ROOM = kabi::GLYPH_HEADER + 64 * 64;

// The next code point of a title and where it ends; a byte that starts no
// well-formed sequence stands for itself as U+FFFD. (The product's decoder
// lies in a layer the stand-in may not include.)
std::uint32_t next_code_point(const std::string& s, std::size_t* at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(*at);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra <= 0 || *at + std::size_t(extra) >= s.size()) {
        ++*at;
        return extra == 0 ? b : REPLACEMENT;
    }
    std::uint32_t cp = b & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const unsigned char c = byte(*at + std::size_t(i));
        if ((c & 0xC0) != 0x80) {
            ++*at;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static const std::uint32_t SHORTEST[4] = {0, 0x80, 0x800, 0x10000};
    *at += std::size_t(extra) + 1;
    if (cp < SHORTEST[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT;
    return cp;
}

std::uint32_t blend(std::uint32_t under, std::uint32_t ink, unsigned cover) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF, b = (ink >> shift) & 0xFF;
        out |= ((a * (255 - cover) + b * cover + 127) / 255) << shift;
    }
    return out;
}

unsigned luma(std::uint32_t c) {
    return (((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114) / 1000;
}

// Draws the title into the bar at (bx, by), bw wide, clipped to the bar's
// padded inside and to the screen.
void draw_title(std::uint32_t* px, int sw, int sh, const std::string& title, int bx, int by, int bw,
                std::uint32_t bar) {
    const std::uint32_t ink = luma(bar) >= LIGHT_LUMA ? TITLE_INK_ON_LIGHT : TITLE_INK_ON_DARK;
    const int clip0 = std::max(0, bx + TITLE_PAD), clip1 = std::min(sw, bx + bw - TITLE_PAD);
    const int row0 = std::max(0, by), row1 = std::min(sh, by + CLIENT_Y - 2 * CLIENT_X);
    alignas(8) std::uint8_t buf[GLYPH_ROOM];
    std::int64_t pen = std::int64_t(bx + TITLE_PAD) * PX_26_6;
    const int baseline = by + TITLE_BASELINE;
    std::size_t at = 0;
    for (std::size_t n = 0; at < title.size() && n < TITLE_GLYPHS_MAX; ++n) {
        const std::uint32_t cp = next_code_point(title, &at);
        if (pen / PX_26_6 >= clip1) break;
        const std::int64_t got =
            fontsvc::glyph(kabi::FONT_UI, TITLE_PX, cp < 0x20 ? REPLACEMENT : cp, buf, sizeof buf);
        if (got < std::int64_t(kabi::GLYPH_HEADER)) continue; // no glyph: nothing drawn, no advance
        kabi::KernelGlyph g;
        std::memcpy(&g, buf, sizeof g);
        const std::uint8_t* cov = buf + kabi::GLYPH_HEADER;
        const int gx = int(pen / PX_26_6 + g.left), gy = baseline - int(g.top);
        for (std::uint64_t y = 0; y < g.height; ++y) {
            const int sy = gy + int(y);
            if (sy < row0 || sy >= row1) continue;
            for (std::uint64_t x = 0; x < g.width; ++x) {
                const int sx = gx + int(x);
                const std::uint8_t c = cov[y * g.width + x];
                if (sx < clip0 || sx >= clip1 || c == 0) continue;
                std::uint32_t& p = px[std::size_t(sy) * std::size_t(sw) + std::size_t(sx)];
                p = blend(p, ink, c);
            }
        }
        pen += g.advance;
    }
}

} // namespace

void compose(std::uint32_t* px, int sw, int sh) {
    auto fill = [&](int x0, int y0, int w, int h, std::uint32_t c) {
        int x1 = std::min(sw, x0 + w), y1 = std::min(sh, y0 + h);
        for (int y = std::max(0, y0); y < y1; ++y)
            for (int x = std::max(0, x0); x < x1; ++x)
                px[std::size_t(y) * std::size_t(sw) + std::size_t(x)] = c;
    };
    init_deco();
    const std::int64_t frame = g.deco_colour[kabi::DECO_COLOUR_FRAME],
                       title = g.deco_colour[kabi::DECO_COLOUR_TITLE_BAR];
    std::uint32_t frame_c = frame >= 0 ? std::uint32_t(frame) : FRAME_COLOUR;
    std::uint32_t title_c = title >= 0 ? std::uint32_t(title) : TITLE_COLOUR;
    for (Window* w : stacking()) {
        if (w->frame) {
            fill(w->x, w->y, outer_w(*w), outer_h(*w), frame_c);
            fill(w->x + CLIENT_X, w->y + CLIENT_X, w->w, CLIENT_Y - 2 * CLIENT_X, title_c);
            draw_title(px, sw, sh, w->title, w->x + CLIENT_X, w->y + CLIENT_X, w->w, title_c);
        }
        int ox = w->x + off_x(*w), oy = w->y + off_y(*w);
        int x0 = std::max(0, -ox), y0 = std::max(0, -oy);
        int x1 = std::min(w->w, sw - ox), y1 = std::min(w->h, sh - oy);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                // The top byte marks text or canvas alpha, not transparency.
                px[std::size_t(oy + y) * std::size_t(sw) + std::size_t(ox + x)] =
                    w->image[std::size_t(y) * std::size_t(w->w) + std::size_t(x)] & RGB_MAX;
    }
}

} // namespace host::wserver
