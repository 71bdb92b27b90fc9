// Tooltip and toast windows: the tip naming the bar element under the pointer, and notifications shown as
// toasts.
//
// Both windows are created hidden at the bar's start-up; the bar's tip and
// toast driving shows them. Until they are built, init answers true and
// nothing is ever shown.
//
//     if (!tooltip::init()) taskbar::trace("taskbar: ...");
#pragma once
#include <cstdint>

namespace tooltip {

// Creates the tooltip and toast windows, hidden; false when it could not be made.
bool init();

} // namespace tooltip
