// Program launch, system flags and the other small system services.
#pragma once
#include <cstdint>

namespace sys {

// The raw answer of the flag query (private call 1914).
std::int64_t flag_query(std::uint64_t key);
// Flag 7 is exactly 1; errors count as off.
bool high_contrast();

} // namespace sys
