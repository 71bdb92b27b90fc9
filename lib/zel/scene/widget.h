// Widget painting: the one entry that draws an element with a UI context,
// an element's text (its text style, font slot, padding, alignment and
// direction, bullets for masked text, its intrinsic size and wrapped
// height, and drawing it inside the element), the small vector shapes of
// indicators (check marks, dots, dashes, triangles), the rule that places a
// popup next to its anchor, and password masking.
//
// The painters of the element kinds register themselves with set_painter;
// until one is registered widget::paint draws nothing.
//
//     double w, h;
//     widget::measure(&ui, &e, &w, &h);            // for the measure pass
//     widget::draw_text(&ui, &e);                  // ellipsized or wrapped, centred down
//     widget::icon_check(ui.painter, colour, x, y, 16, 2);
//     double px, py;
//     widget::place_popup(&px, &py, anchor_cx, 0, w, h, screen_w, screen_h, top, bottom, 0, 0, 8);
//
// Lengths are device pixels in doubles; an element's text is a borrowed
// UTF-8 byte range and is never copied, except into the bullets of a
// masked text.
#pragma once
#include <cstdint>

#include "zel/text/text.h"

namespace element {
struct Element;
}
namespace uictx {
struct UiContext;
}
namespace painter {
struct Painter;
}
namespace ttf {
struct FontFace;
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

// ---- element text ----

// Room for the bullets of a masked text: at most MASK_BYTES / 3 are shown.
inline constexpr std::uint64_t MASK_BYTES = 96;

// The style's font size, padding across and down, in device pixels.
double font_px(const uictx::UiContext* ctx, const element::Element* e);
double text_x(const uictx::UiContext* ctx, const element::Element* e); // x plus the padding across
double pad_y(const uictx::UiContext* ctx, const element::Element* e);
// A signed logical length in device pixels (the magnitude scaled).
double scale_signed(const uictx::UiContext* ctx, std::int64_t n);
// The element's text style at a pixel size.
text::TextStyle* text_style(text::TextStyle* out, const uictx::UiContext* ctx, const element::Element* e,
                            double size);
double line_height(const uictx::UiContext* ctx, const element::Element* e);
// 0 automatic, 1 left-to-right, 2 right-to-left.
std::uint32_t direction(const element::Element* e);
bool is_rtl(const element::Element* e);
// 0 left, 1 centre, 2 right.
std::uint32_t text_align(const element::Element* e);
// Makes the style's font slot current when it names a face; answers the
// face that was current, for restore_font.
ttf::FontFace* use_style_font(const uictx::UiContext* ctx, const element::Element* e);
void restore_font(const uictx::UiContext* ctx, ttf::FontFace* face);
// The intrinsic size: text, content image and padding, at least the
// minimum control height for every kind but labels. A masked text is
// measured as its bullets.
void measure(const uictx::UiContext* ctx, const element::Element* e, double* w, double* h);
void measure_unmasked(const uictx::UiContext* ctx, const element::Element* e, double* w, double* h);
// The lines (at least 1, at most max_lines) the text wraps into at this
// width, and in *h the height they need with the padding down.
std::uint64_t height_for_width(const uictx::UiContext* ctx, const element::Element* e,
                               std::uint64_t max_lines, double* h, double width);
// The text inside the element: one ellipsized line, or its wrapped lines
// (element::text_lines) centred down; beside or below the content image.
void draw_text(const uictx::UiContext* ctx, const element::Element* e);
void draw_text_in_box(const uictx::UiContext* ctx, const element::Element* e);

// ---- small vector shapes ----
// Colours 0xRRGGBB or 0xAARRGGBB (alpha byte 0 draws opaque); boxes by
// left, top and size.

// Check mark corners as fractions of its square, and the share of the
// progress that the short stroke takes.
inline constexpr double CHECK_X1 = 0.22, CHECK_Y1 = 0.52, CHECK_X2 = 0.42, CHECK_Y2 = 0.72, CHECK_X3 = 0.78,
                        CHECK_Y3 = 0.28;
inline constexpr double CHECK_SHORT_SHARE = 0.36;
// The dash of an indeterminate box: its span across the square.
inline constexpr double DASH_INSET = 0.2, DASH_SPAN = 0.6;

enum TriangleDirection : std::uint32_t {
    POINT_DOWN = 0,
    POINT_UP = 1,
    POINT_LEFT = 2,
    POINT_RIGHT = 3, // and any other value
};

// A straight stroke of squares, two per pixel of the longer extent.
void icon_segment(painter::Painter* p, std::uint32_t colour, double x0, double y0, double x1, double y1,
                  double width);
void icon_check(painter::Painter* p, std::uint32_t colour, double x, double y, double size, double width);
// The check mark drawn up to progress t (0..1).
void icon_check_progress(painter::Painter* p, std::uint32_t colour, double x, double y, double size,
                         double width, double t);
// A filled circle of diameter d in the square at (x, y).
void icon_dot(painter::Painter* p, std::uint32_t colour, double x, double y, double d);
// Rows (or columns) one device pixel thick, narrowing by two each.
void icon_triangle(painter::Painter* p, std::uint32_t direction, std::uint32_t colour, double x, double y,
                   double size);
void icon_chevron_down(painter::Painter* p, std::uint32_t colour, double x, double y, double size);
void icon_dash(painter::Painter* p, std::uint32_t colour, double x, double y, double size, double width);

} // namespace widget
