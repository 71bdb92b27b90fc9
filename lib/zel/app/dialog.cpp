// The in-window dialog: its state in the live window's record (Dialog),
// its geometry, its input and its paint.
#include "zel/app/dialog.h"

#include <cstring>

#include "sys/utf8.h"
#include "wlib/wlib.h"
#include "zel/app/menu.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/uictx.h"

namespace dialog {

namespace {

using u32 = std::uint32_t;

// Logical sizes: widths, the margin kept to the canvas's sides, heights by
// kind, the button row and its buttons.
constexpr i64 WIDTH = 320, BUTTON_SLOT = 136, CANVAS_MARGIN = 24;
constexpr i64 HEIGHT = 148, HEIGHT_WITH_BAR = 176, HEIGHT_PROMPT = 200, HEIGHT_BUSY = 116;
// BUTTONS_FROM_BOTTOM is BUTTON_H plus GAP (36 + 16), so changing either of those means changing
// it too.
constexpr i64 GAP = 16, BUTTONS_FROM_BOTTOM = 52, BUTTON_H = 36;
// Inside the card: title, message, prompt field and progress bar.
constexpr i64 TITLE_Y = 12, MESSAGE_Y = 48, PROMPT_Y = 80, PROMPT_H = 36;
// In a prompt the bar starts lower because the field ends at 80 + 36 = 116; the bar then ends at
// 140, above the buttons at 200 - 52 = 148.
constexpr i64 BAR_Y = 84, BAR_Y_PROMPT = 128, BAR_H = 12;
constexpr u64 FULL = 100;

i64 at_least_0(i64 v) {
    return v > 0 ? v : 0;
}

zel::Dialog& d() {
    return zel::live().dialog;
}

i64 sc(i64 v) {
    return zel::scale_px(v);
}

bool has_bar(const zel::Dialog& g) {
    return g.progress != NO_PROGRESS;
}

u32 role_opaque(const palette::Palette* p, u32 role) {
    return palette::opaque(palette::role_colour(p, role));
}

// Needs n > 0. A focus index left at or beyond n restarts from 0 before the step; with n = 3,
// stepping back from 0 gives 2.
void focus_step(zel::Dialog& g, u64 n, bool back) {
    if (g.focused >= n) g.focused = 0;
    g.focused = back ? (g.focused == 0 ? n - 1 : g.focused - 1) : (g.focused + 1 == n ? 0 : g.focused + 1);
    zel::request_repaint();
}

// Returns the answer as button + 1, or 0 while the dialog stays open; input() stores the answer
// and closes.
u64 key(zel::Dialog& g, u64 k) {
    const u64 n = button_count();
    switch (k) {
    case wlib::KEY_ENTER:
        // A prompt ignores the focus here, so Enter confirms the text even after Tab has moved the
        // focus.
        return g.kind == KIND_PROMPT ? 1 : g.focused + 1;
    case wlib::KEY_ESCAPE:
        if (g.kind == KIND_BUTTONS) {
            g.cancelled = 1;
            return n;
        }
        return n == 1 ? 1 : 2;
    case wlib::KEY_TAB:
        if (n > 1) focus_step(g, n, false);
        return 0;
    case wlib::KEY_LEFT:
    case wlib::KEY_RIGHT:
        if (g.kind != KIND_PROMPT) {
            // Only a button list needs a direction: a message has at most two buttons, where
            // forward and back reach the same one.
            if (n > 1) focus_step(g, n, g.kind == KIND_BUTTONS && k == wlib::KEY_LEFT);
            return 0;
        }
        // In a prompt the arrows leave the switch and reach the line editor below.
        break;
    default:
        break;
    }
    if (g.kind == KIND_PROMPT) {
        app::line_edit_key(g.prompt, sizeof g.prompt, &g.prompt_caret, k, false);
        // Showing the caret and restarting its blink time keeps it visible right after a key
        // press.
        zel::live().caret_visible = 1;
        zel::live().blink_ms = app::now_ms();
        zel::request_repaint();
    }
    return 0;
}

// The button under the point, or NONE (gaps and 0-wide buttons hit none).
u64 button_at(i64 px, i64 py) {
    const u64 n = button_count();
    const i64 by = buttons_y(), bw = button_width(), left = x() + sc(GAP);
    // The px < left test must precede the division: a small negative offset would truncate to slot
    // 0 and hit button 0.
    if (n == 0 || bw <= 0 || py < by || py >= by + sc(BUTTON_H) || px < left) return zel::NONE;
    const i64 r = px - left, slot = bw + sc(GAP);
    const u64 i = u64(r / slot);
    // The remainder within the slot separates button from gap. With bw 136 and slot 152, r = 140
    // falls in the gap after button 0, while r = 160 is 8 pixels into button 1.
    return i < n && r - i64(i) * slot < bw ? i : zel::NONE;
}

} // namespace

void open(const Request& r) {
    zel::Dialog& g = d();
    g.kind = r.kind;
    g.title = r.title;
    g.message = r.message;
    g.first_label = r.first;
    g.second_label = r.second;
    g.labels = r.labels;
    g.button_count = r.count;
    g.progress = r.progress;
    g.result = 0;
    g.cancelled = 0;
    g.focused = 0;
    // Clearing the whole buffer also supplies the terminator, since the copy below writes only n
    // bytes. The request's prompt must therefore not point into this buffer.
    std::memset(g.prompt, 0, sizeof g.prompt);
    if (r.kind == KIND_PROMPT && r.prompt) {
        const u64 n = utf8::cut_length_cstr(r.prompt, sizeof g.prompt - 1);
        std::memcpy(g.prompt, r.prompt, n);
        g.prompt_caret = n;
    } else {
        g.prompt_caret = 0;
    }
    app::disarm_edit();
    zel::live().caret_visible = 1;
    zel::live().blink_ms = app::now_ms();
    g.open = 1;
    zel::request_repaint();
}

void close() {
    if (!d().open) return;
    d().open = 0;
    zel::request_repaint();
}

bool is_open() {
    return d().open != 0;
}

void set_progress(u64 percent) {
    // open() replaces this value with its request's. Outside a prompt, switching between
    // NO_PROGRESS and a percentage also changes the card's height, and so its centred position.
    d().progress = percent;
    if (d().open) zel::request_repaint();
}

u64 result() {
    // Stays readable after closing, until the next open() resets it to 0.
    return d().result;
}

bool cancelled() {
    return d().cancelled != 0;
}

const char* prompt() {
    return d().prompt;
}

u64 input(u64 kind, i64 px, i64 py, i64, u64 k) {
    zel::Dialog& g = d();
    if (!g.open || g.kind == KIND_BUSY) return 0;
    u64 answer = 0;
    if (kind == app::EV_DOWN) {
        const u64 i = button_at(px, py);
        if (i != zel::NONE) answer = i + 1;
    } else if (kind == app::EV_KEY) {
        answer = key(g, k);
    }
    // Zero covers presses outside the buttons as well as keys that only moved the focus or edited
    // text, so the dialog stays open.
    if (answer == 0) return 0;
    g.result = answer;
    g.open = 0;
    zel::request_repaint();
    return zel::RESULT_DIALOG;
}

void paint() {
    const zel::Dialog& g = d();
    uictx::UiContext* ctx = app::ui_context();
    const palette::Palette* pal = app::palette();
    if (!g.open || !ctx || !ctx->painter || !pal) return;
    const i64 dx = x(), dy = y(), w = width(), h = height();
    const i64 inner = at_least_0(w - 2 * sc(GAP)), left = dx + sc(GAP);
    app::draw_popup_panel(dx, dy, w, h);
    menu::draw_text_run(left, dy + sc(TITLE_Y), inner, g.title ? g.title : "", palette::text_secondary);
    menu::draw_text_run(left, dy + sc(MESSAGE_Y), inner, g.message ? g.message : "", palette::text_primary);
    if (g.kind == KIND_PROMPT)
        app::draw_text_field(left, dy + sc(PROMPT_Y), inner, sc(PROMPT_H), g.prompt, sizeof g.prompt,
                             g.prompt_caret, true, false, false, zel::live().caret_visible != 0,
                             app::edit_armed_for(g.prompt));
    if (has_bar(g) && inner > 0) {
        const i64 top = dy + sc(g.kind == KIND_PROMPT ? BAR_Y_PROMPT : BAR_Y), bar_h = sc(BAR_H);
        painter::Painter* p = ctx->painter;
        painter::fill_round_rect(p, role_opaque(pal, palette::input_bg), double(left), double(top),
                                 double(inner), double(bar_h), zel::radius_f());
        const u64 v = g.progress < FULL ? g.progress : FULL;
        if (v != 0) {
            // With inner 288, 1 per cent gives 2 pixels, raised to the bar height of 12. The cap
            // to inner comes last so that a very narrow bar is not overrun.
            i64 fill = inner * i64(v) / i64(FULL);
            if (fill < bar_h) fill = bar_h;
            if (fill > inner) fill = inner;
            painter::fill_round_rect(p, role_opaque(pal, palette::accent), double(left), double(top),
                                     double(fill), double(bar_h), zel::radius_f());
        }
        // Drawn last so that the border lies over both the track and the filled part.
        painter::stroke_round_rect(p, role_opaque(pal, palette::border), double(left), double(top),
                                   double(inner), double(bar_h), zel::radius_f(), 1);
    }
    const i64 bw = button_width();
    // A busy dialog also ends here, as its button count of 0 gives width 0.
    if (bw <= 0) return;
    const i64 by = buttons_y(), bh = sc(BUTTON_H);
    for (u64 i = 0; i < button_count(); ++i) {
        const bool focused = g.focused == i;
        if (i == 0)
            app::draw_primary_button(button_x(i), by, bw, bh, button_label(i),
                                     focused && g.kind != KIND_PROMPT);
        else
            app::draw_button(button_x(i), by, bw, bh, button_label(i), focused);
    }
}

// ---- geometry ----

i64 width() {
    const zel::Dialog& g = d();
    const i64 cw = i64(app::width());
    const u64 n = button_count();
    i64 w = sc(WIDTH);
    // More buttons than canvas pixels take the whole canvas.
    if (g.kind == KIND_BUTTONS) w = n > u64(cw) ? cw : i64(n) * sc(BUTTON_SLOT) + sc(GAP);
    // Three buttons ask for 3 * 136 + 16 = 424; on a canvas 400 wide at scale 1 the card shrinks
    // to 376.
    if (w + sc(CANVAS_MARGIN) > cw) w = cw - sc(CANVAS_MARGIN);
    return at_least_0(w);
}

i64 height() {
    const zel::Dialog& g = d();
    // A prompt has the same height with or without a bar, since room for one is always included.
    if (g.kind == KIND_PROMPT) return sc(HEIGHT_PROMPT);
    if (g.kind == KIND_BUSY) return sc(HEIGHT_BUSY);
    return sc(has_bar(g) ? HEIGHT_WITH_BAR : HEIGHT);
}

i64 x() {
    return at_least_0((i64(app::width()) - width()) / 2);
}

i64 y() {
    return at_least_0((i64(app::height()) - height()) / 2);
}

i64 buttons_y() {
    return y() + height() - sc(BUTTONS_FROM_BOTTOM);
}

u64 button_count() {
    const zel::Dialog& g = d();
    if (g.kind == KIND_BUSY) return 0;
    if (g.kind == KIND_BUTTONS) return g.button_count;
    return g.second_label ? 2 : 1;
}

i64 button_width() {
    const u64 n = button_count();
    const i64 w = width();
    // Guards the division against n = 0 and keeps the product below bounded by the card's width.
    if (n == 0 || n > u64(w)) return 0;
    // n buttons have n + 1 gaps around them: a 424 wide card with three gives (424 - 64) / 3 =
    // 120.
    return at_least_0((w - sc(GAP) * i64(n + 1)) / i64(n));
}

i64 button_x(u64 i) {
    // Uses the same step as button_at(), so change both together or presses will miss the drawn
    // buttons.
    return x() + sc(GAP) + i64(i) * (button_width() + sc(GAP));
}

const char* button_label(u64 i) {
    const zel::Dialog& g = d();
    const char* t = g.kind == KIND_BUTTONS ? nth_string(g.labels, i) : i > 0 ? g.second_label : g.first_label;
    return t ? t : "";
}

const char* nth_string(const char* list, u64 i) {
    if (!list) return "";
    // Nothing marks the list's end, so i must be below the number of labels. In
    // "Save\0Discard\0Cancel", i = 2 skips 5 and then 8 bytes to reach "Cancel".
    for (u64 k = 0; k < i; ++k)
        list += std::strlen(list) + 1;
    return list;
}

} // namespace dialog
