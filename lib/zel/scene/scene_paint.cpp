// The paint pass (paint bounds and culling, group opacity, render offsets,
// transforms, merged backgrounds, the node painters), hit testing, the
// frame, and the two dispatch tables the passes reach other modules by.
#include <cmath>

#include "zel/draw/canvas.h"
#include "zel/draw/effect.h"
#include "zel/draw/painter.h"
#include "zel/draw/xform.h"
#include "zel/scene/scene.h"
#include "zel/scene/scene_internal.h"
#include "zel/scene/scroll.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/scene/widget_input.h"

namespace scene {

namespace {

using i64 = std::int64_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// The transformed painters take the element as read-only.
void transformed_box(uictx::UiContext* ctx, element::Element* e, const xform::XformStack* xf) {
    widget::paint_transformed(ctx, e, xf);
}
void transformed_content(uictx::UiContext* ctx, element::Element* e, const xform::XformStack* xf) {
    widget::content_transformed(ctx, e, xf);
}

// The element painters the paint pass starts with: the widget module's
// label, element, transformed, transformed-content and transformed-element
// painters and its transformable-kind test.
constexpr ElementPainters DEFAULT_PAINTERS = {
    widget::paint_label, widget::paint_any,          transformed_box,
    transformed_content, widget::paint_element_node, widget::kind_transformable_ext};

// The table's entry returns a number, which paint_body compares with 0 to decide whether to paint
// the inside and pop the clip.
std::uint64_t push_scroll_clip(uictx::UiContext* ctx, scroll::ScrollState* st) {
    return scroll::push_clip(ctx, st) ? 1 : 0;
}
void pop_scroll_clip(uictx::UiContext* ctx, scroll::ScrollState* st) {
    scroll::pop_clip(ctx, st);
}
void paint_scroll_bars(uictx::UiContext* ctx, scroll::ScrollState* st) {
    scroll::paint_bars(ctx, st);
}

// Scroll boxes are the scroll views' own.
constexpr ScrollOps DEFAULT_SCROLL = {scroll::viewport_w, scroll::viewport_h, scroll::set_viewport,
                                      scroll::content_x,  scroll::content_y,  scroll::content_w,
                                      scroll::content_h,  push_scroll_clip,   pop_scroll_clip,
                                      paint_scroll_bars,  scroll::to_content};

// The flag can start as true because the default table fills every entry; set_scroll_ops works it
// out again for any other table.
State g{DEFAULT_PAINTERS, DEFAULT_SCROLL, true};

// Logical paint margins (see paint_margin).
constexpr double MARGIN_EXTRA = 14;       // beyond the focus width, for any node
constexpr double BUTTON_MARGIN_EXTRA = 4; // a plain button draws nothing far out
// How far an offscreen layer reaches beyond its node (logical).
constexpr i64 LAYER_REACH = 64;
// Nodes at this opacity or above are painted directly, without a layer.
constexpr u32 OPAQUE = 255;

i64 to_i64(u64 v) {
    return v > u64(INT64_MAX) ? INT64_MAX : i64(v);
}

// The plain factor from logical to device lengths; rounding is left to the callers.
double per_mille(const uictx::UiContext* ctx) {
    return double(ctx->palette->scale_permille) / palette::PER_MILLE;
}

bool has_transform(const SceneNode* n) {
    return stylesheet::computed_has(&n->computed, stylesheet::xbit::geometric, true);
}

// ---- bounds ----

void compute_bounds(Scene* s, const uictx::UiContext* ctx) {
    s->culled_count = 0;
    // With culling off the bounds keep old values, so culled and paint_bounds test the switch
    // before they read them.
    if (s->culling == 0) return;
    for (u64 i = 0; i < s->count; ++i) {
        SceneNode* n = &s->nodes[i];
        const double m = paint_margin(s, ctx, i);
        n->bounds_x0 = n->x - m, n->bounds_y0 = n->y - m;
        n->bounds_x1 = n->x + n->w + m, n->bounds_y1 = n->y + n->h + m;
        // Such a node may draw outside the box computed above: its painter declares a negative
        // overflow, or it is offset or transformed when painted. It is never culled, and the loop
        // below passes the flag to its ancestors so they are not culled either.
        n->unbounded = (n->painter_set != 0 && n->painter_overflow < 0) || n->render_dx != 0 ||
                       n->render_dy != 0 || n->computed.xform_flags != 0;
    }
    // Children have higher ids than their parents: walking down gathers
    // each subtree into its root before the root is passed up.
    for (u64 i = s->count; i-- > 0;) {
        const SceneNode* n = &s->nodes[i];
        // Skips nodes without a parent, whose parent id is no smaller than their own, and keeps
        // the index below inside the array. Hidden children are gathered too, which can only make
        // the bounds larger.
        if (n->parent >= i) continue;
        SceneNode* p = &s->nodes[n->parent];
        p->bounds_x0 = std::fmin(p->bounds_x0, n->bounds_x0);
        p->bounds_y0 = std::fmin(p->bounds_y0, n->bounds_y0);
        p->bounds_x1 = std::fmax(p->bounds_x1, n->bounds_x1);
        p->bounds_y1 = std::fmax(p->bounds_y1, n->bounds_y1);
        if (n->unbounded) p->unbounded = 1;
    }
}

bool culled(Scene* s, const uictx::UiContext* ctx, const SceneNode* n) {
    // Without a painter or canvas there is no clip to compare with, so the node is painted.
    if (s->culling == 0 || n->unbounded != 0 || !ctx->painter) return false;
    const canvas::Canvas* c = painter::canvas(ctx->painter);
    if (!c) return false;
    // Touching edges count as outside: bounds that end at 100 share no area with a clip that
    // starts at 100. As the bounds enclose the subtree, a culled node takes all its descendants
    // with it.
    return n->bounds_x1 <= canvas::clip_x0(c) || n->bounds_x0 >= canvas::clip_x1(c) ||
           n->bounds_y1 <= canvas::clip_y0(c) || n->bounds_y0 >= canvas::clip_y1(c);
}

// ---- painting ----

void paint_node(Scene* s, uictx::UiContext* ctx, u64 id);

// The node's own content by its kind, then its custom painter.
// Kept out of line: paint_node recurses through paint_body, whose frame
// should not carry the transform stack.
[[gnu::noinline]] void paint_content(Scene* s, uictx::UiContext* ctx, SceneNode* n) {
    const ElementPainters& P = g.painters;
    element::Element* e = &n->elem;
    // A background the parent's merged shape painted is not painted again.
    ctx->suppress = n->merged_bg;
    xform::XformStack xf;
    bool xfd = false;
    if (has_transform(n)) {
        xform::stack_new(&xf);
        // The transform turns about the node's centre: x 40 and width 100 give 90. When it returns
        // false, the switch below takes the plain painters.
        xfd = stylesheet::apply_transform(&n->computed, &xf, n->x + n->w / 2, n->y + n->h / 2);
    }
    switch (n->kind) {
    case kind_box:
    case kind_scroll:
        if (xfd && P.transformed)
            P.transformed(ctx, e, &xf);
        else
            uictx::paint_box(ctx, e);
        break;
    case kind_text:
        // Entries of the painter table may be null. A missing transformed painter falls back to
        // the plain one, and a missing label painter draws nothing.
        if (xfd && P.transformed)
            P.transformed(ctx, e, &xf);
        else if (P.label)
            P.label(ctx, e);
        break;
    case kind_image:
    case kind_image_alt:
        if (xfd && P.content_transformed)
            P.content_transformed(ctx, e, &xf);
        else
            uictx::paint_content(ctx, e);
        break;
    case kind_element:
        // An element is drawn transformed only if both entries exist and its kind passes the test;
        // otherwise it is drawn in place and counted.
        if (xfd && P.element_transformed && P.transformable && P.transformable(element::kind(e))) {
            P.element_transformed(ctx, e, &xf);
        } else {
            if (P.element) P.element(ctx, e);
            if (xfd) ++s->transform_fallback; // drawn untransformed
        }
        break;
    default:
        break;
    }
    // Reset before the custom painter and the nodes that follow, so that the suppression covers
    // this node's own content alone.
    ctx->suppress = 0;
    if (n->painter_set != 0) n->node_painter(n->painter_value, ctx, e, n->painter_closure);
}

// The children's backgrounds as one merged shape (at most effect::BLOB_MAX
// of them; the rest paint their own).
[[gnu::noinline]] void paint_merged_children(Scene* s, uictx::UiContext* ctx, SceneNode* n) {
    effect::Blob b;
    effect::blob_init(&b, uictx::scale(ctx, to_i64(n->merge_width)));
    u32 first = 0;
    bool same = true;
    for (u64 k = n->first_child; live(s, k); k = s->nodes[k].next_sibling) {
        SceneNode* ch = &s->nodes[k];
        // Cleared for every child before any test, so one that is now hidden, empty or refused by
        // the blob loses the mark of an earlier frame and paints its own background.
        ch->merged_bg = 0;
        if (ch->hidden != 0 || !(ch->w > 0) || !(ch->h > 0)) continue;
        if (!effect::blob_add(&b, ch->x, ch->y, ch->w, ch->h, uictx::radius(ctx, &ch->elem))) continue;
        ch->merged_bg = 1;
        const u32 colour = uictx::background_colour(ctx, &ch->elem);
        // The child just added is the last in the blob, hence the index one below the count.
        effect::blob_set_colour(&b, effect::blob_count(&b) - 1, colour);
        if (effect::blob_count(&b) == 1)
            first = colour;
        else if (colour != first)
            same = false;
    }
    if (effect::blob_count(&b) == 0 || !ctx->painter) return;
    // A single colour fills the shape at once; as soon as one child differs, the colours set for
    // each slot are used.
    if (same)
        effect::blob_fill(ctx->painter, &b, first);
    else
        effect::blob_fill_slots(ctx->painter, &b);
}

void paint_children(Scene* s, uictx::UiContext* ctx, const SceneNode* n) {
    for (u64 k = n->first_child; live(s, k); k = s->nodes[k].next_sibling)
        paint_node(s, ctx, k);
}

void paint_body(Scene* s, uictx::UiContext* ctx, u64 id) {
    SceneNode* n = &s->nodes[id];
    // Returning here leaves out the children as well, which hit_node mirrors by not descending
    // into such nodes.
    if (!(n->w > 0) || !(n->h > 0) || n->hidden != 0) return;
    // Taken after paint_node has applied the render offset, so the comparison at the end sees only
    // changes made while painting.
    const double bx = n->x, by = n->y, bw = n->w, bh = n->h;
    if (is_scroll_box(n)) {
        const ScrollOps& ops = g.scroll;
        uictx::paint_box(ctx, &n->elem);
        // When no clip is pushed, the custom painter and the children are left out and nothing is
        // popped. The box is painted before the clip and the bars after it, so neither is cut by
        // it and the bars lie over the content.
        if (ops.push_clip(ctx, n->scroller) != 0) {
            if (n->painter_set != 0) n->node_painter(n->painter_value, ctx, &n->elem, n->painter_closure);
            paint_children(s, ctx, n);
            ops.pop_clip(ctx, n->scroller);
        }
        ops.paint_bars(ctx, n->scroller);
    } else {
        paint_content(s, ctx, n);
        // Must come between the node's content and its children: it sets the merged_bg flags the
        // children read, and the shape has to lie beneath them.
        if (n->merge_width != 0) paint_merged_children(s, ctx, n);
        paint_children(s, ctx, n);
    }
    n = &s->nodes[id];
    const element::Element* e = &n->elem;
    // measure_one wrote these sizes as equal, so a difference means something changed them since.
    // Together with the place test below it adds at most one to paint_changed per painted node.
    const bool same_size = n->measured_w == n->paint_ref_w && n->measured_h == n->paint_ref_h &&
                           e->extent_w == n->paint_ref_w && e->extent_h == n->paint_ref_h;
    const bool same_place = n->x == bx && n->y == by && n->w == bw && n->h == bh && e->x == bx &&
                            e->y == by && e->w == bw && e->h == bh;
    if (!same_size || !same_place) ++s->paint_changed;
}

void paint_node(Scene* s, uictx::UiContext* ctx, u64 id) {
    SceneNode* n = live(s, id);
    if (!n) return;
    // In paint mode 1 a node marked paint_skip is left out together with its subtree.
    if (s->paint_mode == 1 && n->paint_skip != 0) return;
    if (n->node_opacity == 0 || n->hidden != 0) return;
    if (culled(s, ctx, n)) {
        ++s->culled_count;
        return;
    }
    // Rounded to whole pixels so the subtree keeps its position within the pixel grid: 2.5 at
    // scale_permille 1500 is 3.75 and moves by 4.
    const double dx = double(effect::round_half_away(n->render_dx * per_mille(ctx)));
    const double dy = double(effect::round_half_away(n->render_dy * per_mille(ctx)));
    const bool moved = dx != 0 || dy != 0;
    if (moved) offset_subtree(s, id, dx, dy);
    // Without a painter there is no layer to push, so the body runs directly whatever the opacity.
    if (n->node_opacity >= OPAQUE || !ctx->painter) {
        paint_body(s, ctx, id);
    } else {
        // The whole subtree at the node's opacity, through one layer.
        effect::layer_push(ctx->painter, n->x, n->y, n->w, n->h, uictx::scale(ctx, LAYER_REACH));
        paint_body(s, ctx, id);
        // Pairs with the push above on every path, since paint_body has no way out but returning.
        effect::layer_pop(ctx->painter, s->nodes[id].node_opacity);
    }
    // Puts the laid-out rectangles back, so the offset does not add up from frame to frame.
    if (moved) offset_subtree(s, id, -dx, -dy);
}

} // namespace

State& state() {
    return g;
}

void set_element_painters(const ElementPainters* p) {
    // The table is copied, so the caller's may go away afterwards; null brings the defaults back.
    g.painters = p ? *p : DEFAULT_PAINTERS;
}

const ElementPainters* element_painters() {
    return &g.painters;
}

void set_scroll_ops(const ScrollOps* ops) {
    g.scroll = ops ? *ops : DEFAULT_SCROLL;
    const ScrollOps& o = g.scroll;
    // One missing entry turns scrolling off as a whole. is_scroll_box is then false everywhere,
    // and scroll nodes are measured, laid out and painted like plain containers.
    g.scroll_on = o.viewport_w && o.viewport_h && o.set_viewport && o.content_x && o.content_y &&
                  o.content_w && o.content_h && o.push_clip && o.pop_clip && o.paint_bars && o.to_content;
}

void offset_subtree(Scene* s, std::uint64_t id, double dx, double dy) {
    for (u64 k = id; k != NONE; k = next_preorder(s, id, k, true)) {
        SceneNode* n = live(s, k);
        if (!n) return;
        n->x += dx, n->y += dy;
        // The bounds move along, because descendants are still tested against the clip while the
        // subtree is shifted.
        n->bounds_x0 += dx, n->bounds_x1 += dx;
        n->bounds_y0 += dy, n->bounds_y1 += dy;
        n->elem.x += dx, n->elem.y += dy;
    }
}

double paint_margin(const Scene* s, const uictx::UiContext* ctx, std::uint64_t id) {
    // The result is used without a null test, so id must name an existing node.
    const SceneNode* n = node(s, id);
    const std::int64_t* m = ctx->palette->metrics;
    const style::Style* st = element::style(&n->elem);
    const u32 f = st->set_flags;
    const bool shadow = (f & style::flag::drop_shadow) != 0;
    double v = double(m[palette::focus_width]);
    // With a focus width of 2, a plain button gets 2 + 4 = 6 logical units, which is 9 device
    // pixels at scale_permille 1500. A shadow or a custom painter takes a button to the wider
    // margin.
    if (element::kind(&n->elem) == element::button && n->painter_set == 0 && !shadow)
        v += BUTTON_MARGIN_EXTRA;
    else
        v += MARGIN_EXTRA + 2.0 * double(m[palette::bounds_margin]);
    // The same margin goes on all four sides, so the direction of the offset does not matter:
    // offset -4 with blur 8 adds 4 + 16 = 20.
    if (shadow) v += std::fabs(double(st->drop_offset)) + 2.0 * st->drop_blur;
    if (f & style::flag::text_shadow)
        v += std::fmax(std::fabs(double(st->text_shadow_dx)), std::fabs(double(st->text_shadow_dy)));
    if (f & style::flag::outline) v += st->outline_width;
    if (n->painter_set != 0 && n->painter_overflow > 0) v += n->painter_overflow;
    return v * per_mille(ctx);
}

void set_culling(Scene* s, bool on) {
    s->culling = on ? 1 : 0;
}

bool paint_bounds(const Scene* s, std::uint64_t id, double* x0, double* y0, double* x1, double* y1) {
    const SceneNode* n = live(s, id);
    // Bounds are given out only while painting is the last pass finished; a later measure or
    // layout makes them stale. On false the outputs are left untouched.
    if (s->culling == 0 || !n || s->pass != pass_paint || n->unbounded != 0) return false;
    *x0 = n->bounds_x0, *y0 = n->bounds_y0, *x1 = n->bounds_x1, *y1 = n->bounds_y1;
    return true;
}

void paint_pass(Scene* s, uictx::UiContext* ctx) {
    if (!live(s, s->root)) return;
    s->paint_changed = 0;
    s->transform_fallback = 0;
    // Needs the final rectangles of the layout pass, and must finish for the whole tree before the
    // first node is tested for culling.
    compute_bounds(s, ctx);
    paint_node(s, ctx, s->root);
    s->pass = pass_paint;
}

void frame(Scene* s, uictx::UiContext* ctx, const stylesheet::Stylesheet* sheet, double x, double y, double w,
           double h) {
    // The order matters: measuring reads the elements' style sizes, layout reads the measured
    // sizes, and painting reads the rectangles.
    style_pass(s, sheet);
    measure_pass(s, ctx);
    layout_pass(s, ctx, x, y, w, h);
    paint_pass(s, ctx);
}

// ---- hit testing ----

std::uint64_t hit_node(const Scene* s, std::uint64_t id, double px, double py) {
    // What is hit is what is drawn: a child is painted wherever it lies,
    // also outside its parent's rectangle, and only a scroll box clips its
    // children (to its visible area); nodes that are hidden or have no
    // area are not painted, nor are their children. Painting goes in
    // preorder, so the last node there that takes the point lies on top.
    u64 best = NONE;
    for (u64 k = id; k != NONE;) {
        const SceneNode* n = live(s, k);
        if (!n) break;
        bool drawn = n->hidden == 0 && n->w > 0 && n->h > 0;
        if (drawn && is_scroll_box(n)) {
            double cx = 0, cy = 0;
            // Only the answer whether the point lies in the visible area is used; the converted
            // coordinates are dropped. A miss rules out the box and its whole subtree.
            drawn = g.scroll.to_content(n->scroller, &cx, &cy, px, py);
        }
        // Left and top edges belong to the node, right and bottom ones do not: x 10 with width 20
        // takes 10 but not 30, so two adjoining nodes never both claim a point.
        if (drawn && n->x <= px && px < n->x + n->w && n->y <= py && py < n->y + n->h) best = k;
        k = next_preorder(s, id, k, drawn);
    }
    return best;
}

std::uint64_t hit(const Scene* s, double px, double py) {
    return hit_node(s, s->root, px, py);
}

bool topmost_hit(void* context, const element::Element* e, double px, double py) {
    const Scene* s = static_cast<const Scene*>(context);
    const u64 id = node_of_element(s, e);
    // Nodes of other kinds never report a hit here, though they can still cover an element, as hit
    // considers every drawn node.
    if (id == NONE || s->nodes[id].kind != kind_element) return false;
    return element::contains(e, px, py) && hit(s, px, py) == id;
}

std::uint64_t scroll_box_at(const Scene* s, double px, double py) {
    // Climbs from the topmost node at the point, so the innermost scroll box wins. The loop ends
    // when a parent id names no node.
    for (u64 id = hit(s, px, py); const SceneNode* n = live(s, id); id = n->parent)
        if (is_scroll_box(n)) return id;
    return NONE;
}

void bind_controller(Scene* s, widget::InteractionController* c) {
    // The elements sit inside the node slots, so the controller gets the first one's address and
    // the slot size as stride. These are raw addresses into the scene: it must outlive the
    // binding, and a moved node array needs a new one.
    widget::bind_elements_stride(c, s->nodes ? &s->nodes[0].elem : nullptr, s->nodes ? s->count : 0,
                                 s->slot_size);
    widget::set_hit_test(c, s, topmost_hit);
    // Passes the address of the count rather than its value, so nodes added after binding can be
    // seen.
    widget::set_live_count(c, &s->count);
}

} // namespace scene
