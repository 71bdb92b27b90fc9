/*
 * Draws glyphs from recorded outline pieces, decoding an outline only when it is not held yet. A
 * draw resolves a fallback glyph to its own face, finds or fills that glyph's slot in an
 * open-addressed table, and hands the slot's pieces from one shared pool to the raster with the
 * pen added. The kept variant first tries to replay finished deposits from depositcache, and
 * records them otherwise. All calls share g_cache without a lock, so they must not overlap.
 */
#include "zel/text/outlinecache.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/rt.h"
#include "zel/draw/raster.h"
#include "zel/text/depositcache.h"

namespace outlinecache {
namespace {

// Scale and shear are compared as bit patterns, so 0.0 and -0.0 make two different entries.
struct Slot {
    std::uint64_t scale_bits, shear_bits;
    std::uint32_t serial; // 0: empty
    std::uint32_t glyph;
    std::uint32_t first, count; // pieces in the pool
};

struct State {
    Slot* slots;         // SLOTS
    raster::Piece* pool; // POOL_PIECES
    std::uint64_t used;  // pieces of the pool taken
    std::uint64_t tried; // the memory was asked for (once)
    Stats stats;
};
State g_cache{};

// Pieces handed to the raster at a time.
constexpr std::uint64_t BATCH = 64;

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Gets both blocks or neither, so non-null slots imply a pool. One failure is final: tried stays
// set and later calls return false at once. Nothing clears the slots here, yet lookup reads serial
// 0 as empty, so the block has to arrive zeroed.
bool ready() {
    State& s = g_cache;
    if (s.slots) return true;
    if (s.tried) return false;
    s.tried = 1;
    s.slots = static_cast<Slot*>(rt::mem_alloc(SLOTS * sizeof(Slot)));
    s.pool = static_cast<raster::Piece*>(rt::mem_alloc(POOL_PIECES * sizeof(raster::Piece)));
    if (s.slots && s.pool) return true;
    if (s.slots) rt::mem_free(s.slots, SLOTS * sizeof(Slot));
    if (s.pool) rt::mem_free(s.pool, POOL_PIECES * sizeof(raster::Piece));
    s.slots = nullptr;
    s.pool = nullptr;
    return false;
}

// Needs slots to be allocated. Old pieces stay in the pool until overwritten, but any Slot pointer
// taken earlier is stale. Hits, misses and flushes keep counting.
void empty() {
    State& s = g_cache;
    std::memset(s.slots, 0, SLOTS * sizeof(Slot));
    s.used = 0;
    s.stats.entries = 0;
    s.stats.pieces = 0;
}

std::uint64_t hash(std::uint32_t serial, std::uint32_t glyph, std::uint64_t scale, std::uint64_t shear) {
    std::uint64_t h = serial * 0x9E3779B97F4A7C15ull;
    h ^= (std::uint64_t(glyph) + (h << 6) + (h >> 2)) * 0xC2B2AE3D27D4EB4Full;
    h ^= (scale + (h << 6) + (h >> 2)) * 0x165667B19E3779F9ull;
    h ^= (shear + (h << 6) + (h >> 2)) * 0x27D4EB2F165667C5ull;
    // The slot index is taken from the low bits, so the high ones are folded in.
    return h ^ (h >> 29);
}

// The glyph's slot, found or filled; null when it cannot be kept.
const Slot* lookup(ttf::FontFace* face, ttf::GlyphId glyph, std::uint8_t* scratch,
                   std::uint64_t scratch_bytes, double scale, double shear) {
    State& s = g_cache;
    const std::uint64_t sb = bits(scale), hb = bits(shear);
    const std::uint64_t h = hash(face->serial, glyph, sb, hb);
    std::uint64_t i = h & (SLOTS - 1);
    // Ends because at most half the slots are ever filled; entries are dropped only all together,
    // so no gap can cut a probe chain.
    for (; s.slots[i].serial != 0; i = (i + 1) & (SLOTS - 1)) {
        const Slot& e = s.slots[i];
        if (e.serial == face->serial && e.glyph == glyph && e.scale_bits == sb && e.shear_bits == hb) {
            ++s.stats.hits;
            return &e;
        }
    }
    ++s.stats.misses;
    // Full (by slots, or by pieces for a glyph that may be large): start over.
    if (s.stats.entries >= SLOTS / 2 || POOL_PIECES - s.used < MAX_GLYPH_PIECES) {
        empty();
        ++s.stats.flushes;
        // The probe may have moved past the home slot. Filling there in a now empty table would
        // hide the entry from the next search, which stops at the empty home slot.
        i = h & (SLOTS - 1);
    }
    // Pieces are written straight to the pool's free tail. On failure neither used nor the slot
    // has changed, so the next glyph overwrites them.
    std::uint64_t n = 0;
    if (!ttf::outline_pieces(face, glyph, scratch, scratch_bytes, scale, 1.0, 0.0, shear, 1.0, 0.0, 0.0,
                             s.pool + s.used, MAX_GLYPH_PIECES, &n))
        return nullptr;
    Slot& e = s.slots[i];
    e.serial = face->serial;
    e.scale_bits = sb;
    e.shear_bits = hb;
    e.glyph = glyph;
    e.first = std::uint32_t(s.used);
    e.count = std::uint32_t(n);
    s.used += n;
    ++s.stats.entries;
    s.stats.pieces = s.used;
    return &e;
}

} // namespace

namespace {

void walk(ttf::FontFace* face, ttf::GlyphId glyph, raster::Raster* r, std::uint8_t* scratch,
          std::uint64_t scratch_bytes, double x, double y, double scale, double shear, bool keep) {
    if (face == nullptr || r == nullptr) return;
    // A fallback face's glyph is its own: kept under that face.
    ttf::FontFace* own = face;
    ttf::GlyphId id = glyph;
    if (id > ttf::GLYPH_INDEX_MASK) {
        own = ttf::fallback_face(face, id);
        if (own == nullptr) return;
        id &= ttf::GLYPH_INDEX_MASK;
    }
    // Serial 0 marks an empty slot, so a face with that serial is never cached.
    const Slot* e =
        own->serial != 0 && ready() ? lookup(own, id, scratch, scratch_bytes, scale, shear) : nullptr;
    if (!e) {
        ttf::render_glyph(face, glyph, r, scratch, scratch_bytes, 0, x, y, scale, 1.0, 0.0, shear, 1.0, 0.0,
                          0.0);
        return;
    }
    const raster::Piece* k = g_cache.pool + e->first;
    depositcache::Key key{};
    raster::DepositLog* log = nullptr;
    if (keep) {
        key = depositcache::key_of(own->serial, id, scale, shear, x, y, r);
        if (depositcache::replay(&key, r)) return;
        // With a null log the glyph is still drawn below, just not recorded.
        log = depositcache::log(&key);
    }
    // The pieces' bounds in the raster's cells, for the deposits kept.
    double right = -std::numeric_limits<double>::infinity(), bottom = right;
    raster::Piece batch[BATCH];
    for (std::uint64_t done = 0; done < e->count;) {
        // 150 pieces go out as 64, 64 and 22.
        const std::uint64_t n = e->count - done < BATCH ? e->count - done : BATCH;
        for (std::uint64_t j = 0; j < n; ++j) {
            const raster::Piece& q = k[done + j];
            // The pool's pieces stay at origin (0, 0) for later draws; only the copy is moved.
            batch[j] = raster::Piece{x + q.x0, y + q.y0, x + q.cx, y + q.cy, x + q.x1, y + q.y1, q.curve};
        }
        if (log) {
            for (std::uint64_t j = 0; j < n; ++j) {
                const raster::Piece& b = batch[j];
                // The middle point counts for every piece, so the bounds can exceed the drawn
                // shape.
                right = std::max({right, b.x0 - r->origin_x, b.cx - r->origin_x, b.x1 - r->origin_x});
                bottom = std::max({bottom, b.y0 - r->origin_y, b.cy - r->origin_y, b.y1 - r->origin_y});
            }
            raster::outline_logged(r, batch, n, log);
        } else {
            raster::outline(r, batch, n);
        }
        done += n;
    }
    // Inserted only after the last batch, when log and bounds are complete. A glyph without pieces
    // passes both bounds as minus infinity.
    if (log) depositcache::insert(&key, r, log, right, bottom);
}

} // namespace

void render(ttf::FontFace* face, ttf::GlyphId glyph, raster::Raster* r, std::uint8_t* scratch,
            std::uint64_t scratch_bytes, double x, double y, double scale, double shear) {
    walk(face, glyph, r, scratch, scratch_bytes, x, y, scale, shear, false);
}

void render_kept(ttf::FontFace* face, ttf::GlyphId glyph, raster::Raster* r, std::uint8_t* scratch,
                 std::uint64_t scratch_bytes, double x, double y, double scale, double shear) {
    walk(face, glyph, r, scratch, scratch_bytes, x, y, scale, shear, true);
}

Stats stats() {
    return g_cache.stats;
}

void flush() {
    // Before first use there are no slots to clear. This does not count in stats.flushes.
    if (g_cache.slots) empty();
}

} // namespace outlinecache
