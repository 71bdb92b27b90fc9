#include "zel/scene/anim.h"

#include "zel/scene/uictx.h"

namespace anim {
namespace {

struct State {
    const Ops* ops; // null: no engine in this program
};
State g{};

// The engine's operations when the context animates, else null.
const Ops* engine(const uictx::UiContext* ctx) {
    return ctx && ctx->animator ? g.ops : nullptr;
}

} // namespace

void install(const Ops* ops) {
    g.ops = ops;
}

double value(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
             std::uint64_t duration_ms, double target) {
    const Ops* o = engine(ctx);
    return o && o->value ? o->value(ctx, e, property, duration_ms, target) : target;
}

std::uint32_t colour(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                     std::uint32_t target, std::uint64_t duration_ms) {
    const Ops* o = engine(ctx);
    return o && o->colour ? o->colour(ctx, e, property, target, duration_ms) : target;
}

void set_paint_rect(uictx::UiContext* ctx, double left, double top, double right, double bottom) {
    const Ops* o = engine(ctx);
    if (o && o->set_paint_rect) o->set_paint_rect(ctx, left, top, right, bottom);
}

void clear_paint_rect(uictx::UiContext* ctx) {
    const Ops* o = engine(ctx);
    if (o && o->clear_paint_rect) o->clear_paint_rect(ctx);
}

} // namespace anim
