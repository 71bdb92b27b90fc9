// Element drawing under a transform: labels drawn through the matrix (a fake
// face with known boxes, then a real one) and hit tests of element boxes.
#include <gtest/gtest.h>

#include <vector>

#include "../draw/draw_fixture.h"
#include "../text/ttf_util.h"
#include "runtime/rt.h"
#include "zel/draw/xform.h"
#include "zel/scene/element.h"
#include "zel/scene/xform_element.h"
#include "zel/text/ttf.h"

namespace {

using drawtest::Px;
using drawtest::Surface;

// The tests expect this pixel wherever nothing was drawn: all four channels zero, alpha included.
const Px NONE{0, 0, 0, 0};

// stack_new fills in the otherwise uninitialised stack, so it must run before any other xform call
// on it.
xform::XformStack fresh() {
    xform::XformStack s;
    xform::stack_new(&s);
    return s;
}

TEST(XformHits, ElementsThroughTheStackAndTheCallback) {
    xform::XformStack s = fresh();
    // The quarter turn sends (10 + a, 10 + b) to (10 - b, 10 + a). Canvas point (9, 12) therefore
    // comes from (12, 11), inside the box, while canvas point (12, 11) comes from (11, 8), above
    // it.
    xform::rotate_about(&s, 90, 10, 10);
    element::Element e, other;
    element::init(&e, element::button);
    element::init(&other, element::button);
    element::set_rect(&e, 10, 10, 4, 2);
    element::set_rect(&other, 10, 10, 4, 2);
    // Turned, the box covers canvas x 8..10, y 10..14; untouched it is 10..14 x 10..12.
    EXPECT_TRUE(xform::hit_rect(&s, &e, 9, 12));
    EXPECT_FALSE(xform::hit_rect(&s, &e, 12, 11));
    const xform::XformHitContext ctx{&s, &e};
    EXPECT_TRUE(xform::hit_callback(&ctx, &e, 9, 12));
    EXPECT_FALSE(xform::hit_callback(&ctx, &other, 9, 12)); // not the context's element: plain box
    EXPECT_TRUE(xform::hit_callback(&ctx, &other, 12, 11));
    // Without a context the callback falls back to the untransformed box, which holds (12, 11).
    EXPECT_TRUE(xform::hit_callback(nullptr, &e, 12, 11));
    // Both points were hits just above, so the misses below can come from nothing but the disabled
    // flag, on the turned path and on the plain one.
    element::set_disabled(&e, 1);
    EXPECT_FALSE(xform::hit_rect(&s, &e, 9, 12));
    EXPECT_FALSE(xform::hit_callback(&ctx, &e, 9, 12));
    EXPECT_FALSE(xform::hit_callback(nullptr, &e, 12, 11));
}

// A small fake face: every glyph is a 500 x 700 box in a 1000-unit em,
// advances 600 units, and the pair "AV" kerns by -100 units.
struct FakeFace {
    int marker;
};
FakeFace g_fake{1};
// The object behind this pointer is not a FontFace. That works because the fakes below either
// compare the pointer or ignore it; code that reads through it must not be reached with this face.
ttf::FontFace* fake_face() {
    return reinterpret_cast<ttf::FontFace*>(&g_fake);
}

bool fake_loaded(const ttf::FontFace* f) {
    return f == fake_face();
}
double fake_upem(const ttf::FontFace*) {
    return 1000.0;
}
// Glyph ids equal code points, which is what lets fake_render test for ' ' and fake_kern for 'A'
// and 'V'.
std::uint32_t fake_index(ttf::FontFace*, std::uint32_t cp) {
    return cp;
}
bool fake_render(ttf::FontFace*, std::uint32_t glyph, raster::Raster* r, std::uint8_t* scratch,
                 std::uint64_t bytes, std::uint32_t depth, double ox, double oy, double scale, double xx,
                 double yx, double xy, double yy, double dx, double dy) {
    // These checks run on every glyph drawn, so each test using the fake face also checks the
    // scratch buffer and the starting depth that draw_text passes on.
    EXPECT_NE(nullptr, scratch);
    EXPECT_EQ(0x10000u, bytes);
    EXPECT_EQ(0u, depth);
    // Returning before any line is added leaves the raster without an outline for the space; its
    // advance still counts through fake_advance and fake_width.
    if (glyph == ' ') return false;
    const double gx[4] = {0, 500, 500, 0}, gy[4] = {0, 0, 700, 700};
    double px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        // The matrix and offset work in font units with y upwards; scale then turns them into
        // pixels, and y is subtracted because canvas rows grow downwards. With an identity matrix,
        // no offset and a scale of 0.01, corner (500, 700) lands at (ox + 5, oy - 7).
        px[i] = ox + (gx[i] * xx + gy[i] * xy + dx) * scale;
        py[i] = oy - (gx[i] * yx + gy[i] * yy + dy) * scale;
    }
    // The modulo joins the last corner back to the first, so the outline is closed.
    for (int i = 0; i < 4; ++i)
        raster::line(r, px[i], py[i], px[(i + 1) % 4], py[(i + 1) % 4]);
    return true;
}
double fake_advance(ttf::FontFace*, std::uint32_t, double size) {
    return 0.6 * size;
}
double fake_kern(ttf::FontFace*, std::uint32_t a, std::uint32_t b, double size) {
    return a == 'A' && b == 'V' ? -0.1 * size : 0.0;
}
// Gives the byte offset of the first character whose right edge passes x, or len when all fit; an
// edge exactly on x still fits. For "BBBB" at size 10 and x = 13 the edges are 6, 12 and 18, so
// the result is 2.
std::uint64_t fake_index_at(painter::Painter*, const char* s, std::uint64_t len, double size, double x) {
    double right = 0;
    for (std::uint64_t i = 0; i < len;) {
        std::uint64_t n = 1;
        xform::utf8_decode(s, len, i, &n);
        right += 0.6 * size;
        if (right > x) return i;
        i += n;
    }
    return len;
}
// Adds up plain advances without kerning, in step with fake_index_at, so a cut text measures
// exactly the width at which it was cut.
double fake_width(painter::Painter*, const char* s, std::uint64_t len, double size) {
    double w = 0;
    for (std::uint64_t i = 0; i < len;) {
        std::uint64_t n = 1;
        xform::utf8_decode(s, len, i, &n);
        w += 0.6 * size;
        i += n;
    }
    return w;
}
double fake_ascent(painter::Painter*, double size) {
    return 0.8 * size;
}
double fake_descent(painter::Painter*, double size) {
    return 0.2 * size;
}

struct FakeFont : ::testing::Test {
    void SetUp() override {
        // The functions are matched to the FontOps fields by position, so their order here must
        // follow the struct.
        xform::FontOps ops{fake_loaded, fake_upem,     fake_index, fake_render, fake_advance,
                           fake_kern,   fake_index_at, fake_width, fake_ascent, fake_descent};
        xform::set_font_ops(&ops);
    }
    // The fakes have to go after each test: fake_loaded rejects every face but the fake one, so
    // the real face in RealFont would count as not loaded.
    void TearDown() override { xform::set_font_ops(nullptr); }
};

// Columns that hold any ink in one row.
std::vector<int> inked_columns(Surface& s, int row) {
    std::vector<int> cols;
    // Any non-zero alpha counts, so a partly covered column would show up as well.
    for (int x = 0; x < s.c.width; ++x)
        if (s.get(x, row).a) cols.push_back(x);
    return cols;
}

TEST_F(FakeFont, GlyphsPlacedKernedAndCut) {
    Surface a(60, 20);
    painter::set_font(&a.p, fake_face());
    xform::XformStack s = fresh();
    // Size 10: boxes 5 wide, 7 tall above the baseline, pens 6 apart; "AV" kerns by -1.
    double end = xform::draw_text(&a.p, &s, 0xFFFFFFFFu, "AVA", 3, 0, 2, 12, 100, 10);
    // The end comes from the measured width, 3 x 6 = 18, which fake_width takes without the kern,
    // although the kern does move the glyphs.
    EXPECT_EQ(2.0 + 18.0, end);
    std::vector<int> want;
    // The pens stand at 2, then 2 + 6 - 1 = 7 after the "AV" kern, then 7 + 6 = 13, as "VA" has no
    // kern.
    for (int x : {2, 7, 13})
        for (int k = 0; k < 5; ++k)
            want.push_back(x + k);
    EXPECT_EQ(want, inked_columns(a, 8));
    EXPECT_EQ((Px{255, 255, 255, 255}), a.get(3, 5));
    EXPECT_EQ(NONE, a.get(3, 4)); // baseline 12 minus 7
    EXPECT_EQ(NONE, a.get(3, 12));

    // Max width 13 keeps two characters (12 wide); right alignment uses that width.
    Surface b(60, 20);
    painter::set_font(&b.p, fake_face());
    // A third character would end at 18, past 13, so two remain. They start at 10 + 13 - 12 = 11
    // and end at 23.
    end = xform::draw_text(&b.p, &s, 0xFFFFFFFFu, "BBBB", 4, 2, 10, 12, 13, 10);
    EXPECT_EQ(23.0, end);
    want.clear();
    for (int x : {11, 17})
        for (int k = 0; k < 5; ++k)
            want.push_back(x + k);
    EXPECT_EQ(want, inked_columns(b, 8));
    Surface c(60, 20);
    painter::set_font(&c.p, fake_face());
    end = xform::draw_text(&c.p, &s, 0xFFFFFFFFu, "BBBB", 4, 1, 10, 12, 14, 10);
    EXPECT_EQ(10.0 + 1.0 + 12.0, end); // centred: (14 - 12) / 2
}

TEST_F(FakeFont, TurnedTextIsTheUprightTextTurned) {
    Surface up(40, 40), turned(40, 40);
    painter::set_font(&up.p, fake_face());
    painter::set_font(&turned.p, fake_face());
    xform::XformStack s = fresh();
    xform::draw_text(&up.p, &s, 0xFF00FF00u, "ab c", 4, 0, 4, 20, 40, 10);
    // The upright copy is drawn before the turn goes on the stack; both calls take the same
    // arguments, so the matrix is the only difference.
    xform::rotate_about(&s, 90, 20, 20);
    xform::draw_text(&turned.p, &s, 0xFF00FF00u, "ab c", 4, 0, 4, 20, 40, 10);
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // (x, y) turns clockwise about (20, 20) onto (39 - y, x).
            ASSERT_EQ(up.get(x, y), turned.get(39 - y, x)) << x << "," << y;
            inked += up.get(x, y).a != 0;
        }
    // Each box covers 5 x 7 = 35 whole pixels, with no partly covered edges to add to the count.
    EXPECT_EQ(3 * 35, inked); // the space draws nothing
}

TEST_F(FakeFont, NothingWithoutFaceSizeOrInverse) {
    Surface a(30, 20);
    xform::XformStack s = fresh();
    auto before = a.bytes();
    EXPECT_EQ(3.0, xform::draw_text(&a.p, &s, 0xFFFFFFFFu, "A", 1, 0, 3, 12, 50, 10)); // no face
    painter::set_font(&a.p, fake_face());
    EXPECT_EQ(3.0, xform::draw_text(&a.p, &s, 0xFFFFFFFFu, "A", 0, 0, 3, 12, 50, 10));
    EXPECT_EQ(3.0, xform::draw_text(&a.p, &s, 0xFFFFFFFFu, "A", 1, 0, 3, 12, 50, 0));
    // A maximum width of 0 leaves no room at all; here it does not mean unlimited.
    EXPECT_EQ(3.0, xform::draw_text(&a.p, &s, 0xFFFFFFFFu, "A", 1, 0, 3, 12, 0, 10));
    EXPECT_EQ(3.0, xform::draw_text(&a.p, &s, 0xFFFFFFFFu, "AB", 2, 0, 3, 12, 5, 10)); // nothing fits
    // Scaling by zero flattens everything to a point, so the matrix has no inverse.
    xform::scale_about(&s, 0, 0, 0, 0);
    EXPECT_EQ(3.0, xform::draw_text(&a.p, &s, 0xFFFFFFFFu, "A", 1, 0, 3, 12, 50, 10));
    EXPECT_EQ(before, a.bytes());
    // A failed scratch allocation draws nothing but still reports the width.
    s = fresh();
    rt::mem_fail_next(2);
    EXPECT_EQ(9.0, xform::draw_text(&a.p, &s, 0xFFFFFFFFu, "A", 1, 0, 3, 12, 50, 10));
    rt::mem_fail_next(0);
    EXPECT_EQ(before, a.bytes());
}

// Transformed text with a real face (DejaVu Sans) and the real measures.
TEST(RealFont, TurnedTextIsTheUprightTextTurned) {
    ttftest::Font font(ttftest::read_file(ttftest::dejavu("DejaVuSans.ttf")));
    ASSERT_TRUE(font.opened);
    font.face.loaded = 1;
    Surface up(64, 64), turned(64, 64);
    painter::set_font(&up.p, &font.face);
    painter::set_font(&turned.p, &font.face);
    xform::XformStack s = fresh();
    const double end = xform::draw_text(&up.p, &s, 0xFF000000u, "Ag", 2, 0, 10, 40, 60, 24);
    // The pen ends after the two advances of the face.
    EXPECT_NEAR(10 + ttf::advance_px(&font.face, 'A', 24) + ttf::advance_px(&font.face, 'g', 24) +
                    ttf::kern_px(&font.face, 'A', 'g', 24),
                end, 1e-9);
    xform::rotate_about(&s, 90, 32, 32);
    xform::draw_text(&turned.p, &s, 0xFF000000u, "Ag", 2, 0, 10, 40, 60, 24);
    int inked = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The comparison is exact, soft edges included, because a quarter turn about (32, 32)
            // puts pixel centres on pixel centres: row centre y + 0.5 becomes column centre 64 -
            // (y + 0.5) = (63 - y) + 0.5.
            ASSERT_EQ(up.get(x, y), turned.get(63 - y, x)) << x << "," << y;
            // Alpha is what tells ink from ground here, since black ink has the same zero colour
            // channels as an untouched pixel.
            inked += up.get(x, y).a != 0;
        }
    EXPECT_GT(inked, 100); // real glyphs were drawn
    EXPECT_EQ(NONE, up.get(5, 5));
}

} // namespace
