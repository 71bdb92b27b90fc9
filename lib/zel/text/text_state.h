// The text module's state, shared by its files (measuring and gamma,
// drawing, wrapping); nothing outside the module includes this.
#pragma once
#include <cstdint>

#include "zel/text/linebreak.h"
#include "zel/text/text.h"

namespace textcache {
struct GlyphCoverageEntry;
}
namespace ttf {
struct FontFace;
}

namespace text {

// Pair kerning in font units remembered by face and code points: a label
// measured on every frame asks for the same pairs, and a search of the kern
// and GPOS tables costs far more than this look-up. The face's image is part
// of the key, so a face record filled anew never answers with old values.
inline constexpr std::uint64_t KERN_MEMO_SLOTS = 1024;
struct KernMemo {
    const ttf::FontFace* face; // null: empty
    const std::uint8_t* image;
    std::uint32_t left, right;
    std::int32_t units;
};

struct State {
    // Gamma settings and the table built from them at first use.
    double gamma, contrast;
    double* gamma_table; // GAMMA_ROWS x GAMMA_COLUMNS
    bool gamma_valid;
    // The glyph table: the glyphs of the run being assembled.
    const textcache::GlyphCoverageEntry* glyphs[GLYPH_ROUTE_MAX_BYTES];
    std::int64_t glyph_x[GLYPH_ROUTE_MAX_BYTES];
    // The line-break table, built at the first wrap (once, even if it fails),
    // and the break array of the line being measured.
    const linebreak::LineBreakTable* breaks_table;
    bool breaks_tried;
    std::uint8_t breaks[BREAK_WINDOW + 1];
    KernMemo kern_memo[KERN_MEMO_SLOTS];
};

extern State g_text;

} // namespace text
