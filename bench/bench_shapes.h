// The outlines the drawing benchmarks share: one path record every
// implementation reads, rounded rectangles, quadratic ellipses, a
// glyph-like outline and a 50-edge polygon, and a path's bounds.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "zel/draw/painter.h"

namespace benchshapes {

// One outline, shared by every implementation.
struct Cmd {
    enum Kind { MOVE, LINE, QUAD, CUBIC, CLOSE } kind;
    double p[6];
};
using Path = std::vector<Cmd>;

inline void round_rect_path(Path& p, double x, double y, double w, double h, double r) {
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
inline void quad_ellipse(Path& p, double cx, double cy, double rx, double ry, bool reverse) {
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
inline Path glyph(double x, double y, double size) {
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

inline Path polygon50(double x, double y) {
    Path p;
    for (int i = 0; i < 50; ++i) {
        double a = i * 2 * M_PI / 50, r = i % 2 ? 45 : 30 + 12 * std::sin(i * 1.7);
        Cmd c{i ? Cmd::LINE : Cmd::MOVE, {x + 50 + r * std::cos(a), y + 50 + r * std::sin(a)}};
        p.push_back(c);
    }
    p.push_back({Cmd::CLOSE, {}});
    return p;
}

inline void bounds(const Path& p, double* x0, double* y0, double* x1, double* y1) {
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

} // namespace benchshapes
