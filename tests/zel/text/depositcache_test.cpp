// Kept glyph deposits leave a raster exactly as walking the glyphs would:
// the same cells (also where a glyph overlaps what is there already, whose
// adds must then come one by one), the same dirty box and column spans and
// so the same finished coverage; in a raster of the recorded size and in
// another one, past the raster's edges too.
#include <gtest/gtest.h>

#include <cstring>

#include "text_fixture.h"
#include "ttf_util.h"
#include "zel/text/depositcache.h"
#include "zel/text/outlinecache.h"

using namespace ttftest;
using texttest::EDGE_H;
using texttest::EDGE_W;
using texttest::Fonts;

namespace {

// A raster over its own cells, begun afresh for each run.
struct Cells {
    std::uint64_t w, h;
    std::vector<double> cells;
    raster::Raster r;
    Cells(std::uint64_t width, std::uint64_t height)
        : w(width), h(height), cells(raster::bytes_needed(width, height) / sizeof(double)) {
        raster::clear_record(&r);
        raster::init(&r, cells.data(), cells.size() * sizeof(double));
    }
    void begin(double ox, double oy) {
        std::fill(cells.begin(), cells.end(), 0.0);
        raster::begin(&r, w, h, ox, oy);
    }
};

// The same cells as values, dirty box and column spans; then, finished,
// the same coverage.
::testing::AssertionResult same(Cells& a, Cells& b) {
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (!(a.cells[i] == b.cells[i]))
            return ::testing::AssertionFailure()
                   << "cell " << i << ": " << a.cells[i] << " against " << b.cells[i];
    const raster::Raster &x = a.r, &y = b.r;
    if (x.dirty_x0 != y.dirty_x0 || x.dirty_y0 != y.dirty_y0 || x.dirty_x1 != y.dirty_x1 ||
        x.dirty_y1 != y.dirty_y1)
        return ::testing::AssertionFailure() << "dirty boxes differ";
    if (x.col_n != y.col_n) return ::testing::AssertionFailure() << "column span counts differ";
    for (std::uint64_t i = 0; i < x.col_n && i < raster::COL_SPANS; ++i)
        if (x.col_x0[i] != y.col_x0[i] || x.col_x1[i] != y.col_x1[i])
            return ::testing::AssertionFailure() << "column span " << i << " differs";
    raster::finish(&a.r);
    raster::finish(&b.r);
    for (std::uint64_t row = 0; row < a.h; ++row)
        for (std::uint64_t col = 0; col < a.w; ++col)
            if (!(raster::coverage_at(&a.r, col, row) == raster::coverage_at(&b.r, col, row)))
                return ::testing::AssertionFailure() << "coverage at " << col << "," << row << " differs";
    return ::testing::AssertionSuccess();
}

std::vector<std::uint8_t> g_work(0x10000);

// A run of glyphs from first, every step-th, pens advance apart (close
// enough that neighbours share cells), each added twice when twice is set
// (the second a fraction to the right, as faux bold adds its passes).
struct GlyphRun {
    ttf::FontFace* f;
    ttf::GlyphId first, step;
    std::uint64_t count;
    double x, y, advance, scale, shear;
    bool twice;
};

void add(Cells& c, const GlyphRun& k, bool kept) {
    const auto render = kept ? outlinecache::render_kept : outlinecache::render;
    for (std::uint64_t i = 0; i < k.count; ++i) {
        const ttf::GlyphId g = (k.first + ttf::GlyphId(i) * k.step) % k.f->glyph_count;
        const double x = k.x + double(i) * k.advance;
        render(k.f, g, &c.r, g_work.data(), g_work.size(), x, k.y, k.scale, k.shear);
        if (k.twice) render(k.f, g, &c.r, g_work.data(), g_work.size(), x + 0.4375, k.y, k.scale, k.shear);
    }
}

TEST(DepositCache, ReplayedGlyphsLeaveTheCellsTheWalkLeaves) {
    const char* const fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
        "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
    };
    // Raster sizes: the recorded one and another, wider and taller, which
    // a glyph a cell inside both may share; origins and pens put runs
    // inside, across the left and top, and past the right and bottom.
    struct Place {
        double x, y, ox, oy;
    };
    const Place places[] = {{8, 30, 0, 0},
                            {-5.25, 12.5, 0, 0},
                            {20.37109375, 61.2, 3, 5},
                            {150, 70.75, 40, 20},
                            {30, 100.5, 2, 40}};
    const double sizes[] = {11.0, 14.0, 23.7};
    const double shears[] = {0.0, 0.2};
    depositcache::flush();
    const depositcache::Stats before = depositcache::stats();
    Cells walked(160, 64), kept(160, 64), bigger_walked(200, 80), bigger_kept(200, 80);
    std::uint64_t opened = 0, runs = 0;
    for (const char* path : fonts) {
        Font font(read_file(path));
        if (!font.opened) continue;
        ++opened;
        ttf::FontFace* f = &font.face;
        const ttf::GlyphId step = ttf::GlyphId(f->glyph_count / 97 + 1);
        for (ttf::GlyphId first = 1; first < 400; first += 37)
            for (double size : sizes)
                for (double shear : shears)
                    for (const Place& p : places)
                        for (bool twice : {false, true}) {
                            const double scale = size / double(ttf::face_upem(f));
                            const GlyphRun k{f, first, step, 12, p.x, p.y, 0.45 * size, scale, shear, twice};
                            // Walked on the first two passes (a glyph is kept
                            // once its pen has come back), kept on the third,
                            // replayed on the fourth.
                            for (int pass = 0; pass < 4; ++pass) {
                                walked.begin(p.ox, p.oy);
                                kept.begin(p.ox, p.oy);
                                add(walked, k, false);
                                add(kept, k, true);
                                ASSERT_TRUE(same(walked, kept))
                                    << path << " glyphs from " << first << " size " << size << " shear "
                                    << shear << " pen " << p.x << "," << p.y << " pass " << pass;
                            }
                            bigger_walked.begin(p.ox, p.oy);
                            bigger_kept.begin(p.ox, p.oy);
                            add(bigger_walked, k, false);
                            add(bigger_kept, k, true);
                            ASSERT_TRUE(same(bigger_walked, bigger_kept))
                                << path << " glyphs from " << first << " size " << size
                                << " in the bigger raster";
                            ++runs;
                        }
    }
    ASSERT_GT(opened, 0u) << "no font installed";
    EXPECT_GT(runs, 0u);
    // Not vacuous: most glyphs were replayed, and the cache started over on
    // the way (more runs than it holds).
    const depositcache::Stats after = depositcache::stats();
    EXPECT_GT(after.hits - before.hits, after.misses - before.misses);
    EXPECT_GT(after.flushes, before.flushes);
}

// A glyph added over cells that hold another's adds: replayed, its cells
// with several adds must take them one by one. The same glyph twice at the
// same pen is the plainest such overlap (every cell it touches is shared).
TEST(DepositCache, AGlyphOverItselfTakesItsAddsOneByOne) {
    Font font(read_file(dejavu("DejaVuSans.ttf")));
    ASSERT_TRUE(font.opened);
    ttf::FontFace* f = &font.face;
    const double scale = 17.0 / double(ttf::face_upem(f));
    depositcache::flush();
    Cells walked(80, 40), kept(80, 40);
    for (const char* text : {"@", "g", "S", "&"}) {
        const ttf::GlyphId g = ttf::glyph_index(f, std::uint32_t(text[0]));
        for (int pass = 0; pass < 2; ++pass) {
            walked.begin(0, 0);
            kept.begin(0, 0);
            for (int i = 0; i < 3; ++i) {
                outlinecache::render(f, g, &walked.r, g_work.data(), g_work.size(), 20.3, 28.6, scale, 0.0);
                outlinecache::render_kept(f, g, &kept.r, g_work.data(), g_work.size(), 20.3, 28.6, scale,
                                          0.0);
            }
            ASSERT_TRUE(same(walked, kept)) << text << " pass " << pass;
        }
    }
    EXPECT_GT(depositcache::stats().hits, 0u);
}

// Labels whose digits change at every draw, at each of a canvas's edges
// and at 20 and 24 px (drawn from outlines, their bytes the outline
// route's): from the round where their glyphs are kept on, drawn from the
// kept deposits, every draw the very bytes of walking each glyph afresh.
TEST_F(Fonts, ChangingLabelsAtAnEdgeDrawnFromKeptDepositsGiveTheWalksBytes) {
    constexpr int W = EDGE_W, H = EDGE_H;
    const char* const labels[] = {"Wi-Fi 60% 14:30", "Wi-Fi 61% 14:31", "Wi-Fi 87% 12:45", "Wi-Fi 7% 9:58"};
    const drawtest::Px ground{243, 243, 246, 255};
    for (const auto& [k, bold] :
         texttest::edge_places_and({"bold, pen 8 px from the left", 14, 8.5, 29, text::ALIGN_LEFT})) {
        SCOPED_TRACE(k.what);
        text::TextStyle st = text::style_init(k.size);
        if (bold) st.weight = text::BOLD_WEIGHT;
        texttest::Canvas c(W, H, face());
        auto draw = [&](const char* label) {
            c.fill(ground);
            c.draw(st, label, k.x, k.y, 0xFF202024u, k.align, k.align == text::ALIGN_RIGHT ? W - 6 : 0);
            return c.bytes();
        };
        std::vector<std::vector<std::uint8_t>> walked;
        for (const char* label : labels) {
            depositcache::flush();
            textcache::flush();
            walked.push_back(draw(label));
        }
        depositcache::flush();
        // Walked twice, kept on the third round, replayed on the fourth.
        for (int round = 0; round < 4; ++round) {
            const depositcache::Stats a = depositcache::stats();
            for (std::size_t i = 0; i < std::size(labels); ++i) {
                textcache::flush(); // no label's composite is reused
                ASSERT_EQ(walked[i], draw(labels[i])) << labels[i] << " round " << round;
            }
            if (round == 3) {
                EXPECT_GT(depositcache::stats().hits - a.hits, 10 * std::size(labels));
            }
        }
    }
}

} // namespace
