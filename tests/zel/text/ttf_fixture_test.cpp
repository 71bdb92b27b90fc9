// The font engine on small crafted fonts (tools/make_test_fonts.py): the
// branches real fonts lack, damaged directories and the work limits.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/time_limit.h"
#include "ttf_util.h"
#include "zel/draw/raster.h"
#include "zel/text/ttf.h"

using namespace ttftest;

namespace {

Font load(const char* name) {
    return Font(read_file(fixture(name)));
}

// The square of glyph 1 (and every other font-unit rectangle) drawn by hand
// at the given placement, for comparing outlines cell by cell.
std::vector<double> rect_cells(double x0, double y0, double x1, double y1, double s, double ox, double oy,
                               std::uint64_t w, std::uint64_t h) {
    Canvas c(w, h);
    auto X = [&](double x) { return ox + x * s; };
    auto Y = [&](double y) { return oy - y * s; };
    raster::line(&c.r, X(x0), Y(y0), X(x1), Y(y0));
    raster::line(&c.r, X(x1), Y(y0), X(x1), Y(y1));
    raster::line(&c.r, X(x1), Y(y1), X(x0), Y(y1));
    raster::line(&c.r, X(x0), Y(y1), X(x0), Y(y0));
    return c.finish();
}

std::vector<double> glyph_cells(Font& f, ttf::GlyphId g, double s, double ox, double oy, std::uint64_t w,
                                std::uint64_t h, bool* ok = nullptr) {
    Canvas c(w, h);
    bool r = ttf::render_glyph_scaled(&f.face, g, &c.r, c.work.data(), c.work.size(), 0, ox, oy, s);
    if (ok) *ok = r;
    return c.finish();
}

} // namespace

TEST(TtfFixture, ReadsAreBoundsChecked) {
    Font f = load("cmap0.ttf");
    ASSERT_TRUE(f.opened);
    std::uint64_t n = f.bytes.size();
    EXPECT_EQ(ttf::read_u16(&f.face, n - 1), std::uint32_t(f.bytes[n - 1]) << 8);
    EXPECT_EQ(ttf::read_u32(&f.face, n - 3), (std::uint32_t(f.bytes[n - 3]) << 24) |
                                                 (std::uint32_t(f.bytes[n - 2]) << 16) |
                                                 (std::uint32_t(f.bytes[n - 1]) << 8));
    EXPECT_EQ(ttf::read_u8(&f.face, n), 0u);
    EXPECT_EQ(ttf::read_u16(&f.face, n), 0u);
    EXPECT_EQ(ttf::read_u16(&f.face, UINT64_MAX), 0u);
    EXPECT_EQ(ttf::read_u32(&f.face, UINT64_MAX - 1), 0u);
    EXPECT_EQ(ttf::read_i16(&f.face, 0x7FFFFFFFFFFFull), 0);
}

TEST(TtfFixture, OpenRefusesShortForeignAndIncompleteFiles) {
    auto bytes = read_file(fixture("cmap0.ttf"));
    ttf::FontFace face;
    ttf::face_init(&face);
    EXPECT_FALSE(ttf::open(&face, bytes.data(), 11));
    auto otto = bytes;
    std::copy_n("OTTO", 4, otto.begin());
    EXPECT_FALSE(ttf::open(&face, otto.data(), otto.size()));
    auto ttcf = bytes;
    std::copy_n("ttcf", 4, ttcf.begin());
    EXPECT_FALSE(ttf::open(&face, ttcf.data(), ttcf.size()));
    auto truetag = bytes;
    std::copy_n("true", 4, truetag.begin());
    EXPECT_TRUE(ttf::open(&face, truetag.data(), truetag.size()));
    for (const char* tag : {"head", "hhea", "maxp", "hmtx"}) {
        auto b = bytes;
        std::copy_n("zzzz", 4, b.begin() + std::int64_t(dir_record(b, tag)));
        ttf::face_init(&face);
        EXPECT_FALSE(ttf::open(&face, b.data(), b.size())) << tag;
        EXPECT_FALSE(face.ok);
        EXPECT_EQ(ttf::cmap_lookup(&face, 0x41), 0u);
    }
    // loca without glyf and without bitmaps.
    Font no = load("no_outlines.ttf");
    EXPECT_FALSE(no.opened);
}

TEST(TtfFixture, HeadAndHheaFields) {
    auto bytes = read_file(fixture("cmap0.ttf"));
    put16(bytes, table_offset(bytes, "head") + 18, 0);
    Font f(bytes);
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(ttf::face_upem(&f.face), 1000u);
    EXPECT_EQ(ttf::face_ascender(&f.face), 800);
    EXPECT_EQ(ttf::face_descender(&f.face), 200);
    EXPECT_EQ(f.face.line_gap, 90);
    EXPECT_EQ(f.face.glyph_count, 40u);
}

TEST(TtfFixture, FirstDirectoryRecordDecidesEvenWhenOutside) {
    auto bytes = read_file(fixture("kern.ttf"));
    std::uint64_t rec = dir_record(bytes, "GPOS");
    ASSERT_LT(rec, dir_record(bytes, "kern"));
    std::copy_n("kern", 4, bytes.begin() + std::int64_t(rec));
    put32(bytes, rec + 8, std::uint32_t(bytes.size()));
    Font f(bytes);
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(f.face.kern_len, 0u);
    EXPECT_EQ(f.face.gpos_len, 0u);
    EXPECT_FALSE(ttf::has_kerning(&f.face));
    EXPECT_EQ(ttf::kern_glyphs(&f.face, 1, 2), 0);
}

TEST(TtfFixture, CharacterMapFormatsAndChoice) {
    struct Case {
        const char* font;
        std::uint32_t cp, glyph;
    };
    const Case cases[] = {
        {"cmap0.ttf", 0x20, 3},
        {"cmap0.ttf", 0x41, 5},
        {"cmap0.ttf", 0xFF, 7},
        {"cmap0.ttf", 0x42, 0},
        {"cmap0.ttf", 0x100, 0},
        {"cmap6.ttf", 0xFF, 0},
        {"cmap6.ttf", 0x100, 9},
        {"cmap6.ttf", 0x101, 0},
        {"cmap6.ttf", 0x102, 11},
        {"cmap6.ttf", 0x103, 0},
        {"cmap4.ttf", 0x2F, 0},
        {"cmap4.ttf", 0x30, 10},
        {"cmap4.ttf", 0x39, 19},
        {"cmap4.ttf", 0x3A, 0},
        {"cmap4.ttf", 0x4E00, 21},
        {"cmap4.ttf", 0x4E01, 0},
        {"cmap4.ttf", 0x4E02, 23},
        {"cmap4.ttf", 0xF000, 30},
        {"cmap4.ttf", 0xF001, 31},
        {"cmap4.ttf", 0xFFFF, 0},
        {"cmap4.ttf", 0x1F600, 0},
        // (3, 10, 12) wins over (3, 1, 4).
        {"cmap12.ttf", 0x41, 2},
        {"cmap12.ttf", 0x42, 3},
        {"cmap12.ttf", 0x43, 0},
        {"cmap12.ttf", 0x1F600, 33},
        {"cmap12.ttf", 0x1F601, 34},
        {"cmap12.ttf", 0x10FFFF, 0},
        // Results outside the face, one with a face byte, are no glyph.
        {"cmap12.ttf", 0xE000, 0},
        {"cmap12.ttf", 0xE001, 0},
        {"cmap12.ttf", 0xE010, 0},
        {"cmap_mac.ttf", 0x41, 0},
        {"cmap_unicode.ttf", 0x41, 4},
    };
    for (const Case& c : cases) {
        Font f = load(c.font);
        ASSERT_TRUE(f.opened) << c.font;
        EXPECT_EQ(ttf::cmap_lookup(&f.face, c.cp), c.glyph) << c.font << " U+" << std::hex << c.cp;
        EXPECT_EQ(ttf::glyph_index(&f.face, c.cp), c.glyph) << c.font << " U+" << std::hex << c.cp;
    }
}

namespace {
int g_fallback_calls = 0;
ttf::GlyphId test_fallback(std::uint32_t, std::uint32_t upem, const ttf::FallbackGlyphFn*) {
    ++g_fallback_calls;
    return upem == 1000 ? 0x1000000 | 7 : 0;
}
const ttf::FallbackGlyphFn TEST_FALLBACK = {&test_fallback};
} // namespace

TEST(TtfFixture, FallbackOnlyForMissingCodePointsFrom160) {
    Font f = load("cmap4.ttf");
    Font other = load("cmap0.ttf");
    ASSERT_TRUE(f.opened && other.opened);
    EXPECT_EQ(ttf::glyph_index(&f.face, 0x1F600), 0u); // not linked
    ttf::link_fallbacks(&f.face, &other.face, nullptr, &TEST_FALLBACK);
    EXPECT_EQ(ttf::glyph_index(&f.face, 0x3A), 0u);
    EXPECT_EQ(ttf::glyph_index(&f.face, 0x9F), 0u);
    EXPECT_EQ(g_fallback_calls, 0);
    EXPECT_EQ(ttf::glyph_index(&f.face, 0x30), 10u);
    EXPECT_EQ(g_fallback_calls, 0);
    EXPECT_EQ(ttf::glyph_index(&f.face, 0xA0), 0x1000007u);
    EXPECT_EQ(ttf::glyph_index(&f.face, 0x1F600), 0x1000007u);
    EXPECT_EQ(g_fallback_calls, 2);
    EXPECT_EQ(ttf::fallback_face(&f.face, 0x1000007), &other.face);
    EXPECT_EQ(ttf::fallback_face(&f.face, 0x2000007), nullptr);
    EXPECT_EQ(ttf::fallback_face(&f.face, 0x3000007), nullptr);
    // Advances follow the face byte.
    EXPECT_EQ(ttf::advance_units(&f.face, 0x1000007), 570u);
    EXPECT_EQ(ttf::advance_units(&f.face, 0x2000007), 0u);
}

TEST(TtfFixture, AdvancesAndPixelMetrics) {
    auto bytes = read_file(fixture("cmap4.ttf"));
    put16(bytes, table_offset(bytes, "hhea") + 34, 3);
    Font f(bytes);
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(ttf::advance_units(&f.face, 0), 500u);
    EXPECT_EQ(ttf::advance_units(&f.face, 2), 520u);
    EXPECT_EQ(ttf::advance_units(&f.face, 30), 520u); // past the metrics: the last one

    // Without the loaded flag the text layer sees no face.
    EXPECT_FALSE(ttf::face_is_loaded(&f.face));
    EXPECT_FALSE(ttf::face_is_loaded(nullptr));
    EXPECT_EQ(ttf::units_per_em(nullptr), 1000.0);
    EXPECT_EQ(ttf::ascent_px(nullptr, 15), 12.0);
    EXPECT_EQ(ttf::descent_px(nullptr, 15), 3.0);
    EXPECT_EQ(ttf::advance_px(&f.face, '0', 15), 15.0);
    EXPECT_EQ(ttf::kern_px(&f.face, '0', '1', 15), 0.0);

    Font g = load("cmap4.ttf");
    g.face.loaded = 1;
    EXPECT_EQ(ttf::face_self(&g.face), &g.face);
    EXPECT_EQ(ttf::units_per_em(&g.face), 1000.0);
    EXPECT_EQ(ttf::ascent_px(&g.face, 13), 10.0); // 10.4
    EXPECT_EQ(ttf::descent_px(&g.face, 13), 3.0); // 2.6
    EXPECT_EQ(ttf::ascent_px(&g.face, 25), 20.0);
    EXPECT_EQ(ttf::descent_px(&g.face, 12.5), 3.0); // 2.5 rounds up
    EXPECT_DOUBLE_EQ(ttf::advance_px(&g.face, '0', 20), 600 * 20 / 1000.0);
}

TEST(TtfFixture, BitmapOnlyFaceMapsButDrawsNothing) {
    Font f = load("cbdt.ttf");
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(f.face.loca_len, 0u);
    EXPECT_EQ(ttf::glyph_index(&f.face, 'B'), 2u);
    EXPECT_EQ(ttf::advance_units(&f.face, 2), 520u);
    std::int32_t b[4];
    EXPECT_FALSE(ttf::glyph_box(&f.face, 2, &b[0], &b[1], &b[2], &b[3]));
    bool ok = false;
    auto cells = glyph_cells(f, 2, 0.05, 0, 40, 40, 40, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(total(cells), 0.0);
}

TEST(TtfFixture, SimpleGlyphsAndBoxes) {
    Font f = load("glyphs.ttf");
    ASSERT_TRUE(f.opened);
    std::int32_t b[4];
    ASSERT_TRUE(ttf::glyph_box(&f.face, 1, &b[0], &b[1], &b[2], &b[3]));
    EXPECT_EQ(b[0], 100);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 600);
    EXPECT_EQ(b[3], 500);
    EXPECT_FALSE(ttf::glyph_box(&f.face, 23, &b[0], &b[1], &b[2], &b[3])); // empty
    EXPECT_FALSE(ttf::glyph_box(&f.face, 26, &b[0], &b[1], &b[2], &b[3])); // beyond the count
    EXPECT_FALSE(ttf::glyph_box(&f.face, 0x3000001, &b[0], &b[1], &b[2], &b[3]));

    const double s = 0.05, ox = 2, oy = 60;
    auto square = rect_cells(100, 0, 600, 500, s, ox, oy, 64, 64);
    EXPECT_NEAR(total(square), 25.0 * 25.0, 1e-9);
    // The square itself, with a one-point contour beside it, with a flag
    // repeat running past its last point, and from a 16-bit loca.
    for (ttf::GlyphId g : {1u, 20u, 21u}) {
        bool ok = false;
        EXPECT_LT(max_diff(glyph_cells(f, g, s, ox, oy, 64, 64, &ok), square), 1e-9) << g;
        EXPECT_TRUE(ok);
    }
    Font shortloca = load("short_loca.ttf");
    ASSERT_TRUE(shortloca.opened);
    EXPECT_LT(max_diff(glyph_cells(shortloca, 1, s, ox, oy, 64, 64), square), 1e-9);
    EXPECT_EQ(total(glyph_cells(shortloca, 3, s, ox, oy, 64, 64)), 0.0);

    // A contour of off-curve points only is the curve through the implied
    // midpoints.
    auto implied = glyph_cells(f, 2, s, ox, oy, 64, 64);
    auto spelled = glyph_cells(f, 3, s, ox, oy, 64, 64);
    EXPECT_GT(total(implied), 600.0);
    EXPECT_LT(max_diff(implied, spelled), 1e-9);

    // The space and missing faces: success with nothing drawn.
    for (ttf::GlyphId g : {23u, 26u, 0x1000001u, 0x3000001u}) {
        bool ok = false;
        EXPECT_EQ(total(glyph_cells(f, g, s, ox, oy, 64, 64, &ok)), 0.0) << g;
        EXPECT_TRUE(ok) << g;
    }
}

TEST(TtfFixture, WorkBufferBoundsSimpleGlyphs) {
    Font f = load("glyphs.ttf");
    EXPECT_EQ(ttf::outline_work_bytes(1, 1000), 12004u);
    for (std::uint64_t bytes : {4096u, 12003u, 12004u, 16384u}) {
        Canvas c(40, 40, bytes);
        bool ok = ttf::render_glyph_scaled(&f.face, 22, &c.r, c.work.data(), bytes, 0, 0, 35, 0.05);
        EXPECT_EQ(ok, bytes >= 12004) << bytes;
        EXPECT_EQ(total(c.finish()) > 0, ok) << bytes;
    }
    // An unaligned buffer gives up its first bytes to alignment.
    Canvas c(40, 40, 12008);
    EXPECT_TRUE(ttf::render_glyph_scaled(&f.face, 22, &c.r, c.work.data(), 12008, 0, 0, 35, 0.05));
    EXPECT_FALSE(ttf::render_glyph_scaled(&f.face, 22, &c.r, c.work.data() + 1, 12004, 0, 0, 35, 0.05));
}

TEST(TtfFixture, CompositeTransforms) {
    Font f = load("glyphs.ttf");
    const double s = 0.05, ox = 2, oy = 60;
    struct Case {
        ttf::GlyphId g;
        double x0, y0, x1, y1; // where the square lands, font units
    };
    const Case cases[] = {
        {4, 250, 100, 500, 350}, // scale 0.5, offset (200, 100)
        {5, 170, -10, 920, 240}, // x 1.5, y 0.5, byte offset (20, -10)
        {6, 200, 100, 700, 600}, // quarter turn, offset (700, 0)
        {7, 50, 0, 300, 250},    // 0x0008 with 0x0080: the single scale
        {8, 100, 0, 600, 500},   // no 0x0002: at its own origin
        {25, 125, 80, 250, 205}, // 0.5 of glyph 4, moved up 30: its offset halves
    };
    for (const Case& c : cases) {
        bool ok = false;
        auto got = glyph_cells(f, c.g, s, ox, oy, 64, 64, &ok);
        EXPECT_TRUE(ok) << c.g;
        EXPECT_LT(max_diff(got, rect_cells(c.x0, c.y0, c.x1, c.y1, s, ox, oy, 64, 64)), 1e-9) << c.g;
    }
}

TEST(TtfFixture, CompositeDepthLimit) {
    Font f = load("glyphs.ttf");
    const double s = 0.05, ox = 0, oy = 40;
    // 10 -> ... -> 16 nests six levels: fine.
    bool ok = false;
    auto six = glyph_cells(f, 10, s, ox, oy, 64, 48, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(six[(40 - 31) * 64 + 1], 1.0, 1e-9); // glyph 16's square
    // Seven levels: the innermost fails; the outer squares are drawn.
    auto seven = glyph_cells(f, 9, s, ox, oy, 64, 48, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(seven[(40 - 31) * 64 + 1], 0.0);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(seven[(40 - 1) * 64 + 5 * k + 1], 1.0, 1e-9) << k;
    Canvas c(8, 8);
    EXPECT_FALSE(ttf::render_glyph_scaled(&f.face, 1, &c.r, c.work.data(), c.work.size(), 7, 0, 0, s));
}

TEST(TtfFixture, CompositeFanOutIsBounded) {
    // A component's record (flags, glyph, offsets and at most four scale
    // values), its glyph's place and header, and a square's own outline.
    constexpr std::uint64_t READS_PER_COMPONENT = 16;
    Font f = load("glyphs.ttf");
    const std::uint64_t before = ttf::reads();
    bool ok = true;
    std::vector<double> cells;
    const double ms = testsupport::time_ms([&] { cells = glyph_cells(f, 17, 0.05, 0, 40, 40, 40, &ok); });
    const std::uint64_t reads = ttf::reads() - before;
    // 27 million squares uncapped; the work limit stops it early.
    EXPECT_FALSE(ok);
    EXPECT_LE(reads, READS_PER_COMPONENT * ttf::MAX_RENDER_COMPONENTS);
    EXPECT_LT(ms, testsupport::HANG_GUARD_MS);
    EXPECT_GT(total(cells), 0.0);
}

// Keeping the pieces of the fan-out in an array of a few stops once they
// no longer fit, as they cannot be kept: it does not walk on through 4,096
// components (16,000 pieces) each time, reading what the whole walk reads.
TEST(TtfFixture, PiecesThatNoLongerFitEndTheWalk) {
    constexpr std::uint64_t CAP = 8;
    Font f = load("glyphs.ttf");
    std::vector<std::uint8_t> work(0x10000);
    std::vector<raster::Piece> all(1 << 15), few(CAP);
    std::uint64_t n_all = 0, n_few = 0;
    std::uint64_t before = ttf::reads();
    ASSERT_TRUE(ttf::outline_pieces(&f.face, 17, work.data(), work.size(), 0.05, 1, 0, 0, 1, 0, 0, all.data(),
                                    all.size(), &n_all));
    const std::uint64_t whole = ttf::reads() - before;
    EXPECT_GT(n_all, 16000u);
    before = ttf::reads();
    EXPECT_FALSE(ttf::outline_pieces(&f.face, 17, work.data(), work.size(), 0.05, 1, 0, 0, 1, 0, 0,
                                     few.data(), CAP, &n_few));
    const std::uint64_t cut = ttf::reads() - before;
    EXPECT_LE(100 * cut, whole); // it ends within the first few of the components
}

TEST(TtfFixture, FallbackFaceGlyphsAndItalicShear) {
    Font f = load("glyphs.ttf");
    Font other = load("glyphs.ttf");
    ttf::link_fallbacks(&f.face, nullptr, &other.face, nullptr);
    const double s = 0.05, ox = 2, oy = 60;
    EXPECT_EQ(total(glyph_cells(f, 0x1000001, s, ox, oy, 64, 64)), 0.0);
    EXPECT_LT(max_diff(glyph_cells(f, 0x2000004, s, ox, oy, 64, 64), glyph_cells(f, 4, s, ox, oy, 64, 64)),
              1e-12);

    // A point 1000 units up moves 0.21 * 1000 * 0.016 = 3.36 pixels right;
    // the square's centroid (250 up) moves a quarter of that.
    auto centroid_x = [](const std::vector<double>& c, std::uint64_t w) {
        double sx = 0, sw = 0;
        for (std::size_t i = 0; i < c.size(); ++i) {
            sx += c[i] * (double(i % w) + 0.5);
            sw += c[i];
        }
        return sx / sw;
    };
    Canvas plain(40, 40), sheared(40, 40);
    ttf::render_glyph(&f.face, 1, &plain.r, plain.work.data(), plain.work.size(), 0, 2, 30, 0.016, 1, 0, 0, 1,
                      0, 0);
    ttf::render_glyph(&f.face, 1, &sheared.r, sheared.work.data(), sheared.work.size(), 0, 2, 30, 0.016, 1, 0,
                      0.21, 1, 0, 0);
    EXPECT_NEAR(centroid_x(sheared.finish(), 40) - centroid_x(plain.finish(), 40), 3.36 / 4, 0.01);
}

TEST(TtfFixture, KernTableThenGposPairs) {
    Font f = load("kern.ttf");
    ASSERT_TRUE(f.opened);
    constexpr ttf::GlyphId A = 1, V = 2, T = 3, O = 4, X = 5, Y = 6, Z = 7, W = 8;
    ASSERT_EQ(f.face.kern_lookup_count, 2u); // 'kern' twice with lookup 0; 'liga' not
    EXPECT_EQ(f.face.kern_lookups[0], 0u);
    EXPECT_EQ(f.face.kern_lookups[1], 1u);
    struct Case {
        ttf::GlyphId l, r;
        std::int32_t kern, table, gpos;
    };
    const Case cases[] = {
        {A, V, -80, -80, 0}, {T, O, -50, -50, 0},
        {A, T, -50, 0, -50}, // an explicit 0 asks GPOS: -30 (format 1, 2nd subtable) + -20 (format 2)
        {A, Y, -7, 0, -7},   // format 2 covering A answers 0 and hides the later -99
        {A, Z, 0, 0, 0},     // Z's class lies beyond the count: 0
        {O, T, -11, 0, -11}, // class 0 of the first glyph
        {W, T, -20, 0, -20}, {A, X, -3, 0, -3}, // XAdvance after XPlacement
        {X, Y, 0, 0, 0},                        // only under 'liga'
        {V, A, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ttf::kern_glyphs(&f.face, c.l, c.r), c.kern) << c.l << "," << c.r;
        EXPECT_EQ(ttf::kern_table_value(&f.face, c.l, c.r), c.table) << c.l << "," << c.r;
        EXPECT_EQ(ttf::gpos_kern(&f.face, c.l, c.r), c.gpos) << c.l << "," << c.r;
    }
    // Pairs with a fallback glyph are never kerned.
    EXPECT_EQ(ttf::kern_glyphs(&f.face, A | 0x1000000, V), 0);
    EXPECT_EQ(ttf::kern_glyphs(&f.face, A, V | 0x2000000), 0);

    f.face.loaded = 1;
    EXPECT_DOUBLE_EQ(ttf::kern_px(&f.face, 'A', 'V', 20), -80 * 20 / 1000.0);
    EXPECT_DOUBLE_EQ(ttf::kern_px(&f.face, 'A', 'T', 10), -0.5);

    Font g = load("gpos_only.ttf");
    EXPECT_TRUE(ttf::has_kerning(&g.face));
    EXPECT_EQ(ttf::kern_glyphs(&g.face, A, V), 0);
    EXPECT_EQ(ttf::kern_glyphs(&g.face, A, T), -50);
}

TEST(TtfFixture, StepsOfThePairSearch) {
    Font f = load("kern.ttf");
    EXPECT_EQ(ttf::value_record_size(0), 0u);
    EXPECT_EQ(ttf::value_record_size(0x0005), 4u);
    EXPECT_EQ(ttf::value_record_size(0x00FF), 16u);
    EXPECT_EQ(ttf::value_record_size(0xFF00), 0u);
    // An unknown coverage or class format covers nothing.
    std::vector<std::uint8_t> zeros(16, 0);
    ttf::FontFace blank;
    ttf::face_init(&blank);
    blank.image = zeros.data();
    blank.length = zeros.size();
    EXPECT_EQ(ttf::coverage_index(&blank, 0, 1), -1);
    EXPECT_EQ(ttf::class_of(&blank, 0, 1), 0u);
    std::int32_t v = 99;
    EXPECT_FALSE(ttf::pair_pos_value(&blank, 0, 1, 2, &v));
}

TEST(TtfFixture, UnsupportedKernSubtablesAndGposVersions) {
    Font f = load("kern_fmt2.ttf");
    ASSERT_TRUE(f.opened);
    EXPECT_TRUE(ttf::has_kerning(&f.face));
    for (ttf::GlyphId l = 0; l < 9; ++l)
        for (ttf::GlyphId r = 0; r < 9; ++r)
            EXPECT_EQ(ttf::kern_glyphs(&f.face, l, r), 0);

    auto bytes = read_file(fixture("kern.ttf"));
    put16(bytes, table_offset(bytes, "GPOS"), 2);
    Font v2(bytes);
    EXPECT_EQ(v2.face.kern_lookup_count, 0u);
    EXPECT_EQ(ttf::kern_glyphs(&v2.face, 1, 3), 0);
    // The kern table's 32-bit version 1.0 header reads as no subtables.
    bytes = read_file(fixture("kern.ttf"));
    put16(bytes, table_offset(bytes, "kern"), 1);
    put16(bytes, table_offset(bytes, "kern") + 2, 0);
    Font v1(bytes);
    EXPECT_EQ(ttf::kern_table_value(&v1.face, 1, 2), 0);
}

TEST(TtfFixture, KerningWorkIsBounded) {
    // Thousands of 'kern' records listing one lookup 65,535 times each: the
    // collection stops after a bounded number of reads.
    std::uint64_t before = ttf::reads();
    Font kern = load("kern.ttf");
    const std::uint64_t kern_open = ttf::reads() - before;
    before = ttf::reads();
    Font flood = load("gpos_feature_flood.ttf");
    const std::uint64_t flood_open = ttf::reads() - before;
    ASSERT_TRUE(flood.opened);
    // Opening it reads what another small font's opening does and at most
    // the index reads allowed twice over.
    EXPECT_LE(flood_open, kern_open + 2 * ttf::MAX_KERN_INDEX_READS);
    ASSERT_EQ(flood.face.kern_lookup_count, 2u);
    EXPECT_EQ(flood.face.kern_lookups[0], 0u);
    EXPECT_EQ(flood.face.kern_lookups[1], 3u);

    // A pair query tries a bounded number of subtables: lookup 0's hit in its
    // 1000th subtable counts, lookup 1's in its 100th lies past the limit.
    Font many = load("gpos_many_subtables.ttf");
    ASSERT_EQ(many.face.kern_lookup_count, 2u);
    EXPECT_EQ(ttf::gpos_kern(&many.face, 1, 2), -40);
    EXPECT_EQ(ttf::gpos_kern(&many.face, 1, 5), -2);
    // Found at open, the offsets met again in a lookup are dropped: a query
    // reads lookup 0's miss and hit and lookup 1's miss, not 1,024 subtables.
    ASSERT_EQ(many.face.kern_pair_sub_count, 3u);
    EXPECT_EQ(many.face.kern_pair_lookup[1], 0u);
    EXPECT_EQ(many.face.kern_pair_lookup[2], 1u);
    // A pair subtable of no known format, or one whose coverage is empty,
    // can hold no pair and is not kept.
    auto bytes = read_file(fixture("kern.ttf"));
    Font plain(bytes);
    ASSERT_GE(plain.face.kern_pair_sub_count, 2u);
    const std::uint64_t first = plain.face.kern_pair_subs[0];
    put16(bytes, first, 3);
    Font odd(bytes);
    EXPECT_EQ(odd.face.kern_pair_sub_count, plain.face.kern_pair_sub_count - 1);
    put16(bytes, first, 1);
    put16(bytes, first + ttf::read_u16(&plain.face, first + 2) + 2, 0);
    Font empty(bytes);
    EXPECT_EQ(empty.face.kern_pair_sub_count, plain.face.kern_pair_sub_count - 1);

    // Sixteen lookups at most: the first distinct ones met, ascending.
    Font capped = load("gpos_many_lookups.ttf");
    ASSERT_EQ(capped.face.kern_lookup_count, 16u);
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(capped.face.kern_lookups[i], i + 4);
}
