// The UI context: what every element painter runs with, the palette and
// the painter, with room for an animator and its pre-paint hook. It holds
// the defaults that turn an unset style field into a colour or a size by
// element kind and visual state, the elevation shadow that lifts cards and
// panels, the generic box painter (drop shadow, fill or gradient, glow,
// border) every kind painter starts with, the focus marks, and the layout
// and drawing of an element's content image. The drawing core's bridge
// keeps one context for the window library's widget faces and one for the
// app window; both point at the one shared palette.
//
//     uictx::UiContext ui;
//     uictx::init(&ui, &palette, &painter);
//     uictx::paint_box(&ui, &element);          // shadow, fill, glow, border
//     uictx::paint_content(&ui, &element);      // the icon, where the layout puts it
//     uictx::paint_focus(&ui, &element);
//
// Lengths handed to the painter are device pixels; style values and metrics
// are logical pixels scaled by uictx::scale. Resolved palette colours have
// alpha byte 0, which the painter draws opaque.
#pragma once
#include <cstdint>

#include "zel/draw/palette.h"

namespace painter {
struct Painter;
}
namespace element {
struct Element;
}
namespace anim {
struct Animator;
}

namespace uictx {

using palette::ColourRef;

using Animator = anim::Animator; // the animation engine's (zel/scene/anim.h)
struct UiContext;

// Called before a box is painted while an animator is attached; the
// closure comes last.
using PrepaintFn = std::int64_t (*)(Animator* animator, UiContext* ctx, const element::Element* e,
                                    std::uint64_t time_ms, void* closure);

struct UiContext {
    palette::Palette* palette;
    painter::Painter* painter;
    Animator* animator; // null: no animations
    PrepaintFn prepaint_hook;
    void* prepaint_closure;
    std::uint64_t time_ms;
    // Non-zero: paint_box draws nothing (the parent already drew this box
    // as part of a merged shape).
    std::uint32_t suppress;
};

// Elevation levels deeper than this draw like it.
inline constexpr std::uint64_t ELEVATION_MAX = 4;
// The elevation shadow: stacked layers, widest first, and the darkest a
// shadow may get.
inline constexpr int ELEVATION_LAYERS = 6;
inline constexpr std::uint32_t ELEVATION_ALPHA_CAP = 200;
// Logical gap between an indicator and the focus ring around it.
inline constexpr std::int64_t FOCUS_RING_GAP = 2;

// ---- the context ----

// The palette and painter given, no animator, the hook that does nothing,
// time 0, not suppressed.
UiContext* init(UiContext* ctx, palette::Palette* p, painter::Painter* pt);
std::int64_t prepaint_noop(Animator* animator, UiContext* ctx, const element::Element* e,
                           std::uint64_t time_ms, void* closure);
inline palette::Palette* palette(const UiContext* ctx) {
    return ctx->palette;
}
inline painter::Painter* painter(const UiContext* ctx) {
    return ctx->painter;
}
inline Animator* animator(const UiContext* ctx) {
    return ctx->animator;
}
inline std::uint64_t time_ms(const UiContext* ctx) {
    return ctx->time_ms;
}
// 0 without an animator; else what the pre-paint hook answers.
std::int64_t prepaint(UiContext* ctx, const element::Element* e);
// The reference resolved in the context's palette.
std::uint32_t colour(const UiContext* ctx, ColourRef ref);
// A logical length in whole device pixels (0 stays 0, anything else at
// least 1); a negative length counts as 0.
double scale(const UiContext* ctx, std::int64_t v);

// ---- defaults by kind and visual state (one table) ----
// Kinds above the last take the dropdown's row.

ColourRef default_background(std::uint32_t kind, std::uint32_t visual_state);
// The resting background (visual state 0).
ColourRef default_background_of_kind(std::uint32_t kind);
ColourRef default_border(std::uint32_t kind);
ColourRef default_text_colour(std::uint32_t kind);
// Logical pixels from the context's metrics.
std::int64_t default_radius(const UiContext* ctx, std::uint32_t kind);
std::int64_t default_border_width(const UiContext* ctx, std::uint32_t kind);
std::int64_t default_pad_x(const UiContext* ctx, std::uint32_t kind);
std::int64_t default_pad_y(const UiContext* ctx, std::uint32_t kind);
std::int64_t default_font_size(const UiContext* ctx);
std::int64_t default_icon_size(const UiContext* ctx);
std::int64_t default_icon_gap(const UiContext* ctx);
bool centres_text(std::uint32_t kind);
bool has_elevation(std::uint32_t kind);
std::uint32_t elevation_level(std::uint32_t kind); // 0..2

// ---- element boxes ----

// The background of the element's visual state, resolved.
std::uint32_t background_colour(const UiContext* ctx, const element::Element* e);
// The corner radius in device pixels.
double radius(const UiContext* ctx, const element::Element* e);
// The colour with this alpha byte (above 255 gives 255, 0 gives 1, so the
// result never reads as "opaque by default").
std::uint32_t with_alpha(std::uint32_t colour, std::uint32_t alpha);
// The soft shadow under a box at an elevation level, its alpha scaled by
// alpha / 255; nothing at level 0, with the palette's elevation metric 0,
// or when the scaled alpha comes to 0. Answers 1.
std::int64_t elevation_shadow_alpha(const UiContext* ctx, std::uint64_t level, std::uint32_t alpha, double x,
                                    double y, double w, double h, double radius);
void elevation_shadow(const UiContext* ctx, std::uint64_t level, double x, double y, double w, double h,
                      double radius);
// The kind's elevation shadow under the element's box.
void paint_elevation(const UiContext* ctx, const element::Element* e);
// The generic box: drop shadow, elevation and fill (or gradient) when the
// background is paintable, glow, then the border inside the edge.
void paint_box(const UiContext* ctx, const element::Element* e);
// The accent ring just outside a rectangle, for focused indicators.
void focus_ring_around(const UiContext* ctx, const element::Element* e, double x, double y, double w,
                       double h, double radius);
// The focus mark of a focused, enabled element: an underline for a text
// field, a ring inside the edge for everything else. Drawn even while box
// painting is suppressed.
void paint_focus(const UiContext* ctx, const element::Element* e);

// ---- content image ----

// The image size in device pixels (one side 0 takes the other, both 0 the
// default icon size).
void icon_size(const UiContext* ctx, const element::Element* e, double* w, double* h);
// Places the image and the text range inside the content box (x, y, w, h)
// by the element's icon placement and text direction.
void layout_content(const UiContext* ctx, const element::Element* e, double* image_x, double* image_y,
                    double* image_w, double* image_h, double x, double y, double w, double h, double* text_x,
                    double* text_w);
// 0 (no tint) when the element has none; the disabled text colour for a
// disabled element with a tint.
std::uint32_t tint_colour(const UiContext* ctx, const element::Element* e);
// The content fitted (contain, centred) into the rectangle, tinted.
void draw_content_image(const UiContext* ctx, const element::Element* e, double x, double y, double w,
                        double h);
// The content image where layout_content puts it inside the padded box.
void paint_content(const UiContext* ctx, const element::Element* e);

} // namespace uictx
