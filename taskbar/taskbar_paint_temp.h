// TEMP until merged: the bar's geometry and layout, which another branch is
// building right now, as far as the painting reads them. Delete this file,
// taskbar_paint_temp.cpp and their includes when that branch is merged.
#pragma once
#include "taskbar/taskbar.h"

namespace taskbar {

// TEMP until merged (geometry).
Rect& bar_rect();
Rect& window_rect();
bool& shown();
bool vertical();
u64 edge();
// TEMP until merged (layout).
struct Pin {
    char app[APP_BYTES];
    u64 running; // the task button of the app, MAX_BUTTONS when none
    u64 x, y, w, h;
};
Rect& start_rect();
Rect& taskview_rect();
Rect& chevron_rect();
Rect& quick_area(); // x and w; y and h are the start row's
Pin* pin(std::size_t i);
u64 pin_count();
bool& chevron_open();
void temp_layout_reset();

} // namespace taskbar
