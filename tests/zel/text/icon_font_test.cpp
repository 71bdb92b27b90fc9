// The system's icon font (tools/make_icon_font.py, generated into the demo
// root): every private-use code point the bar draws is a distinct, inked
// picture, read alike by our font engine and by FreeType. Writes
// build/icons-sheet.png with each picture under its code point.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/png.h"
#include "text_fixture.h"

namespace {

using texttest::demo_font;

// Network states, notifications, volume levels, battery levels and
// charging, no battery, brightness, external power, task view, the power
// tile's badge, the chevrons, task manager, settings and the start logo.
constexpr std::uint32_t CODES[] = {0xE000, 0xE001, 0xE002, 0xE004, 0xE010, 0xE011, 0xE012, 0xE013,
                                   0xE020, 0xE021, 0xE022, 0xE023, 0xE024, 0xE025, 0xE026, 0xE027,
                                   0xE028, 0xE043, 0xE065, 0xE066, 0xE067, 0xE085, 0xE0A0, 0xE0A2};
constexpr std::uint64_t HEADER = glyph::GLYPH_HEADER_BYTES;
constexpr int SIZE = 48;

// A glyph's coverage placed in a SIZE x SIZE cell: x from the pen, y down
// from SIZE above the baseline.
struct Cell {
    std::vector<int> cov = std::vector<int>(SIZE * SIZE, 0);
    long sum = 0;
    void put(int x, int y, int v) {
        if (x < 0 || y < 0 || x >= SIZE || y >= SIZE) return;
        cov[std::size_t(y) * SIZE + std::size_t(x)] = v;
        sum += v;
    }
};

Cell ours(std::uint32_t cp, int size = SIZE) {
    std::vector<std::uint8_t> buf(HEADER + 256 * 256);
    Cell c;
    if (glyph::render(glyph::STYLE_ICONS, std::uint64_t(size), cp, buf.data(), buf.size(), nullptr) < HEADER)
        return c;
    std::uint64_t h[6];
    std::memcpy(h, buf.data(), HEADER);
    for (std::uint64_t r = 0; r < h[1]; ++r)
        for (std::uint64_t x = 0; x < h[0]; ++x)
            c.put(int(std::int64_t(h[2]) + std::int64_t(x)), size - int(std::int64_t(h[3])) + int(r),
                  buf[HEADER + r * h[0] + x]);
    return c;
}

Cell freetype(FT_Face f, std::uint32_t cp) {
    Cell c;
    if (FT_Load_Char(f, cp, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return c;
    const FT_Bitmap& bm = f->glyph->bitmap;
    for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned x = 0; x < bm.width; ++x)
            c.put(f->glyph->bitmap_left + int(x), SIZE - f->glyph->bitmap_top + int(r),
                  bm.buffer[r * bm.pitch + x]);
    return c;
}

class IconFont : public texttest::Fonts {};

TEST_F(IconFont, EveryStatusSymbolIsADistinctPictureToBothEngines) {
    FT_Library lib;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    FT_Face face;
    ASSERT_EQ(0, FT_New_Face(lib, demo_font("icons.ttf").c_str(), 0, &face));
    ASSERT_EQ(0, FT_Set_Pixel_Sizes(face, 0, SIZE));
    ASSERT_TRUE(glyph::setup());

    std::vector<Cell> ft;
    for (std::uint32_t cp : CODES) {
        Cell a = ours(cp), b = freetype(face, cp);
        ft.push_back(b);
        // Inked, but not a filled square either.
        EXPECT_GT(b.sum, 255L * SIZE * SIZE / 40) << std::hex << cp;
        EXPECT_LT(b.sum, 255L * SIZE * SIZE * 4 / 5) << std::hex << cp;
        // Our engine draws what FreeType draws: the same ink, in the same place.
        EXPECT_NEAR(double(a.sum), double(b.sum), 0.03 * double(b.sum)) << std::hex << cp;
        long diff = 0;
        for (std::size_t i = 0; i < a.cov.size(); ++i)
            diff += std::abs(a.cov[i] - b.cov[i]);
        EXPECT_LT(diff, b.sum / 10) << std::hex << cp;
        // The bar's icon size has ink too.
        EXPECT_GT(ours(cp, 16).sum, 255L * 8) << std::hex << cp;
    }
    for (std::size_t i = 0; i < ft.size(); ++i)
        for (std::size_t j = i + 1; j < ft.size(); ++j) {
            long diff = 0;
            for (std::size_t k = 0; k < ft[i].cov.size(); ++k)
                diff += std::abs(ft[i].cov[k] - ft[j].cov[k]);
            EXPECT_GT(diff, 255L * 20) << std::hex << CODES[i] << " and " << CODES[j] << " look alike";
        }
    // A code point outside the set has no glyph of its own (our engine
    // draws the missing-glyph box for it).
    EXPECT_EQ(0u, FT_Get_Char_Index(face, 0xE003));
    EXPECT_EQ(ours(0xE0FF).cov, ours(0xE003).cov);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // The sheet: each picture (our engine) over its code point.
    constexpr int CELL_W = 96, CELL_H = 96, COLS = 8, LABEL_PX = 14, ICON_PX = 56;
    const int rows = int((std::size(CODES) + COLS - 1) / COLS);
    std::vector<std::uint32_t> px(std::size_t(CELL_W * COLS) * std::size_t(CELL_H * rows), 0xFFFFFF);
    auto blend = [&](int x, int y, int cov) {
        if (x < 0 || y < 0 || x >= CELL_W * COLS || y >= CELL_H * rows || cov == 0) return;
        const std::uint32_t v = std::uint32_t(255 - cov);
        px[std::size_t(y) * std::size_t(CELL_W * COLS) + std::size_t(x)] = v << 16 | v << 8 | v;
    };
    std::vector<std::uint8_t> buf(HEADER + 256 * 256);
    auto draw = [&](std::uint64_t style, int size, std::uint32_t cp, int pen_x, int base_y) -> int {
        if (glyph::render(style, std::uint64_t(size), cp, buf.data(), buf.size(), nullptr) < HEADER) return 0;
        std::uint64_t h[6];
        std::memcpy(h, buf.data(), HEADER);
        for (std::uint64_t r = 0; r < h[1]; ++r)
            for (std::uint64_t x = 0; x < h[0]; ++x)
                blend(pen_x + int(std::int64_t(h[2])) + int(x), base_y - int(std::int64_t(h[3])) + int(r),
                      buf[HEADER + r * h[0] + x]);
        return int(std::int64_t(h[4]) >> 6);
    };
    for (std::size_t i = 0; i < std::size(CODES); ++i) {
        const int x0 = int(i % COLS) * CELL_W, y0 = int(i / COLS) * CELL_H;
        draw(glyph::STYLE_ICONS, ICON_PX, CODES[i], x0 + (CELL_W - ICON_PX) / 2, y0 + 8 + ICON_PX);
        char label[8];
        std::snprintf(label, sizeof label, "U+%04X", unsigned(CODES[i]));
        int pen = x0 + 20;
        for (const char* c = label; *c; ++c)
            pen += draw(glyph::STYLE_SANS, LABEL_PX, std::uint32_t(*c), pen, y0 + CELL_H - 10);
    }
    const std::string path = std::string(TEST_BINARY_DIR) + "/icons-sheet.png";
    ASSERT_TRUE(host::png::write(path.c_str(), px.data(), CELL_W * COLS, CELL_H * rows, CELL_W * COLS));
    // Spot checks: the first cell's picture is inked, the space between cells is not.
    long inked = 0;
    for (int y = 8; y < 8 + ICON_PX; ++y)
        for (int x = 20; x < 20 + ICON_PX; ++x)
            inked += px[std::size_t(y) * std::size_t(CELL_W * COLS) + std::size_t(x)] != 0xFFFFFF;
    EXPECT_GT(inked, 100);
    EXPECT_EQ(0xFFFFFFu, px[std::size_t(2) * std::size_t(CELL_W * COLS) + 2]);
}

} // namespace
