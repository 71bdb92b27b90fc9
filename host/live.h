// Host stand-in: the live display. Shows the simulated screen in a real
// window on the user's desktop, pixel for pixel as it opens (scaled to fit
// and letterboxed once the user resizes the window), and turns the window's
// pointer, wheel and key input into the window server's input (keys as the
// terminal bytes the window library decodes; Ctrl+Alt with a letter, a
// digit or the space bar as the system's hot key instead). Off unless
// TASKBAR_LIVE is set (scripts/run --live); then the machine runs on the
// real clock, the window follows every commit and blit, and closing it ends
// the run as the scenario's "quit" does.
//
//   if (live::wanted()) clock::set_real(true);  // before the scenario loads
//   ... the scenario ...
//   if (live::wanted() && !live::open()) ...    // no display: one line said
//   ... the program; its sleeps keep the window going ...
//   live::run();                                // until quit or the window closes
//   live::close();
#pragma once
#include <cstdint>

namespace host::live {

// The window's title, by which tools find it.
inline constexpr const char* TITLE = "taskbar - live";

// Registers the real clock's sleep hook and the window server's change hook
// (both idle while no window is open).
bool install();

// True when TASKBAR_LIVE asks for the live display (set, not empty, not "0").
bool wanted();

// Opens the window on the screen's current size, or on the display's room
// with the screen made that size where it lacks room for the screen. False
// after one line on standard error when there is no display to open it on
// (or the build has no SDL2). Opening twice is harmless.
bool open();
bool is_open();
// Closes the window; the machine goes on without it.
void close();

// Handles the window's events (input, resize, close), runs the scenario
// actions that fell due on the real clock and shows the screen when it
// changed; waits up to wait_ns for something to happen meanwhile.
void pump(std::int64_t wait_ns);
// Pumps until a "quit" ran or the window was closed.
void run();
// The program waits ns in a system call (a slow disk's sync): the window is
// served meanwhile, as a window server in a process of its own serves it,
// so a frame held for the display's pace shows during the wait, not after
// it. The whole wait passes, a window closed meanwhile or not. False, not
// waiting, when no window is open.
bool wait_served(std::int64_t ns);

// The part of a ww x wh window that shows an sw x sh screen: the largest
// rectangle of the screen's aspect, centred.
struct Rect {
    int x, y, w, h;
};
Rect fit(int sw, int sh, int ww, int wh);
// The screen point under window point (wx, wy) of a picture placed at pic;
// outside the picture, the nearest point on its edge.
void to_screen(const Rect& pic, int sw, int sh, int wx, int wy, int* x, int* y);
// The window's first size: the screen's, cut to avail_w x avail_h where it
// is larger; open() then makes the screen that size, so that the window
// shows it pixel for pixel.
void first_size(int sw, int sh, int avail_w, int avail_h, int* w, int* h);

// The system hot key (host::hotkey) that Ctrl+Alt with the key sym (SDL's
// keycode: a letter, a digit or the space bar) stands for in the live
// window: the letter (upper case with Shift), the digit, or the start key
// for the space bar; NO_HOTKEY for any other key.
inline constexpr int NO_HOTKEY = -1;
int hotkey_of(int sym, bool shift);

} // namespace host::live
