// Host stand-in, window server: composition. Draws every visible window by
// layer, with its frame and title bar when it has one, over the desktop
// that the screen module painted (the screenshot's compose hook). The title
// bar shows the window's title in the font service's UI face, so that a
// person can tell the windows apart on a screenshot or the live display.
#include <algorithm>
#include <string>

#include "abi/wserver.h"
#include "host/text.h"
#include "host/wserver_internal.h"

namespace host::wserver {

using namespace detail;

namespace {

constexpr std::uint64_t TITLE_PX = 12; // the title's pixel size
constexpr int TITLE_PAD = 6;           // from the bar's left and right ends
constexpr int TITLE_BASELINE = 14;     // from the bar's top
constexpr unsigned LIGHT_LUMA = 128;   // a bar at least this light gets dark ink

unsigned luma(std::uint32_t c) {
    return (((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114) / 1000;
}

// Draws the title into the bar at (bx, by), bw wide, clipped to the bar's
// padded inside.
void draw_title(std::uint32_t* px, int sw, int sh, const std::string& title, int bx, int by, int bw,
                std::uint32_t bar) {
    const std::uint32_t ink = luma(bar) >= LIGHT_LUMA ? TITLE_INK_ON_LIGHT : TITLE_INK_ON_DARK;
    const text::Clip clip{bx + TITLE_PAD, by, bx + bw - TITLE_PAD, by + CLIENT_Y - 2 * CLIENT_X};
    text::draw(px, sw, sh, clip, bx + TITLE_PAD, by + TITLE_BASELINE, title, TITLE_PX, ink);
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
