// Element text: the text style from an element's style, sizes by the UI
// scale, alignment, intrinsic sizes and wrapped heights, and drawing inside
// the element (placement, direction, masking, colours, cutting), on the
// demo root's sans face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ui_fixture.h"
#include "zel/draw/image.h"
#include "zel/scene/style.h"
#include "zel/scene/widget.h"

namespace {

using namespace element;
using palette::ref_role;
using uitest::Px;
using uitest::Ui;

// A one-pixel picture: content for layout, whatever it shows.
struct Dot {
    std::uint8_t pixel[4] = {0, 0, 0, 255};
    image::Pixmap pm;
    Dot() { image::pixmap_init(&pm, pixel, 1, 1, 0); }
};

// Sets the value together with the bit that marks it as set. In the tables below 1 is
// left-to-right, 2 is right-to-left, and -1 means this is not called at all.
void set_direction(Element* e, std::uint8_t d) {
    e->style.direction = d;
    e->style.set_flags |= style::flag::direction;
}

// ---- style and sizes ----

TEST(WidgetText, StyleFromTheElementStyle) {
    // At a UI scale of 2000 per mille each scaled length doubles, so a value that was scaled can
    // be told from one that was passed through.
    Ui u(4, 4, false, 2000);
    Element e = uitest::make(button, 0, 0, 4, 4);
    text::TextStyle t;
    widget::text_style(&t, &u.ctx, &e, 28);
    const text::TextStyle plain = text::style_init(28);
    // t was never initialised, so the byte comparison also covers the fields that text_style has
    // to fill by itself.
    EXPECT_EQ(0, std::memcmp(&plain, &t, sizeof t)) << "a fresh style changes nothing";

    style::Style& st = e.style;
    st.letter_spacing = 0;
    st.set_flags |= style::flag::letter_spacing;
    widget::text_style(&t, &u.ctx, &e, 28);
    EXPECT_EQ(0.0, t.letter_spacing) << "flag set, value 0";
    st.letter_spacing = -2;
    st.word_spacing = 3;
    st.set_flags |= style::flag::word_spacing;
    st.line_height_px = 0;
    // The per mille height counts here because the pixel height is 0. It is taken of the 28 passed
    // in, which is a device size already: 28 * 1.5 = 42.
    st.line_height_permille = 1500;
    st.set_flags |= style::flag::line_height;
    st.kerning = 0;
    st.set_flags |= style::flag::kerning;
    st.font_weight = 700;
    st.italic = 1;
    st.set_flags |= style::flag::font_weight | style::flag::italic;
    st.text_shadow_dx = -1;
    st.text_shadow_dy = 2;
    // The style holds references to palette roles, while the text style must come out with the
    // colours those roles have in this palette, as the checks against u.role() show.
    st.text_shadow_colour = ref_role(palette::accent);
    st.set_flags |= style::flag::text_shadow;
    st.outline_width = 0;
    st.set_flags |= style::flag::outline;
    st.text_gradient_colour = ref_role(palette::danger);
    st.set_flags |= style::flag::text_gradient;
    set_direction(&e, 2);
    widget::text_style(&t, &u.ctx, &e, 28);
    EXPECT_EQ(-4.0, t.letter_spacing);
    EXPECT_EQ(6.0, t.word_spacing);
    EXPECT_EQ(42.0, t.line_height) << "1500 per mille of 28, not scaled again";
    EXPECT_EQ(0u, t.kerning);
    EXPECT_EQ(700u, t.weight);
    EXPECT_EQ(1u, t.italic);
    // Shadow offsets keep their sign when scaled: -1 becomes -2.
    EXPECT_EQ(-2.0, t.shadow_dx);
    EXPECT_EQ(4.0, t.shadow_dy);
    EXPECT_EQ(u.role(palette::accent), t.shadow_colour);
    EXPECT_EQ(0u, t.outline_on) << "an outline of width 0 is none";
    EXPECT_EQ(1u, t.gradient_on);
    EXPECT_EQ(u.role(palette::danger), t.gradient_colour);
    EXPECT_EQ(2u, t.direction);

    // The per mille value is still 1500, so a result of 20 shows that a pixel height goes first
    // and, unlike the per mille one, is scaled: 10 * 2.
    st.line_height_px = 10;
    // The outline flag is still set from the round before, so the width alone now switches the
    // outline on.
    st.outline_width = 1;
    st.outline_colour = ref_role(palette::border);
    set_direction(&e, 7);
    widget::text_style(&t, &u.ctx, &e, 28);
    EXPECT_EQ(20.0, t.line_height);
    EXPECT_EQ(1u, t.outline_on);
    EXPECT_EQ(2.0, t.outline_width);
    EXPECT_EQ(0u, t.direction) << "an unknown direction is automatic";
}

// The unscaled defaults are a font of 14 and, for a button, padding of 16 across and 8 down; a
// label has none. Sizes are rounded to whole pixels after scaling: 14 * 1.25 = 17.5 becomes 18.
TEST(WidgetText, SizesFollowTheUiScale) {
    struct Case {
        std::uint32_t kind;
        std::uint64_t scale;
        double font, pad_x, pad_y;
    } cases[] = {
        {button, 1000, 14, 16, 8},
        {button, 1250, 18, 20, 10},
        {label, 1250, 18, 0, 0},
        {button, 2000, 28, 32, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.scale);
        Ui u(4, 4, false, c.scale);
        Element e = uitest::make(c.kind, 5, 0, 100, 40);
        EXPECT_EQ(c.font, widget::font_px(&u.ctx, &e));
        // The element's own x of 5 is in device pixels and is not scaled; only the padding is. A
        // button at 1250 starts its text at 5 + 20 = 25.
        EXPECT_EQ(5 + c.pad_x, widget::text_x(&u.ctx, &e));
        EXPECT_EQ(c.pad_y, widget::pad_y(&u.ctx, &e));
    }
    Ui u(4, 4, false, 1500);
    Element e = uitest::make(button, 0, 0, 100, 40);
    style::with_font(&e.style, &e.style, 0, 20);
    // A padding of 0 set by the style replaces the button's default, so pad_y gives 0 and not 8 *
    // 1.5 = 12. The horizontal 3 replaces the 16 in the same way.
    style::with_padding(&e.style, &e.style, 3, 0);
    EXPECT_EQ(30.0, widget::font_px(&u.ctx, &e));
    EXPECT_EQ(5.0, widget::text_x(&u.ctx, &e)); // 4.5 rounds up
    EXPECT_EQ(0.0, widget::pad_y(&u.ctx, &e));
    // A responsive size, as the cascade stores it, scales like any other:
    // 10 + 5 at a viewport of 500, capped at 20 at 2000.
    e.style.font_min = 12, e.style.font_max = 20, e.style.font_base = 10, e.style.font_slope = 10;
    style::with_font(&e.style, &e.style, 0, std::uint16_t(style::responsive_font_size(&e.style, 500)));
    EXPECT_EQ(23.0, widget::font_px(&u.ctx, &e)); // 15 at 1.5: 22.5 rounds up
    // Without the cap the size would be 10 + 10 * 2 = 30 and, scaled, 45. With font_max it is 20,
    // and 20 * 1.5 = 30.
    style::with_font(&e.style, &e.style, 0, std::uint16_t(style::responsive_font_size(&e.style, 2000)));
    EXPECT_EQ(30.0, widget::font_px(&u.ctx, &e));
    EXPECT_EQ(-3.0, widget::scale_signed(&u.ctx, -2));
    EXPECT_EQ(3.0, widget::scale_signed(&u.ctx, 2));
}

// The rows fix the order of precedence for align, where 0 is left, 1 centre and 2 right. The
// placement icon_above_centred goes first, then an alignment set by the style, then right-to-left
// direction for labels and text fields, and last the default of the kind: left for labels and text
// fields, centre for buttons and cards.
TEST(WidgetText, Alignment) {
    const Dot dot;
    const image::Pixmap& pm = dot.pm;
    struct Case {
        const char* name;
        std::uint32_t kind;
        int direction;   // -1: not set
        int style_align; // -1: not set
        int placement;   // -1: no content
        std::uint32_t align;
    } cases[] = {
        {"label", label, -1, -1, -1, 0},
        {"text field", text_field, -1, -1, -1, 0},
        {"button", button, -1, -1, -1, 1},
        {"card", card, -1, -1, -1, 1},
        {"right-to-left label", label, 2, -1, -1, 2},
        {"right-to-left text field", text_field, 2, -1, -1, 2},
        {"left-to-right label", label, 1, -1, -1, 0},
        {"right-to-left button stays centred", button, 2, -1, -1, 1},
        {"style wins over direction", label, 2, 0, -1, 0},
        {"style on a button", button, -1, 2, -1, 2},
        {"image above centred text wins over all", label, 2, 2, icon_above_centred, 1},
        {"image above keeps the style", label, -1, 2, icon_above, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element e = uitest::make(c.kind, 0, 0, 10, 10);
        // A -1 must skip the setter and not store some default, because a value that is set and
        // one that is not take different paths.
        if (c.direction >= 0) set_direction(&e, std::uint8_t(c.direction));
        if (c.style_align >= 0) style::with_align(&e.style, &e.style, std::uint32_t(c.style_align));
        if (c.placement >= 0) {
            set_pixmap(&e, &pm);
            set_icon_placement(&e, std::uint32_t(c.placement));
        }
        EXPECT_EQ(c.align, widget::text_align(&e));
        // is_rtl follows the direction alone. In the row where the style wins, the text is aligned
        // left and is_rtl still holds.
        EXPECT_EQ(c.direction == 2, widget::is_rtl(&e));
    }
}

// ---- measuring ----

using WidgetFonts = uitest::Fonts;

// A natural size in device pixels, as widget::measure reports it through its two outputs.
struct Measured {
    double w, h;
};
Measured measure(Ui& u, const Element& e) {
    // An empty label really measures 0 by 0, so the start value is -1 to tell that from an output
    // never written.
    Measured m{-1, -1};
    widget::measure(&u.ctx, &e, &m.w, &m.h);
    return m;
}

TEST_F(WidgetFonts, MeasuresTextPaddingAndMinimumHeight) {
    Ui u(4, 4);
    painter::set_font(&u.p, sans);
    const char* s = "Wi-Fi 12:45";
    const text::TextStyle t = text::style_init(14);
    // The expected sizes come from the text engine with a plain style at 14, the default size at
    // scale 1. The test therefore pins what measure adds around the text and not the metrics of
    // one font.
    const double tw = text::width(&u.p, &t, s, std::strlen(s)), th = text::line_height(&u.p, &t);
    // These stop the test if the face yields no usable metrics, since with zero widths the sums
    // below would prove little. The bound on th also makes th + 40 exceed the minimum height of 32
    // further down.
    ASSERT_GT(tw, 40.0);
    ASSERT_GT(th, 10.0);

    Element b = uitest::make(button, 0, 0, 1, 1);
    Measured m = measure(u, b);
    // Twice the horizontal padding of 16. The vertical padding alone would give 16, so the height
    // of 32 comes from the button's minimum; a label has neither padding nor minimum.
    EXPECT_EQ(32.0, m.w) << "an empty button is its padding";
    EXPECT_EQ(32.0, m.h) << "and the minimum height";
    Element l = uitest::make(label, 0, 0, 1, 1);
    m = measure(u, l);
    EXPECT_EQ(0.0, m.w);
    EXPECT_EQ(0.0, m.h);

    set_text(&b, s, std::strlen(s));
    m = measure(u, b);
    EXPECT_EQ(tw + 32, m.w);
    EXPECT_EQ(std::max(th + 16, 32.0), m.h);
    style::with_font(&b.style, &b.style, 0, 9);
    EXPECT_EQ(32.0, measure(u, b).h) << "small text: the minimum height";
    // Clearing the flag is enough to return to the default size: the 9 is still stored but no
    // longer counts, which is why tw and th hold again for the button below.
    b.style.set_flags &= ~style::flag::font_size;
    set_text(&l, s, std::strlen(s));
    m = measure(u, l);
    EXPECT_EQ(tw, m.w);
    EXPECT_EQ(th, m.h);
    set_text_lines(&l, 3);
    EXPECT_EQ(th, measure(u, l).h) << "one line without content, whatever the count";

    // Bigger padding lifts the height over the minimum.
    style::with_padding(&b.style, &b.style, 4, 20);
    m = measure(u, b);
    // Padding counts on both sides: 2 * 4 across and, on the next line, 2 * 20 down.
    EXPECT_EQ(tw + 8, m.w);
    EXPECT_EQ(th + 40, m.h);
    // Measuring must leave the painter with the face it had.
    EXPECT_EQ(sans, painter::font(&u.p));
}

TEST_F(WidgetFonts, ScaledMeasures) {
    Ui u(4, 4, false, 1250);
    painter::set_font(&u.p, sans);
    Element b = uitest::make(button, 0, 0, 1, 1);
    Measured m = measure(u, b);
    EXPECT_EQ(40.0, m.w);
    EXPECT_EQ(40.0, m.h);
    set_text(&b, "OK", 2);
    // The size is rounded first and the text measured at 18, which is not the same as the width at
    // 14 times 1.25. The padding is 2 * 16 * 1.25 = 40.
    const text::TextStyle t = text::style_init(18);
    EXPECT_EQ(text::width(&u.p, &t, "OK", 2) + 40, measure(u, b).w);
}

// Beside the text, the widths of image, gap and text add up and the greater height counts. Above
// it, the heights add up and the greater width counts. The gap belongs to the text and goes when
// there is none, and icon_only measures as if no text were set. Buttons then add 32 across and 16
// down, which already passes their minimum height.
TEST_F(WidgetFonts, MeasuresWithTheContentImage) {
    Ui u(4, 4);
    painter::set_font(&u.p, sans);
    const Dot dot;
    const image::Pixmap& pm = dot.pm;
    const char* s = "Bluetooth";
    const text::TextStyle t = text::style_init(14);
    const double tw = text::width(&u.p, &t, s, std::strlen(s)), th = text::line_height(&u.p, &t);
    // The table relies on the text at 14 being wider than the image and no taller than it; with
    // another face or size the greater of the two could change sides.
    const double iw = 24, gap = 8;
    struct Case {
        const char* name;
        std::uint32_t kind, placement;
        bool text;
        std::uint64_t lines;
        double w, h;
    } cases[] = {
        {"start side", label, icon_start, true, 1, iw + gap + tw, iw},
        {"end side", button, icon_end, true, 1, iw + gap + tw + 32, iw + 16},
        {"image only, with text", button, icon_only, true, 1, iw + 32, iw + 16},
        {"above", label, icon_above, true, 1, tw, iw + gap + th},
        {"above, three lines", label, icon_above, true, 3, tw, iw + gap + 3 * th},
        {"above, no text: no gap", label, icon_above, false, 1, iw, iw},
        {"above, no text, button", button, icon_above_centred, false, 1, iw + 32, iw + 16},
        {"start side, no text", label, icon_start, false, 1, iw, iw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element e = uitest::make(c.kind, 0, 0, 1, 1);
        set_pixmap(&e, &pm);
        // The height is left at 0 and comes out as 24, the same as the width, for this square
        // picture.
        set_icon_size(&e, 24, 0);
        set_icon_placement(&e, c.placement);
        // The count matters only with the image above: three lines reserve 3 * th even though
        // "Bluetooth" is a single word that needs one.
        set_text_lines(&e, c.lines);
        if (c.text) set_text(&e, s, std::strlen(s));
        const Measured m = measure(u, e);
        // The sums may be added up in another order inside measure, so a difference in the last
        // bits is allowed.
        EXPECT_DOUBLE_EQ(c.w, m.w);
        EXPECT_DOUBLE_EQ(c.h, m.h);
    }
}

// 40 characters of clear text, one of them three bytes long.
const char SECRET[] = "hunter2-\xE2\x82\xAC-correct-horse-battery-staple-x";
// sizeof includes the closing zero, hence the - 1. The three-byte character accounts for the two
// extra bytes. 40 characters are more than the 32 bullets that are shown, so the limit is reached
// as well.
static_assert(sizeof SECRET - 1 == 42, "40 characters in 42 bytes");

// Three bytes per bullet, so 32 of them make a text of 96 bytes.
std::string bullets(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\xE2\x80\xA2";
    return s;
}

// The reference is an unmasked field of the same kind whose text is the bullets themselves.
// Padding and font are thus equal on both sides, and a difference can come only from the masking.
TEST_F(WidgetFonts, MaskedTextIsMeasuredAsItsBullets) {
    Ui u(4, 4);
    painter::set_font(&u.p, sans);
    Element masked = uitest::make(text_field, 0, 0, 1, 1);
    set_text(&masked, SECRET, sizeof SECRET - 1);
    set_masked(&masked, 1);
    const std::string dots = bullets(32); // at most 32 are shown
    Element shown = uitest::make(text_field, 0, 0, 1, 1);
    set_text(&shown, dots.data(), dots.size());
    EXPECT_EQ(measure(u, shown).w, measure(u, masked).w);

    const char euro3[] = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";
    // The length is written out as 9 because sizeof would count the closing zero too.
    set_text(&masked, euro3, 9);
    const std::string three = bullets(3);
    set_text(&shown, three.data(), three.size());
    EXPECT_EQ(measure(u, shown).w, measure(u, masked).w) << "a three-byte character is one bullet";

    // The wrapped height too measures bullets, never the clear text: the
    // clear text breaks at its hyphens, the bullets do not.
    set_text(&masked, SECRET, sizeof SECRET - 1);
    set_text(&shown, dots.data(), dots.size());
    double hm = 0, hs = 0;
    // At most five lines in a width of 150. Both the returned line count and the height must
    // match, since either would give away where the clear text breaks.
    const std::uint64_t nm = widget::height_for_width(&u.ctx, &masked, 5, &hm, 150);
    const std::uint64_t ns = widget::height_for_width(&u.ctx, &shown, 5, &hs, 150);
    EXPECT_EQ(ns, nm);
    EXPECT_EQ(hs, hm);
}

// height_for_width returns the number of lines, held to the maximum passed in, and writes the
// height those lines take with the padding. The text wraps in the width inside the padding, 200 -
// 32 = 168, and not in the full 200.
TEST_F(WidgetFonts, HeightForWidth) {
    Ui u(4, 4);
    painter::set_font(&u.p, sans);
    const char* s = "Quick settings gather the network, volume, brightness and battery in one place.";
    Element e = uitest::make(button, 0, 0, 1, 1);
    set_text(&e, s, std::strlen(s));
    const text::TextStyle t = text::style_init(14);
    const double lh = text::line_height(&u.p, &t);
    double h = 0;
    const std::uint64_t n = widget::height_for_width(&u.ctx, &e, 10, &h, 200);
    EXPECT_EQ(text::count_lines(&u.p, &t, s, std::strlen(s), 10, 200 - 32), n);
    // The text needs at least three lines, so the maximum of 2 in the next call really cuts it.
    EXPECT_GE(n, 3u);
    EXPECT_EQ(double(n) * lh + 16, h);
    EXPECT_EQ(2u, widget::height_for_width(&u.ctx, &e, 2, &h, 200));
    EXPECT_EQ(2 * lh + 16, h);
    Element empty = uitest::make(label, 0, 0, 1, 1);
    // Here an empty text still takes one line, whereas measure gives an empty label a height of 0.
    EXPECT_EQ(1u, widget::height_for_width(&u.ctx, &empty, 3, &h, 200));
    EXPECT_EQ(lh, h);
}

TEST_F(WidgetFonts, StyleFontSlotIsUsedAndRestored) {
    Ui u(4, 4);
    painter::set_font(&u.p, sans);
    ttf::FontFace* mono = glyph::font_for_style(glyph::STYLE_MONO);
    ASSERT_NE(nullptr, mono);
    // Slot 1 is filled before any style names it. Slot 2 stays empty, and 9 lies outside the
    // slots, for the two fallbacks below.
    u.p.font_slots[1] = mono;
    Element e = uitest::make(label, 0, 0, 1, 1);
    set_text(&e, "iiii", 4);
    const double in_sans = measure(u, e).w;
    style::with_font(&e.style, &e.style, 1, 14);
    const double in_mono = measure(u, e).w;
    // Text of narrow letters makes the change of face show in the width: four letters i are narrow
    // in the sans face and full cells in mono.
    EXPECT_GT(in_mono, in_sans + 10) << "mono's i is as wide as any letter";
    // The mono face is in use only while measuring; afterwards the painter has its own face back.
    EXPECT_EQ(sans, painter::font(&u.p));
    style::with_font(&e.style, &e.style, 2, 14); // an empty slot keeps the face
    EXPECT_EQ(in_sans, measure(u, e).w);
    style::with_font(&e.style, &e.style, 9, 14); // no such slot
    EXPECT_EQ(in_sans, measure(u, e).w);
    // The style still names slot 9, so this gives back the face in use and switches nothing.
    EXPECT_EQ(sans, widget::use_style_font(&u.ctx, &e));
    EXPECT_EQ(sans, painter::font(&u.p));
}

// ---- drawing ----

const Px GROUND = {10, 200, 30, 255};

// A canvas filled with GROUND, a colour that stands apart from the text, so that what draw_text
// leaves can be found as ink. The face has to be set before the first draw.
struct TextCanvas : Ui {
    TextCanvas(ttf::FontFace* f, int w, int h, std::uint64_t scale = 1000) : Ui(w, h, false, scale) {
        painter::set_font(&p, f);
        fill(GROUND);
    }
    // Draws without clearing first, so ink adds up over several calls. A test that compares two
    // drawings needs a canvas for each.
    uitest::Ink draw(const Element& e) {
        widget::draw_text(&ctx, &e);
        return uitest::ink(*this, GROUND);
    }
    // Looks for an exact match. Smoothed glyph edges are blends with the ground, so this holds
    // only if some pixel is covered in full.
    bool shows(Px want) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (get(x, y) == want) return true;
        return false;
    }
};

TEST_F(WidgetFonts, DrawsWhereTheAlignmentSays) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        int direction, style_align;
        int where; // 0 at the left edge (plus padding), 1 centred, 2 at the right edge
        double pad;
    } cases[] = {
        {"label from its left edge", label, -1, -1, 0, 0},
        {"button centred", button, -1, -1, 1, 16},
        {"right-to-left label at its right edge", label, 2, -1, 2, 0},
        {"text field inside its padding", text_field, -1, -1, 0, 16},
        {"button aligned right by style", button, -1, 2, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextCanvas u(sans, 240, 40);
        Element e = uitest::make(c.kind, 0, 0, 240, 40);
        set_text(&e, "Volume", 6);
        if (c.direction >= 0) set_direction(&e, std::uint8_t(c.direction));
        if (c.style_align >= 0) style::with_align(&e.style, &e.style, std::uint32_t(c.style_align));
        const uitest::Ink k = u.draw(e);
        ASSERT_TRUE(k.any());
        // The tolerance of 2 leaves room for the blank space a glyph has at its sides.
        if (c.where == 0) {
            EXPECT_NEAR(c.pad, k.x0, 2.0);
        }
        if (c.where == 1) {
            // x1 is the last column with ink, so the + 1 makes the range half-open before its
            // middle is taken.
            EXPECT_NEAR(120.0, (k.x0 + k.x1 + 1) / 2.0, 2.0);
        }
        if (c.where == 2) {
            EXPECT_NEAR(240 - c.pad, k.x1 + 1, 2.0);
        }
        // The line box is centred, not the ink. "Volume" has no letter below the baseline, so the
        // middle of its ink lies a little off, and the tolerance is wider than across.
        EXPECT_NEAR(20.0, (k.y0 + k.y1 + 1) / 2.0, 3.0) << "one line centred down";
        EXPECT_TRUE(u.shows(u.role_px(palette::text_primary)));
    }
}

TEST_F(WidgetFonts, ColoursByStateAndStyle) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        palette::ColourRef style_colour; // 0: not set
        int role;                        // -1: nothing drawn
    } cases[] = {
        {"normal", 0, 0, palette::text_primary},
        {"disabled", bit::disabled, 0, palette::text_disabled},
        {"styled", 0, ref_role(palette::accent), palette::accent},
        {"styled none", 0, palette::ref_none(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextCanvas u(sans, 200, 40);
        Element e = uitest::make(label, 0, 0, 200, 40);
        set_text(&e, "Battery 87%", 11);
        set_flags(&e, c.flags);
        // A reference of 0 means the style sets no colour and the role for the state applies.
        // ref_none() is a colour that is set, and it draws nothing.
        if (c.style_colour != 0) style::with_text_colour(&e.style, &e.style, c.style_colour);
        const uitest::Ink k = u.draw(e);
        EXPECT_EQ(c.role >= 0, k.any());
        if (c.role >= 0) {
            EXPECT_TRUE(u.shows(u.role_px(std::uint32_t(c.role))));
        }
        // Checks that the usual colour is replaced and not drawn along with the other one.
        if (c.role != palette::text_primary) {
            EXPECT_FALSE(u.shows(u.role_px(palette::text_primary)));
        }
    }
}

// The room left for text is 32 - 2 * 16 = 0 in the first row and below zero in the next two: 30 -
// 32, and 24 - 24 - 8. The last row has plenty of room, but its placement excludes the text.
TEST_F(WidgetFonts, NoRoomNoText) {
    const Dot dot;
    const image::Pixmap& pm = dot.pm;
    struct Case {
        const char* name;
        std::uint32_t kind;
        double w;
        int placement; // -1: no content
    } cases[] = {
        {"button no wider than its padding", button, 32, -1},
        {"image above, no room across", button, 30, icon_above},
        {"image beside fills the width", label, 24, icon_start},
        {"image only", button, 200, icon_only},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextCanvas u(sans, 200, 60);
        Element e = uitest::make(c.kind, 0, 0, c.w, 60);
        set_text(&e, "Airplane mode", 13);
        if (c.placement >= 0) {
            set_pixmap(&e, &pm);
            set_icon_size(&e, 24, 24);
            set_icon_placement(&e, std::uint32_t(c.placement));
        }
        EXPECT_FALSE(u.draw(e).any());
    }
}

TEST_F(WidgetFonts, TextBesideAndBelowTheImage) {
    const Dot dot;
    const image::Pixmap& pm = dot.pm;
    // A label 200 x 80 with a 24-pixel image; the image itself is not
    // drawn here, only the text where the layout leaves room.
    {
        TextCanvas u(sans, 200, 80);
        Element e = uitest::make(label, 0, 0, 200, 80);
        set_text(&e, "Night light", 11);
        set_pixmap(&e, &pm);
        // No placement is set, and the image then goes to the start side: 24 for the image and 8
        // for the gap put the text at 32.
        set_icon_size(&e, 24, 24);
        const uitest::Ink k = u.draw(e);
        EXPECT_NEAR(32.0, k.x0, 2.0) << "after the image and the gap";
        set_direction(&e, 2);
        // A fresh canvas, as the ink of the left-to-right drawing would still be on u.
        TextCanvas r(sans, 200, 80);
        const uitest::Ink kr = r.draw(e);
        EXPECT_NEAR(200.0 - 32.0, kr.x1 + 1, 2.0) << "right-to-left: before the image on the right";
    }
    {
        TextCanvas u(sans, 200, 80);
        Element e = uitest::make(label, 0, 0, 200, 80);
        set_text(&e, "Night light", 11);
        set_pixmap(&e, &pm);
        set_icon_size(&e, 24, 24);
        set_icon_placement(&e, icon_above_centred);
        style::with_align(&e.style, &e.style, 0); // placement 4 centres anyway
        const uitest::Ink k = u.draw(e);
        EXPECT_NEAR(100.0, (k.x0 + k.x1 + 1) / 2.0, 2.0);
        // The text box runs from 24 + 8 down to 80: centred in it.
        EXPECT_NEAR((32.0 + 80.0) / 2, (k.y0 + k.y1 + 1) / 2.0, 3.0);
        // No ink may reach up into the image or the gap under it.
        EXPECT_GT(k.y0, 32);
    }
}

TEST_F(WidgetFonts, MaskedTextDrawsBulletsOnly) {
    TextCanvas masked(sans, 400, 40), dots(sans, 400, 40), clear(sans, 400, 40);
    Element e = uitest::make(text_field, 0, 0, 400, 40);
    set_text(&e, SECRET, sizeof SECRET - 1);
    // Drawn before set_masked changes the same element, to give the picture that masking must not
    // produce.
    clear.draw(e);
    set_masked(&e, 1);
    masked.draw(e);
    const std::string b = bullets(32);
    Element d = uitest::make(text_field, 0, 0, 400, 40);
    set_text(&d, b.data(), b.size());
    dots.draw(d);
    // Equal pixels mean that neither the clear text nor its length beyond 32 characters leaves a
    // trace.
    EXPECT_EQ(dots.bytes(), masked.bytes());
    // Guards the check above: the clear text must look different for the equality to mean
    // anything.
    EXPECT_NE(clear.bytes(), masked.bytes());
}

TEST_F(WidgetFonts, LongTextIsCutOrWrapped) {
    const char* s = "Long texts wrap at word boundaries and the last allowed line ends in an ellipsis when "
                    "more remains to be said than fits.";
    const text::TextStyle t = text::style_init(14);
    {
        // The canvas is far wider than the element, so text running past the element's edge would
        // land on ground and be seen.
        TextCanvas u(sans, 300, 40);
        Element e = uitest::make(label, 0, 0, 120, 40);
        set_text(&e, s, std::strlen(s));
        const uitest::Ink k = u.draw(e);
        EXPECT_LT(k.x1, 120) << "cut with an ellipsis inside the element";
        // The cut must not come too early either: the text fills most of the 120 pixels.
        EXPECT_GT(k.x1, 100);
    }
    {
        TextCanvas u(sans, 300, 120);
        const double lh = text::line_height(&u.p, &t);
        Element e = uitest::make(label, 0, 0, 150, 120);
        set_text(&e, s, std::strlen(s));
        set_text_lines(&e, 3);
        const uitest::Ink k = u.draw(e);
        EXPECT_LT(k.x1, 150);
        // From the top of the first line to the bottom of the third, the ink spans two line
        // heights plus the glyphs of one line. Two lines would stay under this bound and four
        // would pass the next one.
        EXPECT_GT(k.y1 - k.y0, 2 * lh) << "three lines";
        EXPECT_LT(k.y1 - k.y0, 3 * lh + 2);
        EXPECT_NEAR(60.0, (k.y0 + k.y1 + 1) / 2.0, 4.0) << "the block centred down";
    }
}

} // namespace
