// The accessibility tree a program publishes for a screen reader
// (SYS_A11Y_PUBLISH): (0, A11Y_BEGIN, 0) starts a tree, (nodes, count, 0)
// sends a chunk of at most A11Y_CHUNK nodes, (0, A11Y_END, 0) ends it.
//
//   kcall::call(kabi::SYS_A11Y_PUBLISH, 0, kabi::A11Y_BEGIN, 0);
//   kcall::call(kabi::SYS_A11Y_PUBLISH, kcall::ptr(nodes), n, 0);
//   kcall::call(kabi::SYS_A11Y_PUBLISH, 0, kabi::A11Y_END, 0);
#pragma once
#include <cstddef>
#include <cstdint>

namespace kabi {

// One node, 96 bytes, sent as is.
struct A11yNode {
    // Bits 0-7 role, 8-15 state, 16-23 window slot, 24-31 the window slot
    // again (0 in window nodes), 32-47 zero, 48-63 node id.
    std::uint64_t head;
    // x in bits 0-15, y 16-31, width 32-47, height 48-63, window coordinates.
    std::uint64_t box;
    std::uint64_t value;
    char name[40];        // NUL-terminated, zero-filled
    char description[32]; // zero-filled
};
static_assert(sizeof(A11yNode) == 96);
static_assert(offsetof(A11yNode, value) == 16);
static_assert(offsetof(A11yNode, name) == 24);
static_assert(offsetof(A11yNode, description) == 64);

inline constexpr std::uint64_t A11Y_CHUNK = 32;
inline constexpr std::uint64_t A11Y_BEGIN = 1, A11Y_END = 0;

} // namespace kabi
