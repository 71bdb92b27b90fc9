// Draws one sheet of element boxes, images and text, light and dark, at UI
// scales 1 and 2: cards at elevations 0 to 4, gradients, glow, drop shadows,
// focus marks, images at every placement and text at every alignment; writes
// it as elements-gallery.png into the build directory, for looking at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/png.h"
#include "ui_fixture.h"
#include "zel/draw/image.h"
#include "zel/scene/style.h"
#include "zel/scene/widget.h"

namespace {

using namespace element;
using palette::ref_role;
using uitest::Px;
using uitest::Ui;

constexpr int PANEL_W = 560, PANEL_H = 390; // logical pixels of one panel

// A 32 x 32 picture: a ring with a dot, in blue with soft edges (bytes in
// the canvas order of the palette, blue first).
struct Picture {
    std::uint8_t px[32 * 32 * 4];
    image::Pixmap pm;
    Picture() {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
                double a = std::fmax(0.0, 1.0 - std::fabs(d - 12) / 2.5);  // the ring
                a = std::fmax(a, std::fmin(1.0, std::fmax(0.0, 5.5 - d))); // the dot
                std::uint8_t* q = px + (y * 32 + x) * 4;
                q[0] = 220, q[1] = 110, q[2] = 40, q[3] = std::uint8_t(std::lround(a * 255));
            }
        image::pixmap_init(&pm, px, 32, 32, 0);
    }
};

struct Panel {
    Ui& u;
    const Picture& pic;
    double k; // the UI scale

    uictx::UiContext* ctx() { return &u.ctx; }
    Element at(std::uint32_t kind, double x, double y, double w, double h) {
        return uitest::make(kind, x * k, y * k, w * k, h * k);
    }
    void text(Element* e, const char* s) { set_text(e, s, std::strlen(s)); }
    // Box, image, text and focus, as the default painter will draw them.
    void paint(const Element& e) {
        uictx::paint_box(ctx(), &e);
        uictx::paint_content(ctx(), &e);
        widget::draw_text(ctx(), &e);
        uictx::paint_focus(ctx(), &e);
    }
    void caption(double x, double y, const char* s) {
        Element e = at(label, x, y, 520, 14);
        text(&e, s);
        style::with_font(&e.style, &e.style, 0, 11);
        style::with_text_colour(&e.style, &e.style, ref_role(palette::text_secondary));
        widget::draw_text(ctx(), &e);
    }

    void draw() {
        // Cards at elevations 0..4 (the elevation shadow under a plain box).
        caption(16, 8, "Elevation 0 to 4");
        static const char* digits[] = {"0", "1", "2", "3", "4"};
        for (int i = 0; i < 5; ++i) {
            Element e = at(plain, 16 + i * 104, 28, 88, 52);
            style::with_background(&e.style, &e.style, ref_role(palette::card_bg));
            style::with_radius(&e.style, &e.style, 8);
            text(&e, digits[i]);
            uictx::elevation_shadow(ctx(), std::uint64_t(i), e.x, e.y, e.w, e.h, uictx::radius(ctx(), &e));
            paint(e);
        }

        // Gradients, glow and drop shadows.
        caption(16, 100, "Gradient, glow, drop shadow");
        struct Deco {
            double x;
            const char* name;
            int what; // 0 down, 1 across, 2 fading, 3 glow, 4 shadow, 5 lifted shadow
        } decos[] = {{16, "Down", 0},  {104, "Across", 1}, {192, "Fading", 2},
                     {280, "Glow", 3}, {368, "Shadow", 4}, {456, "Lifted", 5}};
        for (const Deco& d : decos) {
            Element e = at(card, d.x, 122, 76, 56);
            style::Style& st = e.style;
            style::with_text_colour(&st, &st,
                                    ref_role(d.what < 3 ? palette::on_accent : palette::text_primary));
            style::with_padding(&st, &st, 4, 4);
            if (d.what < 3) {
                style::with_background(&st, &st, ref_role(palette::accent));
                st.gradient_colour = ref_role(d.what == 1 ? palette::success : palette::danger);
                if (d.what == 1) st.gradient_dx = 1000, st.gradient_dy = 0;
                if (d.what == 2) st.gradient_alpha_to = 0;
                st.set_flags |= style::flag::gradient;
            } else if (d.what == 3) {
                st.glow_colour = ref_role(palette::accent);
                st.glow_intensity = 700;
                st.glow_cy = 0;
                st.glow_rx = 900;
                st.glow_ry = 1100;
                st.set_flags |= style::flag::glow;
            } else {
                st.drop_colour = palette::ref_rgb(0);
                st.drop_alpha = 110;
                st.drop_offset = d.what == 5 ? 8 : 2;
                st.drop_blur = d.what == 5 ? 14 : 6;
                st.set_flags |= style::flag::drop_shadow;
                style::with_background(&st, &st, ref_role(palette::card_bg));
                e.kind = plain; // the drop shadow alone, no elevation
            }
            text(&e, d.name);
            paint(e);
        }

        // Buttons with the image at every placement, and the faces by state.
        caption(16, 196, "Images by placement; faces by state");
        struct Btn {
            double x, w, h;
            std::uint32_t placement, flags;
            bool rtl;
            const char* name;
        } btns[] = {
            {16, 96, 36, icon_start, 0, false, "Start"},
            {120, 96, 36, icon_end, bit::hover, false, "End"},
            {224, 40, 36, icon_only, bit::pressed, false, "Only"},
            {272, 72, 56, icon_above, bit::selected, false, "Above"},
            {352, 72, 56, icon_above_centred, bit::disabled, false, "Centred"},
            {432, 112, 36, icon_start, bit::focused, true, "RTL start"},
        };
        for (const Btn& b : btns) {
            Element e = at(button, b.x, 216, b.w, b.h);
            set_pixmap(&e, &pic.pm);
            set_icon_size(&e, 16, 16);
            set_icon_placement(&e, b.placement);
            set_flags(&e, b.flags);
            style::with_padding(&e.style, &e.style, 8, 6);
            if (b.placement >= icon_above) set_icon_gap(&e, 4);
            if (b.flags & bit::selected) set_tint(&e, ref_role(palette::on_accent));
            if (b.flags & bit::disabled) set_tint(&e, ref_role(palette::accent));
            if (b.rtl) {
                e.style.direction = 2;
                e.style.set_flags |= style::flag::direction;
            }
            text(&e, b.name);
            paint(e);
        }

        // Text at every alignment, a masked field and wrapped lines.
        caption(16, 280, "Left, centre, right, right-to-left; masked; wrapped");
        const double col = 132;
        for (int a = 0; a < 4; ++a) {
            Element e = at(label, 16 + a * col, 298, col - 8, 18);
            text(&e, a == 3 ? "Right to left" : "Aligned text");
            if (a < 3)
                style::with_align(&e.style, &e.style, std::uint32_t(a));
            else
                e.style.direction = 2, e.style.set_flags |= style::flag::direction;
            style::with_border(&e.style, &e.style, ref_role(palette::divider), 1);
            paint(e);
        }
        Element f = at(text_field, 16, 318, 200, 18);
        text(&f, "secret password");
        set_masked(&f, 1);
        set_focused(&f, 1);
        style::with_padding(&f.style, &f.style, 6, 0);
        paint(f);
        const char* para =
            "Quick settings gather the network, volume, brightness and battery in one place; "
            "long texts wrap at word boundaries and the last allowed line ends in an ellipsis.";
        Element one = at(label, 232, 318, 312, 18);
        text(&one, para);
        paint(one);
        for (int a = 0; a < 3; ++a) {
            Element w = at(label, 16 + a * 180, 342, 172, 40);
            text(&w, para);
            set_text_lines(&w, 2);
            style::with_align(&w.style, &w.style, std::uint32_t(a));
            style::with_border(&w.style, &w.style, ref_role(palette::divider), 1);
            paint(w);
        }
    }
};

using Gallery = uitest::Fonts;

TEST_F(Gallery, WritesSheet) {
    const Picture pic;
    struct Sheet {
        bool dark;
        int scale; // whole UI scale
        int ox, oy;
    } sheets[] = {
        {false, 1, 0, 0},
        {true, 1, PANEL_W, 0},
        {false, 2, 0, PANEL_H},
        {true, 2, 0, PANEL_H * 3},
    };
    const int W = PANEL_W * 2, H = PANEL_H * 5;
    std::vector<std::uint32_t> out(std::size_t(W) * H, 0);
    for (const Sheet& s : sheets) {
        Ui u(PANEL_W * s.scale, PANEL_H * s.scale, s.dark, std::uint64_t(s.scale) * 1000);
        painter::set_font(&u.p, sans);
        u.ground(palette::window_bg);
        Panel{u, pic, double(s.scale)}.draw();

        // A few probes: the ground where nothing is drawn, the level-0
        // card's face, a selected button's accent face.
        const int k = s.scale;
        EXPECT_EQ(u.role_px(palette::window_bg), u.get(u.c.width - 2, 2));
        EXPECT_EQ(u.role_px(palette::card_bg), u.get(20 * k, 34 * k));
        EXPECT_EQ(u.role_px(palette::accent), u.get(276 * k, 268 * k));
        EXPECT_NE(u.role_px(palette::window_bg), u.get(470 * k, 84 * k)) << "the level-4 shadow";

        for (int y = 0; y < u.c.height; ++y)
            for (int x = 0; x < u.c.width; ++x) {
                const Px p = u.get(x, y);
                // The palette keeps colours in the canvas's order (see
                // palette.h): the bytes read back as 0xRRGGBB words.
                out[std::size_t(s.oy + y) * W + std::size_t(s.ox + x)] =
                    std::uint32_t(p.b) << 16 | std::uint32_t(p.g) << 8 | std::uint32_t(p.r);
            }
    }
    const std::string path = std::string(TEST_BINARY_DIR) + "/elements-gallery.png";
    EXPECT_TRUE(host::png::write(path.c_str(), out.data(), W, H, W));
}

} // namespace
