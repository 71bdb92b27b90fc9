// The window server's side of the private calls (2100..2141 in
// abi/calls.h): attributes, layers, query keys, requests, screen edges, the
// input event and the window-list record, and how positions and sizes are
// packed into call words.
//
// Packed coordinates: positions and sizes travel as two 16-bit halves in
// one word, x<<16 | y and w<<16 | h (pack). Window geometry
// (SYS_WINDOW_SET_GEOMETRY) and the caret attribute take 32-bit halves,
// x | y<<32 (pack32). Every half is masked, so a negative or oversized
// value never spills into the other half.
//
//   kcall::call(kabi::SYS_WINDOW_MOVE, window, kabi::pack(x, y));
//   kabi::InputEvent e;
//   if (kcall::call(kabi::SYS_WINDOW_POLL_EVENT, window, kcall::ptr(&e)) == 1) ... kabi::event_a(e)
#pragma once
#include <cstddef>
#include <cstdint>

namespace kabi {

// Window attributes (SYS_WINDOW_SET_ATTR: window, attribute, value).
enum Attr : std::uint64_t {
    ATTR_LAYER = 0,
    ATTR_HIDDEN = 1, // 0 or 1
    ATTR_FRAME = 2,  // 0 or 1
    ATTR_TAKES_KEYS = 4,
    ATTR_CARET = 6 // pack32(x, y)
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
inline constexpr std::uint64_t LAYER_LOWEST = LAYER_NORMAL, LAYER_HIGHEST = LAYER_GHOST;
// Query keys (SYS_WINDOW_QUERY: window, key).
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
// Requests on windows by system-wide id (SYS_WINDOW_REQUEST: id, request, 0).
enum Request : std::uint64_t { REQ_RAISE = 0, REQ_MINIMISE = 1, REQ_TOGGLE = 2 };
// Screen edges, as the strut call numbers them (SYS_WINDOW_SET_STRUT:
// window, edge, size in pixels up to STRUT_MAX; size 0 gives the strip back).
enum Edge : std::uint64_t { EDGE_BOTTOM = 0, EDGE_TOP = 1, EDGE_LEFT = 2, EDGE_RIGHT = 3, EDGE_NONE = 4 };
inline constexpr std::uint64_t EDGES = 4;
inline constexpr std::uint64_t STRUT_MAX = 0xFFFF;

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

// The 16-byte event of SYS_WINDOW_POLL_EVENT: payload a in bits 32-47, b in
// 16-31, c in 0-15 (key: a the byte; button/motion/wheel: a x, b y, c bits
// or signed delta; resized: a width, b height; accessibility: a the node id).
struct InputEvent {
    std::uint64_t type;
    std::uint64_t payload;
    bool operator==(const InputEvent&) const = default;
};
static_assert(sizeof(InputEvent) == 16);
static_assert(offsetof(InputEvent, payload) == 8);

inline constexpr std::uint64_t HALF_MASK = 0xFFFF; // one 16-bit half of a packed word
inline constexpr int HALF_SHIFT = 16;
inline constexpr int EVENT_A_SHIFT = 32, EVENT_B_SHIFT = 16;

inline std::uint64_t event_a(const InputEvent& e) {
    return (e.payload >> EVENT_A_SHIFT) & HALF_MASK;
}
inline std::uint64_t event_b(const InputEvent& e) {
    return (e.payload >> EVENT_B_SHIFT) & HALF_MASK;
}
inline std::uint64_t event_c(const InputEvent& e) {
    return e.payload & HALF_MASK;
}
inline std::uint64_t event_payload(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return (a & HALF_MASK) << EVENT_A_SHIFT | (b & HALF_MASK) << EVENT_B_SHIFT | (c & HALF_MASK);
}

// One slot of the system window list (SYS_WINDOW_LIST_ENTRY: slot, record,
// its size), 128 bytes, little-endian.
struct WindowListEntry {
    std::uint64_t id;        // system-wide window id
    std::uint8_t server[32]; // the server's own; not read by programs
    std::uint64_t kind;      // KIND_APP = an application window that belongs in the bar
    std::uint64_t flags;     // FLAG_MINIMISED
    std::uint64_t focused;
    char title[32];         // NUL-terminated when shorter; read at most 31
    std::uint64_t net_mark; // 0 none, 1..NET_MARKS one of the mark images
    char app[24];           // NUL-terminated when shorter; read at most 23
};
static_assert(sizeof(WindowListEntry) == 128);
static_assert(offsetof(WindowListEntry, kind) == 40);
static_assert(offsetof(WindowListEntry, title) == 64);
static_assert(offsetof(WindowListEntry, net_mark) == 96);
static_assert(offsetof(WindowListEntry, app) == 104);
inline constexpr std::uint64_t LIST_SLOTS = 32;
inline constexpr std::uint64_t FLAG_MINIMISED = 1;
inline constexpr std::uint64_t KIND_APP = 1;
inline constexpr std::uint64_t NET_MARKS = 3;

// Decoration values (SYS_DECO_SET_COLOUR: key, 0xRRGGBB; SYS_DECO_SET_METRIC:
// key, value): colour keys 0..DECO_COLOURS-1, metric keys 0..DECO_METRICS-1.
inline constexpr std::uint64_t DECO_COLOURS = 11, DECO_METRICS = 22;
inline constexpr std::uint64_t DECO_COLOUR_FRAME = 0, DECO_COLOUR_TITLE_BAR = 4;

// Packing (see the top of this file).
inline std::uint64_t pack(std::int64_t hi, std::int64_t lo) {
    return (std::uint64_t(hi) & HALF_MASK) << HALF_SHIFT | (std::uint64_t(lo) & HALF_MASK);
}
inline std::uint64_t pack32(std::int64_t lo, std::int64_t hi) {
    return (std::uint64_t(lo) & 0xFFFFFFFFu) | (std::uint64_t(hi) & 0xFFFFFFFFu) << 32;
}

} // namespace kabi
