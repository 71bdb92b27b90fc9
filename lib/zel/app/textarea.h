// The optional multi-line text area of a toolkit window: one 4096-byte
// text with caret, selection and scroll in the window's state
// (zel_internal.h, TextArea) on the node textarea.node. Nothing in this
// system places one, so clicks and keys find none.
//
//     char* text = textarea::buffer();             // NUL-terminated
#pragma once
#include <cstdint>

namespace textarea {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// The live window's text (at most 4095 bytes and a NUL).
char* buffer();
// Places the caret when the point lies inside the focused text area.
void click(i64 x, i64 y);
// Edits the focused text area.
void key(u64 key, i64 node_height);

} // namespace textarea
