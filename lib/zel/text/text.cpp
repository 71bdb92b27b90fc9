// Text styles, measuring and the gamma correction; drawing and wrapping
// live beside this file in zel/text/ and share the module state below.
#include "zel/text/text.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "runtime/rt.h"
#include "sys/utf8.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"
#include "zel/text/glyph.h"
#include "zel/text/shape.h"
#include "zel/text/text_state.h"
#include "zel/text/textcache.h"
#include "zel/text/ttf.h"
#include "zel/text/unidata.h"

namespace text {

State g_text{
    DEFAULT_GAMMA, DEFAULT_CONTRAST, nullptr, false, {}, {}, {}, {}, nullptr, false, {}, {}, nullptr, 0};

namespace {

const std::uint8_t* bytes_of(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}

std::uint32_t decode(const char* text, std::uint64_t len, std::uint64_t pos, std::uint64_t* n) {
    return painter::utf8_decode(bytes_of(text), len, pos, n);
}

bool loaded(const painter::Painter* p) {
    return ttf::face_is_loaded(painter::font(p));
}

// A power of 0 or less is 0.
double power(double x, double e) {
    return x > 0.0 ? std::pow(x, e) : 0.0;
}

KernMemo& kern_entry(ttf::FontFace* f, std::uint32_t cp, std::uint32_t next) {
    const std::uint64_t h = (std::uint64_t(cp) * 0x9E3779B97F4A7C15ull) ^
                            (std::uint64_t(next) * 0xC2B2AE3D27D4EB4Full) ^
                            std::uint64_t(reinterpret_cast<std::uintptr_t>(f));
    // Two slots a key, the newer first: a pair that meets another's slot in
    // the same label keeps its place beside it.
    KernMemo* m = g_text.kern_memo + ((h ^ (h >> 29)) & (KERN_MEMO_SLOTS - 2));
    for (int k = 0; k < 2; ++k)
        if (m[k].face == f && m[k].image == f->image && m[k].serial == f->serial && m[k].left == cp &&
            m[k].right == next)
            return m[k];
    m[1] = m[0];
    const std::int32_t k = ttf::kern_glyphs(f, ttf::glyph_index(f, cp), ttf::glyph_index(f, next));
    m[0] = KernMemo{f, f->image, cp, next, k, f->serial, 0.0, 0.0};
    return m[0];
}

// Truncation toward zero of v + 0.5: the rounding of pen positions.
double round_pen(double v) {
    return double(geom::sat_i64(v + 0.5));
}

} // namespace

// ---- style ----

bool size_usable(double size) {
    return std::isfinite(size) && size > 0.0;
}

TextStyle style_init(double size) {
    TextStyle s{};
    s.size = size;
    s.kerning = 1;
    s.weight = NORMAL_WEIGHT;
    return s;
}

TextStyle style_with_letter_spacing(const TextStyle* s, double px) {
    TextStyle c = *s;
    c.letter_spacing = px;
    return c;
}

TextStyle style_with_word_spacing(const TextStyle* s, double px) {
    TextStyle c = *s;
    c.word_spacing = px;
    return c;
}

TextStyle style_with_line_height(const TextStyle* s, double px) {
    TextStyle c = *s;
    c.line_height = px;
    return c;
}

TextStyle style_with_kerning(const TextStyle* s, std::uint64_t on) {
    TextStyle c = *s;
    c.kerning = on != 0 ? 1 : 0;
    return c;
}

TextStyle style_with_weight(const TextStyle* s, std::uint64_t weight) {
    TextStyle c = *s;
    c.weight = weight;
    return c;
}

TextStyle style_with_italic(const TextStyle* s, std::uint64_t flag) {
    TextStyle c = *s;
    c.italic = flag;
    return c;
}

TextStyle style_with_direction(const TextStyle* s, std::uint32_t direction) {
    TextStyle c = *s;
    c.direction = direction;
    return c;
}

TextStyle style_with_outline(const TextStyle* s, std::uint32_t colour, double width) {
    TextStyle c = *s;
    c.outline_colour = colour;
    c.outline_width = width;
    c.outline_on = 1;
    return c;
}

TextStyle style_with_shadow(const TextStyle* s, std::uint32_t colour, double dx, double dy) {
    TextStyle c = *s;
    c.shadow_colour = colour;
    c.shadow_dx = dx;
    c.shadow_dy = dy;
    c.shadow_on = 1;
    return c;
}

TextStyle style_with_gradient(const TextStyle* s, std::uint32_t colour) {
    TextStyle c = *s;
    c.gradient_colour = colour;
    c.gradient_on = 1;
    return c;
}

// ---- measuring ----

double line_height(painter::Painter* p, const TextStyle* s) {
    if (!size_usable(s->size)) return 0.0;
    if (s->line_height > 0.0) return s->line_height;
    ttf::FontFace* f = painter::font(p);
    return ttf::ascent_px(f, s->size) + ttf::descent_px(f, s->size);
}

namespace {

// Whether pairs of this style are kerned in this face (its size usable).
bool kerns(ttf::FontFace* f, const TextStyle* s) {
    return s->kerning == 1 && size_usable(s->size) && ttf::face_is_loaded(f) && ttf::has_kerning(f);
}

// The pixels of a kerned pair as the font engine's kern_px gives them.
double kern_px(ttf::FontFace* f, double size, std::uint32_t cp, std::uint32_t next) {
    KernMemo& m = kern_entry(f, cp, next);
    if (m.size != size) {
        m.px = double(m.units) * size / double(f->upem);
        m.size = size;
    }
    return m.px;
}

// A character's own advance a with the style's spacing and, where the
// pair is kerned, its kerning.
double spaced(ttf::FontFace* f, const TextStyle* s, bool kerned, double a, std::uint32_t cp,
              std::uint32_t next) {
    if (cp == 0x20) a += s->word_spacing;
    if (next != 0) a += (kerned ? kern_px(f, s->size, cp, next) : 0.0) + s->letter_spacing;
    return a;
}

// advance() in a loaded face, whether it kerns already known.
double loaded_advance(ttf::FontFace* f, const TextStyle* s, bool kerned, std::uint32_t cp,
                      std::uint32_t next) {
    AdvanceMemo& m = g_text.advance_memo[cp & (ADVANCE_MEMO_SLOTS - 1)];
    if (m.face != f || m.image != f->image || m.cp != cp || m.size != s->size)
        m = AdvanceMemo{f, f->image, cp, s->size, ttf::advance_px(f, cp, s->size)};
    return spaced(f, s, kerned, m.px, cp, next);
}

} // namespace

double kern(painter::Painter* p, const TextStyle* s, std::uint32_t cp, std::uint32_t next) {
    ttf::FontFace* f = painter::font(p);
    return kerns(f, s) ? kern_px(f, s->size, cp, next) : 0.0;
}

std::int32_t kern_units(ttf::FontFace* f, std::uint32_t cp, std::uint32_t next) {
    if (!f || !ttf::has_kerning(f)) return 0;
    return kern_entry(f, cp, next).units;
}

double advance(painter::Painter* p, const TextStyle* s, std::uint32_t cp, std::uint32_t next) {
    if (!size_usable(s->size)) return 0.0;
    ttf::FontFace* f = painter::font(p);
    if (ttf::face_is_loaded(f)) return loaded_advance(f, s, kerns(f, s), cp, next);
    // A face that is not loaded kerns nothing.
    return spaced(f, s, false, ttf::advance_px(f, cp, s->size), cp, next);
}

std::uint32_t next_code_point(const char* text, std::uint64_t len, std::uint64_t pos,
                              std::uint64_t char_len) {
    const std::uint64_t q = pos + char_len;
    if (q >= len) return 0;
    std::uint64_t n = 1;
    return decode(text, len, q, &n);
}

namespace {

// The generated character table (joining types, bidi classes), read as the
// shaper's copy of it is.
const shape::UnicodeTable* unicode_table() {
    return reinterpret_cast<const shape::UnicodeTable*>(unidata::SHAPE_TABLE);
}

// The joining type of the last character before byte offset cut that is not
// transparent (marks are skipped); JOIN_T when there is none.
std::uint8_t type_before(const std::uint8_t* bytes, std::uint64_t n, std::uint64_t cut) {
    std::uint8_t before = shape::JOIN_T;
    for (std::uint64_t i = cut, len = 1; before == shape::JOIN_T && i > 0;) {
        do
            --i;
        while (i > 0 && utf8::is_continuation(bytes[i]));
        before = shape::joining_type(unicode_table(), utf8::decode_lenient(bytes, n, i, &len));
    }
    return before;
}

// Whether a character the sender cut short (the k first bytes of it, k
// below its length) may join the letter before it. Its bytes leave a range
// of code points, as the decoder reads a partial character; the word goes
// on when a letter of that range joins on its right side. A range wider
// than a block's worth (a three-byte lead byte alone spans several
// scripts) is no evidence either way and is taken as not joining, and so
// is one whose only joining character is a joiner (the punctuation block,
// where a dash or a quote is far likelier).
bool cut_short_joins_prev(const std::uint8_t* p, std::uint64_t k) {
    constexpr std::uint32_t MAX_RANGE = 256; // the Arabic block's size
    std::uint32_t lo = 0, hi = 0;
    if (!utf8::partial_range(p, k, &lo, &hi) || hi - lo >= MAX_RANGE) return false;
    for (std::uint32_t cp = lo; cp <= hi; ++cp) {
        const std::uint8_t type = shape::joining_type(unicode_table(), cp);
        if (type == shape::JOIN_D || type == shape::JOIN_R) return true;
    }
    return false;
}

// Whether the word goes on after byte offset cut of the whole characters
// (n of the given bytes): the next letter, marks skipped, joins the one
// before it. Past the whole characters, a character the sender cut short
// tells.
bool goes_on(const std::uint8_t* bytes, std::uint64_t n, std::uint64_t given, std::uint64_t cut) {
    std::uint8_t after = shape::JOIN_T;
    for (std::uint64_t i = cut, len = 1; after == shape::JOIN_T && i < n; i += len)
        after = shape::joining_type(unicode_table(), utf8::decode_lenient(bytes, n, i, &len));
    if (after == shape::JOIN_T) return n < given && cut_short_joins_prev(bytes + n, given - n);
    return shape::joins_prev(after);
}

// Whether every character from byte offset cut to n is a mark.
bool ends_in_marks(const std::uint8_t* bytes, std::uint64_t n, std::uint64_t cut) {
    for (std::uint64_t i = cut, len = 1; i < n; i += len)
        if (shape::joining_type(unicode_table(), utf8::decode_lenient(bytes, n, i, &len)) != shape::JOIN_T)
            return false;
    return true;
}

// The offset of the last character before cut that is not a mark (0 when
// there is none).
std::uint64_t letter_before(const std::uint8_t* bytes, std::uint64_t n, std::uint64_t cut) {
    std::uint64_t i = cut;
    for (std::uint8_t type = shape::JOIN_T; type == shape::JOIN_T && i > 0;) {
        do
            --i;
        while (i > 0 && utf8::is_continuation(bytes[i]));
        std::uint64_t len = 1;
        type = shape::joining_type(unicode_table(), utf8::decode_lenient(bytes, n, i, &len));
    }
    return i;
}

} // namespace

bool joins_at(const char* text, std::uint64_t n, std::uint64_t cut) {
    if (!text || cut == 0 || cut >= n) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return shape::joins_next(type_before(bytes, n, cut)) && goes_on(bytes, n, n, cut);
}

std::uint64_t cut_joined(const char* text, std::uint64_t n, std::uint64_t keep, char* out) {
    out[0] = '\0';
    if (!text) return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const std::uint64_t given = strnlen(text, n);
    // No NUL within the n bytes: the sender may have cut a longer text.
    const bool may_go_on = given == n;
    n = utf8::complete_length(bytes, given);
    std::uint64_t cut = utf8::cut_length(bytes, n, keep);
    // A cut inside a joined word, or before a character the sender cut
    // short that goes on with it, keeps the last letter's form with a
    // joiner. The marks after a letter belong to it: the next letter is
    // the one after them.
    const auto joined = [&](std::uint64_t at) {
        return at > 0 && shape::joins_next(type_before(bytes, n, at)) && goes_on(bytes, n, given, at);
    };
    // Only marks from the cut to the end of a text that may go on: the
    // letter after them is unknown, so the letter they belong to goes too
    // where it could join one. What is kept then ends on a letter whose
    // next letter is known.
    if (may_go_on && n == given && cut < n && ends_in_marks(bytes, n, cut) &&
        shape::joins_next(type_before(bytes, n, cut)))
        cut = letter_before(bytes, n, cut);
    bool join = joined(cut);
    // The joiner needs its room: the cut moves back a character at a
    // time, so that a letter keeps what marks of it the room allows.
    while (join && cut + JOINER_BYTES > keep && cut > 0) {
        do
            --cut;
        while (cut > 0 && utf8::is_continuation(bytes[cut]));
        join = joined(cut);
    }
    std::memcpy(out, text, cut);
    if (join) {
        std::memcpy(out + cut, JOINER, JOINER_BYTES);
        cut += JOINER_BYTES;
    }
    out[cut] = '\0';
    return cut;
}

std::uint64_t initial(const char* text, std::uint64_t n, char* out, std::uint64_t cap) {
    constexpr std::uint32_t C0_END = 0x20, C1_FIRST = 0x7F, C1_LAST = 0x9F;
    if (cap > 0) out[0] = '\0';
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    for (std::uint64_t pos = 0; text && pos < n && text[pos] != '\0';) {
        std::uint64_t len = 1;
        const std::uint32_t cp = utf8::decode(bytes, n, pos, &len);
        // A combining mark alone would float over nothing: the initial is a base character.
        const bool mark = shape::bidi_class(unicode_table(), cp) == shape::BIDI_NSM;
        const bool shows = cp != utf8::REPLACEMENT && cp >= C0_END && (cp < C1_FIRST || cp > C1_LAST) &&
                           !glyph::is_zero_width(cp) && !glyph::is_blank(cp) && !mark;
        if (shows) {
            if (len + 1 > cap) return 0;
            std::memcpy(out, text + pos, len);
            out[len] = '\0';
            if (out[0] >= 'a' && out[0] <= 'z') out[0] = char(out[0] - 'a' + 'A');
            return len;
        }
        pos += len;
    }
    return 0;
}

bool reads_rtl(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len) {
    return size_usable(s->size) && shape::shape_text(p, s, text, len) != 0 &&
           shape::shaping(p)->arena->para_rtl[0] != 0;
}

double width(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len) {
    if (!size_usable(s->size)) return 0.0;
    if (std::uint64_t count = shape::shape_text(p, s, text, len)) return shape::run_width(p, s, 0, count);
    if (!loaded(p) || len == 0) return 0.0;
    g_text.measured_len = 0;
    ttf::FontFace* face = painter::font(p);
    const bool kerned = kerns(face, s);
    // An ASCII text is a character a byte: its code points are its bytes.
    const std::uint8_t* bytes = bytes_of(text);
    const bool ascii = utf8::is_ascii(bytes, len);
    double w = 0.0;
    std::uint64_t count = 0;
    for (std::uint64_t pos = 0; pos < len;) {
        std::uint64_t n = 1;
        std::uint32_t cp = 0, next = 0;
        if (ascii) {
            cp = bytes[pos];
            next = pos + 1 < len ? bytes[pos + 1] : 0;
        } else {
            cp = decode(text, len, pos, &n);
            next = next_code_point(text, len, pos, n);
        }
        const double a = loaded_advance(face, s, kerned, cp, next);
        if (count < GLYPH_ROUTE_MAX_BYTES) g_text.measured_advances[count++] = a;
        w += a;
        pos += n;
    }
    if (len <= GLYPH_ROUTE_MAX_BYTES) {
        std::memcpy(g_text.measured_text, text, len);
        g_text.measured_len = len;
        g_text.measured_face = face;
        g_text.measured_image = face->image;
        g_text.measured_size = s->size;
        g_text.measured_letter_spacing = s->letter_spacing;
        g_text.measured_word_spacing = s->word_spacing;
        g_text.measured_kerning = s->kerning;
    }
    return w;
}

const double* measured_advances(const painter::Painter* p, const TextStyle* s, const char* text,
                                std::uint64_t len) {
    const ttf::FontFace* f = painter::font(p);
    if (len == 0 || g_text.measured_len != len || g_text.measured_face != f || !f ||
        g_text.measured_image != f->image || g_text.measured_size != s->size ||
        g_text.measured_letter_spacing != s->letter_spacing ||
        g_text.measured_word_spacing != s->word_spacing || g_text.measured_kerning != s->kerning ||
        std::memcmp(g_text.measured_text, text, len) != 0)
        return nullptr;
    return g_text.measured_advances;
}

std::uint64_t index_at(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                       double x) {
    if (!size_usable(s->size)) return len;
    if (std::uint64_t count = shape::shape_text(p, s, text, len))
        return shape::byte_offset(p, shape::index_at(p, s, 0, count, x));
    if (!loaded(p)) return len;
    double right = 0.0;
    for (std::uint64_t pos = 0; pos < len;) {
        std::uint64_t n = 1;
        const std::uint32_t cp = decode(text, len, pos, &n);
        right += advance(p, s, cp, next_code_point(text, len, pos, n));
        if (right > x) return pos;
        pos += n;
    }
    return len;
}

double ellipsis_width(painter::Painter* p, const TextStyle* s) {
    const double between = advance(p, s, '.', '.');
    return between + between + advance(p, s, '.', 0);
}

std::uint64_t fit(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                  bool* cut_needed, double max_width) {
    *cut_needed = false;
    if (!loaded(p) || len == 0) return len;
    if (max_width >= width(p, s, text, len)) return len;
    *cut_needed = true;
    const double e = ellipsis_width(p, s);
    if (e > max_width) return 0;
    return index_at(p, s, text, len, max_width - e);
}

double plain_ascent(painter::Painter* p, double size) {
    if (!size_usable(size)) return 0.0;
    return ttf::ascent_px(painter::font(p), size);
}

double plain_descent(painter::Painter* p, double size) {
    if (!size_usable(size)) return 0.0;
    return ttf::descent_px(painter::font(p), size);
}

double plain_width(painter::Painter* p, const char* text, std::uint64_t len, double size) {
    const TextStyle s = style_init(size);
    return width(p, &s, text, len);
}

std::uint64_t plain_index_at(painter::Painter* p, const char* text, std::uint64_t len, double size,
                             double x) {
    const TextStyle s = style_init(size);
    return index_at(p, &s, text, len, x);
}

double plain_baseline(painter::Painter* p, double y, double h, double size) {
    return round_pen(y + (h + plain_ascent(p, size) - plain_descent(p, size)) / 2.0);
}

void caret_bar(painter::Painter* p, std::uint32_t colour, double x, double y, double height, double width) {
    painter::fill_rect(p, colour, round_pen(x), y, width < 1.0 ? 1.0 : width, height);
}

// ---- gamma ----

void set_gamma(double gamma, double contrast) {
    g_text.gamma = gamma;
    g_text.contrast = contrast;
    g_text.gamma_valid = false;
    for (bool& v : g_text.gamma_byte_valid)
        v = false;
}

double gamma() {
    return g_text.gamma;
}
double contrast() {
    return g_text.contrast;
}

std::uint64_t gamma_class(std::uint32_t colour) {
    if (!(g_text.gamma > 0.0)) return 0;
    const std::uint64_t r = (colour >> 16) & 0xFF, gr = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // Y / 1000 is the usual luma 0..255; a class spans 17 of it.
    const std::uint64_t luma = 299 * r + 587 * gr + 114 * b;
    const std::uint64_t c = (luma + 8500) / 17000;
    return (c < GAMMA_ROWS - 1 ? c : GAMMA_ROWS - 1) + 1;
}

double gamma_entry(double t, double a) {
    const double g = g_text.gamma, k = g_text.contrast;
    const double b = 1.0 - t; // the ground: the opposite of the text
    if (t - b > -0.0001 && t - b < 0.0001) return a;
    const double B = power(b, g), T = power(t, g);
    const double boosted = a + (1.0 - a) * k * a * B; // strongest for dark text
    const double L = boosted * T + (1.0 - boosted) * B;
    const double r = (power(L, 1.0 / g) - b) / (t - b);
    return geom::clamp(r, 0.0, 1.0);
}

bool gamma_build() {
    if (!g_text.gamma_table) {
        g_text.gamma_table = static_cast<double*>(rt::mem_alloc(GAMMA_ROWS * GAMMA_COLUMNS * sizeof(double)));
        if (!g_text.gamma_table) return false;
    }
    for (std::uint64_t r = 0; r < GAMMA_ROWS; ++r)
        for (std::uint64_t j = 0; j < GAMMA_COLUMNS; ++j)
            g_text.gamma_table[r * GAMMA_COLUMNS + j] =
                gamma_entry(double(r) / double(GAMMA_ROWS - 1), double(j) / 256.0);
    g_text.gamma_valid = true;
    for (bool& v : g_text.gamma_byte_valid)
        v = false;
    for (GroundTable& t : g_text.grounds)
        t.kept = false;
    return true;
}

double gamma_lookup(std::uint64_t cls, double a) {
    const double v = geom::clamp(a * 256.0, 0.0, 255.9999);
    const std::uint64_t i = std::uint64_t(v);
    const double* row = g_text.gamma_table + (cls - 1) * GAMMA_COLUMNS;
    return row[i] + (row[i + 1] - row[i]) * (v - double(i));
}

namespace {

// Coverage at or above this is left as it is (full, up to rounding).
constexpr double GAMMA_FULL = 0.999999;
constexpr double GAMMA_STEPS = 256.0;
// Finishing maps the coverage through the same table as it goes.
static_assert(GAMMA_STEPS == raster::MAP_STEPS);

// gamma_lookup over the partial cells of a row: their a x 256 lies inside
// the lookup's clamp, so it is left out.
void gamma_row_scalar(const double* table, double* cells, std::uint64_t n) {
    for (std::uint64_t x = 0; x < n; ++x) {
        const double a = cells[x];
        if (!(a > 0.0 && a < GAMMA_FULL)) continue;
        const double v = a * GAMMA_STEPS;
        const std::uint64_t i = std::uint64_t(v);
        cells[x] = table[i] + (table[i + 1] - table[i]) * (v - double(i));
    }
}

// The same four cells a step on the AVX2 lanes, each lane the scalar's
// operations in its order, so the same bits: both entries gathered, the
// cells that are not partial (their index taken as 0) kept as they were.
__attribute__((target("avx2"))) void gamma_row_avx2(const double* table, double* cells, std::uint64_t n) {
    const __m256d zero = _mm256_setzero_pd(), full = _mm256_set1_pd(GAMMA_FULL),
                  steps = _mm256_set1_pd(GAMMA_STEPS);
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    std::uint64_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m256d a = _mm256_loadu_pd(cells + x);
        const __m256d partial =
            _mm256_and_pd(_mm256_cmp_pd(a, zero, _CMP_GT_OQ), _mm256_cmp_pd(a, full, _CMP_LT_OQ));
        if (_mm256_movemask_pd(partial) == 0) continue;
        const __m256d v = _mm256_and_pd(_mm256_mul_pd(a, steps), partial);
        const __m128i i = _mm256_cvttpd_epi32(v);
        const __m256d lo = _mm256_mask_i32gather_pd(zero, table, i, every, sizeof(double));
        const __m256d hi = _mm256_mask_i32gather_pd(zero, table + 1, i, every, sizeof(double));
        const __m256d r =
            _mm256_add_pd(lo, _mm256_mul_pd(_mm256_sub_pd(hi, lo), _mm256_sub_pd(v, _mm256_cvtepi32_pd(i))));
        _mm256_storeu_pd(cells + x, _mm256_blendv_pd(a, r, partial));
    }
    gamma_row_scalar(table, cells + x, n - x);
}

void gamma_row(const double* table, double* cells, std::uint64_t n) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        gamma_row_avx2(table, cells, n);
    else
        gamma_row_scalar(table, cells, n);
}

// The class's table row; null when the class corrects nothing or the
// table cannot be had.
const double* gamma_row_of(std::uint64_t cls) {
    if (cls == 0 || cls > GAMMA_ROWS) return nullptr;
    if (!g_text.gamma_valid && !gamma_build()) return nullptr;
    return g_text.gamma_table + (cls - 1) * GAMMA_COLUMNS;
}

// Finishing notes each row's longest stretch of one coverage, and the
// compositor blends a long one from that value, not from its cells: the
// value is corrected as its cells were, or a long level edge (a large
// dash) would be blended uncorrected, and unlike a kept copy of the cells.
// Called once the cells are corrected and every stretch written.
void gamma_runs(raster::Raster* r, const double* table) {
    if (!r->runs_valid) return;
    const std::uint64_t end = r->dirty_y1 < raster::RUN_ROWS ? r->dirty_y1 : raster::RUN_ROWS;
    for (std::uint64_t y = r->dirty_y0; y < end; ++y)
        if (r->run_x1[y] > r->run_x0[y]) gamma_row_scalar(table, &r->run_value[y], 1);
}

} // namespace

void gamma_apply(raster::Raster* r, std::uint64_t cls) {
    const double* table = gamma_row_of(cls);
    if (!table) return;
    const std::uint64_t x0 = raster::span_x0(r), x1 = raster::span_x1(r);
    for (std::uint64_t y = raster::span_y0(r); y < raster::span_y1(r); ++y)
        gamma_row(table, raster::row(r, y) + x0, x1 > x0 ? x1 - x0 : 0);
    gamma_runs(r, table);
}

void gamma_finish(raster::Raster* r, std::uint64_t cls) {
    const double* table = gamma_row_of(cls);
    if (table && raster::finish_mapped(r, table, GAMMA_FULL)) {
        gamma_runs(r, table);
        return;
    }
    raster::finish(r);
    gamma_apply(r, cls);
}

void gamma_apply_cells(double* cells, std::uint64_t n, std::uint64_t cls) {
    if (const double* table = gamma_row_of(cls)) gamma_row(table, cells, n);
}

void gamma_apply_rect(double* cells, std::uint64_t stride, std::uint64_t n, std::uint64_t rows,
                      std::uint64_t cls) {
    if (const double* table = gamma_row_of(cls))
        for (std::uint64_t y = 0; y < rows; ++y)
            gamma_row(table, cells + y * stride, n);
}

const double* gamma_bytes(std::uint64_t cls) {
    const double* table = gamma_row_of(cls);
    // Without a table the cells stay as they are; nothing is kept, so a
    // table had later corrects them.
    if (!table) return textcache::byte_fractions();
    double* row = g_text.gamma_byte_rows[cls - 1];
    if (!g_text.gamma_byte_valid[cls - 1]) {
        std::memcpy(row, textcache::byte_fractions(), BYTE_VALUES * sizeof(double));
        gamma_row(table, row, BYTE_VALUES);
        g_text.gamma_byte_valid[cls - 1] = true;
    }
    return row;
}

} // namespace text
