// The in-window menu of a toolkit window (a list of rows drawn over the
// scene, opened by the app; nothing in this system opens one) and the one
// text run that overlays draw with: a temporary label element in a
// palette role, painted through the default element painter.
//
//     menu::draw_text_run(x, y, width, "51 %", palette::text_secondary);
#pragma once
#include <cstdint>

namespace menu {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// One line at (x, y, width) and 24 x the UI scale high, in the role's colour.
void draw_text_run(i64 x, i64 y, i64 width, const char* text, u64 role);
// Draws the open menu over the scene (nothing while closed).
void paint();
// The row of the open menu under the point, 0xFFFFFFFF outside.
u64 row_at(i64 x, i64 y);

} // namespace menu
