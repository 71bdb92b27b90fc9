// Scene tooltips: a small card next to the pointer once it has rested
// TIP_DELAY_MS on a scene node whose user key has a registered text. The
// texts (the program's, by reference) are one table for the process; the
// hover belongs to the window where it began. The frame of a window calls
// tick before its events, pointer_moved on moves, hide on presses and
// paint last of its overlays.
//
//     scenetip::add(42, "Open the settings");      // once, by the program
//     scenetip::pointer_moved(x, y);               // every motion
//     scenetip::tick();                            // every frame
#pragma once
#include <cstdint>

namespace scenetip {

using i64 = std::int64_t;
using u64 = std::uint64_t;

inline constexpr u64 TIP_DELAY_MS = 450;
inline constexpr u64 TIPS = 40;

// Registers the text of a user key; false when the table is full.
bool add(u64 key, const char* text);
// The text of the first entry with the key, or null.
const char* text_of(u64 key);
void hide();
void paint();
void pointer_moved(i64 x, i64 y);
void tick();
// Whether a tooltip is shown.
bool shown();
// Empties the table and forgets the hover.
void reset();

} // namespace scenetip
