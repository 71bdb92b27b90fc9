// Host stand-in: the simulated window server (the private calls of
// abi/wserver.h and the blit), its input routing and its part of the
// screenshot.
//
// Every window has a window id (what SYS_WINDOW_CREATE answers; 0x1001 up)
// and a system-wide id (query key Q_GLOBAL_ID, the window list, requests
// and geometry; 0x50001 up). The ranges differ so that passing one for the
// other fails (E_INVAL / E_NOENT).
// Window ids are this process's windows; windows of other programs exist
// only with a system-wide id and come from the scenario:
//
//   window APP X Y W H [colour=RRGGBB] [mark=N] [kind=N] [layer=N] [min] [focus] [TITLE...]
//   at T open-window APP X Y W H ...     the same at a time
//   at T close-window APP                closes the newest window of APP
//   at T retitle APP TITLE...            the newest window of APP gets a new title
//   at T minimise APP | focus APP        minimises it | raises and activates it
//   tray-plug NAME, at T tray-plug NAME  a tray plug of another program
//   at T tray-unplug NAME                the plug goes away
//   [at T] window-server SWITCH [N]      create-fails [N] (every window, or the N-th
//                                        made from then on), create-zero,
//                                        surface-refused, attr-fails N, commit-fails,
//                                        layer2-refused, caret-steady,
//                                        resize-fails [N] (every resize, or the N-th)
//   [at T] tray-plug-empty NAME          the plug keeps its slot, its name reads empty
// APP "-" stands for a window without an app name.
//
// Input (screen coordinates; a click holds the button 50 ms unless hold=MS):
//   at T move X Y
//   at T press|release|click X Y [secondary] [shift] [ctrl] [hold=MS]
//   at T wheel X Y DELTA [second]
//   at T key NAME...      Up Down Left Right Home End PageUp PageDown Delete
//                         Tab BackTab Enter Escape Backspace Space F1..F10,
//                         Ctrl+X, or a single character
//   at T type TEXT...     the bytes of the text (words joined by blanks)
//   at T close SEL | resize SEL W H | a11y-action SEL NODE
//     SEL names an own window: "own" (the first), own:N (the N-th created,
//     1 up) or "active"
// "quit" sends window-closed (EV_CLOSED) to every window of this process.
//
// Keys go to the active window: of the visible windows, the one most
// recently raised (request 0) or that most recently asked for keys
// (attribute 4 set to 1, on any layer). Clearing the attribute, hiding or
// destroying the window hands the keys back to the one before.
//
// A window shows as soon as it is created; no show call is needed. A commit
// (2141) copies only what the attached surface holds: after a resize, until
// a surface of the new size is attached, the rest keeps its image.
//
// Geometry: (x, y) is the window's outer corner; with a frame (the default)
// the client area (w x h) lies CLIENT_X, CLIENT_Y inside it. Events carry
// client coordinates. The frame's title bar shows the window's title in the
// font service's UI face (synthetic boxes in synthetic mode), clipped to the
// bar.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "abi/wserver.h"

namespace host::wserver {

// Registers the window server's calls and scenario words, the quit hook
// and the screenshot's compose hook.
bool install();

inline constexpr std::uint64_t WINDOW_ID_BASE = 0x1000, GLOBAL_ID_BASE = 0x50000;
inline constexpr int MAX_WINDOWS = 128;
inline constexpr int MAX_SIDE = 8192;                   // a window's width and height at most
inline constexpr int CLIENT_X = 2, CLIENT_Y = 22;       // client offsets with a frame
inline constexpr std::uint32_t WINDOW_BG = 0x000000;    // a new window's image
inline constexpr std::uint32_t FRAME_COLOUR = 0x505050; // until decoration colours arrive
inline constexpr std::uint32_t TITLE_COLOUR = 0x303030;
// A title bar's text: light on a dark bar, dark on a light one.
inline constexpr std::uint32_t TITLE_INK_ON_DARK = 0xe8e8e8, TITLE_INK_ON_LIGHT = 0x202020;
inline constexpr std::size_t QUEUE_CAP = 1024; // events per window; oldest dropped

// A window as tests see it (a copy).
struct Info {
    bool exists;
    bool own;
    std::uint64_t id, global_id;
    int x, y, w, h;
    int layer;
    bool hidden, frame, takes_keys, minimised, closed;
    std::uint64_t caret;
    bool surface; // a shared buffer is accepted
    bool geometry_set;
    std::int64_t geometry[4]; // from SYS_WINDOW_SET_GEOMETRY: x, y, w, h
    std::string title, app;
    std::uint64_t kind, net_mark;
    int strut_edge, strut_size; // -1, 0 without a strut
};
Info info(std::uint64_t id_or_global);
// Own windows in creation order (window ids), closed ones excluded.
std::vector<std::uint64_t> own_windows();
// The window that gets keys (its system-wide id), 0 for none.
std::uint64_t active_global();
// The displayed pixel at client (x, y) of a window; 0 outside.
std::uint32_t pixel(std::uint64_t id, int x, int y);
std::size_t queued(std::uint64_t id);
// Heap bytes the server holds for window images (every window's, other
// programs' too): what a measure of the program's own heap leaves out.
std::size_t image_bytes();
// Bytes the event queues of every window hold (capacity, not use: what the
// heap holds for them). Bounded by QUEUE_CAP per window.
std::size_t queue_bytes();

// Windows of other programs; answers the system-wide id (0 when full).
struct Other {
    std::string app, title;
    int x = 0, y = 0, w = 100, h = 80;
    std::uint32_t colour = 0xc0c0c0;
    std::uint64_t mark = 0, kind = 1;
    int layer = 1;
    bool minimised = false, focus = false;
};
std::uint64_t open_other(const Other& o);
bool close_other(std::uint64_t global_id);

// Input at screen coordinates. bits: kabi::PTR_PRIMARY or PTR_SECONDARY,
// plus PTR_SHIFT / PTR_CTRL.
void pointer_move(int x, int y);
void press(int x, int y, std::uint64_t bits);
void release(int x, int y, std::uint64_t bits);
void wheel(int x, int y, int delta, bool second);
void key_bytes(const std::string& bytes);
// The terminal bytes of a key name ("Up" -> ESC [ A); empty when unknown.
std::string key_sequence(const std::string& name);
// The same, with the reason in *why when the name is refused for more than
// being unknown (a modifier given twice). Names of the scenario are long
// only by mistake; an error shows the first KEY_NAME_SHOWN bytes.
inline constexpr std::size_t KEY_NAME_SHOWN = 40;
std::string key_sequence(const std::string& name, std::string* why);
bool close(std::uint64_t id);                       // EV_CLOSED; the window is gone
bool server_resize(std::uint64_t id, int w, int h); // EV_RESIZED
bool a11y_action(std::uint64_t id, std::uint64_t node);
void quit_all();
// Back to the server of a fresh machine: no windows, nothing grabbed or
// held, decorations unset, no tray plugs, switches off (tests).
void reset();

// Decoration values as published (SYS_DECO_SET_COLOUR / _METRIC); -1 when
// never set.
std::int64_t deco_colour(std::uint64_t key);
std::int64_t deco_metric(std::uint64_t key);

// The plug's name call (2125) copies what fits the caller's room and
// answers the bytes copied; a name may be longer than any room.
void add_tray_plug(const std::string& name);
// False when no plug has the name (the first plug of that name is meant).
bool remove_tray_plug(const std::string& name);
// The plug keeps its slot, but its name call answers 0 (no name).
bool empty_tray_plug(const std::string& name);

// Work area: the screen minus the strips windows reserved.
void work_area(int* x, int* y, int* w, int* h);

// Test switches.
struct Switches {
    bool create_fails = false, create_zero = false, surface_refused = false;
    int create_fails_nth = -1; // only the N-th SYS_WINDOW_CREATE from the switch on fails
    bool commit_fails = false, layer2_refused = false;
    int attr_fails = -1;       // this attribute number answers an error
    int resize_fails = -1;     // SYS_WINDOW_RESIZE answers an error: 0 always, N the N-th call
    bool caret_steady = false; // query key Q_CARET_STEADY
};
Switches& switches();

// Called after every commit and blit (the live display follows them).
using ChangeHook = void (*)();
void set_change_hook(ChangeHook fn);

// The request log: one line per window-server call (host/wserver_log.cpp).
// It goes to TASKBAR_REQUEST_LOG unless set here first; null or "" stops it.
void set_request_log(const char* path);

// Draws every visible window by layer into px (the screenshot's hook).
void compose(std::uint32_t* px, int w, int h);

} // namespace host::wserver
