#include "zel/scene/uictx.h"

namespace uictx {

UiContext* init(UiContext* ctx, palette::Palette* p, painter::Painter* pt) {
    ctx->palette = p;
    ctx->painter = pt;
    ctx->animator = nullptr;
    ctx->prepaint_hook = prepaint_noop;
    ctx->prepaint_closure = nullptr;
    ctx->time_ms = 0;
    ctx->suppress = 0;
    return ctx;
}

std::int64_t prepaint_noop(Animator*, UiContext*, const element::Element*, std::uint64_t, void*) {
    return 0;
}

} // namespace uictx
