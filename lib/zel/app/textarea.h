// The multi-line text area of a toolkit window: one editable UTF-8 text of
// up to 4095 bytes shown as lines on a scene node, with a caret, scrolling
// by whole lines and the text-field look. The text lives in the window's
// state and outlives scene rebuilds; each build that shows the area adds its
// node again. The frame hands it the presses inside its node and the keys
// while its node has the focus (Enter breaks the line, Up and Down keep the
// byte column, Home and End go to the line's ends, other keys edit through
// the shared line editor); it reports nothing through the frame's result:
// the program reads the text when it needs it.
//
//     std::strcpy(textarea::buffer(), "first line\nsecond");   // any time
//     static void build(void*) {
//         textarea::add_node(zel::content_root(), KEY_NOTES, 300, 120);
//     }
//
// Geometry (s the UI scale): lines 22s high from 6s below the node's top;
// a node H high shows (H - 12s) / 22s lines, at least 1.
#pragma once
#include <cstdint>

namespace uictx {
struct UiContext;
}
namespace element {
struct Element;
}

namespace textarea {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Bytes of the text, the NUL not counted, and of one line shown or measured.
inline constexpr u64 MAX_TEXT = 4095, LINE_SHOWN = 318;

// In a scene builder: the live window's text area as a node w x h (logical
// units) with the user key, painted by paint(); the node id, or 0xFFFFFFFF
// when the scene is full.
u64 add_node(u64 parent, std::uint32_t key, i64 w, i64 h);
// The live window's text (at most 4095 bytes and a NUL); the program may
// write it and then place the caret.
char* buffer();
u64 caret();
// Places the caret (at most at the text's end, and on a character start).
void set_caret(u64 offset);

// The frame's calls: a press anywhere in the window (it acts inside the
// node), a key for the focused node of the height given.
void click(i64 x, i64 y);
void key(u64 key, i64 node_height);
// The node painter.
void paint(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);

// The text's lines: a line starts after a newline and runs to the next
// newline or the end.
u64 line_count();
u64 line_start(u64 line);    // the text's end for a line past the last
u64 line_length(u64 offset); // bytes up to the next newline or the end
u64 caret_line();
u64 visible_lines(i64 height);
void scroll_to_caret(i64 height);
// The caret on the line at the byte column (or the line's end), stepped back
// to a character start.
void move_to_line(u64 line, u64 column);

} // namespace textarea
