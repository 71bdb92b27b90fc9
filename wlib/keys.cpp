// Key decoding, key routing and focus traversal.
#include "wlib/keys.h"

#include "wlib/event.h"
#include "wlib/frame.h"
#include "wlib/input.h"
#include "wlib/kinds.h"
#include "wlib/menu.h"
#include "wlib/widget.h"

namespace wlib {
namespace {

// The decoder's position in a sequence: after nothing, after ESC, after ESC [, inside the first
// number, and inside the number that follows a semicolon.
enum DecodeState : u64 { GROUND, ESCAPE, BRACKET, FIRST_NUMBER, SECOND_NUMBER };

// Numbers of a sequence stop growing here: every code they name is smaller.
constexpr u64 NUMBER_CAP = 9999;

// Lives between calls, because a sequence arrives one byte at a time. All windows share this one
// decoder.
struct State {
    u64 state; // a DecodeState
    u64 n, m;
    u64 modifier; // of the last key decoded
};

State g{};

u64 letter_code(u64 byte) {
    switch (byte) {
    case 'A':
        return KEY_UP;
    case 'B':
        return KEY_DOWN;
    case 'C':
        return KEY_RIGHT;
    case 'D':
        return KEY_LEFT;
    case 'H':
        return KEY_HOME;
    case 'F':
        return KEY_END;
    case 'Z':
        return KEY_BACK_TAB;
    default:
        return 0;
    }
}

// ESC [ n ; m ~
u64 tilde_code(u64 n, u64 m) {
    // The modified codes are tested first, since 20 and 21 would otherwise be taken as F9 and F10
    // below.
    if (m == MOD_ALT) {
        if (n == 20) return KEY_ALT_F9;
        if (n == 21) return KEY_ALT_F10;
        if (n == 22) return KEY_ALT_22;
        if (n == 80) return KEY_ALT_80;
        if (n == 27) return KEY_ALT_27;
    }
    if (m == MOD_CTRL) {
        if (n == 30) return KEY_CTRL_30;
        if (n == 31) return KEY_CTRL_31;
    }
    // Relies on consecutive key codes: 15 gives KEY_F1 + 4. The number 16 belongs to neither range
    // and names no key.
    if (n >= 11 && n <= 15) return n + (KEY_F1 - 11); // F1..F5
    if (n >= 17 && n <= 21) return n + (KEY_F6 - 17); // F6..F10
    switch (n) {
    case 1:
        return KEY_HOME;
    case 3:
        return m == MOD_SHIFT ? KEY_SHIFT_DELETE : KEY_DELETE;
    case 4:
        return KEY_END;
    case 5:
        return KEY_PAGE_UP;
    case 6:
        return KEY_PAGE_DOWN;
    default:
        return 0;
    }
}

bool is_digit(u64 b) {
    return b >= '0' && b <= '9';
}

// The digit comes as its character. The cap keeps a long run of digits from overflowing.
u64 grow(u64 v, u64 digit) {
    return v >= NUMBER_CAP ? NUMBER_CAP : v * 10 + (digit - '0');
}

// The decoder's answer for a byte; with_modifier when it ends an
// ESC [ n ; m sequence.
u64 step(u64 byte, bool* with_modifier) {
    *with_modifier = false;
    switch (g.state) {
    case ESCAPE:
        if (byte == '[') {
            g.state = BRACKET;
            return 0;
        }
        // The state stays ESCAPE, so ESC ESC [ A gives an escape and then an up key.
        if (byte == KEY_ESCAPE) return KEY_ESCAPE; // the second ESC may start a sequence
        g.state = GROUND;
        return KEY_ESCAPE; // the byte after it is consumed
    case BRACKET:
        if (is_digit(byte)) {
            g.n = byte - '0';
            g.m = 0;
            g.state = FIRST_NUMBER;
            return 0;
        }
        g.state = GROUND;
        return letter_code(byte);
    case FIRST_NUMBER:
        if (is_digit(byte)) {
            g.n = grow(g.n, byte);
            return 0;
        }
        if (byte == ';') {
            g.state = SECOND_NUMBER;
            return 0;
        }
        g.state = GROUND;
        // A letter ends the sequence as well, and its number is ignored: ESC [ 1 A is a plain up
        // key.
        return byte == '~' ? tilde_code(g.n, 0) : letter_code(byte);
    case SECOND_NUMBER:
        if (is_digit(byte)) {
            g.m = grow(g.m, byte);
            return 0;
        }
        g.state = GROUND;
        *with_modifier = true;
        // ESC [ 1 ; 5 C gives the right key, and key_decode then stores 5 as its modifier.
        return byte == '~' ? tilde_code(g.n, g.m) : letter_code(byte);
    default:
        if (byte == KEY_ESCAPE) {
            g.state = ESCAPE;
            return 0;
        }
        if (byte == BYTE_UP) return KEY_UP;
        if (byte == '\n') return KEY_ENTER;
        return byte;
    }
}

bool is_focus_candidate(u64 id, u64 slot) {
    return wd_get(id, D_WINDOW) == slot && (wd_get(id, D_FLAGS) & F_FOCUSABLE) &&
           !(wd_get(id, D_FLAGS) & (F_DISABLED | F_DEAD));
}

// A key for the open menu. Outside a frame the frame's result would be
// reset before the frame could read the menu's choice, so the choice
// becomes the menu's result at once and the next frame reports it.
void menu_dispatch(u64 key) {
    if (frame_running()) {
        menu_key(key);
        return;
    }
    const FrameResult before = frame_result();
    // Clearing the result first means that whatever is there afterwards came from menu_key. The
    // caller's result is put back below.
    result_reset();
    menu_key(key);
    const FrameResult chosen = frame_result();
    set_frame_result(before);
    if (chosen.widget_plus_1 != 0 && chosen.kind == RESULT_MENU) {
        menu_set_result(chosen.value);
        frame_carry_menu_choice(chosen);
    }
}

} // namespace

// Returns 0 while a sequence is unfinished or when it names no known key. The stored modifier
// changes only with a finished key, so it always belongs to the last one returned.
u64 key_decode(u64 byte) {
    bool with_modifier = false;
    const u64 key = step(byte & 0xFF, &with_modifier);
    if (key != 0) g.modifier = with_modifier ? g.m : 0;
    return key;
}

bool key_shift_held() {
    // The modifier is one more than the sum of shift 1, alt 2 and ctrl 4, so shift makes it even,
    // and 6 is ctrl with shift.
    return g.modifier == 2 || g.modifier == 4 || g.modifier == 6 || g.modifier == 8;
}

bool key_ctrl_held() {
    return g.modifier > 4;
}

u64 key_modifier() {
    return g.modifier;
}

// An ESC byte alone may be the key or the start of a sequence. A caller that knows no more bytes
// are coming settles it here, and the next byte then starts afresh.
bool key_take_lone_escape() {
    if (g.state != ESCAPE) return false;
    g.state = GROUND;
    g.modifier = 0;
    return true;
}

void on_key(u64 slot, u64 byte) {
    const u64 key = key_decode(byte);
    if (key != 0) key_dispatch(slot, key);
}

void key_dispatch(u64 slot, u64 key) {
    caret_restart();
    // An open menu takes every key, Tab included, before any widget sees it.
    if (menu_window() < MAXWIN) {
        menu_dispatch(key);
        return;
    }
    // The window's own focus: another window's press does not take it.
    const u64 id = window_focused_widget(slot);
    const bool tab = key == KEY_TAB || key == KEY_BACK_TAB;
    const bool ours = id < MAXWD;
    // ours must be tested before wd_get, since id is no widget when nothing has the focus.
    if (tab && canvas_takes_tab() && ours && wd_get(id, D_KIND) == K_CANVAS) {
        event_push(id, CE_KEY, key, 0);
        return;
    }
    if (tab) {
        focus_traverse(slot, key == KEY_BACK_TAB);
        return;
    }
    if (!ours) return;
    switch (wd_get(id, D_KIND)) {
    case K_CANVAS:
        event_push(id, CE_KEY, key, 0);
        break;
    case K_EDITOR:
        editor_input().key(id, key);
        break;
    default:
        widget_input().key(slot, id, key);
        break;
    }
}

// Passes through the decoder, so an arrow key has to be injected as its whole byte sequence.
void inject_key(u64 byte) {
    on_key(current_window(), byte);
}

bool is_text_byte(u64 code) {
    return code >= 32 && code <= 255 && code != KEY_DEL;
}

// One pass in id order finds both neighbours and both ends: next stops at the first id above the
// held one, while previous keeps moving up to the last one below. With candidates 2, 5 and 9 and 9
// held, forward wraps to 2 and backward goes to 5. With nothing held, forward takes the first and
// backward the last.
void focus_traverse(u64 slot, bool backward) {
    const u64 n = widget_count(), held = window_focused_widget(slot);
    u64 first = MAXWD, last = MAXWD, next = MAXWD, previous = MAXWD;
    for (u64 id = 0; id < n; ++id) {
        if (!is_focus_candidate(id, slot)) continue;
        if (first == MAXWD) first = id;
        last = id;
        if (held != MAXWD && id > held && next == MAXWD) next = id;
        if (held != MAXWD && id < held) previous = id;
    }
    if (first == MAXWD) return;
    if (backward)
        set_focus(previous != MAXWD ? previous : last);
    else
        set_focus(next != MAXWD ? next : first);
}

// Also drops a half-read sequence, so the next byte is read as the start of a key.
void keys_reset() {
    g = State{};
}

} // namespace wlib
