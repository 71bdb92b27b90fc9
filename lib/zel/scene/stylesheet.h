// Style sheets: a window's style rules (at most 64), each a selector and a
// style, and the cascade that styles every scene node from them. A
// selector matches a node by its type (element kind, or node kind + 1000),
// user key, classes, visual state and optionally an ancestor; the styles of
// all matching rules merge in ascending specificity (key 10000, class and
// state 100 each, type 1; later rules win ties) into the node's computed
// style, five text properties inherit from the parent, and the result's
// base is copied into the node's element, where painters and measuring
// read it.
//
//     stylesheet::Stylesheet sheet;
//     stylesheet::init(&sheet);
//     style::Style s;
//     style::init(&s);
//     style::with_background(&s, &s, palette::ref_role(palette::accent));
//     stylesheet::add_rule(&sheet, stylesheet::selector_class(7), &s);
//     stylesheet::add_rule(&sheet, stylesheet::selector_with_state(stylesheet::selector_class(7),
//                                                                  element::state_hover), &hover);
//     scene::style_pass(&scene, &sheet);                  // every frame
//
// Rules are plain bytes: a sheet is hashed whole when a scene keeps a
// layout cache.
#pragma once
#include <cstdint>
#include <type_traits>

#include "zel/scene/style.h"

namespace xform {
struct XformStack;
}
namespace scene {
struct Scene;
}

namespace stylesheet {

inline constexpr std::uint64_t MAX_RULES = 64;
inline constexpr std::uint64_t SELECTOR_CLASSES = 4;
inline constexpr std::uint64_t PATH_CLASSES = 8;
// Depths 0..PATH_DEPTH - 1 are styled; deeper subtrees keep their styles.
inline constexpr std::uint64_t PATH_DEPTH = 16;
// Selector values that match anything.
inline constexpr std::int32_t ANY_TYPE = -1;
inline constexpr std::uint32_t ANY_STATE = 255;
// Selector type of a node that is not an element node: its node kind plus this.
inline constexpr std::int32_t NODE_TYPE_BASE = 1000;

// Specificity weights.
inline constexpr std::int64_t WEIGHT_KEY = 10000;
inline constexpr std::int64_t WEIGHT_CLASS = 100;
inline constexpr std::int64_t WEIGHT_STATE = 100;
inline constexpr std::int64_t WEIGHT_TYPE = 1;

// Bits of ComputedStyle::xform_flags.
namespace xbit {
inline constexpr std::uint32_t opaque = 0x1; // two values nothing reads
inline constexpr std::uint32_t translate = 0x2;
inline constexpr std::uint32_t scale = 0x4;
inline constexpr std::uint32_t rotate = 0x8;
inline constexpr std::uint32_t geometric = translate | scale | rotate;
} // namespace xbit

struct Selector {
    std::int32_t type; // ANY_TYPE or a node's selector type
    std::uint32_t key; // 0: any
    std::uint32_t classes[SELECTOR_CLASSES];
    std::uint64_t class_count;
    std::uint32_t state; // ANY_STATE or a visual state
    std::int32_t anc_type;
    std::uint32_t anc_key;
    std::uint32_t anc_class;
    std::uint32_t has_ancestor;
};

// One level of a node's selector path.
struct PathElement {
    std::int32_t type;
    std::uint32_t key;
    std::uint32_t classes[PATH_CLASSES];
    std::uint64_t class_count;
    std::uint32_t state;
};

struct ComputedStyle {
    style::StyleBase base;
    std::uint64_t opaque_a; // under xbit::opaque
    std::uint32_t opaque_b;
    double translate_x, translate_y;
    double scale_x, scale_y;
    double rotation; // degrees
    std::uint32_t xform_flags;
};

struct StyleRule {
    Selector selector;
    ComputedStyle style;
};

struct Stylesheet {
    StyleRule rules[MAX_RULES];
    std::uint64_t rule_count;
    std::uint64_t rule_overflow; // rules refused because the sheet was full
};
static_assert(std::is_trivially_copyable_v<Stylesheet>);

// An empty sheet.
void init(Stylesheet* sheet);

// ---- selectors ----
Selector selector_any();
Selector selector_key(std::uint32_t key);
Selector selector_class(std::uint32_t cls);
Selector selector_with_state(Selector s, std::uint32_t state);
std::int64_t specificity(const Selector* s);
// path holds elements 0 (the root) .. n - 1 (the node itself).
bool selector_matches(const Selector* s, const PathElement* path, std::uint64_t n);

// ---- rules ----
// The computed default with base copied in; MAX_RULES when the sheet is full.
std::uint64_t add_rule(Stylesheet* sheet, const Selector* s, const style::StyleBase* base);
std::uint64_t add_rule_computed(Stylesheet* sheet, const Selector* s, const ComputedStyle* cs);
std::uint64_t rule_count(const Stylesheet* sheet);
// Null when i is not a rule.
const Selector* rule_at(const Stylesheet* sheet, std::uint64_t i);
const ComputedStyle* rule_style(const Stylesheet* sheet, std::uint64_t i);
bool rule_matches(const Stylesheet* sheet, std::uint64_t i, const PathElement* path, std::uint64_t n);
// Merges every matching rule into cs, least specific first.
void apply_matching(const Stylesheet* sheet, const PathElement* path, std::uint64_t n, ComputedStyle* cs);

// ---- computed styles ----
void computed_init(ComputedStyle* cs);
// Every property group the source sets overwrites the target's.
void merge(ComputedStyle* target, const ComputedStyle* source);
// Text colour, font size, font slot, line height and direction pass down
// where the child sets none.
void inherit(ComputedStyle* child, const ComputedStyle* parent);
bool computed_has(const ComputedStyle* cs, std::uint32_t bits, bool transform);
inline const style::StyleBase* computed_base(const ComputedStyle* cs) {
    return &cs->base;
}
// The base over the element style's base; its state overrides stay.
void copy_base(style::Style* dst, const ComputedStyle* cs);
// Translation, then rotation and scale about the centre, on the stack's
// top; false when the style has none of them.
bool apply_transform(const ComputedStyle* cs, xform::XformStack* xf, double cx, double cy);

// ---- paths ----
PathElement path_element_init(std::int32_t type, std::uint32_t key);
bool path_add_class(PathElement* pe, std::uint32_t cls);
void path_set_state(PathElement* pe, std::uint32_t state);
bool path_has_class(const PathElement* pe, std::uint32_t cls);
inline PathElement* path_at(PathElement* path, std::uint64_t d) {
    return &path[d];
}
inline constexpr std::uint64_t path_element_size() {
    return sizeof(PathElement);
}
// A node's type, key, classes and visual state; an initial-state node's
// for an id that is not a node.
PathElement path_element_of(const scene::Scene* s, std::uint64_t id);
// Element kind for element nodes, node kind + NODE_TYPE_BASE otherwise.
std::int32_t node_type(const scene::Scene* s, std::uint64_t id);

} // namespace stylesheet
