/*
 * Wraps the window server's system calls and feeds it the decoration colours and metrics. A
 * window's pixels take a fixed path: surface_buffer_new maps shared memory, last_buffer_fd hands
 * out its descriptor, surface_attach gives that to the server and surface_commit submits a
 * rectangle. The publish functions pull values through g_src, a replaceable table of functions
 * that falls back to the theme, and push them one key at a time. Some wrappers return the call's
 * raw result and others reduce it to 1 or 0, so check which before testing for errors.
 */
#include "sys/wm.h"

#include <cstring>

#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/theme.h"

namespace wm {
namespace {

constexpr unsigned MEMFD_FLAGS = 0x40000000;

// Turns true at the first set_strut the server accepts, whatever its size; only reset clears it.
bool g_strut_reserved = false;
// Stays -1 until a buffer has been made; a failed attempt leaves the earlier descriptor here, and
// reset does not touch it.
std::int64_t g_last_fd = -1;

// By default the decoration values come from the system theme; tests may
// install a source of their own. The server keeps what it is sent until the
// next publish, so it gets the newest colours, never the bank a paint pass
// in progress has pinned.
std::uint32_t theme_colour(const char* slot) {
    // An unknown name comes back as SLOTS and is published as 0, black. The name must not be null,
    // since strlen reads it first.
    int i = theme::slot_of_name(slot, std::strlen(slot));
    return i >= theme::SLOTS ? 0 : std::uint32_t(theme::scheme_colour(i));
}
std::int64_t theme_metric(int index) {
    // The stored value, without the UI scale that theme::metric would multiply in.
    return std::int64_t(theme::metric_stored(index));
}
std::uint32_t theme_best_text(std::uint32_t background) {
    return std::uint32_t(theme::best_text_colour(background));
}
bool theme_shadows() {
    return theme::shadow_on();
}
int theme_transparency() {
    return int(theme::transparency());
}
std::int64_t theme_style(const char* name) {
    // A name's position is the index passed to style_stored, so this order must match the theme's
    // style indices.
    static const char* const names[theme::STYLE_VALUES] = {"lift", "tilt",      "swing",
                                                           "blur", "blur_tint", "blur_noise"};
    for (int i = 0; i < theme::STYLE_VALUES; ++i)
        if (std::strcmp(name, names[i]) == 0) return std::int64_t(theme::style_stored(i));
    // style_or_metric reads 0 as "not set", so an unknown name falls through to the metric.
    return 0;
}

// Every entry is filled from the start and set_deco_source keeps it so, which lets the publishers
// call them without a null check.
DecoSource g_src{theme_colour, theme_metric, theme_best_text, theme_shadows, theme_transparency, theme_style};

// The position is the edge number, for edge_name and edge_parse alike.
const char* const EDGE_NAMES[4] = {"bottom", "top", "left", "right"};

std::int64_t clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

// Returns the mapping's address, or 0 on a zero size or any failure. The descriptor stays open
// after success because surface_attach still needs it.
std::uint64_t surface_buffer_new(std::uint64_t size) {
    if (size == 0) return 0;
    long fd = lx::memfd_create("", MEMFD_FLAGS);
    if (lx::is_error(fd)) return 0;
    // A new memfd is empty, and touching a mapped page past the file's end raises SIGBUS, so it
    // gets its length before it is mapped.
    if (lx::is_error(lx::ftruncate(int(fd), long(size)))) {
        lx::close(int(fd));
        return 0;
    }
    long addr = lx::mmap(nullptr, std::size_t(size), lx::prot_rw, lx::map_shared, int(fd), 0);
    // Address 0 counts as a failure too, because callers could not tell it from the error answer.
    if (lx::is_error(addr) || addr == 0) {
        lx::close(int(fd));
        return 0;
    }
    // Overwrites the previous descriptor without closing it: fetch last_buffer_fd before making
    // another buffer.
    g_last_fd = fd;
    return std::uint64_t(addr);
}

std::int64_t last_buffer_fd() {
    return g_last_fd;
}

std::int64_t surface_attach(std::uint64_t window, std::int64_t fd) {
    return kcall::is_error(kcall::call(SYS_SURFACE_ATTACH, window, std::uint64_t(fd))) ? 0 : 1;
}

std::int64_t surface_commit(std::uint64_t window, std::int64_t x, std::int64_t y, std::int64_t w,
                            std::int64_t h) {
    return kcall::call(SYS_SURFACE_COMMIT, window, pack(x, y), pack(w, h));
}

std::int64_t surface_accepted(std::uint64_t window) {
    // Comparing with exactly 1 also turns an error code from the query into 0.
    return query(window, Q_SURFACE_OK) == 1 ? 1 : 0;
}

std::int64_t set_attr(std::uint64_t window, std::uint64_t attr, std::uint64_t value) {
    return kcall::call(SYS_WINDOW_SET_ATTR, window, attr, value);
}

std::int64_t sys_window_create(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                               const char* title, std::uint64_t style, std::uint64_t buffer_fd_plus_1) {
    return kcall::call(SYS_WINDOW_CREATE, pack(x, y), pack(w, h), kcall::ptr(title), style, buffer_fd_plus_1);
}

std::int64_t sys_window_destroy(std::uint64_t window) {
    return kcall::call(SYS_WINDOW_DESTROY, window);
}

std::int64_t sys_window_fill(std::uint64_t window, std::int64_t w, std::int64_t h, std::uint32_t colour) {
    return kcall::call(SYS_WINDOW_FILL, window, 0, pack(w, h), colour, 0);
}

std::int64_t sys_window_show(std::uint64_t window) {
    return kcall::call(SYS_WINDOW_SHOW, window);
}

std::int64_t window_entry(std::uint64_t slot, WindowListEntry* out) {
    return kcall::call(SYS_WINDOW_LIST_ENTRY, slot, kcall::ptr(out), sizeof(WindowListEntry));
}

std::int64_t window_request(std::uint64_t global_id, std::uint64_t op) {
    return kcall::call(SYS_WINDOW_REQUEST, global_id, op, 0);
}

namespace {
// The count call's two words, as the server expects them.
constexpr std::uint64_t PLUG_COUNT_ARG0 = 0, PLUG_COUNT_ARG1 = 1;
} // namespace

std::int64_t tray_plug_count() {
    return kcall::call(SYS_TRAY_PLUG_COUNT, PLUG_COUNT_ARG0, PLUG_COUNT_ARG1);
}

std::int64_t tray_plug_name(std::uint64_t index, char* buf, std::uint64_t cap) {
    return kcall::call(SYS_TRAY_PLUG_NAME, index, kcall::ptr(buf), cap, 0);
}

std::int64_t set_geometry(std::uint64_t global_id, std::int64_t x, std::int64_t y, std::int64_t w,
                          std::int64_t h) {
    return kcall::call(SYS_WINDOW_SET_GEOMETRY, global_id, pack32(x, y), pack32(w, h));
}

std::int64_t set_strut(std::uint64_t window, std::uint64_t edge, std::uint64_t size) {
    std::int64_t r = kcall::call(SYS_WINDOW_SET_STRUT, window, edge, size);
    // A refused call leaves the flag as it was, so an earlier reservation still counts.
    if (!kcall::is_error(r)) g_strut_reserved = true;
    return r;
}

bool strut_reserved() {
    return g_strut_reserved;
}
void reset() {
    g_strut_reserved = false;
    // With every entry left out, set_deco_source puts all the theme's functions back.
    set_deco_source({});
}

std::int64_t move(std::uint64_t window, std::int64_t x, std::int64_t y) {
    return kcall::call(SYS_WINDOW_MOVE, window, pack(x, y));
}

std::int64_t query(std::uint64_t window, std::uint64_t key) {
    return kcall::call(SYS_WINDOW_QUERY, window, key);
}
std::int64_t work_x(std::uint64_t window) {
    return query(window, Q_WORK_X);
}
std::int64_t work_y(std::uint64_t window) {
    return query(window, Q_WORK_Y);
}
std::int64_t work_w(std::uint64_t window) {
    return query(window, Q_WORK_W);
}
std::int64_t work_h(std::uint64_t window) {
    return query(window, Q_WORK_H);
}

std::int64_t set_deco_colour(std::uint64_t key, std::uint64_t colour) {
    // The 1 or 0 lets the publishers add up how many keys were accepted.
    return kcall::is_error(kcall::call(SYS_DECO_SET_COLOUR, key, colour)) ? 0 : 1;
}

std::int64_t set_deco_metric(std::uint64_t key, std::int64_t value) {
    return kcall::is_error(kcall::call(SYS_DECO_SET_METRIC, key, std::uint64_t(value))) ? 0 : 1;
}

void set_deco_source(const DecoSource& src) {
    // Replaces the whole table: an entry left out falls back to the theme, not to the source
    // installed before.
    g_src = src;
    // A source that leaves an entry out keeps the harmless default there.
    if (!g_src.colour) g_src.colour = theme_colour;
    if (!g_src.metric) g_src.metric = theme_metric;
    if (!g_src.best_text) g_src.best_text = theme_best_text;
    if (!g_src.shadows_on) g_src.shadows_on = theme_shadows;
    if (!g_src.transparency) g_src.transparency = theme_transparency;
    if (!g_src.style) g_src.style = theme_style;
}

// Style values are stored plus one, so that 0 can mean "not set" and an explicit zero survives:
// stored 1 gives 0, stored 13 gives 12, and stored 0 takes the metric.
std::int64_t style_or_metric(std::int64_t stored, int metric) {
    return stored != 0 ? stored - 1 : g_src.metric(metric);
}

std::int64_t publish_deco_colours() {
    // A tone of 50 or more picks the title bar's own slots; 49 or less uses the general window and
    // panel colours.
    const bool toned = g_src.metric(19) >= 50; // tone
    // Indexed by the server's colour key. Key 7 has no slot because its colour is computed from
    // another.
    const char* const slots[10] = {
        toned ? "window-frame" : "border",
        toned ? "titlebar-off-bg" : "window-bg",
        toned ? "titlebar-off-text" : "text-muted",
        toned ? "accent" : "border",
        toned ? "titlebar-bg" : "panel-bg",
        toned ? "titlebar-text" : "window-text",
        "danger",
        nullptr,
        "desktop-bottom",
        "window-text",
    };
    std::int64_t accepted = 0;
    // Key 10 lies one past the end of slots, so its branch must come before the lookup.
    for (std::uint64_t key = 0; key <= 10; ++key) {
        std::uint32_t c;
        if (key == 7)
            c = g_src.best_text(g_src.colour("danger"));
        else if (key == 10)
            c = g_src.colour("input-bg");
        else
            c = g_src.colour(slots[key]);
        // Only the low 24 bits are sent: 0xFF112233 goes out as 0x112233.
        accepted += set_deco_colour(key, c & 0xFFFFFF);
    }
    return accepted;
}

std::int64_t publish_deco_metrics() {
    // Switching shadows off zeroes the two strengths (keys 1 and 4); their radii are still sent.
    const bool shadows = g_src.shadows_on();
    const int mode = g_src.transparency();
    // Any other mode means opaque: no blur, tint or noise, and 100 for both opacities. The fixed
    // subtle values below (12, 58, 28, 82) repeat the theme's SUBTLE_ constants, so change both
    // together.
    const bool subtle = mode == 1, strong = mode == 2;
    auto m = g_src.metric;
    auto style = [](const char* name, int metric) { return style_or_metric(g_src.style(name), metric); };
    struct Item {
        std::uint64_t key;
        std::int64_t value;
    };
    // The server expects this order.
    const Item items[21] = {
        {0, m(0)},
        {1, shadows ? m(10) : 0},
        {2, m(11)},
        {3, std::int64_t(g_src.colour("shadow") & 0xFFFFFF)},
        {4, shadows ? m(20) : 0},
        {5, m(21)},
        {6, m(18)},
        {7, m(22)},
        {18, m(33)},
        {19, m(34)},
        {20, m(35)},
        {9, style("lift", 25)},
        {10, style("tilt", 26)},
        {11, style("swing", 27)},
        {12, strong   ? style("blur", 28)
             : subtle ? 12
                      : 0},
        {13, strong   ? style("blur_tint", 29)
             : subtle ? 58
                      : 0},
        {14, strong ? style("blur_noise", 30) : 0},
        {21, subtle ? 28 : 0},
        {15, strong   ? clamp(m(31), 20, 100)
             : subtle ? 82
                      : 100},
        {16, strong ? clamp(m(32), 20, 100) : 100},
        {17, std::int64_t(g_src.colour("panel-bg") & 0xFFFFFF)},
    };
    // A refused key does not stop the rest; the result is 21 when all were taken.
    std::int64_t accepted = 0;
    for (const Item& it : items)
        accepted += set_deco_metric(it.key, it.value);
    return accepted;
}

const char* edge_name(std::uint64_t edge) {
    // An unknown edge gives an empty string, never null, and edge_parse turns that back into
    // EDGE_NONE.
    return edge < 4 ? EDGE_NAMES[edge] : "";
}

std::uint64_t edge_parse(const char* text) {
    if (!text) return EDGE_NONE;
    for (std::uint64_t i = 0; i < 4; ++i)
        if (std::strcmp(text, EDGE_NAMES[i]) == 0) return i;
    return EDGE_NONE;
}

} // namespace wm
