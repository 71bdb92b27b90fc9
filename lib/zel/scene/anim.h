// What element painters ask of the animation engine: the animated value or
// colour of one property of an element moving toward its target, and the
// area that the element's running animations repaint. Without an animator
// in the UI context every value is its target at once and the area is not
// kept. The engine, when a program has one, installs its operations here.
//
//     anim::set_paint_rect(ctx, x0, y0, x1, y1);
//     double t = anim::value(ctx, e, 1, 150, on ? 1.0 : 0.0);   // on != 0 at once here
//     anim::clear_paint_rect(ctx);
#pragma once
#include <cstdint>

namespace element {
struct Element;
}
namespace uictx {
struct UiContext;
}

namespace anim {

// The engine's side: called only while the context holds an animator.
struct Ops {
    double (*value)(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                    std::uint64_t duration_ms, double target);
    std::uint32_t (*colour)(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                            std::uint32_t target, std::uint64_t duration_ms);
    void (*set_paint_rect)(uictx::UiContext* ctx, double left, double top, double right, double bottom);
    void (*clear_paint_rect)(uictx::UiContext* ctx);
};

// Installs the engine's operations; null takes them out again.
void install(const Ops* ops);

// The property's value moving toward target over duration_ms; the target
// itself without an animator or engine.
double value(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
             std::uint64_t duration_ms, double target);
// The same for a colour 0xAARRGGBB.
std::uint32_t colour(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                     std::uint32_t colour, std::uint64_t duration_ms);
// The area (left, top, right, bottom) the element's animations repaint;
// nothing without an animator.
void set_paint_rect(uictx::UiContext* ctx, double left, double top, double right, double bottom);
void clear_paint_rect(uictx::UiContext* ctx);

} // namespace anim
