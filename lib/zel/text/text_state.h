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
namespace painter {
struct Painter;
}

namespace text {

// Pair kerning in font units remembered by face and code points: a label
// measured on every frame asks for the same pairs, and a search of the kern
// and GPOS tables costs far more than this look-up. The face's image and
// the serial of its opening are part of the key, so a face record filled
// anew (even over other bytes at the same address) never answers with old
// values.
inline constexpr std::uint64_t KERN_MEMO_SLOTS = 1024;
// The pixels of the size last asked are kept beside the units, so that a
// label measured again at its size pays no division.
struct KernMemo {
    const ttf::FontFace* face; // null: empty
    const std::uint8_t* image;
    std::uint32_t left, right;
    std::int32_t units;
    std::uint32_t serial;
    double size, px; // size 0: no pixels kept
};

// A code point's advance in pixels at one size, remembered by face: the
// labels of a panel measure the same few characters at the same sizes.
inline constexpr std::uint64_t ADVANCE_MEMO_SLOTS = 256;
struct AdvanceMemo {
    const ttf::FontFace* face; // null: empty
    const std::uint8_t* image;
    std::uint32_t cp;
    double size, px;
};

inline constexpr std::uint64_t BYTE_VALUES = 256;

// A ground pixel blended with one colour under each gamma class's
// corrected byte (bit 32 marks a result had): a label drawn anew on a
// plain ground finds most of its pixels here. One table a look (colour,
// class, ground), a few kept, so that looks drawn in turn (zebra rows, a
// selected row's ink and ground) each keep theirs; the one used longest
// ago makes way for a new look. Emptied when the gamma table is rebuilt.
inline constexpr std::uint64_t GROUND_TABLES = 4;
struct GroundTable {
    std::uint64_t out[BYTE_VALUES];
    std::uint32_t colour, pixel;
    std::uint64_t cls;
    std::uint64_t used; // the use count at its last use
    bool kept, whole;   // whole: every byte's result had
};

struct State {
    // Gamma settings and the table built from them at first use.
    double gamma, contrast;
    double* gamma_table; // GAMMA_ROWS x GAMMA_COLUMNS
    bool gamma_valid;
    // gamma_bytes' rows, each made at its first use after the table.
    double gamma_byte_rows[GAMMA_ROWS][BYTE_VALUES];
    bool gamma_byte_valid[GAMMA_ROWS];
    // The glyph table: the glyphs of the run being assembled.
    const textcache::GlyphCoverageEntry* glyphs[GLYPH_ROUTE_MAX_BYTES];
    std::int64_t glyph_x[GLYPH_ROUTE_MAX_BYTES];
    // The line-break table, built at the first wrap (once, even if it fails),
    // and the break array of the line being measured.
    const linebreak::LineBreakTable* breaks_table;
    bool breaks_tried;
    std::uint8_t breaks[BREAK_WINDOW + 1];
    KernMemo kern_memo[KERN_MEMO_SLOTS];
    // The coverage of a run composited from cached glyphs without a run-cache
    // entry, the count of glyph blocks over each of its columns and the
    // direct route's places and marks; grown as runs need, kept for the next.
    void* unite_scratch;
    std::uint64_t unite_scratch_bytes;
    // Ground tables for the last few looks drawn (see GroundTable), and the
    // count of their uses that says which was used longest ago.
    GroundTable grounds[GROUND_TABLES] = {};
    std::uint64_t ground_uses = 0;
    AdvanceMemo advance_memo[ADVANCE_MEMO_SLOTS] = {};
    // The text width() measured last (up to GLYPH_ROUTE_MAX_BYTES bytes)
    // with each code point's advance, and what those advances depend on:
    // drawing it next, the glyph route reads them rather than asking again.
    char measured_text[GLYPH_ROUTE_MAX_BYTES] = {};
    double measured_advances[GLYPH_ROUTE_MAX_BYTES] = {};
    std::uint64_t measured_len = 0; // 0: nothing kept
    const ttf::FontFace* measured_face = nullptr;
    const std::uint8_t* measured_image = nullptr;
    double measured_size = 0, measured_letter_spacing = 0, measured_word_spacing = 0;
    std::uint64_t measured_kerning = 0;
};

extern State g_text;

// The advances width() kept when it measured this text last in the
// painter's face and this style's measures, or null.
const double* measured_advances(const painter::Painter* p, const TextStyle* s, const char* text,
                                std::uint64_t len);

} // namespace text
