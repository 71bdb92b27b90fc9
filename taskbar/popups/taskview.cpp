// The task view card (see taskview.h): its window list, scene, placement,
// opening, closing and per-turn poll.
#include "taskbar/popups/taskview.h"

#include <cstring>

#include "runtime/kcall.h"
#include "sys/screen.h"
#include "sys/wm.h"
#include "taskbar/popups/popcard.h"
#include "wlib/frame.h"
#include "zel/app/zel.h"
#include "zel/text/text.h"

namespace taskview {
namespace {

constexpr u64 KEY_ESC = 27;
// The scene: gap between its nodes, a row button's logical size.
constexpr i64 GAP = 4, ROW_BUTTON_W = 344, ROW_BUTTON_H = 36;
// Vertical placement: the card sits this many pixels above the working
// screen's centre when the screen has this much room beyond the card.
constexpr i64 ABOVE_CENTRE = 40, ROOM_TO_CENTRE = 80;
// The window's padding around the scene, logical units.
constexpr i64 PAD = 8;

struct Row {
    u64 id;
    char title[TITLE_BYTES];
};

struct State {
    popcard::Card card;
    u64 rows = 0;
    Row row[MAX_ROWS]{};
    popcard::Area button;  // the task-view button, screen pixels
    popcard::Area screen;  // the working screen the card was placed on
    popcard::Area room;    // and the room beside the bar it was placed in
    i64 w = 0, h = 0;      // the card's window, cut to the room beside the bar
    bool scrolled = false; // cut: its rows scroll
    scroll::ScrollState view{};
};

State s;

u64 scale() {
    return u64(screen::ui_scale());
}

void build_scene(void*) {
    const u64 root = popcard::column(&s.view, s.scrolled, s.w, s.h, GAP, PAD);
    zel::add_label(root, "Task view");
    if (s.rows == 0) {
        zel::add_label(root, "No open windows");
        return;
    }
    for (u64 i = 0; i < s.rows; ++i)
        zel::set_size(zel::add_button(root, s.row[i].title, std::uint32_t(ROW_KEY + i)), ROW_BUTTON_W,
                      ROW_BUTTON_H);
}

popcard::Area working_screen() {
    return {screen::override_x(), screen::override_y(), screen::effective_width(),
            screen::effective_height()};
}

// The card's size, cut to the room beside the bar.
void fit_size() {
    const u64 sc = scale();
    const i64 w = i64(CARD_W * sc), h = i64(content_height() * sc);
    const popcard::Fitted f = popcard::fit(w, h);
    s.w = f.w;
    s.h = f.h;
    s.scrolled = f.scrolled;
}

// Centred on the working screen (the bar's monitor), a little above the
// middle, and never onto the bar.
void place() {
    const i64 w = s.w, h = s.h;
    const popcard::Area a = working_screen();
    s.screen = a;
    s.card.x = w < a.w ? a.x + ((a.w - w) >> 1) : a.x;
    s.card.y = h + ROOM_TO_CENTRE < a.h ? a.y + ((a.h - h - ABOVE_CENTRE) >> 1) : a.y;
    const popcard::Area room = popcard::room();
    s.room = room;
    if (room.w > 0 && room.h > 0) {
        s.card.x = popcard::onto(s.card.x, w, room.x, room.w);
        s.card.y = popcard::onto(s.card.y, h, room.y, room.h);
    }
}

// Sized, placed and laid out anew (an open card that keeps its size only
// moves).
void lay_out(bool opening) {
    const i64 was_w = s.w, was_h = s.h;
    fit_size();
    place();
    if (opening || s.w != was_w || s.h != was_h) {
        popcard::resize(&s.card, u64(s.w), u64(s.h));
        popcard::settle(s.card);
    }
    popcard::move(s.card);
}

void log_open() {
    popcard::log_kv("taskview: open n=", i64(s.rows));
    popcard::log_kv(" x=", s.card.x);
    popcard::log_kv(" y=", s.card.y);
    popcard::log_kv(" w=", s.w);
    popcard::log_kv(" h=", s.h);
    popcard::log_end();
    for (u64 i = 0; i < s.rows; ++i) {
        popcard::log_kv("taskview: row ", i64(i));
        popcard::log_kv(" id=", i64(s.row[i].id));
        popcard::log(" title=");
        popcard::log_outside(s.row[i].title, strnlen(s.row[i].title, TITLE_BYTES));
        popcard::log_end();
    }
}

void open() {
    popcard::Card& c = s.card;
    if (c.open || c.slot == zel::NONE) return;
    collect_windows();
    popcard::scroll_home(&s.view);
    lay_out(true);
    popcard::show(&c);
    log_open();
}

} // namespace

void shut(const char* reason) {
    popcard::shut(&s.card, "taskview: shut ", reason);
}

bool init() {
    s = State{};
    return popcard::create(&s.card, CARD_W * scale(), CREATE_H * scale(), "Task view",
                           {build_scene, nullptr});
}

void collect_windows() {
    s.rows = 0;
    for (u64 slot = 0; slot < wm::LIST_SLOTS && s.rows < MAX_ROWS; ++slot) {
        wm::WindowListEntry e{};
        const i64 r = wm::window_entry(slot, &e);
        if (kcall::is_error(r)) break;
        if (r != 1 || e.kind != kabi::KIND_APP || e.id == s.card.sysid) continue;
        Row& row = s.row[s.rows++];
        row = Row{};
        row.id = e.id;
        text::cut_joined(e.title, sizeof e.title, TITLE_KEEP, row.title);
    }
}

void toggle() {
    if (s.card.slot == zel::NONE) return;
    if (s.card.open)
        shut("button");
    else
        open();
}

bool poll() {
    if (!s.card.open) return false;
    // The bar's monitor changed or its size did, or the bar moved to
    // another edge or thickness: the card is placed anew, off the bar.
    if (working_screen() != s.screen || popcard::room() != s.room) {
        lay_out(false);
        log_open();
        return true;
    }
    wlib::run_frame();
    const u64 r = zel::run_window(s.card.slot);
    if (r >= ROW_KEY && r < ROW_KEY + s.rows) {
        const u64 id = s.row[r - ROW_KEY].id;
        const i64 rc = wm::window_request(id, wm::REQ_RAISE);
        popcard::log_kv("taskview: raise id=", i64(id));
        popcard::log_kv(" rc=", rc);
        popcard::log_end();
        shut("pick");
        return true;
    }
    if (!s.card.open) return true;
    popcard::drop_hover_outside(s.card.slot, {s.card.x, s.card.y, s.w, s.h});
    if (popcard::new_key(&s.card) == KEY_ESC) {
        shut("esc");
        return true;
    }
    i64 x = 0, y = 0;
    if (popcard::fresh_press(&s.card, &x, &y) && !contains(x, y) && !popcard::inside(s.button, x, y)) {
        shut("outside");
        return true;
    }
    return false;
}

bool contains(i64 x, i64 y) {
    if (!s.card.open) return false;
    return popcard::inside({s.card.x, s.card.y, s.w, s.h}, x, y);
}

void set_button_rect(i64 x, i64 y, i64 w, i64 h) {
    s.button = {x, y, w, h};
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

u64 row_id(u64 i) {
    return i < s.rows ? s.row[i].id : 0;
}

const char* row_title(u64 i) {
    return i < s.rows ? s.row[i].title : "";
}

i64 card_x() {
    return s.card.x;
}

i64 card_y() {
    return s.card.y;
}

u64 content_height() {
    return ROW_H * (s.rows > 0 ? s.rows : 1) + HEAD_H;
}

u64 slot() {
    return s.card.slot;
}

void reset() {
    s = State{};
}

} // namespace taskview
