// Host stand-in: the simulated screen's size and UI scale, and composition
// of what it shows.
#pragma once
#include <cstdint>

namespace host::screen {

inline constexpr std::uint32_t DESKTOP = 0x2b4a6f;  // the desktop behind all windows

int width();
int height();
int ui_scale();
void set_size(int w, int h);
void set_ui_scale(int s);

// The pointer (call 1805 ops 2..4; moved by the window server's input).
int pointer_x();
int pointer_y();
std::uint64_t pointer_buttons();  // bit 0 primary, bit 1 secondary
void set_pointer(int x, int y);
void set_pointer_buttons(std::uint64_t bits);

// The pointer shape last set with call 1806 (0 arrow, 1 text, 2 hand, 3
// resize); -1 before.
int cursor_shape();

// Monitors (call 1805 ops 7..9). Without any from the scenario there is one
// monitor: the whole screen. Scenario: "monitor X Y W H" adds one;
// "at T monitor-connect N [X Y W H]" and "at T monitor-disconnect N".
inline constexpr int MAX_MONITORS = 8;
struct Monitor {
    int x, y, w, h;
    bool connected;
};
int monitor_count();
Monitor monitor(int i);  // all 0 outside the count
bool add_monitor(int x, int y, int w, int h);
bool set_monitor_connected(int i, bool on);
int active_monitor();

// Composes the screen into px (w x h, stride w): the desktop, then whatever
// the compose hook (the window server) draws over it.
void compose(std::uint32_t* px, int w, int h);
using ComposeHook = void (*)(std::uint32_t* px, int w, int h);
void set_compose_hook(ComposeHook fn);

} // namespace host::screen
