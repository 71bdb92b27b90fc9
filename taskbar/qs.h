// Quick settings: the panel of tiles and sliders the bar's quick area opens.
//
// Created hidden at the bar's start-up; the bar's main loop polls it once
// per turn. Until its window and scene are built, init answers true and
// the popup never opens (every call is a no-op).
//
//     if (!qs::init()) taskbar::trace("taskbar: ...");
//     bool acted = qs::poll();
#pragma once
#include <cstdint>

namespace qs {

// Creates the popup's window, hidden; false when it could not be made.
bool init();
// Runs the popup's frame; true only when it acted in this call (opened,
// closed, handled a control or a key, changed its view).
bool poll();
// The theme changed: the panel takes the new colours.
void retheme();

} // namespace qs
