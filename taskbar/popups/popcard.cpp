// The card popups' shared window handling and log writers (see popcard.h).
#include "taskbar/popups/popcard.h"

#include <algorithm>
#include <limits>

#include "runtime/kcall.h"
#include "runtime/trace.h"
#include "sys/screen.h"
#include "sys/wm.h"
#include "taskbar/taskbar.h"

namespace popcard {

namespace {
constexpr i64 PRIMARY_BUTTON = 1;
}

bool inside(const Area& a, i64 x, i64 y) {
    return a.w > 0 && x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
}

namespace {
// A scale of zero or less becomes 1, because column() divides by it and cut() multiplies the
// scroll bar's width by it.
i64 ui_scale() {
    const i64 s = screen::ui_scale();
    return s > 0 ? s : 1;
}
} // namespace

Area room() {
    const taskbar::WorkArea r = taskbar::popup_area();
    return {r.x, r.y, r.w, r.h};
}

namespace {
// want_w x want_h cut to a room of room_w x room_h. Cut in height, the
// content scrolls up and down with the scroll box's bar beside it: the
// window asks for the bar's width more, so that it scrolls sideways only
// where the room is narrower than the content and its bar.
Fitted cut(i64 want_w, i64 want_h, i64 room_w, i64 room_h) {
    // Only a cut in height adds the bar. At scale 1, 400 x 900 in a room of 1000 x 700 gives 400
    // plus SCROLL_BOX_BAR wide and 700 high, scrolled.
    const i64 asked_w = want_h > room_h ? want_w + zel::SCROLL_BOX_BAR * ui_scale() : want_w;
    Fitted f;
    f.w = std::min(asked_w, room_w);
    f.h = std::min(want_h, room_h);
    // Compared with want_w, not asked_w: a window short of part of the bar's width scrolls because
    // of its height, not because of this test.
    f.scrolled = f.w < want_w || f.h < want_h;
    return f;
}
} // namespace

Fitted fit(i64 want_w, i64 want_h) {
    return fit(want_w, want_h, room());
}

Fitted fit(i64 want_w, i64 want_h, const Area& within) {
    if (within.w <= 0 || within.h <= 0) return {want_w, want_h, false}; // not known yet
    return cut(want_w, want_h, within.w, within.h);
}

Fitted fit_below(i64 want_w, i64 want_h, i64 most_h) {
    const Area r = room();
    // With no known room the width limit is the largest i64, so std::min leaves the width alone
    // and only most_h cuts.
    if (r.w <= 0 || r.h <= 0) return cut(want_w, want_h, std::numeric_limits<i64>::max(), most_h);
    return cut(want_w, want_h, r.w, std::min(r.h, most_h));
}

u64 column(scroll::ScrollState* st, bool scrolled, i64 w, i64 h, i64 gap, i64 pad) {
    const u64 root = zel::content_root();
    if (scrolled) {
        const i64 s = ui_scale();
        // Whole division drops the remainder: 701 pixels at scale 2 become 350 units, which never
        // reach past the window.
        const u64 inner = zel::add_scroll_box(root, st, w / s, h / s);
        // Without a scroll box the builder still gets a usable column, the content root set up
        // below.
        if (inner != zel::NONE) {
            zel::set_padding(root, 0);
            zel::set_gap(root, 0);
            zel::set_padding(inner, pad);
            zel::set_gap(inner, gap);
            return inner;
        }
    }
    zel::set_padding(root, pad);
    zel::set_gap(root, gap);
    return root;
}

i64 onto(i64 v, i64 size, i64 lo, i64 span) {
    // The far edge is corrected first and the near edge last, so lo wins. In 0..1000, v 900 with
    // size 200 gives 800; with size 1200 it gives -200, then 0.
    if (v + size > lo + span) v = lo + span - size;
    return v < lo ? lo : v;
}

void scroll_home(scroll::ScrollState* st) {
    scroll::set_offset(st, 0, 0);
}

bool create(Card* c, u64 w, u64 h, const char* title, zel::SceneBuilder build) {
    *c = Card{};
    const u64 slot = zel::open_popup(0, 0, w, h, title, wm::LAYER_POPUP, build);
    if (slot == zel::NONE) return false;
    c->slot = slot;
    // The toolkit calls below act on the selected window, so the popup is selected for them and
    // the bar's slot restored after.
    zel::select_window(slot);
    zel::set_keys_accepted(true);
    zel::set_focus_ring(true);
    c->handle = zel::window_handle();
    wm::set_attr(c->handle, wm::ATTR_HIDDEN, 1);
    zel::select_window(BAR_SLOT);
    const i64 id = wm::query(c->handle, wm::Q_GLOBAL_ID);
    c->sysid = kcall::is_error(id) ? 0 : u64(id);
    return true;
}

void resize(Card* c, u64 w, u64 h) {
    zel::select_window(c->slot);
    zel::resize_window(w, h);
    zel::request_relayout();
    zel::request_repaint();
    // Keys counted up to here are taken as seen; new_key() reports only a later change.
    c->keys = zel::key_count();
    zel::select_window(BAR_SLOT);
}

void move(const Card& c) {
    wm::move(c.handle, c.x, c.y);
}

void settle(const Card& c) {
    for (u64 i = 0; i < SETTLE_FRAMES; ++i)
        zel::run_window(c.slot);
}

void show(Card* c) {
    wm::set_attr(c->handle, wm::ATTR_HIDDEN, 0);
    c->open = true;
    // A button still held from the click that opened the card must not count as a fresh press
    // outside it.
    c->button_down = primary_down();
    wm::window_request(c->sysid, wm::REQ_RAISE);
    wm::set_attr(c->handle, wm::ATTR_TAKES_KEYS, 1);
    zel::select_window(c->slot);
    zel::focus_main_widget();
    zel::select_window(BAR_SLOT);
}

bool shut(Card* c, const char* line, const char* reason) {
    if (!c->open) return false;
    c->open = false;
    wm::set_attr(c->handle, wm::ATTR_HIDDEN, 1);
    log(line);
    log(reason);
    log_end();
    return true;
}

u64 new_key(Card* c) {
    zel::select_window(c->slot);
    // The key is taken even when the count turns out unchanged, so a leftover key is not reported
    // at a later look.
    const u64 key = zel::take_key(), count = zel::key_count();
    zel::select_window(BAR_SLOT);
    if (count == c->keys) return 0;
    c->keys = count;
    return key;
}

bool primary_down() {
    return (screen::pointer_buttons() & PRIMARY_BUTTON) != 0;
}

void drop_hover_outside(u64 slot, const Area& box) {
    if (slot == zel::NONE || primary_down() || inside(box, screen::pointer_x(), screen::pointer_y())) return;
    zel::select_window(slot);
    zel::pointer_left();
    zel::select_window(BAR_SLOT);
}

bool fresh_press(Card* c, i64* x, i64* y) {
    const bool down = primary_down();
    // Only the change from up to down counts: looks of down, down, up, down give true, false,
    // false, true when the button started up. The pointer's position is stored either way.
    const bool fresh = down && !c->button_down;
    c->button_down = down;
    *x = screen::pointer_x();
    *y = screen::pointer_y();
    return fresh;
}

void log(const char* text) {
    ::trace::put_text(text);
}

void log_num(i64 v) {
    ::trace::put_num(v);
}

void log_outside(const char* text, std::size_t n) {
    ::trace::put_outside(text, n);
}

void log_kv(const char* key, i64 v) {
    log(key);
    log_num(v);
}

void log_end() {
    log("\n");
}

} // namespace popcard
