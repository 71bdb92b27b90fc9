// Host stand-in, window server: composition. Draws every visible window by
// layer, with its frame and title bar when it has one, over the desktop
// that the screen module painted (the screenshot's compose hook).
#include <algorithm>

#include "abi/wserver.h"
#include "host/wserver_internal.h"

namespace host::wserver {

using namespace detail;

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
