// The dispatch points to widget input by kind and to the code editor.
#include "wlib/input.h"
#include "wlib/widgets.h"

namespace wlib {
namespace {

// Until a caller installs others, every widget answers as its kind does.
constexpr WidgetInput KIND_INPUT = {
    .press = kind_press,
    .release_drop = release_drag_steps,
    .release = kind_release,
    .motion_drag = motion_drag_steps,
    .drag = kind_held_motion,
    .shape = kind_cursor,
    .key = kind_key,
};

u64 doc_zero(u64, u64) {
    return 0;
}
void doc_ignore(u64, u64, u64) {}
void doc_nothing(u64) {}
void click_nothing(u64, u64, u64) {}
void editor_key_nothing(u64, u64) {}

constexpr EditorInput NO_EDITOR = {
    .doc_get = doc_zero,
    .doc_set = doc_ignore,
    .collapse_selection = doc_nothing,
    .click = click_nothing,
    .key = editor_key_nothing,
};

// Holds copies of the installed pointers, so a caller's table need not outlive the install call;
// the functions must.
struct State {
    WidgetInput widgets;
    EditorInput editor;
};

// Constant initialisation fills the tables before any constructor runs, so calls installed from a
// static constructor are not overwritten later.
constinit State g{KIND_INPUT, NO_EDITOR};

// Keeps every slot callable: a null member takes the fallback.
template <typename Fn> void take(Fn& slot, Fn given, Fn fallback) {
    slot = given ? given : fallback;
}

} // namespace

// Replaces the whole table. A member left null returns to its kind's own handler, not to the one
// installed before.
void set_widget_input(const WidgetInput* calls) {
    const WidgetInput& d = KIND_INPUT;
    if (!calls) calls = &d;
    WidgetInput& w = g.widgets;
    take(w.press, calls->press, d.press);
    take(w.release_drop, calls->release_drop, d.release_drop);
    take(w.release, calls->release, d.release);
    take(w.motion_drag, calls->motion_drag, d.motion_drag);
    take(w.drag, calls->drag, d.drag);
    take(w.shape, calls->shape, d.shape);
    take(w.key, calls->key, d.key);
}

// Refers to the live table, so a later install shows through it.
const WidgetInput& widget_input() {
    return g.widgets;
}

// Same rule as for widgets, but the fallbacks read 0 and do nothing.
void set_editor_input(const EditorInput* calls) {
    const EditorInput& d = NO_EDITOR;
    if (!calls) calls = &d;
    EditorInput& e = g.editor;
    take(e.doc_get, calls->doc_get, d.doc_get);
    take(e.doc_set, calls->doc_set, d.doc_set);
    take(e.collapse_selection, calls->collapse_selection, d.collapse_selection);
    take(e.click, calls->click, d.click);
    take(e.key, calls->key, d.key);
}

const EditorInput& editor_input() {
    return g.editor;
}

} // namespace wlib
