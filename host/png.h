// Host stand-in: PNG files of 0x00RRGGBB pixels (the top byte is ignored).
#pragma once
#include <cstdint>

namespace host::png {

bool write(const char* path, const std::uint32_t* px, int w, int h, int stride);

} // namespace host::png
