// Drawing a 40-character label: our text drawing (run and glyph caches,
// gamma correction) against cairo with FreeType, on the same font file,
// pixel size, text, colours and canvas, in alternating rounds; one table,
// ratio = cairo's time / ours (above 1 means we are faster).
//  - warm: the same label drawn again at the same place, every cache full;
//  - warm, other ground: the same, over a ground of another colour than the
//    last draw's (the grounds alternate), so that no earlier composite of
//    ours can be reused;
//  - changing text: a label whose digits differ at every draw (one of
//    200,000, as a clock, a window title or a list scrolled to new rows
//    draws them), every glyph already rendered once (a warm-up draws each
//    label until the glyph caches hold them all), so no finished run can
//    be reused;
//  - cold: the first draw, with our caches emptied before each draw (their
//    memory kept, as a running process has it) and, for cairo, a fresh
//    FreeType face and cairo font face (its caches reset).
// Then the same label placed as a program places it, warm and with its text
// changing, each side at the same place and size: the pen near each edge
// of the canvas (8 px from the left, the baseline near the top and near the
// bottom, the run ending 8 px from the right) and the label at 20 and 24 px
// (the longer 24-px run goes past the right edge, which clips it).
// And the changing label at mid-canvas over other grounds: a vertical
// gradient, noise (a photo), two grounds in turn (zebra rows) and two inks
// on two grounds in turn (a selected row among others).
// Before each draw the canvas gets its ground back, as a frame that
// repaints its background would; only the draw itself is timed: each round
// takes the median of many draws, and the table the median of the rounds.
// Both draw unhinted, grey-antialiased glyphs at a whole-pixel pen.
//
// Instructions of one placement come from callgrind, one side at a time,
// over COUNTED_DRAWS draws after the warm-up:
//     valgrind --tool=callgrind --collect-atstart=no bench_label --count=ours --place=2 --changing
// (--count=peer for cairo; without --changing the same label is drawn
// again); --places lists the placements by number. A changing label over
// another ground is counted with --row=NAME in place of --place (--rows
// lists them: gradient, noise, grounds, inks).
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "best_time.h"
#include "compare.h"
#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"
#include "zel/text/text.h"
#include "zel/text/textcache.h"
#include "zel/text/ttf.h"

#if HAVE_CAIRO && HAVE_FREETYPE2
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#define BENCH_LABEL_PEER 1
#endif

namespace {

const char* const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char LABEL[] = "Wi-Fi: Home 5G, 87% battery, 12:45 Tue  ";
static_assert(sizeof LABEL - 1 == 40);
constexpr int W = 480, H = 80;
constexpr double SIZE = 14, PEN_X = 24, BASELINE = 45;
// Text 0x202024 on a light ground 0xF3F3F6.
constexpr std::uint8_t GROUND[4] = {0xF3, 0xF3, 0xF6, 0xFF};
constexpr std::uint8_t OTHER_GROUND[4] = {0xE8, 0xEE, 0xF8, 0xFF};
constexpr std::uint32_t INK = 0xFF202024u;
// The changing-text labels: LABEL with its digits replaced by those of
// (i * STRIDE) mod 10^digits, distinct for every i since STRIDE is prime
// to 10; drawn in turn, so one comes back only after all the others.
constexpr std::size_t DISTINCT = 200000;
constexpr std::uint64_t STRIDE = 7919;
// Labels drawn before timing so that each glyph's sub-pixel forms are made.
constexpr std::size_t WARM_LABELS = 2000;
// Draws counted by --count.
constexpr std::size_t COUNTED_DRAWS = 200;
// The placements: pen x and baseline, or a pen that ends the run this far
// from the right edge. An edge placement keeps EDGE_GAP pixels to its edge;
// the top one's baseline is the size below the top (the ascenders reach
// about 0.76 of it), the bottom one's leaves room for the descenders.
constexpr double EDGE_GAP = 8, BOTTOM_BASELINE = H - 5;
constexpr double FROM_RIGHT = -1; // x: placed so that the run ends EDGE_GAP from the right
struct Place {
    const char* name;
    double size, x, baseline;
};
const Place PLACES[] = {
    {"mid-canvas, 14 px", SIZE, PEN_X, BASELINE},
    {"pen 8 px from the left", SIZE, EDGE_GAP, BASELINE},
    {"baseline near the top", SIZE, PEN_X, SIZE},
    {"baseline near the bottom", SIZE, PEN_X, BOTTOM_BASELINE},
    {"run ending near the right", SIZE, FROM_RIGHT, BASELINE},
    {"mid-canvas, 20 px", 20, PEN_X, BASELINE},
    {"mid-canvas, 24 px", 24, PEN_X, BASELINE},
};
constexpr std::size_t PLACE_COUNT = sizeof PLACES / sizeof PLACES[0];
// A selected row: white on the selection's blue.
constexpr std::uint8_t SELECTED_GROUND[4] = {0x00, 0x5F, 0xB8, 0xFF};
constexpr std::uint32_t SELECTED_INK = 0xFFFFFFFFu;
// The gradient runs down the canvas from GROUND to GRADIENT_END.
constexpr std::uint8_t GRADIENT_END[4] = {0xC8, 0xD4, 0xE8, 0xFF};
constexpr std::uint32_t NOISE_SEED = 12345;

// A ground of W x H pixels, opaque, in both sides' byte orders.
struct Ground {
    std::vector<std::uint8_t> rgba, bgra;
    Ground() : rgba(std::size_t(W) * H * 4), bgra(std::size_t(W) * H * 4) {}
    void put(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const std::size_t i = (std::size_t(y) * W + std::size_t(x)) * 4;
        rgba[i] = r, rgba[i + 1] = g, rgba[i + 2] = b, rgba[i + 3] = 0xFF;
        bgra[i] = b, bgra[i + 1] = g, bgra[i + 2] = r, bgra[i + 3] = 0xFF;
    }
};
Ground plain_ground(const std::uint8_t* c) {
    Ground g;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            g.put(x, y, c[0], c[1], c[2]);
    return g;
}
Ground gradient_ground() {
    Ground g;
    for (int y = 0; y < H; ++y) {
        std::uint8_t c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = std::uint8_t(GROUND[k] + (GRADIENT_END[k] - GROUND[k]) * y / (H - 1));
        for (int x = 0; x < W; ++x)
            g.put(x, y, c[0], c[1], c[2]);
    }
    return g;
}
Ground noise_ground() {
    Ground g;
    std::uint32_t v = NOISE_SEED;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            v = v * 1103515245u + 12345u;
            g.put(x, y, std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8));
        }
    return g;
}

// The changing-text rows: a ground and ink a draw, taken in turn.
struct Look {
    const Ground* ground;
    std::uint32_t ink;
};
struct Row {
    const char* name;  // for --count
    const char* title; // in the table
    std::vector<Look> looks;
};

std::vector<std::uint8_t> g_font;
volatile std::uint64_t g_sink;

struct Labels {
    std::vector<char> text;
    std::size_t next = 0;
    Labels() : text(DISTINCT * (sizeof LABEL - 1)) {
        std::uint64_t digits = 0;
        for (const char* c = LABEL; *c; ++c)
            digits += *c >= '0' && *c <= '9';
        std::uint64_t modulus = 1;
        for (std::uint64_t d = 0; d < digits; ++d)
            modulus *= 10;
        for (std::size_t i = 0; i < DISTINCT; ++i) {
            char* t = &text[i * (sizeof LABEL - 1)];
            std::memcpy(t, LABEL, sizeof LABEL - 1);
            std::uint64_t v = std::uint64_t(i) * STRIDE % modulus;
            for (std::size_t k = sizeof LABEL - 1; k-- > 0;)
                if (t[k] >= '0' && t[k] <= '9') t[k] = char('0' + v % 10), v /= 10;
        }
    }
    // The next label, NUL-terminated in a copy for the peer.
    const char* take(char* out) {
        std::memcpy(out, &text[next * (sizeof LABEL - 1)], sizeof LABEL - 1);
        out[sizeof LABEL - 1] = 0;
        next = (next + 1) % DISTINCT;
        return out;
    }
};

struct Ours {
    canvas::Canvas c;
    painter::Painter p;
    ttf::FontFace face;
    text::TextStyle style = text::style_init(SIZE);
    double x = PEN_X, y = BASELINE;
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
    void ground(const std::uint8_t* g = GROUND) { benchtime::paint_ground(c.pixels, W, H, false, g); }
    void ground(const Ground& g) { std::memcpy(c.pixels, g.rgba.data(), g.rgba.size()); }
    ~Ours() { canvas::free(&c); }
    // The label's width at the style's size, for a placement from the right.
    double width() { return text::width(&p, &style, LABEL, sizeof LABEL - 1); }
    void place(double size, double pen_x, double baseline) {
        style = text::style_init(size);
        x = pen_x;
        y = baseline;
    }
    void draw(const char* label = LABEL, std::uint32_t ink = INK) {
        g_sink = g_sink + std::uint64_t(text::draw(&p, &style, ink, label, sizeof LABEL - 1, text::ALIGN_LEFT,
                                                   x, y, 0));
    }
};

#if BENCH_LABEL_PEER
struct Cairo {
    std::vector<std::uint8_t> px = std::vector<std::uint8_t>(std::size_t(W) * H * 4);
    cairo_surface_t* surface;
    cairo_t* cr = nullptr;
    FT_Library lib;
    FT_Face ft = nullptr;
    cairo_font_face_t* font = nullptr;
    cairo_font_options_t* options;
    double size = SIZE, x = PEN_X, y = BASELINE;
    Cairo() {
        FT_Init_FreeType(&lib);
        surface = cairo_image_surface_create_for_data(px.data(), CAIRO_FORMAT_ARGB32, W, H, W * 4);
        ground();
        options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        open_font();
    }
    ~Cairo() {
        close_font();
        cairo_font_options_destroy(options);
        cairo_surface_destroy(surface);
        FT_Done_FreeType(lib);
    }
    // B, G, R, A in memory
    void ground(const std::uint8_t* g = GROUND) { benchtime::paint_ground(px.data(), W, H, true, g); }
    void ground(const Ground& g) { std::memcpy(px.data(), g.bgra.data(), g.bgra.size()); }
    void open_font() {
        FT_New_Memory_Face(lib, g_font.data(), FT_Long(g_font.size()), 0, &ft);
        font = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
        cr = cairo_create(surface);
        cairo_set_font_face(cr, font);
        cairo_set_font_size(cr, size);
        cairo_set_font_options(cr, options);
        cairo_set_source_rgb(cr, 0x20 / 255.0, 0x20 / 255.0, 0x24 / 255.0);
    }
    void close_font() {
        cairo_destroy(cr);
        cairo_font_face_destroy(font);
        // The scaled fonts cairo keeps for reuse go too, so the next draw
        // loads and renders its glyphs anew.
        cairo_debug_reset_static_data();
        FT_Done_Face(ft);
    }
    void place(double px, double pen_x, double baseline) {
        size = px;
        cairo_set_font_size(cr, size);
        x = pen_x;
        y = baseline;
    }
    void draw(const char* label, std::uint32_t ink) {
        cairo_set_source_rgb(cr, double(ink >> 16 & 0xFF) / 255.0, double(ink >> 8 & 0xFF) / 255.0,
                             double(ink & 0xFF) / 255.0);
        draw(label);
    }
    void draw(const char* label = LABEL) {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, label);
        g_sink = g_sink + px[std::size_t(W) * 25 * 4 + 60];
    }
};
#endif

// The pen x of a placement: a run placed from the right ends EDGE_GAP from
// the right edge, its pen on a whole pixel (as both sides draw).
double pen_x_of(const Place& pl, Ours& ours) {
    if (pl.x != FROM_RIGHT) return pl.x;
    ours.place(pl.size, 0, pl.baseline);
    return std::floor(double(W) - EDGE_GAP - ours.width());
}

// Puts a side at a placement and draws WARM_LABELS changing labels there,
// so that every glyph form the changing rows meet is made.
template <typename Side> void warm_place(Side& side, const Place& pl, double x, Labels& labels) {
    side.place(pl.size, x, pl.baseline);
    char label[sizeof LABEL];
    side.draw();
    for (std::size_t i = 0; i < WARM_LABELS; ++i)
        side.draw(labels.take(label));
}

// Warms a side up at one placement as the timed rows do, then draws
// COUNTED_DRAWS labels there (the same one, or changing ones) with callgrind
// collecting; prints the draws counted.
template <typename Side>
int count_place(Side& side, const Place& pl, double x, bool changing, const char* name) {
    Labels labels;
    warm_place(side, pl, x, labels);
    char label[sizeof LABEL];
    for (std::size_t i = 0; i < COUNTED_DRAWS; ++i) {
        if (changing) labels.take(label);
        side.ground();
        CALLGRIND_TOGGLE_COLLECT;
        side.draw(changing ? label : LABEL);
        CALLGRIND_TOGGLE_COLLECT;
    }
    std::printf("%s draws %zu place %s\n", name, COUNTED_DRAWS, pl.name);
    return 0;
}

// The rows of changing text over other grounds, their grounds made once.
struct Rows {
    Ground plain = plain_ground(GROUND), other = plain_ground(OTHER_GROUND);
    Ground selected = plain_ground(SELECTED_GROUND), gradient = gradient_ground(), noise = noise_ground();
    std::vector<Row> rows{
        {"plain", "changing text (glyphs warm)", {{&plain, INK}}},
        {"gradient", "changing text over a gradient", {{&gradient, INK}}},
        {"noise", "changing text over noise (a photo)", {{&noise, INK}}},
        {"grounds", "changing text, two grounds in turn", {{&plain, INK}, {&other, INK}}},
        {"inks", "changing text, a selected row in turn", {{&plain, INK}, {&selected, SELECTED_INK}}},
    };
};

// Warms a side up as the timed rows do, then draws COUNTED_DRAWS changing
// labels of the ground row named with callgrind collecting, the row's looks
// in turn; 1 when the row is not known.
template <typename Side> int count_row(Side& side, const char* side_name, const char* row_name) {
    const Rows grounds;
    const Row* row = nullptr;
    for (const Row& r : grounds.rows)
        if (std::strcmp(r.name, row_name) == 0) row = &r;
    if (!row) {
        std::printf("bench_label: no row %s\n", row_name);
        return 1;
    }
    side.draw();
    Labels labels;
    char label[sizeof LABEL];
    for (std::size_t i = 0; i < WARM_LABELS; ++i)
        side.draw(labels.take(label));
    for (std::size_t i = 0; i < 2 * COUNTED_DRAWS; ++i) {
        const Look& k = row->looks[i % row->looks.size()];
        labels.take(label);
        side.ground(*k.ground);
        if (i >= COUNTED_DRAWS) CALLGRIND_TOGGLE_COLLECT;
        side.draw(label, k.ink);
        if (i >= COUNTED_DRAWS) CALLGRIND_TOGGLE_COLLECT;
    }
    std::printf("%s draws %zu row %s\n", side_name, COUNTED_DRAWS, row->title);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    std::ifstream in(FONT, std::ios::binary);
    g_font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_font.empty()) {
        std::printf("bench_label: %s missing\n", FONT);
        return 0;
    }
    const char* count = nullptr;
    const char* row = nullptr;
    std::size_t place = 0;
    bool changing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--count=", 8) == 0) count = argv[i] + 8;
        if (std::strncmp(argv[i], "--row=", 6) == 0) row = argv[i] + 6;
        if (std::strcmp(argv[i], "--rows") == 0) {
            const Rows grounds;
            for (std::size_t k = 1; k < grounds.rows.size(); ++k)
                std::printf("%s %s\n", grounds.rows[k].name, grounds.rows[k].title);
            return 0;
        }
        if (std::strncmp(argv[i], "--place=", 8) == 0)
            place = std::size_t(std::strtoul(argv[i] + 8, nullptr, 10));
        if (std::strcmp(argv[i], "--changing") == 0) changing = true;
        if (std::strcmp(argv[i], "--places") == 0) {
            for (std::size_t k = 0; k < PLACE_COUNT; ++k)
                std::printf("%zu %s\n", k, PLACES[k].name);
            return 0;
        }
    }
    if (count && row) {
        if (std::strcmp(count, "ours") == 0) {
            Ours ours;
            return count_row(ours, "ours", row);
        }
#if BENCH_LABEL_PEER
        if (std::strcmp(count, "peer") == 0) {
            Cairo cairo;
            return count_row(cairo, "peer", row);
        }
#endif
        std::printf("bench_label: no side %s\n", count);
        return 1;
    }
    if (count) {
        if (place >= PLACE_COUNT) {
            std::printf("bench_label: no placement %zu\n", place);
            return 1;
        }
        Ours ours;
        const double x = pen_x_of(PLACES[place], ours);
        if (std::strcmp(count, "ours") == 0) return count_place(ours, PLACES[place], x, changing, "ours");
#if BENCH_LABEL_PEER
        Cairo cairo;
        if (std::strcmp(count, "peer") == 0) return count_place(cairo, PLACES[place], x, changing, "peer");
#endif
        std::printf("bench_label: no side %s\n", count);
        return 1;
    }
    const Rows grounds;
    // Draws per side and round: warm draws are short, cold ones reload.
    const int warm = benchcmp::quick() ? 200 : 2000, cold = benchcmp::quick() ? 20 : 60;
    char title[128];
    std::snprintf(title, sizeof title, "A 40-character label, DejaVu Sans %.0f px, on a %dx%d canvas", SIZE,
                  W, H);
    Ours ours;
    ours.draw();
    int turn = 0;
    auto alternate = [&turn] { return ++turn % 2 ? OTHER_GROUND : GROUND; };
    // Each side takes the labels in the same order, from its own copy.
    Labels ours_labels;
    char ours_label[sizeof LABEL];
    for (std::size_t i = 0; i < WARM_LABELS; ++i)
        ours.draw(ours_labels.take(ours_label));
#if BENCH_LABEL_PEER
    Cairo cairo;
    cairo.draw();
    Labels peer_labels;
    char peer_label[sizeof LABEL];
    for (std::size_t i = 0; i < WARM_LABELS; ++i)
        cairo.draw(peer_labels.take(peer_label));
    benchcmp::Table t(title, {"ours", "cairo+FT"});
    // A label whose text changes at every draw (its glyphs warm), at the
    // place both sides stand at.
    auto changing_row = [&] {
        return benchcmp::compare_prepared({[&] {
                                               ours_labels.take(ours_label);
                                               ours.ground();
                                           },
                                           [&] {
                                               peer_labels.take(peer_label);
                                               cairo.ground();
                                           }},
                                          {[&] { ours.draw(ours_label); }, [&] { cairo.draw(peer_label); }},
                                          warm);
    };
    t.row("warm (caches full)",
          benchcmp::compare_prepared({[&] { ours.ground(); }, [&] { cairo.ground(); }},
                                     {[&] { ours.draw(); }, [&] { cairo.draw(); }}, warm));
    t.row("warm, other ground",
          benchcmp::compare_prepared({[&] { ours.ground(alternate()); }, [&] { cairo.ground(alternate()); }},
                                     {[&] { ours.draw(); }, [&] { cairo.draw(); }}, warm));
    t.row("changing text (glyphs warm)", changing_row());
    for (std::size_t r = 1; r < grounds.rows.size(); ++r) {
        const Row& row = grounds.rows[r];
        std::size_t ours_turn = 0, peer_turn = 0;
        std::uint32_t ours_ink = INK, peer_ink = INK;
        t.row(row.title,
              benchcmp::compare_prepared(
                  {[&] {
                       const Look& k = row.looks[ours_turn++ % row.looks.size()];
                       ours_labels.take(ours_label);
                       ours.ground(*k.ground);
                       ours_ink = k.ink;
                   },
                   [&] {
                       const Look& k = row.looks[peer_turn++ % row.looks.size()];
                       peer_labels.take(peer_label);
                       cairo.ground(*k.ground);
                       peer_ink = k.ink;
                   }},
                  {[&] { ours.draw(ours_label, ours_ink); }, [&] { cairo.draw(peer_label, peer_ink); }},
                  warm));
    }
    // The placements after the first (mid-canvas at 14 px, the rows above).
    for (std::size_t k = 1; k < PLACE_COUNT; ++k) {
        const Place& pl = PLACES[k];
        const double x = pen_x_of(pl, ours);
        warm_place(ours, pl, x, ours_labels);
        warm_place(cairo, pl, x, peer_labels);
        t.row(std::string(pl.name) + ", warm",
              benchcmp::compare_prepared({[&] { ours.ground(); }, [&] { cairo.ground(); }},
                                         {[&] { ours.draw(); }, [&] { cairo.draw(); }}, warm));
        t.row(std::string(pl.name) + ", changing", changing_row());
    }
    ours.place(SIZE, PEN_X, BASELINE);
    cairo.place(SIZE, PEN_X, BASELINE);
    t.row("cold (first draw)",
          benchcmp::compare_prepared({[&] {
                                          textcache::flush();
                                          ours.ground();
                                      },
                                      [&] {
                                          cairo.close_font();
                                          cairo.open_font();
                                          cairo.ground();
                                      }},
                                     {[&] { ours.draw(); }, [&] { cairo.draw(); }}, cold));
#else
    benchcmp::Table t(std::string(title) + " (cairo or FreeType missing: no peer)", {"ours"});
    t.row("warm (caches full)",
          benchcmp::compare_prepared({[&] { ours.ground(); }}, {[&] { ours.draw(); }}, warm));
    t.row("warm, other ground",
          benchcmp::compare_prepared({[&] { ours.ground(alternate()); }}, {[&] { ours.draw(); }}, warm));
    auto changing_row = [&] {
        return benchcmp::compare_prepared({[&] {
                                              ours_labels.take(ours_label);
                                              ours.ground();
                                          }},
                                          {[&] { ours.draw(ours_label); }}, warm);
    };
    t.row("changing text (glyphs warm)", changing_row());
    for (std::size_t r = 1; r < grounds.rows.size(); ++r) {
        const Row& row = grounds.rows[r];
        std::size_t turn = 0;
        std::uint32_t ink = INK;
        t.row(row.title, benchcmp::compare_prepared({[&] {
                                                        const Look& k = row.looks[turn++ % row.looks.size()];
                                                        ours_labels.take(ours_label);
                                                        ours.ground(*k.ground);
                                                        ink = k.ink;
                                                    }},
                                                    {[&] { ours.draw(ours_label, ink); }}, warm));
    }
    for (std::size_t k = 1; k < PLACE_COUNT; ++k) {
        const Place& pl = PLACES[k];
        warm_place(ours, pl, pen_x_of(pl, ours), ours_labels);
        t.row(std::string(pl.name) + ", warm",
              benchcmp::compare_prepared({[&] { ours.ground(); }}, {[&] { ours.draw(); }}, warm));
        t.row(std::string(pl.name) + ", changing", changing_row());
    }
    ours.place(SIZE, PEN_X, BASELINE);
    t.row("cold (first draw)", benchcmp::compare_prepared({[&] {
                                                              textcache::flush();
                                                              ours.ground();
                                                          }},
                                                          {[&] { ours.draw(); }}, cold));
#endif
    t.print();
    return 0;
}
