// The drag ghost window and the drop target.
#include "sys/utf8.h"
#include "sys/wm.h"
#include "wlib/widgets.h"
#include "wlib/widgets_internal.h"

namespace wlib {

using namespace wstate;

namespace {

// The ghost's outline.
constexpr u64 GHOST_BORDER = 1;

} // namespace

void set_drag_and_drop(bool on) {
    g.dnd = on;
}

bool drag_and_drop() {
    return g.dnd;
}

// Copies the text of a dragged row into g.drag_text and returns that buffer. The next call
// overwrites it. Null means a bad index or no such line.
const char* drag_text(u64 widget, u64 row) {
    if (widget >= MAXWD || row >= MAXWD) return nullptr;
    const u64 item = wd_get(widget, D_KIND) == K_TABLE ? row + 1 : row;
    const char* line = list_line(text_of(widget), item);
    if (!line) return nullptr;
    const u64 n = line_len(line);
    u64 k = cell_len(line, n);
    // Cut to the buffer, before a character that does not fit whole.
    if (k > GHOST_TEXT_MAX) {
        k = GHOST_TEXT_MAX;
        // If a three-byte character starts one byte before the limit, line[k] is a continuation
        // byte; k steps back once to the lead byte and the whole character is left out.
        while (k > 0 && utf8::is_continuation(std::uint8_t(line[k])))
            --k;
    }
    for (u64 i = 0; i < k; ++i)
        g.drag_text[i] = line[i];
    g.drag_text[k] = 0;
    return g.drag_text;
}

u64 ghost_width(const char* text) {
    if (!text) return GHOST_NO_TEXT_W;
    const u64 w = text_width(FONT_UI, ui_px(), text, c_len(text)) + 2 * GHOST_PAD;
    return min2(max2(w, GHOST_MIN_W), GHOST_MAX_W);
}

// Returns the slot of the new window, or MAXWIN if none could be opened.
u64 ghost_window_create(u64 x, u64 y, u64 w, u64 h) {
    // The ghost is painted through the strip: no shared buffer. Opening it
    // leaves the window that new widgets go into as it was.
    const bool shared = shared_surfaces();
    const u64 current = current_window();
    set_shared_surfaces(false);
    const u64 slot = window_create(x, y, w, h, "", WIN_GHOST);
    // Both settings are put back before the slot is checked, so a failed opening restores them
    // too.
    set_shared_surfaces(shared);
    set_current_window(current);
    if (slot >= MAXWIN) return MAXWIN;
    const u64 id = window_server_id(slot);
    wm::set_attr(id, wm::ATTR_FRAME, 0);
    wm::set_attr(id, wm::ATTR_LAYER, wm::LAYER_GHOST);
    invalidate_window(slot);
    return slot;
}

// Keeps the pointer, not a copy, so the text must stay valid until ghost_close. While a ghost is
// open, further calls do nothing.
void ghost_open(const char* text, u64 sx, u64 sy) {
    if (g.ghost != 0) return;
    const u64 w = ghost_width(text), h = row_height() + GHOST_EXTRA_H;
    const u64 slot = ghost_window_create(sx + GHOST_OFFSET, sy + GHOST_OFFSET, w, h);
    if (slot >= MAXWIN) return;
    // Held as slot + 1 so that 0 can mean no ghost. The text is set before paint_window because
    // paint_ghost reads it.
    g.ghost = slot + 1;
    g.ghost_text = text;
    g.ghost_w = w;
    g.ghost_h = h;
    ++g.ghosts;
    invalidate_window(slot);
    paint_window(slot);
}

void ghost_move(u64 sx, u64 sy) {
    if (g.ghost == 0) return;
    const u64 slot = g.ghost - 1, x = sx + GHOST_OFFSET, y = sy + GHOST_OFFSET;
    // The window server and the library each keep a position, so both are updated.
    wm::move(window_server_id(slot), i64(x), i64(y));
    win_set(slot, W_X, x);
    win_set(slot, W_Y, y);
    invalidate_window(slot);
    paint_window(slot);
}

void ghost_close() {
    if (g.ghost == 0) return;
    const u64 slot = g.ghost - 1;
    // The state is cleared first, so ghost_window() already reports none while the window is being
    // destroyed.
    g.ghost = 0;
    g.ghost_text = nullptr;
    ghost_window_destroy(slot);
}

void ghost_window_destroy(u64 slot) {
    if (slot >= MAXWIN) return;
    window_destroy(slot);
    window_give_back(slot);
}

// Coordinates start at 0 because the ghost fills its own window.
void paint_ghost(u64 slot) {
    const Bridge& b = bridge();
    const u64 w = window_width(slot), h = window_height(slot);
    b.fill_panel_square(0, 0, w, h, slot_colour(theme::MENU_BG));
    b.stroke_round_rect(0, 0, w, h, 0, GHOST_BORDER, slot_colour(theme::ACCENT));
    if (!g.ghost_text) return;
    draw_text_aligned(FONT_UI, ui_px(), GHOST_PAD, text_baseline_in(0, h), sat_sub(w, 2 * GHOST_PAD),
                      g.ghost_text, c_len(g.ghost_text), slot_colour(theme::WINDOW_TEXT), ALIGN_LEFT);
}

u64 ghost_window() {
    return g.ghost == 0 ? MAXWIN : g.ghost - 1;
}

u64 drop_highlight() {
    return g.highlight == 0 ? MAXWD : g.highlight - 1;
}

void set_drop_highlight(u64 widget) {
    // Held as widget + 1, with 0 for none; any index from MAXWD up clears the highlight. Both the
    // old and the new target are invalidated, so no stale mark stays behind.
    const u64 now = widget < MAXWD ? widget + 1 : 0;
    if (now == g.highlight) return;
    if (g.highlight != 0) invalidate_widget(g.highlight - 1);
    g.highlight = now;
    if (now != 0) invalidate_widget(widget);
}

u64 drop_x() {
    return g.drop_x;
}
u64 drop_y() {
    return g.drop_y;
}
u64 drags_started() {
    return g.drags;
}
u64 ghosts_opened() {
    return g.ghosts;
}
u64 drops_reported() {
    return g.drops;
}

} // namespace wlib
