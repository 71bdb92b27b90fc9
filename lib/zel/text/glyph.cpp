#include "zel/text/glyph.h"

// Until fonts load, set-up fails and the glyph cache keeps asking the
// kernel's font service.
namespace glyph {

bool install() { return false; }

std::uint64_t render(std::uint64_t, std::uint64_t, std::uint32_t, std::uint8_t*, std::uint64_t,
                     void*) {
    return 0;
}

std::int64_t kern_pair(std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t, void*) {
    return 0;
}

ttf::FontFace* font_for_style(std::uint64_t) { return nullptr; }

} // namespace glyph
