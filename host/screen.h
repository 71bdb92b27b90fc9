// Host stand-in: the simulated screen's size and UI scale, and composition
// of what it shows.
#pragma once
#include <cstdint>

namespace host::screen {

// Registers the screen and pointer calls (SYS_DISPLAY_INPUT, SYS_CURSOR_SET)
// and the scenario's screen, scale and monitor keywords ("screen W H" at
// set-up, and "at T screen W H" for a change of size).
bool install();

inline constexpr std::uint32_t DESKTOP = 0x2b4a6f; // the desktop behind all windows

int width();
int height();
int ui_scale();
void set_size(int w, int h);
void set_ui_scale(int s);

// The pointer (kabi::display::POINTER_X, POINTER_Y, BUTTONS; moved by the
// window server's input). pointer_buttons() is what is held now; BUTTONS
// also answers a press released before the program read it, until the
// program's next wait after a read saw it; and a press that follows a
// release no read saw reads as up until then, so that each press reads as
// a fresh one.
int pointer_x();
int pointer_y();
std::uint64_t pointer_buttons(); // bit 0 primary, bit 1 secondary
void set_pointer(int x, int y);
void set_pointer_buttons(std::uint64_t bits);
// The program waits (a sleep): its turn ended, and so do the latched presses
// a read has seen.
void program_waits();

// The pointer shape last set with SYS_CURSOR_SET (kabi::display::CURSOR_...);
// -1 before.
int cursor_shape();

// Monitors (kabi::display::MONITORS, MONITOR_FIELD, MONITOR_ACTIVATE).
// Without any from the scenario there is one monitor: the whole screen.
// Scenario: "monitor X Y W H" adds one; "at T monitor-connect N [X Y W H]"
// and "at T monitor-disconnect N".
inline constexpr int MAX_MONITORS = 8;
struct Monitor {
    int x, y, w, h;
    bool connected;
};
int monitor_count();
Monitor monitor(int i); // all 0 outside the count
bool add_monitor(int x, int y, int w, int h);
bool set_monitor_connected(int i, bool on);
int active_monitor();
// Back to the screen of a fresh machine: boot size and scale, the one
// default monitor, the pointer at 0,0 with no button down (tests). The
// compose hook stays.
void reset();

// Composes the screen into px (w x h, stride w): the desktop, then whatever
// the compose hook (the window server) draws over it.
void compose(std::uint32_t* px, int w, int h);
using ComposeHook = void (*)(std::uint32_t* px, int w, int h);
void set_compose_hook(ComposeHook fn);

} // namespace host::screen
