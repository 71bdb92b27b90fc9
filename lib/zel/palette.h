// The toolkit's palette: colour roles and metrics, and colour references.
#pragma once
#include <cstdint>

namespace palette {

// A colour with its alpha byte set to 0xFF; painters apply it to colours
// whose alpha byte is 0, so palette colours (alpha byte 0) paint opaque.
inline std::uint32_t opaque(std::uint32_t c) { return c | 0xFF000000u; }

} // namespace palette
