// The text module's state, shared by its files (measuring and gamma,
// drawing, wrapping); nothing outside the module includes this.
#pragma once
#include <cstdint>

#include "zel/linebreak.h"
#include "zel/text.h"

namespace textcache {
struct GlyphCoverageEntry;
}

namespace text {

struct State {
    // Gamma settings and the table built from them at first use.
    double gamma, contrast;
    double* gamma_table;  // GAMMA_ROWS x GAMMA_COLUMNS
    bool gamma_valid;
    // The glyph table: the glyphs of the run being assembled.
    const textcache::GlyphCoverageEntry* glyphs[GLYPH_ROUTE_MAX_BYTES];
    std::int64_t glyph_x[GLYPH_ROUTE_MAX_BYTES];
    // The line-break table, built at the first wrap (once, even if it fails),
    // and the break array of the line being measured.
    const linebreak::LineBreakTable* breaks_table;
    bool breaks_tried;
    std::uint8_t breaks[BREAK_WINDOW + 1];
};

extern State g_text;

} // namespace text
