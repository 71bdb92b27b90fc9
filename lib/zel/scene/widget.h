// Widget painting: the one entry that draws an element with a UI context
// (a fixed table by element kind chooses its painter; every other kind gets
// its box, content image, text and focus mark), the painters of the value
// controls, bars, tabs, panels, badges and text fields, the part elements
// and side labels they share, painting through a transform, an element's
// text (its text style, font slot, padding, alignment and direction,
// bullets for masked text, its intrinsic size and wrapped height, and
// drawing it inside the element), the small vector shapes of indicators,
// the rule that places a popup next to its anchor, and password masking.
//
//     widget::paint_any(&ui, &e);                  // any element node of a scene
//     double w, h;
//     widget::measure(&ui, &e, &w, &h);            // for the measure pass
//     widget::paint_text_field(&ui, &field, &buffer, true, 0, 0, scroll_px);
//     double px, py;
//     widget::place_popup(&px, &py, anchor_cx, 0, w, h, screen_w, screen_h, top, bottom, 0, 0, 8);
//
// Lengths are device pixels in doubles; an element's text is a borrowed
// UTF-8 byte range and is never copied, except into the bullets of a
// masked text. Several painters write the look of their kind into the
// style fields that are still unset, and the element keeps them.
#pragma once
#include <cstdint>

#include "zel/draw/palette.h"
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
namespace xform {
struct XformStack;
}
namespace edit {
struct EditBuffer;
}
namespace rect {
struct Rect;
}

namespace widget {

using PaintFn = void (*)(uictx::UiContext* ctx, element::Element* e);

// ---- paint dispatch ----

// Paints the element: its kind's painter, or the default painter.
void paint(uictx::UiContext* ctx, element::Element* e);
// Replaces the dispatch behind paint with fn, for callers that watch what
// is handed to it; null restores the kind dispatch.
void set_painter(PaintFn fn);
// Runs the painter of the kind table; false for kinds without one.
bool paint_by_kind(uictx::UiContext* ctx, element::Element* e);
// Labels: paint_label; every other kind: paint_box_and_text.
void paint_default(uictx::UiContext* ctx, element::Element* e);
// Box, content image, text and focus mark.
void paint_label(uictx::UiContext* ctx, element::Element* e);
// The pre-paint hook, then what paint_label draws.
void paint_box_and_text(uictx::UiContext* ctx, element::Element* e);

// The scene's entries for element nodes: the painters of the list and
// input boxes, titled panels and badges first, then paint.
void paint_any(uictx::UiContext* ctx, element::Element* e);
// A node with a transform: painted through xf when its kind can be, else
// paint_any.
void paint_element_node(uictx::UiContext* ctx, element::Element* e, const xform::XformStack* xf);
bool paint_extra_kind(uictx::UiContext* ctx, element::Element* e);
// Kinds whose box and text can be drawn through a transform: plain, label,
// button, tab and flat button; the scene adds titled panels and badges.
bool kind_transformable(std::uint32_t kind);
bool kind_transformable_ext(std::uint32_t kind);

// ---- shared by the painters ----

// Hover, pressed, focused, disabled and selected bits (not masked).
std::uint32_t state_flags(const element::Element* e);
// A temporary element for one part of a control: the kind, the rectangle,
// the source's state bits without focus, and a style with only the
// background (and, when has_radius, the logical radius) set.
element::Element* part_element(element::Element* out, const uictx::UiContext* ctx,
                               const element::Element* source, std::uint32_t kind,
                               palette::ColourRef background, bool has_radius, double x, double y, double w,
                               double h, std::uint16_t radius);
// The element's text and content drawn as a left-aligned label in x .. x + w.
void side_label(uictx::UiContext* ctx, const element::Element* e, double x, double w);
// Box, border, focus band and one cut line of text through xf.
void paint_transformed(uictx::UiContext* ctx, const element::Element* e, const xform::XformStack* xf);
// The content image through xf, laid out as without a transform.
void content_transformed(uictx::UiContext* ctx, const element::Element* e, const xform::XformStack* xf);
void image_transformed(uictx::UiContext* ctx, const element::Element* e, const xform::XformStack* xf,
                       double x, double y, double w, double h);

// ---- list and input boxes, titled panels, badges ----

void paint_list_box(uictx::UiContext* ctx, element::Element* e);
void paint_input_box(uictx::UiContext* ctx, element::Element* e);
void paint_input_box_b(uictx::UiContext* ctx, element::Element* e);
void paint_titled_panel(uictx::UiContext* ctx, element::Element* e);
void paint_badge(uictx::UiContext* ctx, element::Element* e);
// One line of text in a temporary label (x, y, w, h); with_size sets the
// logical font size.
void draw_text_run(uictx::UiContext* ctx, const char* text, std::uint64_t length, palette::ColourRef colour,
                   std::uint32_t align, bool with_size, double x, double y, double w, double h,
                   std::uint16_t size);
// The height of a titled panel's caption band.
double caption_height(const uictx::UiContext* ctx);
// A badge's background and text colour by tone: 1 accent, 2 danger,
// 3 warning, 4 success, anything else neutral.
palette::ColourRef badge_background(std::int64_t tone);
palette::ColourRef badge_text_colour(std::int64_t tone);

// ---- check box, radio, toggle, slider, progress bar ----

// Animated properties of the value controls.
enum AnimProperty : std::uint32_t {
    ANIM_PROGRESS = 1,  // check progress, knob position
    ANIM_FILL = 2,      // indicator or track fill
    ANIM_DIAMETER = 3,  // knob or dot diameter
    ANIM_KNOB = 4,      // knob colour
    ANIM_THICKNESS = 5, // scroll thumb thickness
};
inline constexpr std::uint64_t ANIM_CHECK_MS = 150, ANIM_TOGGLE_MS = 167, ANIM_QUICK_MS = 83;

// The side of a check box or radio indicator, the height of a toggle track.
double indicator_size(const uictx::UiContext* ctx, const element::Element* e);
// text_disabled when disabled, else on_accent or text_primary.
std::uint32_t mark_colour(const uictx::UiContext* ctx, const element::Element* e, bool on_accent);
std::uint32_t anim_colour(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                          std::uint32_t colour, std::uint64_t duration_ms, double target);
// Tells the animator the element's box grown by 4 logical pixels: the area
// its animations repaint (withdrawn with anim::clear_paint_rect).
void anim_area(uictx::UiContext* ctx, const element::Element* e);
double plus_gap(const uictx::UiContext* ctx, double x);
rect::Rect* slider_track_rect(rect::Rect* out, const uictx::UiContext* ctx, const element::Element* e);
rect::Rect* slider_thumb_rect(rect::Rect* out, const uictx::UiContext* ctx, const element::Element* e);
void paint_check_box(uictx::UiContext* ctx, element::Element* e);
void paint_radio(uictx::UiContext* ctx, element::Element* e);
void paint_toggle(uictx::UiContext* ctx, element::Element* e);
void paint_slider(uictx::UiContext* ctx, element::Element* e);
void paint_progress(uictx::UiContext* ctx, element::Element* e);

// ---- scroll bar, dropdown, tab, band, card, chip, separator, group box ----

// The scroll bar's thumb; the bar is vertical when it is taller than wide.
void scroll_thumb_geometry(const uictx::UiContext* ctx, const element::Element* e, double* x, double* y,
                           double* w, double* h);
// The same rounded to whole pixels.
rect::Rect* scroll_thumb_rect(rect::Rect* out, const uictx::UiContext* ctx, const element::Element* e);
void paint_scroll_bar(uictx::UiContext* ctx, element::Element* e);
void paint_dropdown(uictx::UiContext* ctx, element::Element* e);
void paint_tab(uictx::UiContext* ctx, element::Element* e);
void paint_ruled_band(uictx::UiContext* ctx, element::Element* e);
void paint_card(uictx::UiContext* ctx, element::Element* e);
void paint_chip(uictx::UiContext* ctx, element::Element* e);
void paint_separator(uictx::UiContext* ctx, element::Element* e);
void paint_group_box(uictx::UiContext* ctx, element::Element* e);

// ---- text fields ----

// What a text field's prefix measure runs with.
struct TextRunContext {
    uictx::UiContext* ctx;
    const element::Element* element;
    bool masked;
};
// Bullets of a masked run: at most (MASK_RUN_BYTES - 1) / 3 are measured
// or drawn.
inline constexpr std::uint64_t MASK_RUN_BYTES = 1024;

TextRunContext* text_run_init(TextRunContext* out, uictx::UiContext* ctx, const element::Element* e);
// Width of the bytes in the element's text style (as bullets when masked).
double measure_run(const TextRunContext* run, const char* text, std::uint64_t len);
// Width of the buffer's text before offset; masked when the element has the
// masked bit or the buffer is secret.
double prefix_width(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf,
                    std::uint64_t offset);
double caret_x(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf, double scroll);
// The caret's top and height; answers the baseline.
double caret_extent(const uictx::UiContext* ctx, const element::Element* e, double* top, double* height);
// The composition's underline; false without a composition.
bool composition_underline(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf,
                           double* x, double* y, double* w, double scroll, double* thickness);
// Bytes from .. to of the buffer at their scrolled place, cut at right;
// answers the pen x.
double draw_run_segment(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf,
                        const text::TextStyle* style, std::uint64_t from, std::uint64_t to, double scroll,
                        double baseline, double right, std::uint32_t colour);
void fill_range(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf,
                std::uint64_t from, std::uint64_t to, std::uint32_t colour, double scroll, double top,
                double height, double left, double right);
// A masked element makes the buffer secret; a secret buffer masks the
// element.
void sync_secret(element::Element* e, edit::EditBuffer* buf);
// The whole field: box, selection and mark highlights, the text with the
// recoloured range, the composition underline, the caret, the focus mark.
// The caller's element is not changed; the buffer may become secret.
void paint_text_field(uictx::UiContext* ctx, const element::Element* e, edit::EditBuffer* buf,
                      bool show_caret, std::uint64_t mark_from, std::uint64_t mark_to, double scroll);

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
