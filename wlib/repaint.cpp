// Window repaint and present.
#include "wlib/repaint.h"

#include "runtime/kcall.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "wlib/draw.h"
#include "wlib/kinds.h"
#include "wlib/menu.h"
#include "wlib/wlib.h"

namespace wlib {
namespace {

u64 no_highlight() {
    return MAXWD;
}
u64 no_ghost() {
    return MAXWIN;
}
void paint_nothing(u64) {}

constexpr DragPaint NO_DRAG = {no_highlight, no_ghost, paint_nothing};

struct State {
    WidgetPainter painters[PAINTER_KINDS];
    DragPaint drag;
};

constinit State g{{}, NO_DRAG};

u64 min2(u64 a, u64 b) {
    return a < b ? a : b;
}
u64 max2(u64 a, u64 b) {
    return a > b ? a : b;
}
// a + b, held at the top instead of wrapping.
u64 sat_add(u64 a, u64 b) {
    return a > ~u64(0) - b ? ~u64(0) : a + b;
}
u64 non_negative(i64 v) {
    return v > 0 ? u64(v) : 0;
}

bool dragging() {
    return g.drag.drop_highlight() != MAXWD || g.drag.ghost_window() != MAXWIN;
}

bool live(u64 slot) {
    return window_server_id(slot) != 0;
}

// Rows of the window's shared buffer at the window's width: after a resize
// the width is new before the buffer is, so the buffer may hold fewer rows
// than the window has.
u64 surface_rows(u64 slot) {
    u64 w = window_width(slot);
    return w == 0 ? 0 : win_get(slot, W_SURFACE_BYTES) / 4 / w;
}

u32 background(u64 slot) {
    switch (win_get(slot, W_TYPE)) {
    case WIN_DIALOG:
        return u32(theme::colour(theme::DIALOG_BG));
    case WIN_MENU:
    case WIN_GHOST:
        return u32(theme::colour(theme::MENU_BG));
    default:
        return u32(theme::colour(theme::WINDOW_BG));
    }
}

// Copies the canvas's pixel words into the strip, as they are, within its
// box, the clip and the strip; a canvas over its window's shared buffer
// reads no further than the buffer goes.
void canvas_copy(u64 id) {
    const auto* pixels = reinterpret_cast<const u32*>(wd_get(id, D_DATA));
    u32* strip = screen::strip_pixels();
    if (!pixels || !strip) return;
    const u64 bx = wd_get(id, D_X), by = wd_get(id, D_Y);
    const u64 cw = wd_get(id, D_CANVAS_W), ch = wd_get(id, D_CANVAS_H), stride = wd_get(id, D_CANVAS_STRIDE);
    const u64 sstride = non_negative(screen::strip_stride()),
              origin = non_negative(screen::strip_origin_row());
    const u64 srows = non_negative(screen::strip_rows());
    u64 x0 = max2(bx, non_negative(screen::clip_x0()));
    u64 x1 = min2(sat_add(bx, min2(cw, wd_get(id, D_W))), non_negative(screen::clip_x1()));
    u64 y0 = max2(by, non_negative(screen::clip_y0()));
    u64 y1 = min2(sat_add(by, min2(ch, wd_get(id, D_H))), non_negative(screen::clip_y1()));
    x1 = min2(x1, sstride);
    y0 = max2(y0, origin);
    y1 = min2(y1, sat_add(origin, srows));
    if (x0 >= x1 || y0 >= y1) return;
    const u64 slot = wd_get(id, D_WINDOW);
    const u64 surface = win_get(slot, W_SURFACE);
    const bool in_surface = surface != 0 && reinterpret_cast<u64>(pixels) == surface;
    const u64 surface_words = win_get(slot, W_SURFACE_BYTES) / 4;
    for (u64 r = y0; r < y1; ++r) {
        const u64 first = (r - by) * stride + (x0 - bx);
        u64 n = x1 - x0;
        if (in_surface) {
            if (first >= surface_words) break;
            n = min2(n, surface_words - first);
        }
        u32* out = strip + (r - origin) * sstride + x0;
        const u32* in = pixels + first;
        for (u64 i = 0; i < n; ++i)
            out[i] = in[i];
    }
}

// One band of a window: background, then its content, then present.
void paint_band(u64 slot, u64 x0, u64 x1, u64 y, u64 e) {
    screen::set_strip_origin_row(i64(y));
    screen::set_clip(i64(x0), i64(y), i64(x1), i64(e));
    bridge().fill_rect(x0, y, x1 - x0, e - y, background(slot));
    if (win_get(slot, W_TYPE) == WIN_MENU) {
        menu_paint(slot);
    } else if (slot == g.drag.ghost_window()) {
        g.drag.paint_ghost(slot);
    } else {
        for (u64 id = 0; id < widget_count(); ++id) {
            if (wd_get(id, D_WINDOW) != slot) continue;
            const u64 top = wd_get(id, D_Y), bottom = sat_add(top, wd_get(id, D_H));
            if (top < e && bottom > y) paint_widget(id);
        }
    }
    screen::present_rect(window_server_id(slot), i64(x0), i64(y), i64(x1 - x0), i64(e - y));
}

// Band by band through the strip; the band never reaches past the strip's
// width.
u64 paint_bands(u64 slot, u64 x0, u64 y0, u64 x1, u64 y1) {
    const u64 rows = non_negative(screen::strip_rows());
    if (!screen::strip_pixels() || rows == 0) return 0;
    x1 = min2(x1, non_negative(screen::strip_stride()));
    if (x0 >= x1) return 0;
    u64 sum = 0;
    for (u64 y = y0; y < y1;) {
        const u64 e = min2(sat_add(y, rows), y1);
        paint_band(slot, x0, x1, y, e);
        sum += (x1 - x0) * (e - y);
        y = e;
    }
    return sum;
}

u64 paint_live_windows() {
    u64 sum = 0;
    for (u64 slot = 0; slot < window_count(); ++slot)
        if (live(slot)) sum += paint_window(slot);
    return sum;
}

} // namespace

u64 paint_timed() {
    return paint_windows();
}

u64 paint_windows() {
    radius_trace_reset();
    theme::palette_use_begin();
    u64 sum = paint_live_windows();
    if (theme::palette_use_end()) {
        // What was drawn mixed nothing, yet it is of the old palette.
        theme::palette_use_begin();
        for (u64 slot = 0; slot < window_count(); ++slot)
            invalidate_window(slot);
        sum += paint_live_windows();
        theme::palette_use_end();
    }
    return sum;
}

u64 paint_window(u64 slot) {
    if (!live(slot)) return 0;
    window_refresh_position(slot);
    DamageRect rects[DAMAGE_RECTS];
    const u64 n = min2(win_get(slot, W_DAMAGE_COUNT), DAMAGE_RECTS);
    for (u64 i = 0; i < n; ++i)
        rects[i] = damage_rect(slot, i);
    win_set(slot, W_DAMAGE_COUNT, 0);
    u64 sum = 0;
    for (u64 i = 0; i < n; ++i)
        sum += paint_damage_rect(slot, rects[i].x0, rects[i].y0, rects[i].x1, rects[i].y1);
    return sum;
}

u64 paint_damage_rect(u64 slot, u64 x0, u64 y0, u64 x1, u64 y1) {
    if (x0 >= x1 || y0 >= y1 || !live(slot)) return 0;
    const u64 w = x1 - x0;
    if (window_surface(slot) != 0 && win_get(slot, W_TYPE) != WIN_MENU && !dragging()) {
        // Only what the buffer holds is announced; rows past it go the
        // strip's way.
        const u64 held = min2(y1, surface_rows(slot));
        if (y0 >= held) return paint_bands(slot, x0, y0, x1, y1);
        i64 r = wm::surface_commit(window_server_id(slot), i64(x0), i64(y0), i64(w), i64(held - y0));
        if (!kcall::is_error(r)) return w * (held - y0) + paint_bands(slot, x0, held, x1, y1);
    }
    return paint_bands(slot, x0, y0, x1, y1);
}

void paint_widget(u64 id) {
    if (id >= widget_count() || (wd_get(id, D_FLAGS) & F_DEAD)) return;
    const u64 kind = wd_get(id, D_KIND);
    if (kind == K_SCROLLBAR) {
        paint_scrollbar(wd_get(id, D_X), wd_get(id, D_Y), wd_get(id, D_H), wd_get(id, D_VALUE),
                        wd_get(id, D_SB_VISIBLE), wd_get(id, D_SB_TOTAL));
    } else if (kind == K_CANVAS) {
        canvas_copy(id);
    } else if (kind < PAINTER_KINDS && g.painters[kind]) {
        g.painters[kind](id);
    }
    if (id == g.drag.drop_highlight()) {
        const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
        const u32 accent = u32(theme::colour(theme::ACCENT));
        // The canvas declines a box that starts above the band; the
        // outline still shows in every band the widget meets.
        if (!bridge().stroke_round_rect(x, y, w, h, 0, DROP_OUTLINE, accent))
            soft_round_ring(x, y, w, h, 0, DROP_OUTLINE, accent);
    }
}

u64 paint_all_now() {
    for (u64 slot = 0; slot < window_count(); ++slot)
        invalidate_window(slot);
    return paint_timed();
}

bool set_widget_painter(u64 kind, WidgetPainter fn) {
    if (kind >= PAINTER_KINDS || kind == K_CANVAS || kind == K_SCROLLBAR) {
        trace_always("wlib: no painter can be registered for this widget kind");
        return false;
    }
    if (fn && g.painters[kind] && g.painters[kind] != fn) {
        trace_always("wlib: a painter for this widget kind is registered already");
        return false;
    }
    g.painters[kind] = fn;
    return true;
}

void set_drag_paint(const DragPaint* calls) {
    g.drag = NO_DRAG;
    if (!calls) return;
    if (calls->drop_highlight) g.drag.drop_highlight = calls->drop_highlight;
    if (calls->ghost_window) g.drag.ghost_window = calls->ghost_window;
    if (calls->paint_ghost) g.drag.paint_ghost = calls->paint_ghost;
}

void repaint_reset() {
    g = State{{}, NO_DRAG};
}

} // namespace wlib
