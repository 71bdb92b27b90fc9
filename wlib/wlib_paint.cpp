// The software painter: integer drawing straight into the paint strip. Every
// write passes the clipped writer; loops over a shape are first cut to the
// area the writer would accept, so a huge (wrapped) size costs nothing.
#include <cstring>

#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "wlib/wlib.h"

namespace wlib {
namespace {

// The area writes may touch: the clip rectangle within the strip's width
// and rows. Empty (x0 == x1) when there is no strip.
struct Area {
    u32* px;
    u64 stride, origin;
    u64 x0, x1, y0, y1;
};

u64 at_least_0(i64 v) {
    return v < 0 ? 0 : u64(v);
}

Area writable() {
    Area a{};
    a.px = screen::strip_pixels();
    if (!a.px || screen::strip_stride() <= 0 || screen::strip_rows() <= 0) return a;
    a.stride = u64(screen::strip_stride());
    a.origin = at_least_0(screen::strip_origin_row());
    u64 rows = u64(screen::strip_rows());
    a.x0 = at_least_0(screen::clip_x0());
    a.x1 = at_least_0(screen::clip_x1());
    if (a.x1 > a.stride) a.x1 = a.stride;
    a.y0 = at_least_0(screen::clip_y0());
    a.y1 = at_least_0(screen::clip_y1());
    if (a.y0 < a.origin) a.y0 = a.origin;
    if (a.y1 > a.origin + rows) a.y1 = a.origin + rows;
    if (a.x0 > a.x1) a.x0 = a.x1;
    if (a.y0 > a.y1) a.y0 = a.y1;
    return a;
}

// The steps i in [0, n) for which start + i (wrapping like the unsigned
// coordinates) lies in [lo, hi): one run [*i0, *i1).
void span(u64 start, u64 n, u64 lo, u64 hi, u64* i0, u64* i1) {
    *i0 = *i1 = 0;
    if (lo >= hi || n == 0) return;
    u64 first;
    if (start >= lo && start < hi) {
        first = 0;
    } else {
        first = lo - start; // forward distance to lo, wrapping
        if (first >= n) return;
    }
    u64 room = hi - (start + first); // start + first lies in [lo, hi)
    u64 last = (n - first > room) ? first + room : n;
    *i0 = first;
    *i1 = last;
}

void store(const Area& a, u64 x, u64 y, u32 word) {
    a.px[(y - a.origin) * a.stride + x] = word;
}

void blend_at(u64 x, u64 y, u32 colour, u64 alpha) {
    put_pixel(x, y, blend(get_pixel(x, y), colour, alpha));
}

// Blends a run of pixels along one row with alpha.
void blend_hrun(u64 x, u64 y, u64 n, u32 colour, u64 alpha) {
    Area a = writable();
    if (y < a.y0 || y >= a.y1) return;
    u64 i0, i1;
    span(x, n, a.x0, a.x1, &i0, &i1);
    for (u64 i = i0; i < i1; ++i)
        blend_at(x + i, y, colour, alpha);
}

void blend_vrun(u64 x, u64 y, u64 n, u32 colour, u64 alpha) {
    Area a = writable();
    if (x < a.x0 || x >= a.x1) return;
    u64 i0, i1;
    span(y, n, a.y0, a.y1, &i0, &i1);
    for (u64 i = i0; i < i1; ++i)
        blend_at(x, y + i, colour, alpha);
}

// The steps i in [0, r) at which a corner pixel, start + i at the near end
// or start + len - 1 - i at the far end, lies in [lo, hi): the run that
// holds both ends' runs.
void corner_steps(u64 start, u64 len, u64 r, u64 lo, u64 hi, u64* s0, u64* s1) {
    u64 a0, a1, b0, b1;
    span(start, r, lo, hi, &a0, &a1);
    span(start + len - r, r, lo, hi, &b0, &b1); // far-end step r - 1 - k
    const u64 c0 = b1 > b0 ? r - b1 : 0, c1 = b1 > b0 ? r - b0 : 0;
    if (a1 <= a0) {
        *s0 = c0, *s1 = c1;
    } else if (c1 <= c0) {
        *s0 = a0, *s1 = a1;
    } else {
        *s0 = a0 < c0 ? a0 : c0;
        *s1 = a1 > c1 ? a1 : c1;
    }
}

// Blends the four mirrored corner pixels of a box with the coverage that
// cov(a, b) gives for the pixel a, b whole pixels from the corner centre.
// Only the steps that reach the writable area are visited.
template <typename Cov> void corners(u64 x, u64 y, u64 w, u64 h, u64 r, u32 colour, Cov cov) {
    const Area area = writable();
    u64 i0, i1, j0, j1;
    corner_steps(y, h, r, area.y0, area.y1, &i0, &i1);
    corner_steps(x, w, r, area.x0, area.x1, &j0, &j1);
    for (u64 i = i0; i < i1; ++i) {
        for (u64 j = j0; j < j1; ++j) {
            u64 c = cov(r - 1 - j, r - 1 - i);
            if (c == 0) continue;
            blend_at(x + j, y + i, colour, c);
            blend_at(x + w - 1 - j, y + i, colour, c);
            blend_at(x + j, y + h - 1 - i, colour, c);
            blend_at(x + w - 1 - j, y + h - 1 - i, colour, c);
        }
    }
}

bool marks_wanted() {
    return theme::window_opacity() < 100 && !wm::strut_reserved();
}

} // namespace

// ---- pixels ----------------------------------------------------------------

void clip_steps(u64 start, u64 n, bool rows, u64* i0, u64* i1) {
    const Area a = writable();
    if (rows)
        span(start, n, a.y0, a.y1, i0, i1);
    else
        span(start, n, a.x0, a.x1, i0, i1);
}

void put_pixel(u64 x, u64 y, u32 word) {
    Area a = writable();
    if (x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1) store(a, x, y, word);
}

u32 get_pixel(u64 x, u64 y) {
    u32* px = screen::strip_pixels();
    if (!px) return 0;
    u64 stride = at_least_0(screen::strip_stride());
    u64 origin = at_least_0(screen::strip_origin_row());
    u64 rows = at_least_0(screen::strip_rows());
    if (x >= stride || y < origin || y - origin >= rows) return 0;
    return px[(y - origin) * stride + x];
}

u64 mix_channel(u64 src, u64 dst, u64 alpha) {
    return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

u32 blend(u32 dst, u32 src, u64 alpha) {
    if (alpha == 0) return dst;
    if (alpha >= 255) return src;
    u64 r = mix_channel((src >> 16) & 0xFF, (dst >> 16) & 0xFF, alpha);
    u64 g = mix_channel((src >> 8) & 0xFF, (dst >> 8) & 0xFF, alpha);
    u64 b = mix_channel(src & 0xFF, dst & 0xFF, alpha);
    return u32(r << 16 | g << 8 | b);
}

// ---- coverage --------------------------------------------------------------

u64 radius_cap(u64 r, u64 w, u64 h) {
    if (r > MAX_RADIUS) r = MAX_RADIUS;
    if (2 * r > w) r = w / 2;
    if (2 * r > h) r = h / 2;
    return r;
}

u64 disc_coverage(u64 px, u64 py, u64 cx, u64 cy, u64 r) {
    if (r == 0) return 255;
    // Held far below the point where eighths squared would overflow.
    constexpr u64 LIMIT = u64(1) << 56;
    auto held = [](u64 v) { return v > LIMIT ? LIMIT : v; };
    using i128 = __int128;
    i128 ex = i128(held(cx)) * 8, ey = i128(held(cy)) * 8, er = i128(held(r)) * 8;
    u64 count = 0;
    for (int t = 1; t < 8; t += 2) {
        for (int s = 1; s < 8; s += 2) {
            i128 dx = i128(held(px)) * 8 + s - ex;
            i128 dy = i128(held(py)) * 8 + t - ey;
            if (dx * dx + dy * dy <= er * er) ++count;
        }
    }
    return (count * 255) >> 4;
}

u64 corner_coverage(u64 a, u64 b, u64 r) {
    if (r == 0) return 255;
    // a or b at r or beyond lies outside the circle (and squares stay small).
    if (a >= r || b >= r) return 0;
    if ((a + 1) * (a + 1) + (b + 1) * (b + 1) <= r * r) return 255;
    if (a * a + b * b >= r * r) return 0;
    return disc_coverage(r - 1 - a, r - 1 - b, r, r, r);
}

// ---- shapes ----------------------------------------------------------------

void soft_fill_rect(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    if (w == 0 || h == 0) return;
    Area a = writable();
    u64 i0, i1, k0, k1;
    span(x, w, a.x0, a.x1, &i0, &i1);
    span(y, h, a.y0, a.y1, &k0, &k1);
    if (i0 >= i1 || k0 >= k1) return;
    // The first row doubles itself and the others copy it: a band as wide
    // and tall as a resize makes a window costs a copy per row, not a
    // store per pixel.
    // Indexes are worked out whole before they meet the pointer, as in
    // store(): x + i0 wraps round to the clipped column when x is "negative".
    const u64 n = i1 - i0;
    auto row_at = [&](u64 k) { return a.px + ((y + k - a.origin) * a.stride + (x + i0)); };
    u32* first = row_at(k0);
    first[0] = colour;
    for (u64 done = 1; done < n;) {
        const u64 more = done < n - done ? done : n - done;
        std::memcpy(first + done, first, more * sizeof(u32));
        done += more;
    }
    for (u64 k = k0 + 1; k < k1; ++k)
        std::memcpy(row_at(k), first, n * sizeof(u32));
}

void soft_hline(u64 x, u64 y, u64 length, u32 colour) {
    soft_fill_rect(x, y, length, 1, colour);
}
void soft_vline(u64 x, u64 y, u64 length, u32 colour) {
    soft_fill_rect(x, y, 1, length, colour);
}

void soft_rect_outline(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    if (w < 2 || h < 2) return;
    soft_hline(x, y, w, colour);
    soft_hline(x, y + h - 1, w, colour);
    soft_vline(x, y, h, colour);
    soft_vline(x + w - 1, y, h, colour);
}

void soft_round_rect(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 colour) {
    if (w == 0 || h == 0) return;
    u64 r = radius_cap(radius, w, h);
    if (r == 0) {
        soft_fill_rect(x, y, w, h, colour);
        return;
    }
    soft_fill_rect(x, y + r, w, h - 2 * r, colour);
    soft_fill_rect(x + r, y, w - 2 * r, r, colour);
    soft_fill_rect(x + r, y + h - r, w - 2 * r, r, colour);
    corners(x, y, w, h, r, colour, [r](u64 a, u64 b) { return corner_coverage(a, b, r); });
}

void soft_round_rect_bordered(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 bw, u32 border_colour,
                              u32 fill_colour) {
    if (w < 2 || h < 2 || bw == 0) return;
    if (radius == 0 && bw == 1) {
        soft_fill_rect(x + 1, y + 1, w - 2, h - 2, fill_colour);
        soft_rect_outline(x, y, w, h, border_colour);
        return;
    }
    if (2 * bw >= w || 2 * bw >= h) bw = 1;
    // The inner shape follows the radius the outer one really draws with.
    u64 r = radius_cap(radius, w, h);
    soft_round_rect(x, y, w, h, r, border_colour);
    soft_round_rect(x + bw, y + bw, w - 2 * bw, h - 2 * bw, r > bw ? r - bw : 0, fill_colour);
}

void soft_round_ring(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 t, u32 colour) {
    if (w < 2 || h < 2 || t == 0) return;
    u64 r = radius_cap(radius, w, h);
    if (r == 0) {
        for (u64 i = 0; i < t && 2 * i < w && 2 * i < h; ++i)
            soft_rect_outline(x + i, y + i, w - 2 * i, h - 2 * i, colour);
        return;
    }
    soft_fill_rect(x + r, y, w - 2 * r, t, colour);
    soft_fill_rect(x + r, y + h - t, w - 2 * r, t, colour);
    soft_fill_rect(x, y + r, t, h - 2 * r, colour);
    soft_fill_rect(x + w - t, y + r, t, h - 2 * r, colour);
    u64 g = r > t ? r - t : 0;
    corners(x, y, w, h, r, colour, [r, g](u64 a, u64 b) {
        u64 outer = corner_coverage(a, b, r);
        u64 inner = g > 0 ? corner_coverage(a, b, g) : 0;
        return outer > inner ? outer - inner : 0;
    });
}

void soft_shadow_ring(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 colour, u64 alpha) {
    if (w < 2 || h < 2 || alpha == 0) return;
    u64 r = radius_cap(radius, w, h);
    blend_hrun(x + r, y, w - 2 * r, colour, alpha);
    blend_hrun(x + r, y + h - 1, w - 2 * r, colour, alpha);
    blend_vrun(x, y + r, h - 2 * r, colour, alpha);
    blend_vrun(x + w - 1, y + r, h - 2 * r, colour, alpha);
    if (r == 0) return;
    u64 m = r > 1 ? r - 1 : 0;
    corners(x, y, w, h, r, colour, [r, m, alpha](u64 a, u64 b) -> u64 {
        u64 outer = corner_coverage(a, b, r);
        u64 inner = m > 0 ? corner_coverage(a, b, m) : 0;
        if (outer <= inner) return 0;
        return alpha * (outer - inner) / 255;
    });
}

void soft_shadow(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 percent, u64 n, u32 colour) {
    if (percent == 0 || n == 0 || w == 0 || h == 0) return;
    u64 A = percent * 255 / 100;
    for (u64 g = n; g >= 1; --g) {
        u64 alpha = A * (n + 1 - g) / (n + 1);
        if (alpha == 0) continue;
        // Grown by g and moved one pixel down; what falls left of or above
        // 0 is cut off the size.
        u64 left = x, cut_x = 0;
        if (x >= g)
            left = x - g;
        else
            left = 0, cut_x = g - x;
        u64 top = y + 1, cut_y = 0;
        if (top >= g)
            top -= g;
        else
            cut_y = g - top, top = 0;
        u64 gw = w + 2 * g, gh = h + 2 * g;
        gw = gw > cut_x ? gw - cut_x : 0;
        gh = gh > cut_y ? gh - cut_y : 0;
        soft_shadow_ring(left, top, gw, gh, radius + g, colour, alpha);
    }
}

void soft_divider(u64 x, u64 y, u64 length, u32 colour) {
    u64 p = theme::metric(theme::M_DIVIDER);
    if (p == 0) return;
    if (p >= 100) {
        soft_hline(x, y, length, colour);
        return;
    }
    blend_hrun(x, y, length, colour, p * 255 / 100);
}

// ---- text marks ------------------------------------------------------------

void mark_rect(u64 x, u64 y, u64 w, u64 h) {
    if (w == 0 || h == 0 || !marks_wanted()) return;
    Area a = writable();
    u64 i0, i1, k0, k1;
    span(x, w, a.x0, a.x1, &i0, &i1);
    span(y, h, a.y0, a.y1, &k0, &k1);
    for (u64 k = k0; k < k1; ++k)
        for (u64 i = i0; i < i1; ++i)
            put_pixel(x + i, y + k, (get_pixel(x + i, y + k) & 0x00FFFFFF) | TEXT_MARK);
}

void mark_text(u64 x, u64 y, u64 w, u64 h) {
    if (w == 0 || h == 0 || !marks_wanted()) return;
    Area a = writable();
    if (a.x0 == a.x1 || a.y0 == a.y1) return;
    u32 sample = get_pixel(x, y) & 0x00FFFFFF;
    // Only text pixels within two of the writable area can mark a pixel in
    // it, so the scan stops there; marking never changes a colour part, so
    // the order of the scan does not matter.
    u64 i0, i1, k0, k1;
    span(x, w, a.x0 >= 2 ? a.x0 - 2 : 0, a.x1 + 2, &i0, &i1);
    span(y, h, a.y0 >= 2 ? a.y0 - 2 : 0, a.y1 + 2, &k0, &k1);
    for (u64 k = k0; k < k1; ++k) {
        for (u64 i = i0; i < i1; ++i) {
            u64 px = x + i, py = y + k;
            if ((get_pixel(px, py) & 0x00FFFFFF) == sample) continue;
            for (u64 dy = 0; dy < 5; ++dy) {
                if (py + dy < 2) continue;
                u64 qy = py + dy - 2;
                for (u64 dx = 0; dx < 5; ++dx) {
                    if (px + dx < 2) continue;
                    u64 qx = px + dx - 2;
                    u32 word = get_pixel(qx, qy);
                    if ((word >> 24) != 1) put_pixel(qx, qy, (word & 0x00FFFFFF) | TEXT_MARK);
                }
            }
        }
    }
}

} // namespace wlib
