// The scene's node store: one block of node slots, node creation with its
// tree links, and the per-node readers and writers.
#include "zel/scene/scene.h"

#include "runtime/rt.h"
#include "zel/scene/scene_internal.h"

namespace scene {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Starting values that zero-filling a node would not give: a zeroed node would have opacity 0 and
// a wrap width and overflow limit of 0, where a negative number means there is none.
constexpr u32 DEFAULT_OPACITY = 255;
constexpr double NO_WRAP_WIDTH = -1.0;
constexpr double NO_OVERFLOW_LIMIT = -1.0;

// Clears the whole slot first, then sets the fields whose initial state is not zero. The wrap
// width is overwritten too, so a caller that wants to keep it must save it beforehand.
void node_defaults(SceneNode* n) {
    *n = SceneNode{};
    n->kind = kind_box;
    n->parent = n->first_child = n->last_child = n->next_sibling = NONE;
    element::init(&n->elem, element::plain);
    stylesheet::computed_init(&n->computed);
    flex::container_init(&n->flex_settings, flex::column);
    n->shrink = u64(flex::FACTOR_ONE);
    n->basis = -1;
    // Together with the null check in set_painter, this keeps the painter non-null.
    n->node_painter = paint_noop;
    n->node_opacity = DEFAULT_OPACITY;
    n->wrap_width = NO_WRAP_WIDTH;
    n->line_count = 1;
    n->painter_overflow = NO_OVERFLOW_LIMIT;
}

// What readers answer for an id that is not a node.
const SceneNode& initial_node() {
    // Built once, on the first call, and shared by every scene, hence handed out const.
    static const SceneNode n = [] {
        SceneNode d;
        node_defaults(&d);
        return d;
    }();
    return n;
}

// Allocates all slots in one block, so node pointers stay put while nodes are added. The slots are
// not initialised here; add_node does that through the prepared mark.
bool ensure_storage(Scene* s) {
    if (s->nodes) return true;
    s->nodes = static_cast<SceneNode*>(rt::mem_alloc(sizeof(SceneNode) * MAX_NODES));
    if (!s->nodes) return false;
    s->slot_size = sizeof(SceneNode);
    return true;
}

} // namespace

// Overwrites the struct without freeing anything, so a scene that already owns storage has to go
// through release.
Scene* init(Scene* s) {
    *s = Scene{};
    s->root = NONE;
    return s;
}

void release(Scene* s) {
    // Must come before init, which clears the cache pointer.
    detach_cache(s);
    if (s->nodes) rt::mem_free(s->nodes, sizeof(SceneNode) * MAX_NODES);
    init(s);
}

// Slots keep their old contents and the prepared mark stays, which is what lets add_node find the
// wrap widths of the previous build.
void reset(Scene* s) {
    s->count = 0;
    s->root = NONE;
    s->pass = pass_none;
    s->paint_changed = s->flex_overflow = s->depth_overflow = s->node_overflow = 0;
    s->transform_fallback = s->layout_reruns = s->culled_count = 0;
    s->paint_mode = 0;
}

std::uint64_t add_node(Scene* s, std::uint64_t parent_id, std::uint32_t k) {
    // A full store and a failed allocation are both counted as node overflow, and neither changes
    // the tree.
    if (s->count >= MAX_NODES || !ensure_storage(s)) {
        ++s->node_overflow;
        return NONE;
    }
    const u64 id = s->count;
    SceneNode* n = &s->nodes[id];
    // Slots are handed out in order, so only this one can be unprepared.
    if (id >= s->prepared) {
        // Gives fresh memory a defined wrap width before it is read below. After a build of 10
        // nodes and a reset, prepared is still 10, so ids 0 to 9 skip this and id 10 runs it.
        node_defaults(n);
        s->prepared = id + 1;
    }
    // A node built again in the same slot starts from the width its
    // predecessor wrapped at, so an unchanged rebuild needs no extra round.
    const double wrap = n->wrap_width;
    node_defaults(n);
    n->wrap_width = wrap;
    n->kind = k;
    // Stored even when no link is made below, so a detached node can name a parent whose child
    // list lacks it.
    n->parent = parent_id;
    element::set_kind(&n->elem, k == kind_text ? element::label : element::plain);
    s->count = id + 1;
    if (parent_id == NONE) {
        if (s->root == NONE) s->root = id;
    } else if (parent_id < id) {
        // Requiring a smaller id means the parent already exists in this build and rules out a
        // node being its own parent, so the links cannot form a cycle.
        SceneNode* p = &s->nodes[parent_id];
        if (p->first_child == NONE)
            p->first_child = id;
        else
            s->nodes[p->last_child].next_sibling = id;
        // Moved only after the old last child was linked to the new node. With children 1 and 2,
        // adding 5 sets the next sibling of 2 to 5, then the last child to 5.
        p->last_child = id;
        ++p->child_count;
    }
    return id;
}

std::uint64_t add_box(Scene* s, std::uint64_t parent_id, std::uint32_t cls, std::uint32_t direction,
                      std::uint32_t justify, std::uint32_t align) {
    const u64 id = add_node(s, parent_id, kind_box);
    if (id == NONE) return NONE;
    // Class 0 stands for no class here. The node is new, so its class list has room.
    if (cls != 0) add_class(s, id, cls);
    set_flex(s, id, direction, justify, align);
    return id;
}

std::uint64_t node_count(const Scene* s) {
    return s->count;
}

std::uint64_t root(const Scene* s) {
    return s->root;
}

// The pointer refers to the slot itself, so its contents change when a later build reuses the id.
const SceneNode* node(const Scene* s, std::uint64_t id) {
    const SceneNode* n = live(s, id);
    return n ? n : &initial_node();
}

SceneNode* node_at(Scene* s, std::uint64_t id) {
    return live(s, id);
}

std::uint64_t parent(const Scene* s, std::uint64_t id) {
    return node(s, id)->parent;
}

std::uint32_t kind(const Scene* s, std::uint64_t id) {
    return node(s, id)->kind;
}

std::uint32_t key(const Scene* s, std::uint64_t id) {
    return node(s, id)->key;
}

// The key is held by both the node and its element; writing one alone would let them disagree.
void set_key(Scene* s, std::uint64_t id, std::uint32_t k) {
    if (SceneNode* n = live(s, id)) {
        n->key = k;
        element::set_key(&n->elem, k);
    }
}

bool add_class(Scene* s, std::uint64_t id, std::uint32_t cls) {
    SceneNode* n = live(s, id);
    if (!n || n->class_count >= MAX_CLASSES) return false;
    // Duplicates are not filtered: the same class added twice uses two of the 8 places.
    n->classes[n->class_count++] = cls;
    return true;
}

bool has_class(const Scene* s, std::uint64_t id, std::uint32_t cls) {
    const SceneNode* n = node(s, id);
    for (u64 i = 0; i < n->class_count && i < MAX_CLASSES; ++i)
        if (n->classes[i] == cls) return true;
    return false;
}

void set_text(Scene* s, std::uint64_t id, const char* text, std::uint64_t len) {
    if (SceneNode* n = live(s, id)) element::set_text(&n->elem, text, len);
}

// Changes only the element's kind; the node's own kind stays as add_node set it.
void set_element_kind(Scene* s, std::uint64_t id, std::uint32_t k) {
    if (SceneNode* n = live(s, id)) element::set_kind(&n->elem, k);
}

const element::Element* element(const Scene* s, std::uint64_t id) {
    return &node(s, id)->elem;
}

element::Element* element_at(Scene* s, std::uint64_t id) {
    SceneNode* n = live(s, id);
    return n ? &n->elem : nullptr;
}

void set_flex(Scene* s, std::uint64_t id, std::uint32_t direction, std::uint32_t justify,
              std::uint32_t align) {
    if (SceneNode* n = live(s, id)) {
        // Resets the container, so gaps and paddings have to be set after this call, and after
        // add_box, which makes it too.
        flex::container_init(&n->flex_settings, direction);
        flex::set_justify(&n->flex_settings, justify);
        flex::set_align(&n->flex_settings, align);
    }
}

void set_gaps(Scene* s, std::uint64_t id, std::int64_t main, std::int64_t cross) {
    if (SceneNode* n = live(s, id)) flex::set_gaps(&n->flex_settings, main, cross);
}

void set_padding(Scene* s, std::uint64_t id, std::int64_t left, std::int64_t top, std::int64_t right,
                 std::int64_t bottom) {
    if (SceneNode* n = live(s, id)) flex::set_padding(&n->flex_settings, left, top, right, bottom);
}

void set_grow_shrink(Scene* s, std::uint64_t id, std::uint64_t grow, std::uint64_t shrink) {
    if (SceneNode* n = live(s, id)) {
        n->grow = grow;
        n->shrink = shrink;
    }
}

void set_basis(Scene* s, std::uint64_t id, std::int64_t basis) {
    if (SceneNode* n = live(s, id)) n->basis = basis;
}

void set_fixed_size(Scene* s, std::uint64_t id, double w, double h) {
    if (SceneNode* n = live(s, id)) {
        n->fixed_w = w;
        n->fixed_h = h;
    }
}

// Marks the painter as set even when a null one was replaced by the no-op. The closure is kept as
// a bare pointer, so it must stay valid as long as the node may be painted.
void set_painter(Scene* s, std::uint64_t id, std::uint64_t value, NodePainter painter, void* closure) {
    if (SceneNode* n = live(s, id)) {
        n->node_painter = painter ? painter : paint_noop;
        n->painter_closure = closure;
        n->painter_value = value;
        n->painter_set = 1;
    }
}

scroll::ScrollState* scroll_state(const Scene* s, std::uint64_t id) {
    return node(s, id)->scroller;
}

// Sets kind and state together, and leaves the node untouched when it refuses.
bool set_scroller(Scene* s, std::uint64_t id, scroll::ScrollState* st) {
    SceneNode* n = live(s, id);
    if (!n || !st) return false;
    n->kind = kind_scroll;
    n->scroller = st;
    return true;
}

// Creating a node zeroes its rectangle, so after a rebuild these four read 0 until layout has run.
double node_x(const Scene* s, std::uint64_t id) {
    return node(s, id)->x;
}
double node_y(const Scene* s, std::uint64_t id) {
    return node(s, id)->y;
}
double node_w(const Scene* s, std::uint64_t id) {
    return node(s, id)->w;
}
double node_h(const Scene* s, std::uint64_t id) {
    return node(s, id)->h;
}

void paint_noop(std::uint64_t, uictx::UiContext*, element::Element*, void*) {}

// A linear scan in id order, so with duplicate keys the earliest created node wins. The storage
// test covers a scene that has had no node yet.
std::uint64_t find_key(const Scene* s, std::uint32_t k) {
    for (u64 i = 0; s->nodes && i < s->count; ++i)
        if (s->nodes[i].key == k) return i;
    return NONE;
}

std::uint64_t node_of_element(const Scene* s, const element::Element* e) {
    if (!s->nodes || !e) return NONE;
    // Addresses compared as integers: e may point anywhere.
    const auto first = reinterpret_cast<std::uintptr_t>(&s->nodes[0].elem);
    const auto at = reinterpret_cast<std::uintptr_t>(e);
    // Checked before the subtraction, which would wrap around to a huge unsigned offset.
    if (at < first) return NONE;
    // Elements lie one slot size apart, so an offset of two slot sizes gives id 2.
    const u64 id = (at - first) / sizeof(SceneNode);
    // Also turns away slots beyond the current count, such as those left from a larger build
    // before a reset.
    return id < s->count ? id : NONE;
}

} // namespace scene
