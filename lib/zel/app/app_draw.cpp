// The app shell's immediate drawing helpers: a label, a button, a text
// field or a popup card painted through a temporary element on the stack
// with the app window's UI context, and the single-line edit routine that
// applies one key to a NUL-terminated text buffer.
#include <cstring>

#include "sys/utf8.h"
#include "zel/app/app.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/text/edit.h"
#include "zel/text/text.h"

namespace app {

namespace {

// Key codes the line editor knows.
constexpr u64 KEY_SELECT_ALL = 1; // Ctrl+A
constexpr u64 KEY_BACKSPACE = 8;
constexpr u64 KEY_DEL_CHAR = 127;
constexpr u64 KEY_LEFT = 259, KEY_RIGHT = 260, KEY_HOME = 261, KEY_END = 262, KEY_DELETE = 265;
constexpr u64 FIRST_PRINTABLE = 32, LAST_ASCII = 127, LAST_BYTE = 255;

// The text field's own corner radius when the app's field painter drew
// the box, in logical pixels.
constexpr std::uint16_t PAINTED_FIELD_RADIUS = 8;
// A bullet's bytes (U+2022).
constexpr u64 BULLET_BYTES = 3;
// The primary button's focus ring: its gap outside the button and its width.
constexpr i64 RING_GAP = 3;
constexpr double RING_WIDTH = 2;
// The popup card: its radius, the shadow's layers (each one pixel wider
// than the next), how far down the shadow sits, and its alpha per layer.
constexpr double CARD_RADIUS = 8;
constexpr i64 SHADOW_LAYERS = 6, SHADOW_DROP = 3;
constexpr u32 SHADOW_DARK = 0x16000000u, SHADOW_LIGHT = 0x0B000000u;
// Palette colours are made opaque for the painter with this.
constexpr u32 OPAQUE = 0xFF000000u;
constexpr double CARET_W = 1;

struct State {
    // The buffer whose whole text the next editing key replaces (after
    // select-all); null when not armed. Another buffer's key disarms it.
    const char* armed;
    // The bytes typed so far of a character that is not whole yet, and
    // the buffer they were typed into.
    utf8::Gather typed;
    const char* typed_for;
    bool field_painting;
    char mask[MASK_BYTES];
};
State g = {};

bool is_edit_byte(u64 key) {
    return key >= FIRST_PRINTABLE && key <= LAST_BYTE && key != KEY_DEL_CHAR;
}

bool is_delete_key(u64 key) {
    return key == KEY_BACKSPACE || key == KEY_DEL_CHAR || key == KEY_DELETE;
}

// The text's length inside a buffer of capacity bytes (the NUL included).
u64 text_length(const char* text, u64 capacity) {
    if (!text || capacity == 0) return 0;
    u64 n = 0;
    while (n + 1 < capacity && text[n] != '\0')
        ++n;
    return n;
}

u32 role_opaque(const uictx::UiContext* ctx, u32 role) {
    return palette::role_colour(ctx->palette, role) | OPAQUE;
}

bool ready(const uictx::UiContext* ctx) {
    return ctx && ctx->palette && ctx->painter;
}

element::Element temp_element(u32 kind, i64 x, i64 y, i64 w, i64 h, const char* text) {
    element::Element e;
    element::init(&e, kind);
    element::set_rect(&e, double(x), double(y), double(w), double(h));
    if (text) element::set_text(&e, text, std::strlen(text));
    return e;
}

} // namespace

void draw_label(i64 x, i64 y, i64 w, const char* text) {
    uictx::UiContext* ctx = ui_context();
    if (!ready(ctx)) return;
    element::Element e = temp_element(element::label, x, y, w, LABEL_H, text);
    widget::paint_default(ctx, &e);
}

void draw_button(i64 x, i64 y, i64 w, i64 h, const char* text, bool focused) {
    uictx::UiContext* ctx = ui_context();
    if (!ready(ctx)) return;
    element::Element e = temp_element(element::button, x, y, w, h, text);
    element::set_focused(&e, focused);
    widget::paint_default(ctx, &e);
}

void draw_primary_button(i64 x, i64 y, i64 w, i64 h, const char* text, bool focused) {
    uictx::UiContext* ctx = ui_context();
    if (!ready(ctx)) return;
    element::Element e = temp_element(element::button, x, y, w, h, text);
    element::set_selected(&e, 1);
    style::Style s;
    style::init(&s);
    style::with_text_colour(&s, &s, palette::ref_role(palette::on_accent));
    element::set_base_style(&e, &s);
    widget::paint_default(ctx, &e);
    if (!focused) return;
    painter::stroke_round_rect(ctx->painter, role_opaque(ctx, palette::text_primary), double(x - RING_GAP),
                               double(y - RING_GAP), double(w + 2 * RING_GAP), double(h + 2 * RING_GAP),
                               double(PRIMARY_RING_RADIUS), RING_WIDTH);
}

void draw_text_field(i64 x, i64 y, i64 w, i64 h, const char* text, u64 capacity, u64 caret, bool focused,
                     bool masked, bool reveal, bool caret_visible, bool select_all) {
    if (!ready(ui_context())) return;
    if (!text) text = "";
    element::Element e = temp_element(element::text_field, x, y, w, h, nullptr);
    if (g.field_painting) {
        style::with_background(&e.style, &e.style, palette::ref_none());
        style::with_radius(&e.style, &e.style, PAINTED_FIELD_RADIUS);
    }
    const bool bullets = masked && !reveal;
    if (bullets) element::set_masked(&e, 1);
    element::set_focused(&e, focused);

    const u64 len = text_length(text, capacity);
    edit::EditBuffer b;
    if (bullets) {
        const u64 n = widget::mask_password(text, len, g.mask, MASK_BYTES);
        edit::init(&b, reinterpret_cast<std::uint8_t*>(g.mask), MASK_BYTES);
        edit::set_length(&b, n);
        if (select_all)
            edit::select_all(&b);
        else
            edit::set_selection(&b, masked_offset(text, caret), masked_offset(text, caret));
    } else {
        // Painting only reads the bytes; the buffer needs them writable.
        edit::init(&b, reinterpret_cast<std::uint8_t*>(const_cast<char*>(text)), capacity);
        edit::set_length(&b, len);
        if (select_all)
            edit::select_all(&b);
        else
            edit::set_selection(&b, caret, caret);
    }
    paint_edit_view(&e, &b, caret_visible);
}

void paint_edit_view(element::Element* e, edit::EditBuffer* buf, bool caret_visible) {
    uictx::UiContext* ctx = ui_context();
    if (!ready(ctx) || !e || !buf) return;
    if (edit::has_selection(buf)) {
        widget::paint_text_field(ctx, e, buf, caret_visible, 0, 0, 0);
        return;
    }
    const u64 c = buf->caret;
    widget::paint_text_field(ctx, e, buf, false, 0, 0, 0);
    buf->caret = buf->anchor = c;
    if (!caret_visible || !element::is_focused(e)) return;
    widget::TextRunContext run;
    widget::text_run_init(&run, ctx, e);
    // A secret buffer is drawn as bullets even on an element without the
    // masked bit: the caret stands where its bullet ends.
    run.masked = run.masked || edit::is_secret(buf);
    const u64 upto = c < buf->length ? c : buf->length;
    const double cx =
        widget::text_x(ctx, e) + widget::measure_run(&run, reinterpret_cast<const char*>(buf->text), upto);
    double top = 0, height = 0;
    widget::caret_extent(ctx, e, &top, &height);
    text::caret_bar(ctx->painter, role_opaque(ctx, palette::text_primary), cx, top, height, CARET_W);
}

u64 masked_offset(const char* text, u64 offset) {
    if (!text) return 0;
    u64 chars = 0;
    for (u64 i = 0; i < offset && text[i] != '\0'; ++i)
        if (!utf8::is_continuation(static_cast<std::uint8_t>(text[i]))) ++chars;
    return BULLET_BYTES * chars;
}

void set_field_painting(bool on) {
    g.field_painting = on;
}

bool field_painting() {
    return g.field_painting;
}

bool edit_armed() {
    return g.armed != nullptr;
}

bool edit_armed_for(const char* text) {
    return text && g.armed == text;
}

void disarm_edit() {
    g.armed = nullptr;
    g.typed = {};
    g.typed_for = nullptr;
}

void line_edit_key(char* text, u64 capacity, u64* caret, u64 key, bool secret) {
    if (!text || !caret || capacity == 0) return;
    // Keys come one byte at a time: a character goes in once it is whole,
    // never as a lone lead byte.
    u64 typed = 1;
    const std::uint8_t* typed_bytes = nullptr;
    if (key > LAST_ASCII && key <= LAST_BYTE) {
        if (g.typed_for != text) g.typed = {};
        g.typed_for = text;
        typed = utf8::gather(&g.typed, std::uint8_t(key));
        if (typed == 0) return;
        typed_bytes = g.typed.bytes;
    } else {
        g.typed = {};
    }
    if (key == KEY_SELECT_ALL) {
        g.armed = text;
        *caret = text_length(text, capacity);
        return;
    }
    if (g.armed) {
        const bool mine = g.armed == text;
        g.armed = nullptr;
        if (mine && (is_delete_key(key) || is_edit_byte(key))) {
            std::memset(text, 0, capacity);
            *caret = 0;
            if (is_delete_key(key)) return;
        }
    }
    // The text never takes the last byte: its NUL stays inside the buffer.
    edit::EditBuffer b;
    edit::init(&b, reinterpret_cast<std::uint8_t*>(text), capacity - 1);
    edit::set_length(&b, text_length(text, capacity));
    edit::set_selection(&b, *caret, *caret);
    edit::set_secret(&b, secret);
    switch (key) {
    case KEY_LEFT:
        edit::move_left(&b, false);
        break;
    case KEY_RIGHT:
        edit::move_right(&b, false);
        break;
    case KEY_HOME:
        edit::home(&b, false);
        break;
    case KEY_END:
        edit::end(&b, false);
        break;
    case KEY_BACKSPACE:
    case KEY_DEL_CHAR:
        edit::backspace(&b);
        break;
    case KEY_DELETE:
        edit::delete_forward(&b);
        break;
    default:
        if (is_edit_byte(key)) {
            const std::uint8_t byte = std::uint8_t(key);
            // Whole or not at all: a character without room is dropped.
            edit::insert(&b, typed_bytes ? typed_bytes : &byte, typed);
        }
        break;
    }
    text[edit::length(&b)] = '\0';
    *caret = edit::caret(&b);
}

void draw_popup_panel(i64 x, i64 y, i64 w, i64 h) {
    uictx::UiContext* ctx = ui_context();
    if (!ready(ctx)) return;
    painter::Painter* p = ctx->painter;
    const u32 shadow = palette::is_dark(ctx->palette) ? SHADOW_DARK : SHADOW_LIGHT;
    for (i64 i = SHADOW_LAYERS; i >= 1; --i)
        painter::fill_round_rect(p, shadow, double(x - i), double(y - i + SHADOW_DROP), double(w + 2 * i),
                                 double(h + 2 * i), CARD_RADIUS + double(i));
    painter::fill_round_rect(p, role_opaque(ctx, palette::card_bg), double(x), double(y), double(w),
                             double(h), CARD_RADIUS);
    painter::stroke_round_rect(p, role_opaque(ctx, palette::border), double(x), double(y), double(w),
                               double(h), CARD_RADIUS, 1);
}

} // namespace app
