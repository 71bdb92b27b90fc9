// The two calls of the list component that serve every toolkit window:
// a text run clipped to a width (the app painters' text), and the pointer
// shape for what lies under the pointer.
#include <cmath>

#include "sys/screen.h"
#include "wlib/wlib.h"
#include "zel/app/editor.h"
#include "zel/app/list_internal.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/scene/uictx.h"
#include "zel/text/glyph.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"

namespace list {

namespace {

// The pixel by which whole-pixel measures and offsets may fall short of
// what a text draws in.
constexpr double ROUNDING_SLACK = 1.0;

// A UTF-8 character's length from its lead byte, never past the end.
u64 char_length(const char* text, u64 pos, u64 len) {
    const auto lead = std::uint8_t(text[pos]);
    const u64 n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return pos + n <= len ? n : len - pos;
}

} // namespace

i64 drawn_width(const char* text, i64 size, bool bold) {
    if (!text || text[0] == '\0' || size <= 0) return 0;
    u64 len = 0;
    while (text[len] != '\0')
        ++len;
    uictx::UiContext* ctx = app::ui_context();
    painter::Painter* p = ctx ? uictx::painter(ctx) : nullptr;
    ttf::FontFace* bold_face = bold ? glyph::font_for_style(glyph::STYLE_BOLD) : nullptr;
    if (!p || !bold_face) return i64(wlib::text_width(wlib::FONT_UI, u64(size), text, len));
    ttf::FontFace* previous = painter::font(p);
    painter::set_font(p, bold_face);
    const text::TextStyle style = text::style_init(double(size));
    const u64 count = shape::shape_text(p, &style, text, len);
    const double w =
        count != 0 ? shape::run_width(p, &style, 0, count) : text::plain_width(p, text, len, double(size));
    painter::set_font(p, previous);
    return i64(std::lround(w));
}

u64 draw_text_clipped(i64 x, i64 baseline, i64 width, const char* text, i64 size, bool bold, u32 colour) {
    if (!text || text[0] == '\0') return 1;
    uictx::UiContext* ctx = app::ui_context();
    painter::Painter* p = ctx ? uictx::painter(ctx) : nullptr;
    if (!p || size <= 0) return 0;
    ttf::FontFace* previous = painter::font(p);
    ttf::FontFace* bold_face = bold ? glyph::font_for_style(glyph::STYLE_BOLD) : nullptr;
    painter::set_font(p, bold_face ? bold_face : glyph::font_for_style(glyph::STYLE_SANS));
    u64 len = 0;
    while (text[len] != '\0')
        ++len;
    // A right-to-left or joining text goes whole to the text engine, which
    // measured it for the box: joined, in visual order, cut on a character
    // with the cut letters in their joined forms, and standing at the right
    // of its room when it reads right to left, so that its start shows.
    // A text measured as fitting (its width rounded to whole pixels, as
    // the callers measure it) is drawn whole: the room is its own width
    // where that exceeds the given one by the rounding.
    const text::TextStyle style = text::style_init(double(size));
    if (width > 0) {
        if (const u64 count = shape::shape_text(p, &style, text, len)) {
            const bool rtl = shape::shaping(p)->arena->para_rtl[0] != 0; // as text::reads_rtl
            const double whole = shape::run_width(p, &style, 0, count);
            const double room = std::lround(whole) <= width && whole > double(width) ? whole : double(width);
            text::draw(p, &style, colour, text, len, rtl ? text::ALIGN_RIGHT : text::ALIGN_LEFT, double(x),
                       double(baseline), room);
            painter::set_font(p, previous);
            return 0;
        }
    }
    // A text measured as fitting keeps its last character, whatever the
    // rounding of the offsets and of the measure.
    const double right = double(x + width) + (drawn_width(text, size, bold) <= width ? ROUNDING_SLACK : 0.0);
    // One walk over the text gives every character's offset in turn.
    wlib::TextCursor cursor = wlib::text_cursor(wlib::FONT_UI, u64(size), text, len);
    for (u64 pos = 0; pos < len;) {
        const u64 n = char_length(text, pos, len);
        // The kerned offset within the whole text: the bold face measures
        // itself, the regular one as the window library does.
        const i64 offset = bold_face ? i64(text::plain_width(p, text, pos, double(size)))
                                     : i64(wlib::text_cursor_x(&cursor, pos));
        const i64 start = x + offset;
        if (double(start) < right)
            text::plain_draw(p, colour, text + pos, n, text::ALIGN_LEFT, double(start), double(baseline),
                             right - double(start), double(size));
        pos += n;
    }
    painter::set_font(p, previous);
    return 0;
}

void update_pointer_shape(i64 x, i64 y) {
    screen::cursor_lock(); // the toolkit chooses the shape over its canvas
    zel::WindowState& w = zel::live();
    const Shared& s = shared();
    u64 shape = SHAPE_ARROW;
    const u32 user_key = zel::key_at(x, y);
    if (user_key != 0)
        for (u64 i = 0; i < s.shape_count; ++i)
            if (s.shape_key[i] == user_key) shape = s.shape[i];
    const bool from_table = shape != SHAPE_ARROW;
    if (s.resize_list != zel::NONE || on_resize_border(x, y)) shape = SHAPE_RESIZE;
    if (!from_table && shape != SHAPE_RESIZE) {
        bool text_shape = false;
        const u64 node = scene::hit(&w.scene, double(x), double(y));
        if (node != zel::NONE && (zel::field_of_node(node) != zel::NONE || node == w.textarea.node))
            text_shape = true;
        if (editor::view_host_at(x, y) != zel::NONE) text_shape = true;
        if (text_shape)
            shape = SHAPE_TEXT;
        else if (over_hover_row(x, y))
            shape = SHAPE_HAND;
    }
    screen::cursor_set(shape);
}

} // namespace list
