// Shaped text runs: a text with right-to-left or explicit bidirectional
// content is decoded into the painter's arena, resolved by the
// bidirectional algorithm, mapped to glyphs with Arabic joining, and given
// one advance per character; these entries then measure, hit-test, break,
// reorder and draw it. Everything else is declined and takes the text
// module's simple path.
#include "runtime/rt.h"
#include "sys/utf8.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"
#include "zel/text/glyph.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/ttf.h"

namespace shape {

namespace {

constexpr std::uint32_t SPACE = 0x20;
// The arena's arrays are u32 indexed; a text longer than this many bytes is
// never shaped.
constexpr std::uint64_t MAX_TEXT_BYTES = 0xFFFFFFFFu;

// The arena of the text shape_text last accepted (the scratch exists then).
ShapingArena* arena(const painter::Painter* p) {
    return p->shaping->arena;
}

void bind_work(painter::Painter* p, BidiWork* w) {
    const Shaping* sh = p->shaping;
    ShapingArena* a = sh->arena;
    bidi_work_init(w, sh->unicode_table, a->code_points, sh->shaped_count, a->initial_classes,
                   a->working_classes, a->levels, a->para_rtl, a->bidi_scratch);
}

// Whole pixels as the simple path rounds its pen.
double round_half_up(double v) {
    return double(geom::sat_i64(v + 0.5));
}

} // namespace

Shaping* shaping(painter::Painter* p) {
    if (p->shaping) return p->shaping;
    auto* sh = static_cast<Shaping*>(rt::mem_alloc(sizeof(Shaping)));
    if (!sh) return nullptr;
    std::memset(sh, 0, sizeof *sh);
    sh->unicode_table = unicode_table_create();
    if (sh->unicode_table) sh->arena = static_cast<ShapingArena*>(rt::mem_alloc(arena_size()));
    if (!sh->arena) {
        unicode_table_free(sh->unicode_table);
        rt::mem_free(sh, sizeof(Shaping));
        return nullptr;
    }
    p->shaping = sh;
    return sh;
}

std::uint64_t shape_text(painter::Painter* p, const text::TextStyle* s, const char* text, std::uint64_t len) {
    ttf::FontFace* face = painter::font(p);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    // No ASCII character needs reordering or is default-ignorable: such a
    // text is the engine's only in a right-to-left paragraph. Most labels
    // are ASCII, and every text call asks here first.
    if (len == 0 || len > MAX_TEXT_BYTES || !ttf::face_is_loaded(face) ||
        (int(s->direction) != DIRECTION_RTL && utf8::is_ascii(bytes, len))) {
        if (p->shaping) p->shaping->shaped_count = 0;
        return 0;
    }
    Shaping* sh = shaping(p);
    if (!sh) return 0;
    sh->shaped_count = 0;
    ShapingArena* a = sh->arena;
    std::uint64_t i = 0;
    bool ignorable = false;
    for (std::uint64_t pos = 0; pos < len;) {
        if (i >= SHAPE_MAX_CHARS) return 0;
        std::uint64_t n = 1;
        a->code_points[i] = painter::utf8_decode(bytes, len, pos, &n);
        ignorable = ignorable || glyph::is_zero_width(a->code_points[i]);
        a->byte_offsets[i] = std::uint32_t(pos);
        ++i;
        pos += n;
    }
    a->byte_offsets[i] = std::uint32_t(len);
    // The engine takes a text that needs reordering, and one with a
    // default-ignorable character, which it draws as nothing (a face may
    // map it to a hyphen or a box): every text call comes here first.
    if (!ignorable && !needs_bidi(sh->unicode_table, a->code_points, i, int(s->direction))) return 0;

    sh->shaped_count = i;
    BidiWork w;
    bind_work(p, &w);
    bidi_resolve(&w, int(s->direction));
    if (sh->gsub_face != face) {
        gsub_plan_build(face, &sh->gsub_plan);
        sh->gsub_face = face;
    }
    map_glyphs(sh->unicode_table, face, &sh->gsub_plan, true, a->code_points, a->initial_classes, a->levels,
               i, a->glyphs, a->consumed, a->char_forms, a->lig_components);
    // Bidi marks, isolates and the other default-ignorables have done their
    // work in the levels: they take no room and draw nothing.
    for (std::uint64_t k = 0; k < i; ++k)
        if (glyph::is_zero_width(a->code_points[k])) a->consumed[k] = 1;

    const double scale = s->size / ttf::units_per_em(face);
    for (std::uint64_t k = 0; k < i; ++k) {
        // A nonspacing mark sits on its letter: no advance, even where the
        // face gives its glyph a width (a monospace face gives it a cell).
        if (is_skipped(p, k) || a->initial_classes[k] == BIDI_NSM) {
            a->advances[k] = 0.0;
            continue;
        }
        double adv = double(ttf::advance_units(face, a->glyphs[k])) * scale;
        if (a->code_points[k] == SPACE) adv += s->word_spacing;
        // Pairs are kerned only inside left-to-right runs, with the
        // logically next character.
        if (adv > 0.0 && s->kerning && k + 1 < i && !is_skipped(p, k + 1) &&
            a->levels[k] == a->levels[k + 1] && !(a->levels[k] & 1))
            adv += double(ttf::kern_glyphs(face, a->glyphs[k], a->glyphs[k + 1])) * scale;
        a->advances[k] = adv;
    }
    return i;
}

std::uint64_t byte_offset(painter::Painter* p, std::uint64_t i) {
    if (!p->shaping || i > p->shaping->shaped_count) return 0;
    return p->shaping->arena->byte_offsets[i];
}

bool is_skipped(painter::Painter* p, std::uint64_t i) {
    const ShapingArena* a = arena(p);
    return a->consumed[i] || is_removed_by_x9(a->initial_classes[i]);
}

double advance_at(painter::Painter* p, const text::TextStyle* s, std::uint64_t i, std::uint64_t end) {
    double adv = arena(p)->advances[i];
    if (!is_skipped(p, i) && i + 1 < end) adv += s->letter_spacing;
    return adv;
}

double run_width(painter::Painter* p, const text::TextStyle* s, std::uint64_t start, std::uint64_t end) {
    double w = 0.0;
    std::uint64_t visible = 0;
    for (std::uint64_t i = start; i < end; ++i) {
        w += arena(p)->advances[i];
        if (!is_skipped(p, i)) ++visible;
    }
    if (visible > 1) w += s->letter_spacing * double(visible - 1);
    return w;
}

std::uint64_t index_at(painter::Painter* p, const text::TextStyle* s, std::uint64_t start, std::uint64_t end,
                       double x) {
    double sum = 0.0;
    for (std::uint64_t i = start; i < end; ++i) {
        sum += advance_at(p, s, i, end);
        if (!is_skipped(p, i) && sum > x) return i;
    }
    return end;
}

void line_break(painter::Painter* p, const text::TextStyle* s, std::uint64_t start, std::uint64_t end,
                double max_width, std::uint64_t* line_end, std::uint64_t* next_start) {
    const std::uint32_t* cps = arena(p)->code_points;
    double sum = 0.0;
    std::uint64_t last_space = start, after_space = start;
    std::uint64_t i = start;
    for (; i < end; ++i) {
        // Noted before the width test: an overflowing space still breaks.
        if (cps[i] == SPACE) {
            last_space = i;
            after_space = i + 1;
        }
        const double a = advance_at(p, s, i, end);
        if (!is_skipped(p, i) && sum + a > max_width) break;
        sum += a;
    }
    if (i >= end) {
        *line_end = *next_start = end;
    } else if (after_space > start) {
        *line_end = last_space;
        *next_start = after_space;
    } else if (i > start) {
        *line_end = *next_start = i;
    } else {
        // A line always holds at least one character.
        i = start + 1;
        while (i < end && is_skipped(p, i))
            ++i;
        *line_end = *next_start = i;
    }
}

double reorder_line(painter::Painter* p, const text::TextStyle* s, std::uint64_t start, std::uint64_t end) {
    Shaping* sh = p->shaping;
    if (!sh) return 0.0;
    sh->visual_count = 0;
    if (start >= end || end > sh->shaped_count) return 0.0;
    ShapingArena* a = sh->arena;
    BidiWork w;
    bind_work(p, &w);
    bidi_line_levels(&w, start, end, a->line_levels);
    bidi_visual_order(a->line_levels, end - start, a->visual_map);
    std::uint64_t total = 0;
    for (std::uint64_t i = start; i < end; ++i)
        if (!is_skipped(p, i)) ++total;
    double x = 0.0;
    std::uint64_t seen = 0;
    for (std::uint64_t v = 0; v < end - start; ++v) {
        const std::uint64_t c = start + a->visual_map[v];
        a->x_positions[c] = x;
        if (is_skipped(p, c)) continue;
        a->visible[sh->visual_count++] = std::uint32_t(c);
        x += a->advances[c];
        if (++seen < total) x += s->letter_spacing;
    }
    return x;
}

void raster_line(painter::Painter* p, const text::TextStyle* s, double x, double y, double dx, double dy) {
    ttf::FontFace* face = painter::font(p);
    const ShapingArena* a = arena(p);
    const double scale = s->size / ttf::units_per_em(face);
    for (std::uint64_t v = 0; v < p->shaping->visual_count; ++v) {
        const std::uint32_t c = a->visible[v];
        text::raster_glyph(p, s, face, a->glyphs[c], x + dx + a->x_positions[c], y + dy, scale, true);
    }
}

double draw_line(painter::Painter* p, const text::TextStyle* s, std::uint32_t colour, std::uint64_t start,
                 std::uint64_t end, std::uint64_t align, double x, double y, double max_width) {
    if (start >= end) return x;
    const double w = reorder_line(p, s, start, end);
    if (align == text::ALIGN_CENTRE)
        x += (max_width - w) / 2.0;
    else if (align == text::ALIGN_RIGHT)
        x += max_width - w;
    x = round_half_up(x);
    return text::draw_run(p, s, colour, nullptr, 0, true, x, y, w);
}

double draw_ellipsized(painter::Painter* p, const text::TextStyle* s, std::uint32_t colour,
                       std::uint64_t start, std::uint64_t end, std::uint64_t align, double x, double y,
                       double max_width) {
    const double w = run_width(p, s, start, end);
    if (max_width <= 0.0 || w <= max_width)
        return draw_line(p, s, colour, start, end, align, x, y, max_width);
    const double e = text::ellipsis_width(p, s);
    if (max_width < e) return x;
    const std::uint64_t cut = index_at(p, s, start, end, max_width - e);
    if (cut == start) return x;
    const double lw = reorder_line(p, s, start, cut);
    double x0 = x;
    if (align == text::ALIGN_CENTRE)
        x0 = x + (max_width - (lw + e)) / 2.0;
    else if (align == text::ALIGN_RIGHT)
        x0 = x + max_width - (lw + e);
    // The dots stand where the text would go on: left of a right-to-left line.
    const bool rtl = arena(p)->para_rtl[start] != 0;
    const double text_x = round_half_up(rtl ? x0 + e : x0);
    const double dots_x = rtl ? x0 : x0 + lw;
    text::draw_run(p, s, colour, nullptr, 0, true, text_x, y, lw);
    const double after = text::draw_unshaped(p, s, colour, text::ELLIPSIS, text::ELLIPSIS_BYTES,
                                             text::ALIGN_LEFT, dots_x, y, 0.0);
    return rtl ? text_x + lw : after;
}

std::uint64_t draw_wrapped(painter::Painter* p, const text::TextStyle* s, std::uint32_t colour,
                           std::uint64_t end, std::uint64_t align, std::uint64_t max_lines, double x,
                           double y, double max_width, double line_height, bool draw) {
    if (end == 0) return 0;
    const std::uint32_t* cps = arena(p)->code_points;
    std::uint64_t start = 0, lines = 0;
    while (lines < max_lines) {
        std::uint64_t k = start;
        while (k < end && cps[k] == SPACE)
            ++k;
        if (k >= end) break;
        std::uint64_t line_end = 0, next = 0;
        line_break(p, s, start, end, max_width, &line_end, &next);
        if (line_end == start) break;
        if (draw) {
            if (lines + 1 == max_lines && next < end)
                draw_ellipsized(p, s, colour, start, end, align, x, y, max_width);
            else
                draw_line(p, s, colour, start, line_end, align, x, y, max_width);
        }
        ++lines;
        y += line_height;
        start = next;
        if (next >= end) break;
    }
    return lines;
}

} // namespace shape
