// Caches of rasterised text, so that a label painted on every frame is
// composited from stored coverage instead of rasterised again:
//  - the run cache: whole plain runs as finished, gamma-corrected coverage,
//    keyed by style, face, fractional pen position and the text bytes, kept
//    within a byte budget by evicting the entries used longest ago (a plain
//    run assembled from cached glyphs takes its entry when missed again, so
//    texts drawn once do not churn the cache); shaped lines in a record of
//    their own, keyed by their exact pen, raster box and visual glyph list
//    (what a fresh rasterisation depends on), likewise entered when missed
//    again; plain runs whose padded box leaves the canvas likewise by their
//    exact pen and raster box, entered at once;
//  - the glyph cache: single glyphs at one of 8 x 4 sub-pixel phases as
//    8-bit coverage, flushed whole when its budget is reached.
// Both work relative to the pen's whole pixel, so an entry serves the same
// run or glyph wherever it is drawn with the same pen fractions.
//
//     textcache::TextRunKey k;
//     textcache::key_init(&k, textcache::RUN_KIND_TEXT);  // then fill words 1..7
//     if (auto* e = textcache::run_find(&k, s, n)) textcache::run_blit(c, e, px, py, colour);
//     else ... rasterise, textcache::run_insert(&k, s, n, raster, px, py, ox, oy);
//
// Module state, created at first use and never destroyed; allocation
// failures only mean that nothing is cached.
#pragma once
#include <cstdint>

namespace canvas {
struct Canvas;
}
namespace raster {
struct Raster;
}
namespace ttf {
struct FontFace;
}

namespace textcache {

inline constexpr std::uint64_t RUN_BUDGET = 24u << 20;
inline constexpr std::uint64_t GLYPH_BUDGET = 4u << 20;
inline constexpr std::uint64_t RUN_BUCKETS = 4096, GLYPH_BUCKETS = 2048;
inline constexpr std::uint64_t RUN_KEY_WORDS = 8, GLYPH_KEY_WORDS = 5;
inline constexpr std::uint64_t RUN_KIND_TEXT = 1;
// Shaped runs: keyed by the exact pen and the raster box, their "text" is
// the visual glyph list with each glyph's position.
// They live in a record of their own, with half the run budget, so that
// they never take the place of a plain run.
inline constexpr std::uint64_t RUN_KIND_SHAPED = 2;
// Plain runs whose padded box leaves the canvas, so that a raster made for
// them may be cut: keyed by their exact pen, and their "text" is the raster
// box, the face's open (its serial) and the gamma settings before the text
// itself.
inline constexpr std::uint64_t RUN_KIND_PLACED = 3;
inline constexpr std::uint64_t SHAPED_BUDGET_SHARE = 2;
// One run entry may use at most this part of the budget.
inline constexpr std::uint64_t RUN_ENTRY_SHARE = 8;

// Words: kind, face, size bits, style bits, letter and word spacing bits,
// pen x and y fractions bits. The face word is compared, not hashed.
inline constexpr std::uint64_t RUN_KEY_FACE = 1;
struct TextRunKey {
    std::uint64_t w[RUN_KEY_WORDS];
};

// Followed by the text bytes (padded to 8) and height rows of width f64
// coverage values.
struct TextRunEntry {
    TextRunEntry* next;
    std::uint64_t hash;
    std::uint64_t key[RUN_KEY_WORDS];
    std::uint64_t len;
    std::uint64_t width, height;
    std::int64_t offset_x, offset_y; // from the pen's whole pixel
    std::uint64_t stamp;             // use clock at the last hit or insert
    std::uint64_t bytes;             // what the budget counts
    TextRunEntry* prev;
};
inline constexpr std::uint64_t RUN_ENTRY_HEADER = 144;
static_assert(sizeof(TextRunEntry) == RUN_ENTRY_HEADER);

struct TextRunCache {
    TextRunEntry** buckets; // RUN_BUCKETS heads
    std::uint64_t budget;
    std::uint64_t bytes, entries;
    std::uint64_t clock;
    std::uint64_t hits, misses, evicted;
};

// Followed by width x height coverage bytes.
struct GlyphCoverageEntry {
    GlyphCoverageEntry* next;
    std::uint64_t hash;
    std::uint64_t key[GLYPH_KEY_WORDS]; // face, glyph, size bits, style bits, phases
    std::uint64_t width, height;
    std::int64_t offset_x, offset_y; // from the pen's whole pixel
    std::uint64_t bytes;
};
inline constexpr std::uint64_t GLYPH_ENTRY_HEADER = 96;
static_assert(sizeof(GlyphCoverageEntry) == GLYPH_ENTRY_HEADER);

struct Stats {
    std::uint64_t run_hits, run_misses, run_entries, run_bytes, run_evicted;
    std::uint64_t glyph_hits, glyph_misses, glyph_entries, glyph_bytes, glyph_flushes;
    std::uint64_t shaped_hits, shaped_misses, shaped_entries, shaped_bytes;
};
Stats stats();

// ---- run cache ----

void key_init(TextRunKey* key, std::uint64_t kind);
bool run_cache_on();
// The record, created at first use; null when the budget is 0 or it cannot
// be allocated (a later call tries again). The record of a key is the
// shaped one for RUN_KIND_SHAPED.
TextRunCache* run_cache();
TextRunCache* run_cache_for(const TextRunKey* key);
std::uint64_t run_hash(const TextRunKey* key, const char* text, std::uint64_t len);
TextRunEntry* run_find(const TextRunKey* key, const char* text, std::uint64_t len);
// Stores the raster's coverage box; its cell (0, 0) lies at canvas position
// (origin_x, origin_y), the pen at whole pixel (pen_x, pen_y).
void run_insert(const TextRunKey* key, const char* text, std::uint64_t len, const raster::Raster* r,
                std::int64_t pen_x, std::int64_t pen_y, double origin_x, double origin_y);
// Stores an entry of w x h coverage cells at the given offsets from the
// pen's whole pixel and returns the cells, for the caller to write at once
// (their contents undefined until then), with run_insert's rules: evicting
// first, nothing stored when too large; null when none is stored.
double* run_insert_cells(const TextRunKey* key, const char* text, std::uint64_t len, std::uint64_t w,
                         std::uint64_t h, std::int64_t offset_x, std::int64_t offset_y);
// Whether the text was missed lately under this key, noting it as missed: a
// text drawn only once (a clock's last second, a row scrolled past) is
// composited without taking an entry, one drawn again gets its entry then.
// Remembers the last RUN_SEEN_SLOTS or so, by hash.
inline constexpr std::uint64_t RUN_SEEN_SLOTS = 1024;
bool run_seen(const TextRunKey* key, const char* text, std::uint64_t len);
// Composites the entry for the pen at whole pixel (pen_x, pen_y); false
// (nothing drawn) when it would start left of or above the canvas.
bool run_blit(canvas::Canvas* c, const TextRunEntry* e, std::int64_t pen_x, std::int64_t pen_y,
              std::uint32_t colour);
const double* run_coverage(const TextRunEntry* e);
void run_remove(TextRunCache* cache, TextRunEntry* e);
// Frees the entries used longest ago until needed more bytes fit.
void run_evict(TextRunCache* cache, std::uint64_t needed);

// ---- glyph cache ----

bool glyph_cache_on();
std::uint64_t glyph_hash(const ttf::FontFace* face, std::uint32_t glyph, double size,
                         std::uint64_t style_bits, std::uint64_t phases);
GlyphCoverageEntry* glyph_find(const ttf::FontFace* face, std::uint32_t glyph, double size,
                               std::uint64_t style_bits, std::uint64_t phases);
GlyphCoverageEntry* glyph_insert(const ttf::FontFace* face, std::uint32_t glyph, double size,
                                 std::uint64_t style_bits, std::uint64_t phases, const raster::Raster* r,
                                 double origin_x, double origin_y, std::int64_t pen_x, std::int64_t pen_y);
const std::uint8_t* glyph_coverage(const GlyphCoverageEntry* e);
// Unites the glyph's coverage with the raster's cells for the pen at whole
// pixel (pen_x, baseline) on a raster whose cell (0, 0) is at (origin_x,
// origin_y); marks the written cells covered.
void glyph_blit(const GlyphCoverageEntry* e, raster::Raster* r, std::int64_t origin_x, std::int64_t origin_y,
                std::int64_t pen_x, std::int64_t baseline);
// glyph_blit's union on plain cells, stride apart: the glyph's cell (0, 0)
// at (cx, cy), only cells [c0, c1) x [r0, r1) written, nothing marked.
void glyph_unite(const GlyphCoverageEntry* e, double* cells, std::uint64_t stride, std::int64_t cx,
                 std::int64_t cy, std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1);
void glyph_flush();
// The cell glyphs are united as: 8-bit coverage v as v / 255, 256 values.
const double* byte_fractions();
// trunc(fraction * steps + 0.5); the caller wraps steps to 0.
std::uint64_t phase(double fraction, std::uint64_t steps);

// Empties both caches (their memory is kept for the entries to come).
void flush();
// For tests: frees both caches and sets the budgets (0 switches a cache off).
void reset(std::uint64_t run_budget = RUN_BUDGET, std::uint64_t glyph_budget = GLYPH_BUDGET);

} // namespace textcache
