// Window-server calls: typed wrappers, the records that cross to the
// server, shared pixel buffers, decoration publishing and the screen edges.
//
// Packed coordinates: positions and sizes go to the server as two 16-bit
// halves in one word, x<<16 | y and w<<16 | h (pack); window geometry and
// the caret attribute take 32-bit halves, x | y<<32 (pack32); see
// abi/wserver.h.
//
// Results in -4095..-1 are errors (the negated error number); wrappers that
// say "raw" pass the server's answer through unchanged.
#pragma once
#include <cstdint>

#include "abi/calls.h"
#include "abi/wserver.h"

namespace wm {

// The window server's numbers and records are shared with the stand-in
// (abi/calls.h, abi/wserver.h); this module uses them under its own name.
// Poll and resize are made directly by their callers:
//   SYS_WINDOW_POLL_EVENT (window, InputEvent*) -> 1 when an event was written
//   SYS_WINDOW_RESIZE (window, w<<16|h)
using kabi::Attr, kabi::Layer, kabi::Query, kabi::Request, kabi::Edge, kabi::EventType;
using kabi::SYS_WINDOW_CREATE, kabi::SYS_WINDOW_FILL, kabi::SYS_WINDOW_POLL_EVENT, kabi::SYS_WINDOW_QUERY,
    kabi::SYS_WINDOW_SHOW, kabi::SYS_WINDOW_MOVE, kabi::SYS_WINDOW_DESTROY, kabi::SYS_WINDOW_SET_ATTR,
    kabi::SYS_WINDOW_LIST_ENTRY, kabi::SYS_WINDOW_REQUEST, kabi::SYS_WINDOW_SET_STRUT,
    kabi::SYS_WINDOW_RESIZE, kabi::SYS_DECO_SET_COLOUR, kabi::SYS_DECO_SET_METRIC, kabi::SYS_TRAY_PLUG_COUNT,
    kabi::SYS_TRAY_PLUG_NAME, kabi::SYS_WINDOW_SET_GEOMETRY, kabi::SYS_SURFACE_ATTACH,
    kabi::SYS_SURFACE_COMMIT;
using enum kabi::Attr;
using enum kabi::Layer;
using enum kabi::Query;
using enum kabi::Request;
using enum kabi::Edge;
using enum kabi::EventType;
using kabi::InputEvent, kabi::event_a, kabi::event_b, kabi::event_c, kabi::event_payload;
using kabi::pack, kabi::pack32;
using kabi::PTR_PRIMARY, kabi::PTR_SECONDARY, kabi::PTR_SHIFT, kabi::PTR_CTRL;
using kabi::WindowListEntry, kabi::LIST_SLOTS, kabi::FLAG_MINIMISED;

// A shared read/write mapping of size bytes on a new shared-memory file, or
// 0 (nothing left open or mapped). The file's descriptor stays open for the
// caller to hand to the server (2100 as descriptor + 1, or 2140) and close.
std::uint64_t surface_buffer_new(std::uint64_t size);
// The descriptor of the last buffer surface_buffer_new made (-1 before).
std::int64_t last_buffer_fd();
std::int64_t surface_attach(std::uint64_t window, std::int64_t fd); // 1 or 0
std::int64_t surface_commit(std::uint64_t window, std::int64_t x, std::int64_t y, std::int64_t w,
                            std::int64_t h);         // raw
std::int64_t surface_accepted(std::uint64_t window); // key 30 == 1

std::int64_t set_attr(std::uint64_t window, std::uint64_t attr, std::uint64_t value); // raw

// Create (2100) and destroy (2107), raw. Create answers the window id; an
// error or 0 means no window. buffer_fd_plus_1 is a shared buffer's
// descriptor + 1, or 0 for none.
std::int64_t sys_window_create(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                               const char* title, std::uint64_t style, std::uint64_t buffer_fd_plus_1);
std::int64_t sys_window_destroy(std::uint64_t window);
// Fill (2101) and show (2105), raw: a bare window without a shared buffer
// (an outline line, a plain block) is one colour, 0xRRGGBB, over w x h from
// its corner, and stays hidden until shown.
//
//   std::int64_t id = wm::sys_window_create(x, y, w, h, "preview", 0, 0);
//   if (!kcall::is_error(id) && id != 0) {
//       wm::set_attr(id, wm::ATTR_FRAME, 0);
//       wm::sys_window_fill(id, w, h, colour);
//       wm::sys_window_show(id);
//   }
std::int64_t sys_window_fill(std::uint64_t window, std::int64_t w, std::int64_t h, std::uint32_t colour);
std::int64_t sys_window_show(std::uint64_t window);

// Slot 0..31 of the window list into a 128-byte record: 1 when it holds a
// window, another non-error value when empty, an error past the list's end.
std::int64_t window_entry(std::uint64_t slot, WindowListEntry* out);
std::int64_t window_request(std::uint64_t global_id, std::uint64_t op); // raw

// Tray plugs: short labels other programs publish through the server. The
// count (2121 with 0 and 1), raw: an error or 0 when there are none. The
// name of plug i (2125) into buf, at most cap bytes and not terminated:
// raw, the length written, 0 for no name, or an error.
inline constexpr std::uint64_t PLUG_NAME_CAP = 31;
std::int64_t tray_plug_count();
std::int64_t tray_plug_name(std::uint64_t index, char* buf, std::uint64_t cap);
std::int64_t set_geometry(std::uint64_t global_id, std::int64_t x, std::int64_t y, std::int64_t w,
                          std::int64_t h); // raw
// Raw; a result that is no error marks the strut reserved.
std::int64_t set_strut(std::uint64_t window, std::uint64_t edge, std::uint64_t size);
bool strut_reserved();
// Forgets a reserved strut and an installed decoration source: the state
// at process start (tests).
void reset();
std::int64_t move(std::uint64_t window, std::int64_t x, std::int64_t y); // raw
std::int64_t query(std::uint64_t window, std::uint64_t key);             // raw
std::int64_t work_x(std::uint64_t window);
std::int64_t work_y(std::uint64_t window);
std::int64_t work_w(std::uint64_t window);
std::int64_t work_h(std::uint64_t window);

// Decoration colours (keys 0..10, 0xRRGGBB) and metrics: 1 when accepted.
std::int64_t set_deco_colour(std::uint64_t key, std::uint64_t colour);
std::int64_t set_deco_metric(std::uint64_t key, std::int64_t value);

// Where the published decoration values come from: the system theme unless
// another source is installed (tests install fakes).
struct DecoSource {
    // Colour of a named colour slot ("window-frame", "danger", ...), 0xRRGGBB.
    std::uint32_t (*colour)(const char* slot);
    // Raw (unscaled) theme metric by index.
    std::int64_t (*metric)(int index);
    // The most readable text colour on a background.
    std::uint32_t (*best_text)(std::uint32_t background);
    // The theme's shadow switch.
    bool (*shadows_on)();
    // The style's transparency mode: 0 off, 1 subtle, 2 strong.
    int (*transparency)();
    // A style value as stored (value + 1; 0 = not set): "lift", "tilt",
    // "swing", "blur", "blur_tint" or "blur_noise".
    std::int64_t (*style)(const char* name);
};
void set_deco_source(const DecoSource& src);
// The stored style value - 1 when set, else the raw metric of that index.
std::int64_t style_or_metric(std::int64_t stored, int metric);

// Send the 11 colours (keys 0..10 in order) / the 21 metrics; each answers
// the number of keys the server accepted.
std::int64_t publish_deco_colours();
std::int64_t publish_deco_metrics();

// "bottom", "top", "left", "right" for 0..3; the empty text otherwise.
const char* edge_name(std::uint64_t edge);
// 0..3 when the text equals a name exactly, else 4 (a null text too).
std::uint64_t edge_parse(const char* text);

} // namespace wm
