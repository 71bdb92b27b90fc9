#include <cstring>
#include <emmintrin.h>

#include "zel/draw/raster.h"
#include "zel/text/ttf.h"

// glyf outlines: simple glyphs decoded into the caller's work buffer and
// walked into lines and quadratic curves on the raster; composites nest
// their components' transforms.
namespace ttf {

namespace {

// The glyph header: numberOfContours, then the box, then the glyph data.
constexpr std::uint64_t GLYPH_X_MIN = 2, GLYPH_Y_MIN = 4, GLYPH_X_MAX = 6, GLYPH_Y_MAX = 8;
constexpr std::uint64_t GLYPH_DATA = 10; // endPtsOfContours, or the first component
// Simple-glyph point flags.
constexpr std::uint32_t ON_CURVE = 0x01, X_SHORT = 0x02, Y_SHORT = 0x04, REPEAT = 0x08;
constexpr std::uint32_t X_SAME_OR_POSITIVE = 0x10, Y_SAME_OR_POSITIVE = 0x20;
// Composite component flags.
constexpr std::uint32_t ARG_1_AND_2_ARE_WORDS = 0x0001, ARGS_ARE_XY_VALUES = 0x0002;
constexpr std::uint32_t HAVE_A_SCALE = 0x0008, MORE_COMPONENTS = 0x0020;
constexpr std::uint32_t HAVE_X_AND_Y_SCALE = 0x0040, HAVE_TWO_BY_TWO = 0x0080;
// Work buffer: a 32-bit end index per contour and three words (x, y, flag)
// per point.
constexpr std::uint64_t WORD_BYTES = 4;
constexpr std::uint64_t POINT_WORDS = 3;

// The glyph transform: origin and scale in device pixels, matrix in font
// units.
struct Xform {
    double ox, oy, scale;
    double a, b, c, d, e, f;
};

// Work spent by one rendering over all its components: a crafted composite
// could otherwise fan out to billions of steps within the depth limit.
struct Budget {
    std::uint32_t components;
    std::uint32_t points;
};

struct Pt {
    double x, y;
};

inline double map_x(const Xform& t, double x, double y) {
    return t.ox + (t.a * x + t.c * y + t.e) * t.scale;
}
inline double map_y(const Xform& t, double x, double y) {
    return t.oy - (t.b * x + t.d * y + t.f) * t.scale;
}

// A point in font units and where it lands on the device: each outline
// point is mapped once, though it ends one piece and starts the next.
struct Mapped {
    Pt p;
    double x, y;
};

inline Mapped mapped(const Xform& t, Pt p) {
    return Mapped{p, map_x(t, p.x, p.y), map_y(t, p.x, p.y)};
}

// Glyphs of up to this many points have every point mapped up front, two
// coordinates a step, into a table on the stack.
constexpr std::uint64_t PREMAPPED_POINTS = 512;

// Points are three words each: x, y, flag.
inline Pt point_at(const std::int32_t* pts, std::uint64_t i) {
    return Pt{double(pts[POINT_WORDS * i]), double(pts[POINT_WORDS * i + 1])};
}
inline bool on_curve(const std::int32_t* pts, std::uint64_t i) {
    return pts[POINT_WORDS * i + 2] & ON_CURVE;
}

// Where a walk's pieces go: the raster, or kept in order in a caller's
// array (more than cap of them marks it overflowed).
struct Target {
    raster::Raster* r;
    raster::Piece* kept;
    std::uint64_t cap, count;
    bool overflowed;
};

// Outline pieces gathered for the raster, handed over a batch at a time.
struct Sink {
    static constexpr std::uint64_t CAPACITY = 64;
    Target* r;
    std::uint64_t n;
    raster::Piece piece[CAPACITY];
    void flush() {
        Target* t = r;
        if (!t->kept) {
            raster::outline(t->r, piece, n);
        } else if (t->overflowed || n > t->cap - t->count) {
            t->overflowed = true;
        } else {
            std::memcpy(t->kept + t->count, piece, n * sizeof piece[0]);
            t->count += n;
        }
        n = 0;
    }
    void add(const Mapped& a, const Mapped& b) {
        if (n == CAPACITY) flush();
        piece[n++] = raster::Piece{a.x, a.y, 0.0, 0.0, b.x, b.y, false};
    }
    void add(const Mapped& a, const Mapped& c, const Mapped& b) {
        if (n == CAPACITY) flush();
        piece[n++] = raster::Piece{a.x, a.y, c.x, c.y, b.x, b.y, true};
    }
};

// Point i where it lands: from the table of mapped points when there is one
// (the same arithmetic, done beforehand), else mapped now.
inline Mapped mapped_point(const Xform& t, const std::int32_t* pts, const double* dev, std::uint64_t i) {
    const Pt p = point_at(pts, i);
    if (dev != nullptr) return Mapped{p, dev[2 * i], dev[2 * i + 1]};
    return mapped(t, p);
}

void emit_contour(Sink* r, const Xform& t, const std::int32_t* pts, const double* dev, std::uint64_t s,
                  std::uint64_t e) {
    if (e < s + 1) return; // fewer than two points
    Pt start;
    std::uint64_t from = s, to = e;
    bool wrap = false;
    if (on_curve(pts, s)) {
        start = point_at(pts, s);
        from = s + 1;
        wrap = true;
    } else if (on_curve(pts, e)) {
        start = point_at(pts, e);
    } else {
        Pt p0 = point_at(pts, s), p1 = point_at(pts, e);
        start = Pt{(p0.x + p1.x) * 0.5, (p0.y + p1.y) * 0.5};
    }
    const Mapped first = wrap               ? mapped_point(t, pts, dev, s)
                         : on_curve(pts, e) ? mapped_point(t, pts, dev, e)
                                            : mapped(t, start);
    Mapped cur = first, ctrl{{0, 0}, 0, 0};
    bool pending = false;
    auto visit = [&](std::uint64_t i) {
        const Mapped p = mapped_point(t, pts, dev, i);
        if (on_curve(pts, i)) {
            if (pending)
                r->add(cur, ctrl, p);
            else
                r->add(cur, p);
            pending = false;
            cur = p;
        } else {
            if (pending) {
                // The implied on-curve point: halfway in font units, then mapped.
                const Mapped m = mapped(t, Pt{(ctrl.p.x + p.p.x) * 0.5, (ctrl.p.y + p.p.y) * 0.5});
                r->add(cur, ctrl, m);
                cur = m;
            }
            ctrl = p;
            pending = true;
        }
    };
    for (std::uint64_t i = from; i <= to; ++i)
        visit(i);
    if (wrap) visit(s);
    if (pending)
        r->add(cur, ctrl, first);
    else
        r->add(cur, first);
}

// The font readers inlined for the decoding loops; out of the image reads 0,
// as read_u8 does.
inline std::uint32_t byte_at(const FontFace* face, std::uint64_t off) {
    return off < face->length ? face->image[off] : 0;
}
inline std::int32_t i16_at(const FontFace* face, std::uint64_t off) {
    const std::uint32_t hi = byte_at(face, off);
    const std::uint32_t lo = off == UINT64_MAX ? 0 : byte_at(face, off + 1);
    return std::int32_t(std::int16_t(std::uint16_t(hi << 8 | lo)));
}

// Flags and coordinates of p points from pos, into pts. Checked: every read
// is bounds-checked (0 past the image); else the caller has made sure that
// all of them, and one byte more, lie inside it.
template <bool Checked>
void decode_points(const FontFace* face, std::uint64_t pos, std::int32_t* pts, std::uint64_t p) {
    const std::uint8_t* img = face->image;
    auto byte = [&](std::uint64_t off) -> std::uint32_t { return Checked ? byte_at(face, off) : img[off]; };
    for (std::uint64_t i = 0; i < p; ++i) {
        std::uint32_t fl = byte(pos++);
        pts[POINT_WORDS * i + 2] = std::int32_t(fl);
        if (fl & REPEAT) {
            std::uint32_t repeat = byte(pos++);
            for (; repeat > 0 && i + 1 < p; --repeat)
                pts[POINT_WORDS * ++i + 2] = std::int32_t(fl);
        }
    }
    // Coordinates are deltas; the running value wraps like the 32-bit
    // integer it is.
    for (int axis = 0; axis < 2; ++axis) {
        const std::uint32_t short_bit = axis == 0 ? X_SHORT : Y_SHORT;
        const std::uint32_t same_bit = axis == 0 ? X_SAME_OR_POSITIVE : Y_SAME_OR_POSITIVE;
        std::uint32_t v = 0;
        for (std::uint64_t i = 0; i < p; ++i) {
            const std::uint32_t fl = std::uint32_t(pts[POINT_WORDS * i + 2]);
            if (Checked) {
                if (fl & short_bit) {
                    std::uint32_t dv = byte(pos++);
                    v = (fl & same_bit) ? v + dv : v - dv;
                } else if (!(fl & same_bit)) {
                    v += std::uint32_t(i16_at(face, pos));
                    pos += 2;
                }
            } else {
                // Without branches: a short delta (one byte, its sign from
                // the same bit), a word, or nothing.
                const std::uint32_t b0 = img[pos], b1 = img[pos + 1];
                const std::uint32_t is_short = (fl & short_bit) ? ~0u : 0u;
                const std::uint32_t is_same = (fl & same_bit) ? ~0u : 0u;
                const std::uint32_t word =
                    std::uint32_t(std::int32_t(std::int16_t(std::uint16_t(b0 << 8 | b1))));
                const std::uint32_t short_delta = (b0 ^ ~is_same) + (~is_same & 1u); // b0 or -b0
                const std::uint32_t delta = (is_short & short_delta) | (~is_short & ~is_same & word);
                v += delta;
                pos += (is_short & 1u) | (~is_short & ~is_same & 2u);
            }
            pts[POINT_WORDS * i + axis] = std::int32_t(v);
        }
    }
}

bool render_simple(const FontFace* face, std::uint64_t g, std::int32_t n, Target* r, std::int32_t* work,
                   std::uint64_t work_bytes, const Xform& t, Budget* budget) {
    if (n == 0) return true;
    std::uint64_t nc = std::uint64_t(n);
    std::uint64_t p = 1 + std::uint64_t(read_u16(face, g + GLYPH_DATA + 2 * (nc - 1)));
    if (outline_work_bytes(nc, p) > work_bytes) return false;
    if (p > MAX_RENDER_POINTS - budget->points) return false;
    budget->points += std::uint32_t(p);

    std::int32_t* ends = work;
    std::int32_t* pts = work + nc;
    for (std::uint64_t i = 0; i < nc; ++i)
        ends[i] = std::int32_t(read_u16(face, g + GLYPH_DATA + 2 * i));

    // The instructions (a length, then its bytes) follow the contour ends.
    std::uint64_t pos = g + GLYPH_DATA + 2 * nc + 2 + read_u16(face, g + GLYPH_DATA + 2 * nc);
    // A point takes at most two bytes of flags and two of each coordinate,
    // and the decoding reads one byte ahead. When all that lies inside the
    // image the reads need no checks.
    if (pos <= face->length && face->length - pos >= 2 && p <= (face->length - pos - 2) / 6)
        decode_points<false>(face, pos, pts, p);
    else
        decode_points<true>(face, pos, pts, p);

    alignas(16) double table[2 * PREMAPPED_POINTS];
    double* dev = nullptr;
    if (p <= PREMAPPED_POINTS) {
        // ox + (a x + c y + e) scale and oy - (b x + d y + f) scale, both
        // lanes at once; subtracting is adding the negation, exactly.
        const __m128d ab = _mm_set_pd(t.b, t.a), cd = _mm_set_pd(t.d, t.c), ef = _mm_set_pd(t.f, t.e);
        const __m128d scale = _mm_set_pd(-t.scale, t.scale);
        const __m128d origin = _mm_set_pd(t.oy, t.ox);
        for (std::uint64_t i = 0; i < p; ++i) {
            const __m128d x = _mm_set1_pd(double(pts[POINT_WORDS * i]));
            const __m128d y = _mm_set1_pd(double(pts[POINT_WORDS * i + 1]));
            const __m128d v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ab, x), _mm_mul_pd(cd, y)), ef);
            _mm_store_pd(table + 2 * i, _mm_add_pd(origin, _mm_mul_pd(v, scale)));
        }
        dev = table;
    }

    Sink sink;
    sink.r = r;
    sink.n = 0;
    std::uint64_t s = 0;
    for (std::uint64_t i = 0; i < nc && !r->overflowed; ++i) {
        std::uint64_t e = std::uint64_t(ends[i]);
        if (e >= s && e < p) emit_contour(&sink, t, pts, dev, s, e);
        s = e + 1;
    }
    sink.flush();
    return true;
}

bool render(FontFace* face, GlyphId id, Target* r, std::int32_t* work, std::uint64_t work_bytes,
            std::uint32_t depth, const Xform& t, Budget* budget);

bool render_composite(FontFace* face, std::uint64_t g, Target* r, std::int32_t* work,
                      std::uint64_t work_bytes, std::uint32_t depth, const Xform& t, Budget* budget) {
    std::uint64_t pos = g + GLYPH_DATA;
    bool all = true;
    std::uint32_t flags = 0;
    do {
        if (budget->components >= MAX_RENDER_COMPONENTS) return false;
        ++budget->components;
        flags = read_u16(face, pos);
        std::uint32_t child = read_u16(face, pos + 2);
        pos += 4;
        double arg1, arg2;
        if (flags & ARG_1_AND_2_ARE_WORDS) {
            arg1 = read_i16(face, pos);
            arg2 = read_i16(face, pos + 2);
            pos += 4;
        } else {
            arg1 = double(std::int8_t(std::uint8_t(read_u8(face, pos))));
            arg2 = double(std::int8_t(std::uint8_t(read_u8(face, pos + 1))));
            pos += 2;
        }
        double xs = 1.0, s01 = 0.0, s10 = 0.0, ys = 1.0;
        if (flags & HAVE_A_SCALE) {
            xs = ys = read_f2dot14(face, pos);
            pos += 2;
        } else if (flags & HAVE_X_AND_Y_SCALE) {
            xs = read_f2dot14(face, pos);
            ys = read_f2dot14(face, pos + 2);
            pos += 4;
        } else if (flags & HAVE_TWO_BY_TWO) {
            xs = read_f2dot14(face, pos);
            s01 = read_f2dot14(face, pos + 2);
            s10 = read_f2dot14(face, pos + 4);
            ys = read_f2dot14(face, pos + 6);
            pos += 8;
        }
        // Point-matching placement is not supported: such a component
        // stays at its own origin.
        double dx = (flags & ARGS_ARE_XY_VALUES) ? arg1 : 0.0;
        double dy = (flags & ARGS_ARE_XY_VALUES) ? arg2 : 0.0;
        Xform ct = t;
        ct.a = xs * t.a + s01 * t.c;
        ct.b = xs * t.b + s01 * t.d;
        ct.c = s10 * t.a + ys * t.c;
        ct.d = s10 * t.b + ys * t.d;
        ct.e = t.e + dx * t.a + dy * t.c;
        ct.f = t.f + dx * t.b + dy * t.d;
        if (!render(face, child, r, work, work_bytes, depth + 1, ct, budget)) {
            all = false;
            // Past the work limits nothing more is drawn, past the kept
            // pieces' array nothing more is kept.
            if (budget->components >= MAX_RENDER_COMPONENTS || budget->points >= MAX_RENDER_POINTS ||
                r->overflowed)
                return false;
        }
    } while (flags & MORE_COMPONENTS);
    return all;
}

bool render(FontFace* face, GlyphId id, Target* r, std::int32_t* work, std::uint64_t work_bytes,
            std::uint32_t depth, const Xform& t, Budget* budget) {
    if (depth > MAX_COMPOSITE_DEPTH) return false;
    // Pieces past the caller's array are not kept: the walk goes no further.
    if (r->overflowed) return false;
    if (id > GLYPH_INDEX_MASK) {
        face = fallback_face(face, id);
        if (face == nullptr) return true;
        id &= GLYPH_INDEX_MASK;
    }
    std::uint64_t g = 0, len = 0;
    if (!glyph_location(face, id, &g, &len)) return true;
    std::int32_t n = read_i16(face, g);
    if (n < 0) return render_composite(face, g, r, work, work_bytes, depth, t, budget);
    return render_simple(face, g, n, r, work, work_bytes, t, budget);
}

} // namespace

std::uint64_t outline_work_bytes(std::uint64_t contours, std::uint64_t points) {
    return WORD_BYTES * contours + WORD_BYTES * POINT_WORDS * points;
}

bool glyph_location(const FontFace* face, std::uint32_t glyph, std::uint64_t* off, std::uint64_t* len) {
    if (face == nullptr || !face->ok || glyph >= face->glyph_count || face->loca_len == 0) return false;
    std::uint64_t start, end;
    if (face->loca_format != 0) {
        start = read_u32(face, face->loca_off + 4 * std::uint64_t(glyph));
        end = read_u32(face, face->loca_off + 4 * std::uint64_t(glyph) + 4);
    } else {
        start = 2 * std::uint64_t(read_u16(face, face->loca_off + 2 * std::uint64_t(glyph)));
        end = 2 * std::uint64_t(read_u16(face, face->loca_off + 2 * std::uint64_t(glyph) + 2));
    }
    if (start >= end) return false;
    *off = face->glyf_off + start;
    *len = end - start;
    return true;
}

bool glyph_box(const FontFace* face, GlyphId glyph, std::int32_t* x_min, std::int32_t* y_min,
               std::int32_t* x_max, std::int32_t* y_max) {
    if (face == nullptr) return false;
    if (glyph > GLYPH_INDEX_MASK) {
        face = fallback_face(face, glyph);
        if (face == nullptr) return false;
        glyph &= GLYPH_INDEX_MASK;
    }
    std::uint64_t g = 0, len = 0;
    if (!glyph_location(face, glyph, &g, &len)) return false;
    *x_min = read_i16(face, g + GLYPH_X_MIN);
    *y_min = read_i16(face, g + GLYPH_Y_MIN);
    *x_max = read_i16(face, g + GLYPH_X_MAX);
    *y_max = read_i16(face, g + GLYPH_Y_MAX);
    return true;
}

namespace {

bool walk(FontFace* face, GlyphId id, Target* target, std::uint8_t* scratch, std::uint64_t scratch_bytes,
          std::uint32_t depth, const Xform& t) {
    // The work buffer holds 32-bit words: skip to the first aligned byte.
    std::uintptr_t addr = reinterpret_cast<std::uintptr_t>(scratch);
    std::uint64_t skip = (WORD_BYTES - addr % WORD_BYTES) % WORD_BYTES;
    if (scratch == nullptr || scratch_bytes < skip) scratch_bytes = skip = 0;
    auto* work = reinterpret_cast<std::int32_t*>(scratch + skip);
    Budget budget{0, 0};
    return render(face, id, target, work, scratch_bytes - skip, depth, t, &budget);
}

} // namespace

bool render_glyph(FontFace* face, GlyphId id, raster::Raster* r, std::uint8_t* scratch,
                  std::uint64_t scratch_bytes, std::uint32_t depth, double ox, double oy, double scale,
                  double a, double b, double c, double d, double e, double f) {
    if (face == nullptr || r == nullptr) return false;
    Target target{r, nullptr, 0, 0, false};
    return walk(face, id, &target, scratch, scratch_bytes, depth, Xform{ox, oy, scale, a, b, c, d, e, f});
}

bool outline_pieces(FontFace* face, GlyphId id, std::uint8_t* scratch, std::uint64_t scratch_bytes,
                    double scale, double a, double b, double c, double d, double e, double f,
                    raster::Piece* out, std::uint64_t cap, std::uint64_t* n) {
    *n = 0;
    if (face == nullptr) return true;
    Target target{nullptr, out, cap, 0, false};
    walk(face, id, &target, scratch, scratch_bytes, 0, Xform{0.0, 0.0, scale, a, b, c, d, e, f});
    *n = target.count;
    return !target.overflowed;
}

bool render_glyph_scaled(FontFace* face, GlyphId id, raster::Raster* r, std::uint8_t* scratch,
                         std::uint64_t scratch_bytes, std::uint32_t depth, double ox, double oy,
                         double scale) {
    return render_glyph(face, id, r, scratch, scratch_bytes, depth, ox, oy, scale, 1, 0, 0, 1, 0, 0);
}

} // namespace ttf
