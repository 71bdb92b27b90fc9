// Notification centre: the stored notifications, opened from the bell field.
//
// Created hidden at the bar's start-up; the bar's main loop polls it once
// per turn. Until its window and scene are built, init answers true and
// the popup never opens (every call is a no-op).
//
//     if (!notifc::init()) taskbar::trace("taskbar: ...");
//     bool acted = notifc::poll();
#pragma once
#include <cstdint>

namespace notifc {

// Creates the popup's window, hidden; false when it could not be made.
bool init();
// Runs the popup's frame; true only when it acted in this call (opened,
// closed, handled a control or a key, changed its view).
bool poll();
// The bell field's rectangle in screen pixels, where a press toggles the
// centre rather than closing it.
void set_bell_rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);

} // namespace notifc
