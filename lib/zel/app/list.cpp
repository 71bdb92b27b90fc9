// List widgets' geometry, cell texts and input. The per-list settings and
// the window-wide press, drag and drop state are in the window's record;
// what all windows share (column resize, shape table, progress) is here.
// (Drawing and the pointer shape are in list_draw.cpp.)
#include "zel/app/list.h"

#include <cstring>

#include "wlib/keys.h"
#include "zel/app/list_internal.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/element.h"
#include "zel/text/text.h"

namespace list {

namespace {

// Turns pointer and key input into changes of a window's lists and finds the text of their cells.
// A press is tried as scroll bar, then header, then row, and records which of these it took; later
// drag calls follow that record until the button is no longer held. Results travel back as a
// list's key, RESULT_DRAG_OUT or 0 for nothing to report. Selection, marks and scroll positions
// live in the window's ListTable, while column resizing and the text scan position sit in one
// Shared record for the process. Rows are found by dividing the distance below rows_top by the row
// height, so drawing has to use the same geometry.
constexpr i64 HEADER_H = 28;
constexpr i64 ROWS_INSET = 2; // device pixels above the first row, at any scale
constexpr i64 SCROLLBAR_W = 14;
constexpr i64 BORDER_GRIP = 4; // either side of a column border
constexpr i64 MIN_COLUMN_W = 48;
constexpr u64 DOUBLE_PRESS_MS = 1000;
constexpr u64 CELL_MAX = 198;
constexpr i64 FLAG_PRIMARY = 0x1, FLAG_RANGE = 0x8, FLAG_TOGGLE = 0x10;
constexpr u64 KEY_ENTER = 13, KEY_UP = 257, KEY_DOWN = 258, KEY_HOME = 261, KEY_END = 262, KEY_PAGE_UP = 263,
              KEY_PAGE_DOWN = 264;
constexpr u64 NO_PROGRESS_COLUMN = 99;

Shared g_shared = {};
bool g_shared_ready = false;

zel::ListTable& lists() {
    return zel::live().lists;
}

// The two bounds come first because callers pass the result of a failed lookup straight in, and
// NONE must not index the node table.
bool placed(u64 l) {
    const zel::ListTable& t = lists();
    return l < t.count && l < zel::LISTS && t.node[l] != zel::NONE &&
           t.node[l] < scene::node_count(&zel::live().scene);
}

// Never 0, since visible_rows, row_at, press and drag divide by it.
i64 row_height(u64 l) {
    const u64 rh = lists().row_height[l];
    return rh > 0 ? i64(rh) : 1;
}

i64 rows_top(u64 l) {
    return zel::node_y(lists().node[l]) + ROWS_INSET + (lists().header[l] ? header_height() : 0);
}

u64 node_visible_rows(u64 l) {
    return visible_rows(l, zel::node_h(lists().node[l]));
}

// True means at least one visible row and at least one hidden one; scrollbar_to relies on both for
// its division.
bool scrollable(u64 l) {
    const u64 n = node_visible_rows(l);
    return n != 0 && n < lists().rows[l];
}

void set_mark(u64 l, u64 r, bool on) {
    if (r >= zel::LIST_MARKED_ROWS) return;
    std::uint8_t& b = lists().marks[l][r / 8];
    // One bit per row: row 13 is bit 5 of byte 1.
    const auto bit = std::uint8_t(1u << (r % 8));
    b = on ? std::uint8_t(b | bit) : std::uint8_t(b & ~bit);
}

void clear_marks(u64 l) {
    for (std::uint8_t& b : lists().marks[l])
        b = 0;
}

u64 marked_count(u64 l) {
    // Stops at the current row count, so marks left behind by a list that has since become shorter
    // are not counted.
    const u64 end = lists().rows[l] < zel::LIST_MARKED_ROWS ? lists().rows[l] : zel::LIST_MARKED_ROWS;
    u64 n = 0;
    for (u64 r = 0; r < end; ++r)
        n += marked(l, r) ? 1 : 0;
    return n;
}

void mark_range(u64 l, u64 a, u64 b) {
    // Starting from no marks lets a range shrink again: anchored at 3, dragged to 7 and back to 5,
    // it leaves rows 3 to 5, both ends included.
    clear_marks(l);
    const u64 lo = a < b ? a : b, hi = a < b ? b : a;
    for (u64 r = lo; r <= hi && r < lists().rows[l] && r < zel::LIST_MARKED_ROWS; ++r)
        set_mark(l, r, true);
}

void scrollbar_to(u64 l, i64 y) {
    if (!scrollable(l)) return;
    zel::ListTable& t = lists();
    const u64 n = node_visible_rows(l);
    const i64 track = i64(n) * row_height(l), top = rows_top(l);
    i64 p = y > top ? y - top : 0;
    if (p > track) p = track;
    const u64 span = t.rows[l] - n;
    // Adding half the track rounds to the nearest row. With 100 rows, 10 visible and 20 pixels
    // each, the track is 200 and the span 90; halfway down, (100 * 90 + 100) / 200 gives first row
    // 45.
    u64 first = (u64(p) * span + u64(track / 2)) / u64(track);
    t.top_row[l] = first < span ? first : span;
    zel::request_repaint();
}

void resize_to(i64 x) {
    Shared& s = shared();
    const u64 l = s.resize_list;
    if (l >= zel::LISTS || s.resize_column + 1 >= zel::LIST_COLUMNS) return;
    // The widths are those at the press, not the current ones, so each call works from the whole
    // pointer distance and a drag past the limit and back does not drift.
    const u64 m = u64(zel::scale_px(MIN_COLUMN_W)), a = s.width_a, b = s.width_b;
    u64* widths = lists().column_width[l];
    if (x < s.press_x) {
        u64 amount = u64(s.press_x - x);
        // What one column loses its neighbour gains, so the pair keeps its sum. With a minimum of
        // 48 and both at 100, a pull of 80 to the left is cut to 52 and gives 48 and 152. A column
        // already below the minimum does not shrink further.
        if (a < m + amount) amount = a > m ? a - m : 0;
        widths[s.resize_column] = a - amount;
        widths[s.resize_column + 1] = b + amount;
    } else {
        u64 amount = u64(x - s.press_x);
        if (b < m + amount) amount = b > m ? b - m : 0;
        widths[s.resize_column] = a + amount;
        widths[s.resize_column + 1] = b - amount;
    }
    zel::request_repaint();
}

void scroll_to_selected(u64 l) {
    zel::ListTable& t = lists();
    const u64 n = node_visible_rows(l);
    if (n == 0) return;
    // Scrolls by the least that shows the selected row: it becomes the first visible row when
    // above the view and the last when below it.
    if (t.selected[l] < t.top_row[l])
        t.top_row[l] = t.selected[l];
    else if (t.selected[l] >= t.top_row[l] + n)
        t.top_row[l] = t.selected[l] + 1 - n;
}

// Copies up to CELL_MAX bytes of the cell starting at p into the buffer.
const char* copy_cell(const char* p) {
    char* out = lists().cell;
    // The byte past the kept ones tells whether the cut goes through a
    // character or a joined word.
    u64 n = 0;
    while (p && p[n] != '\0' && p[n] != '\t' && p[n] != '\n' && n <= CELL_MAX)
        ++n;
    text::cut_joined(p, n, CELL_MAX, out);
    return out;
}

// The first byte of the line of a text source, or null when the text has
// fewer lines; within a ScanScope the walk starts where the last one ended
// when that lies at or before the line.
const char* line_start(const char* src, u64 line) {
    Shared& s = shared();
    // Another source or an earlier line starts again from the first byte, as the walk only goes
    // forward.
    const bool resume = s.scan_open && s.scan_source == src && s.scan_line <= line;
    const u64 from = resume ? s.scan_line : 0;
    u64 at = from;
    const char* begin = resume ? s.scan_at : src; // the first byte of line `at`
    while (at < line) {
        const char* end = std::strchr(begin, '\n');
        if (!end) break; // a text shorter than the rows is walked once
        begin = end + 1;
        ++at;
    }
    s.scanned_lines += at - from;
    if (s.scan_open) {
        s.scan_source = src;
        s.scan_line = at;
        s.scan_at = begin;
    }
    return at == line ? begin : nullptr;
}

} // namespace

// Forgetting the source makes the first lookup walk from the start, so a text changed between two
// scopes is not read through an old pointer. The text must stay unchanged while the scope is open.
// The flag is not a count: the end of a scope closes scanning even if another is still alive.
ScanScope::ScanScope() {
    Shared& s = shared();
    s.scan_open = 1;
    s.scan_source = nullptr;
}

ScanScope::~ScanScope() {
    Shared& s = shared();
    s.scan_open = 0;
    s.scan_source = nullptr;
}

Shared& shared() {
    if (!g_shared_ready) reset_shared();
    return g_shared;
}

void reset_shared() {
    g_shared = {};
    // Zeroed fields would name list 0 as being resized, and drag would then take every move for a
    // column resize; hence NONE, set before shared() first hands the record out.
    g_shared.resize_list = zel::NONE;
    g_shared.progress_column[0] = g_shared.progress_column[1] = NO_PROGRESS_COLUMN;
    g_shared_ready = true;
}

void set_resizable_columns(u64 l, bool on) {
    if (l < zel::LISTS) shared().resizable[l] = on ? 1 : 0;
}

bool add_pointer_shape(u64 user_key, u64 shape) {
    Shared& s = shared();
    // Keys are not compared, so adding the same key twice uses two places.
    if (s.shape_count >= POINTER_SHAPES) return false;
    s.shape_key[s.shape_count] = user_key;
    s.shape[s.shape_count] = shape;
    s.shape_count += 1;
    return true;
}

void set_progress(u64 list_key, u64 column_a, u64 column_b, bool bars) {
    Shared& s = shared();
    s.progress_key = list_key;
    s.progress_column[0] = column_a;
    s.progress_column[1] = column_b;
    s.progress_bars = bars ? 1 : 0;
}

void set_row_progress(u64 row, u64 slot, u64 value) {
    if (row < PROGRESS_ROWS && slot < 2) shared().progress[row][slot] = value;
}

u64 index_of_key(u64 k) {
    const zel::ListTable& t = lists();
    for (u64 l = 0; l < t.count && l < zel::LISTS; ++l)
        if (t.key[l] == k) return l;
    return zel::NONE;
}

u64 add_node(u64 parent, u64 l, i64 w, i64 h) {
    zel::ListTable& t = lists();
    if (l >= zel::LISTS) return zel::NONE;
    // An element, so that a press on it and Tab give it the keyboard focus
    // (list::key then takes the keys).
    const u64 node = scene::add_node(zel::scene(), parent, scene::kind_element);
    if (node == scene::NONE) return zel::NONE;
    scene::set_element_kind(zel::scene(), node, element::list_box);
    zel::set_size(node, w, h);
    scene::set_key(zel::scene(), node, u32(t.key[l]));
    scene::set_painter(zel::scene(), node, 0, paint, nullptr);
    t.node[l] = node;
    return node;
}

u64 index_of_node(u64 node) {
    const zel::ListTable& t = lists();
    // Lists not yet bound to a node hold NONE and would otherwise match.
    if (node == zel::NONE) return zel::NONE;
    for (u64 l = 0; l < t.count && l < zel::LISTS; ++l)
        if (t.node[l] == node) return l;
    return zel::NONE;
}

i64 header_height() {
    return zel::scale_px(HEADER_H);
}

u64 visible_rows(u64 l, i64 height) {
    if (l >= zel::LISTS) return 0;
    const i64 room = height - (lists().header[l] ? header_height() : 0);
    return room > 0 ? u64(room / row_height(l)) : 0;
}

i64 column_width(u64 l, u64 c, i64 list_width) {
    const zel::ListTable& t = lists();
    if (l >= zel::LISTS) return 1;
    if (c < zel::LIST_COLUMNS && t.column_width[l][c] != 0) return i64(t.column_width[l][c]);
    // Columns without a width of their own share the list equally, less 2 pixels: a width of 302
    // with three columns gives 100 each, and a remainder is dropped.
    if (list_width >= 3 && t.columns[l] != 0) return (list_width - 2) / i64(t.columns[l]);
    return 1;
}

u64 row_at(u64 k, i64 x, i64 y) {
    const u64 l = index_of_key(k);
    if (!placed(l)) return zel::NONE;
    const zel::ListTable& t = lists();
    const u64 n = t.node[l];
    const i64 nx = zel::node_x(n), ny = zel::node_y(n), top = rows_top(l);
    // The test against top keeps the header out and the subtraction below from going negative. A
    // row cut off by the lower edge still counts here, though press refuses it.
    if (x < nx || x >= nx + zel::node_w(n) || y < ny || y >= ny + zel::node_h(n) || y < top) return zel::NONE;
    const u64 row = t.top_row[l] + u64((y - top) / row_height(l));
    return row < t.rows[l] ? row : zel::NONE;
}

bool is_separator(u64 l, u64 r) {
    // The separator table is read only below LIST_MARKED_ROWS, so rows beyond that are ordinary
    // ones.
    return l < zel::LISTS && lists().separators[l] && r < zel::LIST_MARKED_ROWS && r < lists().rows[l] &&
           lists().separators[l][r] == 1;
}

u64 row_indent(u64 l, u64 r) {
    return l < zel::LISTS && lists().indents[l] && r < zel::LIST_MARKED_ROWS && r < lists().rows[l]
               ? lists().indents[l][r]
               : 0;
}

bool marked(u64 l, u64 r) {
    return l < zel::LISTS && r < zel::LIST_MARKED_ROWS && (lists().marks[l][r / 8] >> (r % 8) & 1) != 0;
}

u64 scanned_lines() {
    return shared().scanned_lines;
}

const char* cell_text(u64 l, u64 row, u64 column) {
    zel::ListTable& t = lists();
    if (l >= zel::LISTS) return "";
    const char* src = t.text_source[l];
    if (!src) {
        const char* s = t.row_text[l].fn ? t.row_text[l].fn(row, column, t.row_text[l].env) : nullptr;
        return s ? s : "";
    }
    if (row == zel::NONE && t.headerless_text[l]) return "";
    const u64 line = row == zel::NONE ? 0 : t.headerless_text[l] ? row : row + 1;
    const char* p = line_start(src, line);
    if (!p) return "";
    for (u64 c = 0; c < column; ++c) {
        while (*p != '\0' && *p != '\n' && *p != '\t')
            ++p;
        // A line with too few tabs gives an empty cell rather than running on into the next line.
        if (*p != '\t') return "";
        ++p;
    }
    // Cells of a text source share one buffer, so a caller must finish with one before asking for
    // the next.
    return copy_cell(p);
}

u64 press(u64 l, i64 x, i64 y, i64 flags) {
    if (!placed(l)) return 0;
    zel::ListTable& t = lists();
    const u64 n = t.node[l];
    const i64 nx = zel::node_x(n), ny = zel::node_y(n), nw = zel::node_w(n), top = rows_top(l);
    // The limit at top leaves the header above the scroll bar to the header branch below.
    if (scrollable(l) && x >= nx + nw - zel::scale_px(SCROLLBAR_W) && y >= ny + zel::scale_px(2) &&
        y >= top) {
        t.scrollbar_list = l;
        scrollbar_to(l, y);
        return 0;
    }
    if (t.header[l] && y < ny + header_height() + ROWS_INSET) {
        const i64 grip = zel::scale_px(BORDER_GRIP);
        i64 start = nx;
        for (u64 c = 0; c < t.columns[l] && c < zel::LIST_COLUMNS; ++c) {
            const i64 w = column_width(l, c, nw), border = start + w;
            // A border is tried before the columns on either side of it, so a press within the
            // grip resizes instead of clicking. The last column has no neighbour to trade width
            // with and so no border here.
            if (c + 1 < t.columns[l] && shared().resizable[l] && border <= x + grip && x <= border + grip) {
                Shared& s = shared();
                s.resize_list = l;
                s.resize_column = c;
                s.press_x = x;
                s.width_a = u64(w);
                s.width_b = u64(column_width(l, c + 1, nw));
                // Equal shares become stored widths here, so from now on these columns no longer
                // follow the width of the list.
                for (u64 k = 0; k < t.columns[l] && k < zel::LIST_COLUMNS; ++k)
                    t.column_width[l][k] = u64(column_width(l, k, nw));
                return 0;
            }
            if (start <= x && x < border) {
                t.clicked_column = c;
                return t.key[l];
            }
            start = border;
        }
        return 0;
    }
    if (y < top) return 0;
    const u64 v = u64((y - top) / row_height(l)), r = t.top_row[l] + v;
    if (v >= node_visible_rows(l) || r >= t.rows[l] || is_separator(l, r)) return 0;
    const u64 now = app::now_ms();
    // A double press is two presses on one row of one list with no other
    // press between (elsewhere in the window, or of another button); it
    // closes its pair, so a third press begins the next one.
    const bool second = l == t.last_press_list && r == t.last_press_row &&
                        now < t.last_press_time + DOUBLE_PRESS_MS && t.presses <= t.last_press_count + 1;
    u64 result = second ? t.key[l] : 0;
    if (t.activate_on_press[l]) {
        result = t.key[l];
        // NONE tells the caller that a row and not a header column gave this key.
        t.clicked_column = zel::NONE;
    }
    if (t.multi[l]) {
        // Toggle wins when both flags are set. Either flag clears the result, so building a
        // selection does not activate a row, even on a second press.
        if (flags & FLAG_TOGGLE) {
            set_mark(l, r, !marked(l, r));
            t.anchor[l] = r;
            result = 0;
        } else if (flags & FLAG_RANGE) {
            mark_range(l, t.anchor[l], r);
            result = 0;
        } else {
            // A plain press on one of several marked rows leaves them all marked, so a drag out
            // begun by it still finds the group; in other cases the pressed row becomes the only
            // mark.
            if (!marked(l, r) || marked_count(l) < 2) {
                clear_marks(l);
                set_mark(l, r, true);
            }
            t.anchor[l] = r;
        }
    }
    // Arms drag() for this row; for lists with neither setting press_list is left alone, and
    // moving the pointer does nothing to their rows.
    if (t.multi[l] || t.drag_out[l]) {
        t.drag_started = 0;
        t.press_list = l;
        t.press_row = r;
    }
    t.last_press_list = l;
    t.last_press_row = second ? zel::NONE : r;
    t.last_press_time = now;
    t.last_press_count = t.presses;
    t.selected[l] = r;
    zel::request_repaint();
    return result;
}

u64 drag(i64 x, i64 y, i64 flags) {
    zel::ListTable& t = lists();
    const bool held = (flags & FLAG_PRIMARY) != 0;
    // A resize or scroll bar drag in progress takes the pointer wherever it goes, so both come
    // before the rows.
    if (shared().resize_list != zel::NONE) {
        if (held)
            resize_to(x);
        else
            end_column_resize();
        return 0;
    }
    if (t.scrollbar_list != zel::NONE) {
        if (held)
            scrollbar_to(t.scrollbar_list, y);
        else
            t.scrollbar_list = zel::NONE;
        return 0;
    }
    if (t.press_list == zel::NONE) return 0;
    if (!held) {
        t.press_list = zel::NONE;
        return 0;
    }
    const u64 l = t.press_list;
    if (!placed(l) || t.rows[l] == 0) return 0;
    const i64 top = rows_top(l);
    const u64 n = node_visible_rows(l);
    u64 target;
    if (y < top || n == 0) {
        // Above the rows each call scrolls by one row, and below them likewise further down. Once
        // a row is being dragged out the list stands still.
        if (t.top_row[l] > 0 && !t.drag_started) t.top_row[l] -= 1;
        target = t.top_row[l];
    } else {
        const u64 v = u64((y - top) / row_height(l));
        if (v < n) {
            target = t.top_row[l] + v;
        } else {
            if (t.top_row[l] + n < t.rows[l] && !t.drag_started) t.top_row[l] += 1;
            target = t.top_row[l] + n - 1;
        }
    }
    // A list with few rows has empty room below them; pointing there means the last row. The count
    // was tested against 0 above, so the subtraction cannot wrap.
    if (target > t.rows[l] - 1) target = t.rows[l] - 1;
    // press made the pressed row the selected one, so nothing starts until the pointer reaches
    // another row.
    if (target == t.selected[l] && !t.drag_started) return 0;
    if (!t.drag_out[l]) {
        if (t.multi[l]) {
            mark_range(l, t.anchor[l], target);
            t.selected[l] = target;
            zel::request_repaint();
        }
        return 0;
    }
    if (t.drag_started) return 0;
    // Set until the next press on such a list, so a drag out is reported once and later moves
    // answer 0.
    t.drag_started = 1;
    t.drag_source_key = t.key[l];
    t.drag_source_row = t.press_row;
    return RESULT_DRAG_OUT;
}

void end_column_resize() {
    shared().resize_list = zel::NONE;
}

u64 key(u64 l, u64 code) {
    if (l >= zel::LISTS) return 0;
    zel::ListTable& t = lists();
    // Answered before the row count is looked at, so Enter also reports an empty list.
    if (code == KEY_ENTER) return t.key[l];
    const u64 rows = t.rows[l];
    if (rows == 0) return 0;
    const u64 c = t.selected[l], n = placed(l) ? node_visible_rows(l) : 0;
    u64 r = c;
    if (c < rows) {
        switch (code) {
        case KEY_DOWN:
            r = c + 1 < rows ? c + 1 : c;
            break;
        case KEY_UP:
            r = c > 0 ? c - 1 : c;
            break;
        case KEY_PAGE_DOWN:
            // Both page keys stop at the ends: with 100 rows and 10 visible, row 95 goes to 99.
            // For a list without a node n is 0 and they do not move.
            r = c + n < rows - 1 ? c + n : rows - 1;
            break;
        case KEY_PAGE_UP:
            r = c > n ? c - n : 0;
            break;
        case KEY_HOME:
            r = 0;
            break;
        case KEY_END:
            r = rows - 1;
            break;
        default:
            break;
        }
    } else if (code == KEY_DOWN || code == KEY_HOME || code == KEY_PAGE_DOWN) {
        r = 0;
    } else if (code == KEY_UP || code == KEY_END || code == KEY_PAGE_UP) {
        r = rows - 1;
    }
    if (r < rows && is_separator(l, r)) {
        bool found = false;
        if (code == KEY_UP || code == KEY_PAGE_UP || code == KEY_HOME) {
            // The unsigned countdown tests r first and ends after row 0. If row 0 is a separator,
            // Up from row 1 finds nothing above, the search below returns to row 1, and the key
            // changes nothing.
            for (u64 u = r + 1; u-- > 0;)
                if (!is_separator(l, u)) {
                    r = u;
                    found = true;
                    break;
                }
        }
        if (!found)
            while (r + 1 < rows && is_separator(l, r))
                ++r;
    }
    if (r == c) return 0;
    t.selected[l] = r;
    if (t.multi[l]) {
        // With Shift the anchor stays put, so repeated keys grow or shrink one range; without it
        // the new row becomes the anchor.
        if (wlib::key_shift_held()) {
            mark_range(l, t.anchor[l], r);
        } else {
            clear_marks(l);
            set_mark(l, r, true);
            t.anchor[l] = r;
        }
    }
    scroll_to_selected(l);
    zel::request_repaint();
    if (t.activate_on_press[l] && !t.keys_quiet[l]) {
        t.clicked_column = zel::NONE;
        return t.key[l];
    }
    return 0;
}

void update_hover(i64 x, i64 y) {
    zel::ListTable& t = lists();
    u64 hl = 0, hr = 0;
    const u64 l = zel::list_at(x, y);
    if (l < zel::LISTS && t.hover_rows[l]) {
        const u64 r = row_at(t.key[l], x, y);
        if (r != zel::NONE && !is_separator(l, r)) {
            // Stored one higher than the index, so that 0 can mean no hovered row.
            hl = l + 1;
            hr = r + 1;
        }
    }
    if (hl != t.hovered_list || hr != t.hovered_row) {
        t.hovered_list = hl;
        t.hovered_row = hr;
        zel::request_repaint();
    }
}

void update_drop_target(i64 x, i64 y) {
    zel::ListTable& t = lists();
    u64 dl = zel::NONE, dr = zel::NONE;
    for (u64 l = 0; l < t.count && l < zel::LISTS; ++l) {
        if (!placed(l) || !t.accepts_drops[l]) continue;
        const u64 n = t.node[l];
        const i64 nx = zel::node_x(n), ny = zel::node_y(n);
        if (x < nx || x >= nx + zel::node_w(n) || y < ny || y >= ny + zel::node_h(n)) continue;
        const u64 r = row_at(t.key[l], x, y);
        if (r != zel::NONE && !is_separator(l, r) && t.drop_rule[l].fn &&
            t.drop_rule[l].fn(r, t.drop_rule[l].env)) {
            dl = l;
            dr = r;
        }
        // The first accepting list under the point settles the matter, even when its rule refuses
        // the row; lists after it are not asked.
        break;
    }
    if (dl != t.drop_target_list || dr != t.drop_target_row) {
        t.drop_target_list = dl;
        t.drop_target_row = dr;
        zel::request_repaint();
    }
}

bool on_resize_border(i64 x, i64 y) {
    const u64 l = zel::list_at(x, y);
    if (!placed(l) || !shared().resizable[l] || !lists().header[l]) return false;
    const u64 n = lists().node[l];
    const i64 nx = zel::node_x(n), nw = zel::node_w(n), grip = zel::scale_px(BORDER_GRIP);
    // The same band and grip as in press, so the answer matches what a press here would do; the
    // two have to change together.
    if (y >= zel::node_y(n) + header_height() + ROWS_INSET) return false;
    i64 start = nx;
    for (u64 c = 0; c + 1 < lists().columns[l] && c < zel::LIST_COLUMNS; ++c) {
        start += column_width(l, c, nw);
        if (start <= x + grip && x <= start + grip) return true;
    }
    return false;
}

bool over_hover_row(i64 x, i64 y) {
    const u64 l = zel::list_at(x, y);
    if (l >= zel::LISTS || !lists().hover_rows[l]) return false;
    const u64 r = row_at(lists().key[l], x, y);
    return r != zel::NONE && !is_separator(l, r);
}

} // namespace list
