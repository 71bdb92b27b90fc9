// Host stand-in: the simulated screen's size and UI scale, and composition
// of what it shows.
#pragma once
#include <cstdint>

namespace host::screen {

inline constexpr std::uint32_t DESKTOP = 0x2b4a6f;  // the desktop behind all windows

int width();
int height();
int ui_scale();
void set_size(int w, int h);
void set_ui_scale(int s);

// Composes the screen into px (w x h, stride w): the desktop, then whatever
// the compose hook (the window server) draws over it.
void compose(std::uint32_t* px, int w, int h);
using ComposeHook = void (*)(std::uint32_t* px, int w, int h);
void set_compose_hook(ComposeHook fn);

} // namespace host::screen
