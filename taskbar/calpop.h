// Calendar popup: the month around today, opened from the clock.
//
// Created hidden at the bar's start-up; the bar's main loop polls it once
// per turn. Until its window and scene are built, init answers true and
// the popup never opens (every call is a no-op).
//
//     if (!calpop::init()) taskbar::trace("taskbar: ...");
//     bool acted = calpop::poll();
#pragma once
#include <cstdint>

namespace calpop {

// Creates the popup's window, hidden; false when it could not be made.
bool init();
// Runs the popup's frame; true only when it acted in this call (opened,
// closed, handled a control or a key, changed its view).
bool poll();

} // namespace calpop
