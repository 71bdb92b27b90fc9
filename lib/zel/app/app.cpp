// The app shell's binding half: opening a window with one pixel canvas
// over its client area, polling the canvas's queued events, the
// background fill, present (whole, or the changed rectangle when double
// buffered), following the window's size, the server markers, the clock
// and the accessors of the current binding.
#include <cstdlib>
#include <cstring>

#include "runtime/lx.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/draw/canvas.h"
#include "zel/draw/palette.h"

namespace app {

namespace {

// The queued drop that in-frame polling returns first.
struct QueuedDrop {
    bool pending;
    i64 x, y;
};

// What the last double-buffered present found changed (byte offsets).
struct Diff {
    u64 first, end;
    u64 col_min, col_max;
};

// Heap pixel buffers of every window's binding (one per window at most:
// a back buffer, or the pixels of a window without a shared surface),
// kept so that a reset can give them back.
inline constexpr u64 HEAP_BUFFERS = 16;

struct State {
    AppBinding b;
    u32* heap[HEAP_BUFFERS];
    bool double_buffered;
    Diff diff;
    DamageSpan damage;
    u64 changed_words;
    bool in_frame;
    QueuedDrop drop;
    ClearFn clear_fn;
    void* clear_closure;
    wlib::CanvasEvent event; // the one record events are popped into
};

State fresh() {
    State s{};
    s.b = binding_initial();
    s.changed_words = NO_DIFF;
    return s;
}

State g = fresh();

// Bytes of a canvas of w x h pixels; 0 when that does not fit a word.
u64 canvas_bytes(u64 w, u64 h) {
    if (w == 0 || h == 0) return 0;
    if (w > ~u64(0) / 4 / h) return 0;
    return w * h * 4;
}

u32* zeroed_pixels(u64 w, u64 h) {
    const u64 n = canvas_bytes(w, h);
    if (n == 0) return nullptr;
    u32* p = static_cast<u32*>(std::calloc(1, n));
    if (!p) return nullptr;
    for (u32*& slot : g.heap)
        if (!slot) {
            slot = p;
            return p;
        }
    return p; // not remembered: given back only by a resize
}

// Frees a buffer zeroed_pixels made; anything else is left alone.
void give_back(u32* p) {
    if (!p) return;
    for (u32*& slot : g.heap)
        if (slot == p) slot = nullptr;
    std::free(p);
}

void say(const char* line) {
    const u64 n = std::strlen(line);
    (void)lx::write(1, line, n);
}

void say_canvas(u64 w, u64 h) {
    char line[96];
    u64 n = 0;
    auto put = [&](const char* t) {
        while (*t && n < sizeof line - 1)
            line[n++] = *t++;
    };
    auto num = [&](u64 v) {
        char d[24];
        u64 k = 0;
        do {
            d[k++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (k && n < sizeof line - 1)
            line[n++] = d[--k];
    };
    put("zelapp: canvas w=");
    num(w);
    put(" h=");
    num(h);
    put("\n");
    (void)lx::write(1, line, n);
}

// A failed open: the window-library window it made is destroyed and its
// heap pixels given back, the binding is none again.
void abandon(u64 window) {
    // Pixels other than the window's shared surface are heap memory (a
    // back buffer, or the buffer of a window without a surface).
    if (g.b.pixels != reinterpret_cast<u32*>(wlib::window_surface(window))) give_back(g.b.pixels);
    wlib::window_destroy(window);
    g.b = binding_initial();
}

} // namespace

AppBinding binding_initial() {
    AppBinding b{};
    b.window = NO_INDEX;
    b.canvas = NO_INDEX;
    return b;
}

// ---- opening and binding ----

bool open_layered(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer) {
    wlib::set_shared_surfaces(true);
    const u64 win = wlib::window_open_layered(x, y, w, h, title, layer);
    wlib::set_shared_surfaces(false);
    if (win >= wlib::MAXWIN) return false;
    g.b.window = win;
    g.b.with_layer = 1;
    wlib::set_canvas_takes_tab(true);
    if (bind_canvas(win, w, h)) return true;
    abandon(win);
    return false;
}

bool open_scaled(u64 x, u64 y, u64 w, u64 h, const char* title) {
    wlib::set_shared_surfaces(true);
    const u64 win = wlib::window_open_scaled(x, y, w, h, title);
    wlib::set_shared_surfaces(false);
    if (win >= wlib::MAXWIN) return false;
    g.b.window = win;
    g.b.with_layer = 0;
    wlib::set_canvas_takes_tab(true);
    if (bind_canvas(win, wlib::window_width(win), wlib::window_height(win))) return true;
    abandon(win);
    return false;
}

bool bind_canvas(u64 window, u64 w, u64 h) {
    g.b.front = nullptr;
    g.b.pixels = nullptr; // what a failed bind leaves is this bind's own
    g.b.bound = 0;
    u32* surface = reinterpret_cast<u32*>(wlib::window_surface(window));
    u32* buf = nullptr;
    if (g.double_buffered && surface) {
        buf = zeroed_pixels(w, h);
        if (buf) g.b.front = surface;
    }
    if (!buf) buf = surface;
    if (!buf) buf = zeroed_pixels(w, h);
    if (!buf) {
        say("zelapp: no pixels for canvas\n");
        return false;
    }
    g.b.region = wlib::region_create_column(window, 0, 0, w, h, 0, 0);
    wlib::set_next_widget_size(w, h);
    g.b.canvas = wlib::canvas_create(g.b.front ? g.b.front : buf, w, h);
    wlib::region_clear_current();
    wlib::set_focus(g.b.canvas);
    g.b.pixels = buf;
    g.b.width = w;
    g.b.height = h;
    wlib::paint_all_now();
    if (!bridge::bind_app_canvas(g.b.pixels, w, h)) {
        say("zelapp: zEl refused the canvas (bind)\n");
        return false;
    }
    g.b.bound = 1;
    say_canvas(w, h);
    return true;
}

// ---- per frame ----

bool poll_event(AppEvent* ev) {
    ev->kind = EV_NONE;
    if (g.in_frame) {
        if (g.drop.pending) {
            g.drop.pending = false;
            ev->kind = EV_DROP;
            ev->x = g.drop.x;
            ev->y = g.drop.y;
            ev->flags = 0;
            return true;
        }
    } else if (wlib::event_count(g.b.canvas) == 0) {
        wlib::set_idle_sleep(true);
        const u64 id = wlib::run_frame();
        if (id < wlib::MAXWD && wlib::result_kind() == wlib::RESULT_DROP) {
            ev->kind = EV_DROP;
            ev->x = i64(wlib::drop_x());
            ev->y = i64(wlib::drop_y());
            ev->flags = 0;
            return true;
        }
    }
    wlib::CanvasEvent& e = g.event;
    if (!wlib::event_pop(g.b.canvas, &e)) return false;
    const i64 x = i64(e.value >> 16), y = i64(e.value & 0xFFFF);
    switch (e.type) {
    case wlib::CE_KEY:
        ev->kind = EV_KEY;
        ev->key = e.value;
        return true;
    case wlib::CE_WHEEL:
    case wlib::CE_WHEEL2:
        ev->kind = e.type == wlib::CE_WHEEL ? EV_WHEEL : EV_WHEEL_H;
        ev->x = x;
        ev->y = y;
        ev->flags = i64(std::int16_t(std::uint16_t(e.flags & 0xFFFF)));
        return true;
    default:
        ev->kind = e.type == wlib::CE_PRESS ? EV_DOWN : e.type == wlib::CE_RELEASE ? EV_UP : EV_MOTION;
        ev->x = x;
        ev->y = y;
        ev->flags = i64(e.flags);
        return true;
    }
}

void set_in_frame(u64 on) {
    g.in_frame = on != 0;
}

bool in_frame() {
    return g.in_frame;
}

void clear() {
    if (!g.b.bound) return;
    canvas::Canvas* c = bridge::app_canvas();
    if (!c) return;
    while (c->clip_top > 0)
        canvas::pop_clip(c);
    (void)canvas::set_clip_mask(c, nullptr); // the base entry is a plain rectangle
    c->clip_x0[0] = 0;
    c->clip_y0[0] = 0;
    c->clip_x1[0] = double(g.b.width);
    c->clip_y1[0] = double(g.b.height);
    if (g.clear_fn) {
        g.clear_fn(g.clear_closure);
        return;
    }
    const palette::Palette* p = bridge::palette();
    const u32 colour = palette::opaque(p ? palette::role_colour(p, palette::window_bg) : 0);
    canvas::fill_rect(c, colour, 0, 0, double(g.b.width), double(g.b.height));
}

namespace {

void present_full() {
    wlib::invalidate_widget_checked(g.b.canvas);
    wlib::paint_all_now();
}

} // namespace

void present() {
    if (!g.b.bound) return;
    if (!g.b.front) {
        present_full();
        return;
    }
    const u64 w = g.b.width, h = g.b.height;
    g.changed_words = diff_spans(g.b.front, g.b.pixels, canvas_bytes(w, h));
    if (g.b.resized) {
        g.b.resized = 0;
        if (g.changed_words == 0) g.changed_words = 1;
        g.damage = {0, 0, w, h};
        present_full();
        return;
    }
    if (g.changed_words == 0) return;
    const Diff& d = g.diff;
    if (w > 0 && d.first < d.end && !wlib::fulldamage_enabled()) {
        const u64 row_bytes = w * 4;
        u64 row0 = d.first / row_bytes, row1 = (d.end - 1) / row_bytes + 1;
        if (row1 > h) row1 = h;
        if (row1 <= row0) row0 = 0, row1 = h;
        u64 col0 = d.col_min / 4, col1 = (d.col_max + 3) / 4;
        if (col1 > w) col1 = w;
        if (col1 <= col0) col0 = 0, col1 = w;
        g.damage = {col0, row0, col1, row1};
        wlib::invalidate_widget_rect(g.b.canvas, col0, row0, col1, row1);
        wlib::paint_timed();
        return;
    }
    g.damage = {0, 0, w, h};
    present_full();
}

u64 diff_spans(u32* front, const u32* back, u64 bytes) {
    auto* f = reinterpret_cast<std::uint8_t*>(front);
    auto* b = reinterpret_cast<const std::uint8_t*>(back);
    const u64 row_bytes = g.b.width * 4;
    Diff d{bytes, 0, row_bytes ? row_bytes : bytes, 0};
    u64 count = 0;
    u64 off = 0;
    for (; off + 8 <= bytes; off += 8) {
        u64 fw, bw;
        std::memcpy(&fw, f + off, 8);
        std::memcpy(&bw, b + off, 8);
        if (fw == bw) continue;
        std::memcpy(f + off, &bw, 8);
        ++count;
        if (off < d.first) d.first = off;
        d.end = off + 8;
        const u64 c = row_bytes ? off % row_bytes : off;
        if (c < d.col_min) d.col_min = c;
        if (c + 8 > d.col_max) d.col_max = c + 8;
    }
    if (bytes - off == 4) {
        u32 fw, bw;
        std::memcpy(&fw, f + off, 4);
        std::memcpy(&bw, b + off, 4);
        if (fw != bw) {
            std::memcpy(f + off, &bw, 4);
            ++count;
            if (off < d.first) d.first = off;
            d.end = bytes;
            d.col_min = 0;
            d.col_max = row_bytes;
        }
    }
    g.diff = d;
    return count;
}

DamageSpan last_damage() {
    return g.damage;
}

bool follow_window_size() {
    const u64 win = g.b.window;
    const u64 w = wlib::window_width(win), h = wlib::window_height(win);
    const u64 surface = wlib::window_surface(win);
    if (w == g.b.width && h == g.b.height && (surface == 0 || wlib::window_surface_ok(win))) return false;
    if (w < MIN_FOLLOW_W || h < MIN_FOLLOW_H) return false;
    if (g.b.front) return resize_double_buffered(w, h);
    u32* old = g.b.pixels;
    const bool had_surface = surface != 0;
    u32* buf = nullptr;
    if (had_surface) buf = reinterpret_cast<u32*>(wlib::window_surface_resize(win, w, h));
    if (!buf) buf = zeroed_pixels(w, h);
    if (!buf) return false;
    wlib::region_move(g.b.region, 0, 0, w, h);
    wlib::widget_set_pref_size(g.b.canvas, w, h);
    wlib::canvas_rebind(g.b.canvas, buf, w, h, w);
    // Refused: the canvas widget shows the new buffer now, so it is kept
    // (a heap buffer is not freed under it).
    if (!bridge::bind_app_canvas(buf, w, h)) return false;
    g.b.pixels = buf;
    g.b.width = w;
    g.b.height = h;
    wlib::relayout_all();
    if (!had_surface) give_back(old);
    return true;
}

bool resize_double_buffered(u64 w, u64 h) {
    const u64 win = g.b.window;
    u32* surface = reinterpret_cast<u32*>(wlib::window_surface_resize(win, w, h));
    if (!surface) {
        // The refused replacement took the old surface with it: the back
        // buffer is shown through the library's strip from now on, so
        // nothing keeps pointing at the unmapped front.
        if (g.b.front && wlib::window_surface(win) == 0) {
            g.b.front = nullptr;
            wlib::canvas_rebind(g.b.canvas, g.b.pixels, g.b.width, g.b.height, g.b.width);
        }
        return false;
    }
    u32* old_back = g.b.front ? g.b.pixels : nullptr;
    u32* back = zeroed_pixels(w, h);
    wlib::region_move(g.b.region, 0, 0, w, h);
    wlib::widget_set_pref_size(g.b.canvas, w, h);
    wlib::canvas_rebind(g.b.canvas, surface, w, h, w);
    if (back) {
        if (!bridge::bind_app_canvas(back, w, h)) {
            give_back(back);
            return false;
        }
        g.b.front = surface;
        g.b.pixels = back;
    } else {
        if (!bridge::bind_app_canvas(surface, w, h)) return false;
        g.b.front = nullptr;
        g.b.pixels = surface;
    }
    g.b.resized = 1;
    g.b.width = w;
    g.b.height = h;
    wlib::relayout_all();
    give_back(old_back);
    return true;
}

namespace {

// The rectangle cut to the canvas; false when nothing of it is marked.
bool mark_box(i64 x, i64 y, i64 w, i64 h, u64* x0, u64* y0, u64* x1, u64* y1) {
    if (!g.b.bound || !g.b.pixels || w <= 0 || h <= 0) return false;
    const i64 cw = i64(g.b.width), ch = i64(g.b.height);
    if (x < 0 || y < 0 || x >= cw || y >= ch) return false;
    *x0 = u64(x);
    *y0 = u64(y);
    *x1 = u64(w > cw - x ? cw : x + w);
    *y1 = u64(h > ch - y ? ch : y + h);
    return true;
}

constexpr u32 COLOUR_MASK = 0x00FFFFFFu;

} // namespace

void mark_rect(i64 x, i64 y, i64 w, i64 h) {
    u64 x0, y0, x1, y1;
    if (!mark_box(x, y, w, h, &x0, &y0, &x1, &y1)) return;
    for (u64 yy = y0; yy < y1; ++yy) {
        u32* row = g.b.pixels + yy * g.b.width;
        for (u64 xx = x0; xx < x1; ++xx)
            row[xx] = (row[xx] & COLOUR_MASK) | SERVER_MARK;
    }
}

void mark_text_edges(i64 x, i64 y, i64 w, i64 h) {
    u64 x0, y0, x1, y1;
    if (!mark_box(x, y, w, h, &x0, &y0, &x1, &y1)) return;
    const u64 cw = g.b.width, ch = g.b.height;
    u32* px = g.b.pixels;
    const u32 ground = px[y0 * cw + x0] & COLOUR_MASK;
    const i64 half = MARK_SQUARE / 2;
    for (u64 yy = y0; yy < y1; ++yy)
        for (u64 xx = x0; xx < x1; ++xx) {
            if ((px[yy * cw + xx] & COLOUR_MASK) == ground) continue;
            // Marking changes only top bytes, so later pixels still compare
            // by their colour.
            const u64 sy0 = yy >= u64(half) ? yy - half : 0, sx0 = xx >= u64(half) ? xx - half : 0;
            const u64 sy1 = yy + half + 1 < ch ? yy + half + 1 : ch,
                      sx1 = xx + half + 1 < cw ? xx + half + 1 : cw;
            for (u64 sy = sy0; sy < sy1; ++sy)
                for (u64 sx = sx0; sx < sx1; ++sx)
                    px[sy * cw + sx] = (px[sy * cw + sx] & COLOUR_MASK) | SERVER_MARK;
        }
}

// ---- accessors ----

u64 window_id() {
    return g.b.window;
}

u64 canvas_widget() {
    return g.b.canvas;
}

u64 width() {
    return g.b.width;
}

u64 height() {
    return g.b.height;
}

u32* pixels() {
    return g.b.pixels;
}

bool opened_with_layer() {
    return g.b.with_layer != 0;
}

u64 changed_words() {
    return g.changed_words;
}

bool windows_alive() {
    return wlib::windows_alive();
}

uictx::UiContext* ui_context() {
    return bridge::app_ui_context();
}

palette::Palette* palette() {
    return bridge::palette();
}

palette::Palette* palette_alias() {
    return bridge::palette();
}

u64 now_ms() {
    const std::int64_t ms = lx::monotonic_ms();
    return ms > 0 ? u64(ms) : 0;
}

void binding_save(AppBinding* out) {
    *out = g.b;
}

void binding_restore(const AppBinding* in) {
    g.b = *in;
    if (g.b.bound) (void)bridge::bind_app_canvas(g.b.pixels, g.b.width, g.b.height);
}

// ---- options ----

void set_double_buffered(bool on) {
    g.double_buffered = on;
}

void queue_drop(i64 x, i64 y) {
    g.drop = {true, x, y};
}

void set_clear_closure(ClearFn fn, void* closure) {
    g.clear_fn = fn;
    g.clear_closure = closure;
}

void reset() {
    for (u32* p : g.heap)
        std::free(p);
    g = fresh();
}

} // namespace app
