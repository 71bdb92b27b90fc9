// Shaping and drawing a 40-character Arabic line: ours (bidi, joining, GSUB,
// advances, then the shaped run rasterised and composited) against HarfBuzz
// shaping plus cairo drawing its glyphs with FreeType, on the same font
// file, pixel size, text and canvas, in alternating rounds; one table, ratio
// = peer time / our time (above 1 means we are faster).
//  - shaping only: ours shapes the line into its run (bidi levels and visual
//    order, joining forms, GSUB, advances); HarfBuzz shapes it into glyph
//    ids and positions (its own bidi itemisation included);
//  - shaping and drawing: the same, then the glyphs drawn. Before each draw
//    the canvas gets its plain ground back, untimed. Both draw unhinted,
//    grey-antialiased glyphs.
//  - changing text: shaping and drawing a line whose last word differs at
//    every draw (one of 200,000, letters of several joining forms), every
//    glyph already rendered once (a warm-up draws the lines first), so no
//    finished line can be reused.
//
// Instructions of the changing-text draws come from callgrind, one side at
// a time, over COUNTED_DRAWS draws after the warm-up:
//     valgrind --tool=callgrind --collect-atstart=no bench_arabic --count=ours
// (or --count=peer); the program then prints the draws and glyphs counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "best_time.h"
#include "compare.h"
#include "sys/utf8.h"
#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/ttf.h"

#if HAVE_ARABIC_PEERS
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include <hb-ft.h>
#include <hb.h>
#include FT_FREETYPE_H
#endif

namespace {

const char* const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// "Peace be upon you, welcome to the city" and a little more: 40 code points.
const char LINE[] = "السلام عليكم ومرحبا بكم في المدينة اليوم";
constexpr int W = 480, H = 80;
constexpr double SIZE = 16, PEN_X = 24, BASELINE = 48;
constexpr std::uint8_t GROUND[4] = {0xF3, 0xF3, 0xF6, 0xFF};
constexpr std::uint32_t INK = 0xFF202024u;
// The changing lines: LINE with its last word spelled from VARIED (dual-
// joining letters, two bytes each in UTF-8), the i-th line from the digits
// of (i * STRIDE) in base 16, distinct for every i below 16^5.
constexpr std::size_t DISTINCT = 200000, WORD_LETTERS = 5;
constexpr std::uint64_t STRIDE = 7919;
const char VARIED[] = "بتثجحخسشصضطظعغفق";
constexpr std::size_t LETTER_BYTES = 2, LETTERS = (sizeof VARIED - 1) / LETTER_BYTES;
static_assert(LETTERS == 16);
// Lines drawn before timing so that each glyph is rendered once.
constexpr std::size_t WARM_LINES = 2000;
// Changing-text draws counted by --count.
constexpr std::size_t COUNTED_DRAWS = 200;

std::vector<std::uint8_t> g_font;
volatile std::uint64_t g_sink;

struct Lines {
    static constexpr std::size_t BYTES = sizeof LINE - 1;
    std::vector<char> text;
    std::size_t next = 0;
    Lines() : text(DISTINCT * BYTES) {
        const std::size_t word = BYTES - WORD_LETTERS * LETTER_BYTES;
        for (std::size_t i = 0; i < DISTINCT; ++i) {
            char* t = &text[i * BYTES];
            std::memcpy(t, LINE, word);
            std::uint64_t v = std::uint64_t(i) * STRIDE;
            for (std::size_t k = 0; k < WORD_LETTERS; ++k, v /= LETTERS)
                std::memcpy(t + word + k * LETTER_BYTES, VARIED + v % LETTERS * LETTER_BYTES, LETTER_BYTES);
        }
    }
    // The next line, NUL-terminated in a copy for the peer.
    const char* take(char* out) {
        std::memcpy(out, &text[next * BYTES], BYTES);
        out[BYTES] = 0;
        next = (next + 1) % DISTINCT;
        return out;
    }
};

std::uint64_t code_points(const char* s) {
    std::uint64_t n = 0;
    for (; *s; ++s)
        n += !utf8::is_continuation(static_cast<std::uint8_t>(*s));
    return n;
}

struct Ours {
    canvas::Canvas c;
    painter::Painter p;
    ttf::FontFace face;
    text::TextStyle style = text::style_init(SIZE);
    Ours() {
        canvas::clear_record(&c);
        canvas::init(&c, W, H);
        painter::clear_record(&p);
        painter::init(&p, &c, W + 64, H + 64);
        ttf::face_init(&face);
        ttf::open(&face, g_font.data(), g_font.size());
        face.loaded = 1;
        painter::set_font(&p, &face);
        ground();
    }
    ~Ours() { canvas::free(&c); }
    void ground() { benchtime::paint_ground(c.pixels, W, H, false, GROUND); }
    void shape() { g_sink = g_sink + shape::shape_text(&p, &style, LINE, sizeof LINE - 1); }
    std::uint64_t drawn() const { return p.shaping ? p.shaping->visual_count : 0; }
    void draw(const char* line = LINE) {
        g_sink = g_sink + std::uint64_t(text::draw(&p, &style, INK, line, sizeof LINE - 1, text::ALIGN_LEFT,
                                                   PEN_X, BASELINE, 0));
    }
};

#if HAVE_ARABIC_PEERS
struct Peer {
    std::vector<std::uint8_t> px = std::vector<std::uint8_t>(std::size_t(W) * H * 4);
    cairo_surface_t* surface;
    cairo_t* cr;
    FT_Library lib;
    FT_Face ft;
    cairo_font_face_t* font;
    cairo_font_options_t* options;
    hb_font_t* hb;
    hb_buffer_t* buf = hb_buffer_create();
    std::vector<cairo_glyph_t> glyphs;
    Peer() {
        FT_Init_FreeType(&lib);
        FT_New_Memory_Face(lib, g_font.data(), FT_Long(g_font.size()), 0, &ft);
        FT_Set_Char_Size(ft, 0, FT_F26Dot6(SIZE * 64), 72, 72);
        hb = hb_ft_font_create_referenced(ft);
        hb_ft_font_set_load_flags(hb, FT_LOAD_NO_HINTING);
        surface = cairo_image_surface_create_for_data(px.data(), CAIRO_FORMAT_ARGB32, W, H, W * 4);
        ground();
        font = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
        cr = cairo_create(surface);
        options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_face(cr, font);
        cairo_set_font_size(cr, SIZE);
        cairo_set_font_options(cr, options);
        cairo_set_source_rgb(cr, 0x20 / 255.0, 0x20 / 255.0, 0x24 / 255.0);
    }
    ~Peer() {
        hb_buffer_destroy(buf);
        hb_font_destroy(hb);
        cairo_destroy(cr);
        cairo_font_face_destroy(font);
        cairo_font_options_destroy(options);
        cairo_surface_destroy(surface);
        FT_Done_Face(ft);
        FT_Done_FreeType(lib);
    }
    void ground() { benchtime::paint_ground(px.data(), W, H, true, GROUND); }
    void shape(const char* line = LINE) {
        hb_buffer_clear_contents(buf);
        hb_buffer_add_utf8(buf, line, -1, 0, -1);
        hb_buffer_guess_segment_properties(buf);
        hb_shape(hb, buf, nullptr, 0);
    }
    void draw(const char* line = LINE) {
        shape(line);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        glyphs.resize(n);
        double x = PEN_X;
        for (unsigned i = 0; i < n; ++i) {
            glyphs[i] = {info[i].codepoint, x + pos[i].x_offset / 64.0, BASELINE - pos[i].y_offset / 64.0};
            x += pos[i].x_advance / 64.0;
        }
        cairo_show_glyphs(cr, glyphs.data(), int(n));
        g_sink = g_sink + px[std::size_t(W) * 40 * 4 + 60];
    }
    std::uint64_t drawn() const { return glyphs.size(); }
};
#endif

// Warms the side up as the timed rows do, then draws COUNTED_DRAWS changing
// lines with callgrind collecting; prints the draws and glyphs drawn.
template <typename Side> int count_changing(Side& side, const char* name) {
    side.draw();
    Lines lines;
    char line[sizeof LINE];
    for (std::size_t i = 0; i < WARM_LINES; ++i)
        side.draw(lines.take(line));
    std::uint64_t glyphs = 0;
    for (std::size_t i = 0; i < COUNTED_DRAWS; ++i) {
        lines.take(line);
        side.ground();
        CALLGRIND_TOGGLE_COLLECT;
        side.draw(line);
        CALLGRIND_TOGGLE_COLLECT;
        glyphs += side.drawn();
    }
    std::printf("%s draws %zu glyphs %llu\n", name, COUNTED_DRAWS, static_cast<unsigned long long>(glyphs));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    std::ifstream in(FONT, std::ios::binary);
    g_font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_font.empty()) {
        std::printf("bench_arabic: %s missing\n", FONT);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count=ours") == 0) {
            Ours ours;
            return count_changing(ours, "ours");
        }
        if (std::strcmp(argv[i], "--count=peer") == 0) {
#if HAVE_ARABIC_PEERS
            Peer peer;
            return count_changing(peer, "peer");
#else
            std::printf("bench_arabic: no peer built\n");
            return 0;
#endif
        }
    }
    // Draws timed one by one per round (each after its untimed ground).
    const int reps = benchcmp::quick() ? 60 : 400;
    char title[128];
    std::snprintf(title, sizeof title, "A %llu-character Arabic line, DejaVu Sans %.0f px, on a %dx%d canvas",
                  static_cast<unsigned long long>(code_points(LINE)), SIZE, W, H);
    Ours ours;
    ours.draw();
    // Each side takes the lines in the same order, from its own copy.
    Lines ours_lines;
    char ours_line[sizeof LINE];
    for (std::size_t i = 0; i < WARM_LINES; ++i)
        ours.draw(ours_lines.take(ours_line));
#if HAVE_ARABIC_PEERS
    Peer peer;
    peer.draw();
    Lines peer_lines;
    char peer_line[sizeof LINE];
    for (std::size_t i = 0; i < WARM_LINES; ++i)
        peer.draw(peer_lines.take(peer_line));
    benchcmp::Table t(title, {"ours", "HarfBuzz+cairo"});
    t.row("shaping only", benchcmp::compare({[&] { ours.shape(); }, [&] { peer.shape(); }}));
    t.row("shaping and drawing",
          benchcmp::compare_prepared({[&] { ours.ground(); }, [&] { peer.ground(); }},
                                     {[&] { ours.draw(); }, [&] { peer.draw(); }}, reps));
    t.row("changing text (glyphs warm)",
          benchcmp::compare_prepared({[&] {
                                          ours_lines.take(ours_line);
                                          ours.ground();
                                      },
                                      [&] {
                                          peer_lines.take(peer_line);
                                          peer.ground();
                                      }},
                                     {[&] { ours.draw(ours_line); }, [&] { peer.draw(peer_line); }}, reps));
#else
    benchcmp::Table t(std::string(title) + " (no peer built)", {"ours"});
    t.row("shaping only", benchcmp::compare({[&] { ours.shape(); }}));
    t.row("shaping and drawing",
          benchcmp::compare_prepared({[&] { ours.ground(); }}, {[&] { ours.draw(); }}, reps));
    t.row("changing text (glyphs warm)", benchcmp::compare_prepared({[&] {
                                                                        ours_lines.take(ours_line);
                                                                        ours.ground();
                                                                    }},
                                                                    {[&] { ours.draw(ours_line); }}, reps));
#endif
    t.print();
    return 0;
}
