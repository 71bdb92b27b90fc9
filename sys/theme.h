// The system theme: colour slots, metrics, theme files and mode.
#pragma once

namespace theme {

// Loads the system theme from its files (called by screen.init).
void load_default();

} // namespace theme
