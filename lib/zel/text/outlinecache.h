// Glyph outlines kept between draws: the pieces a glyph's outline walks
// into (decoded, scaled and sheared, implied points placed) are recorded
// once for its origin (0, 0) and later added at each pen by one add a
// coordinate. The pen is added last when a glyph is walked too, so a
// replayed glyph hands the raster the very doubles a fresh walk would: a
// text whose glyphs move (a line whose text changes) reads no outline
// again.
//
//     outlinecache::render(face, glyph, &raster, scratch, scratch_bytes, x, baseline, scale, shear);
//
// Keyed by the face's serial (a face opened again never finds the old
// pieces), the glyph, the scale and the shear. Module state, created at
// first use and never destroyed; when it cannot be had, glyphs are walked
// as before. Flushed whole when its pieces or slots run out.
#pragma once
#include <cstdint>

#include "zel/text/ttf.h"

namespace raster {
struct Raster;
}

namespace outlinecache {

// Pieces kept in all, and glyphs (entries use at most half the slots).
inline constexpr std::uint64_t POOL_PIECES = 1u << 16;
inline constexpr std::uint64_t SLOTS = 4096;
// A glyph of more pieces is walked every time.
inline constexpr std::uint64_t MAX_GLYPH_PIECES = 4096;

// ttf::render_glyph with the matrix (1, 0, shear, 1, 0, 0): the same cells.
void render(ttf::FontFace* face, ttf::GlyphId glyph, raster::Raster* r, std::uint8_t* scratch,
            std::uint64_t scratch_bytes, double x, double y, double scale, double shear);

// render(), with what the glyph adds to the cells kept for its exact pen
// and the raster's origin (depositcache.h): the same glyph there again is
// added from those. For glyphs put into a text's own raster.
void render_kept(ttf::FontFace* face, ttf::GlyphId glyph, raster::Raster* r, std::uint8_t* scratch,
                 std::uint64_t scratch_bytes, double x, double y, double scale, double shear);

struct Stats {
    std::uint64_t hits, misses, flushes, entries, pieces;
};
Stats stats();
// Empties the cache (for tests: its memory is kept).
void flush();

} // namespace outlinecache
