// TEMP until merged: stand-ins for taskbar_paint_temp.h (see there).
#include "taskbar/taskbar_paint_temp.h"

namespace taskbar {
namespace {

// Keeps one static copy of the bar's geometry and layout, which callers read and change through
// the returned references; the edge alone comes from config().
struct TempState {
    Rect bar{0, 0, 800, 28}, window{0, 0, 800, 28};
    bool shown = true, chevron_open = false;
    Rect start, taskview, chevron, quick;
    Pin pins[MAX_PINS];
    u64 pin_count;
};
TempState t{};

} // namespace

Rect& bar_rect() {
    return t.bar;
}
Rect& window_rect() {
    return t.window;
}
bool& shown() {
    return t.shown;
}
// Relies on the edge numbering: EDGE_LEFT and anything above it count as vertical.
bool vertical() {
    return config().edge >= EDGE_LEFT;
}
u64 edge() {
    return config().edge;
}
Rect& start_rect() {
    return t.start;
}
Rect& taskview_rect() {
    return t.taskview;
}
Rect& chevron_rect() {
    return t.chevron;
}
Rect& quick_area() {
    return t.quick;
}
// Bounded by the array, not by pin_count, so a slot can be filled before it is counted.
Pin* pin(std::size_t i) {
    return i < MAX_PINS ? &t.pins[i] : nullptr;
}
u64 pin_count() {
    return t.pin_count;
}
bool& chevron_open() {
    return t.chevron_open;
}
// Assigns in place, so references handed out earlier stay valid and see the defaults.
void temp_layout_reset() {
    t = TempState{};
}

} // namespace taskbar
