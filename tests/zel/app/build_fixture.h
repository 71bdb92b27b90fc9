// Tests of the node builders, values, painters and drawing calls: the
// live window's record over an app canvas of W x H pixels bound to the
// drawing core, the demo root's fonts, and small helpers to build, lay
// out and paint the live window's scene.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../support/demo_fonts.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/scene.h"
#include "zel/text/glyph.h"

namespace buildtest {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

inline constexpr int W = 240, H = 160;

class Window : public textsupport::DemoFonts {
  protected:
    void SetUp() override {
        textsupport::DemoFonts::SetUp();
        if (HasFatalFailure()) return;
        host::screen::set_size(W, H);
        host::screen::set_ui_scale(ui_scale());
        ASSERT_TRUE(screen::init(false));
        zel::reset();
        pixels.assign(std::size_t(W) * H, 0);
        ASSERT_TRUE(bridge::bind_app_canvas(pixels.data(), W, H));
        // The shared palette as the default theme gives it, whatever an
        // earlier test of the program loaded.
        theme::load(false);
        bridge::load_palette();
        palette::set_scale(bridge::palette(), palette::PER_MILLE);
        // The drawing core's painter outlives the fonts set up for each test.
        painter::set_font(bridge::app_painter(), glyph::font_for_style(glyph::STYLE_SANS));
    }
    void TearDown() override {
        zel::reset();
        textsupport::DemoFonts::TearDown();
    }
    virtual int ui_scale() const { return 1; }

    // Attaches the builder to the live window and runs its first build.
    void open(void (*fn)(void*), void* env = nullptr) {
        ASSERT_TRUE(zel::attach_scene({fn, env}));
        zel::rebuild();
    }
    // Style, measure, layout over the whole canvas and paint.
    void frame() {
        std::fill(pixels.begin(), pixels.end(), 0u);
        scene::frame(zel::scene(), app::ui_context(), zel::stylesheet(), 0, 0, W, H);
    }
    const scene::SceneNode* node(u64 id) { return scene::node(zel::scene(), id); }
    element::Element* elem(u64 id) { return scene::element_at(zel::scene(), id); }

    u32 px(int x, int y) const { return pixels[std::size_t(y) * W + x] & 0xFFFFFF; }
    // How a palette role shows on the canvas, 0xRRGGBB.
    static u32 shown(u32 role) { return bridge::swap_rb(palette::role_colour(app::palette(), role)); }
    // Pixels that differ between two pictures.
    static int differing(const std::vector<u32>& a, const std::vector<u32>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }
    // Pixels in the rectangle that differ from c.
    int count_not(u32 c, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += px(x, y) != c;
        return n;
    }

    std::vector<u32> pixels;
};

} // namespace buildtest
