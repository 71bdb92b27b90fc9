// The scene: a window's tree of at most 4,096 nodes (boxes, texts, images,
// widgets, scroll boxes) in one flat store, and the passes a frame runs over
// it: style (the cascade, stylesheet.h), measure (natural sizes bottom-up),
// layout (flex rules top-down, re-run while wrapped texts change width),
// paint (depth-first, later siblings on top, with culling, group opacity,
// transforms, render offsets and merged backgrounds) and hit testing.
//
// Node ids are creation indexes, valid until the next reset: parents have
// smaller ids than their descendants and children keep the order they were
// added in. A node created under no parent while a root exists, or under an
// id that is not yet a node, is detached: counted, but no pass reaches it.
//
//     scene::Scene s;
//     scene::init(&s);
//     std::uint64_t root = scene::add_box(&s, scene::NONE, 0, flex::column, 0, flex::align_stretch);
//     std::uint64_t ok = scene::add_node(&s, root, scene::kind_element);
//     scene::set_element_kind(&s, ok, element::button);
//     scene::set_text(&s, ok, "OK", 2);
//     scene::set_key(&s, ok, 42);
//     scene::frame(&s, &ui, &sheet, 0, 0, width, height);  // style, measure, layout, paint
//     std::uint64_t hit = scene::hit(&s, px, py);
//     scene::release(&s);
//
// Writers ignore ids that are not nodes; readers take any id and answer a
// node in its initial state for one that is not a node. Settings are in
// logical pixels, measured sizes and rectangles in device pixels.
#pragma once
#include <cstdint>

#include "zel/scene/element.h"
#include "zel/scene/flex.h"
#include "zel/scene/stylesheet.h"

namespace uictx {
struct UiContext;
}
namespace scroll {
struct ScrollState;
}
namespace widget {
struct InteractionController;
}

namespace scene {

inline constexpr std::uint64_t MAX_NODES = 4096;
// No node: 0xFFFFFFFF in a 64-bit word (not all bits set).
inline constexpr std::uint64_t NONE = 0xFFFFFFFFu;
inline constexpr std::uint64_t MAX_CLASSES = 8;
// Extra measure-and-layout rounds while wrapped texts change width.
inline constexpr std::uint64_t MAX_RERUNS = 3;
// A wrap width changes only when it moves by more than this (pixels).
inline constexpr double WRAP_TOLERANCE = 0.5;

enum SceneNodeKind : std::uint32_t {
    kind_box = 1,
    kind_text = 2,
    kind_image = 3,
    kind_image_alt = 4,
    kind_element = 5,
    kind_scroll = 6, // a scroll box only while it has a ScrollState
};

// Scene::pass: the last pass run since the reset.
enum Pass : std::uint32_t {
    pass_none = 0,
    pass_style = 1,
    pass_measure = 2,
    pass_layout = 3,
    pass_paint = 4
};

// A node's custom painter: runs over the node's own content and under its
// children with the node's painter value; the closure comes last.
using NodePainter = void (*)(std::uint64_t value, uictx::UiContext* ctx, element::Element* e, void* closure);

struct SceneNode {
    std::uint32_t kind; // SceneNodeKind
    std::uint32_t key;  // the app's user key, 0 = none
    std::uint32_t classes[MAX_CLASSES];
    std::uint64_t class_count;
    std::uint64_t parent, first_child, last_child, next_sibling;
    std::uint64_t child_count;
    element::Element elem; // its rectangle mirrors the laid-out one
    stylesheet::ComputedStyle computed;
    flex::FlexContainer flex_settings; // logical pixels
    std::uint64_t grow, shrink;        // 1000 = 1.0
    std::int64_t basis;                // logical; negative = the measured size
    std::uint64_t min_main, max_main;  // logical; both 0 = the measured size is the minimum
    std::uint32_t align_self;
    double fixed_w, fixed_h; // logical, 0 = not fixed
    double measured_w, measured_h;
    double paint_ref_w, paint_ref_h; // the measured size, compared by the paint pass
    double x, y, w, h;
    scroll::ScrollState* scroller; // not owned
    NodePainter node_painter;
    void* painter_closure;
    std::uint64_t painter_value;
    std::uint32_t painter_set;
    std::uint32_t hidden; // neither painted nor hit, with its subtree
    std::uint64_t merge_width;
    std::uint32_t merged_bg; // the parent's merged shape painted this background
    std::uint32_t node_opacity;
    double render_dx, render_dy; // logical, while painting only
    std::uint32_t paint_skip;
    std::uint64_t wrap_lines; // 0 = one line; n = at most n wrapped lines
    double wrap_width;        // negative = none yet; survives a rebuild in the same slot
    std::uint64_t line_count;
    const char* measure_text; // measured in place of the text while its length is not 0
    std::uint64_t measure_text_len;
    double painter_overflow; // logical; negative = without limit
    double bounds_x0, bounds_y0, bounds_x1, bounds_y1;
    std::uint32_t unbounded;
    // Scratch of the layout walk.
    std::uint64_t walk_stamp;
    std::uint32_t walk_action;
    double shift_dx, shift_dy;
};

// ---- the optional layout cache ----

struct LayoutCacheEntry {
    std::uint64_t measure_key;
    double measured_w, measured_h;
    std::uint64_t line_count;
    std::uint64_t style_key;
    stylesheet::ComputedStyle style;
    std::uint64_t subtree_key;
    std::uint64_t layout_key;
    double x, y, w, h; // the last layout rectangle
};

struct LayoutCache {
    LayoutCacheEntry* entries; // MAX_NODES, allocated on first use
    std::uint64_t entry_size;
    std::uint64_t prepared;
    std::uint64_t leaf_hits, leaf_misses;
    std::uint64_t seed; // of the current measure pass
    std::uint64_t element_bytes;
    std::uint64_t metric_bytes;
    std::uint64_t leaf_key;
    std::uint64_t style_bytes;
    std::uint64_t style_hits, style_stores;
    std::uint64_t container_hits, container_misses;
    std::uint64_t layout_hits, layout_misses;
};

struct Scene {
    SceneNode* nodes; // MAX_NODES slots, allocated on first use, kept across resets
    std::uint64_t slot_size;
    std::uint64_t prepared; // leading slots put into the initial state at least once
    std::uint64_t count;
    std::uint64_t root;
    std::uint32_t pass;
    std::uint64_t paint_changed;
    std::uint64_t flex_overflow;
    std::uint64_t depth_overflow;
    std::uint64_t node_overflow;
    std::uint64_t transform_fallback;
    std::uint64_t viewport; // of the responsive font size; nothing sets it
    std::uint32_t paint_mode;
    std::uint64_t layout_reruns;
    std::uint32_t culling;
    std::uint64_t culled_count;
    LayoutCache* cache; // null: no cache
    std::uint64_t walk_stamp;
};

// ---- the store ----

// An empty scene without storage.
Scene* init(Scene* s);
// Gives the node storage and the cache back; the scene is empty again.
void release(Scene* s);
// Count 0, no root, pass 0, counters 0, paint mode 0; storage, prepared
// slots, culling, viewport and cache stay.
void reset(Scene* s);
// The new id, or NONE when 4,096 nodes exist or there is no storage.
std::uint64_t add_node(Scene* s, std::uint64_t parent, std::uint32_t kind);
std::uint64_t add_box(Scene* s, std::uint64_t parent, std::uint32_t cls, std::uint32_t direction,
                      std::uint32_t justify, std::uint32_t align);
std::uint64_t node_count(const Scene* s);
std::uint64_t root(const Scene* s);
// Never null: the initial state for an id that is not a node.
const SceneNode* node(const Scene* s, std::uint64_t id);
// Null for an id that is not a node.
SceneNode* node_at(Scene* s, std::uint64_t id);
std::uint64_t parent(const Scene* s, std::uint64_t id);
std::uint32_t kind(const Scene* s, std::uint64_t id);
std::uint32_t key(const Scene* s, std::uint64_t id);
void set_key(Scene* s, std::uint64_t id, std::uint32_t key);
// False when there is no such node or it has MAX_CLASSES already.
bool add_class(Scene* s, std::uint64_t id, std::uint32_t cls);
bool has_class(const Scene* s, std::uint64_t id, std::uint32_t cls);
void set_text(Scene* s, std::uint64_t id, const char* text, std::uint64_t len); // borrowed
void set_element_kind(Scene* s, std::uint64_t id, std::uint32_t kind);
const element::Element* element(const Scene* s, std::uint64_t id);
// Null for an id that is not a node.
element::Element* element_at(Scene* s, std::uint64_t id);
// Fresh flex settings for the direction (gaps, paddings, align-content and
// wrap back to their initial values), then justify and align.
void set_flex(Scene* s, std::uint64_t id, std::uint32_t direction, std::uint32_t justify,
              std::uint32_t align);
void set_gaps(Scene* s, std::uint64_t id, std::int64_t main, std::int64_t cross);
void set_padding(Scene* s, std::uint64_t id, std::int64_t left, std::int64_t top, std::int64_t right,
                 std::int64_t bottom);
void set_grow_shrink(Scene* s, std::uint64_t id, std::uint64_t grow, std::uint64_t shrink);
void set_basis(Scene* s, std::uint64_t id, std::int64_t basis);
void set_fixed_size(Scene* s, std::uint64_t id, double w, double h);
void set_painter(Scene* s, std::uint64_t id, std::uint64_t value, NodePainter painter, void* closure);
scroll::ScrollState* scroll_state(const Scene* s, std::uint64_t id);
// Makes the node a scroll box over the state (not owned); false for an id
// that is not a node or a null state.
bool set_scroller(Scene* s, std::uint64_t id, scroll::ScrollState* st);
double node_x(const Scene* s, std::uint64_t id);
double node_y(const Scene* s, std::uint64_t id);
double node_w(const Scene* s, std::uint64_t id);
double node_h(const Scene* s, std::uint64_t id);
// The default node painter: draws nothing.
void paint_noop(std::uint64_t value, uictx::UiContext* ctx, element::Element* e, void* closure);
// The lowest id with the key (0 finds the first node without one); NONE.
std::uint64_t find_key(const Scene* s, std::uint32_t key);
// The node whose slot holds the element; NONE for any other address.
std::uint64_t node_of_element(const Scene* s, const element::Element* e);

// ---- passes ----

// The cascade (stylesheet.cpp): every node's computed style and element style.
void style_pass(Scene* s, const stylesheet::Stylesheet* sheet);
void measure_pass(Scene* s, uictx::UiContext* ctx);
void layout_pass(Scene* s, uictx::UiContext* ctx, double x, double y, double w, double h);
void paint_pass(Scene* s, uictx::UiContext* ctx);
// Style, measure, layout at the rectangle, paint.
void frame(Scene* s, uictx::UiContext* ctx, const stylesheet::Stylesheet* sheet, double x, double y, double w,
           double h);

// Pieces of the measure and layout passes, for callers that drive them.
void measure_node(Scene* s, uictx::UiContext* ctx, std::uint64_t id);
void layout_node(Scene* s, uictx::UiContext* ctx, std::uint64_t id, double x, double y, double w, double h);
// Items of the first flex::MAX_ITEMS children; counts a container with more.
std::uint64_t flex_items(Scene* s, uictx::UiContext* ctx, std::uint64_t id, flex::FlexItem* items);
void measure_wrapped(Scene* s, uictx::UiContext* ctx, std::uint64_t id, double* w, double* h);
bool update_wrap_widths(Scene* s, uictx::UiContext* ctx);
// A logical length in device pixels: scaled, then rounded half up; 0 for
// lengths of 0 or less.
double scale_len(const uictx::UiContext* ctx, double len);
flex::FlexContainer scaled_container(const uictx::UiContext* ctx, const flex::FlexContainer* c);

// The layout cache: measure, layout and style results kept by node id and
// reused while their keys hold. Results are the same with and without it.
// False when it cannot be had.
bool attach_cache(Scene* s);
void detach_cache(Scene* s);

// ---- paint and hit testing ----

void set_culling(Scene* s, bool on);
// False with culling off, for an id that is not a node, before a paint
// pass, or for an unbounded node.
bool paint_bounds(const Scene* s, std::uint64_t id, double* x0, double* y0, double* x1, double* y1);
// Device pixels around a node that its painting may reach.
double paint_margin(const Scene* s, const uictx::UiContext* ctx, std::uint64_t id);
// The topmost node under the point, or NONE.
std::uint64_t hit(const Scene* s, double px, double py);
std::uint64_t hit_node(const Scene* s, std::uint64_t id, double px, double py);
// The element's node is an element node, contains the point and is the
// topmost node there. context is the scene.
bool topmost_hit(void* context, const element::Element* e, double px, double py);
// The first scroll box from the topmost node under the point up; NONE.
std::uint64_t scroll_box_at(const Scene* s, double px, double py);
// The scene's elements (node slots as stride) and its hit test, for the
// controller; the controller also checks indices against the scene's count.
void bind_controller(Scene* s, widget::InteractionController* c);

// ---- dispatch points ----

// The element painters nodes are drawn with. Nulls fall back: a missing
// transformed painter draws untransformed, a missing transformable test
// refuses every kind.
using ElementPaintFn = void (*)(uictx::UiContext* ctx, element::Element* e);
using TransformedPaintFn = void (*)(uictx::UiContext* ctx, element::Element* e, const xform::XformStack* xf);
struct ElementPainters {
    ElementPaintFn label;                      // text nodes
    ElementPaintFn element;                    // element nodes
    TransformedPaintFn transformed;            // box, scroll box and text nodes under a transform
    TransformedPaintFn content_transformed;    // image nodes under a transform
    TransformedPaintFn element_transformed;    // element nodes of a transformable kind
    bool (*transformable)(std::uint32_t kind); // element kinds with a transformed painter
};
// Null puts the defaults back.
void set_element_painters(const ElementPainters* p);
const ElementPainters* element_painters();

// What the passes need of a scroll view (the scroll views' own functions
// unless a test puts others in).
struct ScrollOps {
    double (*viewport_w)(const scroll::ScrollState* st);
    double (*viewport_h)(const scroll::ScrollState* st);
    void (*set_viewport)(scroll::ScrollState* st, double x, double y, double w, double h);
    double (*content_x)(const scroll::ScrollState* st);
    double (*content_y)(const scroll::ScrollState* st);
    double (*content_w)(const scroll::ScrollState* st);
    double (*content_h)(const scroll::ScrollState* st);
    std::uint64_t (*push_clip)(uictx::UiContext* ctx, scroll::ScrollState* st); // 1 when pushed
    void (*pop_clip)(uictx::UiContext* ctx, scroll::ScrollState* st);
    void (*paint_bars)(uictx::UiContext* ctx, scroll::ScrollState* st);
    bool (*to_content)(const scroll::ScrollState* st, double* cx, double* cy, double px, double py);
};
// Null puts the scroll views' own table back; a table with a missing entry
// switches scroll boxes off.
void set_scroll_ops(const ScrollOps* ops);

} // namespace scene
