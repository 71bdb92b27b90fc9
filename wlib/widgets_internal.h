// Private to the widget kinds (wlib/widgets_*.cpp): their one State record
// and the small helpers every kind's file shares. Everyone else uses
// wlib/widgets.h.
#pragma once
#include <cstdint>

#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/utf8.h"
#include "wlib/widgets.h"
#include "wlib/wlib.h"

namespace wlib::wstate {

struct TabCache {
    u64 key; // 0 = empty
    u64 total;
    u64 count;
    u64 widths[MAX_TABS];
};

inline constexpr u64 DRAG_TEXT_BYTES = GHOST_TEXT_MAX + 1;

struct State {
    // Text fields: the masked copy of the field being painted, and the last
    // traced reveal button (all ones: nothing traced yet).
    char shown[SHOWN_TEXT + 1];
    u64 last_eye;
    // Tab strips.
    TabCache tabs;
    u64 tabs_measured;
    // The image views' selection.
    u64 sel_c0, sel_r0, sel_c1, sel_r1;
    bool sel_present;
    // Drag and drop; widgets and windows + 1, 0 for none.
    bool dnd;
    u64 drag_started;
    u64 drags;
    u64 ghost;
    const char* ghost_text;
    u64 ghost_w, ghost_h;
    u64 ghosts;
    u64 highlight;
    u64 drops;
    u64 drop_x, drop_y;
    char drag_text[DRAG_TEXT_BYTES];
    // Pointer memory of the kinds.
    u64 press_x, press_y;
    u64 last_click_time;
    u64 last_click_widget; // + 1
    u64 pressed;           // widget + 1, while no pointer calls are installed
    // Text fields: the bytes typed so far of a character that is not
    // whole yet, and the field (+ 1) they were typed into.
    utf8::Gather typed;
    u64 typed_for;
};

constexpr State fresh() {
    State s{};
    s.last_eye = ~u64(0);
    return s;
}

extern State g;

// What the kinds' files share.
inline u64 ui_px() {
    return u64(screen::ui_font_px());
}
inline u64 ui_scale() {
    return u64(screen::ui_scale());
}
inline u64 icon_px() {
    return u64(screen::icon_size_px());
}
inline u32 slot_colour(int slot) {
    return u32(theme::colour(slot));
}
inline u32 token_colour(int token) {
    return u32(theme::token(token));
}
// A single line's baseline in a box of height h from y.
inline u64 single_baseline(u64 y, u64 h) {
    return y + (h + text_ascent(FONT_UI, ui_px())) / 2;
}
inline const char* text_of(u64 widget) {
    return reinterpret_cast<const char*>(wd_get(widget, D_DATA));
}
inline u64 c_len(const char* s) {
    u64 n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}
inline bool has_flag(u64 widget, u64 flag) {
    return (wd_get(widget, D_FLAGS) & flag) != 0;
}
// a * b / c in 128 bits; 0 when c is 0.
inline u64 mul_div(u64 a, u64 b, u64 c) {
    return c == 0 ? 0 : u64((unsigned __int128)a * b / c);
}
inline u64 min2(u64 a, u64 b) {
    return a < b ? a : b;
}
inline u64 max2(u64 a, u64 b) {
    return a > b ? a : b;
}

} // namespace wlib::wstate
