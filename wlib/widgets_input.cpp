// What a press, a release, a drag and a key do to each widget kind, and the
// text editing of text fields.
#include "sys/kernel.h"
#include "sys/sys.h"
#include "sys/utf8.h"
#include "sys/wm.h"
#include "wlib/pointer.h"
#include "wlib/widgets.h"
#include "wlib/widgets_internal.h"

namespace wlib {

using namespace wstate;

namespace {

// Key codes the kinds read besides the named ones: Space, the control
// bytes of Ctrl+A, C, V and X, and the two Backspace bytes.
constexpr u64 CODE_SPACE = 32, CODE_CTRL_A = 1, CODE_CTRL_C = 3, CODE_CTRL_V = 22, CODE_CTRL_X = 24;
constexpr u64 CODE_BACKSPACE = 8, CODE_RUBOUT = 127;
// The press animation of a button.
constexpr u64 PRESS_SPEED = 0, PRESS_PARAMETER = 1;
constexpr u64 TEXT_BYTE_FIRST = 32, TEXT_BYTE_LAST = 255;

// The members of pointer are non-null whatever is installed, since set_pointer_calls fills gaps
// from OWN_POINTER. The editor may be null, so field_edit_key tests it before use.
struct Calls {
    PointerCalls pointer;
    FieldEditFn editor;
};

// The frame loop's hit testing and pressed widget, unless a test puts others in.
constexpr PointerCalls OWN_POINTER = {hit_test, pressed, set_pressed};

// The installed calls outlive widgets_reset, as installs do.
constinit Calls calls{OWN_POINTER, nullptr};

// A failed clock read counts as time 0 (which never makes a double click).
u64 now_ticks() {
    const i64 t = sys::sys_clock_ticks();
    return t > 0 ? u64(t) : 0;
}

// Bytes 128 to 255 pass because the bytes of a multi-byte UTF-8 character arrive one by one. 127
// lies inside the range but is a Backspace byte, so it is taken out.
bool text_byte(u64 key) {
    return key >= TEXT_BYTE_FIRST && key <= TEXT_BYTE_LAST && key != CODE_RUBOUT;
}

bool enter_or_space(u64 key) {
    return key == KEY_ENTER || key == CODE_SPACE;
}

bool is_list(u64 widget) {
    const u64 kind = wd_get(widget, D_KIND);
    return kind == K_LIST || kind == K_TABLE;
}

void post(u64 widget, u64 kind, u64 value, u64 slot) {
    post_result(widget, kind, value, slot);
}

void toggle(u64 widget, u64 slot) {
    // Any nonzero value counts as on, so a stored 5 goes to 0 and the next toggle gives 1.
    const u64 v = wd_get(widget, D_VALUE) != 0 ? 0 : 1;
    wd_set(widget, D_VALUE, v);
    invalidate_widget(widget);
    post(widget, RESULT_TOGGLED, v, slot);
}

// The character start under a window x in a text field: walking the text
// by characters, the first whose next start lies right of x, else the end.
u64 field_offset_at(u64 widget, u64 x) {
    const char* text = text_of(widget);
    const u64 n = c_len(text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    for (u64 r = 0; r < n;) {
        u64 len = 1;
        utf8::decode(bytes, n, r, &len);
        // A decoded length of 0 still advances one byte; without that the loop would never end.
        const u64 next = r + (len ? len : 1);
        // The test is on the character's right edge, so a press on its right half still picks its
        // start. With right edges at 10, 18 and 26, x = 12 passes the first character and returns
        // offset 1.
        if (field_x_of_index(widget, next) > x) return r;
        r = next;
    }
    return n;
}

void list_press(u64 slot, u64 widget, u64 x, u64 y, u64 bits) {
    const u64 bx = wd_get(widget, D_X), by = wd_get(widget, D_Y), w = wd_get(widget, D_W),
              h = wd_get(widget, D_H);
    // The scrollbar strip is tested first, so it wins over the header and the rows. Adding to x
    // instead of subtracting from the right edge keeps a narrow box from wrapping the unsigned
    // value.
    if (x + SCROLL_ZONE >= bx + w) {
        const u64 visible = list_visible_rows(widget), total = list_rows(widget);
        if (total <= visible || h == 0) return;
        // The press height picks the first row in proportion, capped so that the last page stays
        // full. With h = 200, 50 rows and 10 visible, a press 100 down gives row 25, and one 190
        // down gives 47, cut to 40. The early return above keeps total - visible from wrapping.
        wd_set(widget, D_FIRST_ROW, min2(mul_div(sat_sub(y, by), total, h), total - visible));
        invalidate_widget(widget);
        return;
    }
    // The 5 has to agree with TABLE_TOP in widgets_list.cpp, so that the header zone ends exactly
    // where list_first_top puts the first row.
    if (wd_get(widget, D_KIND) == K_TABLE && y < by + row_height() + 5) {
        // The 2 is the painter's CELL_X less its COLUMN_RULE, so the zones change on the drawn
        // rules. With bx = 10 and a first column 100 wide, both the zone's end and the rule are at
        // 112.
        u64 cx = bx + 2;
        for (u64 k = 0; k < wd_get(widget, D_COLUMNS) && cx <= x; ++k) {
            const u64 cw = column_width(widget, k);
            if (x < cx + cw) {
                post(widget, RESULT_HEADER, k, slot);
                break;
            }
            cx += cw;
        }
        // A header press ends here even when it hits no column, so it cannot fall through to the
        // row code.
        return;
    }
    const u64 row = row_at_y(widget, y);
    // A press on empty space below the rows leaves the selection and the double-click memory as
    // they were.
    if (row == MAXWD) return;
    const u64 now = now_ticks();
    // This must be worked out before D_VALUE and the click memory are overwritten below. The row
    // is compared with D_VALUE, so two quick presses on different rows do not pair, and the now >=
    // test keeps a clock that went back from wrapping the difference.
    const bool twice = g.last_click_widget == widget + 1 && g.last_click_time != 0 &&
                       now >= g.last_click_time && now - g.last_click_time < DOUBLE_CLICK_TICKS &&
                       row == wd_get(widget, D_VALUE);
    // A secondary press still moves D_VALUE to its row but leaves the selection bits alone, so a
    // multiple selection survives it.
    const bool bits_set = wd_get(widget, D_SEL_BITS) != 0, secondary = bits & wm::PTR_SECONDARY;
    if (bits_set && !secondary) {
        // Ctrl flips one row and moves the anchor there, and it wins when Shift is held too. Shift
        // refills from the old anchor and leaves it in place, so further Shift presses grow or
        // shrink the same range.
        if (bits & wm::PTR_CTRL) {
            sel_set(widget, row, !sel_test(widget, row));
            sel_set_anchor(widget, row);
        } else if (bits & wm::PTR_SHIFT) {
            sel_range(widget, row);
        } else {
            sel_clear(widget);
            sel_set(widget, row, true);
            sel_set_anchor(widget, row);
        }
    }
    wd_set(widget, D_VALUE, row);
    g.last_click_time = now;
    g.last_click_widget = widget + 1;
    // The list holds the press only when it has selection bits, because kind_held_motion does
    // nothing for a list without them.
    if (bits_set && !secondary) set_pressed_widget(widget);
    invalidate_widget(widget);
    if (twice || has_flag(widget, F_SINGLE_CLICK)) {
        post(widget, RESULT_ROW, row, slot);
        // Forgetting the time makes a third quick press start a new pair instead of counting as
        // another double click.
        g.last_click_time = 0;
    } else if (secondary) {
        post(widget, RESULT_ROW_SECONDARY, row, slot);
    }
}

void tabs_press(u64 slot, u64 widget, u64 x, u64 y) {
    const u64 e = tab_row_height(widget), count = tab_count(widget);
    for (u64 i = 0; i < count; ++i) {
        const u64 tx = tab_x(widget, i), ty = tab_y(widget, i);
        // The left and top edges belong to the tab, the right and bottom ones do not, so a press
        // on a shared edge hits one tab only. The y test is made per tab because each has its own
        // tab_y.
        if (x < tx || x >= tx + tab_width(widget, i) || y < ty || y >= ty + e) continue;
        // A press on the tab already selected posts nothing.
        if (i != wd_get(widget, D_VALUE)) {
            wd_set(widget, D_VALUE, i);
            invalidate_widget(widget);
            post(widget, RESULT_TAB, i, slot);
        }
        return;
    }
}

void menubar_press(u64 slot, u64 widget, u64 x) {
    const char* titles = text_of(widget);
    u64 cx = wd_get(widget, D_X) + MENU_BAR_INSET;
    for (u64 i = 0; i < MAX_MENU_TITLES; ++i) {
        const char* title = list_line(titles, i);
        // The titles ran out before MAX_MENU_TITLES, so the press lies right of the last one and
        // changes nothing.
        if (!title) return;
        const u64 iw = text_width(FONT_UI, ui_px(), title, line_len(title)) + MENU_TITLE_PAD;
        if (x >= cx && x < cx + iw) {
            // The stored value counts from 1 and the posted one from MENU_TITLE_BASE: the third
            // title stores 3 and posts MENU_TITLE_BASE + 2.
            wd_set(widget, D_VALUE, i + 1);
            invalidate_widget(widget);
            post(widget, RESULT_MENU, MENU_TITLE_BASE + i, slot);
            return;
        }
        cx += iw;
    }
}

// Moving keys change the current row without posting a result or touching the selection bits;
// Enter alone posts the row.
void list_key(u64 widget, u64 key, u64 slot) {
    const u64 n = list_rows(widget);
    // An empty list has no row to go to, and n - 1 below would wrap.
    if (n == 0) return;
    const u64 r = wd_get(widget, D_VALUE);
    u64 to = r;
    switch (key) {
    case KEY_DOWN:
        if (r >= n - 1) return;
        to = r + 1;
        break;
    case KEY_UP:
        if (r == 0) return;
        to = r - 1;
        break;
    case KEY_ENTER:
        post(widget, RESULT_ROW, r, slot);
        return;
    case KEY_HOME:
        to = 0;
        break;
    case KEY_END:
        to = n - 1;
        break;
    case KEY_PAGE_UP:
        to = sat_sub(r, PAGE_ROWS);
        break;
    case KEY_PAGE_DOWN:
        to = min2(r > n ? n : r + PAGE_ROWS, n - 1);
        // A current row beyond n is replaced by n before the step is added, so the sum cannot
        // wrap; the outer min2 then lands on the last row.
        break;
    default:
        return;
    }
    wd_set(widget, D_VALUE, to);
    scroll_row_into_view(widget, to);
    invalidate_widget(widget);
}

void slider_key(u64 widget, u64 key, u64 slot) {
    // The words are read as signed, and 128 bits hold the sum or difference of two 64-bit values
    // without overflow. A value of 95 with a step of 10 reaches 105 and is cut to 100 below.
    const __int128 v = i64(wd_get(widget, D_VALUE)), step = i64(wd_get(widget, D_SLIDER_STEP));
    constexpr i64 TOP = 100;
    __int128 to;
    switch (key) {
    case KEY_UP:
    case KEY_RIGHT:
        to = v + step;
        break;
    case KEY_DOWN:
    case KEY_LEFT:
        to = v - step;
        break;
    case KEY_END:
        to = TOP;
        break;
    case KEY_HOME:
        to = 0;
        break;
    default:
        return;
    }
    // A key step never leaves 0..100, whatever the slider's own ends.
    const u64 value = u64(i64(to < 0 ? 0 : to > TOP ? TOP : to));
    // A key held at an end repeats the same value, so it neither repaints nor posts.
    if (value == wd_get(widget, D_VALUE)) return;
    wd_set(widget, D_VALUE, value);
    invalidate_widget(widget);
    post(widget, RESULT_SLIDER, value, slot);
}

void tabs_key(u64 widget, u64 key, u64 slot) {
    const u64 sel = wd_get(widget, D_VALUE);
    u64 to;
    // The bound is tested before the width is asked for, and a next tab of width 0 stops the move.
    // Neither direction wraps round.
    if (key == KEY_RIGHT && sel + 1 < MAX_TABS && tab_width(widget, sel + 1) != 0)
        to = sel + 1;
    else if (key == KEY_LEFT && sel > 0)
        to = sel - 1;
    else
        return;
    wd_set(widget, D_VALUE, to);
    invalidate_widget(widget);
    post(widget, RESULT_TAB, to, slot);
}

// The whole, well-formed characters of the text bytes of a clipboard text,
// as many as fit in room bytes.
u64 paste_bytes(const std::uint8_t* in, u64 n, std::uint8_t* out, u64 room) {
    // Filtering comes first, so the UTF-8 check sees the text as it would be inserted: a line
    // break between two letters is dropped and the letters join. A character cut off at
    // CLIP_PASTE_MAX is left incomplete and fails the check.
    std::uint8_t text[CLIP_PASTE_MAX];
    u64 t = 0;
    for (u64 i = 0; i < n && t < CLIP_PASTE_MAX; ++i)
        if (text_byte(in[i])) text[t++] = in[i];
    u64 kept = 0;
    for (u64 i = 0; i < t;) {
        u64 len = 1;
        if (utf8::well_formed_at(text, t, i, &len)) {
            // Stopping, not skipping, keeps the result a prefix of the text. With room for 3
            // bytes, characters of 1, 2 and 3 bytes give the first two; a later short one is not
            // pulled forward.
            if (kept + len > room) break;
            for (u64 k = 0; k < len; ++k)
                out[kept++] = text[i + k];
        }
        i += len;
    }
    return kept;
}

} // namespace

// ---- the calls the kinds need ------------------------------------------------------

void set_pointer_calls(const PointerCalls* c) {
    // Starting from the own calls means that null restores them all, and that a member left null
    // falls back to the own call, not to the one installed before.
    calls.pointer = OWN_POINTER;
    if (!c) return;
    if (c->hit_test) calls.pointer.hit_test = c->hit_test;
    if (c->pressed) calls.pointer.pressed = c->pressed;
    if (c->set_pressed) calls.pointer.set_pressed = c->set_pressed;
}

u64 pointer_hit(u64 slot, u64 x, u64 y) {
    return calls.pointer.hit_test(slot, x, y);
}

u64 pressed_widget() {
    const u64 p = calls.pointer.pressed();
    // The calls speak of widget + 1 with 0 for none, this library of the widget with MAXWD for
    // none. So 1 becomes widget 0, MAXWD becomes widget MAXWD - 1, and anything larger counts as
    // none.
    return p == 0 || p > MAXWD ? MAXWD : p - 1;
}

void set_pressed_widget(u64 widget) {
    calls.pointer.set_pressed(widget < MAXWD ? widget + 1 : 0);
}

void set_field_editor(FieldEditFn fn) {
    // A null editor is allowed: field_edit_key then leaves the text unchanged, while Enter still
    // posts its result.
    calls.editor = fn;
}

// ---- rows ---------------------------------------------------------------------------

u64 row_at_y(u64 widget, u64 y) {
    const u64 start = list_first_top(widget), pitch = list_pitch(widget);
    if (y < start || pitch == 0) return MAXWD;
    // With start 102, pitch 20 and first row 5, y = 145 gives offset 2 and so row 7. The box's
    // bottom is not tested, so a drag held below it can still reach rows that are out of view.
    const u64 first = wd_get(widget, D_FIRST_ROW), offset = (y - start) / pitch;
    if (offset > ~u64(0) - first) return MAXWD;
    const u64 row = offset + first;
    return row < list_rows(widget) ? row : MAXWD;
}

// Scrolls by the least that shows the row. With 10 visible rows from row 0, row 12 moves the first
// row to 3, which shows 3 to 12; a row already in view moves nothing.
void scroll_row_into_view(u64 widget, u64 row) {
    const u64 visible = list_visible_rows(widget);
    if (visible == 0) return;
    const u64 first = wd_get(widget, D_FIRST_ROW);
    if (row < first)
        wd_set(widget, D_FIRST_ROW, row);
    else if (row - first >= visible)
        wd_set(widget, D_FIRST_ROW, row + 1 - visible);
}

// ---- pointer ------------------------------------------------------------------------

void kind_press(u64 slot, u64 widget, u64 x, u64 y, u64 bits) {
    switch (wd_get(widget, D_KIND)) {
    case K_BUTTON:
        // The press only marks and holds the button; the click is posted by kind_release, once the
        // pointer is let go over it.
        wd_set(widget, D_FLAGS, wd_get(widget, D_FLAGS) | F_PRESSED);
        anim_start(ANIM_PRESS, slot, widget, PRESS_SPEED, PRESS_PARAMETER);
        set_pressed_widget(widget);
        invalidate_widget(widget);
        break;
    case K_CHECK:
        toggle(widget, slot);
        break;
    case K_TEXT_FIELD:
        caret_restart();
        // The reveal button is tested first, so pressing it neither moves the caret nor starts a
        // text selection.
        if (field_eye_hit(widget, x)) {
            field_set_revealed(widget, !field_revealed(widget));
            break;
        }
        {
            const u64 at = field_offset_at(widget, x);
            wd_set(widget, D_CARET, at);
            // Caret and anchor together mean an empty selection. kind_held_motion then moves the
            // caret alone, and the text between the two becomes selected.
            wd_set(widget, D_ANCHOR, at);
        }
        set_pressed_widget(widget);
        invalidate_widget(widget);
        break;
    case K_LIST:
    case K_TABLE:
        list_press(slot, widget, x, y, bits);
        break;
    case K_TABS:
        tabs_press(slot, widget, x, y);
        break;
    case K_MENU_BAR:
        menubar_press(slot, widget, x);
        break;
    case K_CHOICE:
        post(widget, RESULT_CHOICE, MENU_TITLE_BASE, slot);
        break;
    case K_TILE:
        invalidate_widget(widget);
        post(widget, RESULT_TILE, 0, slot);
        break;
    case K_IMAGE:
        set_pressed_widget(widget);
        // kind_held_motion measures panning from this point.
        g.press_x = x;
        g.press_y = y;
        if (wd_get(widget, D_IMAGE_MODE) == IMAGE_MODE_SELECT) {
            image_sel_start(image_col_at(widget, x), image_row_at(widget, y));
            invalidate_widget(widget);
        }
        break;
    case K_SLIDER:
        wd_set(widget, D_FLAGS, wd_get(widget, D_FLAGS) | F_PRESSED);
        set_pressed_widget(widget);
        slider_set_from_x(widget, x);
        post(widget, RESULT_SLIDER, wd_get(widget, D_VALUE), slot);
        break;
    default:
        break;
    }
}

bool release_drag_steps(u64 slot, u64 x, u64 y) {
    // The drag's traces are removed before any test, so they go away even when nothing is dropped.
    // True is returned only when a drop was posted.
    g.drag_started = 0;
    ghost_close();
    set_drop_highlight(MAXWD);
    if (!g.dnd || !sys::drag_active()) return false;
    const u64 under = pointer_hit(slot, x, y);
    if (under >= MAXWD) return false;
    set_pressed_widget(MAXWD);
    g.drop_x = x;
    g.drop_y = y;
    ++g.drops;
    // A list or table gets the row under the pointer; other widgets, and a place without a row,
    // get MAXWD.
    post(under, RESULT_DROP, is_list(under) ? row_at_y(under, y) : MAXWD, slot);
    return true;
}

void kind_release(u64 slot, u64 widget, u64 x, u64 y) {
    switch (wd_get(widget, D_KIND)) {
    case K_SLIDER:
        // The pressed look ends wherever the pointer is let go, so it is cleared before and apart
        // from the hit test below.
        wd_set(widget, D_FLAGS, wd_get(widget, D_FLAGS) & ~u64(F_PRESSED));
        invalidate_widget(widget);
        post(widget, RESULT_SLIDER, wd_get(widget, D_VALUE), slot);
        break;
    case K_IMAGE:
        post(widget, RESULT_IMAGE, 0, slot);
        break;
    case K_BUTTON:
        wd_set(widget, D_FLAGS, wd_get(widget, D_FLAGS) & ~u64(F_PRESSED));
        invalidate_widget(widget);
        // Letting go elsewhere cancels the click.
        if (pointer_hit(slot, x, y) == widget) post(widget, RESULT_CLICKED, 0, slot);
        break;
    default:
        break;
    }
}

void motion_drag_steps(u64 slot, u64 x, u64 y) {
    if (g.ghost == 0) return;
    // The pointer is relative to the window while the ghost is placed on the screen, so the
    // window's origin is added.
    ghost_move(win_get(slot, W_X) + x, win_get(slot, W_Y) + y);
    if (!g.dnd) return;
    const u64 under = pointer_hit(slot, x, y);
    const u64 kind = wd_get(under, D_KIND);
    set_drop_highlight(under < MAXWD && (kind == K_LIST || kind == K_TABLE || kind == K_TILE) ? under
                                                                                              : MAXWD);
}

u64 kind_cursor(u64 widget, u64 x, u64 y) {
    (void)y; // only the reveal button asks where, and only across
    if (widget >= MAXWD) return NO_KIND_SHAPE;
    switch (wd_get(widget, D_KIND)) {
    case K_TEXT_FIELD:
        return field_eye_hit(widget, x) ? screen::CURSOR_HAND : screen::CURSOR_TEXT;
    case K_LIST:
    case K_TABLE:
    case K_TABS:
    case K_MENU_BAR:
    case K_TILE:
        return has_flag(widget, F_DISABLED | F_DEAD) ? NO_KIND_SHAPE : screen::CURSOR_HAND;
    default:
        return NO_KIND_SHAPE;
    }
}

void kind_held_motion(u64 slot, u64 widget, u64 x, u64 y) {
    switch (wd_get(widget, D_KIND)) {
    case K_SLIDER:
        slider_set_from_x(widget, x);
        post(widget, RESULT_SLIDER, wd_get(widget, D_VALUE), slot);
        break;
    case K_IMAGE:
        if (wd_get(widget, D_IMAGE_MODE) == IMAGE_MODE_SELECT) {
            image_sel_end(image_col_at(widget, x), image_row_at(widget, y));
            invalidate_widget(widget);
        } else {
            // Moving left or up wraps the unsigned difference: 90 - 100 gives the bit pattern of
            // -10. The stored point then moves along, so each motion pans by its own step and not
            // by the whole way since the press.
            image_pan(widget, x - g.press_x, y - g.press_y);
            g.press_x = x;
            g.press_y = y;
        }
        break;
    case K_LIST:
    case K_TABLE: {
        if (wd_get(widget, D_SEL_BITS) == 0) break;
        const u64 row = row_at_y(widget, y);
        // The press set D_VALUE to its row, so small movements inside that row start neither a
        // drag nor a range.
        if (row == MAXWD || row == wd_get(widget, D_VALUE)) break;
        if (g.dnd) {
            // Rows being dragged out leave the selection as it was.
            if (g.drag_started != 0) break;
            // Marks the drag as begun, so later motion does not open a second ghost or post again;
            // release_drag_steps clears it.
            g.drag_started = widget + 1;
            ++g.drags;
            const u64 anchor = sel_anchor(widget);
            ghost_open(drag_text(widget, anchor), win_get(slot, W_X) + x, win_get(slot, W_Y) + y);
            post(widget, RESULT_DRAG, anchor, slot);
            break;
        }
        // The range is rebuilt from the anchor each time, so it can shrink or turn round: with
        // anchor 4, moving to 7 selects 4 to 7, and then moving to 2 leaves 2 to 4.
        sel_range(widget, row);
        wd_set(widget, D_VALUE, row);
        invalidate_widget(widget);
        break;
    }
    case K_TEXT_FIELD: {
        const u64 at = field_offset_at(widget, x);
        if (at == wd_get(widget, D_CARET)) break;
        wd_set(widget, D_CARET, at);
        invalidate_widget(widget);
        break;
    }
    default:
        break;
    }
}

// ---- keys ---------------------------------------------------------------------------

void kind_key(u64 slot, u64 widget, u64 key) {
    switch (wd_get(widget, D_KIND)) {
    case K_BUTTON:
        // A key clicks at once, without the pressed state or the release that a pointer click goes
        // through.
        if (enter_or_space(key)) post(widget, RESULT_CLICKED, 0, slot);
        break;
    case K_CHECK:
        if (enter_or_space(key)) toggle(widget, slot);
        break;
    case K_TEXT_FIELD:
        if (key == KEY_ENTER)
            post(widget, RESULT_ENTER, 0, slot);
        else
            field_edit_key(widget, key);
        break;
    case K_LIST:
    case K_TABLE:
        list_key(widget, key, slot);
        break;
    case K_TABS:
        tabs_key(widget, key, slot);
        break;
    case K_CHOICE:
        if (enter_or_space(key)) post(widget, RESULT_CHOICE, MENU_TITLE_BASE, slot);
        break;
    case K_TILE:
        if (enter_or_space(key)) post(widget, RESULT_TILE, 0, slot);
        break;
    case K_SLIDER:
        slider_key(widget, key, slot);
        break;
    default:
        break;
    }
}

// ---- text editing ------------------------------------------------------------------------

void field_edit_key(u64 widget, u64 key) {
    // The field's words are gathered into a FieldEdit, the editor changes that record, and the end
    // of this method writes caret and anchor back. The early returns in the switch skip that step.
    auto* text = reinterpret_cast<std::uint8_t*>(wd_get(widget, D_DATA));
    const u64 cap = wd_get(widget, D_CAPACITY);
    if (!text || cap == 0 || !calls.editor) return;
    FieldEdit e{};
    e.text = text;
    // One byte is kept back for the closing zero. The length count stops there too, so text
    // without a zero is not read past its buffer.
    e.capacity = cap - 1;
    while (e.length < e.capacity && text[e.length] != 0)
        ++e.length;
    // The text may have become shorter since these were stored, so both are pulled back to its
    // end.
    e.caret = min2(wd_get(widget, D_CARET), e.length);
    e.anchor = min2(wd_get(widget, D_ANCHOR), e.length);
    // A masked field's text is as secret as a secret field's: never copied.
    e.secret = has_flag(widget, F_SECRET | F_MASKED);
    std::uint8_t clip[CLIP_COPY_MAX];
    // Any other key ends a character typed in part.
    if (key <= CODE_RUBOUT || key > TEXT_BYTE_LAST) g.typed = {};
    switch (key) {
    case CODE_CTRL_A:
        calls.editor(&e, EDIT_SELECT_ALL);
        break;
    case CODE_CTRL_C:
    case CODE_CTRL_X: {
        e.out = clip;
        e.out_cap = CLIP_COPY_MAX;
        const u64 n = calls.editor(&e, key == CODE_CTRL_C ? EDIT_COPY : EDIT_CUT);
        // An empty result leaves the clipboard's content in place.
        if (n != 0 && !e.secret) clipboard_write(clip, n);
        break;
    }
    case CODE_BACKSPACE:
    case CODE_RUBOUT:
        calls.editor(&e, EDIT_BACKSPACE);
        break;
    case KEY_DELETE:
        calls.editor(&e, EDIT_DELETE);
        break;
    case KEY_LEFT:
        calls.editor(&e, EDIT_LEFT);
        break;
    case KEY_RIGHT:
        calls.editor(&e, EDIT_RIGHT);
        break;
    case KEY_HOME:
        calls.editor(&e, EDIT_HOME);
        break;
    case KEY_END:
        calls.editor(&e, EDIT_END);
        break;
    case CODE_CTRL_V: {
        std::uint8_t got[CLIP_PASTE_MAX];
        const i64 n = clipboard_read(got, CLIP_PASTE_MAX);
        if (n <= 0) return;
        // The selection makes room for what replaces it.
        const u64 lo = min2(e.caret, e.anchor), hi = max2(e.caret, e.anchor);
        // With capacity 15, length 12 and 4 bytes selected, 8 bytes stay and 7 are free.
        const u64 room = e.capacity - (e.length - (hi - lo));
        const u64 k = paste_bytes(got, min2(u64(n), CLIP_PASTE_MAX), clip, room);
        // Nothing usable was pasted, so the selected text is kept and not replaced by nothing.
        if (k == 0) return;
        e.in = clip;
        e.in_n = k;
        calls.editor(&e, EDIT_INSERT);
        break;
    }
    default: {
        if (!text_byte(key)) return;
        // Keys come one byte at a time: a character goes in once it is
        // whole, and whole or not at all (the editor refuses what does not fit).
        if (g.typed_for != widget + 1) g.typed = {};
        g.typed_for = widget + 1;
        // Gives 0 until the character is whole. A two-byte character returns here after its first
        // byte and is inserted on its second.
        e.in_n = utf8::gather(&g.typed, std::uint8_t(key));
        if (e.in_n == 0) return;
        e.in = g.typed.bytes;
        calls.editor(&e, EDIT_INSERT);
        break;
    }
    }
    // The editor works with a length, while c_len and other readers of the text look for a zero,
    // so it is put back after each edit, within the buffer.
    text[min2(e.length, cap - 1)] = 0;
    wd_set(widget, D_CARET, e.caret);
    wd_set(widget, D_ANCHOR, e.anchor);
    invalidate_widget(widget);
}

} // namespace wlib
