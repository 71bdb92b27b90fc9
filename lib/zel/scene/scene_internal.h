// Private to the scene's files: the module state (its two dispatch tables)
// and the small walks every pass shares.
#pragma once
#include <bit>

#include "zel/scene/scene.h"

namespace scene {

struct State {
    ElementPainters painters;
    ScrollOps scroll;
    bool scroll_on; // every entry of scroll is present
};
State& state();

// The slot of an existing node, else null.
inline SceneNode* live(Scene* s, std::uint64_t id) {
    return s && s->nodes && id < s->count ? &s->nodes[id] : nullptr;
}
inline const SceneNode* live(const Scene* s, std::uint64_t id) {
    return s && s->nodes && id < s->count ? &s->nodes[id] : nullptr;
}

// Kind 6 with a ScrollState, while the scroll operations are installed.
inline bool is_scroll_box(const SceneNode* n) {
    return n->kind == kind_scroll && n->scroller != nullptr && state().scroll_on;
}

// The node after id in a pre-order walk of top's subtree; with descend
// false the walk skips id's children. NONE after the last.
inline std::uint64_t next_preorder(const Scene* s, std::uint64_t top, std::uint64_t id, bool descend) {
    const SceneNode* n = live(s, id);
    if (!n) return NONE;
    if (descend && live(s, n->first_child)) return n->first_child;
    while (id != top) {
        if (live(s, n->next_sibling)) return n->next_sibling;
        id = n->parent;
        n = live(s, id);
        if (!n) return NONE;
    }
    return NONE;
}

// The deepest first descendant of id: where a post-order walk starts.
inline std::uint64_t first_postorder(const Scene* s, std::uint64_t id) {
    for (const SceneNode* n = live(s, id); n && live(s, n->first_child); n = live(s, id))
        id = n->first_child;
    return id;
}
// The node after id in a post-order walk of top's subtree; NONE after top.
inline std::uint64_t next_postorder(const Scene* s, std::uint64_t top, std::uint64_t id) {
    const SceneNode* n = live(s, id);
    if (!n || id == top) return NONE;
    if (live(s, n->next_sibling)) return first_postorder(s, n->next_sibling);
    return n->parent;
}

// ---- the layout cache (scene_layout.cpp) ----

// One hash step of the cache keys; doubles enter by their bit pattern.
inline std::uint64_t hash_mix(std::uint64_t h, std::uint64_t v) {
    const std::uint64_t t = (h ^ v) * 0x9e3779b97f4a7c15ull;
    return t ^ (t >> 29);
}
inline std::uint64_t hash_double(std::uint64_t h, double v) {
    return hash_mix(h, std::bit_cast<std::uint64_t>(v));
}
// The length, each whole 8-byte little-endian word, then the 0..7 bytes
// left in one word (no word at all for no bytes).
std::uint64_t hash_bytes(std::uint64_t h, const void* bytes, std::uint64_t n);
// 0 means "no key", so a key never is 0.
inline std::uint64_t nonzero(std::uint64_t h) {
    return h != 0 ? h : 1;
}
// The scene's cache once its entries exist (allocated on first use); null
// without a cache or when the entries cannot be had.
LayoutCache* active_cache(Scene* s);
// The entry of a node id (prepared on first use); null without a cache.
LayoutCacheEntry* cache_entry(Scene* s, std::uint64_t id);

// A pre-order walk of id's subtree moving every rectangle (nodes, elements,
// bounds) by (dx, dy).
void offset_subtree(Scene* s, std::uint64_t id, double dx, double dy);

} // namespace scene
