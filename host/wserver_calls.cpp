// Host stand-in, window server: the private calls (abi/wserver.h) and the
// screen blit, answered from the window model (host/wserver_internal.h).
#include <algorithm>
#include <cstring>

#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/wserver.h"
#include "host/gateway.h"
#include "host/wserver_internal.h"

namespace host::wserver {

using namespace detail;

namespace {

// The blit's stride is a 16-bit count of pixels.
constexpr std::uint64_t BLIT_STRIDE_MAX = 0xFFFF;

std::int64_t sys_create(const std::uint64_t a[6]) {
    // Counted before any check, so refused calls also count toward create_fails_nth.
    ++g.create_calls;
    if (g.switches.create_fails || g.switches.create_fails_nth == g.create_calls) return kabi::E_IO;
    if (g.switches.create_zero) return 0;
    int x, y, w, h;
    unpack16(a[0], &x, &y);
    unpack_size(a[1], &w, &h);
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) return kabi::E_INVAL;
    // Window ids must stay below the system-wide range.
    if (WINDOW_ID_BASE + g.next_id >= GLOBAL_ID_BASE) return kabi::E_NOMEM;
    // From here on the table entry is taken, so everything that can refuse the call has been
    // checked before it.
    Window* win = new_window();
    if (!win) return kabi::E_NOMEM;
    win->own = true;
    win->id = WINDOW_ID_BASE + g.next_id++;
    win->x = x;
    win->y = y;
    win->w = w;
    win->h = h;
    win->kind = 0;
    win->app = "taskbar";
    // The title may lack a terminating NUL within TITLE_MAX bytes; strnlen stops there and the
    // rest is cut off.
    if (a[2])
        win->title.assign(reinterpret_cast<const char*>(a[2]),
                          strnlen(reinterpret_cast<const char*>(a[2]), TITLE_MAX));
    fill_new_image(*win, std::size_t(w) * std::size_t(h), WINDOW_BG);
    // Comes after w and h are set, because map_surface checks the file against them. A refused
    // surface does not fail the call: the window is created without one, and the client learns of
    // it through Q_SURFACE_OK.
    if (a[4] != 0 && a[4] <= FD_MAX) map_surface(*win, int(a[4] - 1)); // descriptor + 1; 0 none
    return std::int64_t(win->id);
}

// Fills from the client's top left corner; a size beyond the window is cut to it, so a huge one
// paints everything.
std::int64_t sys_fill(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    int fw, fh;
    unpack_size(a[2], &fw, &fh);
    fw = std::min(fw, w->w);
    fh = std::min(fh, w->h);
    for (int r = 0; r < fh; ++r)
        std::fill_n(&w->image[std::size_t(r) * std::size_t(w->w)], fw, std::uint32_t(a[3] & RGB_MAX));
    return 0;
}

// Answers 1 with an event copied out, 0 when none waits. Closed windows are accepted, or the
// client could never read its EV_CLOSED.
std::int64_t sys_poll(const std::uint64_t a[6]) {
    Window* w = by_id(a[0], true);
    if (!w) return kabi::E_INVAL;
    if (!a[1]) return kabi::E_FAULT;
    if (w->queue_head >= w->queue.size()) return 0;
    std::memcpy(reinterpret_cast<void*>(a[1]), &w->queue[w->queue_head++], sizeof(kabi::InputEvent));
    // Once all is read the vector starts over from the front, keeping its memory for the next
    // events.
    if (w->queue_head == w->queue.size()) {
        w->queue.clear();
        w->queue_head = 0;
    }
    return 1;
}

std::int64_t sys_query(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    int wx, wy, ww, wh;
    switch (a[1]) {
    case kabi::Q_X:
        return w->x;
    case kabi::Q_Y:
        return w->y;
    case kabi::Q_GLOBAL_ID:
        return std::int64_t(w->gid);
    case kabi::Q_ACTIVE:
        // Computed afresh on every query, so the answer can change without any call on this
        // window, for example when another one is raised.
        return active() == w ? 1 : 0;
    case kabi::Q_CARET_STEADY:
        return g.switches.caret_steady ? 1 : 0;
    case kabi::Q_WORK_X:
        work_area(&wx, &wy, &ww, &wh);
        return wx;
    case kabi::Q_WORK_Y:
        work_area(&wx, &wy, &ww, &wh);
        return wy;
    case kabi::Q_WORK_W:
        work_area(&wx, &wy, &ww, &wh);
        return ww;
    case kabi::Q_WORK_H:
        work_area(&wx, &wy, &ww, &wh);
        return wh;
    case kabi::Q_CLIENT_X:
        return off_x(*w);
    case kabi::Q_CLIENT_Y:
        return off_y(*w);
    case kabi::Q_SURFACE_OK:
        return w->map ? 1 : 0;
    default:
        return kabi::E_INVAL;
    }
}

std::int64_t sys_show(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    // Taken before the change, so that showing a window that was already a candidate does not move
    // it ahead of others that asked for keys later.
    bool was = is_candidate(*w);
    w->hidden = false;
    refresh_candidate(*w, was);
    return 0;
}

std::int64_t sys_move(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    unpack16(a[1], &w->x, &w->y);
    return 0;
}

// Ends the window for good: its entry can be reused, but its id is not given out again, as next_id
// only grows. A window already closed has to be destroyed this way too.
std::int64_t sys_destroy(const std::uint64_t a[6]) {
    Window* w = by_id(a[0], true);
    if (!w) return kabi::E_INVAL;
    release_window(*w); // activity falls back to the next window by itself
    return 0;
}

// Each case checks its value before it stores anything, so a refused call leaves the window
// unchanged.
std::int64_t sys_set_attr(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    if (g.switches.attr_fails >= 0 && a[1] == std::uint64_t(g.switches.attr_fails)) return kabi::E_IO;
    bool was = is_candidate(*w);
    std::uint64_t v = a[2];
    switch (a[1]) {
    case kabi::ATTR_LAYER:
        if (v < kabi::LAYER_LOWEST || v > kabi::LAYER_HIGHEST) return kabi::E_INVAL;
        if (v == kabi::LAYER_TOP && g.switches.layer2_refused) return kabi::E_PERM;
        if (int(v) != w->layer) w->stack = ++g.seq; // enters its new layer on top
        w->layer = int(v);
        break;
    case kabi::ATTR_HIDDEN:
        if (v > 1) return kabi::E_INVAL;
        w->hidden = v == 1;
        break;
    case kabi::ATTR_FRAME:
        if (v > 1) return kabi::E_INVAL;
        w->frame = v == 1;
        break;
    case kabi::ATTR_TAKES_KEYS:
        if (v > 1) return kabi::E_INVAL;
        w->takes_keys = v == 1;
        break;
    case kabi::ATTR_CARET:
        w->caret = v;
        break;
    default:
        return kabi::E_INVAL;
    }
    // Setting takes_keys to 1 counts as a fresh request even when it was already 1, which lets a
    // client take the keys back from a window that asked later.
    refresh_candidate(*w, was, a[1] == kabi::ATTR_TAKES_KEYS && v == 1);
    return 0;
}

// Writes no NUL itself; a shorter text ends in one because the caller's entry was zeroed. A text
// that fills the field has none, so readers must limit their length.
void copy_text(char* dst, std::size_t cap, const std::string& s) {
    std::size_t n = std::min(s.size(), cap);
    std::memcpy(dst, s.data(), n); // NUL-terminated only when shorter
}

// Answers 1 for a filled entry, 0 for a gap and E_NOENT past the end. With slots 0 and 2 in use,
// indexes 0 to 3 answer 1, 0, 1 and E_NOENT, so a caller has to go on after a 0.
std::int64_t sys_list_entry(const std::uint64_t a[6]) {
    if (a[2] < sizeof(kabi::WindowListEntry)) return kabi::E_INVAL;
    if (!a[1]) return kabi::E_FAULT;
    // The list ends after its highest slot in use.
    Window* t = table();
    Window* in_slot = nullptr;
    int end = 0;
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (live(t[i]) && t[i].list_slot >= 0) {
            end = std::max(end, t[i].list_slot + 1);
            if (std::uint64_t(t[i].list_slot) == a[0]) in_slot = &t[i];
        }
    if (a[0] >= std::uint64_t(end)) return kabi::E_NOENT;
    if (!in_slot) return 0;
    // Zeroed, then copied out whole, so unused bytes reach the caller as 0. A caller's buffer
    // larger than the entry is allowed; the excess is not touched.
    kabi::WindowListEntry e{};
    e.id = in_slot->gid;
    e.kind = in_slot->kind;
    e.flags = in_slot->minimised ? kabi::FLAG_MINIMISED : 0;
    e.focused = active() == in_slot ? 1 : 0;
    copy_text(e.title, sizeof e.title, in_slot->title);
    e.net_mark = in_slot->net_mark;
    copy_text(e.app, sizeof e.app, in_slot->app);
    std::memcpy(reinterpret_cast<void*>(a[1]), &e, sizeof e);
    return 1;
}

std::int64_t sys_request(const std::uint64_t a[6]) {
    // Looked up by system-wide id, so these requests work on other programs' windows as well as on
    // own ones.
    Window* w = by_gid(a[0]);
    if (!w) return kabi::E_NOENT;
    switch (a[1]) {
    case kabi::REQ_RAISE:
        raise(*w);
        return 0;
    case kabi::REQ_MINIMISE:
        minimise(*w);
        return 0;
    case kabi::REQ_TOGGLE:
        // Only the active window is minimised. One that is merely visible is raised first, so it
        // takes a second toggle to minimise it.
        if (!w->minimised && active() == w)
            minimise(*w);
        else
            raise(*w);
        return 0;
    default:
        return kabi::E_INVAL;
    }
}

std::int64_t sys_strut(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    if (a[1] >= kabi::EDGES || a[2] > kabi::STRUT_MAX) return kabi::E_INVAL;
    // A size of 0 gives the strip back: edge -1 makes work_area pass over the window. A window
    // holds one strip, so a new call replaces the last.
    w->strut_edge = a[2] ? int(a[1]) : -1;
    w->strut_size = int(a[2]);
    return 0;
}

std::int64_t sys_resize(const std::uint64_t a[6]) {
    // Failed calls count too. The count is at least 1 here, so the switch's resting value of -1
    // matches no call, while 0 fails each one.
    ++g.resize_calls;
    int fails = g.switches.resize_fails;
    if (fails == 0 || fails == g.resize_calls) return kabi::E_IO;
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    int nw, nh;
    unpack_size(a[1], &nw, &nh);
    if (nw == 0 || nh == 0 || nw > MAX_SIDE || nh > MAX_SIDE) return kabi::E_INVAL;
    resize_image(*w, nw, nh); // the client asked: no resize event comes back
    return 0;
}

std::int64_t sys_deco_colour(const std::uint64_t a[6]) {
    init_deco();
    if (a[0] >= kabi::DECO_COLOURS || a[1] > RGB_MAX) return kabi::E_INVAL;
    g.deco_colour[a[0]] = std::int64_t(a[1]);
    return 0;
}

// Unlike colours, metrics have no upper limit here; only the key is checked, which guards the
// array.
std::int64_t sys_deco_metric(const std::uint64_t a[6]) {
    init_deco();
    if (a[0] >= kabi::DECO_METRICS) return kabi::E_INVAL;
    g.deco_metric[a[0]] = std::int64_t(a[1]);
    return 0;
}

std::int64_t sys_tray_plug_count(const std::uint64_t[6]) {
    return std::int64_t(g.plugs.size());
}

std::int64_t sys_tray_plug_name(const std::uint64_t a[6]) {
    if (a[0] >= g.plugs.size()) return kabi::E_INVAL;
    if (!a[1]) return kabi::E_FAULT;
    // An emptied plug still counts and keeps its index, so 0 here means no name, while an index
    // past the end is an error.
    if (g.plugs[a[0]].emptied) return 0;
    const std::string& n = g.plugs[a[0]].name;
    // Cut to the caller's room; the answer is what was written.
    std::size_t len = std::min<std::size_t>(n.size(), a[2]);
    std::memcpy(reinterpret_cast<void*>(a[1]), n.data(), len);
    return std::int64_t(len);
}

// Each word holds two signed 32-bit numbers, low half first: x and y in a[1], width and height in
// a[2]. A half of 0xFFFFFFFF is stored as -1. The values are only recorded; the window itself does
// not move.
std::int64_t sys_geometry(const std::uint64_t a[6]) {
    Window* w = by_gid(a[0]);
    if (!w) return kabi::E_NOENT;
    w->geometry[0] = std::int32_t(std::uint32_t(a[1]));
    w->geometry[1] = std::int32_t(std::uint32_t(a[1] >> 32));
    w->geometry[2] = std::int32_t(std::uint32_t(a[2]));
    w->geometry[3] = std::int32_t(std::uint32_t(a[2] >> 32));
    w->geometry_set = true;
    return 0;
}

std::int64_t sys_attach(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    // The descriptor is taken as it is here, without the added one that sys_create expects. The
    // limit is checked before the cast to int could cut the number.
    if (a[1] > FD_MAX) return kabi::E_BADF;
    return map_surface(*w, int(a[1])) ? 0 : kabi::E_INVAL;
}

std::int64_t sys_commit(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    if (g.switches.commit_fails) return kabi::E_IO;
    if (!w->map) return kabi::E_INVAL;
    int x, y, cw, ch;
    // Read unsigned, so a commit cannot start left of or above the window; copy_rect cuts the
    // other two sides.
    unpack_size(a[1], &x, &y);
    unpack_size(a[2], &cw, &ch);
    // The surface's pixel (x, y) goes to the window's (x, y).
    copy_rect(*w, x, y, cw, ch, static_cast<const std::uint32_t*>(w->map), std::size_t(w->sw), x, y, w->sw,
              w->sh);
    // Runs after the copy, so the hook finds the new pixels in the image.
    if (g.on_change) g.on_change();
    return 0;
}

std::int64_t sys_blit(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    int x, y, bw, bh;
    unpack_size(a[1], &x, &y);
    unpack_size(a[2], &bw, &bh);
    if (!a[3]) return kabi::E_FAULT;
    // A stride below the block's width would let its rows overlap in the caller's buffer. It
    // counts pixels, not bytes.
    if (a[4] == 0 || a[4] > BLIT_STRIDE_MAX || a[4] < std::uint64_t(bw)) return kabi::E_INVAL;
    // The source starts at the caller's first pixel whatever the target position, and no attached
    // surface is needed.
    copy_rect(*w, x, y, bw, bh, reinterpret_cast<const std::uint32_t*>(a[3]), std::size_t(a[4]), 0, 0, bw,
              bh);
    if (g.on_change) g.on_change();
    return 0;
}

// Every call is answered, then logged (host/wserver_log.cpp).
template <gateway::Handler F, std::uint64_t N>
std::int64_t logged(const std::uint64_t a[gateway::CALL_WORDS]) {
    // The answer is kept so the log line can carry it; the log therefore sees the arguments after
    // the call has had its effect.
    std::int64_t r = F(a);
    log_request(N, a, r);
    return r;
}

// Handler and number are template arguments, so each call gets a plain function of its own that
// knows its number for the log.
template <std::uint64_t N, gateway::Handler F> bool add() {
    return gateway::add(N, logged<F, N>);
}

} // namespace

namespace detail {

// Stops at the first call the gateway refuses and answers false; those added before it are not
// taken back here.
bool install_calls() {
    return add<kabi::SYS_WINDOW_BLIT, sys_blit>() && add<kabi::SYS_WINDOW_CREATE, sys_create>() &&
           add<kabi::SYS_WINDOW_FILL, sys_fill>() && add<kabi::SYS_WINDOW_POLL_EVENT, sys_poll>() &&
           add<kabi::SYS_WINDOW_QUERY, sys_query>() && add<kabi::SYS_WINDOW_SHOW, sys_show>() &&
           add<kabi::SYS_WINDOW_MOVE, sys_move>() && add<kabi::SYS_WINDOW_DESTROY, sys_destroy>() &&
           add<kabi::SYS_WINDOW_SET_ATTR, sys_set_attr>() &&
           add<kabi::SYS_WINDOW_LIST_ENTRY, sys_list_entry>() &&
           add<kabi::SYS_WINDOW_REQUEST, sys_request>() && add<kabi::SYS_WINDOW_SET_STRUT, sys_strut>() &&
           add<kabi::SYS_WINDOW_RESIZE, sys_resize>() && add<kabi::SYS_DECO_SET_COLOUR, sys_deco_colour>() &&
           add<kabi::SYS_DECO_SET_METRIC, sys_deco_metric>() &&
           add<kabi::SYS_TRAY_PLUG_COUNT, sys_tray_plug_count>() &&
           add<kabi::SYS_TRAY_PLUG_NAME, sys_tray_plug_name>() &&
           add<kabi::SYS_WINDOW_SET_GEOMETRY, sys_geometry>() &&
           add<kabi::SYS_SURFACE_ATTACH, sys_attach>() && add<kabi::SYS_SURFACE_COMMIT, sys_commit>();
}

} // namespace detail
} // namespace host::wserver
