// Small shapes composited and filled, beside pixman and cairo doing the
// same work in the same run, printed through the shared side-by-side
// harness (ratio = peer time / our time, above 1 we are faster).
//
// composite: one finished coverage raster onto RGBA pixels, ours
//   (canvas::fill_coverage) against pixman compositing a solid colour OVER
//   through an a8 mask that holds the same coverage in bytes. Rectangles
//   have no mask: pixman fills the whole-pixel rectangle with the colour.
// fill: outline to pixels, ours (the painter) against cairo_fill on an
//   ARGB32 image surface with its default antialiasing.
// Every target is 2048 x 256; a composite lands on the same pixels every
// call, so a translucent colour keeps blending onto its own result on both
// sides.
// grounds: the same composites onto a ground put back before every call
// (untimed): one plain colour, a horizontal gradient (a wallpaper) and
// noise (a photo), as a translucent bar or panel meets them.
//
// Instructions per pixel of a grounds row come from callgrind, one side
// and one row at a time, over COUNTED_CALLS composites (the ground put
// back between them, uncounted):
//     valgrind --tool=callgrind --collect-atstart=no
//         bench_composite --count=ours "disc 24 opaque" noise
// (or --count=pixman); the program then prints the calls and the pixels of
// the shape's box.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "bench_shapes.h"
#include "best_time.h"
#include "compare.h"
#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"

#ifdef HAVE_CAIRO
#include <cairo.h>
#endif
#ifdef HAVE_PIXMAN_1
#include <pixman.h>
#endif

namespace {

using namespace benchshapes;

constexpr int CW = 2048, CH = 256; // every target is this size

struct Case {
    std::string name;
    Path path;
    bool round_rect; // ours draws it with painter::fill_round_rect
    double x, y, w, h, r;
    bool rect; // a rectangle fill
    std::uint32_t colour;
    double bx0, by0, bx1, by1; // bounds of the path
};

// ---- ours ----

struct Ours {
    canvas::Canvas c;
    painter::Painter p;
    Ours() {
        canvas::clear_record(&c);
        canvas::init(&c, CW, CH);
        painter::clear_record(&p);
        painter::init(&p, &c, CW, CH);
    }
};
Ours& ours() {
    static Ours o;
    return o;
}

void add_path(raster::Raster* r, const Path& path) {
    double sx = 0, sy = 0, cx = 0, cy = 0;
    for (const auto& c : path) {
        switch (c.kind) {
        case Cmd::MOVE:
            if (cx != sx || cy != sy) raster::line(r, cx, cy, sx, sy);
            sx = cx = c.p[0], sy = cy = c.p[1];
            break;
        case Cmd::LINE:
            raster::line(r, cx, cy, c.p[0], c.p[1]), cx = c.p[0], cy = c.p[1];
            break;
        case Cmd::QUAD:
            raster::quad(r, cx, cy, c.p[0], c.p[1], c.p[2], c.p[3]), cx = c.p[2], cy = c.p[3];
            break;
        case Cmd::CUBIC:
            raster::cubic(r, cx, cy, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
            cx = c.p[4], cy = c.p[5];
            break;
        case Cmd::CLOSE:
            if (cx != sx || cy != sy) raster::line(r, cx, cy, sx, sy);
            cx = sx, cy = sy;
            break;
        }
    }
}

// Rasterise only: outline in, finished coverage out.
bool ours_raster(const Case& k, double* ox, double* oy) {
    Ours& o = ours();
    raster::Raster* r = &o.p.shape_raster;
    if (!painter::begin_shape(&o.p, ox, oy, k.bx0, k.by0, k.bx1 - k.bx0, k.by1 - k.by0, 1)) return false;
    if (k.round_rect) {
        painter::add_round_rect(r, k.x, k.y, k.w, k.h, k.r);
        std::uint64_t a, b;
        painter::round_rect_band(&a, &b, k.x, k.y, k.w, k.h, k.r, *oy);
        raster::finish_banded(r, a, b);
    } else {
        add_path(r, k.path);
        raster::finish(r);
    }
    return true;
}

void ours_fill(const Case& k) {
    Ours& o = ours();
    if (k.rect) {
        painter::fill_rect(&o.p, k.colour, k.x, k.y, k.w, k.h);
    } else if (k.round_rect) {
        painter::fill_round_rect(&o.p, k.colour, k.x, k.y, k.w, k.h, k.r);
    } else {
        double ox, oy;
        if (ours_raster(k, &ox, &oy))
            canvas::fill_coverage(&o.c, &o.p.shape_raster, std::int64_t(ox), std::int64_t(oy), k.colour);
    }
}

// ---- cairo ----
#ifdef HAVE_CAIRO
void cairo_path(cairo_t* cr, const Case& k) {
    if (k.rect) {
        cairo_rectangle(cr, k.x, k.y, k.w, k.h);
        return;
    }
    double cx = 0, cy = 0;
    for (const auto& c : k.path) {
        switch (c.kind) {
        case Cmd::MOVE:
            cairo_move_to(cr, c.p[0], c.p[1]), cx = c.p[0], cy = c.p[1];
            break;
        case Cmd::LINE:
            cairo_line_to(cr, c.p[0], c.p[1]), cx = c.p[0], cy = c.p[1];
            break;
        case Cmd::QUAD: {
            // Raised to the cubic that traces the same parabola.
            double ax = cx + 2.0 / 3 * (c.p[0] - cx), ay = cy + 2.0 / 3 * (c.p[1] - cy);
            double bx = c.p[2] + 2.0 / 3 * (c.p[0] - c.p[2]), by = c.p[3] + 2.0 / 3 * (c.p[1] - c.p[3]);
            cairo_curve_to(cr, ax, ay, bx, by, c.p[2], c.p[3]);
            cx = c.p[2], cy = c.p[3];
            break;
        }
        case Cmd::CUBIC:
            cairo_curve_to(cr, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
            cx = c.p[4], cy = c.p[5];
            break;
        case Cmd::CLOSE:
            cairo_close_path(cr);
            break;
        }
    }
}

struct Cairo {
    cairo_surface_t* s = nullptr;
    cairo_t* cr = nullptr;
    Cairo() {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, CW, CH);
        cr = cairo_create(s);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
};
Cairo& cairo() {
    static Cairo c;
    return c;
}

void cairo_fill_case(const Case& k) {
    cairo_t* cr = cairo().cr;
    cairo_new_path(cr);
    cairo_path(cr, k);
    cairo_set_source_rgba(cr, ((k.colour >> 16) & 255) / 255.0, ((k.colour >> 8) & 255) / 255.0,
                          (k.colour & 255) / 255.0, (k.colour >> 24) / 255.0);
    cairo_fill(cr);
}

#endif
// ---- pixman ----
#ifdef HAVE_PIXMAN_1
struct Pixman {
    std::vector<std::uint32_t> dst_bits;
    pixman_image_t* dst = nullptr;
    Pixman() {
        dst_bits.assign(std::size_t(CW) * CH, 0);
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, CW, CH, dst_bits.data(), CW * 4);
    }
};
Pixman& pix() {
    static Pixman p;
    return p;
}

pixman_image_t* solid(std::uint32_t colour) {
    // pixman's solid colours are premultiplied 16-bit channels.
    double a = (colour >> 24) / 255.0;
    pixman_color_t c;
    c.red = std::uint16_t(std::lround(((colour >> 16) & 255) * a * 257));
    c.green = std::uint16_t(std::lround(((colour >> 8) & 255) * a * 257));
    c.blue = std::uint16_t(std::lround((colour & 255) * a * 257));
    c.alpha = std::uint16_t((colour >> 24) * 257);
    return pixman_image_create_solid_fill(&c);
}
#endif

std::vector<Case> cases() {
    std::vector<Case> out;
    auto rr = [&](const char* name, double x, double y, double w, double h, double r) {
        for (std::uint32_t alpha : {0xFFu, 0x80u}) {
            Case k{};
            k.name = std::string(name) + (alpha == 0xFF ? " opaque" : " half");
            round_rect_path(k.path, x, y, w, h, r);
            k.round_rect = true;
            k.x = x, k.y = y, k.w = w, k.h = h, k.r = r;
            k.colour = alpha << 24 | 0x3366CC;
            out.push_back(k);
        }
    };
    auto shape = [&](const char* name, Path p) {
        for (std::uint32_t alpha : {0xFFu, 0x80u}) {
            Case k{};
            k.name = std::string(name) + (alpha == 0xFF ? " opaque" : " half");
            k.path = p;
            k.colour = alpha << 24 | 0x3366CC;
            out.push_back(k);
        }
    };
    rr("rrect 40x40 r8", 10.25, 7.625, 40, 40, 8);
    rr("rrect 200x32 r16", 10.375, 20.75, 200, 32, 16);
    rr("rrect 1920x48 r12", 20.5, 30.25, 1920, 48, 12);
    rr("disc 24", 60.125, 10.375, 24, 24, 12);
    shape("polygon 50 edges", polygon50(30.375, 40.625));
    shape("glyph 12px", glyph(100.25, 50.375, 12));
    shape("glyph 24px", glyph(140.625, 50.125, 24));
    for (auto [name, w, h] :
         {std::tuple{"rect 64x64", 64.0, 64.0}, std::tuple{"rect 1920x48", 1920.0, 48.0}}) {
        for (std::uint32_t alpha : {0xFFu, 0x80u}) {
            Case k{};
            k.name = std::string(name) + (alpha == 0xFF ? " opaque" : " half");
            k.rect = true;
            k.x = 16, k.y = 8, k.w = w, k.h = h;
            round_rect_path(k.path, k.x, k.y, w, h, 0);
            k.colour = alpha << 24 | 0x3366CC;
            out.push_back(k);
        }
    }
    for (Case& k : out)
        bounds(k.path, &k.bx0, &k.by0, &k.bx1, &k.by1);
    return out;
}

#ifdef HAVE_PIXMAN_1
// Our finished coverage in bytes as pixman's a8 mask (null for a rectangle).
struct Mask {
    std::vector<std::uint8_t> bits;
    pixman_image_t* image = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
};

void make_mask(const Case& k, Mask& m) {
    double ox = 0, oy = 0;
    if (k.rect || !ours_raster(k, &ox, &oy)) return;
    raster::Raster* r = &ours().p.shape_raster;
    m.x = int(ox), m.y = int(oy);
    m.w = int(raster::width(r)), m.h = int(raster::height(r));
    const int stride = (m.w + 3) & ~3;
    m.bits.assign(std::size_t(stride) * std::size_t(std::max(m.h, 1)), 0);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            m.bits[std::size_t(y) * stride + x] = std::uint8_t(
                canvas::unit_to_byte(raster::coverage_at(r, std::uint64_t(x), std::uint64_t(y))));
    m.image = pixman_image_create_bits(PIXMAN_a8, m.w, m.h, reinterpret_cast<std::uint32_t*>(m.bits.data()),
                                       stride);
}

// The grounds, as pixel words (both sides get the same words).
enum class Ground { PLAIN, GRADIENT, NOISE };
constexpr Ground GROUNDS[] = {Ground::PLAIN, Ground::GRADIENT, Ground::NOISE};
const char* ground_name(Ground g) {
    return g == Ground::PLAIN ? "plain" : g == Ground::GRADIENT ? "gradient" : "noise";
}

std::vector<std::uint32_t> ground_words(Ground g) {
    std::vector<std::uint32_t> v(std::size_t(CW) * CH);
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::uint32_t x = std::uint32_t(i % CW);
        if (g == Ground::PLAIN) {
            v[i] = 0xFF5A8CB4u;
        } else if (g == Ground::GRADIENT) {
            // Left to right across the target, the same on every row.
            const std::uint32_t t = x * 255 / (CW - 1);
            v[i] = 0xFF000000u | t << 16 | (255 - t) << 8 | (64 + t / 2);
        } else {
            s ^= s << 13, s ^= s >> 7, s ^= s << 17;
            v[i] = std::uint32_t(s >> 16) | 0xFF000000u;
        }
    }
    return v;
}

// Puts the ground back over the rectangle a composite touches.
void restore(std::uint32_t* dst, const std::vector<std::uint32_t>& g, int x, int y, int w, int h) {
    const int x0 = std::max(x, 0), x1 = std::min(x + w, CW);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, CH);
    if (x1 <= x0) return;
    for (int r = y0; r < y1; ++r)
        std::memcpy(dst + std::size_t(r) * CW + x0, g.data() + std::size_t(r) * CW + x0,
                    std::size_t(x1 - x0) * 4);
}

// Calls timed one by one in a round: enough that a round takes about as
// long as a batch of the other tables.
int reps_for(const Mask& m) {
    const double px = double(m.w) * m.h;
    return int(std::clamp(200000.0 / std::max(px, 1.0), 20.0, 400.0));
}

// Composites counted by --count, after as many uncounted ones to warm up.
constexpr int COUNTED_CALLS = 1000;

// One grounds row's composites on one side with callgrind collecting;
// 1 when the row or ground is not known.
int count_row(bool ours_side, const char* name, const char* ground) {
    const std::vector<Case> all = cases();
    const Case* k = nullptr;
    for (const Case& c : all)
        if (!c.rect && c.name == name) k = &c;
    const Ground* g = nullptr;
    for (const Ground& h : GROUNDS)
        if (std::strcmp(ground_name(h), ground) == 0) g = &h;
    if (!k || !g) {
        std::fprintf(stderr, "bench_composite: no grounds row %s / %s\n", name, ground);
        return 1;
    }
    const std::vector<std::uint32_t> words = ground_words(*g);
    auto* ours_px = reinterpret_cast<std::uint32_t*>(ours().c.pixels);
    std::uint32_t* dst = ours_side ? ours_px : pix().dst_bits.data();
    std::memcpy(dst, words.data(), words.size() * 4);
    Mask m;
    make_mask(*k, m);
    double ox = 0, oy = 0;
    ours_raster(*k, &ox, &oy);
    pixman_image_t* src = solid(k->colour);
    for (int i = 0; i < 2 * COUNTED_CALLS; ++i) {
        restore(dst, words, m.x, m.y, m.w, m.h);
        if (i >= COUNTED_CALLS) CALLGRIND_TOGGLE_COLLECT;
        if (ours_side)
            canvas::fill_coverage(&ours().c, &ours().p.shape_raster, std::int64_t(ox), std::int64_t(oy),
                                  k->colour);
        else
            pixman_image_composite32(PIXMAN_OP_OVER, src, m.image, pix().dst, 0, 0, 0, 0, m.x, m.y, m.w, m.h);
        if (i >= COUNTED_CALLS) CALLGRIND_TOGGLE_COLLECT;
    }
    pixman_image_unref(src);
    if (m.image) pixman_image_unref(m.image);
    std::printf("%s calls %d pixels %d\n", ours_side ? "ours" : "pixman", COUNTED_CALLS, m.w * m.h);
    return 0;
}
#endif

} // namespace

// With arguments, only the tables named (composite, grounds, fill) run;
// --count=SIDE ROW GROUND counts one grounds row under callgrind.
int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    auto wanted = [&](const char* name) { return benchtime::wanted(argc, argv, name); };
#ifdef HAVE_PIXMAN_1
    for (const char* side : {"ours", "pixman"})
        if (argc == 4 && std::string(argv[1]) == std::string("--count=") + side)
            return count_row(side[0] == 'o', argv[2], argv[3]);
#endif
    const std::vector<Case> all = cases();

#ifdef HAVE_PIXMAN_1
    benchcmp::Table comp("Small shapes composited: finished coverage onto 2048x256 RGBA pixels",
                         {"ours", "pixman"});
    for (const Case& k : all) {
        if (k.rect || !wanted("composite")) continue;
        Mask m;
        make_mask(k, m);
        double ox = 0, oy = 0;
        ours_raster(k, &ox, &oy); // the raster the composite reads
        pixman_image_t* src = solid(k.colour);
        comp.row(k.name,
                 benchcmp::compare({[&] {
                                        canvas::fill_coverage(&ours().c, &ours().p.shape_raster,
                                                              std::int64_t(ox), std::int64_t(oy), k.colour);
                                    },
                                    [&] {
                                        pixman_image_composite32(PIXMAN_OP_OVER, src, m.image, pix().dst, 0,
                                                                 0, 0, 0, m.x, m.y, m.w, m.h);
                                    }}));
        pixman_image_unref(src);
        if (m.image) pixman_image_unref(m.image);
    }
    if (wanted("composite")) comp.print();

    benchcmp::Table grounds("Small shapes composited onto grounds put back before each call (untimed)",
                            {"ours", "pixman"});
    for (Ground g : GROUNDS) {
        if (!wanted("grounds")) break;
        const std::vector<std::uint32_t> words = ground_words(g);
        auto* ours_px = reinterpret_cast<std::uint32_t*>(ours().c.pixels);
        std::memcpy(ours_px, words.data(), words.size() * 4);
        std::memcpy(pix().dst_bits.data(), words.data(), words.size() * 4);
        for (const Case& k : all) {
            if (k.rect) continue;
            Mask m;
            make_mask(k, m);
            double ox = 0, oy = 0;
            ours_raster(k, &ox, &oy);
            pixman_image_t* src = solid(k.colour);
            grounds.row(k.name + " / " + ground_name(g),
                        benchcmp::compare_prepared(
                            {[&] { restore(ours_px, words, m.x, m.y, m.w, m.h); },
                             [&] { restore(pix().dst_bits.data(), words, m.x, m.y, m.w, m.h); }},
                            {[&] {
                                 canvas::fill_coverage(&ours().c, &ours().p.shape_raster, std::int64_t(ox),
                                                       std::int64_t(oy), k.colour);
                             },
                             [&] {
                                 pixman_image_composite32(PIXMAN_OP_OVER, src, m.image, pix().dst, 0, 0, 0, 0,
                                                          m.x, m.y, m.w, m.h);
                             }},
                            reps_for(m)));
            pixman_image_unref(src);
            if (m.image) pixman_image_unref(m.image);
        }
    }
    if (wanted("grounds")) grounds.print();
#endif

#ifdef HAVE_CAIRO
    benchcmp::Table fill("Shapes filled: outline to 2048x256 RGBA pixels", {"ours", "cairo"});
    for (const Case& k : all)
        if (wanted("fill"))
            fill.row(k.name, benchcmp::compare({[&] { ours_fill(k); },
                                                [&] {
                                                    cairo_fill_case(k);
                                                    cairo_surface_flush(cairo().s);
                                                }}));
    if (wanted("fill")) fill.print();
#endif
#if !defined(HAVE_PIXMAN_1) && !defined(HAVE_CAIRO)
    std::printf("bench_composite: neither pixman nor cairo was found; nothing to compare\n");
#endif
    return 0;
}
