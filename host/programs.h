// Host stand-in: program starts (private calls 1001 and 1005). Starts are
// recorded, never executed. TASKBAR_HOST_LOG names a file that gets one
// line per recorded start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::programs {

struct Start {
    std::uint64_t call;  // 1001 or 1005
    std::string path;
    std::vector<std::string> args;
    std::uint64_t flags;  // bits above the count (1005 only)
    long pid;
};

const std::vector<Start>& starts();
void clear();
// Makes 1005 answer -38, as an older kernel without it would.
void set_spawn_ex_missing(bool missing);

// Process names for 1003 (fields 10 and 11: 8 bytes each, little-endian).
void set_process_name(long pid, const std::string& name);
void clear_processes();

// System policy (1870; key 8 elevation) and flags (1914; key 7 high
// contrast, key 12 a screen reader listens). Unset keys answer 0.
inline constexpr std::uint64_t KEYS = 64;
void set_policy(std::uint64_t key, std::int64_t value);
void set_flag(std::uint64_t key, std::int64_t value);

// Accessibility trees published with 1910: begin, chunks of at most 32
// nodes of 96 bytes, end. The last complete tree is kept.
inline constexpr std::size_t A11Y_NODE = 96, A11Y_CHUNK = 32, A11Y_MAX_NODES = 4096;
const std::vector<std::uint8_t>& a11y_tree();  // whole nodes, in order
std::size_t a11y_trees();                       // complete trees so far

} // namespace host::programs
