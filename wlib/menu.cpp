// The popup menu window.
#include "wlib/menu.h"

#include <algorithm>

#include "runtime/kcall.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "wlib/anim.h"
#include "wlib/draw.h"
#include "wlib/kinds.h"
#include "wlib/repaint.h"
#include "wlib/wlib.h"

namespace wlib {
namespace {

struct State {
    u64 window;   // MAXWIN = no menu
    u64 result;   // MENU_PENDING, MENU_CANCELLED or the chosen row
    bool hovered; // the highlighted row is the pointer's, not the keys'
};

constexpr State fresh() {
    return State{MAXWIN, MENU_PENDING, false};
}

constinit State g = fresh();

u64 ui_px() {
    return u64(screen::ui_font_px());
}

u32 slot_colour(int slot) {
    return u32(theme::colour(slot));
}

u64 screen_size(i64 v) {
    return v > 0 ? u64(v) : 0;
}

void damage_menu() {
    invalidate_window(g.window);
}

// A window's position travels to the server as a signed 16-bit half of a
// packed word; a monitor's side is read as a plain number.
constexpr i64 POS_MIN = -32768, POS_MAX = 32767, SIDE_MAX = 65535;

// A position is taken as it comes (left of or above the primary monitor it
// is negative), within what the server takes.
bool coord_ok(i64 v) {
    return v >= POS_MIN && v <= POS_MAX;
}

bool side_ok(i64 v) {
    return !kcall::is_error(v) && v > 0 && v <= SIDE_MAX;
}

struct Area {
    i64 x, y, w, h;
};

// The monitor that holds the point, or the screen from its origin when
// none does: a menu opens on the monitor it was asked on, which may lie
// left of or above the primary one.
Area monitor_at(i64 x, i64 y) {
    const i64 n = screen::monitor_count();
    for (i64 m = 0; m < n; ++m) {
        if (!screen::monitor_connected(m)) continue;
        const i64 mx = screen::monitor_field(m, 0), my = screen::monitor_field(m, 1);
        const i64 mw = screen::monitor_field(m, 2), mh = screen::monitor_field(m, 3);
        if (!coord_ok(mx) || !coord_ok(my) || !side_ok(mw) || !side_ok(mh)) continue;
        if (x >= mx && x < mx + mw && y >= my && y < my + mh) return {mx, my, mw, mh};
    }
    return {0, 0, i64(screen_size(screen::width())), i64(screen_size(screen::height()))};
}

// Pulls the window up into the work area when it would reach into a strip
// at the work area's bottom: above the caller's point when it fits there,
// else against the work area's bottom, else at its top. The server reports
// one work area, on the monitor whose strips it leaves out: a strip counts
// only there, so a menu on another monitor (m) stays beside its point.
void fit_work_area(u64 slot, i64 asked_y, const Area& m) {
    const u64 id = window_server_id(slot);
    if (id == 0) return;
    i64 wx = wm::work_x(id), wy = wm::work_y(id), ww = wm::work_w(id), wh = wm::work_h(id);
    if (kcall::is_error(wx) || kcall::is_error(wy) || kcall::is_error(ww) || kcall::is_error(wh)) return;
    if (wy < 0 || wh <= 0 || ww <= 0) return;
    // Not on the menu's monitor: none of its strips is there.
    if (wx >= m.x + m.w || wx + ww <= m.x || wy >= m.y + m.h || wy + wh <= m.y) return;
    const i64 bottom = wy + wh;
    // A work area reaching past the monitor is no work area to fit into.
    if (bottom > m.y + m.h) return;
    const i64 y = i64(win_get(slot, W_Y)), need = i64(win_get(slot, W_HEIGHT) + MENU_WORK_GAP);
    if (y + need <= bottom) return;
    i64 ny = asked_y > need ? asked_y - need : 0;
    if (ny + need > bottom) ny = bottom > need ? bottom - need : wy;
    if (ny == y) return;
    win_set(slot, W_Y, u64(ny));
    wm::move(id, i64(win_get(slot, W_X)), ny);
}

} // namespace

u64 menu_row_pitch() {
    return row_height() + MENU_ROW_EXTRA;
}

u64 menu_width_for(const char* items, u64 count) {
    u64 widest = 0;
    const char* p = items;
    for (u64 i = 0; p && *p && i < count; ++i) {
        u64 n = line_len(p);
        u64 w = text_width(FONT_UI, ui_px(), p, n);
        if (w > widest) widest = w;
        p += n;
        if (*p == '\n') ++p;
    }
    u64 w = widest + MENU_PAD_W;
    if (w < MENU_MIN_W) w = MENU_MIN_W;
    // The menu is never wider than the screen: its bands stay inside the
    // paint strip's rows.
    u64 sw = screen_size(screen::width());
    if (sw != 0 && w > sw) w = sw;
    return w;
}

u64 menu_height_for(u64 count) {
    unsigned __int128 h = (unsigned __int128)count * menu_row_pitch() + MENU_PAD_H;
    return h > ~u64(0) ? ~u64(0) : u64(h);
}

u64 menu_open(u64 owner, i64 x, i64 y, const char* items, u64 count) {
    // A menu the server closed stays recorded until menu_close.
    if (g.window < MAXWIN) return MAXWIN;
    if (!coord_ok(x) || !coord_ok(y)) return MAXWIN;
    const u64 w = menu_width_for(items, count), h = menu_height_for(count);
    if (h > u64(SIDE_MAX)) return MAXWIN;
    const Area a = monitor_at(x, y);
    const i64 asked_y = y, wi = i64(w), hi = i64(h), gap = i64(MENU_SCREEN_GAP);
    if (y + hi + gap > a.y + a.h) y = std::max(a.y, y - (hi + gap));
    if (x + wi + gap > a.x + a.w) x = std::max(a.x, a.x + a.w - (wi + gap));
    // The menu never gets a shared buffer: it is painted through the strip.
    const bool shared = shared_surfaces();
    set_shared_surfaces(false);
    const u64 slot = window_create(u64(x), u64(y), w, h, MENU_TITLE, WIN_MENU);
    set_shared_surfaces(shared);
    if (slot >= MAXWIN) return MAXWIN;
    const u64 id = window_server_id(slot);
    // Refused attributes leave a menu that still works.
    wm::set_attr(id, wm::ATTR_FRAME, 0);
    wm::set_attr(id, wm::ATTR_LAYER, wm::LAYER_MENU);
    wm::set_attr(id, wm::ATTR_TAKES_KEYS, 1);
    fit_work_area(slot, asked_y, a);
    trace_window(slot);
    anim_start(ANIM_MENU_OPEN, slot, MAXWD, 0, 1);
    win_set(slot, W_MENU_ITEMS, reinterpret_cast<u64>(items));
    win_set(slot, W_MENU_COUNT, count);
    win_set(slot, W_MENU_ROW, 0);
    win_set(slot, W_OWNER, owner);
    g.window = slot;
    g.result = MENU_PENDING;
    damage_menu();
    return slot;
}

u64 menu_result() {
    return g.result;
}

void menu_close() {
    if (g.window >= MAXWIN) return;
    window_destroy(g.window);
    window_give_back(g.window);
    g.window = MAXWIN;
}

u64 menu_window() {
    return g.window;
}

void menu_set_result(u64 result) {
    g.result = result;
}

// ---- input -----------------------------------------------------------------

bool menu_key(u64 key) {
    if (g.window >= MAXWIN) return false;
    const u64 slot = g.window, row = win_get(slot, W_MENU_ROW), count = win_get(slot, W_MENU_COUNT);
    const u64 owner = win_get(slot, W_OWNER);
    switch (key) {
    case KEY_DOWN:
        g.hovered = false;
        if (row < count) {
            win_set(slot, W_MENU_ROW, row + 1);
            damage_menu();
        }
        break;
    case KEY_UP:
        g.hovered = false;
        if (row > 1) {
            win_set(slot, W_MENU_ROW, row - 1);
            damage_menu();
        }
        break;
    case KEY_ENTER:
        if (row != 0) post_result(owner, RESULT_MENU, row - 1, slot);
        break;
    case KEY_ESCAPE:
        win_set(slot, W_MENU_ROW, 0);
        post_result(owner, RESULT_MENU, MENU_CANCELLED, slot);
        break;
    default:
        break;
    }
    return true;
}

void menu_press(u64 x, u64 y) {
    (void)x; // any x inside the window counts
    if (g.window >= MAXWIN || hit_test_off() || y < MENU_TOP) return;
    const u64 slot = g.window, row = (y - MENU_TOP) / menu_row_pitch();
    if (row >= win_get(slot, W_MENU_COUNT)) return;
    win_set(slot, W_MENU_ROW, row + 1);
    post_result(win_get(slot, W_OWNER), RESULT_MENU, row, slot);
}

void menu_motion(u64 x, u64 y) {
    (void)x;
    if (g.window >= MAXWIN || y < MENU_TOP) return;
    const u64 slot = g.window, row = (y - MENU_TOP) / menu_row_pitch();
    if (row >= win_get(slot, W_MENU_COUNT)) return;
    g.hovered = true;
    if (win_get(slot, W_MENU_ROW) == row + 1) return;
    win_set(slot, W_MENU_ROW, row + 1);
    damage_menu();
}

void menu_pointer_at(i64 x, i64 y) {
    if (g.window >= MAXWIN || !g.hovered) return;
    const u64 slot = g.window;
    // Stored as the bits of a signed position: left of or above the
    // primary monitor it is negative.
    const i64 wx = i64(win_get(slot, W_X)), wy = i64(win_get(slot, W_Y));
    const i64 ww = i64(window_width(slot)), wh = i64(window_height(slot));
    if (x >= wx && x < wx + ww && y >= wy && y < wy + wh) return;
    g.hovered = false;
    if (win_get(slot, W_MENU_ROW) == 0) return;
    win_set(slot, W_MENU_ROW, 0);
    damage_menu();
    // Painted at once: the owner looks once a turn, after its frame, whose
    // repaint would otherwise leave the row lit on screen until the next.
    paint_window(slot);
}

// ---- paint -------------------------------------------------------------------

void menu_paint(u64 slot) {
    const Bridge& b = bridge();
    const u64 w = window_width(slot), h = window_height(slot), pitch = menu_row_pitch();
    const u32 menu_bg = slot_colour(theme::MENU_BG), accent = slot_colour(theme::ACCENT);
    // The face fills its window, in every shape: the window server shows a
    // window opaque and whole, so corners cut off a rounded face would show
    // a square of the window's own colour around it, never what lies
    // behind. The accent border runs along the window's edge.
    b.fill_rect(0, 0, w, h, menu_bg);
    const char* p = reinterpret_cast<const char*>(win_get(slot, W_MENU_ITEMS));
    const u64 count = win_get(slot, W_MENU_COUNT), highlighted = win_get(slot, W_MENU_ROW);
    const u64 band_top = u64(screen::clip_y0() > 0 ? screen::clip_y0() : 0);
    const u64 band_end = u64(screen::clip_y1() > 0 ? screen::clip_y1() : 0);
    const u64 px = ui_px();
    for (u64 i = 0; p && *p && i < count; ++i) {
        const u64 n = line_len(p), top = i * pitch + MENU_TOP;
        if (top >= band_end) break; // rows below the band
        if (top + pitch > band_top) {
            u32 ink = slot_colour(theme::WINDOW_TEXT);
            if (highlighted == i + 1) {
                u64 pw = sat_sub(w, 2);
                u64 r = role_radius(ROLE_MENU, RADIUS_INPUT, pw, pitch);
                u32 sel = slot_colour(theme::SELECT_BG);
                if (!b.fill_panel(1, top, pw, pitch, r, sel, 0, 0))
                    b.fill_round_rect(1, top, pw, pitch, r, sel);
                ink = u32(theme::text_on_select());
            }
            // A right-to-left entry starts at the right, as far in.
            u64 tx = MENU_TEXT_X;
            if (text_reads_rtl(FONT_UI, px, p, n)) {
                const u64 tw = text_width(FONT_UI, px, p, n);
                tx = w > MENU_TEXT_X + tw ? w - MENU_TEXT_X - tw : 0;
            }
            text_draw(FONT_UI, px, tx, text_baseline_in(top, pitch), p, n, ink);
        }
        p += n;
        if (*p == '\n') ++p;
    }
    b.rect_outline(0, 0, w, h, accent);
}

void menu_reset() {
    g = fresh();
}

} // namespace wlib
