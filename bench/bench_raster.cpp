// The rasteriser alone beside FreeType's smooth rasteriser: an outline in,
// every coverage value of the shape's box written. Ours adds the pieces and
// finishes, then reads every row, which writes the long stretches of one
// value that finishing leaves unwritten (its coverage is in doubles, kept
// for the compositor); FreeType's FT_Outline_Render writes its 8-bit gray
// bitmap over the same box.
//
// Two FreeType columns: "FreeType" is fed the curves themselves (26.6
// points) and flattens them its own way, splitting each curve into 2^k
// lines until it strays under about 1/16 px from them; ours flattens a
// quadratic or cubic into n = floor(sqrt(3.5 L) + 1) lines (L the control
// polygon's length in px), which keeps a quadratic within 1/14 px.
// "FreeType lines" is fed the very lines our rasteriser draws, so both do
// the same work at the same flattening. A second table gives the largest
// difference of each FreeType bitmap from our exact coverage.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_shapes.h"
#include "compare.h"
#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"
#include "zel/draw/raster_band.h"

#ifdef HAVE_FREETYPE2
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace {

using namespace benchshapes;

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

struct Case {
    std::string name;
    Path path;
    bool round_rect; // ours adds it as the painter does, with its banded finish
    double x, y, w, h, r;
    double bx0, by0, bx1, by1; // bounds of the path
};

// ---- ours ----

constexpr int CW = 2048, CH = 256; // every shape lies inside this canvas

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

// Lines and quadratics go to the rasteriser in batches, as glyph outlines
// do; cubics one by one. The batch keeps its storage from call to call, as
// the glyph renderer's does (FreeType is handed its outline built).
void add_path(raster::Raster* r, const Path& path) {
    static std::vector<raster::Piece> batch;
    batch.clear();
    auto flush = [&] {
        raster::outline(r, batch.data(), batch.size());
        batch.clear();
    };
    auto line = [&](double x0, double y0, double x1, double y1) {
        batch.push_back(raster::Piece{x0, y0, 0, 0, x1, y1, false});
    };
    double sx = 0, sy = 0, cx = 0, cy = 0;
    for (const auto& c : path) {
        switch (c.kind) {
        case Cmd::MOVE:
            if (cx != sx || cy != sy) line(cx, cy, sx, sy);
            sx = cx = c.p[0], sy = cy = c.p[1];
            break;
        case Cmd::LINE:
            line(cx, cy, c.p[0], c.p[1]), cx = c.p[0], cy = c.p[1];
            break;
        case Cmd::QUAD:
            batch.push_back(raster::Piece{cx, cy, c.p[0], c.p[1], c.p[2], c.p[3], true});
            cx = c.p[2], cy = c.p[3];
            break;
        case Cmd::CUBIC:
            flush();
            raster::cubic(r, cx, cy, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
            cx = c.p[4], cy = c.p[5];
            break;
        case Cmd::CLOSE:
            if (cx != sx || cy != sy) line(cx, cy, sx, sy);
            cx = sx, cy = sy;
            break;
        }
    }
    flush();
}

// Outline in, finished coverage out.
bool ours_raster(const Case& k, double* ox, double* oy) {
    Ours& o = ours();
    raster::Raster* r = &o.p.shape_raster;
    if (!painter::begin_shape(&o.p, ox, oy, k.bx0, k.by0, k.bx1 - k.bx0, k.by1 - k.by0, 1)) return false;
    if (k.round_rect) {
        painter::add_round_rect(r, k.x, k.y, k.w, k.h, k.r);
        std::uint64_t a, b;
        painter::round_rect_band(&a, &b, k.x, k.y, k.w, k.h, k.r, *oy);
        raster::finish_band_trusted(r, a, b);
    } else {
        add_path(r, k.path);
        raster::finish(r);
    }
    return true;
}

// And every coverage value it left unwritten written: each row read once.
// (Rows of a band of identical rows read their one source row.)
volatile double g_sink;
void ours_written(const Case& k) {
    double ox, oy;
    if (!ours_raster(k, &ox, &oy)) return;
    raster::Raster* r = &ours().p.shape_raster;
    const std::uint64_t w = raster::width(r), h = raster::height(r);
    double sum = 0;
    for (std::uint64_t y = 0; y < h; ++y)
        sum += raster::row(r, y)[w / 2];
    g_sink = sum;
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

// ---- harness ----

std::vector<Case> cases() {
    std::vector<Case> out;
    auto rr = [&](const char* name, double x, double y, double w, double h, double r) {
        Case k{};
        k.name = name;
        round_rect_path(k.path, x, y, w, h, r);
        k.round_rect = true;
        k.x = x, k.y = y, k.w = w, k.h = h, k.r = r;
        out.push_back(k);
    };
    auto shape = [&](const char* name, Path p) {
        Case k{};
        k.name = name;
        k.path = p;
        out.push_back(k);
    };
    rr("rrect 40x40 r8", 10.25, 7.625, 40, 40, 8);
    rr("rrect 200x32 r16", 10.375, 20.75, 200, 32, 16);
    rr("rrect 1920x48 r12", 20.5, 30.25, 1920, 48, 12);
    rr("disc 24", 60.125, 10.375, 24, 24, 12);
    shape("polygon 50 edges", polygon50(30.375, 40.625));
    shape("glyph 12px", glyph(100.25, 50.375, 12));
    shape("glyph 16px", glyph(100.5, 50.125, 16));
    shape("glyph 24px", glyph(140.625, 50.125, 24));
    shape("glyph 48px", glyph(140.375, 50.75, 48));
    for (Case& k : out)
        bounds(k.path, &k.bx0, &k.by0, &k.bx1, &k.by1);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    const std::vector<Case> all = cases();
#ifdef HAVE_FREETYPE2
    benchcmp::Table t("Rasterise one shape: outline in, every coverage value of its box written",
                      {"ours", "FreeType", "FreeType lines"});
    std::vector<std::string> errors;
    for (const Case& k : all) {
        double ox = 0, oy = 0;
        if (!ours_raster(k, &ox, &oy)) continue;
        raster::Raster* r = &ours().p.shape_raster;
        const int bw = int(raster::width(r)), bh = int(raster::height(r));
        std::vector<double> exact(std::size_t(bw) * std::size_t(bh));
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                exact[std::size_t(y) * std::size_t(bw) + std::size_t(x)] =
                    raster::coverage_at(r, std::uint64_t(x), std::uint64_t(y));
        Ft curves, lines;
        ft_prepare(curves, k.path);
        ft_prepare(lines, flattened(k.path));
        auto worst = [&](Ft& f) {
            ft_render(f);
            double e = 0;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x)
                    e = std::max(e, std::fabs(ft_at(f, int(ox) + x, int(oy) + y) -
                                              exact[std::size_t(y) * std::size_t(bw) + std::size_t(x)]));
            return e;
        };
        char line[160];
        std::snprintf(line, sizeof line, "%-20s %9.4f %15.4f", k.name.c_str(), worst(curves), worst(lines));
        errors.push_back(line);
        t.row(k.name, benchcmp::compare(
                          {[&] { ours_written(k); }, [&] { ft_render(curves); }, [&] { ft_render(lines); }}));
        FT_Outline_Done(curves.lib, &curves.outline);
        FT_Outline_Done(lines.lib, &lines.outline);
        FT_Done_FreeType(curves.lib);
        FT_Done_FreeType(lines.lib);
    }
    t.print();
    std::printf(
        "\nLargest |FreeType coverage - our exact coverage| over the box (8 bits and 26.6 points make\n"
        "1/510 = 0.0020 FreeType's rounding floor; \"lines\": fed our lines, only its arithmetic differs)\n");
    std::printf("%-20s %9s %15s\n", "case", "FreeType", "FreeType lines");
    for (const std::string& l : errors)
        std::printf("%s\n", l.c_str());
#else
    benchcmp::Table t(
        "Rasterise one shape: outline in, every coverage value of its box written (FreeType not built)",
        {"ours"});
    for (const Case& k : all)
        t.row(k.name, benchcmp::compare({[&] { ours_written(k); }}));
    t.print();
#endif
    return 0;
}
