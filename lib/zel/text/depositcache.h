// Glyph deposits kept between draws: what adding one glyph's outline at an
// exact pen did to the cells of a raster with an exact origin (each cell's
// adds in order, and the dirty box's growths), so that the same glyph at
// the same place is added again without flattening or walking its edges.
// A label drawn at a canvas's edge whose text changes puts mostly the same
// glyphs at the same pens on every draw.
//
//     depositcache::Key k = depositcache::key_of(serial, glyph, scale, shear, x, y, &raster);
//     if (!depositcache::replay(&k, &raster)) {
//         raster::DepositLog* log = depositcache::log(&k);   // null: not kept
//         ... raster::outline_logged(&raster, pieces, n, log) ...
//         depositcache::insert(&k, &raster, log, right, bottom);
//     }
//
// A replay leaves every cell as the walk would have: a cell the glyph adds
// to is set to the glyph's own sum where it held zero, and otherwise gets
// the glyph's adds one after another, as the walk makes them (a sum of
// several adds is not their sum added at once). An entry serves a raster
// of another size only when the glyph lay a cell inside both, where the
// size changes nothing the edges do.
//
// Module state, created at first use and never destroyed; when it cannot
// be had, glyphs are walked as before. Flushed whole when its words or
// slots run out.
#pragma once
#include <cstdint>

namespace raster {
struct Raster;
struct DepositLog;
} // namespace raster

namespace depositcache {

// Words of entries kept in all, and entries (at most half the slots).
inline constexpr std::uint64_t POOL_WORDS = 1u << 19;
inline constexpr std::uint64_t SLOTS = 4096;
// A glyph making more adds or growths than these is walked every time.
inline constexpr std::uint64_t MAX_DEPOSITS = 1u << 15;
inline constexpr std::uint64_t MAX_GROWS = 1u << 12;

// Everything the adds depend on, as bits: the face's open, the glyph, its
// scale and shear, the pen and the raster's origin.
struct Key {
    std::uint64_t w[8];
};
Key key_of(std::uint64_t serial, std::uint64_t glyph, double scale, double shear, double x, double y,
           const raster::Raster* r);

// Adds the kept deposits to r; false (r untouched) when there are none
// that fit r.
bool replay(const Key* k, raster::Raster* r);
// An emptied log to record the glyph of key k into; null when there is no
// memory, or when k was missed fewer than twice before (the miss is
// remembered): a glyph is kept once its pen has come back, which a pen
// that moves at every draw seldom does.
raster::DepositLog* log(const Key* k);
// Keeps what the log recorded in r. right and bottom: bounds, in r's
// cells, of every point of the glyph's outline pieces (control points
// too). An incomplete or too large log is not kept.
void insert(const Key* k, const raster::Raster* r, const raster::DepositLog* log, double right,
            double bottom);

struct Stats {
    std::uint64_t hits, misses, flushes, entries, words;
};
Stats stats();
// Empties the cache (for tests: its memory is kept).
void flush();

} // namespace depositcache
