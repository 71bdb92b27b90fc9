// A text field node for toolkit windows built in tests and benchmarks.
#pragma once
#include <cstdint>

#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/scene.h"
#include "zel/scene/widget.h"

namespace e2e {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;

// A text field of the live window's build: a text-field element that shows
// the field of the key (made by zel::set_field_text) and is bound to it.
inline u64 add_field(u64 parent, u32 key, i64 w, i64 h) {
    scene::Scene* s = zel::scene();
    const u64 node = scene::add_node(s, parent, scene::kind_element);
    if (node == scene::NONE) return zel::NONE;
    scene::set_element_kind(s, node, element::text_field);
    scene::set_key(s, node, key);
    zel::set_size(node, w, h);
    scene::set_painter(s, node, 0, zel::paint_text_field, nullptr);
    const u64 i = zel::field_by_key(key);
    if (i != zel::NONE) zel::live().field_node[i] = node;
    return node;
}

} // namespace e2e
