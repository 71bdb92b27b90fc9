// Selectors, rules, merging and inheritance of computed styles, and the
// style pass that cascades a sheet over a scene.
#include "zel/scene/stylesheet.h"

#include <cstring>
#include <utility>

#include "zel/draw/xform.h"
#include "zel/scene/element.h"
#include "zel/scene/scene.h"
#include "zel/scene/scene_internal.h"

namespace stylesheet {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using style::StyleBase;
namespace f = style::flag;

// The hash seed of a sheet key.
constexpr u64 SHEET_SEED = 20823;

// Clamps the count to the array size, so loops over classes stay in bounds even when a hand-filled
// selector claims more; a count of 6 is read as 4.
u64 selector_class_count(const Selector* s) {
    return s->class_count < SELECTOR_CLASSES ? s->class_count : SELECTOR_CLASSES;
}

u64 path_class_count(const PathElement* pe) {
    return pe->class_count < PATH_CLASSES ? pe->class_count : PATH_CLASSES;
}

// The criteria that are set must all hold on this one path level; they cannot be met by two
// different ancestors. With none set, any ancestor matches.
bool ancestor_matches(const Selector* s, const PathElement* pe) {
    if (s->anc_type != ANY_TYPE && s->anc_type != pe->type) return false;
    if (s->anc_key != 0 && s->anc_key != pe->key) return false;
    return s->anc_class == 0 || path_has_class(pe, s->anc_class);
}

// Copies the property group of every bit in bits from src to dst.
void copy_groups(StyleBase* d, const StyleBase* s, u32 bits) {
    if (bits & f::background) d->background = s->background;
    if (bits & f::border_colour) {
        // The colour and its width travel together: the builders set both.
        d->border_colour = s->border_colour;
        d->border_width = s->border_width;
    }
    if (bits & f::text_colour) d->text_colour = s->text_colour;
    if (bits & f::border_width) d->border_width = s->border_width;
    if (bits & f::radius) d->radius = s->radius;
    if (bits & f::padding_x) d->padding_x = s->padding_x;
    if (bits & f::padding_y) d->padding_y = s->padding_y;
    if (bits & f::font_size) d->font_size = s->font_size;
    if (bits & f::font_weight) d->font_weight = s->font_weight;
    if (bits & f::italic) d->italic = s->italic;
    if (bits & f::align) d->align = s->align;
    if (bits & f::opacity) d->opacity = s->opacity;
    if (bits & f::font_slot) d->font_slot = s->font_slot;
    if (bits & f::letter_spacing) d->letter_spacing = s->letter_spacing;
    if (bits & f::word_spacing) d->word_spacing = s->word_spacing;
    // Both fields move together because line_height_px wins whenever it is not 0: copying the
    // permille value alone would leave an old pixel height in force.
    if (bits & f::line_height) {
        d->line_height_permille = s->line_height_permille;
        d->line_height_px = s->line_height_px;
    }
    if (bits & f::kerning) d->kerning = s->kerning;
    if (bits & f::outline) {
        d->outline_width = s->outline_width;
        d->outline_colour = s->outline_colour;
    }
    if (bits & f::text_shadow) {
        d->text_shadow_dx = s->text_shadow_dx;
        d->text_shadow_dy = s->text_shadow_dy;
        d->text_shadow_colour = s->text_shadow_colour;
    }
    if (bits & f::text_gradient) d->text_gradient_colour = s->text_gradient_colour;
    if (bits & f::fixed_width) d->fixed_width = s->fixed_width;
    if (bits & f::fixed_height) d->fixed_height = s->fixed_height;
    if (bits & f::direction) d->direction = s->direction;
    if (bits & f::gradient) {
        d->gradient_colour = s->gradient_colour;
        d->gradient_alpha_from = s->gradient_alpha_from;
        d->gradient_alpha_to = s->gradient_alpha_to;
        d->gradient_dx = s->gradient_dx;
        d->gradient_dy = s->gradient_dy;
    }
    // Copying drop_alpha even when it is 0 lets a more specific rule switch off a shadow set by a
    // weaker one; glow_intensity does the same for the glow below.
    if (bits & f::drop_shadow) {
        d->drop_offset = s->drop_offset;
        d->drop_blur = s->drop_blur;
        d->drop_alpha = s->drop_alpha;
        d->drop_colour = s->drop_colour;
    }
    if (bits & f::glow) {
        d->glow_colour = s->glow_colour;
        d->glow_cx = s->glow_cx;
        d->glow_cy = s->glow_cy;
        d->glow_rx = s->glow_rx;
        d->glow_ry = s->glow_ry;
        d->glow_intensity = s->glow_intensity;
    }
    // Only the parameters are copied here; cascade turns them into font_size once all rules are
    // merged.
    if (bits & f::responsive_font) {
        d->font_min = s->font_min;
        d->font_max = s->font_max;
        d->font_base = s->font_base;
        d->font_slope = s->font_slope;
    }
    // Flags are only ever added, so a merge can replace a value but cannot return a property to
    // unset.
    d->set_flags |= bits;
}

// The properties a child takes from its parent when it sets none.
constexpr u32 INHERITED = f::text_colour | f::font_size | f::font_slot | f::line_height | f::direction;

} // namespace

void init(Stylesheet* sheet) {
    std::memset(sheet, 0, sizeof *sheet);
}

// ---- selectors ----

Selector selector_any() {
    Selector s;
    std::memset(&s, 0, sizeof s); // rules are hashed as bytes
    // The wildcards of these three fields are not 0, so the zero fill does not cover them. The
    // zeros left in key, class_count and has_ancestor already mean no constraint.
    s.type = ANY_TYPE;
    s.state = ANY_STATE;
    s.anc_type = ANY_TYPE;
    return s;
}

Selector selector_key(std::uint32_t key) {
    Selector s = selector_any();
    s.key = key;
    return s;
}

// Class 0 gets no special meaning here: it is looked up like any other class, unlike anc_class,
// where 0 means any.
Selector selector_class(std::uint32_t cls) {
    Selector s = selector_any();
    s.classes[0] = cls;
    s.class_count = 1;
    return s;
}

// Takes the selector by value, so the caller's copy stays as it was and can serve as the base of
// several state variants.
Selector selector_with_state(Selector s, std::uint32_t state) {
    s.state = state;
    return s;
}

// A class selector limited to one state weighs 100 + 100 = 200 and so beats the plain class rule
// at 100. Without a key the sum reaches at most 400 + 100 + 1 for the node and 100 + 1 for the
// ancestor, 602 in all, so a single key at 10000 outweighs every keyless selector.
std::int64_t specificity(const Selector* s) {
    std::int64_t v = 0;
    if (s->key != 0) v += WEIGHT_KEY;
    v += WEIGHT_CLASS * std::int64_t(selector_class_count(s));
    if (s->state != ANY_STATE) v += WEIGHT_STATE;
    if (s->type != ANY_TYPE) v += WEIGHT_TYPE;
    // The ancestor fields count only while has_ancestor is on, just as selector_matches ignores
    // them otherwise.
    if (s->has_ancestor != 0) {
        if (s->anc_key != 0) v += WEIGHT_KEY;
        if (s->anc_class != 0) v += WEIGHT_CLASS;
        if (s->anc_type != ANY_TYPE) v += WEIGHT_TYPE;
    }
    return v;
}

bool selector_matches(const Selector* s, const PathElement* path, std::uint64_t n) {
    if (n == 0) return false;
    const PathElement* e = &path[n - 1];
    if (s->type != ANY_TYPE && s->type != e->type) return false;
    if (s->key != 0 && s->key != e->key) return false;
    if (s->state != ANY_STATE && s->state != e->state) return false;
    // Every listed class must be present on the node; a selector without classes passes.
    for (u64 i = 0; i < selector_class_count(s); ++i)
        if (!path_has_class(e, s->classes[i])) return false;
    if (s->has_ancestor == 0) return true;
    // Stops before the node itself, so it cannot act as its own ancestor. Any level above will do,
    // not just the parent, and a root (n == 1) never matches a selector that needs an ancestor.
    for (u64 d = 0; d + 1 < n; ++d)
        if (ancestor_matches(s, &path[d])) return true;
    return false;
}

// ---- rules ----

std::uint64_t add_rule(Stylesheet* sheet, const Selector* s, const style::StyleBase* base) {
    // Starting from the computed default leaves xform_flags at 0, so such a rule never alters the
    // transform of its target.
    ComputedStyle cs;
    computed_init(&cs);
    std::memcpy(&cs.base, base, sizeof cs.base);
    return add_rule_computed(sheet, s, &cs);
}

std::uint64_t add_rule_computed(Stylesheet* sheet, const Selector* s, const ComputedStyle* cs) {
    // MAX_RULES is never a valid index, so a caller that passes it on to rule_at or rule_style
    // gets null.
    if (sheet->rule_count >= MAX_RULES) {
        ++sheet->rule_overflow;
        return MAX_RULES;
    }
    const u64 i = sheet->rule_count++;
    // Copies padding bytes too, since sheet_key hashes the rules raw. Rules with equal fields but
    // different padding give different keys, which costs a recomputation but not a wrong style.
    std::memcpy(&sheet->rules[i].selector, s, sizeof *s);
    std::memcpy(&sheet->rules[i].style, cs, sizeof *cs);
    return i;
}

std::uint64_t rule_count(const Stylesheet* sheet) {
    return sheet->rule_count;
}

const Selector* rule_at(const Stylesheet* sheet, std::uint64_t i) {
    return i < sheet->rule_count && i < MAX_RULES ? &sheet->rules[i].selector : nullptr;
}

const ComputedStyle* rule_style(const Stylesheet* sheet, std::uint64_t i) {
    return i < sheet->rule_count && i < MAX_RULES ? &sheet->rules[i].style : nullptr;
}

bool rule_matches(const Stylesheet* sheet, std::uint64_t i, const PathElement* path, std::uint64_t n) {
    const Selector* s = rule_at(sheet, i);
    return s && selector_matches(s, path, n);
}

// Gathers the indices and weights of the matching rules in fixed arrays, then runs a selection
// sort that merges each rule as soon as its place is final. Properties already set in cs survive
// unless a matching rule sets them.
void apply_matching(const Stylesheet* sheet, const PathElement* path, std::uint64_t n, ComputedStyle* cs) {
    u64 idx[MAX_RULES];
    std::int64_t weight[MAX_RULES];
    u64 m = 0;
    const u64 rules = sheet->rule_count < MAX_RULES ? sheet->rule_count : MAX_RULES;
    for (u64 i = 0; i < rules; ++i)
        if (selector_matches(&sheet->rules[i].selector, path, n)) {
            idx[m] = i;
            weight[m] = specificity(&sheet->rules[i].selector);
            ++m;
        }
    // Ascending specificity, ties in rule order: the later, more specific
    // merge wins.
    for (u64 a = 0; a < m; ++a) {
        u64 best = a;
        // The index comparison is needed because the swaps disturb rule order. With weights 200,
        // 200, 100 the first swap leaves the order 2, 1, 0; without the tie-break rule 0 would
        // merge last and beat the later rule 1.
        for (u64 b = a + 1; b < m; ++b)
            if (weight[b] < weight[best] || (weight[b] == weight[best] && idx[b] < idx[best])) best = b;
        std::swap(idx[a], idx[best]);
        std::swap(weight[a], weight[best]);
        merge(cs, &sheet->rules[idx[a]].style);
    }
}

// ---- computed styles ----

void computed_init(ComputedStyle* cs) {
    std::memset(cs, 0, sizeof *cs);
    // style::init fills the base only, so the overrides of this temporary stay uninitialised; the
    // copy below must take no more than the StyleBase part.
    style::Style s;
    style::init(&s);
    std::memcpy(&cs->base, static_cast<const StyleBase*>(&s), sizeof cs->base);
    cs->scale_x = cs->scale_y = 1.0;
}

// Each group is replaced, not combined: a source rotation overwrites the target's instead of
// adding to it. Groups whose flag is off in the source are left alone.
void merge(ComputedStyle* target, const ComputedStyle* source) {
    copy_groups(&target->base, &source->base, source->base.set_flags);
    const u32 x = source->xform_flags;
    if (x & xbit::opaque) {
        target->opaque_a = source->opaque_a;
        target->opaque_b = source->opaque_b;
    }
    if (x & xbit::translate) {
        target->translate_x = source->translate_x;
        target->translate_y = source->translate_y;
    }
    if (x & xbit::scale) {
        target->scale_x = source->scale_x;
        target->scale_y = source->scale_y;
    }
    if (x & xbit::rotate) target->rotation = source->rotation;
    target->xform_flags |= x & (xbit::opaque | xbit::geometric);
}

void inherit(ComputedStyle* child, const ComputedStyle* parent) {
    // Keeps the bits the parent has, the child lacks and the list allows. A parent with background
    // and text colour (0x5) and a child with font size (0x80) give 0x4, the text colour alone.
    // copy_groups also sets the flag in the child, which is how a value travels on to
    // grandchildren.
    const u32 take = parent->base.set_flags & ~child->base.set_flags & INHERITED;
    if (take != 0) copy_groups(&child->base, &parent->base, take);
}

// True when at least one of the bits is set. transform picks the flag word, and the same number
// differs between them: 0x2 is border_colour in one and translate in the other.
bool computed_has(const ComputedStyle* cs, std::uint32_t bits, bool transform) {
    return ((transform ? cs->xform_flags : cs->base.set_flags) & bits) != 0;
}

void copy_base(style::Style* dst, const ComputedStyle* cs) {
    // Replaces set_flags along with the values, so base fields set directly on the element do not
    // survive a style pass.
    std::memcpy(static_cast<StyleBase*>(dst), &cs->base, sizeof cs->base);
}

bool apply_transform(const ComputedStyle* cs, xform::XformStack* xf, double cx, double cy) {
    const u32 x = cs->xform_flags;
    // The opaque bit alone does not count as a transform; on false the stack has not been touched.
    if ((x & xbit::geometric) == 0) return false;
    if (x & xbit::translate) xform::translate(xf, cs->translate_x, cs->translate_y);
    if (x & xbit::rotate) xform::rotate_about(xf, cs->rotation, cx, cy);
    if (x & xbit::scale) xform::scale_about(xf, cs->scale_x, cs->scale_y, cx, cy);
    return true;
}

// ---- paths ----

PathElement path_element_init(std::int32_t type, std::uint32_t key) {
    PathElement pe;
    std::memset(&pe, 0, sizeof pe);
    pe.type = type;
    pe.key = key;
    return pe;
}

// False when all 8 slots are taken, and the class is then dropped. Duplicates are not filtered and
// use up a slot each.
bool path_add_class(PathElement* pe, std::uint32_t cls) {
    if (pe->class_count >= PATH_CLASSES) return false;
    pe->classes[pe->class_count++] = cls;
    return true;
}

void path_set_state(PathElement* pe, std::uint32_t state) {
    pe->state = state;
}

bool path_has_class(const PathElement* pe, std::uint32_t cls) {
    for (u64 i = 0; i < path_class_count(pe); ++i)
        if (pe->classes[i] == cls) return true;
    return false;
}

// The offset keeps node kinds from colliding with element kinds in the one type field: a
// non-element node of kind 2 has type 1002.
std::int32_t node_type(const scene::Scene* s, std::uint64_t id) {
    const scene::SceneNode* n = scene::node(s, id);
    if (n->kind == scene::kind_element) return std::int32_t(element::kind(&n->elem));
    return std::int32_t(n->kind) + NODE_TYPE_BASE;
}

PathElement path_element_of(const scene::Scene* s, std::uint64_t id) {
    const scene::SceneNode* n = scene::node(s, id);
    PathElement pe = path_element_init(node_type(s, id), n->key);
    for (u64 i = 0; i < n->class_count && i < scene::MAX_CLASSES; ++i)
        path_add_class(&pe, n->classes[i]);
    // The visual state is sampled here, so it has to be up to date before the style pass for state
    // rules to take effect.
    path_set_state(&pe, element::visual_state(&n->elem));
    return pe;
}

} // namespace stylesheet

// ---- the style pass ----

namespace scene {

namespace {

using u64 = std::uint64_t;
using stylesheet::ComputedStyle;
using stylesheet::PathElement;

// The key of a whole sheet: its rules as bytes, and what else the computed
// styles depend on.
u64 sheet_key(const Scene* s, const stylesheet::Stylesheet* sheet) {
    const u64 rules = sheet->rule_count < stylesheet::MAX_RULES ? sheet->rule_count : stylesheet::MAX_RULES;
    // The viewport is part of the key because responsive font sizes depend on it: a resize must
    // invalidate kept styles even if no rule changed.
    u64 h = hash_mix(hash_mix(stylesheet::SHEET_SEED, rules), s->viewport);
    if (rules != 0) {
        h = hash_bytes(h, sheet->rules, rules * sizeof(stylesheet::StyleRule));
        s->cache->style_bytes = rules * sizeof(stylesheet::StyleRule);
    }
    // 0 is reserved: in Cascade::sheet_key it means that there is no style cache.
    return nonzero(h);
}

// The style key of a node: the sheet key, the node's own path element and
// its parent's style key. Chaining the parent's key covers what the node
// inherits and what its ancestors make selectors match, so a kept style
// cannot go stale when only an ancestor changed.
u64 path_key(u64 sheet, const PathElement* pe, u64 parent_key) {
    // Going through uint32 avoids sign extension: a type of -1 enters the hash as 0xFFFFFFFF.
    u64 h = hash_mix(sheet, std::uint64_t(std::uint32_t(pe->type)));
    h = hash_mix(h, pe->key);
    h = hash_mix(h, pe->state);
    const u64 classes =
        pe->class_count < stylesheet::PATH_CLASSES ? pe->class_count : stylesheet::PATH_CLASSES;
    h = hash_mix(h, classes);
    for (u64 i = 0; i < classes; ++i)
        h = hash_mix(h, pe->classes[i]);
    return nonzero(hash_mix(h, parent_key));
}

// The responsive font size at a viewport width, as a stored font size.
std::uint16_t font_size_at(const style::StyleBase* b, u64 viewport) {
    // The width is capped before the cast, as a larger unsigned value would turn negative.
    const std::int64_t v = style::clamp_responsive(b->font_min, b->font_base, b->font_slope, b->font_max,
                                                   std::int64_t(viewport < INT64_MAX ? viewport : INT64_MAX));
    // Clamps to the 16-bit field; a plain cast would wrap 70000 to 4464.
    return std::uint16_t(v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v);
}

// State shared by the whole recursion. While a node at depth d is being styled, path[0..d] is the
// chain from the root to it; siblings reuse the same slot and deeper slots may hold leftovers, so
// readers must be given the length d + 1.
struct Cascade {
    Scene* s;
    const stylesheet::Stylesheet* sheet;
    PathElement path[stylesheet::PATH_DEPTH];
    u64 sheet_key; // 0: no style cache
};

// Styles a node before its children, an order the code relies on: inherit reads the parent's
// finished computed style, and path_key reads the parent's style_key from this pass.
void cascade(Cascade* c, u64 id, u64 depth) {
    SceneNode* n = live(c->s, id);
    if (!n) return;
    // Counts once per subtree cut off, not once per node in it, because the descendants are not
    // visited.
    if (depth >= stylesheet::PATH_DEPTH) {
        ++c->s->depth_overflow;
        return;
    }
    // Filled in even when the cache hits, since descendants still match their ancestor selectors
    // against it.
    c->path[depth] = stylesheet::path_element_of(c->s, id);
    LayoutCacheEntry* entry = c->sheet_key != 0 ? cache_entry(c->s, id) : nullptr;
    u64 key = 0;
    bool hit = false;
    if (entry) {
        const SceneNode* p = live(c->s, n->parent);
        // This parent test has to agree with the one before inherit: a parent that is not live or
        // whose id is not lower passes on nothing there and adds no key here.
        const LayoutCacheEntry* pe = p && n->parent < id ? cache_entry(c->s, n->parent) : nullptr;
        key = path_key(c->sheet_key, &c->path[depth], pe ? pe->style_key : 0);
        if (key == entry->style_key) {
            // The kept style is final, with inherited values and the responsive font size already
            // in it, so matching and inheriting are skipped.
            n->computed = entry->style;
            hit = true;
            ++c->s->cache->style_hits;
        }
    }
    if (!hit) {
        ComputedStyle r;
        stylesheet::computed_init(&r);
        stylesheet::apply_matching(c->sheet, c->path, depth + 1, &r);
        // Runs after the rules, so anything the node's own rules set takes precedence over the
        // parent.
        if (const SceneNode* p = live(c->s, n->parent); p && n->parent < id)
            stylesheet::inherit(&r, &p->computed);
        // Comes last so that the responsive size replaces a font size from a rule or from the
        // parent.
        if (stylesheet::computed_has(&r, style::flag::responsive_font, false))
            r.base.font_size = font_size_at(&r.base, c->s->viewport);
        n->computed = r;
        if (entry) {
            entry->style_key = key;
            entry->style = r;
            ++c->s->cache->style_stores;
        }
    }
    // Done on cache hits too, so the element's base is rewritten in every pass.
    stylesheet::copy_base(element::style(&n->elem), &n->computed);
    for (u64 k = n->first_child; live(c->s, k); k = c->s->nodes[k].next_sibling)
        cascade(c, k, depth + 1);
}

} // namespace

// Without a live root nothing changes, not even depth_overflow or the pass marker.
void style_pass(Scene* s, const stylesheet::Stylesheet* sheet) {
    if (!live(s, s->root)) return;
    s->depth_overflow = 0;
    Cascade c;
    c.s = s;
    c.sheet = sheet;
    std::memset(c.path, 0, sizeof c.path);
    // Hashed once per pass, as every node key builds on it. sheet_key writes to s->cache, so it
    // may run only when the cache is active.
    c.sheet_key = active_cache(s) ? sheet_key(s, sheet) : 0;
    cascade(&c, s->root, 0);
    s->pass = pass_style;
}

} // namespace scene
