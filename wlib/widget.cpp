// The widget table, layout regions and placement.
//
// Placement rounds to a grid of 4 pixels: region corners and preferred
// sizes round up, the room a region offers rounds down.
#include "wlib/widget.h"

#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/window.h"
#include "wlib/wlib.h"

namespace wlib {
namespace {

// Keeps widget records and layout regions in one shared State. widget_create fills a record, ties
// it to the current window and region, and lets place_widget turn the region's cursor into the
// widget's box and move the cursor on. Because a box depends on what was placed before it, changes
// to regions or preferred sizes reach the boxes when relayout_all rewinds the regions and places
// the live widgets again. region_create makes its region current, so it comes before the widgets
// meant for it.
constexpr u64 GRID = 4;

struct State {
    u64 wd[MAXWD][D_FIELDS];
    u64 count;
    u64 regions[MAXREGION][REGION_WORDS];
    u64 region_count;
    u64 next_w, next_h; // preferred size of the next widget; 0 = none
    MeasureFn tabs_height;
    MeasureFn label_height;
};
static_assert(sizeof(State::wd) >= MAXWD * D_FIELDS * sizeof(u64), "widget table too small");

State g{};

const char* const TABLE_FULL = "wlib: WIDGETTAFEL VOLL -- MAXWD erreicht";

// The mask works because GRID is a power of two: 10 becomes 12, and 12 stays 12. The three largest
// u64 values round down instead, since the addition would wrap to 0.
u64 up4(u64 v) {
    return v > ~u64(0) - (GRID - 1) ? v & ~(GRID - 1) : (v + GRID - 1) & ~(GRID - 1);
}
u64 down4(u64 v) {
    return v & ~(GRID - 1);
}
// a - b, 0 when negative.
u64 less(u64 a, u64 b) {
    return a > b ? a - b : 0;
}

void restart(u64* r) {
    r[R_CURSOR_X] = r[R_X] + r[R_PAD];
    r[R_CURSOR_Y] = r[R_Y] + r[R_PAD];
    r[R_COLUMN] = 0;
    r[R_ROW_HEIGHT] = 0;
}

// One row of the theme's control height.
u64 default_tabs_height(u64, u64) {
    return theme::metric(theme::M_CTRL_H);
}
// One line of the UI font.
u64 default_label_height(u64, u64) {
    return line_height(u64(screen::ui_font_px()));
}

} // namespace

// ---- widgets -------------------------------------------------------------

u64 widget_create(u64 kind, u64 data, u64 w, u64 h, bool focusable) {
    if (g.count >= MAXWD) {
        trace_always(TABLE_FULL);
        return MAXWD;
    }
    u64 id = g.count++;
    u64* d = g.wd[id];
    // wd_set also accepts ids not created yet, so the slot may hold old words.
    for (u64 i = 0; i < D_FIELDS; ++i)
        d[i] = 0;
    d[D_KIND] = kind;
    d[D_DATA] = data;
    d[D_WINDOW] = current_window();
    d[D_REGION] = current_region();
    // A pending size beats w and h, each side on its own. It is used up here but survives a
    // creation refused by a full table.
    d[D_PREF_W] = g.next_w ? g.next_w : w;
    d[D_PREF_H] = g.next_h ? g.next_h : h;
    g.next_w = g.next_h = 0;
    d[D_FLAGS] = focusable ? u64(F_FOCUSABLE) : 0;
    // Placement reads the kind, region, preferred size and flags, so they are stored first. F_WRAP
    // cannot be set yet; a wrapping label gets its measured height at the next relayout.
    place_widget(id);
    // Focus words hold id + 1, so that 0 can mean no focus.
    if (focusable && win_get(d[D_WINDOW], W_FOCUS) == 0) win_set(d[D_WINDOW], W_FOCUS, id + 1);
    if (focus() == 0 && focusable) set_focus_holder(id + 1);
    return id;
}

u64 canvas_create(std::uint32_t* pixels, u64 w, u64 h) {
    u64 id = widget_create(K_CANVAS, reinterpret_cast<u64>(pixels), w, h, true);
    wd_set(id, D_CANVAS_W, w);
    wd_set(id, D_CANVAS_H, h);
    wd_set(id, D_CANVAS_STRIDE, w);
    return id;
}

void canvas_rebind(u64 id, std::uint32_t* pixels, u64 w, u64 h, u64 stride) {
    if (id >= g.count || g.wd[id][D_KIND] != K_CANVAS) return;
    g.wd[id][D_DATA] = reinterpret_cast<u64>(pixels);
    g.wd[id][D_CANVAS_W] = w;
    g.wd[id][D_CANVAS_H] = h;
    g.wd[id][D_CANVAS_STRIDE] = stride;
    invalidate_widget(id);
}

void set_next_widget_size(u64 w, u64 h) {
    g.next_w = w;
    g.next_h = h;
}

void widget_set_pref_size(u64 id, u64 w, u64 h) {
    if (id >= g.count) return;
    g.wd[id][D_PREF_W] = w;
    g.wd[id][D_PREF_H] = h;
}

u64 widget_count() {
    return g.count;
}

u64 wd_get(u64 id, u64 word) {
    return id < MAXWD && word < D_FIELDS ? g.wd[id][word] : 0;
}

void wd_set(u64 id, u64 word, u64 value) {
    if (id < MAXWD && word < D_FIELDS) g.wd[id][word] = value;
}

void widgets_kill_window(u64 slot) {
    for (u64 id = 0; id < g.count; ++id)
        if (g.wd[id][D_WINDOW] == slot) g.wd[id][D_FLAGS] |= F_DEAD;
}

// ---- regions -------------------------------------------------------------

u64 region_create(u64 window, u64 mode, u64 x, u64 y, u64 w, u64 h, u64 pad, u64 gap, u64 columns) {
    if (g.region_count >= MAXREGION) return MAXREGION;
    u64 index = g.region_count++;
    u64* r = g.regions[index];
    for (u64 i = 0; i < REGION_WORDS; ++i)
        r[i] = 0;
    r[R_MODE] = mode;
    r[R_PAD] = pad;
    r[R_GAP] = gap;
    r[R_COLUMNS] = columns;
    r[R_WINDOW] = window;
    // region_move accepts the index only once region_count is raised, and needs R_PAD because it
    // starts the cursor inside the padding.
    region_move(index, x, y, w, h);
    set_current_region(index);
    set_current_window(window);
    return index;
}

u64 region_create_column(u64 window, u64 x, u64 y, u64 w, u64 h, u64 pad, u64 gap) {
    return region_create(window, REGION_COLUMN, x, y, w, h, pad, gap, 1);
}

void region_clear_current() {
    set_current_region(NO_REGION);
}

void region_move(u64 region, u64 x, u64 y, u64 w, u64 h) {
    if (region >= g.region_count) return;
    u64* r = g.regions[region];
    r[R_X] = up4(x);
    r[R_Y] = up4(y);
    r[R_W] = w;
    r[R_H] = h;
    restart(r);
}

u64 region_count() {
    return g.region_count;
}

u64 region_get(u64 region, u64 word) {
    return region < MAXREGION && word < REGION_WORDS ? g.regions[region][word] : 0;
}

void region_set(u64 region, u64 word, u64 value) {
    if (region < MAXREGION && word < REGION_WORDS) g.regions[region][word] = value;
}

// ---- placement -----------------------------------------------------------

void place_widget(u64 id) {
    if (id >= g.count) return;
    u64* d = g.wd[id];
    if (d[D_REGION] >= MAXREGION) return;
    u64* r = g.regions[d[D_REGION]];
    const u64 pad = r[R_PAD], gap = r[R_GAP];
    const u64 inner_w = less(r[R_W], 2 * pad);
    const u64 pw = d[D_PREF_W], ph = d[D_PREF_H];
    const u64 base_h = ph ? up4(ph) : DEFAULT_WIDGET_H;
    d[D_X] = r[R_CURSOR_X];
    d[D_Y] = r[R_CURSOR_Y];
    if (r[R_MODE] == REGION_COLUMN) {
        // An inner width of 195 gives 192, of which a preferred width of 50 takes 52. Width is
        // settled before height because the measures need it; D_W still holds the old value while
        // they run.
        u64 width = down4(inner_w);
        if (pw != 0 && up4(pw) < width) width = up4(pw);
        u64 height = base_h;
        if (d[D_KIND] == K_TABS)
            height = up4(tabs_height_for(id, width));
        else if (d[D_KIND] == K_LABEL && (d[D_FLAGS] & F_WRAP))
            height = up4(label_pref_height(id, width));
        d[D_W] = width;
        d[D_H] = height;
        r[R_CURSOR_Y] += height + gap;
    } else if (r[R_MODE] == REGION_ROW) {
        // With x 0, width 200, pad 8 and gap 4, the first widget has 184 pixels of room; if it
        // takes 52, the cursor moves to 64 and 128 remain. Once the room is used up, widgets get
        // width 0.
        u64 room = down4(less(r[R_X] + r[R_W], pad + r[R_CURSOR_X]));
        u64 width = pw == 0 || up4(pw) > room ? room : up4(pw);
        u64 height = base_h;
        if (ph == 0) {
            u64 inner_h = down4(less(r[R_H], 2 * pad));
            height = inner_h > 0 ? inner_h : DEFAULT_WIDGET_H;
        }
        d[D_W] = width;
        d[D_H] = height;
        r[R_CURSOR_X] += width + gap;
    } else {
        const u64 columns = r[R_COLUMNS];
        u64 cell = DEFAULT_CELL_W;
        if (columns != 0) {
            // A row of n cells has n - 1 gaps, so one gap is added before dividing: inner width
            // 200, gap 8 and 3 columns give 208 / 3 = 69, less 8 is 61, rounded down to 60.
            cell = (inner_w + gap) / columns;
            if (cell > gap) cell -= gap;
            cell = down4(cell);
        }
        d[D_W] = cell;
        d[D_H] = base_h;
        if (base_h > r[R_ROW_HEIGHT]) r[R_ROW_HEIGHT] = base_h;
        r[R_COLUMN] += 1;
        // After the last column the cursor drops below the tallest cell of the row. With 0 columns
        // each widget ends its own row.
        if (r[R_COLUMN] < columns) {
            r[R_CURSOR_X] += cell + gap;
        } else {
            r[R_COLUMN] = 0;
            r[R_CURSOR_X] = r[R_X] + pad;
            r[R_CURSOR_Y] += r[R_ROW_HEIGHT] + gap;
            r[R_ROW_HEIGHT] = 0;
        }
    }
}

void relayout_all() {
    for (u64 i = 0; i < g.region_count; ++i) {
        u64* r = g.regions[i];
        // Width 0 stands for the window's width. The result is stored, so later relayouts keep it
        // until the width is set to 0 again.
        if (r[R_W] == 0) r[R_W] = window_width(r[R_WINDOW]);
        restart(r);
    }
    for (u64 id = 0; id < g.count; ++id)
        if (!(g.wd[id][D_FLAGS] & F_DEAD)) place_widget(id);
}

void set_tabs_height_for(MeasureFn fn) {
    g.tabs_height = fn;
}
void set_label_pref_height(MeasureFn fn) {
    g.label_height = fn;
}
u64 tabs_height_for(u64 id, u64 width) {
    return (g.tabs_height ? g.tabs_height : default_tabs_height)(id, width);
}
u64 label_pref_height(u64 id, u64 width) {
    return (g.label_height ? g.label_height : default_label_height)(id, width);
}

// The installed measures outlive the reset, while a pending next size is dropped with the tables.
void widget_reset() {
    MeasureFn tabs = g.tabs_height, label = g.label_height;
    g = State{};
    g.tabs_height = tabs;
    g.label_height = label;
}

} // namespace wlib
