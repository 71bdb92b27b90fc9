// Key decoding, key routing and focus traversal. The window server sends
// keyboard input as terminal bytes per window; one decoder for the whole
// library turns them into key codes (lib.h: KeyCode) and the routing gives
// each key to the open popup menu, to Tab traversal of the focus, or to the
// focused widget of the window it came for (every window keeps its own): a pixel canvas gets a canvas event,
// the code editor and the other kinds their own handling (input.h).
//
//     wlib::on_key(slot, byte);     // a key byte that came for a window
//     wlib::inject_key(byte);       // the same for the current window
//     if (wlib::key_decode(27) == 0 && wlib::key_decode('[') == 0)
//         u64 up = wlib::key_decode('A');   // KEY_UP
//
// A sequence split across two frames ends as Escape and plain bytes: the
// frame loop delivers a lone ESC once a window's events are read.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

// Function keys and the chords the decoder knows beside the KeyCode list.
inline constexpr u64 KEY_F1 = 272, KEY_F5 = 276, KEY_F6 = 277, KEY_F10 = 281;
inline constexpr u64 KEY_ALT_27 = 288;  // ESC [ 27 ; 3 ~
inline constexpr u64 KEY_ALT_F9 = 289;  // ESC [ 20 ; 3 ~
inline constexpr u64 KEY_ALT_F10 = 290; // ESC [ 21 ; 3 ~
inline constexpr u64 KEY_ALT_22 = 291;  // ESC [ 22 ; 3 ~
inline constexpr u64 KEY_ALT_80 = 292;  // ESC [ 80 ; 3 ~
inline constexpr u64 KEY_CTRL_30 = 304; // ESC [ 30 ; 5 ~
inline constexpr u64 KEY_CTRL_31 = 305; // ESC [ 31 ; 5 ~
// Control bytes with a meaning of their own.
inline constexpr u64 KEY_CTRL_A = 1, KEY_CTRL_C = 3, KEY_CTRL_V = 22, KEY_CTRL_X = 24;
inline constexpr u64 KEY_BACKSPACE = 8, KEY_DEL = 127, KEY_SPACE = 32;
// The byte that arrives for Up from some keyboards.
inline constexpr u64 BYTE_UP = 14;

// Terminal modifier values of the last key: 2 Shift, 3 Alt, 4 Shift+Alt,
// 5 Ctrl, 6 Shift+Ctrl, 7 Alt+Ctrl, 8 all three; 0 or 1 none.
inline constexpr u64 MOD_SHIFT = 2, MOD_ALT = 3, MOD_CTRL = 5;

// Feeds one byte: the key it completes, 0 while a sequence is incomplete
// or when it was not recognised.
u64 key_decode(u64 byte);
// The last key's modifier value has Shift (2, 4, 6, 8) / Ctrl (above 4).
bool key_shift_held();
bool key_ctrl_held();
u64 key_modifier();
// The decoder holds a lone ESC: back to its ground state, and true.
bool key_take_lone_escape();

// Decodes a byte that came for a window and routes the key it completes.
void on_key(u64 slot, u64 byte);
// Routes a decoded key: to the open menu, to Tab traversal within the
// window, or to the window's own focused widget.
void key_dispatch(u64 slot, u64 key);
// on_key for the current window.
void inject_key(u64 byte);
// 32..255 except 127.
bool is_text_byte(u64 code);

// Moves the focus to the next (or with backward the previous) focusable,
// enabled, live widget of a window, wrapping around.
void focus_traverse(u64 slot, bool backward);

// Back to the decoder's ground state (reset()).
void keys_reset();

} // namespace wlib
