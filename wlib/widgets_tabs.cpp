// Tabs, the menu bar, the choice, separators and cards.
#include "wlib/widgets.h"
#include "wlib/widgets_internal.h"

namespace wlib {

using namespace wstate;

namespace {

// A tab is its title's width plus this; a shrunk tab keeps at least
// TAB_MIN; its title is shortened to the tab less TAB_TITLE_PAD.
constexpr u64 TAB_PAD = 20, TAB_MIN = 24, TAB_TITLE_PAD = 8;
// Two rows of tabs are a line of text plus this, on the placement grid.
constexpr u64 TAB_ROW_EXTRA = 4, GRID = 4;
// The factors of a tab strip's cache key.
constexpr u64 KEY_WIDTH = 7919, KEY_FONT = 104729, KEY_LENGTH = 131;
// The choice's drop-down mark: MARK_ROWS lines, the first MARK_W wide,
// MARK_FROM_RIGHT from the box's right edge.
constexpr u64 MARK_ROWS = 5, MARK_W = 10, MARK_FROM_RIGHT = 16, MARK_ABOVE = 2;
// A card is drawn from this size; flat themes (no panel radius, dividers
// of at least FLAT_DIVIDER per cent) draw none.
constexpr u64 CARD_MIN = 8, FLAT_DIVIDER = 50;

// Adding GRID - 1 before the division leaves an exact multiple alone: 20 stays 20, 21 becomes 24,
// and 0 stays 0.
u64 up_to_grid(u64 v) {
    return (v + GRID - 1) / GRID * GRID;
}

} // namespace

// ---- tab layout ---------------------------------------------------------------------

void tabs_measure(u64 widget) {
    // Fills g.tabs, one cache shared by every tab strip. Measuring another strip overwrites it, so
    // the functions below call this before they read widths, total or count.
    const char* text = text_of(widget);
    const u64 px = ui_px();
    // The key changes with the text's address or length, the strip's width, the font size and the
    // widget, so a change in one of them brings a new measurement.
    const u64 key = reinterpret_cast<u64>(text) ^ (wd_get(widget, D_W) * KEY_WIDTH) ^ (px * KEY_FONT) ^
                    (c_len(text) * KEY_LENGTH) ^ (widget + 1);
    // A key of 0 never counts as a hit; a strip that happens to hash to 0 is measured on every
    // call.
    if (key != 0 && key == g.tabs.key) return;
    g.tabs.key = key;
    g.tabs.total = g.tabs.count = 0;
    // Counts real measurements only, since a cache hit has already returned.
    ++g.tabs_measured;
    // Runs through all MAX_TABS entries instead of stopping after the last title, so widths left
    // by a longer strip are reset to 0.
    for (u64 i = 0; i < MAX_TABS; ++i) {
        const char* line = list_line(text, i);
        // A title 60 wide makes a tab of 80. A missing line gets 0, which tab_width takes to mean
        // that there is no tab.
        g.tabs.widths[i] = line ? text_width(FONT_UI, px, line, line_len(line)) + TAB_PAD : 0;
        g.tabs.total += g.tabs.widths[i];
        g.tabs.count += line != nullptr;
    }
}

u64 tabs_measured() {
    return g.tabs_measured;
}

u64 tab_natural_width(u64 widget, u64 i) {
    tabs_measure(widget);
    return i < MAX_TABS ? g.tabs.widths[i] : 0;
}

u64 tabs_total_width(u64 widget) {
    tabs_measure(widget);
    return g.tabs.total;
}

u64 tab_count(u64 widget) {
    tabs_measure(widget);
    return g.tabs.count;
}

u64 tab_rows_for(u64 widget, u64 avail) {
    tabs_measure(widget);
    // A second row needs both an overflow and two tabs to share out: a total of 500 in 400 gives
    // two rows, but a single tab of 500 stays in one row and is shrunk by tab_width. A width of 0
    // always gives one row.
    return avail != 0 && g.tabs.total > avail && g.tabs.count >= 2 ? 2 : 1;
}

u64 tab_rows(u64 widget) {
    return tab_rows_for(widget, wd_get(widget, D_W));
}

u64 tab_split(u64 widget) {
    tabs_measure(widget);
    const u64 count = g.tabs.count;
    // With no tab or one tab the split lies past the last tab, so nothing falls into a second row.
    if (count < 2) return count;
    u64 sum = 0;
    // Finds the index that starts the second row: the first row takes tabs until it holds at least
    // half the total. Widths 100, 60, 40 and 80 total 280; the sum reaches 160 at index 1, so the
    // split is 2 and the rows are 160 and 120 wide.
    for (u64 i = 0; i < MAX_TABS; ++i) {
        sum += g.tabs.widths[i];
        // The cap at count - 1 leaves a tab for the second row even when the last one is what
        // reaches the half: widths 40 and 200 split at 1, not 2.
        if (2 * sum >= g.tabs.total) return min2(i + 1, count - 1);
    }
    return count - 1;
}

u64 tab_row_of(u64 widget, u64 i) {
    // Uses the width stored in the widget, so the same tab can change rows when the strip is
    // resized.
    return tab_rows(widget) == 2 && i >= tab_split(widget) ? 1 : 0;
}

u64 tab_row_first(u64 widget, u64 r) {
    return r == 0 ? 0 : tab_split(widget);
}

u64 tab_row_width(u64 widget, u64 r) {
    u64 sum = 0;
    // Indexes past the last title still count as part of the last row, but they add 0 to the sum.
    for (u64 i = tab_row_first(widget, r); i < MAX_TABS && tab_row_of(widget, i) == r; ++i)
        sum += tab_natural_width(widget, i);
    return sum;
}

u64 tab_width(u64 widget, u64 i) {
    const u64 natural = tab_natural_width(widget, i);
    if (natural == 0) return 0;
    // Shrinking is worked out for each row on its own, so a crowded row does not narrow the tabs
    // of the other.
    const u64 w = wd_get(widget, D_W), row = tab_row_width(widget, tab_row_of(widget, i));
    if (row == 0 || row <= w) return natural;
    // In a strip 200 wide, a tab of 100 in a row that sums to 400 gets 50. A tab of 40 would get
    // 20 and is raised to TAB_MIN, 24.
    return max2(mul_div(natural, w, row), TAB_MIN);
}

u64 tab_row_height_for(u64 widget, u64 avail) {
    if (tab_rows_for(widget, avail) == 1) return theme::metric(theme::M_CTRL_H);
    // Rows of a two-row strip are set by the text, not by the control height: a line height of 17
    // gives 21, rounded up to 24.
    return up_to_grid(line_height(ui_px()) + TAB_ROW_EXTRA);
}

u64 tab_row_height(u64 widget) {
    return tab_row_height_for(widget, wd_get(widget, D_W));
}

u64 measure_tabs_height(u64 widget, u64 avail) {
    // Works from a proposed width, so layout can ask for the height before it stores D_W; given
    // the stored width, it agrees with the row height used in painting.
    return tab_row_height_for(widget, avail) * tab_rows_for(widget, avail);
}

u64 tab_y(u64 widget, u64 i) {
    return wd_get(widget, D_Y) + tab_row_of(widget, i) * tab_row_height(widget);
}

u64 tab_x(u64 widget, u64 i) {
    u64 x = wd_get(widget, D_X);
    // Adds the shrunk widths of the earlier tabs in the same row only, so the first tab of the
    // second row starts again at the left edge.
    for (u64 j = tab_row_first(widget, tab_row_of(widget, i)); j < i && j < MAX_TABS; ++j)
        x += tab_width(widget, j);
    return x;
}

void trace_tab(u64 window, u64 i, u64 x, u64 y, u64 w, u64 h, const char* text, u64 kept, u64 total) {
    // x and y are traced as window coordinates, ax and ay with the client area's screen origin
    // added. nq is the number of title characters kept, nv the full number.
    if (!tracing()) return;
    TraceLong()
        .text("tab i=")
        .num(i)
        .text(" x=")
        .num(x)
        .text(" y=")
        .num(y)
        .text(" w=")
        .num(w)
        .text(" h=")
        .num(h)
        .text(" ax=")
        .num(window_client_x(window) + x)
        .text(" ay=")
        .num(window_client_y(window) + y)
        .text(" nq=")
        .num(kept)
        .text(" nv=")
        .num(total)
        .text(" t=")
        .outside(text ? text : "", text ? total : 0)
        .emit();
}

// ---- painters -----------------------------------------------------------------------

void paint_tabs(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 window = wd_get(id, D_WINDOW), px = ui_px(), selected = wd_get(id, D_VALUE);
    const u64 asc = text_ascent(FONT_UI, px), lh = line_height(px);
    const char* titles = text_of(id);
    const u32 border = slot_colour(theme::BORDER), accent = slot_colour(theme::ACCENT);
    b.fill_panel_square(x, y, w, h, slot_colour(theme::PANEL_BG));
    const u64 e = tab_row_height(id);
    for (u64 i = 0; i < MAX_TABS; ++i) {
        const char* title = list_line(titles, i);
        if (!title) break;
        const u64 tw = tab_width(id, i), tx = tab_x(id, i), ty = tab_y(id, i);
        const bool on = i == selected;
        const u32 face = slot_colour(on ? theme::WINDOW_BG : theme::PANEL_BG);
        const u32 ink = slot_colour(on ? theme::WINDOW_TEXT : theme::TEXT_MUTED);
        b.fill_panel(tx, ty, tw, e, role_radius(ROLE_TAB, RADIUS_BUTTON, tw, e), face, 0, 0);
        b.vline(tx, ty, e, border);
        // The selected tab gets an accent line two pixels thick on top and no bottom border; the
        // others get the bottom border alone.
        if (on) {
            b.hline(tx, ty, tw, accent);
            b.hline(tx, ty + 1, tw, accent);
        } else {
            b.hline(tx, ty + sat_sub(e, 1), tw, border);
        }
        // A cut of 0 means the title fits. Otherwise cut is the length of the shortened text, its
        // three ellipsis characters included: a cut of 11 keeps 8 characters of the title.
        const u64 n = line_len(title), cut = ellipsize(FONT_UI, px, title, n, sat_sub(tw, TAB_TITLE_PAD));
        const char* shown = cut ? ellipsis_text() : title;
        const u64 len = cut ? cut : n, kept = cut ? cut - 3 : n;
        const u64 base = ty + sat_sub(e, lh) / 2 + asc;
        draw_text_aligned(FONT_UI, px, tx, base, tw, shown, len, ink, ALIGN_CENTRE);
        trace_text_cut(window, K_TABS, base, ink, face, shown, len, kept, n);
        trace_tab(window, i, tx, ty, tw, e, title, kept, n);
    }
    const u64 rows = tab_rows(id), count = tab_count(id);
    // Carries each row's bottom border on from its last tab to the strip's right edge; without any
    // tab it runs the whole width.
    for (u64 k = 0; k < rows; ++k) {
        u64 start = x;
        if (count > 0) {
            // The first of two rows ends just before the split, the last row at the last tab.
            const u64 last = k + 1 < rows ? tab_split(id) - 1 : count - 1;
            start = tab_x(id, last) + tab_width(id, last);
        }
        // The length becomes 0 when the tabs already reach or pass the right edge, where a plain
        // subtraction would wrap.
        b.hline(start, sat_sub(y + e * (k + 1), 1), sat_sub(x + w, start), border);
    }
    // The selection is a stored widget value, so it is checked against MAX_TABS before it is used
    // as an index.
    if (selected < MAX_TABS)
        paint_focus_ring_at(id, tab_x(id, selected), tab_y(id, selected), tab_width(id, selected), e);
    mark_rect(x, y, w, h);
}

void paint_menubar(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 px = ui_px(), open = wd_get(id, D_VALUE), base = single_baseline(y, h);
    const char* titles = text_of(id);
    b.fill_panel_square(x, y, w, h, slot_colour(theme::PANEL_BG));
    u64 cx = x + MENU_BAR_INSET;
    for (u64 i = 0; i < MAX_MENU_TITLES; ++i) {
        const char* title = list_line(titles, i);
        if (!title) break;
        const u64 n = line_len(title), iw = text_width(FONT_UI, px, title, n) + MENU_TITLE_PAD;
        // The open menu is stored as its index plus 1, so 0 highlights no title.
        if (open == i + 1)
            b.fill_panel(cx, y, iw, h, role_radius(ROLE_BAR, RADIUS_BUTTON, iw, h),
                         slot_colour(theme::SELECT_BG), 0, 0);
        draw_text_aligned(FONT_UI, px, cx, base, iw, title, n, slot_colour(theme::WINDOW_TEXT), ALIGN_CENTRE);
        // Titles sit side by side without a gap, so each position depends on the measured widths
        // of all titles before it.
        cx += iw;
    }
}

void paint_choice(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u32 face = slot_colour(theme::BUTTON_FACE), ink = slot_colour(theme::WINDOW_TEXT);
    b.fill_panel(x, y, w, h, role_radius(ROLE_CHOICE, RADIUS_BUTTON, w, h), face, slot_colour(theme::BORDER),
                 theme::metric(theme::M_BORDER));
    // If the value names no line of the text, the box and its mark are still drawn, only without a
    // label.
    if (const char* option = list_line(text_of(id), wd_get(id, D_VALUE))) {
        const u64 n = line_len(option), base = single_baseline(y, h);
        draw_text_aligned(FONT_UI, ui_px(), x + half_pad(), base, 0, option, n, ink, ALIGN_LEFT);
        trace_text(wd_get(id, D_WINDOW), K_CHOICE, base, ink, face, option, n);
    }
    // Each line is two shorter than the one above and starts one further right, giving widths 10,
    // 8, 6, 4 and 2: a triangle pointing down. In a box 30 high it covers rows 13 to 17.
    for (u64 i = 0; i < MARK_ROWS; ++i)
        b.hline(sat_sub(x + w, MARK_FROM_RIGHT) + i, sat_sub(y + h / 2 + i, MARK_ABOVE), MARK_W - 2 * i, ink);
    paint_focus_ring(id);
}

void paint_separator(u64 id) {
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    soft_divider(x, y + h / 2, w, slot_colour(theme::BORDER));
}

void paint_card(u64 id) {
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 r = radius_of_type(RADIUS_PANEL);
    // Both conditions must hold: a theme with square panels but faint dividers still gets its
    // cards.
    if (r == 0 && theme::metric(theme::M_DIVIDER) >= FLAT_DIVIDER) return;
    if (w < CARD_MIN || h < CARD_MIN) return;
    radius_trace(ROLE_CARD, RADIUS_PANEL, r, w, h);
    const Bridge& b = bridge();
    // The shadow comes first so that the panel covers the part of it that lies beneath the card.
    b.soft_shadow(x, y, w, h, r, theme::metric(theme::M_SHADOW_OFF), theme::metric(theme::M_SHADOW_OFF_R),
                  slot_colour(theme::SHADOW));
    b.fill_panel(x, y, w, h, r, slot_colour(theme::PANEL_BG), 0, 0);
}

} // namespace wlib
