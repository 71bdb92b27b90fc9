// Window slots, shared surfaces and damage rectangles.
#include "wlib/window.h"

#include <cstring>

#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "runtime/rt.h"
#include "sys/screen.h"
#include "sys/wm.h"
#include "wlib/widget.h"

namespace wlib {
namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// The words in w are indexed by WindowWord. Only the first W_DAMAGE_COUNT entries of damage are
// pending; the ones after them may hold old rectangles.
struct Slot {
    u64 w[WINDOW_WORDS];
    DamageRect damage[DAMAGE_RECTS];
    char title[TITLE_BYTES];
};

// shared_surfaces is consulted when a window is created, so switching it leaves existing windows
// as they are.
struct State {
    Slot slots[MAXWIN];
    u64 count; // high-water mark of slots handed out
    bool shared_surfaces;
};

State g{};

// Checks the index only, so it also returns slots whose window is gone; functions that talk to the
// server go through live instead.
Slot* slot_of(u64 slot) {
    return slot < MAXWIN ? &g.slots[slot] : nullptr;
}

Slot* live(u64 slot) {
    Slot* s = slot_of(slot);
    return s && s->w[W_SERVER_ID] != 0 ? s : nullptr;
}

// Address 0 stands for no buffer, so callers can pass a slot's surface words without testing them.
void unmap(u64 addr, u64 bytes) {
    if (addr != 0) lx::munmap(reinterpret_cast<void*>(addr), std::size_t(bytes));
}

// A shared buffer of w x h pixels and its descriptor; 0 when the size does
// not fit or no buffer could be made.
u64 new_buffer(u64 w, u64 h, u64* bytes, i64* fd) {
    std::size_t n;
    // Both products, pixels and then four bytes for each, are checked for overflow: 1920 x 40
    // needs 307200 bytes. bytes and fd are written only on success, and the caller then has to
    // close the descriptor and unmap the buffer.
    if (!rt::mul_size(std::size_t(w), std::size_t(h), &n) || !rt::mul_size(n, 4, &n)) return 0;
    u64 addr = wm::surface_buffer_new(n);
    if (addr == 0) return 0;
    *bytes = n;
    *fd = wm::last_buffer_fd();
    return addr;
}

// Areas in 128 bits: sizes are the caller's and may be large.
u128 area(const DamageRect& r) {
    // An empty or reversed rectangle has area 0; without the test the unsigned differences would
    // wrap to huge values.
    return r.x1 > r.x0 && r.y1 > r.y0 ? u128(r.x1 - r.x0) * u128(r.y1 - r.y0) : 0;
}
DamageRect bounds(const DamageRect& a, const DamageRect& b) {
    return {a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
            a.y1 > b.y1 ? a.y1 : b.y1};
}

// The client offset the server reports, or the default when it cannot.
u64 client_offset(u64 slot, u64 key, u64 fallback) {
    Slot* s = live(slot);
    if (!s) return fallback;
    i64 r = wm::query(s->w[W_SERVER_ID], key);
    return kcall::is_error(r) ? fallback : u64(r);
}

} // namespace

// ---- slots ---------------------------------------------------------------

u64 window_create(u64 x, u64 y, u64 w, u64 h, const char* title, u64 type) {
    // MAXWIN is the failure answer throughout, as it is never a valid slot.
    if (g.count >= MAXWIN) return MAXWIN;
    u64 buffer = 0, bytes = 0;
    i64 fd = -1;
    if (g.shared_surfaces && w >= SURFACE_MIN_W && h >= SURFACE_MIN_H) buffer = new_buffer(w, h, &bytes, &fd);
    // The descriptor travels as its value plus one, so that 0 can mean no buffer: descriptor 5 is
    // sent as 6.
    i64 id = wm::sys_window_create(i64(x), i64(y), i64(w), i64(h), title, 0, buffer ? u64(fd) + 1 : 0);
    // Closed whether or not the window was made; the mapping outlives its descriptor, and the slot
    // keeps only the address.
    if (buffer) lx::close(int(fd));
    if (kcall::is_error(id) || id == 0) {
        unmap(buffer, bytes);
        return MAXWIN;
    }
    // The window may exist although its buffer was not accepted. It is then kept, with its surface
    // words at 0.
    if (buffer && !wm::surface_accepted(u64(id))) {
        unmap(buffer, bytes);
        buffer = bytes = 0;
    }
    // The slot is taken only once the server has made the window, so the failures above use none
    // up.
    u64 slot = g.count++;
    Slot& s = g.slots[slot];
    // A slot that was given back still holds its former words and rectangles; they are cleared
    // before the new ones go in.
    s = Slot{};
    s.w[W_SERVER_ID] = u64(id);
    s.w[W_WIDTH] = w;
    s.w[W_HEIGHT] = h;
    s.w[W_TYPE] = type;
    s.w[W_X] = x;
    s.w[W_Y] = y;
    s.w[W_SURFACE] = buffer;
    s.w[W_SURFACE_BYTES] = bytes;
    set_window_title(slot, title);
    set_current_window(slot);
    // Needs the server id and the size stored above: without the id the slot counts as dead and
    // nothing would be damaged.
    invalidate_window(slot);
    trace_window(slot);
    return slot;
}

u64 window_open_scaled(u64 x, u64 y, u64 w, u64 h, const char* title) {
    u64 scale = u64(screen::ui_scale());
    x *= scale;
    y *= scale;
    w *= scale;
    h *= scale;
    i64 sw = screen::width(), sh = screen::height();
    // When the screen size is not known, the scaled rectangle is passed on unclamped.
    if (sw > 0 && sh > 0) {
        if (w > u64(sw)) w = u64(sw);
        if (h > u64(sh)) h = u64(sh);
        // The size is limited before the position, so the subtraction cannot go below 0. On a
        // screen 1920 wide, a window 600 wide at 1500 moves to 1320.
        if (x + w > u64(sw)) x = u64(sw) - w;
        if (y + h > u64(sh)) y = u64(sh) - h;
    }
    return window_create(x, y, w, h, title, WIN_ORDINARY);
}

u64 window_open_layered(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer) {
    u64 slot = window_create(x, y, w, h, title, WIN_ORDINARY);
    if (slot >= MAXWIN) return MAXWIN;
    u64 id = g.slots[slot].w[W_SERVER_ID];
    bool ok = !kcall::is_error(wm::set_attr(id, wm::ATTR_FRAME, 0));
    // The layer is set only if the frame could be removed and the layer is not the normal one; one
    // refusal closes the window.
    if (ok && layer != wm::LAYER_NORMAL) ok = !kcall::is_error(wm::set_attr(id, wm::ATTR_LAYER, layer));
    if (!ok) {
        // The slot goes back too: a refused attribute must not cost one of
        // the few slots for good.
        window_destroy(slot);
        window_give_back(slot);
        return MAXWIN;
    }
    trace_window(slot);
    return slot;
}

void window_destroy(u64 slot) {
    Slot* s = live(slot);
    if (!s) return;
    wm::sys_window_destroy(s->w[W_SERVER_ID]);
    // The id is cleared before the widgets are dropped, so a call that comes back for this slot
    // finds it dead and a second destroy does nothing.
    s->w[W_SERVER_ID] = 0;
    unmap(s->w[W_SURFACE], s->w[W_SURFACE_BYTES]);
    // Zeroing both words keeps window_reset, which unmaps the surface of every slot, from
    // unmapping this buffer again.
    s->w[W_SURFACE] = s->w[W_SURFACE_BYTES] = 0;
    widgets_kill_window(slot);
}

void window_give_back(u64 slot) {
    // Only lowers the count, so the window must be destroyed first. With a count of 5, slot 4 can
    // go back; slot 2 changes nothing.
    if (slot < MAXWIN && g.count > 0 && slot == g.count - 1) --g.count;
}

u64 window_count() {
    return g.count;
}

u64 window_server_id(u64 slot) {
    return win_get(slot, W_SERVER_ID);
}
u64 window_width(u64 slot) {
    return win_get(slot, W_WIDTH);
}
u64 window_height(u64 slot) {
    return win_get(slot, W_HEIGHT);
}

u64 window_x(u64 slot) {
    window_refresh_position(slot);
    return win_get(slot, W_X);
}
u64 window_y(u64 slot) {
    window_refresh_position(slot);
    return win_get(slot, W_Y);
}

void window_refresh_position(u64 slot) {
    Slot* s = live(slot);
    if (!s) return;
    i64 x = wm::query(s->w[W_SERVER_ID], wm::Q_X), y = wm::query(s->w[W_SERVER_ID], wm::Q_Y);
    // If either query fails, both old coordinates stay, so the position is never half new.
    if (kcall::is_error(x) || kcall::is_error(y)) return;
    if (u64(x) == s->w[W_X] && u64(y) == s->w[W_Y]) return;
    s->w[W_X] = u64(x);
    s->w[W_Y] = u64(y);
    trace_window(slot);
}

u64 window_client_x(u64 slot) {
    // Takes the stored position without refreshing it; only the offset inside the frame is asked
    // of the server.
    return win_get(slot, W_X) + client_offset(slot, wm::Q_CLIENT_X, DEFAULT_CLIENT_X);
}
u64 window_client_y(u64 slot) {
    return win_get(slot, W_Y) + client_offset(slot, wm::Q_CLIENT_Y, DEFAULT_CLIENT_Y);
}

void window_set_takes_keys(u64 slot, bool flag) {
    if (Slot* s = live(slot)) wm::set_attr(s->w[W_SERVER_ID], wm::ATTR_TAKES_KEYS, flag ? 1 : 0);
}

bool window_set_caret_pos(u64 slot, u64 x, u64 y) {
    Slot* s = live(slot);
    if (!s) return false;
    // Both coordinates share one value, y in the upper 32 bits and x in the lower: x 5 and y 2
    // give 8589934597. The mask stops a large x from spilling into y.
    return !kcall::is_error(wm::set_attr(s->w[W_SERVER_ID], wm::ATTR_CARET, y << 32 | (x & 0xFFFFFFFFu)));
}

bool window_is_focused(u64 slot) {
    Slot* s = live(slot);
    // Comparing with exactly 1 makes a failed query count as not focused.
    return s && wm::query(s->w[W_SERVER_ID], wm::Q_ACTIVE) == 1;
}

void window_resized(u64 slot, u64 w, u64 h) {
    Slot* s = live(slot);
    if (!s) return;
    // The new size goes in first, because invalidate_window takes its rectangle from these words.
    s->w[W_WIDTH] = w;
    s->w[W_HEIGHT] = h;
    relayout_all();
    invalidate_window(slot);
    count_resize();
}

void set_window_title(u64 slot, const char* text) {
    Slot* s = slot_of(slot);
    if (!s) return;
    // Clearing the whole array leaves no tail of a longer title and supplies the closing NUL; a
    // null text leaves the title empty. This changes the slot's copy only and does not tell the
    // server.
    std::memset(s->title, 0, TITLE_BYTES);
    if (!text) return;
    for (u64 i = 0; i < TITLE_BYTES - 1 && text[i]; ++i)
        s->title[i] = text[i];
}

const char* window_title(u64 slot) {
    Slot* s = slot_of(slot);
    return s ? s->title : "";
}

u64 win_get(u64 slot, u64 word) {
    Slot* s = slot_of(slot);
    // Works on dead slots too: a destroyed window's width can still be read until the slot is
    // handed out again or reset.
    return s && word < WINDOW_WORDS ? s->w[word] : 0;
}

void win_set(u64 slot, u64 word, u64 value) {
    Slot* s = slot_of(slot);
    if (s && word < WINDOW_WORDS) s->w[word] = value;
}

namespace {
// A signed position's size, for the unsigned trace numbers.
u64 magnitude(u64 v) {
    // Negates in unsigned arithmetic, which is defined even for the most negative value; a stored
    // -5 gives 5.
    return i64(v) < 0 ? ~v + 1 : v;
}
} // namespace

void trace_window(u64 slot) {
    if (!tracing()) return;
    Slot* s = slot_of(slot);
    if (!s) return;
    TraceLong()
        .text("win id=")
        .num(s->w[W_SERVER_ID])
        .text(" x=")
        .text(i64(s->w[W_X]) < 0 ? "-" : "")
        .num(magnitude(s->w[W_X]))
        .text(" y=")
        .text(i64(s->w[W_Y]) < 0 ? "-" : "")
        .num(magnitude(s->w[W_Y]))
        .text(" w=")
        .num(s->w[W_WIDTH])
        .text(" h=")
        .num(s->w[W_HEIGHT])
        .text(" cx=")
        .num(window_client_x(slot))
        .text(" cy=")
        .num(window_client_y(slot))
        .emit();
}

// ---- shared surfaces -----------------------------------------------------

void set_shared_surfaces(bool on) {
    g.shared_surfaces = on;
}
bool shared_surfaces() {
    return g.shared_surfaces;
}

u64 window_surface(u64 slot) {
    return win_get(slot, W_SURFACE);
}

bool window_surface_ok(u64 slot) {
    Slot* s = live(slot);
    // Asks the server again instead of relying on the stored address.
    return s && wm::surface_accepted(s->w[W_SERVER_ID]);
}

u64 window_surface_resize(u64 slot, u64 w, u64 h) {
    Slot* s = live(slot);
    // Replaces an existing buffer only; a window without one does not gain one here.
    if (!s || s->w[W_SURFACE] == 0) return 0;
    u64 bytes = 0;
    i64 fd = -1;
    u64 buffer = new_buffer(w, h, &bytes, &fd);
    u64 old = s->w[W_SURFACE], old_bytes = s->w[W_SURFACE_BYTES];
    // Cleared before anything can fail, so every early return below leaves the window without a
    // surface. Past this point the old address must no longer be used, whatever the result.
    s->w[W_SURFACE] = s->w[W_SURFACE_BYTES] = 0;
    if (buffer == 0) {
        unmap(old, old_bytes);
        return 0;
    }
    // The new buffer is attached before the old one is unmapped; its descriptor is then closed
    // whether or not that worked.
    bool attached = wm::surface_attach(s->w[W_SERVER_ID], fd) == 1;
    lx::close(int(fd));
    unmap(old, old_bytes);
    if (!attached) {
        unmap(buffer, bytes);
        return 0;
    }
    s->w[W_SURFACE] = buffer;
    s->w[W_SURFACE_BYTES] = bytes;
    return buffer;
}

// ---- damage --------------------------------------------------------------

void damage_add(u64 slot, u64 x0, u64 y0, u64 x1, u64 y1) {
    Slot* s = live(slot);
    if (!s || x0 >= x1 || y0 >= y1) return;
    if (x1 > s->w[W_WIDTH]) x1 = s->w[W_WIDTH];
    if (y1 > s->w[W_HEIGHT]) y1 = s->w[W_HEIGHT];
    // Clipping can empty the rectangle: one starting at 700 in a window 600 wide ends at 600 and
    // is dropped.
    if (x0 >= x1 || y0 >= y1) return;
    const DamageRect r{x0, y0, x1, y1};
    u64 n = s->w[W_DAMAGE_COUNT];
    // win_set can put any number into the count, so it is limited before it is used as an index.
    if (n > DAMAGE_RECTS) n = DAMAGE_RECTS;
    const u128 a = area(r);
    u64 best = DAMAGE_RECTS;
    u128 best_growth = 0;
    for (u64 i = 0; i < n; ++i) {
        u128 ai = area(s->damage[i]), u = area(bounds(s->damage[i], r));
        // Merges only if the common bounds are at most 4/3 of the two areas together. Two 10 x 10
        // squares side by side need 200 for 200 and may merge; with a gap of 10 between them they
        // need 300 and stay apart.
        if (3 * u > 4 * (a + ai)) continue;
        // Among the candidates the one that grows least wins; on a tie the lower index is kept.
        u128 growth = u - ai;
        if (best == DAMAGE_RECTS || growth < best_growth) {
            best = i;
            best_growth = growth;
        }
    }
    if (best < DAMAGE_RECTS) {
        s->damage[best] = bounds(s->damage[best], r);
        return;
    }
    if (n < DAMAGE_RECTS) {
        s->damage[n] = r;
        s->w[W_DAMAGE_COUNT] = n + 1;
        return;
    }
    // Full: the pair that wastes least merges, the new one takes its place.
    u64 bi = 0, bj = 1;
    // Waste is signed because an overlap is counted in both areas: two identical 10 x 10 squares
    // give 100 - 200 = -100, the better pair to merge.
    i128 least = 0;
    bool first = true;
    for (u64 i = 0; i < DAMAGE_RECTS; ++i)
        for (u64 j = i + 1; j < DAMAGE_RECTS; ++j) {
            i128 waste = i128(area(bounds(s->damage[i], s->damage[j]))) - i128(area(s->damage[i])) -
                         i128(area(s->damage[j]));
            if (first || waste < least) {
                first = false;
                least = waste;
                bi = i;
                bj = j;
            }
        }
    // The merge has to come before entry bj is overwritten. The count stays at DAMAGE_RECTS.
    s->damage[bi] = bounds(s->damage[bi], s->damage[bj]);
    s->damage[bj] = r;
}

DamageRect damage_rect(u64 slot, u64 i) {
    Slot* s = slot_of(slot);
    // The index is checked against the array, not the pending count, so a caller has to stop at
    // W_DAMAGE_COUNT or it may read old rectangles.
    return s && i < DAMAGE_RECTS ? s->damage[i] : DamageRect{};
}

void invalidate_window(u64 slot) {
    Slot* s = live(slot);
    if (!s) return;
    // One rectangle for the whole window replaces all pending ones, as it covers them.
    s->damage[0] = {0, 0, s->w[W_WIDTH], s->w[W_HEIGHT]};
    s->w[W_DAMAGE_COUNT] = 1;
}

void invalidate_widget(u64 id) {
    u64 x = wd_get(id, D_X), y = wd_get(id, D_Y);
    damage_add(wd_get(id, D_WINDOW), x, y, x + wd_get(id, D_W), y + wd_get(id, D_H));
}

void invalidate_widget_checked(u64 id) {
    // Ids outside the widget table are ignored here, whereas invalidate_widget leaves that check
    // to its caller.
    if (id < widget_count()) invalidate_widget(id);
}

void invalidate_widget_rect(u64 id, u64 x0, u64 y0, u64 x1, u64 y1) {
    if (id >= widget_count()) return;
    u64 bx = wd_get(id, D_X), by = wd_get(id, D_Y);
    u64 right = bx + x1, bottom = by + y1;
    // The rectangle is relative to the widget and is cut at its right and bottom edges: in a
    // widget at 100 and 50 wide, 10 to 80 becomes 110 to 150. If nothing remains, damage_add drops
    // it.
    if (right > bx + wd_get(id, D_W)) right = bx + wd_get(id, D_W);
    if (bottom > by + wd_get(id, D_H)) bottom = by + wd_get(id, D_H);
    damage_add(wd_get(id, D_WINDOW), bx + x0, by + y0, right, bottom);
}

void window_reset() {
    // Goes over the whole table, as window_destroy returns at once for a dead slot.
    for (u64 i = 0; i < MAXWIN; ++i)
        window_destroy(i);
    // Slots the server closed keep their buffers mapped until now.
    for (Slot& s : g.slots)
        unmap(s.w[W_SURFACE], s.w[W_SURFACE_BYTES]);
    // Must follow the unmapping, since it erases the addresses. It also sets the slot count to 0
    // and turns shared surfaces off.
    g = State{};
}

} // namespace wlib
