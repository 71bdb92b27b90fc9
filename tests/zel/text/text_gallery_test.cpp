// Draws one sheet of text, light and dark: sizes, the effect passes, spacing,
// faces, and wrapped and ellipsized paragraphs; writes it as text-gallery.png
// into the build directory, for looking at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/png.h"
#include "text_fixture.h"

namespace {

using namespace texttest;
using Gallery = Fonts;

// Each theme gets one half of the sheet, 500 x 700 pixels, with light on the left.
constexpr int W = 1000, H = 700, HALF = W / 2;

// The ground is written straight to pixels as r, g, b, a; the other colours are 0xAARRGGBB for the
// painter. Both themes below are filled by position, so the field order matters.
struct Theme {
    drawtest::Px ground;
    std::uint32_t ink, faint, accent, shadow, outline, gradient_to;
};

// One theme's half. Every x is an offset from x0, while both halves share the canvas, the painter
// and therefore the painter's current font.
struct Sheet {
    Canvas& c;
    painter::Painter* p;
    const Theme& t;
    double x0;

    // Takes x from the left edge of the half and returns the pen's end measured from there too.
    double put(const text::TextStyle& st, const char* s, double x, double y, std::uint32_t colour) {
        return text::draw(p, &st, colour, s, std::strlen(s), text::ALIGN_LEFT, x0 + x, y, 0) - x0;
    }

    void draw() {
        double y = 30;
        const char* label = "Wi-Fi 12:45 AVATAR \xE2\x80\x94 \xC3\xA9t\xC3\xA9";
        // Baselines go down by 1.35 times the size plus 4: 30, 47.5, 67.7, 90.6, 118.9 and 155.3
        // for the 32 px label. The test samples a row through that last one, so changes here can
        // move it.
        for (double size : {10.0, 12.0, 14.0, 18.0, 24.0, 32.0}) {
            put(text::style_init(size), label, 16, y, t.ink);
            y += size * 1.35 + 4;
        }
        y += 8;
        const text::TextStyle st = text::style_init(19);
        // The name is also the text drawn. Order counts: entry 0 is reused for the bold
        // combinations, and entries 4 and 7 are treated specially in the loop.
        struct Pass {
            const char* name;
            text::TextStyle style;
        } passes[] = {
            {"Bold 700", text::style_with_weight(&st, text::BOLD_WEIGHT)},
            {"Italic", text::style_with_italic(&st, 1)},
            {"Outline", text::style_with_outline(&st, t.outline, 1.5)},
            {"Shadow", text::style_with_shadow(&st, t.shadow, 2, 2)},
            {"Gradient", text::style_with_gradient(&st, t.gradient_to)},
            {"S p a c e d", text::style_with_letter_spacing(&st, 3)},
            {"Word spaced text", text::style_with_word_spacing(&st, 10)},
            {"AVATAR kern off", text::style_with_kerning(&st, 0)},
        };
        for (int i = 0; i < 8; ++i) {
            const Pass& ps = passes[i];
            const double x = i == 7 ? 336 : 16 + (i % 3) * 160; // after the wide word spacing
            // The gradient starts from the text colour, so it gets the accent to run visibly into
            // gradient_to.
            put(ps.style, ps.name, x, y, i == 4 ? t.accent : t.ink);
            // Three to a row. The eighth entry ends mid-row and leaves y alone, so the step after
            // the loop moves past that row.
            if (i % 3 == 2) y += 32;
        }
        y += 36;
        const text::TextStyle both = text::style_with_italic(&(passes[0].style), 1);
        put(text::style_with_shadow(&both, t.shadow, 1, 1), "Bold italic with a shadow", 16, y, t.accent);
        put(text::style_with_outline(&(passes[0].style), t.outline, 1), "Bold outline", 300, y, t.ink);
        y += 32;
        for (std::uint64_t style : {glyph::STYLE_SERIF, glyph::STYLE_MONO, glyph::STYLE_SERIF_BOLD}) {
            painter::set_font(p, glyph::font_for_style(style));
            put(text::style_init(17), "Serif, mono, bold 0123 \xE2\x86\x92 \xE2\x9C\x93", 16, y, t.ink);
            y += 24;
        }
        // The font stays set on the painter. Without this the paragraphs, and the other half drawn
        // after it, would come out in bold serif.
        painter::set_font(p, glyph::font_for_style(glyph::STYLE_SANS));

        // Left: a paragraph wrapped into four lines at most, the last
        // ellipsized, in a frame. Right: one line per alignment in a
        // 200-pixel column, a short label and a long one cut with "...".
        const char* para = "Quick settings gather the network, volume, brightness and battery in one place. "
                           "Long texts wrap at word boundaries and the last allowed line ends in an ellipsis "
                           "when more remains to be said than fits.";
        const text::TextStyle body = text::style_init(14);
        const double box_w = 220, step = text::line_height(p, &body);
        y += 16;
        // The frame stands 6 pixels outside the text box on both sides: 10 to 242 around 16 to
        // 236.
        painter::stroke_round_rect(p, t.faint, x0 + 10, y - 6, box_w + 12, 4 * step + 14, 6, 1);
        text::draw_wrapped(p, &body, t.ink, para, std::strlen(para), text::ALIGN_LEFT, x0 + 16, y + step - 3,
                           box_w, step, 4);
        double ry = y + step - 3;
        const double col = 270, col_w = 200;
        painter::fill_rect(p, t.faint, x0 + col - 1, y - 6, 1, 6 * 22 + 4);
        painter::fill_rect(p, t.faint, x0 + col + col_w, y - 6, 1, 6 * 22 + 4);
        for (std::uint64_t align : {text::ALIGN_LEFT, text::ALIGN_CENTRE, text::ALIGN_RIGHT}) {
            text::draw_ellipsized(p, &body, t.ink, "Battery 87%", 11, align, x0 + col, ry, col_w);
            ry += 22;
            text::draw_ellipsized(p, &body, t.ink, para, std::strlen(para), align, x0 + col, ry, col_w);
            ry += 22;
        }
        // The rules end 130 pixels below y, so 148 clears them by 18.
        y += 6 * 22 + 16;
        text::draw_wrapped(p, &body, t.accent, para, std::strlen(para), text::ALIGN_CENTRE, x0 + 16, y + step,
                           440, step, 9);
    }
};

TEST_F(Gallery, WritesSheet) {
    Canvas c(W, H, face());
    const Theme light = {{243, 243, 246, 255}, 0xFF1E1E24u, 0xFFB8B8C4u, 0xFF2060D0u,
                         0x60000000u,          0xFFFFD040u, 0xFF8020A0u};
    const Theme dark = {{32, 32, 36, 255}, 0xFFF0F0F4u, 0xFF50505Cu, 0xFF70B0FFu,
                        0xC0000000u,       0xFF2050C0u, 0xFFFF8050u};
    // The grounds go in first, since the text is blended over them.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            c.put(x, y, x < HALF ? light.ground : dark.ground);
    Sheet{c, &c.p, light, 0}.draw();
    Sheet{c, &c.p, dark, double(HALF)}.draw();

    // The grounds stay where nothing is drawn; the big label's ink is solid.
    EXPECT_EQ(light.ground, c.get(HALF - 5, H - 5));
    EXPECT_EQ(dark.ground, c.get(W - 5, H - 5));
    int solid = 0;
    // Row 145 crosses the light half's 32 px label, about 10 pixels above its baseline. The colour
    // is the light ink, 0x1E1E24, which a pixel matches only where the glyph covers it fully;
    // edges mix with the ground.
    for (int x = 16; x < 450; ++x)
        solid += c.get(x, 145) == drawtest::Px{30, 30, 36, 255};
    EXPECT_GT(solid, 10);
    // Hits and misses together count the lookups in the run cache, however they turned out.
    EXPECT_GT(textcache::stats().run_hits + textcache::stats().run_misses, 10u);

    std::vector<std::uint32_t> out(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* q = c.at(x, y);
            // Packed as 0x00RRGGBB; alpha is dropped because the grounds are opaque.
            out[std::size_t(y) * W + x] = std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2];
        }
    const std::string path = std::string(TEST_BINARY_DIR) + "/text-gallery.png";
    EXPECT_TRUE(host::png::write(path.c_str(), out.data(), W, H, W));
}

} // namespace
