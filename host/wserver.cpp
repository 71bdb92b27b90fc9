#include "host/wserver.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/wserver.h"
#include "host/gateway.h"
#include "host/scenario.h"
#include "host/screen.h"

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
    std::uint64_t candidate; // stamp of becoming a visible focusable popup
    int list_slot;           // slot in the window list, -1 none
    int strut_edge, strut_size;
};

struct State {
    Window windows[MAX_WINDOWS];
    std::uint64_t next_id = 1, next_gid = 1, seq = 0;
    int grab = -1;         // window index holding the implicit grab
    bool grabbing = false; // a button is held (the grab may be nobody of ours)
    std::uint64_t held_mods = 0;
    std::int64_t deco_colour[kabi::DECO_COLOURS], deco_metric[kabi::DECO_METRICS];
    bool deco_init = false; // the decoration values start as -1, set on first use
    std::vector<std::string> plugs;
    Switches switches;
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
// Visible popups that take keys compete for the keys with raised windows.
inline bool is_candidate(const Window& w) {
    return visible(w) && w.takes_keys && w.layer >= int(kabi::LAYER_POPUP);
}
inline int index_of(const Window* w) {
    return int(w - table());
}

// An own window by window id (closed ones too when asked).
Window* by_id(std::uint64_t id, bool closed_ok = false);
Window* by_gid(std::uint64_t gid);
// After a change that may make a window a key candidate: a window that
// just became one is the newest.
void refresh_candidate(Window& w, bool was);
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
// The window that gets keys; null for none.
Window* active();
// Windows in stacking order, bottom first.
std::vector<Window*> stacking();
void raise(Window& w);
void minimise(Window& w);

// Each part's registrations (install in wserver.cpp runs both).
bool install_calls();
bool install_scenario();

} // namespace host::wserver::detail

// ---- the window model, input routing and what tests read ----

namespace host::wserver {
namespace detail {

State g;

} // namespace detail

using namespace detail;

namespace {

int free_list_slot() {
    bool taken[kabi::LIST_SLOTS] = {};
    Window* t = table();
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (live(t[i]) && t[i].list_slot >= 0) taken[t[i].list_slot] = true;
    for (std::uint64_t s = 0; s < kabi::LIST_SLOTS; ++s)
        if (!taken[s]) return int(s);
    return -1;
}

Window* topmost_at(int x, int y) {
    auto v = stacking();
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        Window* w = *it;
        if (x >= w->x && y >= w->y && x < w->x + outer_w(*w) && y < w->y + outer_h(*w)) return w;
    }
    return nullptr;
}

bool in_client(const Window& w, int x, int y) {
    int cx = x - w.x - off_x(w), cy = y - w.y - off_y(w);
    return cx >= 0 && cy >= 0 && cx < w.w && cy < w.h;
}

// Client coordinates of a screen point; outside the window clamped at 0.
std::uint64_t client_pos(const Window& w, int x, int y, std::uint64_t low) {
    constexpr int HALF_MAX = int(kabi::HALF_MASK);
    int cx = std::clamp(x - w.x - off_x(w), 0, HALF_MAX), cy = std::clamp(y - w.y - off_y(w), 0, HALF_MAX);
    return kabi::event_payload(std::uint64_t(cx), std::uint64_t(cy), low);
}

// The window that pointer input at (x, y) goes to: the grab holder while a
// button is held, else the topmost own window whose client area is there.
Window* pointer_target(int x, int y) {
    if (g.grabbing) {
        if (g.grab < 0 || !live(table()[g.grab])) return nullptr;
        return &table()[g.grab];
    }
    Window* w = topmost_at(x, y);
    return w && w->own && in_client(*w, x, y) ? w : nullptr;
}

} // namespace

namespace detail {

void init_deco() {
    if (g.deco_init) return;
    g.deco_init = true;
    for (auto& c : g.deco_colour)
        c = -1;
    for (auto& m : g.deco_metric)
        m = -1;
}

Window* by_id(std::uint64_t id, bool closed_ok) {
    if (id <= WINDOW_ID_BASE || id >= GLOBAL_ID_BASE) return nullptr;
    Window* t = table();
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (t[i].used && t[i].own && t[i].id == id && (closed_ok || !t[i].closed)) return &t[i];
    return nullptr;
}

Window* by_gid(std::uint64_t gid) {
    if (gid <= GLOBAL_ID_BASE) return nullptr;
    Window* t = table();
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (live(t[i]) && t[i].gid == gid) return &t[i];
    return nullptr;
}

void refresh_candidate(Window& w, bool was) {
    if (!was && is_candidate(w)) w.candidate = ++g.seq;
}

Window* new_window() {
    Window* t = table();
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (!t[i].used) {
            t[i] = Window{};
            t[i].used = true;
            t[i].layer = int(kabi::LAYER_NORMAL);
            t[i].frame = true;
            t[i].gid = GLOBAL_ID_BASE + g.next_gid++;
            t[i].stack = ++g.seq;
            t[i].list_slot = -1; // not counted while its own slot is sought
            t[i].list_slot = free_list_slot();
            t[i].strut_edge = -1;
            return &t[i];
        }
    return nullptr;
}

void drop_surface(Window& w) {
    if (w.map) munmap(w.map, w.map_len);
    w.map = nullptr;
    w.map_len = 0;
    w.sw = w.sh = 0;
}

void release_window(Window& w) {
    drop_surface(w);
    if (g.grab == index_of(&w)) g.grab = -1;
    w = Window{};
}

void push_event(Window& w, std::uint64_t type, std::uint64_t payload) {
    if (!w.own) return;
    if (w.queue.size() - w.queue_head >= QUEUE_CAP) ++w.queue_head; // the oldest goes
    if (w.queue_head >= QUEUE_CAP) {                                // keep the read part from growing
        w.queue.erase(w.queue.begin(), w.queue.begin() + std::ptrdiff_t(w.queue_head));
        w.queue_head = 0;
    }
    w.queue.push_back({type, payload});
}

bool map_surface(Window& w, int fd) {
    struct stat st {};
    if (g.switches.surface_refused || fd < 0 || fstat(fd, &st) != 0) return false;
    std::size_t want = std::size_t(w.w) * std::size_t(w.h) * sizeof(std::uint32_t);
    if (st.st_size < 0 || std::size_t(st.st_size) != want) return false;
    void* p = mmap(nullptr, want, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    drop_surface(w);
    w.map = p;
    w.map_len = want;
    w.sw = w.w;
    w.sh = w.h;
    return true;
}

void unpack16(std::uint64_t word, int* hi, int* lo) {
    *hi = int(std::int16_t(std::uint16_t(word >> kabi::HALF_SHIFT)));
    *lo = int(std::int16_t(std::uint16_t(word)));
}
void unpack_size(std::uint64_t word, int* w, int* h) {
    *w = int((word >> kabi::HALF_SHIFT) & kabi::HALF_MASK);
    *h = int(word & kabi::HALF_MASK);
}

void copy_rect(Window& w, int x, int y, int cw, int ch, const std::uint32_t* src, std::size_t stride, int sx,
               int sy, int src_w, int src_h) {
    // Clip against the window.
    if (x < 0) {
        cw += x;
        sx -= x;
        x = 0;
    }
    if (y < 0) {
        ch += y;
        sy -= y;
        y = 0;
    }
    if (sx < 0) {
        cw += sx;
        x -= sx;
        sx = 0;
    }
    if (sy < 0) {
        ch += sy;
        y -= sy;
        sy = 0;
    }
    cw = std::min({cw, w.w - x, src_w - sx});
    ch = std::min({ch, w.h - y, src_h - sy});
    if (cw <= 0 || ch <= 0) return;
    for (int r = 0; r < ch; ++r)
        std::memcpy(&w.image[std::size_t(y + r) * std::size_t(w.w) + std::size_t(x)],
                    src + std::size_t(sy + r) * stride + std::size_t(sx),
                    std::size_t(cw) * sizeof(std::uint32_t));
}

void resize_image(Window& w, int nw, int nh) {
    std::vector<std::uint32_t> img(std::size_t(nw) * std::size_t(nh), WINDOW_BG);
    for (int r = 0; r < std::min(nh, w.h); ++r)
        std::memcpy(&img[std::size_t(r) * std::size_t(nw)], &w.image[std::size_t(r) * std::size_t(w.w)],
                    std::size_t(std::min(nw, w.w)) * sizeof(std::uint32_t));
    w.image.swap(img);
    w.w = nw;
    w.h = nh;
}

Window* active() {
    Window* t = table();
    Window* best = nullptr;
    std::uint64_t best_stamp = 0;
    for (int i = 0; i < MAX_WINDOWS; ++i) {
        if (!visible(t[i])) continue;
        std::uint64_t s = std::max(t[i].activated, is_candidate(t[i]) ? t[i].candidate : 0);
        if (s > best_stamp) {
            best_stamp = s;
            best = &t[i];
        }
    }
    return best;
}

std::vector<Window*> stacking() {
    std::vector<Window*> v;
    Window* t = table();
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (visible(t[i])) v.push_back(&t[i]);
    std::sort(v.begin(), v.end(), [](const Window* a, const Window* b) {
        return a->layer != b->layer ? a->layer < b->layer : a->stack < b->stack;
    });
    return v;
}

void raise(Window& w) {
    w.minimised = false;
    w.stack = ++g.seq;
    w.activated = ++g.seq;
}

void minimise(Window& w) {
    w.minimised = true;
}

} // namespace detail

bool install() {
    if (!install_calls() || !install_scenario()) return false;
    scenario::on_quit(quit_all);
    screen::set_compose_hook(compose);
    return true;
}

Info info(std::uint64_t id_or_global) {
    Window* w = by_id(id_or_global, true);
    if (!w) w = by_gid(id_or_global);
    Info i{};
    if (!w) return i;
    i.exists = true;
    i.own = w->own;
    i.id = w->id;
    i.global_id = w->gid;
    i.x = w->x;
    i.y = w->y;
    i.w = w->w;
    i.h = w->h;
    i.layer = w->layer;
    i.hidden = w->hidden;
    i.frame = w->frame;
    i.takes_keys = w->takes_keys;
    i.minimised = w->minimised;
    i.closed = w->closed;
    i.caret = w->caret;
    i.surface = w->map != nullptr;
    i.geometry_set = w->geometry_set;
    std::copy(w->geometry, w->geometry + 4, i.geometry);
    i.title = w->title;
    i.app = w->app;
    i.kind = w->kind;
    i.net_mark = w->net_mark;
    i.strut_edge = w->strut_edge;
    i.strut_size = w->strut_size;
    return i;
}

std::vector<std::uint64_t> own_windows() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> v;
    Window* t = table();
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (live(t[i]) && t[i].own) v.push_back({t[i].id, t[i].id});
    std::sort(v.begin(), v.end());
    std::vector<std::uint64_t> ids;
    for (auto& p : v)
        ids.push_back(p.first);
    return ids;
}

std::uint64_t active_global() {
    Window* a = active();
    return a ? a->gid : 0;
}

std::uint32_t pixel(std::uint64_t id, int x, int y) {
    Window* w = by_id(id, true);
    if (!w) w = by_gid(id);
    if (!w || x < 0 || y < 0 || x >= w->w || y >= w->h) return 0;
    return w->image[std::size_t(y) * std::size_t(w->w) + std::size_t(x)];
}

std::size_t queued(std::uint64_t id) {
    Window* w = by_id(id, true);
    return w ? w->queue.size() - w->queue_head : 0;
}

std::uint64_t open_other(const Other& o) {
    if (o.w < 1 || o.h < 1 || o.w > MAX_SIDE || o.h > MAX_SIDE) return 0;
    Window* w = new_window();
    if (!w) return 0;
    w->x = o.x;
    w->y = o.y;
    w->w = o.w;
    w->h = o.h;
    w->title = o.title;
    w->app = o.app;
    w->kind = o.kind;
    w->net_mark = o.mark;
    w->layer = o.layer;
    w->minimised = o.minimised;
    w->image.assign(std::size_t(o.w) * std::size_t(o.h), std::uint32_t(o.colour & RGB_MAX));
    if (o.focus) w->activated = ++g.seq;
    return w->gid;
}

bool close_other(std::uint64_t gid) {
    Window* w = by_gid(gid);
    if (!w || w->own) return false;
    release_window(*w);
    return true;
}

void pointer_move(int x, int y) {
    screen::set_pointer(x, y);
    Window* w = pointer_target(x, y);
    if (!w) return;
    std::uint64_t bits = screen::pointer_buttons() | (g.grabbing ? g.held_mods : 0);
    push_event(*w, kabi::EV_MOTION, client_pos(*w, x, y, bits));
}

void press(int x, int y, std::uint64_t bits) {
    if (x != screen::pointer_x() || y != screen::pointer_y()) pointer_move(x, y);
    std::uint64_t button = bits & (kabi::PTR_PRIMARY | kabi::PTR_SECONDARY);
    if (!g.grabbing) {
        // The press starts an implicit grab: the rest goes where it went.
        Window* w = pointer_target(x, y);
        g.grab = w ? index_of(w) : -1;
        g.grabbing = true;
        g.held_mods = bits & (kabi::PTR_SHIFT | kabi::PTR_CTRL);
    }
    screen::set_pointer_buttons(screen::pointer_buttons() | button); // the bits of kabi::display::BUTTONS
    Window* w = pointer_target(x, y);
    if (w) push_event(*w, kabi::EV_PRESS, client_pos(*w, x, y, bits));
}

void release(int x, int y, std::uint64_t bits) {
    if (x != screen::pointer_x() || y != screen::pointer_y()) pointer_move(x, y);
    std::uint64_t button = bits & (kabi::PTR_PRIMARY | kabi::PTR_SECONDARY);
    Window* w = pointer_target(x, y);
    if (w) push_event(*w, kabi::EV_RELEASE, client_pos(*w, x, y, 0));
    screen::set_pointer_buttons(screen::pointer_buttons() & ~button);
    if (screen::pointer_buttons() == 0) {
        g.grabbing = false;
        g.grab = -1;
        g.held_mods = 0;
    }
}

void wheel(int x, int y, int delta, bool second) {
    if (x != screen::pointer_x() || y != screen::pointer_y()) pointer_move(x, y);
    Window* w = pointer_target(x, y);
    if (w)
        push_event(*w, second ? kabi::EV_WHEEL2 : kabi::EV_WHEEL,
                   client_pos(*w, x, y, std::uint64_t(delta) & kabi::HALF_MASK));
}

void key_bytes(const std::string& bytes) {
    Window* w = active();
    if (!w || !w->own) return;
    for (unsigned char c : bytes)
        push_event(*w, kabi::EV_KEY, kabi::event_payload(c, 0, 0));
}

bool close(std::uint64_t id) {
    Window* w = by_id(id);
    if (!w) return false;
    push_event(*w, kabi::EV_CLOSED, 0);
    drop_surface(*w);
    w->closed = true; // gone from the screen; its events can still be read
    if (g.grab == index_of(w)) g.grab = -1;
    return true;
}

bool server_resize(std::uint64_t id, int w, int h) {
    Window* win = by_id(id);
    if (!win || w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE) return false;
    resize_image(*win, w, h);
    push_event(*win, kabi::EV_RESIZED, kabi::event_payload(std::uint64_t(w), std::uint64_t(h), 0));
    return true;
}

bool a11y_action(std::uint64_t id, std::uint64_t node) {
    Window* w = by_id(id);
    if (!w) return false;
    push_event(*w, kabi::EV_A11Y, kabi::event_payload(node, 0, 0));
    return true;
}

void quit_all() {
    for (std::uint64_t id : own_windows())
        close(id);
}

std::int64_t deco_colour(std::uint64_t key) {
    init_deco();
    return key < kabi::DECO_COLOURS ? g.deco_colour[key] : -1;
}

std::int64_t deco_metric(std::uint64_t key) {
    init_deco();
    return key < kabi::DECO_METRICS ? g.deco_metric[key] : -1;
}

void add_tray_plug(const std::string& name) {
    g.plugs.push_back(name);
}

void work_area(int* x, int* y, int* w, int* h) {
    int edge[kabi::EDGES] = {}; // the widest strip reserved on each edge
    Window* t = table();
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (live(t[i]) && t[i].strut_edge >= 0)
            edge[t[i].strut_edge] = std::max(edge[t[i].strut_edge], t[i].strut_size);
    int sw = screen::width(), sh = screen::height();
    *x = std::min(edge[kabi::EDGE_LEFT], sw);
    *y = std::min(edge[kabi::EDGE_TOP], sh);
    *w = std::max(0, sw - edge[kabi::EDGE_LEFT] - edge[kabi::EDGE_RIGHT]);
    *h = std::max(0, sh - edge[kabi::EDGE_TOP] - edge[kabi::EDGE_BOTTOM]);
}

Switches& switches() {
    return g.switches;
}

} // namespace host::wserver

// ---- private calls ----

namespace host::wserver {

using namespace detail;

namespace {

// The blit's stride is a 16-bit count of pixels.
constexpr std::uint64_t BLIT_STRIDE_MAX = 0xFFFF;

std::int64_t sys_create(const std::uint64_t a[6]) {
    if (g.switches.create_fails) return kabi::E_IO;
    if (g.switches.create_zero) return 0;
    int x, y, w, h;
    unpack16(a[0], &x, &y);
    unpack_size(a[1], &w, &h);
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) return kabi::E_INVAL;
    // Window ids must stay below the system-wide range.
    if (WINDOW_ID_BASE + g.next_id >= GLOBAL_ID_BASE) return kabi::E_NOMEM;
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
    if (a[2])
        win->title.assign(reinterpret_cast<const char*>(a[2]),
                          strnlen(reinterpret_cast<const char*>(a[2]), TITLE_MAX));
    win->image.assign(std::size_t(w) * std::size_t(h), WINDOW_BG);
    if (a[4] != 0 && a[4] <= FD_MAX) map_surface(*win, int(a[4] - 1)); // descriptor + 1; 0 none
    return std::int64_t(win->id);
}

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

std::int64_t sys_poll(const std::uint64_t a[6]) {
    Window* w = by_id(a[0], true);
    if (!w) return kabi::E_INVAL;
    if (!a[1]) return kabi::E_FAULT;
    if (w->queue_head >= w->queue.size()) return 0;
    std::memcpy(reinterpret_cast<void*>(a[1]), &w->queue[w->queue_head++], sizeof(kabi::InputEvent));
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

std::int64_t sys_destroy(const std::uint64_t a[6]) {
    Window* w = by_id(a[0], true);
    if (!w) return kabi::E_INVAL;
    release_window(*w); // activity falls back to the next window by itself
    return 0;
}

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
    refresh_candidate(*w, was);
    return 0;
}

void copy_text(char* dst, std::size_t cap, const std::string& s) {
    std::size_t n = std::min(s.size(), cap);
    std::memcpy(dst, s.data(), n); // NUL-terminated only when shorter
}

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
    w->strut_edge = a[2] ? int(a[1]) : -1;
    w->strut_size = int(a[2]);
    return 0;
}

std::int64_t sys_resize(const std::uint64_t a[6]) {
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
    const std::string& n = g.plugs[a[0]];
    std::size_t len = std::min<std::size_t>(n.size(), a[2]);
    std::memcpy(reinterpret_cast<void*>(a[1]), n.data(), len);
    return std::int64_t(len);
}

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
    if (a[1] > FD_MAX) return kabi::E_BADF;
    return map_surface(*w, int(a[1])) ? 0 : kabi::E_INVAL;
}

std::int64_t sys_commit(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    if (g.switches.commit_fails) return kabi::E_IO;
    if (!w->map) return kabi::E_INVAL;
    int x, y, cw, ch;
    unpack_size(a[1], &x, &y);
    unpack_size(a[2], &cw, &ch);
    // The surface's pixel (x, y) goes to the window's (x, y).
    copy_rect(*w, x, y, cw, ch, static_cast<const std::uint32_t*>(w->map), std::size_t(w->sw), x, y, w->sw,
              w->sh);
    return 0;
}

std::int64_t sys_blit(const std::uint64_t a[6]) {
    Window* w = by_id(a[0]);
    if (!w) return kabi::E_INVAL;
    int x, y, bw, bh;
    unpack_size(a[1], &x, &y);
    unpack_size(a[2], &bw, &bh);
    if (!a[3]) return kabi::E_FAULT;
    if (a[4] == 0 || a[4] > BLIT_STRIDE_MAX || a[4] < std::uint64_t(bw)) return kabi::E_INVAL;
    copy_rect(*w, x, y, bw, bh, reinterpret_cast<const std::uint32_t*>(a[3]), std::size_t(a[4]), 0, 0, bw,
              bh);
    return 0;
}

} // namespace

namespace detail {

bool install_calls() {
    return gateway::add(kabi::SYS_WINDOW_BLIT, sys_blit) &&
           gateway::add(kabi::SYS_WINDOW_CREATE, sys_create) &&
           gateway::add(kabi::SYS_WINDOW_FILL, sys_fill) &&
           gateway::add(kabi::SYS_WINDOW_POLL_EVENT, sys_poll) &&
           gateway::add(kabi::SYS_WINDOW_QUERY, sys_query) && gateway::add(kabi::SYS_WINDOW_SHOW, sys_show) &&
           gateway::add(kabi::SYS_WINDOW_MOVE, sys_move) &&
           gateway::add(kabi::SYS_WINDOW_DESTROY, sys_destroy) &&
           gateway::add(kabi::SYS_WINDOW_SET_ATTR, sys_set_attr) &&
           gateway::add(kabi::SYS_WINDOW_LIST_ENTRY, sys_list_entry) &&
           gateway::add(kabi::SYS_WINDOW_REQUEST, sys_request) &&
           gateway::add(kabi::SYS_WINDOW_SET_STRUT, sys_strut) &&
           gateway::add(kabi::SYS_WINDOW_RESIZE, sys_resize) &&
           gateway::add(kabi::SYS_DECO_SET_COLOUR, sys_deco_colour) &&
           gateway::add(kabi::SYS_DECO_SET_METRIC, sys_deco_metric) &&
           gateway::add(kabi::SYS_TRAY_PLUG_COUNT, sys_tray_plug_count) &&
           gateway::add(kabi::SYS_TRAY_PLUG_NAME, sys_tray_plug_name) &&
           gateway::add(kabi::SYS_WINDOW_SET_GEOMETRY, sys_geometry) &&
           gateway::add(kabi::SYS_SURFACE_ATTACH, sys_attach) &&
           gateway::add(kabi::SYS_SURFACE_COMMIT, sys_commit);
}

} // namespace detail
} // namespace host::wserver

// ---- scenario ----

namespace host::wserver {

using namespace detail;

namespace {

// Screen coordinates are the signed 16-bit halves of a packed position.
constexpr std::int64_t COORD_MIN = -32768, COORD_MAX = 32767;
// "window APP X Y W H": the words before the options and the title.
constexpr std::size_t RECT_WORDS = 6;
// "colour=RRGGBB".
constexpr std::size_t COLOUR_DIGITS = 6;
constexpr int HEX = 16;
constexpr std::int64_t KIND_MAX = 255;
// "window-server attr-fails N": attribute numbers the switch takes.
constexpr std::int64_t ATTR_NUMBER_MAX = 63;
// A click holds its button this long unless hold=MS says otherwise.
constexpr int CLICK_HOLD_MS = 50;
constexpr std::int64_t HOLD_MAX_MS = 60000;
constexpr std::int64_t HALF_MAX = std::int64_t(kabi::HALF_MASK);

// The text after `prefix` when s starts with it.
bool after(const std::string& s, std::string_view prefix, std::string* rest) {
    if (s.compare(0, prefix.size(), prefix) != 0) return false;
    *rest = s.substr(prefix.size());
    return true;
}

bool parse_int_in(const std::string& s, std::int64_t lo, std::int64_t hi, int* out) {
    std::int64_t v;
    if (!scenario::parse_int(s, &v) || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

bool parse_other(const scenario::Words& w, Other* o, std::string* err) {
    if (w.size() < RECT_WORDS) {
        *err = "expected: " + w[0] + " APP X Y W H [options] [TITLE...]";
        return false;
    }
    o->app = w[1];
    if (!parse_int_in(w[2], COORD_MIN, COORD_MAX, &o->x) ||
        !parse_int_in(w[3], COORD_MIN, COORD_MAX, &o->y) || !parse_int_in(w[4], 1, MAX_SIDE, &o->w) ||
        !parse_int_in(w[5], 1, MAX_SIDE, &o->h)) {
        *err = "bad window rectangle";
        return false;
    }
    std::size_t i = RECT_WORDS;
    for (; i < w.size(); ++i) {
        const std::string& s = w[i];
        std::string rest;
        int v;
        if (s == "min") {
            o->minimised = true;
        } else if (s == "focus") {
            o->focus = true;
        } else if (after(s, "colour=", &rest)) {
            char* end = nullptr;
            unsigned long c = std::strtoul(rest.c_str(), &end, HEX);
            if (rest.size() != COLOUR_DIGITS || *end) {
                *err = "colour takes six hex digits";
                return false;
            }
            o->colour = std::uint32_t(c);
        } else if (after(s, "mark=", &rest) && parse_int_in(rest, 0, kabi::NET_MARKS, &v)) {
            o->mark = std::uint64_t(v);
        } else if (after(s, "kind=", &rest) && parse_int_in(rest, 0, KIND_MAX, &v)) {
            o->kind = std::uint64_t(v);
        } else if (after(s, "layer=", &rest) &&
                   parse_int_in(rest, kabi::LAYER_LOWEST, kabi::LAYER_HIGHEST, &v)) {
            o->layer = v;
        } else if (s.find('=') != std::string::npos) {
            *err = "bad window option '" + s + "'";
            return false;
        } else {
            break;
        }
    }
    for (; i < w.size(); ++i)
        o->title += (o->title.empty() ? "" : " ") + w[i];
    if (o->title.empty()) o->title = o->app;
    return true;
}

bool setup_window(const scenario::Words& w, std::string* err) {
    Other o;
    if (!parse_other(w, &o, err)) return false;
    if (!open_other(o)) {
        *err = "too many windows";
        return false;
    }
    return true;
}

bool act_open_window(const scenario::Words& w, scenario::Action* out, std::string* err) {
    Other o;
    if (!parse_other(w, &o, err)) return false;
    *out = [o] { open_other(o); };
    return true;
}

bool act_close_window(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    std::string app = w[1];
    *out = [app] {
        Window* t = table();
        Window* newest = nullptr;
        for (int i = 0; i < MAX_WINDOWS; ++i)
            if (live(t[i]) && !t[i].own && t[i].app == app && (!newest || t[i].gid > newest->gid))
                newest = &t[i];
        if (newest) close_other(newest->gid);
    };
    return true;
}

bool setup_tray_plug(const scenario::Words& w, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    add_tray_plug(w[1]);
    return true;
}

bool setup_switch(const scenario::Words& w, std::string* err) {
    Switches& s = g.switches;
    if (w.size() == 2 && w[1] == "create-fails")
        s.create_fails = true;
    else if (w.size() == 2 && w[1] == "create-zero")
        s.create_zero = true;
    else if (w.size() == 2 && w[1] == "surface-refused")
        s.surface_refused = true;
    else if (w.size() == 2 && w[1] == "commit-fails")
        s.commit_fails = true;
    else if (w.size() == 2 && w[1] == "layer2-refused")
        s.layer2_refused = true;
    else if (w.size() == 2 && w[1] == "caret-steady")
        s.caret_steady = true;
    else if (w.size() == 3 && w[1] == "attr-fails" && parse_int_in(w[2], 0, ATTR_NUMBER_MAX, &s.attr_fails)) {
    } else {
        *err = "unknown window-server switch";
        return false;
    }
    return true;
}

bool parse_point(const scenario::Words& w, int* x, int* y, std::string* err) {
    if (w.size() < 3 || !parse_int_in(w[1], COORD_MIN, COORD_MAX, x) ||
        !parse_int_in(w[2], COORD_MIN, COORD_MAX, y)) {
        *err = "expected: " + w[0] + " X Y ...";
        return false;
    }
    return true;
}

bool act_move(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int x, y;
    if (!scenario::expect_words(w, 3, err) || !parse_point(w, &x, &y, err)) return false;
    *out = [x, y] { pointer_move(x, y); };
    return true;
}

// press, release and click: X Y [secondary] [shift] [ctrl] [hold=MS]
bool act_button(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int x, y, hold = CLICK_HOLD_MS;
    if (!parse_point(w, &x, &y, err)) return false;
    std::uint64_t bits = kabi::PTR_PRIMARY;
    std::string mods;
    for (std::size_t i = 3; i < w.size(); ++i) {
        std::string rest;
        if (w[i] == "secondary")
            bits = (bits & ~kabi::PTR_PRIMARY) | kabi::PTR_SECONDARY;
        else if (w[i] == "shift")
            bits |= kabi::PTR_SHIFT;
        else if (w[i] == "ctrl")
            bits |= kabi::PTR_CTRL;
        else if (w[0] == "click" && after(w[i], "hold=", &rest) && parse_int_in(rest, 0, HOLD_MAX_MS, &hold))
            continue;
        else {
            *err = "bad word '" + w[i] + "'";
            return false;
        }
        mods += " " + w[i];
    }
    if (w[0] == "press") {
        *out = [x, y, bits] { press(x, y, bits); };
    } else if (w[0] == "release") {
        *out = [x, y, bits] { release(x, y, bits); };
    } else {
        std::string rel = "at " + std::to_string(hold) + "ms release " + std::to_string(x) + " " +
                          std::to_string(y) + mods + "\n";
        *out = [x, y, bits, rel] {
            press(x, y, bits);
            std::string e;
            scenario::load_text("click", rel, &e); // the release, hold ms later
        };
    }
    return true;
}

bool act_wheel(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int x, y, d;
    if (!parse_point(w, &x, &y, err)) return false;
    bool second = w.size() == 5 && w[4] == "second";
    if ((w.size() != 4 && !second) || !parse_int_in(w[3], COORD_MIN, COORD_MAX, &d)) {
        *err = "expected: wheel X Y DELTA [second]";
        return false;
    }
    *out = [x, y, d, second] { wheel(x, y, d, second); };
    return true;
}

bool act_key(const scenario::Words& w, scenario::Action* out, std::string* err) {
    std::string bytes;
    if (w.size() < 2) {
        *err = "expected: key NAME...";
        return false;
    }
    for (std::size_t i = 1; i < w.size(); ++i) {
        std::string s = key_sequence(w[i]);
        if (s.empty()) {
            *err = "unknown key '" + w[i] + "'";
            return false;
        }
        bytes += s;
    }
    *out = [bytes] { key_bytes(bytes); };
    return true;
}

bool act_type(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (w.size() < 2) {
        *err = "expected: type TEXT...";
        return false;
    }
    std::string text;
    for (std::size_t i = 1; i < w.size(); ++i)
        text += (i > 1 ? " " : "") + w[i];
    *out = [text] { key_bytes(text); };
    return true;
}

// An own window named in a scenario line, resolved when the action runs.
bool parse_selector(const std::string& s, int* nth, std::string* err) {
    if (s == "own")
        *nth = 1;
    else if (s == "active")
        *nth = 0;
    else if (std::string rest; after(s, "own:", &rest) && parse_int_in(rest, 1, MAX_WINDOWS, nth)) {
    } else {
        *err = "expected own, own:N or active, not '" + s + "'";
        return false;
    }
    return true;
}

std::uint64_t resolve_selector(int nth) {
    if (nth == 0) {
        Window* a = active();
        return a && a->own ? a->id : 0;
    }
    auto v = own_windows();
    return std::size_t(nth) <= v.size() ? v[std::size_t(nth) - 1] : 0;
}

bool act_close(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int nth;
    if (!scenario::expect_words(w, 2, err) || !parse_selector(w[1], &nth, err)) return false;
    *out = [nth] { close(resolve_selector(nth)); };
    return true;
}

bool act_resize(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int nth, nw, nh;
    if (!scenario::expect_words(w, 4, err) || !parse_selector(w[1], &nth, err)) return false;
    if (!parse_int_in(w[2], 1, HALF_MAX, &nw) || !parse_int_in(w[3], 1, HALF_MAX, &nh)) {
        *err = "bad size";
        return false;
    }
    *out = [nth, nw, nh] { server_resize(resolve_selector(nth), nw, nh); };
    return true;
}

bool act_a11y(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int nth, node;
    if (!scenario::expect_words(w, 3, err) || !parse_selector(w[1], &nth, err)) return false;
    if (!parse_int_in(w[2], 0, HALF_MAX, &node)) {
        *err = "bad node id";
        return false;
    }
    *out = [nth, node] { a11y_action(resolve_selector(nth), std::uint64_t(node)); };
    return true;
}

} // namespace

std::string key_sequence(const std::string& name) {
    static const struct {
        const char* name;
        const char* bytes;
    } keys[] = {
        {"Up", "\x1b[A"},      {"Down", "\x1b[B"},    {"Right", "\x1b[C"},   {"Left", "\x1b[D"},
        {"Home", "\x1b[H"},    {"End", "\x1b[F"},     {"PageUp", "\x1b[5~"}, {"PageDown", "\x1b[6~"},
        {"Delete", "\x1b[3~"}, {"BackTab", "\x1b[Z"}, {"Tab", "\t"},         {"Enter", "\r"},
        {"Escape", "\x1b"},    {"Backspace", "\x7f"}, {"Space", " "},        {"F1", "\x1b[11~"},
        {"F2", "\x1b[12~"},    {"F3", "\x1b[13~"},    {"F4", "\x1b[14~"},    {"F5", "\x1b[15~"},
        {"F6", "\x1b[17~"},    {"F7", "\x1b[18~"},    {"F8", "\x1b[19~"},    {"F9", "\x1b[20~"},
        {"F10", "\x1b[21~"},
    };
    for (const auto& k : keys)
        if (name == k.name) return k.bytes;
    // Ctrl+letter: the control byte.
    constexpr std::string_view CTRL = "Ctrl+";
    if (name.size() == CTRL.size() + 1 && name.compare(0, CTRL.size(), CTRL) == 0) {
        char c = name[CTRL.size()];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return std::string(1, char(c - 'A' + 1));
        return {};
    }
    constexpr char DEL = 0x7f;
    if (name.size() == 1 && name[0] > ' ' && name[0] < DEL) return name; // printable, not blank
    return {};
}

namespace detail {

bool install_scenario() {
    return scenario::add_setup("window", setup_window) && scenario::add_setup("tray-plug", setup_tray_plug) &&
           scenario::add_setup("window-server", setup_switch) &&
           scenario::add_action("open-window", act_open_window) &&
           scenario::add_action("close-window", act_close_window) && scenario::add_action("move", act_move) &&
           scenario::add_action("press", act_button) && scenario::add_action("release", act_button) &&
           scenario::add_action("click", act_button) && scenario::add_action("wheel", act_wheel) &&
           scenario::add_action("key", act_key) && scenario::add_action("type", act_type) &&
           scenario::add_action("close", act_close) && scenario::add_action("resize", act_resize) &&
           scenario::add_action("a11y-action", act_a11y);
}

} // namespace detail
} // namespace host::wserver

// ---- composition ----

namespace host::wserver {

using namespace detail;

void compose(std::uint32_t* px, int sw, int sh) {
    auto fill = [&](int x0, int y0, int w, int h, std::uint32_t c) {
        int x1 = std::min(sw, x0 + w), y1 = std::min(sh, y0 + h);
        for (int y = std::max(0, y0); y < y1; ++y)
            for (int x = std::max(0, x0); x < x1; ++x)
                px[std::size_t(y) * std::size_t(sw) + std::size_t(x)] = c;
    };
    init_deco();
    const std::int64_t frame = g.deco_colour[kabi::DECO_COLOUR_FRAME],
                       title = g.deco_colour[kabi::DECO_COLOUR_TITLE_BAR];
    std::uint32_t frame_c = frame >= 0 ? std::uint32_t(frame) : FRAME_COLOUR;
    std::uint32_t title_c = title >= 0 ? std::uint32_t(title) : TITLE_COLOUR;
    for (Window* w : stacking()) {
        if (w->frame) {
            fill(w->x, w->y, outer_w(*w), outer_h(*w), frame_c);
            fill(w->x + CLIENT_X, w->y + CLIENT_X, w->w, CLIENT_Y - 2 * CLIENT_X, title_c);
        }
        int ox = w->x + off_x(*w), oy = w->y + off_y(*w);
        int x0 = std::max(0, -ox), y0 = std::max(0, -oy);
        int x1 = std::min(w->w, sw - ox), y1 = std::min(w->h, sh - oy);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                // The top byte marks text or canvas alpha, not transparency.
                px[std::size_t(oy + y) * std::size_t(sw) + std::size_t(ox + x)] =
                    w->image[std::size_t(y) * std::size_t(w->w) + std::size_t(x)] & RGB_MAX;
    }
}

} // namespace host::wserver
