// Text fields of a toolkit window: up to MAX_FIELDS single-line fields per
// window, keyed by the app's user key, their texts and carets kept in the
// window's record across rebuilds (the scene only carries the node that
// shows a field). Setting a text, the click that places the caret, the
// keys that edit a focused field (with clipboard copy, cut and paste) and
// the fields' node painter.
#include <cstring>

#include "sys/utf8.h"
#include "wlib/lib.h"
#include "zel/app/menu.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/text/edit.h"

namespace zel {

namespace {

// Keys a focused field handles itself.
constexpr u64 KEY_TAB = 9, KEY_ENTER = 13;
constexpr u64 KEY_COPY = 3, KEY_CUT = 24, KEY_PASTE = 22; // Ctrl+C, Ctrl+X, Ctrl+V
// Bytes below this end a paste (a line break), except a tab.
constexpr std::uint8_t FIRST_PRINTABLE = 32;
// The field painter's flags.
constexpr u32 PAINT_FOCUSED = 8, PAINT_HOVERED = 2;
// A placeholder's inset on both sides and its line height, logical pixels.
constexpr i64 PLACEHOLDER_INSET = 14, PLACEHOLDER_LINE = 24;
constexpr u64 KEY_SELECT_ALL = 1; // Ctrl+A

struct FieldsState {
    // The window's key count when a field's select-all was typed: a key
    // the field did not see since then (Tab to another node and back)
    // moved the focus, and the select-all no longer holds.
    u64 armed_key_count;
};
FieldsState g = {};

u64 text_len(const WindowState& w, u64 i) {
    const void* nul = std::memchr(w.field_text[i], 0, FIELD_BYTES);
    return nul ? u64(static_cast<const char*>(nul) - w.field_text[i]) : FIELD_BYTES - 1;
}

void caret_on(WindowState& w) {
    w.caret_visible = 1;
    w.blink_ms = app::now_ms();
    request_repaint();
}

// The field's element, when its node is still in the scene.
element::Element* field_element(WindowState& w, u64 i) {
    if (w.field_node[i] == NONE) return nullptr;
    return scene::element_at(&w.scene, w.field_node[i]);
}

// The bytes a lead byte announces (1 for any other byte).
u64 lead_length(std::uint8_t b) {
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    return 1;
}

// Bytes of the character at i of a paste, or 0 when the paste ends there:
// a line break, or a character cut off by the end of what was read.
// *whole is false for bytes that are no well-formed character.
u64 paste_char(const std::uint8_t* s, u64 n, u64 i, bool* whole) {
    if (s[i] < FIRST_PRINTABLE && s[i] != KEY_TAB) return 0;
    u64 len = 1;
    *whole = utf8::well_formed_at(s, n, i, &len);
    if (!*whole && i + len == n && lead_length(s[i]) > len) return 0;
    return len;
}

} // namespace

char* field_text(u64 i) {
    if (i >= MAX_FIELDS) return nullptr;
    return live().field_text[i];
}

u64 field_by_key(u32 key) {
    const WindowState& w = live();
    for (u64 i = 0; i < w.field_count && i < MAX_FIELDS; ++i)
        if (w.field_key[i] == key) return i;
    return NONE;
}

u64 field_of_node(u64 node) {
    if (node == NONE) return NONE;
    const WindowState& w = live();
    for (u64 i = 0; i < w.field_count && i < MAX_FIELDS; ++i)
        if (w.field_node[i] == node) return i;
    return NONE;
}

void set_field_text(u32 key, const char* text) {
    WindowState& w = live();
    u64 i = field_by_key(key);
    if (i == NONE) {
        if (w.field_count >= MAX_FIELDS) return;
        i = w.field_count++;
        w.field_key[i] = key;
        w.field_node[i] = NONE;
    }
    if (!text) text = "";
    // Cut where a character ends, never inside one.
    const u64 n = utf8::cut_length_cstr(text, FIELD_BYTES - 1);
    std::memset(w.field_text[i], 0, FIELD_BYTES);
    std::memcpy(w.field_text[i], text, n);
    w.field_caret[i] = n;
    request_repaint();
}

void field_click(i64 x, i64 y) {
    WindowState& w = live();
    // Every press may move the focus, and a press in a field places its
    // caret: a select-all before it no longer holds.
    app::disarm_edit();
    uictx::UiContext* ctx = app::ui_context();
    if (!ctx || !ctx->palette || !ctx->painter) return;
    const double px = double(x), py = double(y);
    for (u64 i = 0; i < w.field_count && i < MAX_FIELDS; ++i) {
        const element::Element* e = field_element(w, i);
        if (!e || px < e->x || py < e->y || px >= e->x + e->w || py >= e->y + e->h) continue;
        widget::TextRunContext run;
        widget::text_run_init(&run, ctx, e);
        // A secret field is shown as bullets: the caret goes where a bullet ends.
        run.masked = run.masked || w.field_secret[i] != 0;
        const double rel = px - widget::text_x(ctx, e);
        const char* t = w.field_text[i];
        const u64 len = text_len(w, i);
        u64 best = 0;
        double best_d = rel < 0 ? -rel : rel;
        for (u64 p = 1; p <= len; ++p) {
            if (p < len && utf8::is_continuation(std::uint8_t(t[p]))) continue;
            const double d0 = widget::measure_run(&run, t, p) - rel;
            const double d = d0 < 0 ? -d0 : d0;
            if (d < best_d) best = p, best_d = d; // the earlier position wins a tie
        }
        w.field_caret[i] = best;
        caret_on(w);
        return;
    }
}

u64 field_key_event(u64 i, u64 key) {
    WindowState& w = live();
    if (i >= w.field_count || i >= MAX_FIELDS || key == KEY_TAB) return 0;
    if (key == KEY_ENTER) return w.field_key[i];
    if (app::edit_armed() && w.key_count > g.armed_key_count + 1) app::disarm_edit();
    if (key == KEY_SELECT_ALL) g.armed_key_count = w.key_count;
    if (key == KEY_COPY || key == KEY_CUT)
        field_copy(i, key == KEY_CUT);
    else if (key == KEY_PASTE)
        field_paste(i);
    else
        app::line_edit_key(w.field_text[i], FIELD_BYTES, &w.field_caret[i], key, w.field_secret[i] != 0);
    caret_on(w);
    return 0;
}

void field_copy(u64 i, bool cut) {
    WindowState& w = live();
    if (i >= w.field_count || i >= MAX_FIELDS) return;
    // A secret text never reaches the clipboard.
    if (w.field_secret[i] || !app::edit_armed_for(w.field_text[i])) return;
    wlib::clipboard_write(w.field_text[i], text_len(w, i));
    if (!cut) return;
    app::disarm_edit();
    set_field_text(u32(w.field_key[i]), "");
}

void field_paste(u64 i) {
    WindowState& w = live();
    State& s = state();
    if (i >= w.field_count || i >= MAX_FIELDS) return;
    const std::int64_t got = wlib::clipboard_read(s.paste_buf, PASTE_BYTES);
    if (got <= 0) return;
    const u64 n = u64(got) < PASTE_BYTES ? u64(got) : PASTE_BYTES;
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(s.paste_buf);
    char* text = w.field_text[i];
    for (u64 at = 0; at < n;) {
        bool whole = false;
        const u64 len = paste_char(bytes, n, at, &whole);
        if (len == 0) break;
        // A tab inserts nothing, so it must not end a select-all either;
        // bytes that are no character are left out, as the window
        // library's fields leave them.
        if (bytes[at] == KEY_TAB || !whole) {
            at += len;
            continue;
        }
        // Whole characters only: one that no longer fits ends the paste.
        const u64 used = app::edit_armed_for(text) ? 0 : text_len(w, i);
        if (used + len > FIELD_BYTES - 1) break;
        for (u64 k = 0; k < len; ++k)
            app::line_edit_key(text, FIELD_BYTES, &w.field_caret[i], bytes[at + k], w.field_secret[i] != 0);
        at += len;
    }
    // What was pasted into a secret field does not stay behind in clear.
    std::memset(s.paste_buf, 0, PASTE_BYTES);
}

FieldPainter* field_painter_cell() {
    return &state().field_painter;
}

void paint_text_field(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    if (!ctx || !e || element_off_canvas(e)) return;
    WindowState& w = live();
    State& s = state();
    const u64 i = field_of_node(scene::node_of_element(&w.scene, e));
    if (i == NONE) return;
    const i64 x = i64(e->x), y = i64(e->y), wd = i64(e->w), h = i64(e->h);
    const bool focused = element::is_focused(e);
    const bool secret = w.field_secret[i] != 0;
    char* text = w.field_text[i];
    if (s.field_painter_on && s.field_painter.fn) {
        const u32 flags = (focused ? PAINT_FOCUSED : 0) | (element::is_hovered(e) ? PAINT_HOVERED : 0);
        s.field_painter.fn(x, y, wd, h, flags, s.field_painter.env);
        app::set_field_painting(true);
        app::draw_text_field(x, y, wd, h, text, FIELD_BYTES, w.field_caret[i], focused, secret, false,
                             w.caret_visible != 0, false);
        app::set_field_painting(false);
        return;
    }
    if (secret) {
        app::draw_text_field(x, y, wd, h, text, FIELD_BYTES, w.field_caret[i], focused, true, false,
                             w.caret_visible != 0, false);
        return;
    }
    edit::EditBuffer b;
    edit::init(&b, reinterpret_cast<std::uint8_t*>(text), FIELD_BYTES);
    edit::set_length(&b, text_len(w, i));
    edit::set_selection(&b, w.field_caret[i], w.field_caret[i]);
    app::paint_edit_view(e, &b, w.caret_visible != 0);
    if (i >= PLACEHOLDERS || !s.placeholders[i] || text[0] != '\0') return;
    const i64 line = scale_px(PLACEHOLDER_LINE);
    const i64 top = h > line ? y + (h - line) / 2 : y;
    menu::draw_text_run(x + scale_px(PLACEHOLDER_INSET), top, wd - scale_px(2 * PLACEHOLDER_INSET),
                        s.placeholders[i], palette::text_secondary);
}

} // namespace zel
