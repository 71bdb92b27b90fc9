// Widget painting: the one entry that draws an element with a UI context,
// the rule that places a popup next to its anchor, and password masking.
//
// The painters of the element kinds register themselves with set_painter;
// until one is registered widget::paint draws nothing.
//
//     double x, y;
//     widget::place_popup(&x, &y, anchor_cx, 0, w, h, screen_w, screen_h, top, bottom, 0, 0, 8);
#pragma once
#include <cstdint>

namespace element {
struct Element;
}
namespace uictx {
struct UiContext;
}

namespace widget {

using PaintFn = void (*)(uictx::UiContext* ctx, element::Element* e);

// Paints the element on the context's painter in the context's palette.
void paint(uictx::UiContext* ctx, element::Element* e);
// The element painter behind paint; null draws nothing.
void set_painter(PaintFn fn);

// Places a w x h popup above the anchor (top edge anchor_top), or below it
// (anchor_bottom) when there is no room above, centred on anchor_x and kept
// inside the area; a popup that overlaps the excluded span band_left ..
// band_right moves beside it when it fits. anchor_y is not used.
void place_popup(double* out_x, double* out_y, double anchor_x, double anchor_y, double w, double h,
                 double area_w, double area_h, double anchor_top, double anchor_bottom, double band_left,
                 double band_right, double gap);

// Writes the three bytes of U+2022 for every byte of the text that is not a
// UTF-8 continuation byte, stopping before a bullet that would not fit;
// returns the bytes written (a multiple of 3).
std::uint64_t mask_password(const char* text, std::uint64_t length, char* out, std::uint64_t capacity);

} // namespace widget
