// The calendar popup; what it does is said in calpop.h.
#include "taskbar/popups/calpop.h"

#include <cstdio>
#include <cstring>

#include "abi/services.h"
#include "abi/wserver.h"
#include "lib/zel/app/zel.h"
#include "runtime/trace.h"
#include "sys/i18n.h"
#include "sys/kernel.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "taskbar/popups/popcard.h"
#include "taskbar/taskbar.h"
#include "wlib/frame.h"
#include "wlib/wlib.h"
#include "zel/text/text.h"

namespace calpop {

namespace {

inline constexpr u64 WIN_W = 296, WIN_H = 350, GAP = 8;
// The rows share one width: 38 + 4 + 182 + 4 + 38 in the title row gives 266, as do seven cells of
// 38 and the today button.
inline constexpr u64 ARROW_W = 38, ARROW_H = 34, TITLE_W = 182, HEAD_H = 26, CELL_W = 38, CELL_H = 34;
inline constexpr u64 TODAY_W = 266, ROW_GAP = 4, FIELD_KEEP = 46, NAME_KEEP = 29, TITLE_BYTES = 64;
// The rows are TODAY_W wide; the window's padding and a spacer at the start
// of each row centre them in the window.
inline constexpr u64 EDGE_PAD = 8, ROW_INSET = (WIN_W - TODAY_W) / 2 - EDGE_PAD;
inline constexpr u64 KEY_ESC = 27, MONTHS = 12, DAY_MAX = 31, YEAR_UNIX = 1970, FIRST_SPILL = 15;
inline constexpr u64 SLOT_TEXT = 1, SLOT_MUTED = 2, SLOT_ACCENT = 15, SLOT_ON_ACCENT = 38, RING_W = 2;
inline constexpr Date FALLBACK_TODAY = {2026, 1, 1};
inline constexpr u64 MINUTES_PER_DAY = 1440, MINUTES_PER_HOUR = 60;

// The one popup's whole state. While slot is NONE, open and toggle do nothing.
struct State {
    u64 slot = zel::NONE;
    // handle names the window for moves and attributes; sys_id is its global id, which the raise
    // request takes.
    u64 handle, sys_id;
    bool open;
    i64 x, y, w, h;
    // The rectangle passed to the last toggle, which the popup is placed against and where a press
    // does not count as outside.
    i64 ax, ay, aw, ah;
    bool was_down;
    // The key count last seen; poll takes a different count as a new key.
    u64 keys;
    Date today, shown, picked;
    char title[TITLE_BYTES];
    char field[FIELD_KEEP + 1];
    bool scrolled; // cut to the room beside the bar: the grid scrolls
    scroll::ScrollState view;
};
State s;

// ---- the log, always written -----------------------------------------------

void out(const char* text) {
    trace::put_text(text);
}
void out_num(i64 n) {
    trace::put_num(n);
}
void out_kv(const char* key, i64 v) {
    out(" ");
    out(key);
    out("=");
    out_num(v);
}
void out_date(Date d) {
    out_num(i64(d.y));
    out("-");
    out_num(i64(d.m));
    out("-");
    out_num(i64(d.d));
}
void out_end() {
    out("\n");
}

// A theme slot's colour as 0xRRGGBB for the painters.
u32 slot_rgb(u64 slot) {
    return u32(theme::colour(int(slot)));
}

// A zero or negative answer becomes 1, so sizes multiplied by it never collapse to nothing.
u64 scale() {
    const i64 v = screen::ui_scale();
    return v > 0 ? u64(v) : 1;
}

// The result's day is 1, so a step cannot land on a day the other month lacks. January 2026 gives
// December 2025.
Date month_before(Date d) {
    return d.m == 1 ? Date{d.y - 1, MONTHS, 1} : Date{d.y, d.m - 1, 1};
}
Date month_after(Date d) {
    return d.m == MONTHS ? Date{d.y + 1, 1, 1} : Date{d.y, d.m + 1, 1};
}

// Today from the clock service with the bar's clock offset, so bar and
// calendar agree on the date.
Date read_today() {
    // A failed read becomes 0, which for year, month or day fails the range check below and ends
    // in FALLBACK_TODAY.
    auto get = [](u64 f) {
        const i64 v = sys::sys_clock_get(f);
        return v < 0 ? u64(0) : u64(v);
    };
    Date d{get(kabi::clock::YEAR), get(kabi::clock::MONTH), get(kabi::clock::DAY)};
    if (d.y < YEAR_UNIX || d.m < 1 || d.m > MONTHS || d.d < 1 || d.d > DAY_MAX) return FALLBACK_TODAY;
    // The offset is added only when the clock does not already report local time.
    const u64 off = get(kabi::clock::LOCAL_TIME) != 0 ? 0 : taskbar::tray_status().tz_offset;
    const u64 t = get(kabi::clock::HOUR) * MINUTES_PER_HOUR + get(kabi::clock::MINUTE) + off;
    // 23:30 with an offset of 60 is 1410 + 60 = 1470 minutes, past 1440, so the date moves on by
    // one day.
    if (t >= MINUTES_PER_DAY) {
        // On 31 December the day becomes 32, above 31, and month_after turns it into 1 January of
        // the next year.
        if (++d.d > days_in_month(d.y, d.m)) d = month_after(d);
    }
    return d;
}

void make_title() {
    u64 p = 0;
    char name[FIELD_KEEP + 1];
    if (pick_field(i18n::tr("cal.months"), s.shown.m - 1, name)) {
        // p is the length of the name kept, and the year is appended from there.
        p = text::cut_joined(name, std::strlen(name), NAME_KEEP, s.title);
    } else {
        // Without a name in the list the month's number takes its place; the modulo holds it to
        // seven digits.
        p = u64(std::snprintf(s.title, TITLE_BYTES, "%llu",
                              static_cast<unsigned long long>(s.shown.m % 10000000)));
    }
    std::snprintf(s.title + p, TITLE_BYTES - p, " %llu",
                  static_cast<unsigned long long>(s.shown.y % 10000000));
}

// Paints both the weekday heads and the day cells, told apart by key; a key in neither range
// paints nothing.
void paint_cell(u64 key, i64 x, i64 y, i64 w, i64 h, void*) {
    const i64 f = screen::ui_font_px();
    // Centres the ascent in the cell: height 34 and ascent 12 put the baseline at 23, with 11
    // pixels above the text and 11 below.
    const i64 base = y + (h + i64(wlib::text_ascent(0, u64(f)))) / 2;
    // Centred in the cell: drawn in the width it was placed in.
    auto centred = [&](const char* text, bool bold, u32 colour) {
        const i64 tw = zel::text_width(text, f, bold);
        if (tw < w)
            zel::draw_text_rgb(x + (w - tw) / 2, base, tw, text, f, bold, colour);
        else
            zel::draw_text_rgb(x, base, w, text, f, bold, colour);
    };
    if (key >= KEY_HEAD && key < KEY_HEAD + WEEKDAYS) {
        char field[FIELD_KEEP + 1];
        if (pick_field(i18n::tr("cal.days"), key - KEY_HEAD, field))
            centred(field, false, slot_rgb(SLOT_MUTED));
        return;
    }
    if (key < KEY_CELL || key >= KEY_CELL + CELLS) return;
    const Date d = cell_date(key - KEY_CELL);
    // A circle needs a square: a 38 x 34 cell gives a side of 34, moved in by 2 on the left.
    const i64 side = w < h ? w : h;
    const i64 sx = x + (w - side) / 2, sy = y + (h - side) / 2;
    // The year is compared along with the month; days spilling in from the neighbouring months are
    // muted.
    u32 colour = slot_rgb(d.m == s.shown.m && d.y == s.shown.y ? SLOT_TEXT : SLOT_MUTED);
    const bool today = d.y == s.today.y && d.m == s.today.m && d.d == s.today.d;
    if (today) {
        zel::fill_round_rect_rgb(sx, sy, side, side, side / 2, slot_rgb(SLOT_ACCENT));
        colour = slot_rgb(SLOT_ON_ACCENT); // the text colour made readable on the accent
    }
    if (d.y == s.picked.y && d.m == s.picked.m && d.d == s.picked.d)
        zel::stroke_round_rect_rgb(sx, sy, side, side, side / 2, RING_W, slot_rgb(SLOT_ACCENT));
    char num[12];
    std::snprintf(num, sizeof num, "%llu", static_cast<unsigned long long>(d.d % 10000000));
    centred(num, today, colour);
}

// Lays out the title row, the weekday heads, the grid and the today button from s, so s.title and
// s.shown must be set before it runs.
void build(void*) {
    const zel::DrawnButtonPainter painter{paint_cell, nullptr};
    const u64 root = popcard::column(&s.view, s.scrolled, s.w, s.h, i64(ROW_GAP), i64(EDGE_PAD));
    // A row of the window, inset so that the rows stand centred; a button
    // alone in the root would be stretched to the root's width.
    auto row_of = [root](i64 gap) {
        const u64 row = zel::add_box(root);
        zel::set_gap(row, 0);
        // ROW_INSET is (296 - 266) / 2 - 8 = 7, so at scale 2 the spacer is 14 wide.
        zel::add_spacer(row, i64(ROW_INSET * scale()), 1); // in device pixels
        const u64 inner = zel::add_box(row);
        zel::set_gap(inner, gap);
        return inner;
    };
    const u64 top = row_of(i64(ROW_GAP));
    zel::set_size(zel::add_button(top, "<", u32(KEY_PREV)), ARROW_W, ARROW_H);
    zel::set_size(zel::add_label(top, s.title), TITLE_W, ARROW_H);
    zel::set_size(zel::add_button(top, ">", u32(KEY_NEXT)), ARROW_W, ARROW_H);
    const u64 head = row_of(0);
    for (u64 k = 0; k < WEEKDAYS; ++k)
        zel::add_drawn_button(head, u32(KEY_HEAD + k), CELL_W, HEAD_H, painter);
    for (u64 r = 0; r < CELLS / WEEKDAYS; ++r) {
        const u64 row = row_of(0);
        // Keys run row by row from KEY_CELL: row 2, column 3 is cell 17, the number cell_date
        // takes.
        for (u64 c = 0; c < WEEKDAYS; ++c)
            zel::add_drawn_button(row, u32(KEY_CELL + WEEKDAYS * r + c), CELL_W, CELL_H, painter);
    }
    zel::set_size(zel::add_button(row_of(0), i18n::tr("cal.today"), u32(KEY_TODAY)), TODAY_W, ARROW_H);
}

// Logs a widget's rectangle in screen pixels by adding the window's position to the node's. A
// widget that is missing or has no width yet is skipped.
void log_rect(const char* name, u64 key) {
    zel::select_window(s.slot);
    const u64 node = zel::find_node(u32(key));
    i64 r[4] = {};
    const bool have = node != zel::NONE && zel::node_w(node) > 0;
    if (have)
        r[0] = zel::node_x(node), r[1] = zel::node_y(node), r[2] = zel::node_w(node),
        r[3] = zel::node_h(node);
    // Selects slot 0 again before the early return, so both ways out leave the same selection.
    zel::select_window(0);
    if (!have) return;
    out("calpop: rect name=");
    out(name);
    out_kv("x", s.x + r[0]);
    out_kv("y", s.y + r[1]);
    out_kv("w", r[2]);
    out_kv("h", r[3]);
    out_end();
}

// Runs the window's frames first, because the rectangles logged afterwards come from the laid-out
// nodes.
void frames() {
    for (int i = 0; i < 3; ++i)
        zel::run_window(s.slot);
    log_rect("prev", KEY_PREV);
    log_rect("next", KEY_NEXT);
    log_rect("today", KEY_TODAY);
    // The cell of the 15th: January 2026 starts on a Thursday, column 3, so this is cell 3 + 15 -
    // 1 = 17.
    log_rect("cell", KEY_CELL + weekday(s.shown.y, s.shown.m, 1) + FIRST_SPILL - 1);
    // Cell 0 belongs to the previous month unless the shown month starts on a Monday.
    log_rect("dim", KEY_CELL);
}

void month_lines() {
    out("calpop: month ");
    out_num(i64(s.shown.y));
    out("-");
    out_num(i64(s.shown.m));
    out_end();
    out("calpop: grid first=");
    out_num(i64(weekday(s.shown.y, s.shown.m, 1)));
    out_kv("days", i64(days_in_month(s.shown.y, s.shown.m)));
    out_end();
}

// Brings the window up to date with s.shown and s.picked within the call. The title is made first
// because build reads it, and the key count is taken again so that earlier keys do not look new to
// poll.
void rerender() {
    make_title();
    zel::select_window(s.slot);
    zel::request_relayout();
    zel::request_repaint();
    s.keys = zel::key_count();
    zel::select_window(0);
    frames();
}

// Does not check the year; on_click applies the limits before calling it.
void show_month(u64 y, u64 m) {
    s.shown = {y, m, 1};
    month_lines();
    rerender();
}

// Stores and logs the date without redrawing, so callers follow it with rerender or show_month.
void pick(Date d) {
    s.picked = d;
    out("calpop: pick ");
    out_date(d);
    out_end();
}

bool primary_down() {
    return (screen::pointer_buttons() & 1) != 0;
}

void open() {
    // A second call while open would otherwise drop the picked day and the month being viewed.
    if (s.open || s.slot == zel::NONE) return;
    s.today = read_today();
    s.shown = {s.today.y, s.today.m, 1};
    // An all-zero date equals no cell, so no ring is drawn until a day is picked.
    s.picked = {};
    make_title();
    // At most the room beside the bar; what does not fit scrolls.
    const u64 sc = scale();
    const popcard::Fitted f = popcard::fit(i64(WIN_W * sc), i64(WIN_H * sc));
    s.w = f.w;
    s.h = f.h;
    s.scrolled = f.scrolled;
    popcard::scroll_home(&s.view);
    const u64 w = u64(s.w), h = u64(s.h);
    // Needs the fitted size, since it aligns the popup by its right or bottom edge.
    place(s.ax, s.ay, s.aw, s.ah, w, h, sc, &s.x, &s.y);
    zel::select_window(s.slot);
    zel::resize_window(w, h);
    zel::request_relayout();
    zel::request_repaint();
    s.keys = zel::key_count();
    zel::select_window(0);
    // The frames run before the window is moved and unhidden, so it appears with its content
    // already laid out.
    frames();
    wm::move(s.handle, s.x, s.y);
    wm::set_attr(s.handle, kabi::ATTR_HIDDEN, 0);
    s.open = true;
    // The press that opened the popup may still be held; recording it here keeps poll from taking
    // it as a fresh one.
    s.was_down = primary_down();
    wm::window_request(s.sys_id, kabi::REQ_RAISE);
    wm::set_attr(s.handle, kabi::ATTR_TAKES_KEYS, 1);
    // The popup takes the keyboard at once: Escape closes it without a click first.
    zel::select_window(s.slot);
    zel::focus_main_widget();
    // Counted again after the focus change, as the baseline for poll.
    s.keys = zel::key_count();
    zel::select_window(0);
    out("calpop: open today=");
    out_date(s.today);
    out_kv("x", s.x);
    out_kv("y", s.y);
    out_kv("w", s.w);
    out_kv("h", s.h);
    out_end();
    month_lines();
}

// The right and bottom edges are outside: x 10 with width 5 covers 10 to 14.
bool inside(i64 px, i64 py, i64 x, i64 y, i64 w, i64 h) {
    return px >= x && px < x + w && py >= y && py < y + h;
}

} // namespace

// Hides the window but keeps it, so the next open reuses the same slot. When already closed it
// does nothing and logs nothing.
void shut(const char* reason) {
    if (!s.open) return;
    s.open = false;
    wm::set_attr(s.handle, kabi::ATTR_HIDDEN, 1);
    out("calpop: shut ");
    out(reason);
    out_end();
}

bool is_leap_year(u64 year) {
    // 2000 and 2024 are leap years, 1900 and 2023 are not.
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

// The month is not checked: anything not listed, even 0 or 13, gives 31.
u64 days_in_month(u64 year, u64 month) {
    if (month == 2) return is_leap_year(year) ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

// Monday is 0 and Sunday 6. A zero part or a month above 12 also answers 0, which looks the same
// as Monday.
u64 weekday(u64 year, u64 month, u64 day) {
    static constexpr u64 table[MONTHS] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (year == 0 || month == 0 || day == 0 || month > MONTHS) return 0;
    // January and February count with the year before, so a leap day takes effect from March on.
    const u64 y = month < 3 ? year - 1 : year;
    const u64 w = (y + y / 4 - y / 100 + y / 400 + table[month - 1] + day) % 7;
    // The sum counts from Sunday; this shifts it to Monday. 1 January 2026 sums to 2517, which
    // leaves 4 and becomes 3, Thursday.
    return (w + 6) % 7;
}

// In January 2026 f is 3 and n is 31: cell 0 is 0 + 31 - 3 + 1 = 29 December, cell 17 is the 15th,
// and cell 34 is day 32, so 1 February.
Date cell_date_of(u64 y, u64 m, u64 i) {
    const u64 f = weekday(y, m, 1), n = days_in_month(y, m);
    if (i < f) {
        const Date p = month_before({y, m, 1});
        return {p.y, p.m, i + days_in_month(p.y, p.m) - f + 1};
    }
    const u64 d = i - f + 1;
    if (d <= n) return {y, m, d};
    const Date nx = month_after({y, m, 1});
    return {nx.y, nx.m, d - n};
}

Date cell_date(u64 cell) {
    return cell_date_of(s.shown.y, s.shown.m, cell);
}

// Copies entry n, counted from 0, of a list separated by bars: entry 2 of "Mo|Di|Mi" is "Mi". buf
// needs FIELD_KEEP + 1 bytes. A null list, too few entries or an empty entry answers false.
bool pick_field(const char* list, u64 n, char* buf) {
    buf[0] = 0;
    if (!list) return false;
    const char* p = list;
    for (u64 k = 0; k < n; ++k) {
        p = std::strchr(p, '|');
        if (!p) return false;
        ++p;
    }
    // The name and one more character, to see whether a cut goes through
    // a joined word.
    constexpr u64 LOOKAHEAD = 4;
    u64 whole = 0;
    while (p[whole] && p[whole] != '|' && whole < FIELD_KEEP + LOOKAHEAD)
        ++whole;
    return text::cut_joined(p, whole, FIELD_KEEP, buf) > 0;
}

void place(i64 ax, i64 ay, i64 aw, i64 ah, u64 w, u64 h, u64 sc, i64* x, i64* y) {
    const i64 W = i64(w), H = i64(h);
    const u64 edge = taskbar::config().edge;
    const bool side = edge == kabi::EDGE_LEFT || edge == kabi::EDGE_RIGHT;
    // Beside a vertical bar the popup's bottom is lined up with the anchor's bottom, otherwise its
    // right edge with the anchor's right: an anchor at 1800, 100 wide, and a popup of 296 ask for
    // x 1604.
    const taskbar::Spot p =
        taskbar::beside_bar({ax, ay, aw, ah}, side ? ay + ah - H : ax + aw - W, W, H, i64(GAP * sc));
    *x = p.x;
    *y = p.y;
}

bool init() {
    s = State{};
    const u64 sc = scale();
    // Month and title are filled in before the window exists, so build finds them whenever it
    // first runs.
    s.today = read_today();
    s.shown = {s.today.y, s.today.m, 1};
    make_title();
    s.slot = zel::open_popup(0, 0, WIN_W * sc, WIN_H * sc, taskbar::tr_or("cal.title", "Calendar"),
                             kabi::LAYER_POPUP, {build, nullptr});
    if (s.slot == zel::NONE) {
        zel::select_window(0);
        return false;
    }
    zel::select_window(s.slot); // the open leaves the caller's slot live
    zel::set_focus_ring(true);
    s.handle = zel::window_handle();
    const i64 gid = wm::query(s.handle, kabi::Q_GLOBAL_ID);
    // A failed query is kept as id 0 and does not fail init.
    s.sys_id = gid < 0 ? 0 : u64(gid);
    wm::set_attr(s.handle, kabi::ATTR_HIDDEN, 1);
    zel::select_window(0);
    return true;
}

void toggle(i64 x, i64 y, i64 w, i64 h) {
    if (s.slot == zel::NONE) return;
    // Stored before open, which places the popup against this rectangle.
    s.ax = x, s.ay = y, s.aw = w, s.ah = h;
    if (s.open)
        shut("toggle");
    else
        open();
}

void shut_toggle() {
    shut("toggle");
}

bool is_open() {
    return s.open;
}

popcard::Area open_area() {
    if (!s.open) return {};
    return {s.x, s.y, s.w, s.h};
}

// True for each of the popup's own keys, even when a year limit stops the move; poll then reports
// that it acted.
bool on_click(u64 key) {
    if (key == KEY_PREV) {
        if (s.shown.m == 1 && s.shown.y < YEAR_MIN + 1) return true;
        const Date p = month_before(s.shown);
        show_month(p.y, p.m);
        return true;
    }
    if (key == KEY_NEXT) {
        if (s.shown.m == MONTHS && s.shown.y > YEAR_MAX - 1) return true;
        const Date n = month_after(s.shown);
        show_month(n.y, n.m);
        return true;
    }
    if (key == KEY_TODAY) {
        // Picked before show_month, whose redraw draws the ring. s.today is the date read at the
        // last opening.
        pick(s.today);
        show_month(s.today.y, s.today.m);
        return true;
    }
    if (key >= KEY_CELL && key < KEY_CELL + CELLS) {
        const Date d = cell_date(key - KEY_CELL);
        // Spill cells keep the arrows' year limits.
        if (d.y < YEAR_MIN || d.y > YEAR_MAX) return true;
        pick(d);
        // Within the shown month a redraw is enough; a spill cell switches to its own month and
        // logs it.
        if (d.y == s.shown.y && d.m == s.shown.m)
            rerender();
        else
            show_month(d.y, d.m);
        return true;
    }
    return false;
}

// Handles at most one cause per call, in this order: a widget, Escape, then a press outside.
bool poll() {
    if (!s.open) return false;
    wlib::run_frame();
    const u64 r = zel::run_window(s.slot);
    // The second test catches a popup that was shut while the frame or the click ran.
    if ((r && on_click(r)) || !s.open) return true;
    popcard::drop_hover_outside(s.slot, {s.x, s.y, s.w, s.h});
    zel::select_window(s.slot);
    const u64 key = zel::take_key(), count = zel::key_count();
    zel::select_window(0);
    // The count is compared rather than the key, so the same key pressed twice is noticed both
    // times.
    if (count != s.keys) {
        s.keys = count;
        if (key == KEY_ESC) {
            shut("esc");
            return true;
        }
    }
    const bool down = primary_down();
    // Just the moment of pressing counts, so a button held since an earlier turn and dragged out
    // does not close the popup.
    const bool fresh = down && !s.was_down;
    s.was_down = down;
    if (fresh) {
        const i64 px = screen::pointer_x(), py = screen::pointer_y();
        // A press on the anchor is left to toggle; shutting here would let that toggle find the
        // popup closed and open it again.
        if (!inside(px, py, s.x, s.y, s.w, s.h) && !inside(px, py, s.ax, s.ay, s.aw, s.ah)) {
            shut("outside");
            return true;
        }
    }
    return false;
}

Date today() {
    return s.today;
}
Date shown() {
    return s.shown;
}
Date picked() {
    return s.picked;
}
const char* title_text() {
    return s.title;
}
// Writes x, y, width and height, so o needs room for four values.
void rect(i64* o) {
    o[0] = s.x, o[1] = s.y, o[2] = s.w, o[3] = s.h;
}
u64 slot() {
    return s.slot;
}

} // namespace calpop
