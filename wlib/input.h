// Where the pointer and key handling hand over to the widget kinds they do
// not serve themselves: widget input by kind (buttons, check boxes, text
// fields, lists, tables, tabs, menu bars, choices, tiles, image views,
// sliders; their pointer shapes; the drag of list rows and drops onto
// widgets) and the code editor. The modules that implement them install
// their calls:
//
//     static const wlib::WidgetInput calls = {.press = kind_press, .key = kind_key};
//     wlib::set_widget_input(&calls);
//
// Until then, and for every member left null (the default), nothing happens: a press,
// release, drag or key on such a widget changes nothing, no drop ends a
// release, and the pointer shape over it is the arrow. Positions are window
// pixels of the window slot the event came for.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

// What WidgetInput::shape answers when the kind gives no shape of its own.
inline constexpr u64 NO_SHAPE = ~u64(0);

struct WidgetInput {
    // A press on a widget, after it took the focus.
    void (*press)(u64 slot, u64 id, u64 x, u64 y, u64 bits) = nullptr;
    // The first steps of every release (the drag and drop); true when a
    // drop ended the release.
    bool (*release_drop)(u64 slot, u64 x, u64 y) = nullptr;
    // The release of the pressed widget (no longer pressed by now).
    void (*release)(u64 slot, u64 id, u64 x, u64 y) = nullptr;
    // The drag steps that come first in every motion.
    void (*motion_drag)(u64 slot, u64 x, u64 y) = nullptr;
    // A motion with the primary button held while a widget is pressed.
    void (*drag)(u64 slot, u64 id, u64 x, u64 y) = nullptr;
    // The pointer shape over a widget (a screen::Cursor), or NO_SHAPE.
    u64 (*shape)(u64 id, u64 x, u64 y) = nullptr;
    // A key for the focused widget of the window it came for.
    void (*key)(u64 slot, u64 id, u64 key) = nullptr;
};
// Installs the calls; null restores the widget kinds' own input.
void set_widget_input(const WidgetInput* calls);
const WidgetInput& widget_input();

// The code editor's documents and its widget's input. Documents 0 and 1
// exist; words 3 and 4 of a document are its selection anchor.
inline constexpr u64 EDITOR_DOCS = 2;
inline constexpr u64 EDITOR_ANCHOR_LINE = 3, EDITOR_ANCHOR_COLUMN = 4;
struct EditorInput {
    u64 (*doc_get)(u64 doc, u64 word) = nullptr;
    void (*doc_set)(u64 doc, u64 word, u64 value) = nullptr;
    // The anchor moves onto the caret.
    void (*collapse_selection)(u64 doc) = nullptr;
    // Puts the caret at a pointer position inside the widget; the anchor stays.
    void (*click)(u64 id, u64 x, u64 y) = nullptr;
    void (*key)(u64 id, u64 key) = nullptr;
};
// Installs the calls; null restores the widget kinds' own input.
void set_editor_input(const EditorInput* calls);
const EditorInput& editor_input();

} // namespace wlib
