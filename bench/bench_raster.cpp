// Rasteriser, compositor and rectangle fills beside FreeType's smooth
// rasteriser, cairo and pixman doing identical work in the same run. After
// Google Benchmark's own lines it prints one row per case with the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"

#ifdef HAVE_FREETYPE2
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif
#ifdef HAVE_CAIRO
#include <cairo.h>
#endif
#ifdef HAVE_PIXMAN_1
#include <pixman.h>
#endif

namespace {

constexpr int CW = 2048, CH = 256; // every target is this size

// One outline, shared by every implementation.
struct Cmd {
    enum Kind { MOVE, LINE, QUAD, CUBIC, CLOSE } kind;
    double p[6];
};
using Path = std::vector<Cmd>;

struct Case {
    std::string name;
    Path path;
    bool round_rect; // ours draws it with painter::fill_round_rect
    double x, y, w, h, r;
    bool rect; // a rectangle fill
    std::uint32_t colour;
    double bx0, by0, bx1, by1; // bounds of the path
};

void round_rect_path(Path& p, double x, double y, double w, double h, double r) {
    double rho = std::max(0.0, std::min(r, std::min(w, h) / 2));
    double k = painter::kappa() * rho, x1 = x + w, y1 = y + h;
    double xa = x + rho, xb = x1 - rho, ya = y + rho, yb = y1 - rho;
    p.push_back({Cmd::MOVE, {xa, y}});
    p.push_back({Cmd::LINE, {xb, y}});
    p.push_back({Cmd::CUBIC, {xb + k, y, x1, ya - k, x1, ya}});
    p.push_back({Cmd::LINE, {x1, yb}});
    p.push_back({Cmd::CUBIC, {x1, yb + k, xb + k, y1, xb, y1}});
    p.push_back({Cmd::LINE, {xa, y1}});
    p.push_back({Cmd::CUBIC, {xa - k, y1, x, yb + k, x, yb}});
    p.push_back({Cmd::LINE, {x, ya}});
    p.push_back({Cmd::CUBIC, {x, ya - k, xa - k, y, xa, y}});
    p.push_back({Cmd::CLOSE, {}});
}

// An ellipse of 8 quadratic arcs, as a font would draw a bowl.
void quad_ellipse(Path& p, double cx, double cy, double rx, double ry, bool reverse) {
    const double c = 1.0 / std::cos(M_PI / 8);
    auto pt = [&](int i, double s, double* out) {
        double a = (reverse ? -1 : 1) * i * M_PI / 4;
        out[0] = cx + rx * s * std::cos(a);
        out[1] = cy + ry * s * std::sin(a);
    };
    Cmd m{Cmd::MOVE, {}};
    pt(0, 1, m.p);
    p.push_back(m);
    for (int i = 0; i < 8; ++i) {
        Cmd q{Cmd::QUAD, {}};
        double a = (reverse ? -1 : 1) * (i + 0.5) * M_PI / 4;
        q.p[0] = cx + rx * c * std::cos(a);
        q.p[1] = cy + ry * c * std::sin(a);
        pt(i + 1, 1, q.p + 2);
        p.push_back(q);
    }
    p.push_back({Cmd::CLOSE, {}});
}

// A glyph-like outline of height size at (x, y): an "O" bowl with its
// counter and a stem with a curved foot, all in quadratic pieces.
Path glyph(double x, double y, double size) {
    Path p;
    double s = size / 16;
    quad_ellipse(p, x + 6 * s, y + 8 * s, 5.5 * s, 7.5 * s, false);
    quad_ellipse(p, x + 6 * s, y + 8 * s, 3.5 * s, 5.8 * s, true);
    p.push_back({Cmd::MOVE, {x + 13 * s, y}});
    p.push_back({Cmd::LINE, {x + 15 * s, y}});
    p.push_back({Cmd::LINE, {x + 15 * s, y + 12 * s}});
    p.push_back({Cmd::QUAD, {x + 15 * s, y + 16 * s, x + 19 * s, y + 16 * s}});
    p.push_back({Cmd::LINE, {x + 19 * s, y + 14.5 * s}});
    p.push_back({Cmd::QUAD, {x + 13 * s, y + 15 * s, x + 13 * s, y + 11 * s}});
    p.push_back({Cmd::CLOSE, {}});
    return p;
}

Path polygon50(double x, double y) {
    Path p;
    for (int i = 0; i < 50; ++i) {
        double a = i * 2 * M_PI / 50, r = i % 2 ? 45 : 30 + 12 * std::sin(i * 1.7);
        Cmd c{i ? Cmd::LINE : Cmd::MOVE, {x + 50 + r * std::cos(a), y + 50 + r * std::sin(a)}};
        p.push_back(c);
    }
    p.push_back({Cmd::CLOSE, {}});
    return p;
}

void bounds(const Path& p, double* x0, double* y0, double* x1, double* y1) {
    *x0 = *y0 = 1e300;
    *x1 = *y1 = -1e300;
    for (const auto& c : p) {
        int n = c.kind == Cmd::CUBIC ? 3 : c.kind == Cmd::QUAD ? 2 : c.kind == Cmd::CLOSE ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            *x0 = std::min(*x0, c.p[2 * i]);
            *x1 = std::max(*x1, c.p[2 * i]);
            *y0 = std::min(*y0, c.p[2 * i + 1]);
            *y1 = std::max(*y1, c.p[2 * i + 1]);
        }
    }
}

// The same path with every curve replaced by the lines our rasteriser
// draws for it (same count, same points).
Path flattened(const Path& in) {
    Path out;
    double cx = 0, cy = 0;
    for (const auto& c : in) {
        if (c.kind == Cmd::QUAD || c.kind == Cmd::CUBIC) {
            bool q = c.kind == Cmd::QUAD;
            double len = q ? std::fabs(c.p[0] - cx) + std::fabs(c.p[1] - cy) + std::fabs(c.p[2] - c.p[0]) +
                                 std::fabs(c.p[3] - c.p[1])
                           : std::fabs(c.p[0] - cx) + std::fabs(c.p[1] - cy) + std::fabs(c.p[2] - c.p[0]) +
                                 std::fabs(c.p[3] - c.p[1]) + std::fabs(c.p[4] - c.p[2]) +
                                 std::fabs(c.p[5] - c.p[3]);
            std::uint64_t n = raster::curve_segments(len);
            for (std::uint64_t i = 1; i <= n; ++i) {
                double t = double(i) / double(n), u = 1 - t;
                Cmd l{Cmd::LINE, {}};
                if (q) {
                    l.p[0] = u * u * cx + 2 * u * t * c.p[0] + t * t * c.p[2];
                    l.p[1] = u * u * cy + 2 * u * t * c.p[1] + t * t * c.p[3];
                } else {
                    l.p[0] =
                        u * u * u * cx + 3 * u * u * t * c.p[0] + 3 * u * t * t * c.p[2] + t * t * t * c.p[4];
                    l.p[1] =
                        u * u * u * cy + 3 * u * u * t * c.p[1] + 3 * u * t * t * c.p[3] + t * t * t * c.p[5];
                }
                out.push_back(l);
            }
            cx = q ? c.p[2] : c.p[4];
            cy = q ? c.p[3] : c.p[5];
            continue;
        }
        out.push_back(c);
        if (c.kind == Cmd::MOVE || c.kind == Cmd::LINE) cx = c.p[0], cy = c.p[1];
    }
    return out;
}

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

// ---- FreeType ----
#ifdef HAVE_FREETYPE2
struct Ft {
    FT_Library lib = nullptr;
    FT_Outline outline{};
    std::vector<unsigned char> bits;
    FT_Bitmap bitmap{};
    int ox = 0, oy = 0;
};

// Feeds the same contours in 26.6 with y up, the bitmap over the shape box.
void ft_prepare(Ft& f, const Path& path) {
    if (!f.lib) FT_Init_FreeType(&f.lib);
    if (f.outline.points) FT_Outline_Done(f.lib, &f.outline);
    double x0, y0, x1, y1;
    bounds(path, &x0, &y0, &x1, &y1);
    f.ox = int(std::floor(x0)) - 1;
    f.oy = int(std::floor(y0)) - 1;
    int w = int(std::ceil(x1)) - f.ox + 2, h = int(std::ceil(y1)) - f.oy + 2;
    std::vector<FT_Vector> pts;
    std::vector<char> tags;
    std::vector<short> ends;
    auto add = [&](double x, double y, char tag) {
        pts.push_back({FT_Pos(std::lround((x - f.ox) * 64)), FT_Pos(std::lround((h - (y - f.oy)) * 64))});
        tags.push_back(tag);
    };
    for (const auto& c : path) {
        switch (c.kind) {
        case Cmd::MOVE:
            if (!pts.empty() && (ends.empty() || ends.back() != short(pts.size() - 1)))
                ends.push_back(short(pts.size() - 1));
            add(c.p[0], c.p[1], FT_CURVE_TAG_ON);
            break;
        case Cmd::LINE:
            add(c.p[0], c.p[1], FT_CURVE_TAG_ON);
            break;
        case Cmd::QUAD:
            add(c.p[0], c.p[1], FT_CURVE_TAG_CONIC), add(c.p[2], c.p[3], FT_CURVE_TAG_ON);
            break;
        case Cmd::CUBIC:
            add(c.p[0], c.p[1], FT_CURVE_TAG_CUBIC), add(c.p[2], c.p[3], FT_CURVE_TAG_CUBIC);
            add(c.p[4], c.p[5], FT_CURVE_TAG_ON);
            break;
        case Cmd::CLOSE:
            ends.push_back(short(pts.size() - 1));
            break;
        }
    }
    FT_Outline_New(f.lib, FT_UInt(pts.size()), FT_Int(ends.size()), &f.outline);
    std::memcpy(f.outline.points, pts.data(), pts.size() * sizeof(FT_Vector));
    std::memcpy(f.outline.tags, tags.data(), tags.size());
    std::memcpy(f.outline.contours, ends.data(), ends.size() * sizeof(short));
    f.outline.flags = FT_OUTLINE_NONE;
    f.bits.assign(std::size_t(w) * h, 0);
    f.bitmap.rows = unsigned(h);
    f.bitmap.width = unsigned(w);
    f.bitmap.pitch = w;
    f.bitmap.buffer = f.bits.data();
    f.bitmap.num_grays = 256;
    f.bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
}

void ft_render(Ft& f) {
    FT_Raster_Params params{};
    params.target = &f.bitmap;
    params.source = &f.outline;
    params.flags = FT_RASTER_FLAG_AA;
    FT_Outline_Render(f.lib, &f.outline, &params);
}

// Coverage at canvas pixel (x, y), 0..1.
double ft_at(const Ft& f, int x, int y) {
    int bx = x - f.ox, by = y - f.oy;
    if (bx < 0 || by < 0 || bx >= int(f.bitmap.width) || by >= int(f.bitmap.rows)) return 0;
    return f.bits[std::size_t(by) * f.bitmap.width + bx] / 255.0;
}
#endif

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

// Largest difference between cairo's coverage and the exact one.
double cairo_error(const Case& k, const std::vector<double>& exact, int ox, int oy, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, CW, CH);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_path(cr, k);
    cairo_fill(cr);
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    double worst = 0;
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
            int bx = x - ox, by = y - oy;
            double e = (bx >= 0 && by >= 0 && bx < w && by < h) ? exact[std::size_t(by) * w + bx] : 0.0;
            worst = std::max(worst, std::fabs(d[y * stride + x] / 255.0 - e));
        }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return worst;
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

// ---- harness ----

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

struct Row {
    double ours_raster = -1, ft = -1, ft_lines = -1, ours_comp = -1, pixman = -1, ours_fill = -1, cairo = -1;
    double cairo_err = -1, ft_err = -1, ft_lines_err = -1;
};
std::map<std::string, Row> g_rows;

template <class F> void reg(const std::string& name, F fn) {
    // Three runs each, the median reported: the machine is shared.
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}
std::vector<std::string> g_order;

class Collect : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // With repetitions, the median stands for the case.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            // "case/impl/min_time:.../repeats:..._median": case names hold no '/'.
            std::string n = r.benchmark_name();
            auto slash = n.find('/');
            if (slash == std::string::npos) continue;
            std::string kase = n.substr(0, slash), impl = n.substr(slash + 1);
            impl = impl.substr(0, impl.find('/'));
            double ns = r.GetAdjustedRealTime();
            Row& row = g_rows[kase];
            if (impl == "ours_raster") row.ours_raster = ns;
            if (impl == "freetype") row.ft = ns;
            if (impl == "freetype_lines") row.ft_lines = ns;
            if (impl == "ours_composite") row.ours_comp = ns;
            if (impl == "pixman") row.pixman = ns;
            if (impl == "ours_fill") row.ours_fill = ns;
            if (impl == "cairo") row.cairo = ns;
        }
    }
};

std::string cell(double ns) {
    char b[32];
    if (ns < 0) return "-";
    std::snprintf(b, sizeof b, "%.0f", ns);
    return b;
}
std::string ratio(double ours, double peer) {
    char b[32];
    if (ours < 0 || peer < 0) return "-";
    std::snprintf(b, sizeof b, "%.2f", peer / ours);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    static std::vector<Case> all = cases();
    for (const Case& k : all) {
        g_order.push_back(k.name);
        Row& row = g_rows[k.name];
        // Exact coverage of our raster, for the peers' error figures.
        double ox = 0, oy = 0;
        std::vector<double> exact;
        int bw = 0, bh = 0;
        if (!k.rect && ours_raster(k, &ox, &oy)) {
            raster::Raster* r = &ours().p.shape_raster;
            bw = int(raster::width(r)), bh = int(raster::height(r));
            exact.resize(std::size_t(bw) * bh);
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x)
                    exact[std::size_t(y) * bw + x] = raster::coverage_at(r, x, y);
        }
        if (!k.rect) {
            reg((k.name + "/ours_raster").c_str(), [&k](benchmark::State& st) {
                double x, y;
                for (auto _ : st)
                    benchmark::DoNotOptimize(ours_raster(k, &x, &y));
            });
            reg((k.name + "/ours_composite").c_str(), [&k](benchmark::State& st) {
                double x, y;
                ours_raster(k, &x, &y);
                for (auto _ : st)
                    canvas::fill_coverage(&ours().c, &ours().p.shape_raster, std::int64_t(x), std::int64_t(y),
                                          k.colour);
            });
        }
        reg((k.name + "/ours_fill").c_str(), [&k](benchmark::State& st) {
            for (auto _ : st)
                ours_fill(k);
        });
#ifdef HAVE_FREETYPE2
        if (!k.rect) {
            static std::vector<Ft*> fts;
            Ft* f = new Ft;
            fts.push_back(f);
            ft_prepare(*f, k.path);
            ft_render(*f);
            double worst = 0;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x)
                    worst = std::max(worst, std::fabs(ft_at(*f, int(ox) + x, int(oy) + y) -
                                                      exact[std::size_t(y) * bw + x]));
            row.ft_err = worst;
            reg((k.name + "/freetype").c_str(), [f](benchmark::State& st) {
                for (auto _ : st)
                    ft_render(*f);
            });
            // The same lines as ours: equal work and equal flattening.
            Ft* fl = new Ft;
            fts.push_back(fl);
            ft_prepare(*fl, flattened(k.path));
            ft_render(*fl);
            double worst_lines = 0;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x)
                    worst_lines = std::max(worst_lines, std::fabs(ft_at(*fl, int(ox) + x, int(oy) + y) -
                                                                  exact[std::size_t(y) * bw + x]));
            row.ft_lines_err = worst_lines;
            reg((k.name + "/freetype_lines").c_str(), [fl](benchmark::State& st) {
                for (auto _ : st)
                    ft_render(*fl);
            });
        }
#endif
#ifdef HAVE_CAIRO
        if (!k.rect) row.cairo_err = cairo_error(k, exact, int(ox), int(oy), bw, bh);
        reg((k.name + "/cairo").c_str(), [&k](benchmark::State& st) {
            for (auto _ : st)
                cairo_fill_case(k);
            cairo_surface_flush(cairo().s);
        });
#endif
#ifdef HAVE_PIXMAN_1
        {
            // The mask is our finished coverage in bytes; rectangles have none.
            int mx = int(ox), my = int(oy);
            auto* mask_bits = new std::vector<std::uint8_t>(std::size_t((bw + 3) & ~3) * std::max(bh, 1));
            int mstride = (bw + 3) & ~3;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x)
                    (*mask_bits)[std::size_t(y) * mstride + x] =
                        std::uint8_t(canvas::unit_to_byte(exact[std::size_t(y) * bw + x]));
            pixman_image_t* mask =
                k.rect ? nullptr
                       : pixman_image_create_bits(
                             PIXMAN_a8, bw, bh, reinterpret_cast<std::uint32_t*>(mask_bits->data()), mstride);
            pixman_image_t* src = solid(k.colour);
            reg((k.name + "/pixman").c_str(), [&k, mask, src, mx, my, bw, bh](benchmark::State& st) {
                for (auto _ : st) {
                    if (mask)
                        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, pix().dst, 0, 0, 0, 0, mx, my, bw,
                                                 bh);
                    else
                        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, pix().dst, 0, 0, 0, 0,
                                                 int(k.x), int(k.y), int(k.w), int(k.h));
                }
            });
        }
#endif
    }
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf(
        "\nSide by side, nanoseconds per shape (ratio = peer time / our time; above 1 we are faster)\n");
    std::printf("%-24s %7s %7s %5s %8s %5s %7s %7s | %9s %7s %5s | %7s %7s %5s %9s\n", "case", "raster", "FT",
                "ratio", "FT lines", "ratio", "FT err", "FTl err", "composite", "pixman", "ratio", "fill",
                "cairo", "ratio", "cairo err");
    for (const auto& name : g_order) {
        const Row& r = g_rows[name];
        char fe[16] = "-", fle[16] = "-", ce[16] = "-";
        if (r.ft_err >= 0) std::snprintf(fe, sizeof fe, "%.4f", r.ft_err);
        if (r.ft_lines_err >= 0) std::snprintf(fle, sizeof fle, "%.4f", r.ft_lines_err);
        if (r.cairo_err >= 0) std::snprintf(ce, sizeof ce, "%.4f", r.cairo_err);
        std::printf("%-24s %7s %7s %5s %8s %5s %7s %7s | %9s %7s %5s | %7s %7s %5s %9s\n", name.c_str(),
                    cell(r.ours_raster).c_str(), cell(r.ft).c_str(), ratio(r.ours_raster, r.ft).c_str(),
                    cell(r.ft_lines).c_str(), ratio(r.ours_raster, r.ft_lines).c_str(), fe, fle,
                    cell(r.ours_comp).c_str(), cell(r.pixman).c_str(), ratio(r.ours_comp, r.pixman).c_str(),
                    cell(r.ours_fill).c_str(), cell(r.cairo).c_str(), ratio(r.ours_fill, r.cairo).c_str(),
                    ce);
    }
    std::printf("raster: outline to finished coverage. FT: FT_Outline_Render into 8-bit gray from the same\n"
                "curves (26.6 input; FreeType flattens them more coarsely); FT lines: FreeType fed the very\n"
                "lines our rasteriser draws, so both do the same work at the same flattening.\n"
                "composite: finished coverage onto RGBA pixels (pixman: solid OVER through an a8 mask of our "
                "coverage).\n"
                "fill: both steps (cairo: cairo_fill on an ARGB32 image surface, default antialiasing).\n"
                "err: largest |peer coverage - our exact coverage| over the shape box (FTl: FreeType on our\n"
                "lines, so only its own arithmetic differs); FreeType stores 8 bits and 26.6 points,\n"
                "so 1/510 = 0.0020 is its rounding floor. Rectangles: pixman fills the whole-pixel\n"
                "rectangle without a mask (it has no fractional edges).\n");
    return 0;
}
