// The quick-settings module's one State record, shared by its files:
// qs.cpp (window, placement, poll), qs_tiles.cpp (tiles and controls) and
// qs_paint.cpp (metrics, scene, painters, trace dump).
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/popups/qs.h"
#include "zel/scene/scroll.h"

namespace qs {

inline constexpr u64 NO_SLOT = 0xFFFFFFFFu;
inline constexpr std::size_t TEXT_BYTES = 64; // 63 bytes and a terminator
inline constexpr std::size_t ELLIPSIS_KEEP = 59;

struct State {
    // ---- window ----
    u64 slot = NO_SLOT;
    u64 handle = 0;
    i64 sysid = 0;
    bool open = false;
    i64 x = 0, y = 0; // panel position, screen pixels
    u64 edge = 0;
    i64 work_x = 0, work_y = 0, work_w = 0, work_h = 0;
    u64 squeeze = SQUEEZE_NONE;
    i64 cut_w = 0, cut_h = 0;   // the window's size where the fit gives another than the panel's, else 0
    scroll::ScrollState view{}; // the cut panel scrolls in its window
    i64 win_w = 0, win_h = 0;   // the window's size as last made
    i64 request_ns = 0;
    i64 last_serial = 0;
    u64 last_keys = 0;
    bool button_was_down = false;
    bool tracing = false;
    i64 ascent = 0;
    u64 symbols = 0; // tile images that held more than a header

    // ---- tiles ----
    bool dnd = false;
    u64 net_address = 0, net_netmask = 0, net_gateway = 0;
    char power_text[TEXT_BYTES] = {};
    char battery_text[TEXT_BYTES] = {};

    // ---- painting ----
    char line[2][TEXT_BYTES] = {};
    char ellipsis[TEXT_BYTES] = {};
};

extern State g;

// Shared between the files.
i64 scale();
i64 font_px();
i64 width_of(const char* text, std::size_t n);
u64 text_len(const char* text, u64 cap);

} // namespace qs
