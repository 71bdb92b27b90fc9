// Glyph rendering: for DejaVu Sans at 13, 16, 24 and 48 px, the time to map,
// load, outline and rasterise every printable ASCII glyph into 8-bit
// coverage, ours against FreeType (unhinted, its exact-area rasteriser) and
// stb_truetype (its exact-area rasteriser), with the ratios.
//
// The three flatten curves differently. Ours splits each quadratic into
// n = floor(sqrt(3.5 L) + 1) lines (L the control polygon's length in px),
// which keeps it within 1/14 px of its lines; FreeType splits each curve
// into 2^k lines until it strays under about 1/16 px from them (comparable
// work); stb_truetype subdivides until a curve's midpoint lies within
// 0.35 px of its chord, so it draws fewer, longer lines than either.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "compare.h"
#include "zel/draw/geom.h"
#include "zel/draw/raster.h"
#include "zel/text/ttf.h"

#if BENCH_FONTS_PEERS
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_truetype.h>
#endif

namespace {

const char* const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> g_font;
std::vector<std::uint8_t> g_out(256 * 256);
volatile std::uint64_t g_sink;

struct Ours {
    ttf::FontFace face;
    raster::Raster r;
    std::vector<double> cells = std::vector<double>(8192);
    std::vector<std::uint8_t> work = std::vector<std::uint8_t>(16384);
    Ours() {
        ttf::face_init(&face);
        ttf::open(&face, g_font.data(), g_font.size());
        raster::clear_record(&r);
        raster::init(&r, cells.data(), cells.size() * 8);
    }
    // As the glyph renderer does it: box, raster, outline, coverage bytes.
    void run(double size) {
        std::uint64_t sum = 0;
        double s = size / double(face.upem);
        for (std::uint32_t cp = 0x20; cp < 0x7F; ++cp) {
            ttf::GlyphId g = ttf::glyph_index(&face, cp);
            std::int32_t x0, y0, x1, y1;
            if (!ttf::glyph_box(&face, g, &x0, &y0, &x1, &y1) || x1 <= x0 || y1 <= y0) continue;
            double left = geom::floor(x0 * s), top = geom::ceil(y1 * s);
            std::uint64_t w = std::uint64_t(geom::ceil(x1 * s) - left);
            std::uint64_t h = std::uint64_t(top - geom::floor(y0 * s));
            if (!raster::begin(&r, w, h, left, -top)) continue;
            ttf::render_glyph_scaled(&face, g, &r, work.data(), work.size(), 0, 0, 0, s);
            raster::finish_bytes(&r, g_out.data(), w);
            sum += g_out[(w * h) / 2];
        }
        g_sink = g_sink + sum;
    }
};

#if BENCH_FONTS_PEERS
struct FreeType {
    FT_Library lib;
    FT_Face face;
    FreeType() {
        FT_Init_FreeType(&lib);
        FT_New_Memory_Face(lib, g_font.data(), FT_Long(g_font.size()), 0, &face);
    }
    ~FreeType() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    void run(double size) {
        FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 72, 72);
        std::uint64_t sum = 0;
        for (std::uint32_t cp = 0x20; cp < 0x7F; ++cp) {
            FT_UInt g = FT_Get_Char_Index(face, cp);
            FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            const FT_Bitmap& b = face->glyph->bitmap;
            if (b.rows) sum += b.buffer[(b.rows / 2) * unsigned(b.pitch)];
        }
        g_sink = g_sink + sum;
    }
};

struct Stb {
    stbtt_fontinfo info;
    Stb() { stbtt_InitFont(&info, g_font.data(), 0); }
    void run(double size) {
        float scale = stbtt_ScaleForMappingEmToPixels(&info, float(size));
        std::uint64_t sum = 0;
        for (std::uint32_t cp = 0x20; cp < 0x7F; ++cp) {
            int g = stbtt_FindGlyphIndex(&info, int(cp));
            int x0, y0, x1, y1;
            stbtt_GetGlyphBitmapBoxSubpixel(&info, g, scale, scale, 0, 0, &x0, &y0, &x1, &y1);
            int w = x1 - x0, h = y1 - y0;
            if (w <= 0 || h <= 0) continue;
            stbtt_MakeGlyphBitmapSubpixel(&info, g_out.data(), w, h, w, scale, scale, 0, 0, g);
            sum += g_out[std::size_t(w * h / 2)];
        }
        g_sink = g_sink + sum;
    }
};
#endif

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    std::ifstream in(FONT, std::ios::binary);
    g_font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_font.empty()) {
        std::printf("bench_fonts: %s missing\n", FONT);
        return 0;
    }
    Ours ours;
#if BENCH_FONTS_PEERS
    FreeType ft;
    Stb stb;
    benchcmp::Table t(
        "DejaVu Sans, all 95 printable ASCII glyphs: map, load, outline, rasterise to 8-bit coverage",
        {"ours", "FreeType", "stb"});
    for (double size : {13.0, 16.0, 24.0, 48.0}) {
        char label[16];
        std::snprintf(label, sizeof label, "%.0f px", size);
        t.row(label,
              benchcmp::compare({[&] { ours.run(size); }, [&] { ft.run(size); }, [&] { stb.run(size); }}));
    }
    t.print();
#else
    benchcmp::Table t("DejaVu Sans, all 95 printable ASCII glyphs (no peers built)", {"ours"});
    for (double size : {13.0, 16.0, 24.0, 48.0}) {
        char label[16];
        std::snprintf(label, sizeof label, "%.0f px", size);
        t.row(label, benchcmp::compare({[&] { ours.run(size); }}));
    }
    t.print();
#endif
    return 0;
}
