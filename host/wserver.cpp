// Host stand-in, window server: the window model (the window table,
// lookups, stacking and activity, event queues, shared surfaces), input
// routing, and what tests read. The private calls, the scenario words and
// composition are in the files beside it (host/wserver_internal.h).
#include "host/wserver.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "abi/wserver.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/wserver_internal.h"

namespace host::wserver {
namespace detail {

// The one state behind the whole server. Its seq is a running stamp shared by stacking, raising
// and asking for keys, so the larger of two stamps is always the later act.
State g;

} // namespace detail

using namespace detail;

namespace {

// Answers the lowest slot that no live window holds, so a freed slot is used again before the list
// grows. With -1 the window still exists, but the window list passes over it.
int free_list_slot() {
    bool taken[kabi::LIST_SLOTS] = {};
    Window* t = table();
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (live(t[i]) && t[i].list_slot >= 0) taken[t[i].list_slot] = true;
    for (std::uint64_t s = 0; s < kabi::LIST_SLOTS; ++s)
        if (!taken[s]) return int(s);
    return -1;
}

// Walks the stacking order from the top down; the first window whose outer box, frame included,
// covers the point wins.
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
    // With a frame, screen point (110, 80) on a window at (100, 50) gives client (8, 8), as the
    // client area starts 2 and 22 inside. During a grab the point may lie outside the window,
    // hence the clamp; the upper bound is the largest value of a payload half.
    constexpr int HALF_MAX = int(kabi::HALF_MASK);
    int cx = std::clamp(x - w.x - off_x(w), 0, HALF_MAX), cy = std::clamp(y - w.y - off_y(w), 0, HALF_MAX);
    return kabi::event_payload(std::uint64_t(cx), std::uint64_t(cy), low);
}

// The window that pointer input at (x, y) goes to: the grab holder while a
// button is held, else the topmost own window whose client area is there.
Window* pointer_target(int x, int y) {
    // A grab without a live holder sends input nowhere, so a drag begun on bare screen does not
    // spill into windows it crosses.
    if (g.grabbing) {
        if (g.grab < 0 || !live(table()[g.grab])) return nullptr;
        return &table()[g.grab];
    }
    // The topmost window decides alone: a title bar or another program's window swallows the
    // input, even with an own window's client area beneath it.
    Window* w = topmost_at(x, y);
    return w && w->own && in_client(*w, x, y) ? w : nullptr;
}

} // namespace

namespace detail {

// Marks every decoration value as never set, once. Readers and setters both call this first, so
// whichever comes first finds the arrays ready and later calls keep what was published.
void init_deco() {
    if (g.deco_init) return;
    g.deco_init = true;
    for (auto& c : g.deco_colour)
        c = -1;
    for (auto& m : g.deco_metric)
        m = -1;
}

// Finds own windows only. closed_ok also admits a window that close() has marked but the client
// has not yet destroyed, whose events can still be read.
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

// was is what is_candidate answered before the caller's change. A new stamp is given when the
// window has just become a candidate, or asks for keys again while being one; other changes leave
// its place in the order of activity alone.
void refresh_candidate(Window& w, bool was, bool asked) {
    if ((!was || asked) && is_candidate(w)) w.candidate = ++g.seq;
}

// Takes the first unused table entry and sets what own and other windows share, on top of the
// normal layer. The caller must still fill in size and image, and for an own window own and id. A
// closed window keeps its entry until it is destroyed, so it counts toward MAX_WINDOWS.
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

// Clearing the pointer makes a second call do nothing, so callers need not check for a surface
// first.
void drop_surface(Window& w) {
    if (w.map) munmap(w.map, w.map_len);
    w.map = nullptr;
    w.map_len = 0;
    w.sw = w.sh = 0;
}

} // namespace detail

void reset() {
    // Surfaces are unmapped before the state is replaced, since the pointers to them are lost with
    // it.
    for (Window& w : g.windows) {
        drop_surface(w);
        keep_image(w);
    }
    // The spare pixel buffer is carried across the fresh State, so the next window can reuse its
    // memory.
    std::vector<std::uint32_t> spare;
    spare.swap(g.spare);
    g = State{};
    g.spare.swap(spare);
}

namespace detail {

void release_window(Window& w) {
    drop_surface(w);
    keep_image(w);
    // grabbing stays set while the holder becomes -1. Otherwise the rest of the drag would go to
    // whichever new window takes over this table entry.
    if (g.grab == index_of(&w)) g.grab = -1;
    w = Window{};
}

void push_event(Window& w, std::uint64_t type, std::uint64_t payload) {
    if (!w.own) return;
    // queue_head counts the events at the front that are read or dropped, so size minus queue_head
    // are unread. Dropping only moves the head; the dead part is erased in one go once it reaches
    // 1024 entries, which keeps the vector below 2048.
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
    // The file must have exactly the window's size at four bytes a pixel: 300x40 needs 48000
    // bytes. A client that resizes therefore has to attach a buffer of the new size.
    std::size_t want = std::size_t(w.w) * std::size_t(w.h) * sizeof(std::uint32_t);
    if (st.st_size < 0 || std::size_t(st.st_size) != want) return false;
    // Shared and read-only: what the client draws later is seen without a new attach, and the
    // mapping outlives the descriptor.
    void* p = mmap(nullptr, want, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    // The old surface goes only after the new one is mapped, so a refused attach leaves the window
    // with the buffer it had.
    drop_surface(w);
    w.map = p;
    w.map_len = want;
    w.sw = w.w;
    w.sh = w.h;
    return true;
}

// Reads both halves as signed 16-bit numbers: 0xFFF6 gives -10, so a window can lie partly left of
// or above the screen.
void unpack16(std::uint64_t word, int* hi, int* lo) {
    *hi = int(std::int16_t(std::uint16_t(word >> kabi::HALF_SHIFT)));
    *lo = int(std::int16_t(std::uint16_t(word)));
}
// Reads the halves unsigned, so the results are never negative and callers need only check for
// zero and the upper limit.
void unpack_size(std::uint64_t word, int* w, int* h) {
    *w = int((word >> kabi::HALF_SHIFT) & kabi::HALF_MASK);
    *h = int(word & kabi::HALF_MASK);
}

// Copies from (sx, sy) of src to (x, y) of the window's image, cut to both. stride is the source's
// row length in pixels and may exceed src_w.
void copy_rect(Window& w, int x, int y, int cw, int ch, const std::uint32_t* src, std::size_t stride, int sx,
               int sy, int src_w, int src_h) {
    // Clip against the window.
    if (x < 0) {
        // Cutting the left edge moves the source start along: x = -5, cw = 20, sx = 0 become x =
        // 0, cw = 15, sx = 5, so the remaining pixels land where they would have without the cut.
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
    // What is left is the least of the wish, the room in the window and the source's rest: 20
    // pixels at x = 90 of a window 100 wide become 10. A start beyond either edge gives a negative
    // count, which the next check ends before any pointer is formed.
    cw = std::min({cw, w.w - x, src_w - sx});
    ch = std::min({ch, w.h - y, src_h - sy});
    if (cw <= 0 || ch <= 0) return;
    for (int r = 0; r < ch; ++r)
        std::memcpy(&w.image[std::size_t(y + r) * std::size_t(w.w) + std::size_t(x)],
                    src + std::size_t(sy + r) * stride + std::size_t(sx),
                    std::size_t(cw) * sizeof(std::uint32_t));
}

// Prefers the spare buffer over new memory: one with room for n pixels is taken over and filled by
// assign, one of exactly n pixels by the doubling copy further down.
void fill_new_image(Window& w, std::size_t n, std::uint32_t colour) {
    if (g.spare.size() != n) {
        if (g.spare.capacity() >= n) w.image.swap(g.spare);
        w.image.assign(n, colour);
        return;
    }
    // Memory of the same size is filled again without the library's
    // per-pixel loop (in a fuzz build a coverage-counting copy of it may be
    // the one linked): the first pixel doubles itself.
    w.image.swap(g.spare);
    std::uint32_t* p = w.image.data();
    if (n > 0) p[0] = colour;
    for (std::size_t done = 1; done < n;) {
        // For n = 10 the copies are 1, 2, 4 and 2 pixels long. more never exceeds done, so source
        // and target do not overlap, as memcpy requires.
        const std::size_t more = std::min(done, n - done);
        std::memcpy(p + done, p, more * sizeof(std::uint32_t));
        done += more;
    }
}

// Keeps one buffer for reuse, whichever has the larger capacity. The spare is not cleared, because
// fill_new_image compares its size to pick the quick path.
void keep_image(Window& w) {
    if (w.image.capacity() > g.spare.capacity()) w.image.swap(g.spare);
    w.image.clear();
}

// Keeps the overlap at the top left and paints new area in WINDOW_BG. Rows are copied one by one
// because the row length changes, and w.w may change only after that, as it is the old image's
// stride. The surface and its sw, sh stay as they were.
void resize_image(Window& w, int nw, int nh) {
    std::vector<std::uint32_t> img(std::size_t(nw) * std::size_t(nh), WINDOW_BG);
    for (int r = 0; r < std::min(nh, w.h); ++r)
        std::memcpy(&img[std::size_t(r) * std::size_t(nw)], &w.image[std::size_t(r) * std::size_t(w.w)],
                    std::size_t(std::min(nw, w.w)) * sizeof(std::uint32_t));
    w.image.swap(img);
    w.w = nw;
    w.h = nh;
}

// Works out the active window from the stamps on each call, so nothing needs updating when one
// goes away. With A raised at 7 and B asking for keys at 9, B is active; once B is no candidate, A
// is again. A window with neither stamp is never chosen.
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
    // Bottom first: layer decides, then the stamp. Stamps come from one counter, so two windows
    // never tie.
    std::sort(v.begin(), v.end(), [](const Window* a, const Window* b) {
        return a->layer != b->layer ? a->layer < b->layer : a->stack < b->stack;
    });
    return v;
}

// The layer is untouched, so a raised window still lies below those on higher layers.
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
    // The two id ranges do not overlap, so a number can match in only one lookup. A closed own
    // window is still found by its window id.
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
    // Table entries are reused, so table order is not creation order; window ids only grow, so
    // sorting by them is.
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

// Reads the window's image, not the attached surface: what a client draws there shows here after a
// commit. An unknown id also gives 0, the same as a black pixel.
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

std::size_t image_bytes() {
    std::size_t n = 0;
    for (const Window& w : g.windows)
        n += w.image.capacity() * sizeof(std::uint32_t);
    return n + g.spare.capacity() * sizeof(std::uint32_t);
}

// sizeof does not evaluate its operand, so queue[0] is fine on an empty queue.
std::size_t queue_bytes() {
    std::size_t n = 0;
    for (const Window& w : g.windows)
        n += w.queue.capacity() * sizeof(w.queue[0]);
    return n;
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
    fill_new_image(*w, std::size_t(o.w) * std::size_t(o.h), std::uint32_t(o.colour & RGB_MAX));
    // new_window has already put the window on top of its layer, so focus needs only the activity
    // stamp.
    if (o.focus) w->activated = ++g.seq;
    return w->gid;
}

bool close_other(std::uint64_t gid) {
    Window* w = by_gid(gid);
    if (!w || w->own) return false;
    // The entry is freed at once, without the closed state own windows pass through, since no
    // client will read events from it.
    release_window(*w);
    return true;
}

void pointer_move(int x, int y) {
    screen::set_pointer(x, y);
    Window* w = pointer_target(x, y);
    if (!w) return;
    // During a grab, motion repeats the shift and ctrl bits of the press that began it.
    std::uint64_t bits = screen::pointer_buttons() | (g.grabbing ? g.held_mods : 0);
    push_event(*w, kabi::EV_MOTION, client_pos(*w, x, y, bits));
}

void press(int x, int y, std::uint64_t bits) {
    // A press elsewhere first moves the pointer there, so the client sees a motion event before
    // the press.
    if (x != screen::pointer_x() || y != screen::pointer_y()) pointer_move(x, y);
    std::uint64_t button = bits & (kabi::PTR_PRIMARY | kabi::PTR_SECONDARY);
    // A second button pressed while the first is held joins the running grab and does not choose a
    // new window.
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
    // The target is looked up while the grab still holds, so the release reaches the window that
    // got the press, even with the pointer outside it. The grab ends when the last button is up.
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
    // A negative delta travels as two's complement cut to the field: -1 arrives as HALF_MASK, and
    // the reader has to restore the sign.
    if (w)
        push_event(*w, second ? kabi::EV_WHEEL2 : kabi::EV_WHEEL,
                   client_pos(*w, x, y, std::uint64_t(delta) & kabi::HALF_MASK));
}

void key_bytes(const std::string& bytes) {
    Window* w = active();
    if (!w || !w->own) return;
    // One event per byte, so a two-byte UTF-8 character makes two. unsigned char keeps bytes from
    // 0x80 up from turning into huge payloads.
    for (unsigned char c : bytes)
        push_event(*w, kabi::EV_KEY, kabi::event_payload(c, 0, 0));
}

// by_id refuses closed windows, so a second close answers false and EV_CLOSED is sent once. The
// table entry stays until the client destroys the window.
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
    // own_windows answers a copy of the ids, so closing windows does not disturb the loop.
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
    g.plugs.push_back({name});
}

namespace {
std::vector<Plug>::iterator plug_named(const std::string& name) {
    return std::find_if(g.plugs.begin(), g.plugs.end(), [&](const Plug& p) { return p.name == name; });
}
} // namespace

bool remove_tray_plug(const std::string& name) {
    auto it = plug_named(name);
    if (it == g.plugs.end()) return false;
    // Later plugs move down by one, and with them the index by which clients ask for a name.
    g.plugs.erase(it);
    return true;
}

bool empty_tray_plug(const std::string& name) {
    auto it = plug_named(name);
    if (it == g.plugs.end()) return false;
    it->emptied = true;
    return true;
}

// Strips on one edge overlap and do not add up: two of 30 at the bottom of a 768-high screen leave
// 738. Strips larger than the screen leave a size of 0, not a negative one.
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

void set_change_hook(ChangeHook fn) {
    g.on_change = fn;
}

} // namespace host::wserver
