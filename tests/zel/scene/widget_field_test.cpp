// Text fields on the demo root's sans face: masking (the buffer's secret
// flag and the element's masked bit, and the bullets' limit), the selection
// and a marked range highlighted and recoloured, the scroll offset, the
// caret and its extent, the composition underline; and the captions of the
// group box, titled panel and tab.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "zel/draw/image.h"
#include "zel/draw/xform.h"
#include "zel/scene/style.h"
#include "zel/scene/widget.h"
#include "zel/text/edit.h"

namespace {

using namespace element;
using palette::ref_rgb;
using palette::ref_role;
using uitest::Px;
using uitest::Ui;

// Plain RGB, given to an element through ref_rgb and looked for on the canvas as
// uitest::shown(RED), so both sides of a comparison derive from one value.
constexpr std::uint32_t RED = 0xFF0000;

// An edit buffer together with the storage handed to it. Both sit in one object so that the bytes
// last as long as the buffer that was initialised with them.
struct Buffer {
    std::uint8_t bytes[2048];
    edit::EditBuffer b;
    explicit Buffer(const std::string& s) {
        edit::clear(&b);
        edit::init(&b, bytes, sizeof bytes);
        edit::insert(&b, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        // Puts caret and anchor at offset 0, so a test that sets no selection of its own starts
        // with an empty one and sees no highlight.
        edit::set_selection(&b, 0, 0);
    }
};

// U+2022 takes three bytes in UTF-8, so bullets(6) is 18 bytes long and bullets(341) is 1023.
// Callers must pass the byte size, not n, when they measure the result.
std::string bullets(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += "\xE2\x80\xA2";
    return s;
}

// Common ground of the tests: field() builds the element, draw() paints it and hands back the
// pixels, count() searches them by colour. The text starts 16 inside the box, at x = 26, and ends
// at 294; the literal columns in the tests come from that.
class Field : public uitest::Fonts {
  protected:
    // A 300 x 40 field at (10, 10) on a 320 x 60 canvas.
    Element field(std::uint32_t flags = bit::focused) {
        Element e = uitest::make(text_field, 10, 10, 300, 40);
        set_flags(&e, flags);
        return e;
    }
    // The ground is repainted before the field, so consecutive draws on one Ui do not mix and
    // their bytes can be compared. The font is set here too, which means a test that measures text
    // before its first draw has to set it itself. Equal mark offsets, as in the defaults, stand
    // for no marked range.
    std::vector<std::uint8_t> draw(Ui& u, const Element& e, Buffer& b, bool caret = true,
                                   std::uint64_t mark_from = 0, std::uint64_t mark_to = 0,
                                   double scroll = 0) {
        painter::set_font(&u.p, sans);
        u.ground(palette::window_bg);
        widget::paint_text_field(&u.ctx, &e, &b.b, caret, mark_from, mark_to, scroll);
        return u.bytes();
    }
    // Pixels of a colour (within a little) in the columns x0 .. x1.
    static int count(Ui& u, Px want, int x0, int x1, int tol = 0) {
        // Scans the full canvas height over a half-open column range; alpha is not compared. With
        // tol 0 a pixel must match exactly, while a larger tol also takes in antialiased edges,
        // which makes an expected count of zero the stricter demand.
        int n = 0;
        for (int y = 0; y < u.c.height; ++y)
            for (int x = x0; x < x1; ++x) {
                const Px p = u.get(x, y);
                if (std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol &&
                    std::abs(p.b - want.b) <= tol)
                    ++n;
            }
        return n;
    }
};

TEST_F(Field, SecretTextIsDrawnAsBullets) {
    Ui u(320, 60);
    Buffer shown(bullets(6));
    // Six bullets entered as clear text give the reference picture for the six letters of
    // "hunter". The secret and masked drawings must match it byte for byte.
    const std::vector<std::uint8_t> want = draw(u, field(0), shown);

    Buffer secret("hunter");
    edit::set_secret(&secret.b, true);
    const Element plain = field(0);
    EXPECT_EQ(want, draw(u, plain, secret)) << "a secret buffer draws bullets";
    EXPECT_FALSE(is_masked(&plain)) << "the caller's element is not changed";

    Buffer open("hunter");
    Element masked = field(0);
    set_masked(&masked, 1);
    EXPECT_EQ(want, draw(u, masked, open)) << "a masked element draws bullets";
    EXPECT_TRUE(edit::is_secret(&open.b)) << "and leaves its buffer secret";
}

TEST_F(Field, MaskedPrefixesStopAtTheBulletLimit) {
    Ui u(8, 8);
    painter::set_font(&u.p, sans);
    // One byte per character, so a byte offset equals the number of bullets. The 400 characters go
    // well past the limit: the width still grows from 340 to 341, then stays the same up to 400.
    Buffer b(std::string(400, 'x'));
    Element e = field();
    set_masked(&e, 1);
    const double at341 = widget::prefix_width(&u.ctx, &e, &b.b, 341);
    EXPECT_GT(at341, widget::prefix_width(&u.ctx, &e, &b.b, 340));
    EXPECT_EQ(at341, widget::prefix_width(&u.ctx, &e, &b.b, 400));
    text::TextStyle st;
    // Takes the style from the widget code itself, so the direct text::width calls below measure
    // with the same settings as prefix_width and exact equality can be asked for.
    widget::text_style(&st, &u.ctx, &e, widget::font_px(&u.ctx, &e));
    const std::string dots = bullets(341);
    EXPECT_EQ(text::width(&u.p, &st, dots.data(), dots.size()), at341);
    // Unmasked, the clear text is measured.
    Element clear = field();
    // This is the buffer that was just measured through the masked element. Getting the clear
    // width here shows that the masked measurements left nothing behind that would affect it.
    EXPECT_EQ(text::width(&u.p, &st, "xxxx", 4), widget::prefix_width(&u.ctx, &clear, &b.b, 4));
    EXPECT_EQ(0.0, widget::prefix_width(&u.ctx, &clear, &b.b, 0));
}

// Text in red; the selected-text colour differs from it, the selection
// background shows behind the highlighted ranges.
TEST_F(Field, SelectionAndMarkedRange) {
    Ui u(320, 60);
    const Px sel_bg = u.role_px(palette::selection_bg), red = uitest::shown(RED);
    Buffer b("mmmmmmmmmmmm");
    Element e = field();
    style::with_text_colour(&e.style, &e.style, ref_rgb(RED));
    draw(u, e, b);
    EXPECT_EQ(0, count(u, sel_bg, 0, 320)) << "an empty selection highlights nothing";
    // The columns start at 26, where the text begins: 10 for the box plus 16 of padding.
    EXPECT_GT(count(u, red, 26, 120), 20) << "one run in the text colour";

    // The selection is given backwards, from 5 to 2, and must still highlight characters 2 to 5.
    // The marked range 7 to 9 is kept apart from it so that the gap between them can be checked.
    edit::set_selection(&b.b, 5, 2);
    draw(u, e, b, true, 7, 9);
    // Turns a byte offset into a canvas column. The cast drops the fraction, so the checks below
    // stay a pixel or two inside the range borders.
    const auto x_of = [&](std::uint64_t off) {
        return int(widget::text_x(&u.ctx, &e) + widget::prefix_width(&u.ctx, &e, &b.b, off));
    };
    const int x2 = x_of(2), x5 = x_of(5), x7 = x_of(7), x9 = x_of(9);
    EXPECT_GT(count(u, sel_bg, x2 + 1, x5 - 1), 0) << "the selection is highlighted";
    EXPECT_GT(count(u, sel_bg, x7 + 1, x9 - 1), 0) << "so is the marked range";
    EXPECT_EQ(0, count(u, sel_bg, x5 + 2, x7 - 1));
    EXPECT_GT(count(u, red, x2 + 1, x5 - 1, 40), 0) << "the selection keeps the text colour";
    // The tolerance is wider than the 40 used for the selection, so even reddish edge pixels in
    // the marked range would fail the test.
    EXPECT_EQ(0, count(u, red, x7 + 1, x9 - 1, 60)) << "the marked range takes the selected-text colour";
    EXPECT_GT(count(u, u.role_px(palette::selection_text), x7 + 1, x9 - 1), 0);
}

TEST_F(Field, ScrolledText) {
    Ui u(320, 60);
    Buffer b("mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm");
    Element e = field();
    painter::set_font(&u.p, sans);
    const double left = widget::text_x(&u.ctx, &e), right = 10 + 300 - 16;
    // Scrolling by the width of three characters puts character 3 at the left edge of the text
    // area. The selection 1 to 6 then begins outside the view, and its highlight has to be cut at
    // left instead of running into the padding.
    const double w3 = widget::prefix_width(&u.ctx, &e, &b.b, 3);
    edit::set_selection(&b.b, 6, 1);
    draw(u, e, b, true, 0, 0, w3);
    const Px sel_bg = u.role_px(palette::selection_bg);
    EXPECT_EQ(sel_bg, u.get(int(left), 30)) << "the highlight begins at left";
    EXPECT_NE(sel_bg, u.get(int(left) - 1, 30));
    // The tolerance of 60 also catches faint glyph edges, so a character that is merely half
    // hidden in the padding would be counted.
    EXPECT_EQ(0, count(u, u.role_px(palette::text_primary), 0, int(left), 60))
        << "characters left of the scroll offset are not drawn";
    EXPECT_EQ(0, count(u, u.role_px(palette::text_primary), int(right) + 2, 320, 60)) << "cut at right";
}

TEST_F(Field, CaretAtTheEdges) {
    // An empty buffer: the caret alone, moved by the scroll offset.
    Ui u(320, 60);
    Buffer b("");
    Element e = field();
    // The caret takes the text colour. With an empty buffer nothing else paints in red, so any red
    // pixel belongs to the caret.
    style::with_text_colour(&e.style, &e.style, ref_rgb(RED));
    const double left = 26, right = 294; // 10 + 16, 310 - 16
    const Px red = uitest::shown(RED);
    struct Case {
        double caret_at;
        // The caret may stand one pixel outside the text area on either side: 25 and 295 are
        // drawn, 24 and 296 are not.
        bool drawn;
    } cases[] = {{left, true}, {left - 1, true}, {left - 2, false}, {right + 1, true}, {right + 2, false}};
    for (const auto& c : cases) {
        // In an empty buffer the caret stands at left minus the scroll offset, so this scroll puts
        // it exactly at caret_at. For 295 that is 26 - 295 = -269, a negative scroll that pushes
        // it to the right.
        draw(u, e, b, true, 0, 0, left - c.caret_at);
        EXPECT_EQ(c.drawn ? 1 : 0, count(u, red, 0, 320) > 0) << c.caret_at;
        if (c.drawn) {
            EXPECT_EQ(red, u.get(int(c.caret_at), 25)) << c.caret_at;
        }
    }
    draw(u, e, b, false);
    EXPECT_EQ(0, count(u, red, 0, 320)) << "show_caret false";
    draw(u, field(0), b, true);
    EXPECT_EQ(0, count(u, red, 0, 320)) << "not focused";

    painter::set_font(&u.p, sans);
    double top = 0, height = 0;
    // The baseline is the return value, while top and height come back through the pointers.
    const double baseline = widget::caret_extent(&u.ctx, &e, &top, &height);
    const double size = widget::font_px(&u.ctx, &e);
    const double ascent = text::plain_ascent(&u.p, size), descent = text::plain_descent(&u.p, size);
    EXPECT_EQ(text::plain_baseline(&u.p, 10, 40, size), baseline);
    EXPECT_EQ(double(std::int64_t(baseline - ascent)), top);
    // The height is rounded to the nearest whole pixel by adding 0.5 before the cast, so 18.6
    // would give 19. The top above is simply truncated.
    EXPECT_EQ(double(std::int64_t(ascent + descent + 0.5)), height);
}

TEST_F(Field, CompositionUnderline) {
    Ui u(640, 120, false, 2000);
    painter::set_font(&u.p, sans);
    Buffer b("composition");
    Element e = uitest::make(text_field, 20, 20, 600, 80);
    double x = 0, y = 0, w = 0, t = 0;
    // A new buffer has no composition range, so the call reports false and there is nothing to
    // underline.
    EXPECT_FALSE(widget::composition_underline(&u.ctx, &e, &b.b, &x, &y, &w, 0, &t));
    // Bytes 3 to 6 of "composition" are "pos". The range is written straight into the buffer, with
    // no input method involved.
    b.b.comp_start = 3;
    b.b.comp_end = 6;
    ASSERT_TRUE(widget::composition_underline(&u.ctx, &e, &b.b, &x, &y, &w, 5, &t));
    double top, height;
    EXPECT_EQ(widget::caret_extent(&u.ctx, &e, &top, &height) + 4, y);
    EXPECT_EQ(2.0, t);
    // The scroll offset of 5 moves the start to the left but leaves the width alone, which is the
    // difference of the two prefix widths.
    EXPECT_EQ(widget::text_x(&u.ctx, &e) + widget::prefix_width(&u.ctx, &e, &b.b, 3) - 5, x);
    EXPECT_EQ(widget::prefix_width(&u.ctx, &e, &b.b, 6) - widget::prefix_width(&u.ctx, &e, &b.b, 3), w);
    // Drawn in the text colour, under the composed characters only.
    u.ground(palette::window_bg);
    // Painted with the same scroll of 5 as the query above, otherwise x would not match the drawn
    // line. The caret is off so that it cannot add ink. A thickness of 2 covers rows y and y + 1,
    // and both are probed.
    widget::paint_text_field(&u.ctx, &e, &b.b, false, 0, 0, 5);
    const Px ink = u.role_px(palette::text_primary);
    EXPECT_EQ(ink, u.get(int(x + w / 2), int(y)));
    EXPECT_EQ(ink, u.get(int(x + w / 2), int(y) + 1));
    EXPECT_NE(ink, u.get(int(x + w + 3), int(y)));
}

// ---- captions of the box-like kinds ----

TEST_F(Field, GroupBoxCaptionHidesTheBorder) {
    Ui u(240, 100);
    painter::set_font(&u.p, sans);
    u.ground(palette::window_bg);
    Element g = uitest::make(group_box, 10, 30, 220, 60);
    widget::paint(&u.ctx, &g);
    // Without a caption the top border runs unbroken through (40, 30). The second half of the test
    // expects it to be interrupted around the text.
    EXPECT_EQ(u.role_px(palette::border), u.get(40, 30)) << "without text a bordered box";
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(40, 60));
    const char* cap = "Network";
    set_text(&g, cap, std::strlen(cap));
    u.ground(palette::window_bg);
    widget::paint(&u.ctx, &g);
    const double tw = text::plain_width(&u.p, cap, std::strlen(cap), 14);
    // The caption starts at x + 16; the border stops 4 short of it.
    EXPECT_EQ(u.role_px(palette::border), u.get(20, 30));
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(23, 30));
    // The gap ends 4 past the caption, so 3 past it is still ground and 5 past it is border again.
    // On the left the gap opens at 22, between the probes at 20 and 23.
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(int(26 + tw + 3), 30));
    EXPECT_EQ(u.role_px(palette::border), u.get(int(26 + tw + 5), 30));
    EXPECT_GT(uitest::ink(u, u.role_px(palette::window_bg), 26, 20, int(26 + tw), 40).count, 20)
        << "the caption";
}

TEST_F(Field, CaptionColours) {
    const char* cap = "Wi-Fi";
    struct Case {
        std::uint32_t kind, flags, colour;
    } cases[] = {
        {titled_panel, 0, palette::text_primary},
        {titled_panel, bit::disabled, palette::text_disabled},
        {tab, 0, palette::text_secondary},
        {tab, bit::selected, palette::text_primary},
        {tab, bit::disabled, palette::text_disabled},
        {badge, 0, palette::text_primary},
    };
    for (const auto& c : cases) {
        Ui u(200, 60);
        painter::set_font(&u.p, sans);
        u.ground(palette::window_bg);
        Element e = uitest::make(c.kind, 0, 0, 200, 60);
        set_text(&e, cap, std::strlen(cap));
        set_flags(&e, c.flags);
        // The element gets the same background as the canvas, so the caption is drawn on a known
        // colour whatever the kind would use by default.
        style::with_background(&e.style, &e.style, ref_role(palette::window_bg));
        widget::paint_any(&u.ctx, &e);
        // Some stem pixel shows the colour itself.
        int exact = 0;
        // Antialiased edges are blends of text and ground and do not match, so the count relies on
        // fully covered pixels. More than three are required, to rule out a chance match.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                exact += u.get(x, y) == u.role_px(c.colour);
        EXPECT_GT(exact, 3) << c.kind << " flags " << c.flags;
    }
}

// Through a transform: without a background the text alone, cut at the
// width without an ellipsis; images only of the two content kinds.
TEST_F(Field, TransformedTextAndImages) {
    xform::XformStack xf;
    xform::stack_new(&xf);
    Ui u(200, 40);
    painter::set_font(&u.p, sans);
    u.ground(palette::window_bg);
    const char* words = "Transformed text that runs far past its box";
    Element e = uitest::make(button, 10, 5, 120, 30);
    set_text(&e, words, std::strlen(words));
    // The focus is set on purpose: the check at (10, 20), on the left edge of the box, would prove
    // little if there were no focus band to leave out.
    set_focused(&e, 1);
    style::with_background(&e.style, &e.style, palette::ref_none());
    widget::paint_element_node(&u.ctx, &e, &xf);
    const Px ground = u.role_px(palette::window_bg);
    const uitest::Ink k = uitest::ink(u, ground);
    ASSERT_TRUE(k.any()) << "the text";
    // The text area runs from 10 + 16 = 26 to 130 - 16 = 114. The right bound allows one column
    // more.
    EXPECT_GE(k.x0, 26) << "inside the padding";
    EXPECT_LE(k.x1, 114 + 1) << "cut at the width";
    EXPECT_EQ(ground, u.get(10, 20)) << "neither border nor focus band";

    std::uint8_t px[4 * 4 * 4];
    std::memset(px, 0xFF, sizeof px);
    image::Pixmap pm;
    image::pixmap_init(&pm, px, 4, 4, 0);
    Element pic = uitest::make(plain, 0, 0, 40, 40);
    set_pixmap(&pic, &pm);
    u.ground(palette::window_bg);
    // A box of width 0 and then an unknown content kind, both painted on the same ground, so the
    // single ink check below covers the two calls.
    widget::image_transformed(&u.ctx, &pic, &xf, 150, 0, 0, 40);
    pic.content_kind = 3;
    widget::image_transformed(&u.ctx, &pic, &xf, 150, 0, 40, 40);
    EXPECT_FALSE(uitest::ink(u, ground).any()) << "an empty box, an unknown content kind";
    // The kind has to be restored after the 3 above, or the pixmap would be passed over again. The
    // 4 x 4 white image fills the 40 x 40 box at x = 150, whose middle is (170, 20).
    pic.content_kind = content_pixmap;
    widget::image_transformed(&u.ctx, &pic, &xf, 150, 0, 40, 40);
    EXPECT_EQ((Px{255, 255, 255, 255}), u.get(170, 20));
}

} // namespace
