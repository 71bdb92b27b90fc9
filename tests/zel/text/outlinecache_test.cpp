// The outline cache hands the raster exactly what walking the glyph would:
// the same cells for every glyph, size, shear and pen, on a miss and on a
// hit, and never an old face's pieces for a face opened again.
#include <gtest/gtest.h>

#include <cstring>

#include "ttf_util.h"
#include "zel/text/outlinecache.h"

using namespace ttftest;

namespace {

constexpr std::uint64_t W = 120, H = 90;

// A raster over its own cells, begun afresh for each glyph.
struct Cells {
    std::vector<double> cells = std::vector<double>(raster::bytes_needed(W, H) / sizeof(double));
    raster::Raster r;
    Cells() {
        raster::clear_record(&r);
        raster::init(&r, cells.data(), cells.size() * sizeof(double));
    }
    void begin(double ox, double oy) {
        std::fill(cells.begin(), cells.end(), 0.0);
        raster::begin(&r, W, H, ox, oy);
    }
};

// Cells equal as values (a zero's sign never reaches a coverage).
bool same(const Cells& a, const Cells& b) {
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (!(a.cells[i] == b.cells[i])) return false;
    return true;
}

std::vector<std::uint8_t> g_work(0x10000);

void walked(Cells& c, ttf::FontFace* f, ttf::GlyphId g, double x, double y, double scale, double shear) {
    ttf::render_glyph(f, g, &c.r, g_work.data(), g_work.size(), 0, x, y, scale, 1.0, 0.0, shear, 1.0, 0.0,
                      0.0);
}

void kept(Cells& c, ttf::FontFace* f, ttf::GlyphId g, double x, double y, double scale, double shear) {
    outlinecache::render(f, g, &c.r, g_work.data(), g_work.size(), x, y, scale, shear);
}

TEST(OutlineCache, SameCellsAsTheWalkForEveryGlyphSizeShearAndPen) {
    struct Case {
        const char* path;
        std::uint32_t step; // every step-th glyph
    };
    const Case cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 3},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 11},
        {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 2},
    };
    // Pens: whole, fractional in both axes, and past the raster's edges
    // (the walk clips those pieces: the replay must clip them alike).
    struct Pen {
        double x, y, ox, oy;
    };
    const Pen pens[] = {
        {40, 60, 0, 0}, {40.37109375, 61.2, 3, 5}, {157.9, 88.61, 100, 30}, {-3.3, 20.5, 0, 0}};
    const double sizes[] = {9.0, 16.0, 23.7};
    const double shears[] = {0.0, 0.2};
    outlinecache::flush();
    const std::uint64_t flushes = outlinecache::stats().flushes;
    Cells a, b;
    std::uint64_t fonts = 0, checked = 0;
    for (const Case& k : cases) {
        Font font(read_file(k.path));
        if (!font.opened) continue;
        ++fonts;
        ttf::FontFace* f = &font.face;
        for (ttf::GlyphId g = 0; g < f->glyph_count; g += k.step)
            for (double size : sizes)
                for (double shear : shears) {
                    const double scale = size / double(ttf::face_upem(f));
                    // The first pen misses and keeps the glyph, the others hit.
                    for (const Pen& p : pens) {
                        a.begin(p.ox, p.oy);
                        b.begin(p.ox, p.oy);
                        walked(a, f, g, p.x, p.y, scale, shear);
                        kept(b, f, g, p.x, p.y, scale, shear);
                        ASSERT_TRUE(same(a, b)) << k.path << " glyph " << g << " size " << size << " shear "
                                                << shear << " pen " << p.x << "," << p.y;
                        ++checked;
                    }
                }
    }
    ASSERT_GT(fonts, 0u) << "no font installed";
    EXPECT_GT(checked, 0u);
    // Far more glyphs than the slots hold: the cache started over on the way.
    EXPECT_GT(outlinecache::stats().flushes, flushes);
    EXPECT_GT(outlinecache::stats().hits, 0u);
}

// The same face record over the same buffer, opened again after the
// buffer took other bytes of the same length: glyph 'A' now has the outline
// of 'O', and the cache must draw that, not the kept 'A'.
TEST(OutlineCache, FaceOpenedAgainNeverFindsTheOldPieces) {
    std::vector<std::uint8_t> original = read_file(dejavu("DejaVuSans.ttf"));
    ASSERT_FALSE(original.empty());
    std::vector<std::uint8_t> buffer = original;
    ttf::FontFace face;
    ttf::face_init(&face);
    ASSERT_TRUE(ttf::open(&face, buffer.data(), buffer.size()));
    const ttf::GlyphId ga = ttf::glyph_index(&face, 'A'), gb = ttf::glyph_index(&face, 'O');
    ASSERT_NE(ga, gb);
    // The changed bytes: 'A''s loca entry (and the next) point at 'O''s data.
    std::vector<std::uint8_t> changed = original;
    const std::uint64_t loca = table_offset(changed, "loca");
    ASSERT_NE(face.loca_format, 0); // DejaVu Sans has 32-bit offsets
    put32(changed, loca + 4 * std::uint64_t(ga), be32(original, loca + 4 * std::uint64_t(gb)));
    put32(changed, loca + 4 * std::uint64_t(ga) + 4, be32(original, loca + 4 * std::uint64_t(gb) + 4));
    ASSERT_FALSE(ga + 1 == gb || gb + 1 == ga); // the two entries touch no other glyph's

    const double scale = 20.0 / double(ttf::face_upem(&face));
    Cells a, b;
    b.begin(0, 0);
    kept(b, &face, ga, 30.5, 50, scale, 0.0); // 'A' kept
    std::memcpy(buffer.data(), changed.data(), buffer.size());
    ASSERT_TRUE(ttf::open(&face, buffer.data(), buffer.size()));
    a.begin(0, 0);
    b.begin(0, 0);
    walked(a, &face, ga, 30.5, 50, scale, 0.0);
    kept(b, &face, ga, 30.5, 50, scale, 0.0);
    EXPECT_TRUE(same(a, b));
    // And the walk does draw 'O' now: the case is not vacuous.
    Cells c;
    c.begin(0, 0);
    walked(c, &face, gb, 30.5, 50, scale, 0.0);
    EXPECT_TRUE(same(a, c));
}

// A glyph of a fallback face (its number's top byte names the face) is the
// fallback's own, walked and kept as such; with no face linked, nothing.
TEST(OutlineCache, FallbackGlyphsAreTheFallbackFacesOwn) {
    Font main_font(read_file(dejavu("DejaVuSans.ttf")));
    Font other(read_file(dejavu("DejaVuSans-Bold.ttf")));
    ASSERT_TRUE(main_font.opened && other.opened);
    const ttf::GlyphId own = ttf::glyph_index(&other.face, 'g');
    const ttf::GlyphId via = own | (1u << ttf::GLYPH_FACE_SHIFT);
    const double scale = 18.0 / double(ttf::face_upem(&main_font.face));
    Cells a, b;
    // Not linked yet: nothing drawn either way.
    b.begin(0, 0);
    kept(b, &main_font.face, via, 20.25, 40, scale, 0.0);
    EXPECT_EQ(std::count(b.cells.begin(), b.cells.end(), 0.0), std::ptrdiff_t(b.cells.size()));
    ttf::link_fallbacks(&main_font.face, &other.face, nullptr, nullptr);
    for (double x : {20.25, 33.75}) {
        a.begin(0, 0);
        b.begin(0, 0);
        walked(a, &main_font.face, via, x, 40, scale, 0.0);
        kept(b, &main_font.face, via, x, 40, scale, 0.0);
        EXPECT_TRUE(same(a, b)) << x;
        EXPECT_LT(std::count(b.cells.begin(), b.cells.end(), 0.0), std::ptrdiff_t(b.cells.size()));
    }
}

} // namespace
