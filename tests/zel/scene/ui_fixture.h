// Element painting tests: a small canvas with its painter, a palette and a
// UI context over them, pixel probes in the palette's colours, and the
// demo root's fonts.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../../support/demo_fonts.h"
#include "../draw/draw_fixture.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"

namespace uitest {

using drawtest::Px;

// The canvas bytes a resolved palette colour paints as (opaque).
inline Px shown(std::uint32_t colour) {
    return {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF), 255};
}

struct Ui : drawtest::Surface {
    palette::Palette pal;
    uictx::UiContext ctx;
    Ui(int w, int h, bool dark = false, std::uint64_t scale = 1000) : drawtest::Surface(w, h) {
        std::memset(&pal, 0, sizeof pal);
        palette::init(&pal, dark ? 1 : 0);
        palette::set_scale(&pal, scale);
        uictx::init(&ctx, &pal, &p);
    }
    std::uint32_t role(std::uint32_t r) const { return palette::role_colour(&pal, r); }
    Px role_px(std::uint32_t r) const { return shown(role(r)); }
    // Paints the whole canvas in a role's colour.
    void ground(std::uint32_t r) { fill(role_px(r)); }
};

inline element::Element make(std::uint32_t kind, double x, double y, double w, double h) {
    element::Element e;
    element::init(&e, kind);
    element::set_rect(&e, x, y, w, h);
    return e;
}

// Tests on the demo root's sans face, with the text gamma off so that
// coverage shows as it is.
class Fonts : public textsupport::DemoFonts {
  protected:
    void SetUp() override {
        textsupport::DemoFonts::SetUp();
        if (HasFatalFailure()) return;
        text::set_gamma(0, 0);
        sans = glyph::font_for_style(glyph::STYLE_SANS);
        ASSERT_NE(nullptr, sans);
    }
    ttf::FontFace* sans = nullptr;
};

// The box of the pixels that differ from a ground colour.
struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; // x1, y1 inclusive
    int count = 0;
    bool any() const { return count != 0; }
};
inline Ink ink(drawtest::Surface& s, Px ground, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = int(s.c.width);
    if (y1 < 0) y1 = int(s.c.height);
    Ink k;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (s.get(x, y) == ground) continue;
            ++k.count;
            k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x);
            k.y0 = std::min(k.y0, y), k.y1 = std::max(k.y1, y);
        }
    return k;
}

} // namespace uitest
