// What the bar's card popups (task view, notification centre) share: their
// hidden toolkit window on the popup layer with its server handle and
// system id, showing it with the keyboard, hiding it, the fresh-press test
// of their close rule, and their log lines, which go to standard output
// whether tracing is on or not (every text and number a write of its own).
//
//     popcard::Card c;
//     if (!popcard::create(&c, w, h, "Task view", {build, nullptr})) return false;
//     popcard::show(&c);                      // shown, raised, takes keys
//     if (popcard::fresh_press(&c, &x, &y) && !inside(x, y)) popcard::shut(&c, "taskview: shut ", "outside");
//     popcard::log("taskview: open n="); popcard::log_num(n); popcard::log_kv(" x=", x);
//     popcard::log_end();
#pragma once
#include <cstddef>
#include <cstdint>

#include "zel/app/zel.h"
#include "zel/scene/scroll.h"

namespace popcard {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// The bar's toolkit slot, selected again after every look at a popup's.
inline constexpr u64 BAR_SLOT = 0;
// Frames a popup runs after a relayout, so that it is laid out and painted
// before it is shown.
inline constexpr u64 SETTLE_FRAMES = 3;

struct Card {
    u64 slot = zel::NONE; // toolkit slot; NONE when the window could not be made
    u64 handle = 0;       // window-server handle
    u64 sysid = 0;        // system-wide id, for raising it
    bool open = false;
    i64 x = 0, y = 0;         // screen position while open
    bool button_down = false; // the primary button at the last look
    u64 keys = 0;             // the card's key count at the last look
};

// A screen rectangle; width 0 = none. Upper bounds are exclusive.
struct Area {
    i64 x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Area&) const = default;
};
bool inside(const Area& a, i64 x, i64 y);

// Every popup of the bar stays within the room beside the bar: its
// monitor less the bar's band, cut to the work area where the server
// reports one there. What does not fit that room scrolls; a room not
// known yet (0 wide or high) cuts nothing.
//
//     const popcard::Fitted f = popcard::fit(want_w, want_h);
//     // the f.w x f.h window placed beside its anchor (beside_bar, onto)
//     // in the builder:
//     const u64 col = popcard::column(&view, f.scrolled, f.w, f.h, GAP, PAD);
//
// The room beside the bar, screen pixels.
Area room();
// A popup's size, device pixels: what it asks for cut to the room; a cut
// popup scrolls. One cut in height is wider by its scroll bar (the toolkit's
// zel::SCROLL_BOX_BAR) where the room has that width, so that its content
// keeps its whole width beside the bar and never scrolls sideways there.
struct Fitted {
    i64 w = 0, h = 0;
    bool scrolled = false;
};
// want_w x want_h cut to `within` (the room beside the bar unless given).
Fitted fit(i64 want_w, i64 want_h);
Fitted fit(i64 want_w, i64 want_h, const Area& within);
// The same in the room beside the bar, and no higher than most_h (a
// popup's own greatest height), known room or not.
Fitted fit_below(i64 want_w, i64 want_h, i64 most_h);
// The column a popup's builder fills, with the gap and padding given
// (logical units): the window's content root, or, when the window was cut
// (`scrolled`), a scroll box over the w x h device pixels of the window (in
// whole logical units) whose content is that column. The scroll state is
// the popup's.
u64 column(scroll::ScrollState* st, bool scrolled, i64 w, i64 h, i64 gap, i64 pad);
// v moved so that [v, v + size) lies within [lo, lo + span) as far as it
// fits there (at lo when it is larger).
i64 onto(i64 v, i64 size, i64 lo, i64 span);
// A fresh view: back at the content's start.
void scroll_home(scroll::ScrollState* st);

// Opens the popup's window hidden on the popup layer, taking keys; false
// (and slot NONE) when no toolkit window could be made.
bool create(Card* c, u64 w, u64 h, const char* title, zel::SceneBuilder build);
// Resizes the card's canvas to w x h, asks for a new scene and remembers
// the key count; the bar's slot is current again afterwards.
void resize(Card* c, u64 w, u64 h);
// Moves the window to the card's position.
void move(const Card& c);
// Runs the card's frames after a relayout.
void settle(const Card& c);
// Shows the window, raises it and gives
// it the keyboard with its canvas focused, so that Escape reaches it
// without a click first; the card is open from here, and the primary
// button's state remembered.
void show(Card* c);
// Hides an open card and logs the line and the reason; false when closed.
bool shut(Card* c, const char* line, const char* reason);
// The card's last navigation key (cleared) when its key count changed
// since the last look, else 0.
u64 new_key(Card* c);
// A new primary-button press at the pointer, which the caller then tests
// for lying outside; false without one. The button's state is remembered.
bool fresh_press(Card* c, i64* x, i64* y);

bool primary_down();

// The window's hover dropped while the pointer is off its box (screen
// pixels) and no button is held, which would be a drag the window follows:
// the server sends a window no motion once the pointer is elsewhere, and a
// popup shows no hovered control the pointer has left. Each turn after the
// window's frame.
void drop_hover_outside(u64 slot, const Area& box);

// Log pieces, one write each.
void log(const char* text);
void log_num(i64 v);
// text from outside (titles, notification texts), control bytes escaped
void log_outside(const char* text, std::size_t n);
// the key text (" x=") and the number
void log_kv(const char* key, i64 v);
void log_end();

} // namespace popcard
