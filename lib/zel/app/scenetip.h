// Scene tooltips: a node's tooltip shown after the pointer rested on it
// for TIP_DELAY_MS. No node in this system carries a tooltip, so none is
// ever shown and paint draws nothing.
//
//     scenetip::pointer_moved(x, y);              // every motion
//     scenetip::tick();                           // every frame
#pragma once
#include <cstdint>

namespace scenetip {

using i64 = std::int64_t;

inline constexpr std::uint64_t TIP_DELAY_MS = 450;

void hide();
void paint();
void pointer_moved(i64 x, i64 y);
void tick();
// Whether a tooltip is shown.
bool shown();

} // namespace scenetip
