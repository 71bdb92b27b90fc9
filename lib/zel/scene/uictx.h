// The UI context: what every element painter runs with, the palette and
// the painter, with room for an animator and its pre-paint hook. The
// drawing core's bridge keeps one for the window library's widget faces
// and one for the app window; both point at the one shared palette.
//
//     uictx::UiContext ui;
//     uictx::init(&ui, &palette, &painter);
//     widget::paint(&ui, &element);
#pragma once
#include <cstdint>

namespace palette {
struct Palette;
}
namespace painter {
struct Painter;
}
namespace element {
struct Element;
}

namespace uictx {

struct Animator; // owned by the animation engine; never attached here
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
    std::uint32_t suppress; // non-zero: box painting draws nothing
};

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

} // namespace uictx
