// Window-server calls: typed wrappers, the records that cross to the
// server, shared pixel buffers, decoration publishing and the screen edges.
//
// Packed coordinates: positions and sizes go to the server as two 16-bit
// halves in one word, x<<16 | y and w<<16 | h (pack). Window geometry (2127)
// and the caret attribute take 32-bit halves, x | y<<32 (pack32). Every
// half is masked, so a negative or oversized value never spills into the
// other half.
//
// Results in -4095..-1 are errors (the negated error number); wrappers that
// say "raw" pass the server's answer through unchanged.
#pragma once
#include <cstdint>

namespace wm {

// Window-server call numbers. Create, fill, poll, show, destroy and resize
// are made directly by their callers:
//   2100 create (x<<16|y, w<<16|h, title, style 0, buffer descriptor + 1 or 0)
//        -> window id; an error or 0 = failed
//   2101 fill (window, 0, w<<16|h, 0xRRGGBB, 0)
//   2103 poll event (window, InputEvent*) -> 1 when an event was written
//   2105 show (window), 2107 destroy (window), 2113 resize (window, w<<16|h)
inline constexpr std::uint64_t SYS_WINDOW_CREATE = 2100, SYS_WINDOW_FILL = 2101, SYS_WINDOW_POLL_EVENT = 2103,
                               SYS_WINDOW_QUERY = 2104, SYS_WINDOW_SHOW = 2105, SYS_WINDOW_MOVE = 2106,
                               SYS_WINDOW_DESTROY = 2107, SYS_WINDOW_SET_ATTR = 2109,
                               SYS_WINDOW_LIST_ENTRY = 2110, SYS_WINDOW_REQUEST = 2111,
                               SYS_WINDOW_SET_STRUT = 2112, SYS_WINDOW_RESIZE = 2113,
                               SYS_DECO_SET_COLOUR = 2114, SYS_DECO_SET_METRIC = 2115,
                               SYS_TRAY_PLUG_COUNT = 2121, SYS_TRAY_PLUG_NAME = 2125,
                               SYS_WINDOW_SET_GEOMETRY = 2127, SYS_SURFACE_ATTACH = 2140,
                               SYS_SURFACE_COMMIT = 2141;

// Window attributes (2109).
enum Attr : std::uint64_t {
    ATTR_LAYER = 0,
    ATTR_HIDDEN = 1,
    ATTR_FRAME = 2,
    ATTR_TAKES_KEYS = 4,
    ATTR_CARET = 6
};
// Layers: 1 normal, 2 always on top, 4 bar popups, 5 popup menu, 6 drag
// ghost, tooltip and toast.
enum Layer : std::uint64_t {
    LAYER_NORMAL = 1,
    LAYER_TOP = 2,
    LAYER_POPUP = 4,
    LAYER_MENU = 5,
    LAYER_GHOST = 6
};
// Query keys (2104).
enum Query : std::uint64_t {
    Q_X = 2,
    Q_Y = 3,
    Q_GLOBAL_ID = 4,
    Q_ACTIVE = 8,
    Q_CARET_STEADY = 10,
    Q_WORK_X = 11,
    Q_WORK_Y = 12,
    Q_WORK_W = 13,
    Q_WORK_H = 14,
    Q_CLIENT_X = 16,
    Q_CLIENT_Y = 17,
    Q_SURFACE_OK = 30
};
// Requests on windows by system-wide id (2111).
enum Request : std::uint64_t { REQ_RAISE = 0, REQ_MINIMISE = 1, REQ_TOGGLE = 2 };
// Screen edges, as the strut call numbers them.
enum Edge : std::uint64_t { EDGE_BOTTOM = 0, EDGE_TOP = 1, EDGE_LEFT = 2, EDGE_RIGHT = 3, EDGE_NONE = 4 };

// Event types of InputEvent.
enum EventType : std::uint64_t {
    EV_KEY = 1,
    EV_PRESS = 2,
    EV_RELEASE = 3,
    EV_MOTION = 4,
    EV_CLOSED = 5,
    EV_RESIZED = 7,
    EV_A11Y = 8,
    EV_WHEEL = 9,
    EV_WHEEL2 = 10
};
// Pointer bits in the low part of button and motion events.
inline constexpr std::uint64_t PTR_PRIMARY = 0x01, PTR_SECONDARY = 0x02, PTR_SHIFT = 0x08, PTR_CTRL = 0x10;

// The 16-byte event of 2103: payload a in bits 32-47, b in 16-31, c in 0-15
// (key: a the byte; button/motion/wheel: a x, b y, c bits or signed delta;
// resized: a width, b height; accessibility: a the node id).
struct InputEvent {
    std::uint64_t type;
    std::uint64_t payload;
    bool operator==(const InputEvent&) const = default;
};
static_assert(sizeof(InputEvent) == 16);
inline std::uint64_t event_a(const InputEvent& e) {
    return (e.payload >> 32) & 0xFFFF;
}
inline std::uint64_t event_b(const InputEvent& e) {
    return (e.payload >> 16) & 0xFFFF;
}
inline std::uint64_t event_c(const InputEvent& e) {
    return e.payload & 0xFFFF;
}
inline std::uint64_t event_payload(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return (a & 0xFFFF) << 32 | (b & 0xFFFF) << 16 | (c & 0xFFFF);
}

// One slot of the system window list (2110), 128 bytes, little-endian.
struct WindowListEntry {
    std::uint64_t id;        // system-wide window id
    std::uint8_t server[32]; // the server's own; not read here
    std::uint64_t kind;      // 1 = an application window that belongs in the bar
    std::uint64_t flags;     // bit 0 minimised
    std::uint64_t focused;
    char title[32];         // NUL-terminated when shorter; read at most 31
    std::uint64_t net_mark; // 0 none, 1..3 one of three mark images
    char app[24];           // NUL-terminated when shorter; read at most 23
};
static_assert(sizeof(WindowListEntry) == 128);
static_assert(__builtin_offsetof(WindowListEntry, kind) == 40);
static_assert(__builtin_offsetof(WindowListEntry, title) == 64);
static_assert(__builtin_offsetof(WindowListEntry, net_mark) == 96);
static_assert(__builtin_offsetof(WindowListEntry, app) == 104);
inline constexpr std::uint64_t LIST_SLOTS = 32;
inline constexpr std::uint64_t FLAG_MINIMISED = 1;

// Packing (see the top of this file).
inline std::uint64_t pack(std::int64_t hi, std::int64_t lo) {
    return (std::uint64_t(hi) & 0xFFFF) << 16 | (std::uint64_t(lo) & 0xFFFF);
}
inline std::uint64_t pack32(std::int64_t lo, std::int64_t hi) {
    return (std::uint64_t(lo) & 0xFFFFFFFFu) | (std::uint64_t(hi) & 0xFFFFFFFFu) << 32;
}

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

// Slot 0..31 of the window list into a 128-byte record: 1 when it holds a
// window, another non-error value when empty, an error past the list's end.
std::int64_t window_entry(std::uint64_t slot, WindowListEntry* out);
std::int64_t window_request(std::uint64_t global_id, std::uint64_t op); // raw
std::int64_t set_geometry(std::uint64_t global_id, std::int64_t x, std::int64_t y, std::int64_t w,
                          std::int64_t h); // raw
// Raw; a result that is no error marks the strut reserved.
std::int64_t set_strut(std::uint64_t window, std::uint64_t edge, std::uint64_t size);
bool strut_reserved();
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
