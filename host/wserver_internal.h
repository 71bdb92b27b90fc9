// Host stand-in, window server: the one State record and the window model's
// helpers, shared by the server's files and private to them:
//   wserver.cpp           the window model, input routing, what tests read
//   wserver_calls.cpp     the private calls
//   wserver_scenario.cpp  the scenario words and key names
//   wserver_compose.cpp   composition for the screenshot
//   wserver_log.cpp       the request log (TASKBAR_REQUEST_LOG)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/wserver.h"
#include "host/wserver.h"

namespace host::wserver::detail {

// A new own window's title is read up to this many bytes.
inline constexpr std::size_t TITLE_MAX = 256;
// Shared-buffer descriptors are ints.
inline constexpr std::uint64_t FD_MAX = 0x7fffffff;
// Colours are 0xRRGGBB.
inline constexpr std::uint32_t RGB_MAX = 0xFFFFFF;

struct Window {
    bool used;
    bool own;
    bool closed; // the server closed it; only its queue is left to drain
    std::uint64_t id, gid;
    int x, y, w, h;
    int layer;
    bool hidden, frame, takes_keys, minimised;
    std::uint64_t caret;
    std::string title, app;
    std::uint64_t kind, net_mark;
    std::int64_t geometry[4];
    bool geometry_set;
    // Shared buffer as mapped by the server, with its size in pixels.
    void* map;
    std::size_t map_len;
    int sw, sh;
    std::vector<std::uint32_t> image;
    std::vector<kabi::InputEvent> queue;
    std::size_t queue_head;
    std::uint64_t stack;     // order within the layer; higher is above
    std::uint64_t activated; // stamp of the last raise-and-activate
    std::uint64_t candidate; // stamp of the last key request while visible
    int list_slot;           // slot in the window list, -1 none
    int strut_edge, strut_size;
};

// A tray plug of another program. An emptied plug keeps its slot and its
// name for the scenario's words, but the name call reads it empty.
struct Plug {
    std::string name;
    bool emptied = false;
};

struct State {
    Window windows[MAX_WINDOWS];
    std::uint64_t next_id = 1, next_gid = 1, seq = 0;
    int grab = -1;         // window index holding the implicit grab
    bool grabbing = false; // a button is held (the grab may be nobody of ours)
    std::uint64_t held_mods = 0;
    std::int64_t deco_colour[kabi::DECO_COLOURS], deco_metric[kabi::DECO_METRICS];
    bool deco_init = false;  // the decoration values start as -1, set on first use
    std::vector<Plug> plugs; // in slot order
    Switches switches;
    ChangeHook on_change = nullptr;
    int resize_calls = 0; // counted for Switches::resize_fails
    int create_calls = 0; // counted for Switches::create_fails_nth
    // The largest image memory a released window left, kept (across
    // resets too) for the next window: fresh memory for every window costs
    // a page fault per 4 KiB, which a fuzz target pays on every input.
    std::vector<std::uint32_t> spare;
};
extern State g;

inline Window* table() {
    return g.windows;
}
void init_deco();

inline bool live(const Window& w) {
    return w.used && !w.closed;
}
inline bool visible(const Window& w) {
    return live(w) && !w.hidden && !w.minimised;
}
inline int off_x(const Window& w) {
    return w.frame ? CLIENT_X : 0;
}
inline int off_y(const Window& w) {
    return w.frame ? CLIENT_Y : 0;
}
inline int outer_w(const Window& w) {
    return w.w + (w.frame ? 2 * CLIENT_X : 0);
}
inline int outer_h(const Window& w) {
    return w.h + (w.frame ? CLIENT_Y + CLIENT_X : 0);
}
// Visible windows that asked for keys (attribute 4) compete for the keys
// with raised windows, on any layer: the bar in keyboard mode asks without
// raising itself.
inline bool is_candidate(const Window& w) {
    return visible(w) && w.takes_keys;
}
inline int index_of(const Window* w) {
    return int(w - table());
}

// An own window by window id (closed ones too when asked).
Window* by_id(std::uint64_t id, bool closed_ok = false);
Window* by_gid(std::uint64_t gid);
// After a change that may make a window a key candidate: a window that
// just became one, or that asked for keys again, is the newest.
void refresh_candidate(Window& w, bool was, bool asked = false);
Window* new_window();
void drop_surface(Window& w);
void release_window(Window& w);
void push_event(Window& w, std::uint64_t type, std::uint64_t payload);
// Maps a shared-buffer descriptor read-only when it holds exactly w*h*4
// bytes; the caller closes its descriptor right after the call.
bool map_surface(Window& w, int fd);
// The halves of a packed word: signed (positions) and unsigned (sizes).
void unpack16(std::uint64_t word, int* hi, int* lo);
void unpack_size(std::uint64_t word, int* w, int* h);
// Copies rows into a window's image at (x, y), clipped to the window and to
// the source's w x h; src_w/src_h bound what may be read.
void copy_rect(Window& w, int x, int y, int cw, int ch, const std::uint32_t* src, std::size_t stride, int sx,
               int sy, int src_w, int src_h);
void resize_image(Window& w, int nw, int nh);
// A new window's image of n pixels of one colour, in the spare memory when
// it is large enough; and a released window's image given to the spare.
void fill_new_image(Window& w, std::size_t n, std::uint32_t colour);
void keep_image(Window& w);
// The window that gets keys; null for none.
Window* active();
// Windows in stacking order, bottom first.
std::vector<Window*> stacking();
void raise(Window& w);
void minimise(Window& w);

// One line of the request log (wserver_log.cpp) for a call just answered.
void log_request(std::uint64_t number, const std::uint64_t a[6], std::int64_t result);

// Each part's registrations (install in wserver.cpp runs both).
bool install_calls();
bool install_scenario();

} // namespace host::wserver::detail
