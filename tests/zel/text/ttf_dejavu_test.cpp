// The font engine on Debian's DejaVu fonts against FreeType (character
// maps, unscaled metrics, unhinted rendering, the kern table) and HarfBuzz
// (GPOS pair kerning).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <cmath>
#include <random>

#include "ttf_util.h"
#include "zel/draw/geom.h"
#include "zel/draw/raster.h"
#include "zel/text/ttf.h"

using namespace ttftest;

namespace {

// Each test loads a font into Font, hands the same bytes to the reference library and compares
// answers glyph by glyph or pair by pair. Metrics, advances and kerning are compared exactly in
// font units, so no scaling error can enter. Drawn glyphs are compared as Bitmap values, which
// render_ours and render_ft fill in the same layout, and there small differences are tolerated.
// Lower limits on how much was mapped, listed or kerned keep a test from passing on empty data.
const char* const FONTS[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                             "DejaVuSerif.ttf"};

// FreeType reads the font from the caller's vector without copying it, so the vector must outlive
// this object. The tests declare the Font first, which makes it the last to be destroyed.
struct FtFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit FtFace(const std::vector<std::uint8_t>& bytes) {
        FT_Init_FreeType(&lib);
        FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face);
    }
    // The face goes before the library that owns it. A face that failed to open stays null and is
    // skipped.
    ~FtFace() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

// Ours: a glyph bitmap as the glyph renderer makes it (box from the glyph
// header, pen at (0, 0) on the baseline, coverage bytes).
struct Bitmap {
    // left and top are whole pixels from the pen, with top counted upwards from the baseline. px
    // holds h rows of w values, the uppermost row first.
    std::int64_t left = 0, top = 0, w = 0, h = 0;
    std::vector<int> px;
    int at(std::int64_t x, std::int64_t y) const { // x right of the pen, y rows below the top
        // y grows upwards here while rows grow downwards, hence top - y. With left 1, top 10 and w
        // 5, at(3, 9) gives column 2, row 1, so px[7]. Outside the box the value is 0, which lets
        // bitmaps with different boxes be compared.
        std::int64_t c = x - left, r = top - y;
        if (c < 0 || r < 0 || c >= w || r >= h) return 0;
        return px[std::size_t(r * w + c)];
    }
};

Bitmap render_ours(ttf::FontFace* face, ttf::GlyphId g, double size, raster::Raster* r,
                   std::vector<std::uint8_t>& work) {
    Bitmap b;
    std::int32_t x0, y0, x1, y1;
    // Pixels per font unit: size 16 with 2048 units per em gives 0.0078125.
    double s = size / double(face->upem);
    // A glyph without an outline box, such as a space, returns an empty Bitmap that reads as 0
    // everywhere.
    if (!ttf::glyph_box(face, g, &x0, &y0, &x1, &y1) || x1 <= x0 || y1 <= y0) return b;
    // The edges round outwards so that partly covered border pixels are kept. At scale 16/2048, x
    // from -100 to 1000 is -0.78 to 7.81, which becomes -1 to 8, a width of 9.
    std::int64_t left = std::int64_t(geom::floor(x0 * s)), right = std::int64_t(geom::ceil(x1 * s));
    std::int64_t bottom = std::int64_t(geom::floor(y0 * s)), top = std::int64_t(geom::ceil(y1 * s));
    b.left = left;
    b.top = top;
    b.w = right - left;
    b.h = top - bottom;
    // The origin is the box's upper left corner. top changes sign because raster rows run
    // downwards while font coordinates run upwards.
    if (!raster::begin(r, std::uint64_t(b.w), std::uint64_t(b.h), double(left), double(-top))) return b;
    EXPECT_TRUE(ttf::render_glyph_scaled(face, g, r, work.data(), work.size(), 0, 0, 0, s));
    raster::finish(r);
    b.px.resize(std::size_t(b.w * b.h));
    for (std::int64_t y = 0; y < b.h; ++y)
        for (std::int64_t x = 0; x < b.w; ++x) {
            // Coverage is clamped to 0..1 so the byte value stays within 0..255. Adding 0.5 rounds
            // to nearest: coverage 0.5 becomes 128.
            double c =
                std::fmin(std::fmax(raster::coverage_at(r, std::uint64_t(x), std::uint64_t(y)), 0.0), 1.0);
            b.px[std::size_t(y * b.w + x)] = int(c * 255 + 0.5);
        }
    return b;
}

Bitmap render_ft(FT_Face face, std::uint32_t g) {
    Bitmap b;
    // Without hinting the outline isn't fitted to the pixel grid, and without embedded bitmaps the
    // outline itself is drawn. Both are needed for a comparison of plain shapes.
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return b;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return b;
    const FT_Bitmap& bm = face->glyph->bitmap;
    b.left = face->glyph->bitmap_left;
    b.top = face->glyph->bitmap_top;
    b.w = bm.width;
    b.h = bm.rows;
    b.px.resize(std::size_t(b.w * b.h));
    // The pixels are copied out because the next glyph load reuses the face's glyph slot. Rows are
    // stepped by pitch, since it can be larger than the width.
    for (std::int64_t y = 0; y < b.h; ++y)
        for (std::int64_t x = 0; x < b.w; ++x)
            b.px[std::size_t(y * b.w + x)] = bm.buffer[y * bm.pitch + x];
    return b;
}

} // namespace

TEST(TtfDejaVu, GlyphIndexOfEveryCodePointMatchesFreeType) {
    for (const char* name : FONTS) {
        Font f(read_file(dejavu(name)));
        ASSERT_TRUE(f.opened) << name;
        FtFace ft(f.bytes);
        ASSERT_NE(ft.face, nullptr);
        std::uint64_t mismatches = 0, mapped = 0;
        // The range includes surrogates and unassigned values, so both sides must also agree on
        // which code points have no glyph.
        for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
            std::uint32_t ours = ttf::glyph_index(&f.face, cp);
            std::uint32_t theirs = FT_Get_Char_Index(ft.face, cp);
            // Only the first five mismatches per font are printed, but all are counted for the
            // check after the loop.
            if (ours != theirs && mismatches++ < 5)
                ADD_FAILURE() << name << " U+" << std::hex << cp << std::dec << " ours " << ours
                              << " FreeType " << theirs;
            mapped += ours != 0;
        }
        EXPECT_EQ(mismatches, 0u) << name;
        // Guards against agreement by both sides returning 0 throughout.
        EXPECT_GT(mapped, 2000u) << name;
    }
}

TEST(TtfDejaVu, AdvancesAndMetricsMatchFreeTypeUnscaled) {
    for (const char* name : FONTS) {
        Font f(read_file(dejavu(name)));
        ASSERT_TRUE(f.opened) << name;
        FtFace ft(f.bytes);
        EXPECT_EQ(ttf::face_upem(&f.face), ft.face->units_per_EM) << name;
        EXPECT_EQ(ttf::face_ascender(&f.face), ft.face->ascender) << name;
        // FreeType gives depth below the baseline as a negative number, the engine as a positive
        // one: -500 there is 500 here.
        EXPECT_EQ(ttf::face_descender(&f.face), -ft.face->descender) << name;
        // Because the descender is positive here, the line height is a plain sum: 1900 + 500 + a
        // gap of 100 is 2500.
        EXPECT_EQ(ttf::face_ascender(&f.face) + ttf::face_descender(&f.face) + f.face.line_gap,
                  ft.face->height)
            << name;
        EXPECT_EQ(f.face.glyph_count, std::uint32_t(ft.face->num_glyphs)) << name;
        for (std::uint32_t g = 0; g < f.face.glyph_count; ++g) {
            FT_Fixed adv = 0;
            ASSERT_EQ(FT_Get_Advance(ft.face, g, FT_LOAD_NO_SCALE, &adv), 0);
            ASSERT_EQ(ttf::advance_units(&f.face, g), std::uint32_t(adv)) << name << " glyph " << g;
        }
    }
}

TEST(TtfDejaVu, CoverageMatchesFreeTypeUnhinted) {
    std::vector<double> cells(1 << 16);
    raster::Raster r;
    raster::clear_record(&r);
    // The capacity is in bytes: 65536 doubles of 8 bytes each. The same cells serve every glyph.
    raster::init(&r, cells.data(), cells.size() * 8);
    std::vector<std::uint8_t> work(65536);
    // Printable ASCII, Latin-1 letters, and a spread of other glyphs
    // (composites with accents, Greek, Cyrillic, symbols).
    std::vector<std::uint32_t> cps;
    for (std::uint32_t c = 0x21; c < 0x7F; ++c)
        cps.push_back(c);
    for (std::uint32_t c = 0xC0; c <= 0xFF; ++c)
        cps.push_back(c);
    for (std::uint32_t c : {0x1EA0u, 0x1EC7u, 0x3A9u, 0x3B6u, 0x416u, 0x44Eu, 0x2211u, 0x263Au, 0x2764u})
        cps.push_back(c);
    for (const char* name : FONTS) {
        Font f(read_file(dejavu(name)));
        ASSERT_TRUE(f.opened);
        FtFace ft(f.bytes);
        for (int size : {8, 11, 13, 16, 24, 32, 48, 64, 96}) {
            // The exact scale size / upem, as ours uses.
            FT_Matrix ident = {0x10000, 0, 0, 0x10000};
            // The size is in 1/64 points, and at 72 dpi a point is one pixel: size 16 is passed as
            // 1024. A width of 0 means the same as the height.
            FT_Set_Char_Size(ft.face, 0, size * 64, 72, 72);
            FT_Set_Transform(ft.face, &ident, nullptr);
            // These restart for each font and size, so a poor result at one size can't be averaged
            // away by the others.
            double worst = 0, sum = 0;
            std::uint64_t pixels = 0;
            for (std::uint32_t cp : cps) {
                ttf::GlyphId g = ttf::glyph_index(&f.face, cp);
                if (g == 0) continue;
                Bitmap ours = render_ours(&f.face, g, size, &r, work);
                Bitmap theirs = render_ft(ft.face, g);
                // The bounds span both boxes, since the two renderers may round their edges
                // differently.
                std::int64_t x0 = std::min(ours.left, theirs.left);
                std::int64_t x1 = std::max(ours.left + ours.w, theirs.left + theirs.w);
                std::int64_t y1 = std::max(ours.top, theirs.top);
                std::int64_t y0 = std::min(ours.top - ours.h, theirs.top - theirs.h);
                // Ink is the sum of pixel values. The tolerance is one percent plus one full
                // pixel: for 10000 it is 355.
                double ink_o = 0, ink_t = 0;
                for (std::int64_t y = y0; y < y1; ++y)
                    for (std::int64_t x = x0; x < x1; ++x) {
                        int a = ours.at(x, y - 0), b = theirs.at(x, y);
                        double d = std::abs(a - b);
                        worst = std::fmax(worst, d);
                        sum += d;
                        ink_o += a;
                        ink_t += b;
                        ++pixels;
                    }
                // The whole ink agrees within a small fraction.
                EXPECT_NEAR(ink_o, ink_t, 0.01 * ink_t + 255)
                    << name << " U+" << std::hex << cp << std::dec << " at " << size;
            }
            // Pixel by pixel: both are exact-area rasterisers; they differ
            // only in how finely curves are flattened and in FreeType's 26.6
            // outline coordinates and 8-bit rounding.
            EXPECT_LE(worst, 28.0) << name << " at " << size;
            EXPECT_LT(sum / double(pixels), 1.5) << name << " at " << size;
        }
    }
}

TEST(TtfDejaVu, KernTablePairsMatchFreeType) {
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"}) {
        Font f(read_file(dejavu(name)));
        ASSERT_TRUE(f.opened);
        FtFace ft(f.bytes);
        ASSERT_TRUE(FT_HAS_KERNING(ft.face));
        // Every pair the table lists, read straight from its bytes.
        std::uint64_t kern = table_offset(f.bytes, "kern");
        ASSERT_NE(kern, 0u);
        // Skips the table's 4-byte header to reach the first subtable, whose pair count lies at
        // offset 6.
        std::uint64_t sub = kern + 4;
        std::uint32_t n = std::uint32_t(f.bytes[sub + 6]) << 8 | f.bytes[sub + 7];
        ASSERT_GT(n, 1000u);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Pair records start at offset 14 and take 6 bytes each: left glyph, right glyph,
            // value. Record 2 is at sub + 26.
            std::uint64_t rec = sub + 14 + 6 * i;
            std::uint32_t l = std::uint32_t(f.bytes[rec]) << 8 | f.bytes[rec + 1];
            std::uint32_t rr = std::uint32_t(f.bytes[rec + 2]) << 8 | f.bytes[rec + 3];
            FT_Vector v;
            ASSERT_EQ(FT_Get_Kerning(ft.face, l, rr, FT_KERNING_UNSCALED, &v), 0);
            ASSERT_EQ(ttf::kern_table_value(&f.face, l, rr), v.x) << name << " " << l << "," << rr;
        }
        // And pairs at random, nearly all without an entry.
        std::mt19937 rng(7);
        // The fixed seed repeats the same pairs on every run, and the modulo keeps both glyph
        // numbers below glyph_count.
        for (int i = 0; i < 200000; ++i) {
            std::uint32_t l = rng() % f.face.glyph_count, rr = rng() % f.face.glyph_count;
            FT_Vector v;
            FT_Get_Kerning(ft.face, l, rr, FT_KERNING_UNSCALED, &v);
            ASSERT_EQ(ttf::kern_table_value(&f.face, l, rr), v.x) << name << " " << l << "," << rr;
        }
    }
}

TEST(TtfDejaVu, GposKerningMatchesHarfBuzz) {
    std::vector<std::uint32_t> cps;
    for (std::uint32_t c = 0x21; c < 0x7F; ++c)
        cps.push_back(c);
    for (std::uint32_t c = 0xC0; c <= 0xFF; ++c)
        cps.push_back(c);
    // Substitution must be off, or a ligature could turn two letters into one glyph and leave no
    // pair to compare. The last entry, kern, is the one feature switched on.
    const char* off[] = {"-liga", "-clig", "-calt", "-ccmp", "-locl", "-rlig", "-dlig",
                         "-curs", "-dist", "-mark", "-mkmk", "-rclt", "kern"};
    std::vector<hb_feature_t> features;
    for (const char* s : off) {
        hb_feature_t ft;
        ASSERT_TRUE(hb_feature_from_string(s, -1, &ft));
        features.push_back(ft);
    }
    for (const char* name : FONTS) {
        Font f(read_file(dejavu(name)));
        ASSERT_TRUE(f.opened);
        // Read-only mode makes the blob refer to f.bytes without a copy, so it must be released
        // before f goes out of scope.
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(f.bytes.data()),
                                         unsigned(f.bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* hface = hb_face_create(blob, 0);
        hb_font_t* font = hb_font_create(hface);
        // A scale equal to the units per em makes HarfBuzz report positions in font units.
        hb_font_set_scale(font, int(f.face.upem), int(f.face.upem));
        hb_buffer_t* buf = hb_buffer_create();
        std::uint64_t kerned = 0, compared = 0;
        for (std::uint32_t a : cps)
            for (std::uint32_t b : cps) {
                ttf::GlyphId ga = ttf::glyph_index(&f.face, a), gb = ttf::glyph_index(&f.face, b);
                if (ga == 0 || gb == 0) continue;
                // The reset also clears direction, script and language, so they are set again for
                // each pair. Script and language decide which lookups apply.
                hb_buffer_reset(buf);
                std::uint32_t text[2] = {a, b};
                hb_buffer_add_utf32(buf, text, 2, 0, 2);
                hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
                hb_buffer_set_script(buf, HB_SCRIPT_LATIN);
                hb_buffer_set_language(buf, hb_language_from_string("en", -1));
                hb_shape(font, buf, features.data(), unsigned(features.size()));
                unsigned n = 0;
                hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
                hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
                // Two unchanged glyphs prove that pos[0] belongs to the first letter.
                ASSERT_EQ(n, 2u);
                ASSERT_EQ(info[0].codepoint, ga);
                ASSERT_EQ(info[1].codepoint, gb);
                // Kerning shows up as a change to the first glyph's advance: 1300 after shaping
                // against a plain 1400 is -100.
                std::int32_t theirs = pos[0].x_advance - std::int32_t(ttf::advance_units(&f.face, ga));
                ASSERT_EQ(ttf::gpos_kern(&f.face, ga, gb), theirs)
                    << name << " U+" << std::hex << a << " U+" << b;
                ++compared;
                kerned += theirs != 0;
            }
        // The 94 ASCII and 64 Latin-1 code points make 24964 pairs, so few may be missing from a
        // font.
        EXPECT_GT(compared, 20000u) << name;
        // A face without kerning lookups need only agree with HarfBuzz; it isn't required to have
        // kerned pairs.
        if (f.face.kern_lookup_count) {
            EXPECT_GT(kerned, 500u) << name;
        }
        hb_buffer_destroy(buf);
        hb_font_destroy(font);
        hb_face_destroy(hface);
        hb_blob_destroy(blob);
    }
}
