// Host stand-in: program starts (private calls 1001 and 1005). Starts are
// recorded, never executed. TASKBAR_HOST_LOG names a file that gets one
// line per recorded start.
#pragma once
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

} // namespace host::programs
