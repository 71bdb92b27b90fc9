// The in-window dialog of a toolkit window: one modal card centred over the
// window's content with a title, a message and, by kind, a one-line prompt,
// a row of buttons, a progress bar, or no input at all. While it is open the
// window's frame hands it every event before anything else; once answered
// it closes and the frame returns zel::RESULT_DIALOG, after which
// dialog::result() holds the chosen button + 1 (and dialog::cancelled(),
// dialog::prompt() what else the answer carries).
//
//     dialog::open({.kind = dialog::KIND_PROMPT, .title = "Rename", .message = "New name",
//                   .first = "OK", .second = "Cancel", .prompt = "notes.txt"});
//     if (zel::run_window(slot) == zel::RESULT_DIALOG && dialog::result() == 1)
//         rename(dialog::prompt());
//
//     static const char labels[] = "Save\0Discard\0Cancel";
//     dialog::open({.kind = dialog::KIND_BUTTONS, .title = "Close", .message = "Save changes?",
//                   .labels = labels, .count = 3});
//
// Keys: Enter answers the focused button (a prompt: button 1); Escape
// answers the last button (a button list also sets cancelled) or, for one
// button, that one; Tab, and outside a prompt Left and Right, move the focus
// round the buttons; a prompt's other keys edit its text. A dialog of kind
// KIND_BUSY takes nothing and stays until the program closes it.
//
// Geometry (s the UI scale, CW x CH the canvas): 320s wide (a button list
// n * 136s + 16s), never wider than CW - 24s; 148s high (176s with a
// progress bar), a prompt 200s, a busy dialog 116s; buttons 36s high in a
// row 52s above the card's bottom, 16s apart and from the sides. Every size
// that would be negative is 0, and a button 0 wide is neither drawn nor hit.
// Texts are the program's, kept by reference while the dialog is open.
#pragma once
#include <cstdint>

namespace dialog {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Kinds: a message with one or two buttons, a prompt, a button list, and a
// card without input (a progress, say).
inline constexpr u64 KIND_MESSAGE = 0, KIND_PROMPT = 1, KIND_BUTTONS = 2, KIND_BUSY = 3;
// A progress that shows no bar.
inline constexpr u64 NO_PROGRESS = 255;

struct Request {
    u64 kind = KIND_MESSAGE;
    const char* title = nullptr;
    const char* message = nullptr;
    const char* first = nullptr;  // button 0 (all kinds but KIND_BUTTONS)
    const char* second = nullptr; // button 1, null for one button
    const char* labels = nullptr; // KIND_BUTTONS: count NUL-separated labels
    u64 count = 0;
    u64 progress = NO_PROGRESS;   // 0..100 per cent, more shows as 100
    const char* prompt = nullptr; // KIND_PROMPT: the text it starts with
};

// Opens the live window's dialog (closing nothing else) and repaints.
void open(const Request& r);
void close();
bool is_open();
// Moves the bar of an open or later dialog.
void set_progress(u64 percent);
// What the last answer left: button + 1 (0 unanswered), whether Escape
// answered a button list, and the prompt's text.
u64 result();
bool cancelled();
const char* prompt();

// One event of the open dialog (AppEvent kind, position, flags, key code):
// zel::RESULT_DIALOG when it was answered and closed, else 0.
u64 input(u64 kind, i64 x, i64 y, i64 flags, u64 key);
// Draws the open dialog over the scene (nothing while closed).
void paint();

// The geometry above, of the live window's dialog, in window pixels.
i64 width();
i64 height();
i64 x();
i64 y();
i64 buttons_y();
u64 button_count();
i64 button_width();
i64 button_x(u64 i);
const char* button_label(u64 i);
// The i-th text of a NUL-separated list ("" for a null list).
const char* nth_string(const char* list, u64 i);

} // namespace dialog
