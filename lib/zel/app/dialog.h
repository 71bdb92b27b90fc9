// The in-window dialog of a toolkit window: one message, prompt or choice
// drawn over the scene, opened by the app (nothing in this system opens
// one). While it is open the frame hands it every event.
//
//     if (zel::live().dialog.open) r = dialog::input(kind, x, y, flags, key);
#pragma once
#include <cstdint>

namespace dialog {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Prompts: the dialog kind that shows a text field (and a caret).
inline constexpr u64 KIND_PROMPT = 1;
// The frame result when an event closed the dialog.
inline constexpr u64 CLOSED = 0xFFFFFFFDu;

// 0 while the dialog stays open, CLOSED when the event closed it; 0 when
// no dialog is open.
u64 input(u64 kind, i64 x, i64 y, i64 flags, u64 key);
// Draws the open dialog over the scene (nothing while closed).
void paint();

} // namespace dialog
