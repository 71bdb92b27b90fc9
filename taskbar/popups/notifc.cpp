// The notification centre (see notifc.h): its rows from the store, scene,
// placement by the bar's edge, opening, clearing, closing and per-turn poll.
#include "taskbar/popups/notifc.h"

#include <algorithm>
#include <cstring>

#include "sys/screen.h"
#include "sys/sys.h"
#include "sys/wm.h"
#include "taskbar/popups/popcard.h"
#include "taskbar/taskbar.h"
#include "wlib/frame.h"
#include "zel/app/zel.h"
#include "zel/text/text.h"

namespace notifc {
namespace {

constexpr u64 KEY_ENTER = 13, KEY_ESC = 27;
// The store's levels above this one are marked urgent.
constexpr i64 LEVEL_PLAIN = 1;
constexpr char MARK_URGENT = '!', MARK_PLAIN = '-';
constexpr u64 MARK_BYTES = 2; // the mark and its blank
// Bytes of a notification read past the kept ones: one more character.
constexpr u64 LOOKAHEAD_BYTES = 4;
// What the store's dismiss call is handed.
constexpr u64 DISMISS_BUFFER = 8, DISMISS_ONE = 1;
// The scene's logical sizes.
constexpr i64 GAP = 4, ITEM_W = 380, HEAD_H = 24, ROW_LABEL_H = 28, CLEAR_H = 32;
// The centre's distance from the work area's edges, and the room it needs
// beyond its own size to keep that distance.
constexpr i64 MARGIN = 12, ROOM = 24;
// The window's padding around the scene, logical units.
constexpr i64 PAD = 8;

struct Row {
    char text[ROW_BYTES];
    u64 level;
};

struct State {
    popcard::Card card;
    u64 edge = 0;       // the bar's edge
    popcard::Area work; // the work area, screen pixels
    popcard::Area bell; // the bar's notifications field, screen pixels
    u64 rows = 0;
    Row row[MAX_ROWS]{};
    u64 loaded_serial = 0;  // the store's serial at the last load
    u64 cleared_serial = 0; // ... at the last "Clear all"; 0 before any
    i64 w = 0, h = 0;       // the centre's window, cut to the work area
    bool scrolled = false;  // cut: its rows scroll
    scroll::ScrollState view{};
};

State s;

i64 scale() {
    return screen::ui_scale();
}

u64 store_serial() {
    const i64 v = sys::notify_serial();
    return v > 0 ? u64(v) : 0;
}

void build_scene(void*) {
    const u64 root = popcard::column(&s.view, s.scrolled, s.w, s.h, GAP, PAD);
    zel::set_size(zel::add_label(root, "Notifications"), ITEM_W, HEAD_H);
    if (s.rows == 0) {
        zel::set_size(zel::add_secondary_label(root, "No notifications"), ITEM_W, ROW_LABEL_H);
        return;
    }
    for (u64 i = 0; i < s.rows; ++i)
        zel::set_size(zel::add_label(root, s.row[i].text), ITEM_W, ROW_LABEL_H);
    zel::set_size(zel::add_button(root, "Clear all", std::uint32_t(CLEAR_KEY)), ITEM_W, CLEAR_H);
}

// The corner of the work area nearest the bar: bottom right, or the top
// or left side when the bar is there.
void place() {
    const i64 sc = scale();
    const i64 want_w = i64(CARD_W) * sc, want_h = i64(content_height()) * sc, m = MARGIN * sc;
    const popcard::Area& a = s.work;
    // The work area handed over is the room beside the bar; a centre that
    // does not fit it scrolls.
    const popcard::Fitted f = popcard::fit(want_w, want_h, a);
    s.w = f.w;
    s.h = f.h;
    s.scrolled = f.scrolled;
    const i64 w = s.w, h = s.h;
    popcard::Card& c = s.card;
    c.x = w + ROOM * sc < a.w ? a.x + a.w - w - m : a.x;
    c.y = h + ROOM * sc < a.h ? a.y + a.h - h - m : a.y;
    if (s.edge == taskbar::EDGE_TOP) c.y = a.y + m;
    if (s.edge == taskbar::EDGE_LEFT) c.x = a.x + m;
    // Never past the work area's far edges (past its near ones only when
    // it is smaller than the card).
    if (a.w > 0 && a.h > 0) {
        if (c.x + w > a.x + a.w) c.x = std::max(a.x, a.x + a.w - w);
        if (c.y + h > a.y + a.h) c.y = std::max(a.y, a.y + a.h - h);
    }
}

void layout() {
    load();
    place();
    popcard::resize(&s.card, u64(s.w), u64(s.h));
    popcard::move(s.card);
    popcard::settle(s.card);
}

void log_open() {
    popcard::log_kv("notifc: open n=", i64(s.rows));
    popcard::log_kv(" x=", s.card.x);
    popcard::log_kv(" y=", s.card.y);
    popcard::log_kv(" w=", s.w);
    popcard::log_kv(" h=", s.h);
    popcard::log_end();
    for (u64 i = 0; i < s.rows; ++i) {
        const char* text = s.row[i].text + MARK_BYTES;
        popcard::log_kv("notifc: row ", i64(i));
        popcard::log_kv(" prio=", i64(s.row[i].level));
        popcard::log(" text=");
        popcard::log_outside(text, strnlen(text, TEXT_KEEP));
        popcard::log_end();
    }
}

void open() {
    if (s.card.open || s.card.slot == zel::NONE) return;
    popcard::scroll_home(&s.view);
    layout();
    popcard::show(&s.card);
    log_open();
}

void on_work_area(const taskbar::WorkArea& a) {
    set_bar_geometry(a.edge, a.x, a.y, a.w, a.h);
}

} // namespace

void shut(const char* reason) {
    popcard::shut(&s.card, "notifc: shut ", reason);
}

bool init() {
    s = State{};
    taskbar::set_notifc_geometry(on_work_area);
    const u64 sc = u64(scale());
    return popcard::create(&s.card, CARD_W * sc, CREATE_H * sc, "Notifications", {build_scene, nullptr});
}

void set_bar_geometry(u64 edge, i64 x, i64 y, i64 w, i64 h) {
    const bool moved = edge != s.edge || x != s.work.x || y != s.work.y || w != s.work.w || h != s.work.h;
    s.edge = edge;
    s.work = {x, y, w, h};
    // An open centre follows the bar to its new corner.
    if (moved && s.card.open) {
        layout();
        log_open();
    }
}

void set_bell_rect(i64 x, i64 y, i64 w, i64 h) {
    s.bell = {x, y, w, h};
}

void toggle() {
    if (s.card.slot == zel::NONE) return;
    if (s.card.open)
        shut("bell");
    else
        open();
}

bool poll() {
    if (!s.card.open) return false;
    wlib::run_frame();
    if (zel::run_window(s.card.slot) == CLEAR_KEY) {
        clear_all();
        return true;
    }
    if (!s.card.open) return true;
    popcard::drop_hover_outside(s.card.slot, {s.card.x, s.card.y, s.w, s.h});
    const u64 key = popcard::new_key(&s.card);
    if (key == KEY_ESC) {
        shut("esc");
        return true;
    }
    if (key == KEY_ENTER && s.rows > 0) {
        clear_all();
        return true;
    }
    i64 x = 0, y = 0;
    if (popcard::fresh_press(&s.card, &x, &y) && !contains(x, y) && !in_bell_rect(x, y)) {
        shut("outside");
        return true;
    }
    if (store_serial() != s.loaded_serial) {
        layout();
        log_open();
        return true;
    }
    return false;
}

void load() {
    s.rows = visible_count();
    s.loaded_serial = store_serial();
    for (u64 i = 0; i < s.rows; ++i) {
        Row& r = s.row[i];
        r = Row{};
        // Read a little past the kept bytes: a cut through a joined word
        // keeps its last letter's form (a joiner after it).
        char whole[TEXT_KEEP + LOOKAHEAD_BYTES] = {};
        const i64 got = sys::notify_text(i64(i), whole, sizeof whole);
        const u64 n = got > 0 ? (u64(got) < sizeof whole ? u64(got) : sizeof whole) : 0;
        text::cut_joined(whole, n, TEXT_KEEP, r.text + MARK_BYTES);
        const i64 level = sys::notify_level(i64(i));
        r.level = level > 0 ? u64(level) : 0;
        r.text[0] = level > LEVEL_PLAIN ? MARK_URGENT : MARK_PLAIN;
        r.text[1] = ' ';
    }
}

u64 visible_count() {
    const i64 stored = sys::notify_count();
    const u64 n = stored > 0 ? u64(stored) : 0, serial = store_serial();
    if (s.cleared_serial >= serial) return 0;
    u64 v = serial - s.cleared_serial;
    if (n < v) v = n;
    return v < MAX_ROWS ? v : MAX_ROWS;
}

// From the last index down: whether the store closes the gap a dismissal
// leaves or not, every index still names a notification when its turn
// comes, and none is left behind.
void clear_all() {
    if (s.card.slot == zel::NONE) return;
    const i64 stored = sys::notify_count();
    const u64 n = stored > 0 ? u64(stored) : 0;
    for (u64 i = n; i > 0; --i) {
        unsigned char zeroed[DISMISS_BUFFER] = {};
        sys::notify_dismiss(i64(i - 1), zeroed, DISMISS_ONE);
    }
    s.cleared_serial = store_serial();
    popcard::log_kv("notifc: clear n=", i64(n));
    popcard::log_end();
    layout();
    log_open();
}

bool contains(i64 x, i64 y) {
    const popcard::Card& c = s.card;
    return c.open && popcard::inside({c.x, c.y, s.w, s.h}, x, y);
}

bool in_bell_rect(i64 x, i64 y) {
    return popcard::inside(s.bell, x, y);
}

bool is_open() {
    return s.card.open;
}

popcard::Area open_area() {
    if (!s.card.open) return {};
    return {s.card.x, s.card.y, s.w, s.h};
}

u64 row_count() {
    return s.rows;
}

const char* row_text(u64 i) {
    return i < s.rows ? s.row[i].text : "";
}

u64 row_level(u64 i) {
    return i < s.rows ? s.row[i].level : 0;
}

i64 card_x() {
    return s.card.x;
}

i64 card_y() {
    return s.card.y;
}

u64 content_height() {
    return s.rows > 0 ? ROW_H * s.rows + FRAME_H : EMPTY_H;
}

u64 slot() {
    return s.card.slot;
}

void reset() {
    s = State{};
}

} // namespace notifc
