// The bar's layout: every element's rectangle in bar pixels, on a
// horizontal bar (start button, task view, pins and task buttons from the
// left; tray fields, plugs and chevron from the right) or a vertical one
// (start button and task buttons from the top, tray fields from the
// bottom). Whenever some window has no button (its app past the cap, too
// many for the narrowest button, its pin cut off), the task view stands
// after the start button on every edge, before the tray, chevron and pins
// take the room, and the focused window's button is among those shown.
// All arithmetic is unsigned and every subtraction saturates, so a bar too
// small for its elements leaves some out rather than wrapping: tray fields
// stop being placed once one would pass the start button (and the task
// view), and the row's own elements stop where the tray begins or the bar
// ends.
#include <cstring>
#include <initializer_list>

#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/icon.h"

namespace taskbar {

namespace {

// Tray fields from the bar's end inwards.
constexpr std::size_t FIELD_ORDER[TRAY_FIELDS] = {FIELD_CLOCK,    FIELD_BATTERY, FIELD_VOLUME, FIELD_NETWORK,
                                                  FIELD_LANGUAGE, FIELD_NOTIFY,  FIELD_REMOTE};

// A square button's extra width (task view; buttons without labels).
constexpr u64 BUTTON_PAD = 8;
// Task buttons: the least width without labels ("labels" never), the
// widest slot (times the scale, so that a label keeps its characters), the
// least width that carries a label, the least width shown (times the
// scale, so that an initial fits; on a side bar the least height).
constexpr u64 ICON_BUTTON_MIN = 28, SLOT_MAX = 132, LABEL_MIN = 48, BUTTON_MIN_UNITS = 12;
// A field's width beside its text (clock and language: 2 x size6).
constexpr u64 FIELD_PAD = 10;
// An image's width beside the network field's symbol, and the faking
// image's beside that.
constexpr u64 IMAGE_PAD = 2;
// A vertical field: the column's inset of its text and the box's extra height.
constexpr u64 FIELD_V_INSET = 8, FIELD_V_PAD = 4;
// A plug's width beside its name; the least space between tray and plugs.
constexpr u64 PLUG_PAD = 10, PLUG_SPACE_MIN = 8;
// The horizontal text room of a field is this part of the bar's width;
// a plug's width at most this part.
constexpr u64 FIELD_ROOM_PART = 4, PLUG_PART = 3;
// A horizontal bar this thick (times the scale) keeps more room at its end.
constexpr u64 THICK_BAR_UNITS = 48;
// The quick area's left edge before the first field is seen.
constexpr u64 FAR_LEFT = 100000;

u64 scale() {
    return u64(screen::ui_scale());
}

// The narrowest task button shown (the lowest on a side bar).
u64 button_min() {
    return BUTTON_MIN_UNITS * scale();
}

u64 max_of(u64 a, u64 b) {
    return a > b ? a : b;
}

u64 min_of(u64 a, u64 b) {
    return a < b ? a : b;
}

bool empty(const char* text) {
    return !text || text[0] == '\0';
}

// The symbol's width beside a field's text. On a vertical bar a network
// image counts as a symbol of the icon size whatever its ink.
u64 symbol_width(std::size_t i, bool vert) {
    const bool glyphs = have_glyphs();
    if (i == FIELD_VOLUME || i == FIELD_BATTERY) return glyphs ? icon_box_inner() : 0;
    if (i != FIELD_NETWORK) return 0;
    u64 s = glyphs ? icon_box_inner() : 0;
    if (const Image img = net_image()) {
        const u64 ink = vert ? 0 : icon::symbol_ink_width(img.bytes, img.len);
        s = (ink ? ink : size16()) + IMAGE_PAD;
    }
    if (faking_image()) s += size12() + IMAGE_PAD;
    return s;
}

void field_hide(TrayField& f, u64 x, u64 y) {
    f.x = i64(x);
    f.y = i64(y);
    f.w = 0;
    f.h = 0;
    f.line_count = 0;
}

// A field's width on a horizontal bar, its lines split for the room.
u64 field_width_h(std::size_t i, u64 bar_w, u64 s) {
    field_lines(i, sub_sat(bar_w / FIELD_ROOM_PART, s));
    const TrayField& f = *tray_field(i);
    const u64 p = i == FIELD_CLOCK || i == FIELD_LANGUAGE ? 2 * size6() : FIELD_PAD;
    u64 w = text_width(f.line[0]) + p + s;
    if (f.line_count == 2) w = max_of(w, text_width(f.line[1]) + p + s);
    return theme::ceil_to_grid(w);
}

// The shared sizes of one layout run.
struct Run {
    u64 bar_w, bar_h;
    u64 gs, g, bs;
    u64 n; // task buttons
};

// Places the tray fields leftwards from r, none passing front; answers the
// new r. tray_left becomes the leftmost placed field's x.
u64 fields_h(const Run& run, u64 y, u64 r, u64 front, u64& tray_left) {
    bool stopped = false;
    for (std::size_t i : FIELD_ORDER) {
        TrayField& f = *tray_field(i);
        const u64 s = symbol_width(i, false);
        if (empty(f.text)) {
            field_hide(f, r, y);
            continue;
        }
        u64 w;
        if (tray_collapsed() && (i == FIELD_NETWORK || i == FIELD_VOLUME) && s != 0) {
            w = icon_box();
            f.line_count = 0;
        } else {
            w = field_width_h(i, run.bar_w, s);
        }
        stopped = stopped || w > r || r - w < front;
        if (stopped) {
            field_hide(f, r, y);
            continue;
        }
        f.x = i64(r - w);
        f.y = i64(y);
        f.w = i64(w);
        f.h = i64(run.bs);
        tray_left = r - w;
        r = sub_sat(r - w, run.g);
    }
    return r;
}

void quick_area_h(u64 y, u64 bs) {
    u64 left = FAR_LEFT, right = 0;
    for (std::size_t i : {FIELD_NETWORK, FIELD_VOLUME, FIELD_BATTERY}) {
        const TrayField& f = *tray_field(i);
        if (f.w == 0) continue;
        left = min_of(left, u64(f.x));
        right = max_of(right, u64(f.x + f.w));
    }
    if (left < right) g.layout.quick = {left, y, right - left, bs};
}

u64 plugs_h(const Run& run, u64 y, u64 r, u64& tray_left) {
    const TaskbarConfig& c = config();
    if (c.tray_chevron && !g.layout.chevron_open) return r;
    bool any = false;
    for (std::size_t i = 0; i < PLUG_SLOTS; ++i)
        any = any || !empty(tray_plug(i)->name);
    const u64 space = max_of(run.g, PLUG_SPACE_MIN);
    if (any && space - run.g < r) r -= space - run.g;
    // While windows need it, the task view keeps its place before the plugs.
    const u64 least =
        g.layout.start.x + g.layout.start.w + 2 * run.g + (g.layout.taskview_needed ? taskview_size() : 0);
    for (std::size_t i = 0; i < PLUG_SLOTS; ++i) {
        TrayPlug& p = *tray_plug(i);
        if (empty(p.name)) continue;
        const u64 w = min_of(theme::ceil_to_grid(text_width(p.name) + PLUG_PAD), run.bar_w / PLUG_PART);
        if (least + w >= r) continue; // too wide here; a narrower later plug may fit
        p.x = r - w;
        p.y = y;
        p.w = w;
        p.h = run.bs;
        tray_left = p.x;
        r = p.x - run.g;
    }
    return r;
}

// Task buttons' width W on a horizontal bar: n buttons of their own
// share room a.
u64 button_width(const Run& run, u64 n, u64 a) {
    const u64 labels = config().labels;
    u64 share = 0;
    if (n > 0 && a > (n - 1) * run.g) share = (a - (n - 1) * run.g) / n;
    u64 slot;
    if (labels == LABELS_NEVER)
        slot = max_of(run.bs + BUTTON_PAD, ICON_BUTTON_MIN);
    else
        slot = n == 0 ? SLOT_MAX * scale() : min_of(share, SLOT_MAX * scale());
    if (labels == LABELS_ROOM && n > 0 && slot < LABEL_MIN) slot = run.bs + BUTTON_PAD;
    return n == 0 ? slot : min_of(share, slot);
}

// No place in the row, or no element.
constexpr u64 NOT_KEPT = ~u64(0);

// The first pin whose app button i is (the pin stands for it), or NOT_KEPT.
u64 pin_of(u64 i) {
    const LayoutState& s = g.layout;
    for (u64 p = 0; p < s.pin_count; ++p)
        if (s.pin[p].running == i) return p;
    return NOT_KEPT;
}

// The pin that stands for button i, or null.
const Pin* merged_into(u64 i) {
    const u64 p = pin_of(i);
    return p == NOT_KEPT ? nullptr : &g.layout.pin[p];
}

u64 merged_count(u64 n) {
    u64 k = 0;
    for (u64 i = 0; i < n; ++i)
        k += merged_into(i) ? 1 : 0;
    return k;
}

// The button of the focused window, or NOT_KEPT when none is focused.
u64 focused_button(u64 n) {
    for (u64 i = 0; i < n; ++i)
        if (task_button(i)->focused != 0) return i;
    return NOT_KEPT;
}

// Where the element of this rank goes when only the first `kept` of a run
// are shown: its own place, or none (NOT_KEPT). The focused one (of
// focus_rank, NOT_KEPT for none) is always among them: past the kept ones,
// it stands in place of the last.
u64 kept_place(u64 rank, u64 kept, u64 focus_rank) {
    if (focus_rank < kept || focus_rank == NOT_KEPT || kept == 0) return rank < kept ? rank : NOT_KEPT;
    if (rank + 1 < kept) return rank;
    return rank == focus_rank ? kept - 1 : NOT_KEPT;
}

// The row's width from the start button's left edge to the end of its last
// element: task view, the pins (room pins) and n buttons of width w.
u64 row_width(const Run& run, u64 pins, u64 n, u64 w) {
    const u64 shown = n > 0 && w >= button_min() ? n * (w + run.g) : 0;
    return g.layout.start.w + run.g + taskview_size() + pins + shown - run.g;
}

// "align" center: the start button moves into the middle of the free span
// between the bar's left margin and the tray's leftmost element. n buttons
// of width w follow the pins, which take pins of the row.
void centre_h(const Run& run, u64 r, u64 limit, u64 pins, u64 n, u64 w) {
    Box& start = g.layout.start;
    const u64 tvs = taskview_size();
    const u64 l = sub_sat(r + run.g, run.gs);
    if (n > 0 && w >= LABEL_MIN) {
        const u64 t = start.w + run.g + tvs + pins + n * w + (n - 1) * run.g;
        if (t < l) start.x = run.gs + (l - t) / 2;
    } else if (start.w + tvs < l) {
        start.x = run.gs + (l - start.w - tvs) / 2;
    }
    // Unlabelled buttons do not count in the span, yet they follow the start
    // button: it moves no further than keeps the whole row before the limit.
    const u64 whole = row_width(run, pins, n, w);
    if (start.x + whole > limit) start.x = max_of(run.gs, sub_sat(limit, whole));
    // The span reaches a gap past the last margin; a start button nearly as
    // wide as the bar stays inside it.
    if (start.x + start.w > run.bar_w) start.x = run.bar_w - start.w;
}

// An element of the row that would reach past the limit is not shown.
void clip(u64 x, u64& w, u64 limit) {
    if (x + w > limit) w = 0;
}

// The pins that fit the row before the limit, the start button at its
// left margin (centring moves it only as far as the row still fits).
u64 pins_fitting(const Run& run, u64 limit) {
    const LayoutState& s = g.layout;
    u64 x = s.start.x + s.start.w + run.g + taskview_size(), k = 0;
    while (k < s.pin_count && x + run.bs <= limit) {
        ++k;
        x += run.bs + run.g;
    }
    return k;
}

// The row: task view, the pins that fit, then the buttons of their own,
// `shown` of them w wide and the rest not shown. The focused app's pin and
// button are among those shown.
void row_h(const Run& run, u64 y, u64 w, u64 shown, u64 limit) {
    LayoutState& s = g.layout;
    const TaskbarConfig& c = config();
    u64 x = s.start.x + s.start.w + run.g;
    if (taskview_size() != 0) {
        s.taskview = {x, y, run.bs + BUTTON_PAD, run.bs};
        clip(x, s.taskview.w, limit);
        x += run.bs + BUTTON_PAD + run.g;
    }
    const u64 focus = focused_button(run.n);
    u64 pins = pins_fitting(run, limit);
    const u64 focus_pin = focus == NOT_KEPT ? NOT_KEPT : pin_of(focus);
    // Pins that leave no room for a button of its own: the focused app's
    // button takes the place of the last pin kept.
    u64 focus_x = NOT_KEPT;
    if (focus != NOT_KEPT && focus_pin == NOT_KEPT && shown == 0 && pins > 0) {
        --pins;
        focus_x = x + pins * (run.bs + run.g);
    }
    for (u64 p = 0; p < s.pin_count; ++p) {
        Pin& pin = s.pin[p];
        const u64 place = kept_place(p, pins, focus_pin);
        pin.x = x + (place == NOT_KEPT ? p : place) * (run.bs + run.g);
        pin.y = y;
        pin.w = place == NOT_KEPT ? 0 : run.bs;
        pin.h = run.bs;
    }
    const u64 row = x + s.pin_count * (run.bs + run.g);
    u64 focus_rank = NOT_KEPT;
    for (u64 i = 0, k = 0; i < run.n; ++i) {
        if (merged_into(i)) continue;
        if (i == focus) focus_rank = k;
        ++k;
    }
    for (u64 i = 0, k = 0; i < run.n; ++i) {
        TaskButton& b = *task_button(i);
        if (const Pin* merged = merged_into(i)) { // the pin stands for the app's button
            b.x = merged->x;
            b.y = merged->y;
            b.h = merged->h;
            b.w = 0;
            continue;
        }
        const u64 place = kept_place(k, shown, focus_rank);
        b.x = row + (place == NOT_KEPT ? k : place) * (w + run.g);
        b.y = y;
        b.h = run.bs;
        ++k;
        if (i == focus && focus_x != NOT_KEPT) {
            b.x = focus_x;
            b.w = run.bs;
            b.fitted[0] = '\0';
        } else if (place == NOT_KEPT) {
            b.w = 0;
            b.fitted[0] = '\0';
        } else if (c.labels == LABELS_NEVER || w < LABEL_MIN) {
            b.w = w < button_min() ? 0 : w;
            b.fitted[0] = '\0';
        } else {
            b.w = w;
            fit_title(i, w);
        }
        clip(b.x, b.w, limit);
    }
}

void running_buttons(u64 n) {
    LayoutState& s = g.layout;
    for (u64 p = 0; p < s.pin_count; ++p) {
        s.pin[p].running = MAX_BUTTONS;
        for (u64 i = 0; i < n; ++i) {
            if (app_eq(task_button(i)->app, s.pin[p].name)) {
                s.pin[p].running = i;
                break;
            }
        }
    }
}

// The tray from the bar's end leftwards: fields, quick area, plugs and
// chevron. While windows need the task view, none of them takes its place
// after the start button. Answers the row's right limit R; tray_left
// becomes the tray's left edge.
u64 tray_h(const Run& run, u64 y, u64& tray_left) {
    LayoutState& s = g.layout;
    const TaskbarConfig& c = config();
    s.chevron.w = 0;
    s.quick.w = 0;
    for (std::size_t i = 0; i < PLUG_SLOTS; ++i)
        tray_plug(i)->w = 0;
    u64 r = sub_sat(run.bar_w, run.gs);
    if (thickness() >= THICK_BAR_UNITS * scale() && 2 * run.gs < r) r -= 2 * run.gs;
    tray_left = run.bar_w;
    const u64 start_end = s.start.x + s.start.w;
    const u64 front = s.taskview_needed ? start_end + run.g + run.bs + BUTTON_PAD : start_end;
    r = fields_h(run, y, r, front, tray_left);
    if (c.tray_group) quick_area_h(y, run.bs);
    r = plugs_h(run, y, r, tray_left);
    if (c.tray_chevron) {
        const u64 cw = min_of(icon_box(), run.bs);
        if (start_end + 2 * run.g + cw + taskview_size() < r) {
            s.chevron = {r - cw, y, cw, run.bs};
            tray_left = s.chevron.x;
            r = s.chevron.x - run.g;
        }
    }
    return r;
}

// Some pin that stands for a running app does not fit the row.
bool running_pin_cut(const Run& run, u64 limit) {
    const LayoutState& s = g.layout;
    const u64 fit = pins_fitting(run, limit);
    for (u64 p = fit; p < s.pin_count; ++p)
        if (s.pin[p].running < run.n) return true;
    return false;
}

void horizontal(const Run& run) {
    LayoutState& s = g.layout;
    const TaskbarConfig& c = config();
    const u64 y = sub_sat(run.bar_h, run.bs) / 2;
    const u64 start_w = c.labels == LABELS_NEVER ? run.bs + BUTTON_PAD : start_width();
    s.start = {run.gs, y, min_of(start_w, sub_sat(run.bar_w, run.gs)), run.bs};
    const u64 start_end = s.start.x + s.start.w;
    running_buttons(run.n);
    const u64 pins = s.pin_count * (run.bs + run.g);
    const u64 own = run.n - merged_count(run.n);

    // The buttons share what the pins leave; a button merged into its pin
    // takes no room of its own. When some window is left without a button
    // (past the cap, or too many for the narrowest button, or its app's pin
    // cut off), the task view stands after the start button, before the
    // tray, the chevron and the pins take the room, and the tray is laid
    // out again around it.
    s.taskview_needed = windows_without_button() > 0;
    u64 r = 0, tray_left = 0, shown = own, w = 0;
    for (;;) {
        r = tray_h(run, y, tray_left);
        const u64 used = start_end + run.g + taskview_size() + pins;
        const u64 a = used < r ? r - used : 0;
        shown = own;
        w = button_width(run, own, a);
        if (own != 0 && w < button_min()) {
            // Too many for the narrowest button: as many as fit at it share
            // the room, and only the rest go.
            shown = (a + run.g) / (button_min() + run.g);
            if (shown > 0) w = button_width(run, shown, a);
        }
        const bool missing = shown < own || running_pin_cut(run, min_of(tray_left, run.bar_w));
        if (s.taskview_needed || !missing) break;
        s.taskview_needed = true;
    }
    const u64 limit = min_of(tray_left, run.bar_w);
    if (c.align == ALIGN_CENTER) centre_h(run, r, limit, pins, shown, w);
    row_h(run, y, w, shown, limit);
}

// The height of n buttons sharing the column from top to bottom, at most a
// button's size.
u64 column_share(const Run& run, u64 n, u64 bottom, u64 top) {
    if (n == 0) return run.bs;
    const u64 room = bottom > top ? bottom - top : 0;
    const u64 gaps = (n - 1) * run.g;
    return min_of(run.bs, room > gaps ? (room - gaps) / n : 0);
}

// The tray fields from the bar's bottom upwards, none passing front;
// answers the lowest limit of the column above them.
u64 tray_v(const Run& run, u64 inner, u64 front) {
    u64 b = sub_sat(run.bar_h, run.gs);
    bool stopped = false;
    for (std::size_t i : FIELD_ORDER) {
        TrayField& f = *tray_field(i);
        if (empty(f.text)) {
            field_hide(f, run.gs, b);
            continue;
        }
        const u64 sym = symbol_width(i, true);
        field_lines(i, sub_sat(sub_sat(inner, FIELD_V_INSET), sym));
        // The box holds its symbol too, drawn 16 x scale high: the network
        // field has no text lines at all.
        u64 content = f.line_count * font_ascent();
        if (sym != 0) content = max_of(content, size16());
        const u64 h = content + FIELD_V_PAD;
        stopped = stopped || h > b || b - h < front;
        if (stopped) {
            field_hide(f, run.gs, b);
            continue;
        }
        f.x = i64(run.gs);
        f.y = i64(b - h);
        f.w = i64(inner);
        f.h = i64(h);
        b = sub_sat(b - h, run.g);
    }
    return b;
}

void vertical_path(const Run& run) {
    LayoutState& s = g.layout;
    const u64 inner = sub_sat(thickness(), 2 * run.gs);
    s.start = {run.gs, run.gs, inner, run.bs};
    const u64 start_end = s.start.y + s.start.h;

    // The buttons share the column between the start button and the tray,
    // each at most a button high and no lower than the narrowest button.
    // When that cannot hold every window (or some are past the cap), the
    // task view stands under the start button, a button high or as high as
    // the column lets it be down to the narrowest, the tray fields leaving
    // it that room, so that the windows whose buttons go stay reachable.
    const u64 least = button_min();
    s.taskview_needed = windows_without_button() > 0;
    u64 b = 0;
    for (;;) {
        b = tray_v(run, inner, s.taskview_needed ? start_end + run.g + least : start_end);
        if (s.taskview_needed || run.n == 0 || column_share(run, run.n, b, start_end + run.g) >= least) break;
        s.taskview_needed = true;
    }
    u64 top = start_end + run.g;
    u64 shown = run.n;
    u64 h = column_share(run, run.n, b, top);
    if (s.taskview_needed) {
        const u64 room = b > top ? b - top : 0;
        if (room >= least) {
            s.taskview = {run.gs, top, inner, min_of(run.bs, room)};
            top += s.taskview.h + run.g;
        }
        h = column_share(run, run.n, b, top);
        if (h < least) {
            const u64 left = b > top ? b - top : 0;
            shown = (left + run.g) / (least + run.g);
            h = column_share(run, shown, b, top);
        }
    }
    if (config().align == ALIGN_CENTER && s.taskview.w == 0) {
        u64 t = s.start.h;
        if (shown > 0) t += run.g + shown * h + (shown - 1) * run.g;
        const u64 l = sub_sat(b + run.g, run.gs);
        if (t < l) s.start.y = run.gs + (l - t) / 2;
        // Centred in a span that reaches a gap past the column; the buttons
        // still end inside the bar's margin.
        const u64 end = min_of(b + run.g, sub_sat(run.bar_h, run.gs));
        if (s.start.y + t > end) s.start.y = max_of(run.gs, sub_sat(end, t));
        top = s.start.y + s.start.h + run.g;
    }
    // A label stays while the button holds its line, and its letters whole
    // above the running pill; a lower button shows the initial.
    const bool labelled = config().labels != LABELS_NEVER && h >= font_ascent() && h >= label_least_height();
    const u64 focus = focused_button(run.n);
    for (u64 i = 0; i < run.n; ++i) {
        TaskButton& btn = *task_button(i);
        const u64 place = kept_place(i, shown, focus);
        btn.x = run.gs;
        btn.y = top + (place == NOT_KEPT ? i : place) * (h + run.g);
        btn.h = h;
        btn.w = 0;
        btn.fitted[0] = '\0';
        if (place == NOT_KEPT || h < least) continue;
        btn.w = inner;
        if (labelled) fit_title(i, inner);
    }
}

} // namespace

void layout() {
    LayoutState& s = g.layout;
    const TaskbarConfig& c = config();
    s.taskview.w = 0;
    s.taskview_needed = false;
    s.chevron.w = 0;
    s.quick.w = 0;
    for (std::size_t i = 0; i < PLUG_SLOTS; ++i)
        tray_plug(i)->w = 0;
    s.pin_count = c.pin_count < MAX_PINS ? c.pin_count : MAX_PINS;
    for (std::size_t p = 0; p < MAX_PINS; ++p) {
        s.pin[p].w = 0;
        if (p < s.pin_count) copy_n(s.pin[p].name, c.pins[p], strnlen(c.pins[p], PIN_BYTES - 1));
    }
    const u64 n = task_count() < MAX_BUTTONS ? task_count() : MAX_BUTTONS;
    for (u64 i = n; i < MAX_BUTTONS; ++i)
        task_button(i)->w = 0;

    const Rect win = window_rect();
    const Run run{
        u64(win.w > 0 ? win.w : 0), u64(win.h > 0 ? win.h : 0), gap_small(), gap(), button_size(), n};
    if (vertical())
        vertical_path(run);
    else
        horizontal(run);
}

u64 taskview_size() {
    return (config().taskview || g.layout.taskview_needed) && !vertical() ? button_size() + BUTTON_PAD + gap()
                                                                          : 0;
}

bool tray_collapsed() {
    return config().tray_group && !g.layout.chevron_open;
}

Box start_rect() {
    return g.layout.start;
}

Box taskview_rect() {
    return g.layout.taskview;
}

Box chevron_rect() {
    return g.layout.chevron;
}

Box quick_area() {
    return g.layout.quick;
}

u64 pin_count() {
    return g.layout.pin_count;
}

Pin* pin(std::size_t p) {
    return p < MAX_PINS ? &g.layout.pin[p] : nullptr;
}

bool chevron_open() {
    return g.layout.chevron_open;
}

void set_chevron_open(bool open) {
    g.layout.chevron_open = open;
}

void set_network_images(ImageFn state_image, ImageFn faking) {
    g.layout.net_state_image = state_image;
    g.layout.faking_image = faking;
}

Image net_image() {
    if (have_glyphs() || !g.layout.net_state_image) return Image{};
    return g.layout.net_state_image();
}

Image faking_image() {
    return g.layout.faking_image ? g.layout.faking_image() : Image{};
}

} // namespace taskbar
