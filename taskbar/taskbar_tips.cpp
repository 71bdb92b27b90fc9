// Tooltip and toast driving: which element a tip names and when it shows
// and where; toasts of new notifications for a few seconds.
#include <algorithm>
#include <cstring>

#include "sys/screen.h"
#include "sys/sys.h"
#include "sys/theme.h"
#include "taskbar/battery.h"
#include "taskbar/popups/calpop.h"
#include "taskbar/popups/notifc.h"
#include "taskbar/popups/popcard.h"
#include "taskbar/popups/qs.h"
#include "taskbar/popups/taskview.h"
#include "taskbar/popups/tooltip.h"
#include "taskbar/popups/traypop.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/wlib.h"
#include "zel/app/bridge.h"
#include "zel/text/text.h"

namespace taskbar {

namespace {

// Font 0 at the body size measures both windows' texts.
inline constexpr u64 TIP_FONT = 0;
// Sizes in logical units (times the UI scale): the tip's gap and inset,
// the toast's padding, least width and margin from the screen's corner.
inline constexpr u64 TIP_GAP = 6, TOAST_PAD_W = 26, TOAST_PAD_H = 20, TOAST_MIN_W = 240, TOAST_MARGIN = 12;
// Bytes of a notification read past the kept ones: one more character.
inline constexpr u64 TOAST_LOOKAHEAD = 4;

TipsState& t() {
    return g.tips;
}

u64 ui_scale() {
    const i64 v = screen::ui_scale();
    return v > 0 ? u64(v) : 1;
}

bool inside(u64 x, u64 y, u64 rx, u64 ry, u64 rw, u64 rh) {
    return rw && x >= rx && x < rx + rw && y >= ry && y < ry + rh;
}

bool in_field(std::size_t i, u64 x, u64 y) {
    const TrayField* f = tray_field(i);
    return f && f->w > 0 && inside(x, y, u64(f->x), u64(f->y), u64(f->w), u64(f->h));
}

u64 text_w(const char* text) {
    return wlib::text_width(TIP_FONT, theme::font_px(theme::TEXT_BODY), text, std::strlen(text));
}

u64 line_h() {
    return wlib::line_height(theme::font_px(theme::TEXT_BODY));
}

// Do-not-disturb is the quick-settings tile unless a test put its own source.
bool dnd_on() {
    return t().dnd ? t().dnd() : qs::dnd_active();
}

// True when the tooltip shows text (as far as it keeps of it).
bool shows(const char* text) {
    const char* shown = tooltip::tip_text();
    char kept[tooltip::TEXT_KEEP + 1];
    text::cut_joined(text, std::strlen(text), tooltip::TEXT_KEEP, kept);
    return shown && std::strcmp(shown, kept) == 0;
}

// v - origin, or 0 left of or above it: a point relative to the bar's
// screen, whose origin is negative on a monitor left of or above the
// primary one.
i64 from(i64 v, i64 origin) {
    return v > origin ? v - origin : 0;
}

// The tip over or under a bottom or top bar: centred on the pointer's x,
// off the clock, on the bar's screen.
void place_on_band(i64 px, i64 py, u64 w, u64 h, u64 gap, i64* x, i64* y) {
    const Rect hr = head_rect(), bar = bar_rect();
    i64 e0 = 0, e1 = 0;
    const TrayField* clock = tray_field(FIELD_CLOCK);
    if (clock && clock->w > 0) {
        e0 = from(bar.x + clock->x, hr.x);
        e1 = from(bar.x + clock->x + clock->w, hr.x);
    }
    bridge::place_tooltip(from(px, hr.x), from(py, hr.y), i64(w), i64(h), hr.w, hr.h, from(bar.y, hr.y),
                          from(bar.y + bar.h, hr.y), e0, e1, i64(gap), x, y);
    *x += hr.x;
    *y += hr.y;
}

using popcard::Area;

bool overlap(const Area& a, const Area& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w &&
           a.y < b.y + b.h && b.y < a.y + a.h;
}

// The cards a toast must keep off (the notification centre takes the
// notification into its list instead); a closed one is an empty area.
constexpr std::size_t CARDS = 4;
struct Cards {
    Area card[CARDS];
};

Cards open_cards() {
    return {{qs::open_area(), calpop::open_area(), traypop::open_area(), taskview::open_area()}};
}

// Within the room (a room not known yet holds anything) and off every card.
bool clear(const Area& a, const Area& room, const Cards& cards) {
    if (room.w > 0 && room.h > 0 &&
        (a.x < room.x || a.y < room.y || a.x + a.w > room.x + room.w || a.y + a.h > room.y + room.h))
        return false;
    for (const Area& c : cards.card)
        if (overlap(a, c)) return false;
    return true;
}

// A toast's window: its top-left corner and width, screen pixels.
struct ToastAt {
    i64 x = 0, y = 0, w = 0;
};

// Where a w x h toast stands: its corner of the room, the margin from the
// room's top right; where a card is open there, beside that card, the
// margin from it: at its left or below it first, which keep the toast near
// its corner, else at its right or above it. Beside a card the toast may
// narrow to the room there (its text cut), down to a toast's least width.
// False when no place is clear of the cards.
bool toast_place(i64 w, i64 h, const Area& room, ToastAt* at) {
    const i64 sc = i64(ui_scale()), m = i64(TOAST_MARGIN) * sc;
    const i64 least = std::min(w, i64(TOAST_MIN_W) * sc);
    const i64 cx = room.w > w + m ? room.x + room.w - w - m : room.x;
    const i64 cy = room.h > h + m ? room.y + m : room.y;
    // The width a toast gets where `span` pixels are free beside a card,
    // in whole logical units as the window is sized; 0 where too narrow.
    const auto width_in = [&](i64 span) { return span >= least ? std::min(w, span) / sc * sc : 0; };
    const Cards cards = open_cards();
    ToastAt spots[1 + 4 * CARDS];
    std::size_t n = 0;
    spots[n++] = {cx, cy, w};
    for (const Area& c : cards.card) {
        if (c.w <= 0 || c.h <= 0) continue;
        const i64 left = width_in(c.x - m - (room.x + m)),
                  right = width_in(room.x + room.w - m - (c.x + c.w + m));
        if (left > 0) spots[n++] = {c.x - m - left, cy, left};
        spots[n++] = {cx, c.y + c.h + m, w};
        if (right > 0) spots[n++] = {c.x + c.w + m, cy, right};
        spots[n++] = {cx, c.y - m - h, w};
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!clear({spots[i].x, spots[i].y, spots[i].w, h}, room, cards)) continue;
        *at = spots[i];
        return true;
    }
    return false;
}

void trace_toast_box(i64 x, i64 y, u64 w, u64 h) {
    trace(" x=");
    trace_num(x);
    trace(" y=");
    trace_num(y);
    trace(" w=");
    trace_num(i64(w));
    trace(" h=");
    trace_num(i64(h));
}

// A shown toast that a card opened over (or grew over) moves beside it,
// shown anew where it narrows; with no place left, or the notification
// centre open, which lists it, it goes.
void toast_keep_clear() {
    TipsState& s = t();
    if (notifc::is_open()) {
        toast_hide();
        return;
    }
    const i64 h = i64(s.toast_h);
    if (clear({s.toast_x, s.toast_y, i64(s.toast_w), h}, Area{}, open_cards())) return;
    ToastAt at;
    if (!toast_place(i64(s.toast_w), h, popcard::room(), &at)) {
        toast_hide();
        return;
    }
    if (u64(at.w) == s.toast_w) {
        tooltip::move_toast(at.x, at.y);
    } else {
        char text[tooltip::TEXT_KEEP + 1];
        std::strncpy(text, tooltip::toast_text(), sizeof text - 1);
        text[sizeof text - 1] = 0;
        if (tooltip::show_toast(at.x, at.y, u64(at.w), u64(h), text, tooltip::toast_level()) !=
            tooltip::SHOWN) {
            toast_hide();
            return;
        }
    }
    s.toast_x = at.x;
    s.toast_y = at.y;
    s.toast_w = u64(at.w);
    trace("taskbar: toast moved");
    trace_toast_box(at.x, at.y, s.toast_w, s.toast_h);
    trace_end();
}

} // namespace

void set_dnd_source(DndFn fn) {
    t().dnd = fn;
}

u64 tips_ticks() {
    return now_ticks();
}

u64 element_at(u64 x, u64 y) {
    const Box st = start_rect();
    if (inside(x, y, st.x, st.y, st.w, st.h)) return ELEM_START;
    if (in_field(FIELD_NETWORK, x, y)) return ELEM_NETWORK;
    if (in_field(FIELD_CLOCK, x, y)) return ELEM_CLOCK;
    if (tray_status().battery_present == 1 && in_field(FIELD_BATTERY, x, y)) return ELEM_BATTERY;
    for (std::size_t i = 0; i < MAX_BUTTONS; ++i) {
        const TaskButton* b = task_button(i);
        if (b && !b->minimised && inside(x, y, b->x, b->y, b->w, b->h)) return i + 1;
    }
    return ELEM_NONE;
}

const char* tip_text(u64 id) {
    switch (id) {
    case ELEM_NONE:
        return nullptr;
    case ELEM_START:
        return tr_or("taskbar.start", "Start");
    case ELEM_NETWORK:
        return field_text(FIELD_NETWORK);
    case ELEM_CLOCK:
        return field_line(FIELD_CLOCK, 0);
    case ELEM_BATTERY: {
        const TrayStatus& st = tray_status();
        battery::status_text(st.battery_present == 1, st.battery_level, st.charging == 1, st.on_ac == 1,
                             t().battery, sizeof t().battery);
        return t().battery;
    }
    default:
        break;
    }
    if (id <= task_count() && id <= MAX_BUTTONS) return task_button(id - 1)->title;
    return nullptr;
}

void tip_hover(u64 id, const char* text, u64 px, u64 py) {
    TipsState& s = t();
    const u64 now = tips_ticks();
    if (id != s.tip_element) {
        s.tip_element = id;
        s.tip_since = now;
        s.tip_dismissed = false;
        tip_hide();
        return;
    }
    if (id == ELEM_NONE || s.tip_dismissed) return;
    // A tip never covers an open popup or menu of the bar: the calendar,
    // quick settings, the tray popup, the notifications, the task view, or
    // the context menu that opens at the pointer, right over the element.
    if (popup_open()) {
        if (tip_shown()) tip_hide();
        s.tip_since = now;
        return;
    }
    if (tip_shown()) {
        // The element's text changed under the resting pointer (its group
        // stepped to another window, the battery began to charge): the tip
        // says what the element says now, never what it said.
        if (!text || !*text)
            tip_hide();
        else if (!shows(text))
            tip_show(text, px, py);
        return;
    }
    if (now < s.tip_since) {
        s.tip_since = now;
        return;
    }
    if (now - s.tip_since >= TIP_DELAY) tip_show(text, px, py);
}

void tip_show(const char* text, u64 px, u64 py) {
    if (!text || !*text) return;
    tip_hide();
    const u64 sc = ui_scale(), gap = TIP_GAP * sc;
    // Within the tooltip's own limits and the room beside the bar, both in
    // whole logical units as the window is sized; a longer text is cut.
    // (No room known yet: the tooltip's limits alone.)
    const popcard::Area room = popcard::room();
    const bool roomy = room.w > 0 && room.h > 0;
    const i64 lim_w = i64(tooltip::TIP_W * sc), lim_h = i64(tooltip::TIP_H * sc);
    popcard::Area limit = room;
    limit.w = (roomy && room.w < lim_w ? room.w : lim_w) / i64(sc) * i64(sc);
    limit.h = (roomy && room.h < lim_h ? room.h : lim_h) / i64(sc) * i64(sc);
    const popcard::Fitted f = popcard::fit(i64(text_w(text) + 2 * gap + sc), i64(line_h() + gap), limit);
    const u64 w = u64(f.w), h = u64(f.h);
    if (w == 0 || h == 0) return;
    i64 x = 0, y = 0;
    if (vertical()) {
        // Beside a side bar, at the pointer's height, wholly off the bar.
        const Spot p = beside_bar(bar_rect(), i64(py) - i64(h / 2), i64(w), i64(h), i64(gap));
        x = p.x;
        y = p.y;
    } else {
        place_on_band(i64(px), i64(py), w, h, gap, &x, &y);
    }
    // The window as sized (whole logical units) kept inside the room.
    const i64 win_w = i64((w + sc - 1) / sc * sc), win_h = i64((h + sc - 1) / sc * sc);
    if (roomy) {
        x = popcard::onto(x, win_w, room.x, room.w);
        y = popcard::onto(y, win_h, room.y, room.h);
    }
    if (tooltip::show(x, y, w, h, text) != tooltip::SHOWN) {
        trace("wlib: tip kein Platz");
        trace_end();
        return;
    }
    TipsState& s = t();
    s.tip_up = 1;
    ++s.tip_count;
    trace("wlib: tip [");
    trace_outside(text, std::strlen(text));
    trace("] x=");
    trace_num(x);
    trace(" y=");
    trace_num(y);
    trace(" n=");
    trace_num(i64(s.tip_count));
    trace(" w=");
    trace_num(i64(w));
    trace(" h=");
    trace_num(i64(h));
    trace_end();
}

void tip_hide() {
    if (t().tip_up != 1) return;
    t().tip_up = NOT_SHOWN;
    tooltip::hide();
    trace("wlib: tip zu");
    trace_end();
}

void tip_dismiss(u64 id) {
    TipsState& s = t();
    tip_hide();
    s.tip_element = id;
    s.tip_since = tips_ticks();
    s.tip_dismissed = true;
}

bool tip_shown() {
    return t().tip_up != NOT_SHOWN;
}

void toast_poll() {
    TipsState& s = t();
    ++s.toast_polls;
    if (s.toast_polls % TOAST_EVERY != 0 && !toast_shown()) return;
    const i64 serial = sys::notify_serial();
    const u64 n = serial < 0 ? 0 : u64(serial);
    if (s.toast_primed == 1) {
        s.toast_primed = 0;
        s.toast_serial = n;
        return;
    }
    if (n > s.toast_serial) {
        s.toast_serial = n;
        // Read a little past the kept bytes: the store cuts a longer text at
        // the room given, maybe inside a character, and a cut through a
        // joined word keeps its last letter's form (a joiner after it).
        char whole[TOAST_TEXT_KEEP + TOAST_LOOKAHEAD] = {};
        const i64 got = sys::notify_text(0, whole, sizeof whole);
        if (got > 0) {
            text::cut_joined(whole, u64(got) < sizeof whole ? u64(got) : sizeof whole, TOAST_TEXT_KEEP,
                             s.toast_text);
            i64 level = sys::notify_level(0);
            if (level <= 0) level = 1;
            // While the notification centre is open its list shows the
            // notification; a toast would lie over it.
            if (!dnd_on() && !notifc::is_open()) toast_show(s.toast_text, u64(level));
        }
    }
    if (!toast_shown()) return;
    toast_keep_clear();
    if (!toast_shown()) return;
    const u64 now = tips_ticks();
    if (now < s.toast_since)
        s.toast_since = now;
    else if (now - s.toast_since >= TOAST_TICKS)
        toast_hide();
}

void toast_show(const char* text, u64 level) {
    if (!text || !*text) return;
    toast_hide();
    const u64 sc = ui_scale();
    const Rect hr = head_rect();
    const u64 hw = u64(hr.w > 0 ? hr.w : 0);
    // Sizes in whole logical units, as the window is sized, so that the
    // toast is placed with the width it is shown with.
    const auto whole = [sc](u64 v) { return (v + sc - 1) / sc * sc; };
    u64 w = whole(text_w(text) + TOAST_PAD_W * sc);
    if (w < TOAST_MIN_W * sc) w = TOAST_MIN_W * sc;
    // At most half the screen, and no wider than the toast's window can be.
    if (w > hw / 2 / sc * sc) w = hw / 2 / sc * sc;
    if (w > tooltip::TOAST_W * sc) w = tooltip::TOAST_W * sc;
    u64 h = whole(line_h() + TOAST_PAD_H * sc);
    if (h > tooltip::TOAST_H * sc) h = tooltip::TOAST_H * sc;
    // In the top-right corner of the room beside the bar, as every popup
    // stands within it: off the bar on every edge and on the bar's monitor;
    // beside a card open there, never over it.
    const popcard::Area room = popcard::room();
    const popcard::Fitted f = popcard::fit(i64(w), i64(h), room);
    w = u64(f.w) / sc * sc;
    h = u64(f.h) / sc * sc;
    ToastAt at;
    if (!toast_place(i64(w), i64(h), room, &at) ||
        tooltip::show_toast(at.x, at.y, u64(at.w), h, text, level) != tooltip::SHOWN) {
        trace("taskbar: toast kein Platz");
        trace_end();
        return;
    }
    TipsState& s = t();
    s.toast_up = 1;
    s.toast_since = tips_ticks();
    s.toast_x = at.x;
    s.toast_y = at.y;
    s.toast_w = u64(at.w);
    s.toast_h = h;
    ++s.toast_count;
    trace("taskbar: toast [");
    trace_outside(text, std::strlen(text));
    trace("]");
    trace_toast_box(at.x, at.y, s.toast_w, h);
    trace(" prio=");
    trace_num(i64(level));
    trace(" n=");
    trace_num(i64(s.toast_count));
    trace_end();
}

void toast_hide() {
    if (t().toast_up != 1) return;
    t().toast_up = NOT_SHOWN;
    tooltip::hide_toast();
    trace("taskbar: toast zu");
    trace_end();
}

bool toast_shown() {
    return t().toast_up != NOT_SHOWN;
}

} // namespace taskbar
