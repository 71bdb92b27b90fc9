// The measure and layout passes, and the optional layout cache with its
// keys. Both passes walk the tree with its links instead of recursing, so
// a chain of thousands of nested nodes needs no deeper stack than one node.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "runtime/rt.h"
#include "zel/draw/painter.h"
#include "zel/scene/scene.h"
#include "zel/scene/scene_internal.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace scene {

namespace {

using i64 = std::int64_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Hash seeds of the cache keys.
constexpr u64 METRIC_SEED = 7;
// Mixed into the measure seed first, so a container's key starts from a different value than a
// leaf's, which hashes straight from that seed.
constexpr u64 SUBTREE_SEED = 45253;
// Shared by all leaves, so a leaf's content reaches its parent's key only through its measured
// size. A text edit that keeps the size leaves the parent's cached entry valid. Being nonzero, it
// also lets shift_one move a leaf instead of laying it out again.
constexpr u64 LEAF_SUBTREE_KEY = 7855;
constexpr u64 LAYOUT_SEED = 6768;

// What the layout walk does at a node it reaches.
enum Action : u32 { act_layout = 1, act_shift = 2 };

// A device length toward zero as an integer, saturated; NaN gives 0.
i64 trunc_len(double v) {
    // Only NaN differs from itself. It has to go before the cast below, which is undefined for NaN
    // and for values outside the integer's range.
    if (!(v == v)) return 0;
    // 9.2e18 lies just under 2^63 (about 9.223e18), so whatever passes both limits fits the cast.
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return i64(v);
}

i64 to_i64(u64 v) {
    return v > u64(INT64_MAX) ? INT64_MAX : i64(v);
}

i64 scaled(const uictx::UiContext* ctx, i64 v) {
    return trunc_len(widget::scale_signed(ctx, v));
}

// A first_child that names no existing slot counts as no child, so such a node is measured as a
// leaf.
bool has_children(const Scene* s, const SceneNode* n) {
    return live(s, n->first_child) != nullptr;
}

// The node and its element each hold a copy of the rectangle. They must change together, because
// paint_body compares both against the place it started from.
void set_rect(SceneNode* n, double x, double y, double w, double h) {
    n->x = x, n->y = y, n->w = w, n->h = h;
    element::set_rect(&n->elem, x, y, w, h);
}

// ---- cache keys ----

u64 measure_seed(const Scene* s, const uictx::UiContext* ctx, LayoutCache* c) {
    // The seed covers what can change any measurement: the metric table, the scale, the font and
    // the viewport. It starts every measure key, so a change in one of them makes all entries miss
    // without clearing them. The font counts by its address.
    c->metric_bytes = sizeof ctx->palette->metrics;
    u64 h = hash_bytes(METRIC_SEED, ctx->palette->metrics, c->metric_bytes);
    h = hash_double(h, uictx::scale(ctx, palette::PER_MILLE));
    h = hash_mix(h, reinterpret_cast<std::uintptr_t>(ctx->painter ? painter::font(ctx->painter) : nullptr));
    return nonzero(hash_mix(h, s->viewport));
}

u64 leaf_key(const SceneNode* n, const uictx::UiContext* ctx, LayoutCache* c) {
    // Works on a copy whose rectangle and extent are zeroed. Both are results of earlier passes,
    // and hashing them would make a leaf miss merely because it had moved.
    element::Element e = n->elem;
    element::set_rect(&e, 0, 0, 0, 0);
    element::set_extent(&e, 0, 0);
    c->element_bytes = sizeof e;
    u64 h = hash_bytes(c->seed, &e, sizeof e);
    // The element's bytes hold only the text's address and length, so the characters are hashed as
    // well; otherwise text rewritten in place at the same length would still hit.
    h = hash_bytes(h, e.text_ptr, e.text_ptr ? e.text_len : 0);
    // The style bytes give just the slot number. The font now in that slot is mixed in too, so
    // putting another font there causes a miss.
    if ((e.style.set_flags & style::flag::font_slot) != 0 && ctx->painter)
        h = hash_mix(h,
                     reinterpret_cast<std::uintptr_t>(painter::font_slot(ctx->painter, e.style.font_slot)));
    h = hash_mix(h, n->kind);
    h = hash_mix(h, n->wrap_lines);
    h = hash_double(h, n->wrap_width);
    h = hash_double(h, n->fixed_w);
    return nonzero(hash_double(h, n->fixed_h));
}

// 0 (nothing kept) for a container of more children than one layout takes.
u64 subtree_key(Scene* s, const SceneNode* n, LayoutCache* c) {
    // Without a key such a container is measured and laid out afresh every time, so flex_items
    // also gets to count its overflow again.
    if (n->child_count > flex::MAX_ITEMS) return 0;
    const flex::FlexContainer& f = n->flex_settings;
    u64 h = hash_mix(c->seed, SUBTREE_SEED);
    for (u64 v : {u64(n->kind), u64(f.flex_direction), u64(f.justify), u64(f.align_items),
                  u64(f.align_content), u64(f.wrap), u64(f.main_gap), u64(f.cross_gap), u64(f.pad_left),
                  u64(f.pad_top), u64(f.pad_right), u64(f.pad_bottom)})
        h = hash_mix(h, v);
    h = hash_double(hash_double(h, n->fixed_w), n->fixed_h);
    // Ids are mixed in sibling order, so adding, removing or reordering children changes the key.
    // The children's measured sizes and subtree keys must be up to date, which the post-order
    // measure walk ensures.
    for (u64 k = n->first_child; live(s, k); k = s->nodes[k].next_sibling) {
        const SceneNode* ch = &s->nodes[k];
        h = hash_mix(h, k);
        h = hash_double(hash_double(h, ch->measured_w), ch->measured_h);
        for (u64 v : {u64(ch->basis), ch->grow, ch->shrink, ch->min_main, ch->max_main, u64(ch->align_self),
                      ch->wrap_lines, cache_entry(s, k)->subtree_key})
            h = hash_mix(h, v);
    }
    return nonzero(h);
}

// Only the fractions of x and y count, because flex places children on whole pixels. Going from x
// 10.5 to 30.5 keeps the key (0.5 both times) and the children can simply move by 20; going to
// 10.75 changes it.
u64 layout_key(u64 subtree, double x, double y, double w, double h) {
    u64 k = hash_mix(subtree, LAYOUT_SEED);
    k = hash_double(hash_double(k, w), h);
    k = hash_double(k, x - std::trunc(x));
    return nonzero(hash_double(k, y - std::trunc(y)));
}

// ---- measuring ----

void measure_leaf(Scene* s, uictx::UiContext* ctx, u64 id, double* w, double* h) {
    SceneNode* n = &s->nodes[id];
    element::Element* e = &n->elem;
    const char* own = e->text_ptr;
    const u64 own_len = e->text_len;
    // The substitute text goes in before the key is taken, so the key describes the text that is
    // really measured.
    if (n->measure_text_len != 0) element::set_text(e, n->measure_text, n->measure_text_len);
    const bool wraps = n->wrap_lines != 0 && e->text_len != 0;
    LayoutCache* c = active_cache(s);
    LayoutCacheEntry* entry = c ? cache_entry(s, id) : nullptr;
    const u64 key = entry ? leaf_key(n, ctx, c) : 0;
    // leaf_key never gives 0, so an entry whose measure_key is 0 cannot match.
    if (entry && key == entry->measure_key) {
        ++c->leaf_hits;
        *w = entry->measured_w;
        *h = entry->measured_h;
        // A hit skips measure_wrapped, so the line count it would have written to the node and its
        // element is restored from the entry.
        if (wraps) {
            n->line_count = entry->line_count;
            element::set_text_lines(e, entry->line_count);
        }
    } else {
        if (c) ++c->leaf_misses, c->leaf_key = key;
        widget::measure(ctx, e, w, h);
        if (wraps) measure_wrapped(s, ctx, id, w, h);
        if (entry) {
            entry->measure_key = key;
            entry->measured_w = *w;
            entry->measured_h = *h;
            entry->line_count = n->line_count;
        }
    }
    // The element gets its own text back on both paths; the substitute serves only for measuring.
    element::set_text(e, own, own_len);
    if (entry) entry->subtree_key = LEAF_SUBTREE_KEY;
}

void measure_container(Scene* s, uictx::UiContext* ctx, u64 id, double* w, double* h) {
    SceneNode* n = &s->nodes[id];
    LayoutCache* c = active_cache(s);
    LayoutCacheEntry* entry = c ? cache_entry(s, id) : nullptr;
    const u64 key = entry ? subtree_key(s, n, c) : 0;
    // Stored before the hit test because the parent's key and the layout pass read it whether this
    // container hits or misses. A key of 0 never hits and is not kept below.
    if (entry) entry->subtree_key = key;
    if (key != 0 && key == entry->measure_key) {
        ++c->container_hits;
        *w = entry->measured_w;
        *h = entry->measured_h;
        return;
    }
    if (c) ++c->container_misses;
    // One such array is on the stack at a time, since the walk measures nodes one after another
    // instead of nesting calls.
    flex::FlexItem items[flex::MAX_ITEMS];
    const u64 count = flex_items(s, ctx, id, items);
    const flex::FlexContainer f = scaled_container(ctx, &n->flex_settings);
    const bool row = flex::is_row(&f);
    const i64 main = flex::main_extent(&f, items, count);
    i64 cross = flex::cross_extent(&f, items, count);
    // With a fixed main size the items may wrap, so the cross size is taken again for that length.
    // The main size stays the natural one here; measure_one puts the fixed size over it
    // afterwards, on hits as well.
    const double fixed_main = row ? n->fixed_w : n->fixed_h;
    if (fixed_main > 0)
        cross = flex::wrapped_cross_extent(&f, items, count, trunc_len(scale_len(ctx, fixed_main)));
    *w = double(row ? main : cross);
    *h = double(row ? cross : main);
    if (key != 0) {
        entry->measure_key = key;
        entry->measured_w = *w;
        entry->measured_h = *h;
    }
}

// One node, its children already measured.
void measure_one(Scene* s, uictx::UiContext* ctx, u64 id) {
    SceneNode* n = &s->nodes[id];
    double w = 0, h = 0;
    if (is_scroll_box(n)) {
        w = state().scroll.viewport_w(n->scroller);
        h = state().scroll.viewport_h(n->scroller);
        // Key 0 makes layout_one run in full for a scroll box each time. Its content rectangle
        // comes from the scroll operations, which no cache key covers.
        if (LayoutCacheEntry* entry = cache_entry(s, id)) entry->subtree_key = 0;
    } else if (!has_children(s, n)) {
        measure_leaf(s, ctx, id, &w, &h);
    } else {
        measure_container(s, ctx, id, &w, &h);
    }
    // A fixed size wins over a style size, which wins over the natural one.
    const style::Style* st = element::style(&n->elem);
    if (style::has_fixed_width(st)) w = uictx::scale(ctx, style::fixed_width(st));
    if (style::has_fixed_height(st)) h = uictx::scale(ctx, style::fixed_height(st));
    // Zero or a negative value means no fixed size. A fixed_w of 200 at scale_permille 1500 gives
    // 300 device pixels.
    if (n->fixed_w > 0) w = scale_len(ctx, n->fixed_w);
    if (n->fixed_h > 0) h = scale_len(ctx, n->fixed_h);
    // The paint_ref pair is a second copy of the size, which paint_body compares with the first to
    // notice a size changed during painting.
    n->measured_w = n->paint_ref_w = w;
    n->measured_h = n->paint_ref_h = h;
    element::set_extent(&n->elem, w, h);
}

// ---- laying out ----

// Lays out the children of a node whose rectangle is set.
void layout_one(Scene* s, uictx::UiContext* ctx, u64 id, u64 stamp) {
    SceneNode* n = &s->nodes[id];
    element::set_rect(&n->elem, n->x, n->y, n->w, n->h);
    double ax = n->x, ay = n->y, aw = n->w, ah = n->h;
    if (is_scroll_box(n)) {
        const ScrollOps& ops = state().scroll;
        // The scroller is told its new viewport before its content rectangle is asked for; the
        // children are then laid out in that rectangle, not in the node's own.
        ops.set_viewport(n->scroller, n->x, n->y, n->w, n->h);
        ax = ops.content_x(n->scroller), ay = ops.content_y(n->scroller);
        aw = ops.content_w(n->scroller), ah = ops.content_h(n->scroller);
    }
    if (LayoutCacheEntry* entry = cache_entry(s, id)) {
        LayoutCache* c = s->cache;
        // The old position is read before the entry is overwritten, since a hit below needs the
        // distance moved.
        const double px = entry->x, py = entry->y;
        // Every node keeps its rectangle, so a kept parent can move it.
        entry->x = n->x, entry->y = n->y, entry->w = n->w, entry->h = n->h;
        if (has_children(s, n) && entry->subtree_key != 0) {
            const u64 key = layout_key(entry->subtree_key, n->x, n->y, n->w, n->h);
            if (key == entry->layout_key) {
                ++c->layout_hits;
                // The old layout holds, so the children only move with their parent: an entry at x
                // 10 and a node now at 30 give a shift of 20. Just the direct children are marked;
                // shift_one hands the shift on when the walk reaches them.
                for (u64 k = n->first_child; live(s, k); k = s->nodes[k].next_sibling) {
                    SceneNode* ch = &s->nodes[k];
                    ch->walk_stamp = stamp;
                    ch->walk_action = act_shift;
                    ch->shift_dx = n->x - px;
                    ch->shift_dy = n->y - py;
                }
                return;
            }
            ++c->layout_misses;
            entry->layout_key = key;
        }
    }
    if (!has_children(s, n)) return;
    flex::FlexItem items[flex::MAX_ITEMS];
    const u64 count = flex_items(s, ctx, id, items);
    const flex::FlexContainer f = scaled_container(ctx, &n->flex_settings);
    // Flex works in whole pixels, so a content origin of 10.7 is laid out from 10.
    const flex::Rect r{trunc_len(ax), trunc_len(ay), trunc_len(aw), trunc_len(ah)};
    flex::Rect rects[flex::MAX_ITEMS] = {};
    i64 sizes[flex::MAX_ITEMS] = {};
    std::uint8_t frozen[flex::MAX_ITEMS] = {};
    flex::layout(&f, &r, items, count, rects, sizes, frozen);
    u64 i = 0;
    // Children past MAX_ITEMS got no item. They keep their old rectangle and stamp, so the walk
    // passes over them and their subtrees.
    for (u64 k = n->first_child; i < count && live(s, k); k = s->nodes[k].next_sibling, ++i) {
        SceneNode* ch = &s->nodes[k];
        set_rect(ch, double(rects[i].x), double(rects[i].y), double(rects[i].w), double(rects[i].h));
        ch->walk_stamp = stamp;
        ch->walk_action = act_layout;
    }
}

// Moves a subtree kept by the cache; one without a subtree key (a scroll
// box) is laid out again where it lands.
void shift_one(Scene* s, uictx::UiContext* ctx, u64 id, u64 stamp) {
    SceneNode* n = &s->nodes[id];
    // Used without a null test: act_shift is set only by layout_one after it found an entry, and
    // by this function.
    LayoutCacheEntry* entry = cache_entry(s, id);
    const double x = entry->x + n->shift_dx, y = entry->y + n->shift_dy;
    set_rect(n, x, y, entry->w, entry->h);
    // The entry still holds the old position here on purpose, as layout_one reads it and then
    // stores the new one. This also covers containers with too many children for a key.
    if (entry->subtree_key == 0) {
        layout_one(s, ctx, id, stamp);
        return;
    }
    entry->x = x, entry->y = y;
    for (u64 k = n->first_child; live(s, k); k = s->nodes[k].next_sibling) {
        SceneNode* ch = &s->nodes[k];
        ch->walk_stamp = stamp;
        ch->walk_action = act_shift;
        ch->shift_dx = n->shift_dx;
        ch->shift_dy = n->shift_dy;
    }
}

} // namespace

// ---- scaling and items ----

double scale_len(const uictx::UiContext* ctx, double len) {
    // Written this way round so that NaN gives 0 along with zero and negative lengths. For the
    // rest, 10.5 at scale_permille 1250 is 13.125 and rounds to 13.
    if (!(len > 0)) return 0;
    // Scaled first, then rounded: a fractional logical size (a device size
    // given back in logical units) lands on its own pixel at every scale.
    const double v = std::floor(len * double(ctx->palette->scale_permille) / palette::PER_MILLE + 0.5);
    // The cap stays below 2^53, up to which a double holds every whole number exactly.
    return v < 9.0e15 ? v : 9.0e15;
}

flex::FlexContainer scaled_container(const uictx::UiContext* ctx, const flex::FlexContainer* c) {
    // Scales a copy, because the node keeps logical lengths; scaling in place would compound with
    // each pass.
    flex::FlexContainer f = *c;
    f.main_gap = scaled(ctx, c->main_gap);
    f.cross_gap = scaled(ctx, c->cross_gap);
    f.pad_left = scaled(ctx, c->pad_left);
    f.pad_top = scaled(ctx, c->pad_top);
    f.pad_right = scaled(ctx, c->pad_right);
    f.pad_bottom = scaled(ctx, c->pad_bottom);
    return f;
}

// items needs room for flex::MAX_ITEMS entries, and the children must be measured already. Both
// passes build their items here, so they work from the same inputs.
std::uint64_t flex_items(Scene* s, uictx::UiContext* ctx, std::uint64_t id, flex::FlexItem* items) {
    SceneNode* n = live(s, id);
    if (!n) return 0;
    const bool row = flex::is_row(&n->flex_settings);
    u64 count = 0;
    for (u64 k = n->first_child; live(s, k); k = s->nodes[k].next_sibling) {
        // Counts once per call for a container with too many children, not once for each child
        // left out.
        if (count == flex::MAX_ITEMS) {
            ++s->flex_overflow;
            break;
        }
        const SceneNode* ch = &s->nodes[k];
        flex::FlexItem it = flex::item_from_size(ch->measured_w, ch->measured_h, row);
        // A negative basis keeps the measured size, which is in device pixels already; basis and
        // limits are logical and get scaled.
        if (ch->basis >= 0) it.main = scaled(ctx, ch->basis);
        it.grow = to_i64(ch->grow);
        it.shrink = to_i64(ch->shrink);
        if (ch->min_main != 0 || ch->max_main != 0)
            flex::item_set_limits(&it, scaled(ctx, to_i64(ch->min_main)), scaled(ctx, to_i64(ch->max_main)));
        it.align_self = ch->align_self;
        // A wrapping text in a row may shrink below its one-line width and
        // wrap again.
        if (ch->wrap_lines != 0 && row && ch->min_main == 0) it.min_size = 0;
        items[count++] = it;
    }
    return count;
}

// ---- measure ----

void measure_wrapped(Scene* s, uictx::UiContext* ctx, std::uint64_t id, double* w, double* h) {
    SceneNode* n = live(s, id);
    if (!n) return;
    // Wraps at the fixed width or else the natural one, unless wrap_width is set (not negative)
    // and smaller. A natural 300 with wrap_width 180 wraps at 180; with 400 it stays 300. The
    // width reported is this one, not that of the longest line.
    double width = n->fixed_w > 0 ? scale_len(ctx, n->fixed_w) : *w;
    if (n->wrap_width >= 0 && n->wrap_width < width) width = n->wrap_width;
    double height = 0;
    const u64 lines = widget::height_for_width(ctx, &n->elem, n->wrap_lines, &height, width);
    n->line_count = lines;
    element::set_text_lines(&n->elem, lines);
    *w = width;
    *h = height;
}

void measure_node(Scene* s, uictx::UiContext* ctx, std::uint64_t id) {
    if (!live(s, id)) return;
    // Children come before their parent, as measure_container reads their sizes and subtree keys.
    for (u64 k = first_postorder(s, id); k != NONE; k = next_postorder(s, id, k))
        measure_one(s, ctx, k);
}

void measure_pass(Scene* s, uictx::UiContext* ctx) {
    if (!live(s, s->root)) return;
    // The seed must be set before the walk, since every key starts from it. The reruns in
    // layout_pass keep it.
    if (LayoutCache* c = active_cache(s)) c->seed = measure_seed(s, ctx, c);
    s->flex_overflow = 0;
    measure_node(s, ctx, s->root);
    s->pass = pass_measure;
}

// ---- layout ----

void layout_node(Scene* s, uictx::UiContext* ctx, std::uint64_t id, double x, double y, double w, double h) {
    SceneNode* top = live(s, id);
    if (!top) return;
    // A fresh stamp makes the marks of all earlier walks stale at once, so no node has to be
    // cleared.
    const u64 stamp = ++s->walk_stamp;
    set_rect(top, x, y, w, h);
    top->walk_stamp = stamp;
    top->walk_action = act_layout;
    // Pre-order: a node's parent has placed it (or marked it to move)
    // before the walk reaches it; nodes no one placed keep their subtree out.
    for (u64 k = id; k != NONE;) {
        SceneNode* n = &s->nodes[k];
        const bool reached = n->walk_stamp == stamp;
        if (reached) {
            if (n->walk_action == act_shift)
                shift_one(s, ctx, k, stamp);
            else
                layout_one(s, ctx, k, stamp);
        }
        k = next_preorder(s, id, k, reached);
    }
}

bool update_wrap_widths(Scene* s, uictx::UiContext* ctx) {
    bool changed = false;
    for (u64 i = 0; s->nodes && i < s->count; ++i) {
        SceneNode* n = &s->nodes[i];
        if (n->wrap_lines == 0 || has_children(s, n) || n->fixed_w > 0) continue;
        double candidate = n->w;
        // In a column the text may use the parent's whole inner width, even if its own box came
        // out narrower: 200 wide with paddings of 10 and 10 gives 180.
        if (const SceneNode* p = live(s, n->parent); p && !flex::is_row(&p->flex_settings)) {
            const flex::FlexContainer f = scaled_container(ctx, &p->flex_settings);
            const double inner = p->w - double(f.pad_left) - double(f.pad_right);
            if (inner > 0) candidate = inner;
        }
        // The tolerance keeps tiny differences from causing another measure and layout.
        if (n->wrap_width < 0 || std::fabs(n->wrap_width - candidate) > WRAP_TOLERANCE) {
            n->wrap_width = candidate;
            changed = true;
        }
    }
    return changed;
}

void layout_pass(Scene* s, uictx::UiContext* ctx, double x, double y, double w, double h) {
    if (!live(s, s->root)) return;
    s->flex_overflow = 0;
    layout_node(s, ctx, s->root, x, y, w, h);
    s->layout_reruns = 0;
    // The width a text wraps to is known only after a layout, so each change means measuring and
    // placing again. The limit is tested first, so no wrap width changes after the last layout.
    while (s->layout_reruns < MAX_RERUNS && update_wrap_widths(s, ctx)) {
        measure_node(s, ctx, s->root);
        // Drops what the measure walk just counted, so the total stands for the latest layout
        // alone.
        s->flex_overflow = 0;
        layout_node(s, ctx, s->root, x, y, w, h);
        ++s->layout_reruns;
    }
    s->pass = pass_layout;
}

// ---- the cache ----

std::uint64_t hash_bytes(std::uint64_t h, const void* bytes, std::uint64_t n) {
    // The length tells apart inputs whose packed bytes agree: "ab" and "ab" followed by a zero
    // byte both pack to 0x6261.
    h = hash_mix(h, n);
    if (n == 0) return h;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    u64 i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 word;
        std::memcpy(&word, p + i, 8); // the machine is little-endian
        h = hash_mix(h, word);
    }
    u64 rest = 0;
    for (u64 k = 0; i + k < n; ++k)
        rest |= u64(p[i + k]) << (8 * k);
    // Lengths that are a multiple of 8 mix in a zero word here: 16 bytes give the length, two
    // words and 0.
    return hash_mix(h, rest);
}

bool attach_cache(Scene* s) {
    if (s->cache) return true;
    s->cache = static_cast<LayoutCache*>(rt::mem_alloc(sizeof(LayoutCache)));
    return s->cache != nullptr;
}

void detach_cache(Scene* s) {
    if (!s->cache) return;
    // The entries go first, as their address is kept in the cache block freed next. The sizes
    // repeat those of the allocations.
    if (s->cache->entries) rt::mem_free(s->cache->entries, sizeof(LayoutCacheEntry) * MAX_NODES);
    rt::mem_free(s->cache, sizeof(LayoutCache));
    s->cache = nullptr;
}

LayoutCache* active_cache(Scene* s) {
    LayoutCache* c = s->cache;
    if (!c) return nullptr;
    if (!c->entries) {
        c->entries = static_cast<LayoutCacheEntry*>(rt::mem_alloc(sizeof(LayoutCacheEntry) * MAX_NODES));
        // The cache stays attached, so the next call tries the allocation again; until it succeeds
        // the passes run uncached.
        if (!c->entries) return nullptr;
        c->entry_size = sizeof(LayoutCacheEntry);
    }
    return c;
}

LayoutCacheEntry* cache_entry(Scene* s, std::uint64_t id) {
    LayoutCache* c = active_cache(s);
    if (!c) return nullptr;
    const u64 i = id < MAX_NODES ? id : MAX_NODES - 1;
    // Entries below prepared are ready. Asking for id 5 with prepared at 2 sets up 2 to 5 and
    // leaves it at 6. The array is never regrown, so returned pointers hold until detach_cache.
    for (; c->prepared <= i; ++c->prepared) {
        LayoutCacheEntry* e = &c->entries[c->prepared];
        *e = LayoutCacheEntry{};
        stylesheet::computed_init(&e->style);
    }
    return &c->entries[i];
}

} // namespace scene
