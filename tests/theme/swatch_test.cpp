// Writes theme-swatches.png into the build directory: the 41 colour slots
// as labelled squares for light, dark and high contrast, for people to look
// at the palette.
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "host/png.h"

#ifdef THEME_SWATCH_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

using namespace theme;
using themetest::Root;

// Paints three palettes side by side into one picture, writes it as a PNG and checks the painted
// pixels. The theme holds one palette at a time, so WriteSheet first copies the slot colours of
// each into cols and only then draws. Sheet holds the pixels, and Font writes the labels when
// FreeType is built in and the font file opens; otherwise the squares are drawn alone. The sizes
// here also place the sample points of the final check, so drawing and checking move together.
constexpr int COL_W = 300, ROW_H = 30, SQUARE = 24, TOP = 36, MARGIN = 8;
// 900 by 1274 pixels with 41 slots: 36 + 41 * 30 + 8. The height follows SLOTS.
constexpr int W = 3 * COL_W, H = TOP + SLOTS * ROW_H + MARGIN;

struct Sheet {
    std::vector<std::uint32_t> px = std::vector<std::uint32_t>(std::size_t(W) * H, 0);
    // Clips pixel by pixel, so a rectangle may reach past the sheet's edge.
    void fill(int x, int y, int w, int h, std::uint32_t c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (i >= 0 && j >= 0 && i < W && j < H) px[std::size_t(j) * W + std::size_t(i)] = c;
    }
    // Mixes c over the pixel with coverage a from 0 to 255. Points off the sheet are skipped, as a
    // glyph may stick out.
    void blend(int x, int y, std::uint32_t c, unsigned a) {
        if (x < 0 || y < 0 || x >= W || y >= H || a == 0) return;
        std::uint32_t& d = px[std::size_t(y) * W + std::size_t(x)];
        std::uint32_t out = 0;
        // Adding 127 rounds to nearest: 255 over 0 at coverage 128 gives 32767 / 255 = 128, and
        // coverage 255 gives exactly the new colour.
        for (int s : {16, 8, 0}) {
            unsigned dc = (d >> s) & 255, sc = (c >> s) & 255;
            out |= ((sc * a + dc * (255 - a) + 127) / 255) << s;
        }
        // Stored only after the loop, because each channel still reads the old pixel through d.
        d = out;
    }
};

#ifdef THEME_SWATCH_FREETYPE
struct Font {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    Font() {
        if (FT_Init_FreeType(&lib)) return;
        // A null face is the one sign of failure that text(), ok() and the destructor test.
        if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face)) face = nullptr;
        if (face) FT_Set_Pixel_Sizes(face, 0, 13);
    }
    ~Font() {
        // The face goes first, since closing the library frees the faces that belong to it.
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
    void text(Sheet& s, int x, int baseline, const std::string& t, std::uint32_t c) {
        if (!face) return;
        // One byte is taken as one character, which suits the plain ASCII labels used here.
        for (unsigned char ch : t) {
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
            FT_GlyphSlot g = face->glyph;
            // bitmap_top counts upwards from the baseline while sheet rows count downwards, so
            // glyph row r lands at baseline - bitmap_top + r.
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned q = 0; q < g->bitmap.width; ++q)
                    s.blend(x + g->bitmap_left + int(q), baseline - g->bitmap_top + int(r), c,
                            g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + q]);
            // The advance is in 64ths of a pixel: 576 >> 6 moves on 9 pixels.
            x += int(g->advance.x >> 6);
        }
    }
    bool ok() const { return face != nullptr; }
};
#else
// Has the same methods as the FreeType version, so WriteSheet needs no conditional code.
struct Font {
    void text(Sheet&, int, int, const std::string&, std::uint32_t) {}
    bool ok() const { return false; }
};
#endif

class Swatches : public Root {};

TEST_F(Swatches, WriteSheet) {
    put("/etc/theme.conf", "mode=light\n");
    put("/etc/schemas/contrast", "name=High contrast\ncontrast=high\n");
    std::uint64_t cols[3][SLOTS];
    load_default();
    for (int i = 0; i < SLOTS; ++i)
        cols[0][i] = colour(i);
    set_scheme(MODE_DARK);
    for (int i = 0; i < SLOTS; ++i)
        cols[1][i] = colour(i);
    high_contrast(true);
    // The theme is loaded again so that the contrast setting takes effect; the assertion below
    // stops the test if the third column would not be the contrast palette.
    load_default();
    ASSERT_TRUE(contrast_flag());
    for (int i = 0; i < SLOTS; ++i)
        cols[2][i] = colour(i);

    Sheet sheet;
    Font font;
    // A missing font is only reported, because the squares can be checked without labels.
    if (!font.ok())
        std::fprintf(stderr, "theme swatches: no FreeType or DejaVuSans.ttf, drawing without labels\n");
    const char* titles[3] = {"light", "dark", "high contrast"};
    for (int m = 0; m < 3; ++m) {
        const std::uint64_t* c = cols[m];
        int x0 = m * COL_W;
        // The background goes first, as everything later is drawn over it.
        sheet.fill(x0, 0, COL_W, H, std::uint32_t(c[WINDOW_BG]));
        font.text(sheet, x0 + MARGIN, 22, titles[m], std::uint32_t(c[WINDOW_TEXT]));
        for (int i = 0; i < SLOTS; ++i) {
            int y = TOP + i * ROW_H;
            // A border-coloured frame keeps squares that match the
            // background visible.
            sheet.fill(x0 + MARGIN - 1, y - 1, SQUARE + 2, SQUARE + 2, std::uint32_t(c[BORDER]));
            sheet.fill(x0 + MARGIN, y, SQUARE, SQUARE, std::uint32_t(c[i]));
            // Room for six digits and the NUL of a 24-bit colour.
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06X", unsigned(c[i]));
            font.text(sheet, x0 + MARGIN + SQUARE + 8, y + 17, std::string(slot_name(i)) + "  " + hex,
                      std::uint32_t(c[WINDOW_TEXT]));
        }
    }
    std::string path = std::string(TEST_BINARY_DIR) + "/theme-swatches.png";
    ASSERT_TRUE(host::png::write(path.c_str(), sheet.px.data(), W, H, W));
    // The squares hold the slot colours.
    for (int m = 0; m < 3; ++m)
        for (int i = 0; i < SLOTS; ++i)
            EXPECT_EQ(cols[m][i], sheet.px[std::size_t(TOP + i * ROW_H + SQUARE / 2) * W +
                                           std::size_t(m * COL_W + MARGIN + SQUARE / 2)]);
    // The three palettes differ where they should.
    EXPECT_NE(cols[0][WINDOW_BG], cols[1][WINDOW_BG]);
    EXPECT_EQ(0xFFFFFFu, cols[2][WINDOW_BG]);
    EXPECT_EQ(0x000000u, cols[2][WINDOW_TEXT]);
}

} // namespace
