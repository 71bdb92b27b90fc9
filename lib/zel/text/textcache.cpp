#include "zel/text/textcache.h"

#include <cstring>

#include "runtime/rt.h"
#include "zel/draw/canvas.h"
#include "zel/draw/raster.h"

namespace textcache {
namespace {

constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ull, FNV_PRIME = 0x100000001b3ull;
// Glyph entries are carved from chunks of this size (a larger entry gets a
// chunk of its own); a flush gives them all back at once.
constexpr std::uint64_t GLYPH_CHUNK = 256u << 10;

struct Chunk {
    Chunk* next;
    std::uint64_t bytes; // of the whole block
};

// The caches' memory comes in blocks of a page times a power of two, and a
// block that an entry, a glyph chunk or a frame gives up waits on the list
// of its size for the next one: a busy cache reuses its memory instead of
// mapping fresh pages for every run it stores.
constexpr std::uint64_t BLOCK_CLASSES = 32;
struct FreeBlock {
    FreeBlock* next;
};

// Behind a run entry's coverage rows, and not counted by the budget: the
// entry's last two composites over different grounds, each the destination
// block before and after it (w x h words each, one block made at the first
// blit that needs it), with the colour, blend mode, clip and place it was
// made under. The same label over the same pixels in the same colour is the
// same result, so a repaint that finds the "before" pixels writes "after";
// two of them let a label whose ground alternates (a button hovered and
// left) hit on both grounds. A clip that cuts the block cuts it by place, so
// such a composite serves only its own place; one wholly inside its clip
// serves any place wholly inside the same clip.
struct Composite {
    std::uint32_t* words; // before, then after
    std::uint32_t colour, blend_mode, clip_top, valid;
    double clip[4];
    std::int64_t x, y;    // the block's place on the canvas
    std::uint32_t inside; // the block lay wholly inside the clip
};
inline constexpr std::uint64_t COMPOSITES = 2;
struct Frame {
    Composite kept[COMPOSITES];
    std::uint64_t newest; // index of the composite made or used last
    // The entry's neighbours in its record's order of use (stamp order).
    TextRunEntry* older;
    TextRunEntry* newer;
};

// A record's entries from the one used longest ago to the one used last,
// so that eviction finds the oldest stamp without walking every bucket.
struct Recency {
    TextRunEntry* oldest;
    TextRunEntry* newest;
};

struct State {
    std::uint64_t run_budget, glyph_budget;
    TextRunCache run, shaped;
    Recency run_order, shaped_order;
    bool run_created, shaped_created;
    GlyphCoverageEntry** glyph_buckets; // GLYPH_BUCKETS heads, at the first insert
    std::uint64_t glyph_bytes, glyph_entries, glyph_hits, glyph_misses, glyph_flushes;
    Chunk* chunks;            // newest first
    std::uint64_t chunk_used; // bytes used of the newest chunk
    FreeBlock* free_blocks[BLOCK_CLASSES];
    std::uint64_t seen[RUN_SEEN_SLOTS]; // run hashes of texts missed lately
};
State g{RUN_BUDGET, GLYPH_BUDGET, {}, {}, {}, {}, false, false, nullptr, 0, 0, 0, 0, 0, nullptr, 0, {}, {}};

// Creates a run record with its bucket heads; false when they cannot be had.
bool create_run_cache(TextRunCache* c, bool* created, std::uint64_t budget) {
    if (*created) return true;
    auto* heads = static_cast<TextRunEntry**>(rt::mem_alloc(RUN_BUCKETS * sizeof(void*)));
    if (!heads) return false;
    *c = TextRunCache{};
    c->buckets = heads;
    c->budget = budget;
    c->clock = 1;
    *created = true;
    return true;
}

std::uint64_t round8(std::uint64_t n) {
    return (n + 7) & ~std::uint64_t(7);
}

std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
    return (h ^ w) * FNV_PRIME;
}

char* run_text(TextRunEntry* e) {
    return reinterpret_cast<char*>(e + 1);
}
const char* run_text(const TextRunEntry* e) {
    return reinterpret_cast<const char*>(e + 1);
}

// The size class of n bytes; BLOCK_CLASSES when n is larger than any.
std::uint64_t block_class(std::uint64_t n) {
    std::uint64_t k = 0;
    while (k < BLOCK_CLASSES && (rt::PAGE << k) < n)
        ++k;
    return k;
}

// A block of at least n bytes (its contents undefined), null when none.
void* block_alloc(std::uint64_t n) {
    const std::uint64_t k = block_class(n);
    if (k >= BLOCK_CLASSES) return nullptr;
    if (FreeBlock* b = g.free_blocks[k]) {
        g.free_blocks[k] = b->next;
        return b;
    }
    return rt::mem_alloc(rt::PAGE << k);
}

void block_free(void* p, std::uint64_t n) {
    const std::uint64_t k = block_class(n);
    if (!p || k >= BLOCK_CLASSES) return;
    auto* b = static_cast<FreeBlock*>(p);
    b->next = g.free_blocks[k];
    g.free_blocks[k] = b;
}

void release_blocks() {
    for (std::uint64_t k = 0; k < BLOCK_CLASSES; ++k)
        while (FreeBlock* b = g.free_blocks[k]) {
            g.free_blocks[k] = b->next;
            rt::mem_free(b, rt::PAGE << k);
        }
}

std::uint8_t* glyph_alloc(std::uint64_t n) {
    n = round8(n);
    if (!g.chunks || g.chunk_used + n > g.chunks->bytes) {
        const std::uint64_t need = round8(sizeof(Chunk)) + n;
        const std::uint64_t bytes = need > GLYPH_CHUNK ? need : GLYPH_CHUNK;
        auto* c = static_cast<Chunk*>(block_alloc(bytes));
        if (!c) return nullptr;
        c->next = g.chunks;
        c->bytes = bytes;
        g.chunks = c;
        g.chunk_used = round8(sizeof(Chunk));
    }
    std::uint8_t* p = reinterpret_cast<std::uint8_t*>(g.chunks) + g.chunk_used;
    g.chunk_used += n;
    return p;
}

void free_chunks() {
    while (g.chunks) {
        Chunk* next = g.chunks->next;
        block_free(g.chunks, g.chunks->bytes);
        g.chunks = next;
    }
    g.chunk_used = 0;
}

bool same_key(const std::uint64_t* a, const std::uint64_t* b, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

std::uint64_t double_bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

Frame* frame_of(const TextRunEntry* e) {
    return reinterpret_cast<Frame*>(reinterpret_cast<std::uint8_t*>(const_cast<TextRunEntry*>(e)) + e->bytes);
}

// Composites the entry's coverage with the canvas's coverage fill, and
// when the block lies inside the canvas keeps the destination block before
// and after, so that the next blit over the same pixels in the same colour
// writes the same result without blending again.
bool inside_clip(const canvas::Canvas* c, std::int64_t px, std::int64_t py, std::int64_t w, std::int64_t h) {
    const std::uint64_t t = c->clip_top;
    return c->clip_x0[t] <= double(px) && double(px + w) <= c->clip_x1[t] && c->clip_y0[t] <= double(py) &&
           double(py + h) <= c->clip_y1[t];
}

bool same_state(const Composite& k, const canvas::Canvas* c, std::uint32_t colour, std::int64_t px,
                std::int64_t py, bool inside) {
    const std::uint64_t t = c->clip_top;
    return k.valid && k.colour == colour && k.blend_mode == c->blend_mode && k.clip_top == t &&
           !c->clip_mask[t] && k.clip[0] == c->clip_x0[t] && k.clip[1] == c->clip_y0[t] &&
           k.clip[2] == c->clip_x1[t] && k.clip[3] == c->clip_y1[t] &&
           ((k.x == px && k.y == py) || (k.inside && inside));
}

void composite(canvas::Canvas* c, const TextRunEntry* e, std::int64_t px, std::int64_t py,
               std::uint32_t colour) {
    raster::Raster view;
    raster::clear_record(&view);
    raster::wrap_coverage(&view, run_coverage(e), e->width, e->height);
    const std::int64_t W = c->width, H = c->height;
    const std::int64_t bw = std::int64_t(e->width), bh = std::int64_t(e->height);
    Frame* f = frame_of(e);
    if (c->renderer || px >= W || py >= H) {
        canvas::fill_coverage(c, &view, px, py, colour);
        return;
    }
    // A block that runs past the canvas's right or bottom edge (a label cut
    // there) keeps the part on the canvas: the fill draws nothing beyond.
    // Such a block is never inside the clip, so its composites are only
    // reused at its own place, where the part is the same.
    const std::int64_t w = px + bw > W ? W - px : bw, h = py + bh > H ? H - py : bh;
    std::uint32_t* origin = reinterpret_cast<std::uint32_t*>(c->pixels) + py * W + px;
    const std::uint64_t row_bytes = std::uint64_t(w) * 4;
    const bool inside = inside_clip(c, px, py, bw, bh);
    // The newest composite first: a label repainted over an unchanged
    // ground finds it at once.
    for (std::uint64_t n = 0; n < COMPOSITES; ++n) {
        const std::uint64_t i = (f->newest + n) % COMPOSITES;
        Composite& k = f->kept[i];
        if (!same_state(k, c, colour, px, py, inside)) continue;
        std::int64_t y = 0;
        while (y < h && std::memcmp(origin + y * W, k.words + y * w, row_bytes) == 0)
            ++y;
        if (y < h) continue;
        const std::uint32_t* after = k.words + w * h;
        for (y = 0; y < h; ++y)
            std::memcpy(origin + y * W, after + y * w, row_bytes);
        f->newest = i;
        return;
    }
    // The composite used least recently makes way.
    const std::uint64_t i = (f->newest + 1) % COMPOSITES;
    Composite& k = f->kept[i];
    k.valid = 0;
    if (!k.words) k.words = static_cast<std::uint32_t*>(block_alloc(std::uint64_t(bw * bh) * 8));
    if (k.words)
        for (std::int64_t y = 0; y < h; ++y)
            std::memcpy(k.words + y * w, origin + y * W, row_bytes);
    canvas::fill_coverage(c, &view, px, py, colour);
    if (!k.words || c->clip_mask[c->clip_top]) return;
    std::uint32_t* after = k.words + w * h;
    for (std::int64_t y = 0; y < h; ++y)
        std::memcpy(after + y * w, origin + y * W, row_bytes);
    k.colour = colour;
    k.blend_mode = c->blend_mode;
    k.clip_top = std::uint32_t(c->clip_top);
    k.clip[0] = c->clip_x0[c->clip_top];
    k.clip[1] = c->clip_y0[c->clip_top];
    k.clip[2] = c->clip_x1[c->clip_top];
    k.clip[3] = c->clip_y1[c->clip_top];
    k.x = px;
    k.y = py;
    k.inside = inside;
    k.valid = 1;
    f->newest = i;
}

Recency& order_of(const TextRunCache* c) {
    return c == &g.shaped ? g.shaped_order : g.run_order;
}

void unlink_use(Recency& o, TextRunEntry* e) {
    Frame* f = frame_of(e);
    (f->older ? frame_of(f->older)->newer : o.oldest) = f->newer;
    (f->newer ? frame_of(f->newer)->older : o.newest) = f->older;
    f->older = f->newer = nullptr;
}

void link_newest(Recency& o, TextRunEntry* e) {
    Frame* f = frame_of(e);
    f->older = o.newest;
    f->newer = nullptr;
    (o.newest ? frame_of(o.newest)->newer : o.oldest) = e;
    o.newest = e;
}

// 8-bit coverage v as the fraction v / 255.
struct ByteFractions {
    double v[256];
    constexpr ByteFractions() : v() {
        for (int i = 0; i < 256; ++i)
            v[i] = double(i) / 255.0;
    }
};
constexpr ByteFractions BYTE_FRACTION;

// Unites one row of glyph bytes with cells: p + q - p x q, or q over an
// empty cell.
void unite_row(const std::uint8_t* src, double* cells, std::int64_t n) {
    for (std::int64_t x = 0; x < n; ++x) {
        const std::uint8_t v = src[x];
        if (v == 0) continue;
        const double q = BYTE_FRACTION.v[v], p = cells[x];
        cells[x] = p == 0.0 ? q : p + q - p * q;
    }
}

void free_entry(TextRunEntry* e) {
    for (const Composite& k : frame_of(e)->kept)
        block_free(k.words, e->width * e->height * 8);
    block_free(e, e->bytes + sizeof(Frame));
}

} // namespace

Stats stats() {
    return {g.run.hits,    g.run.misses,    g.run.entries,    g.run.bytes,   g.run.evicted,
            g.glyph_hits,  g.glyph_misses,  g.glyph_entries,  g.glyph_bytes, g.glyph_flushes,
            g.shaped.hits, g.shaped.misses, g.shaped.entries, g.shaped.bytes};
}

// ---- run cache ----

void key_init(TextRunKey* key, std::uint64_t kind) {
    key->w[0] = kind;
    for (std::uint64_t i = 1; i < RUN_KEY_WORDS; ++i)
        key->w[i] = 0;
}

bool run_cache_on() {
    return g.run_budget > 0;
}

TextRunCache* run_cache() {
    if (!run_cache_on() || !create_run_cache(&g.run, &g.run_created, g.run_budget)) return nullptr;
    return &g.run;
}

TextRunCache* run_cache_for(const TextRunKey* key) {
    if (key->w[0] != RUN_KIND_SHAPED) return run_cache();
    const std::uint64_t budget = g.run_budget / SHAPED_BUDGET_SHARE;
    if (budget == 0 || !create_run_cache(&g.shaped, &g.shaped_created, budget)) return nullptr;
    return &g.shaped;
}

// FNV-1a over the key words, the length and the text, but for the face
// word: a pointer, which lies elsewhere in every run of the program. The
// eviction sweep goes bucket by bucket, so a hash of it would choose which
// entries make way by address, and a label that finds its entry in one run
// would be drawn anew (by another route, its bytes a level apart) in the
// next. The face is still compared; its open is in the text of the keys
// that place a raster exactly.
std::uint64_t run_hash(const TextRunKey* key, const char* text, std::uint64_t len) {
    std::uint64_t h = FNV_OFFSET;
    for (std::uint64_t i = 0; i < RUN_KEY_WORDS; ++i)
        h = mix(h, i == RUN_KEY_FACE ? 0 : key->w[i]);
    h = mix(h, len);
    for (std::uint64_t i = 0; i < len; ++i)
        h = mix(h, std::uint8_t(text[i]));
    return h;
}

TextRunEntry* run_find(const TextRunKey* key, const char* text, std::uint64_t len) {
    TextRunCache* c = run_cache_for(key);
    if (!c) return nullptr;
    const std::uint64_t h = run_hash(key, text, len);
    for (TextRunEntry* e = c->buckets[h & (RUN_BUCKETS - 1)]; e; e = e->next) {
        if (e->hash != h || e->len != len || !same_key(e->key, key->w, RUN_KEY_WORDS)) continue;
        if (len != 0 && std::memcmp(run_text(e), text, len) != 0) continue;
        e->stamp = ++c->clock;
        ++c->hits;
        Recency& o = order_of(c);
        unlink_use(o, e);
        link_newest(o, e);
        return e;
    }
    ++c->misses;
    return nullptr;
}

const double* run_coverage(const TextRunEntry* e) {
    return reinterpret_cast<const double*>(run_text(e) + round8(e->len));
}

double* run_insert_cells(const TextRunKey* key, const char* text, std::uint64_t len, std::uint64_t w,
                         std::uint64_t h, std::int64_t offset_x, std::int64_t offset_y) {
    TextRunCache* c = run_cache_for(key);
    if (!c) return nullptr;
    if (w == 0 || h == 0) w = h = 0;
    const std::uint64_t size = RUN_ENTRY_HEADER + round8(len) + 8 * w * h;
    if (size > c->budget / RUN_ENTRY_SHARE) return nullptr;
    run_evict(c, size);
    auto* e = static_cast<TextRunEntry*>(block_alloc(size + sizeof(Frame)));
    if (!e) return nullptr;
    e->hash = run_hash(key, text, len);
    std::memcpy(e->key, key->w, sizeof e->key);
    e->len = len;
    e->width = w;
    e->height = h;
    e->offset_x = offset_x;
    e->offset_y = offset_y;
    e->stamp = ++c->clock;
    e->bytes = size;
    if (len) std::memcpy(run_text(e), text, len);
    auto* cov = const_cast<double*>(run_coverage(e));
    *frame_of(e) = Frame{};
    TextRunEntry** head = &c->buckets[e->hash & (RUN_BUCKETS - 1)];
    e->prev = nullptr;
    e->next = *head;
    if (*head) (*head)->prev = e;
    *head = e;
    link_newest(order_of(c), e);
    c->bytes += size;
    ++c->entries;
    return cov;
}

void run_insert(const TextRunKey* key, const char* text, std::uint64_t len, const raster::Raster* r,
                std::int64_t pen_x, std::int64_t pen_y, double origin_x, double origin_y) {
    const std::uint64_t x0 = raster::span_x0(r), x1 = raster::span_x1(r);
    const std::uint64_t y0 = raster::span_y0(r), y1 = raster::span_y1(r);
    const std::uint64_t w = x1 > x0 && y1 > y0 ? x1 - x0 : 0, h = w ? y1 - y0 : 0;
    double* cov = run_insert_cells(key, text, len, w, h, std::int64_t(x0) + std::int64_t(origin_x) - pen_x,
                                   std::int64_t(y0) + std::int64_t(origin_y) - pen_y);
    if (!cov) return;
    for (std::uint64_t y = 0; y < h; ++y)
        std::memcpy(cov + y * w, raster::row(r, y0 + y) + x0, w * sizeof(double));
}

void run_remove(TextRunCache* c, TextRunEntry* e) {
    if (e->prev)
        e->prev->next = e->next;
    else
        c->buckets[e->hash & (RUN_BUCKETS - 1)] = e->next;
    if (e->next) e->next->prev = e->prev;
    unlink_use(order_of(c), e);
    c->bytes -= e->bytes;
    --c->entries;
    ++c->evicted;
    free_entry(e);
}

namespace {

// Buckets searched in order before the old entries themselves.
constexpr std::uint64_t NEAR_BUCKETS = 64;

// The first bucket from `from` on that holds an entry stamped at or below
// the threshold; RUN_BUCKETS when none does. With many entries one of the
// next few buckets soon holds one; with few, the old entries that lead the
// order of use are fewer than the buckets.
std::uint64_t old_bucket(const TextRunCache* c, std::uint64_t from, std::uint64_t threshold) {
    const std::uint64_t near = from + NEAR_BUCKETS < RUN_BUCKETS ? from + NEAR_BUCKETS : RUN_BUCKETS;
    for (std::uint64_t b = from; b < near; ++b)
        for (const TextRunEntry* e = c->buckets[b]; e; e = e->next)
            if (e->stamp <= threshold) return b;
    std::uint64_t first = RUN_BUCKETS;
    for (const TextRunEntry* e = order_of(c).oldest; e && e->stamp <= threshold; e = frame_of(e)->newer) {
        const std::uint64_t b = e->hash & (RUN_BUCKETS - 1);
        if (b >= near && b < first) first = b;
    }
    return first;
}

} // namespace

void run_evict(TextRunCache* c, std::uint64_t needed) {
    while (c->entries > 0 && c->bytes + needed > c->budget) {
        // Stamps are unique and grow with use, so the oldest is the first
        // entry in the order of use.
        const TextRunEntry* first = order_of(c).oldest;
        if (!first) return;
        const std::uint64_t oldest = first->stamp;
        // The oldest quarter of the stamp range goes, bucket by bucket, until
        // the new entry fits.
        // Buckets without such an entry change nothing, so the sweep goes
        // from one that holds one to the next.
        const std::uint64_t threshold = oldest + (c->clock - oldest) / 4;
        for (std::uint64_t b = old_bucket(c, 0, threshold); b < RUN_BUCKETS;
             b = old_bucket(c, b + 1, threshold)) {
            if (c->bytes + needed <= c->budget) break;
            for (TextRunEntry* e = c->buckets[b]; e;) {
                TextRunEntry* next = e->next;
                if (e->stamp <= threshold) run_remove(c, e);
                e = next;
            }
        }
    }
}

bool run_seen(const TextRunKey* key, const char* text, std::uint64_t len) {
    const std::uint64_t h = run_hash(key, text, len);
    std::uint64_t& slot = g.seen[(h ^ (h >> 32)) & (RUN_SEEN_SLOTS - 1)];
    if (slot == h) return true;
    slot = h;
    return false;
}

bool run_blit(canvas::Canvas* c, const TextRunEntry* e, std::int64_t pen_x, std::int64_t pen_y,
              std::uint32_t colour) {
    const std::int64_t px = pen_x + e->offset_x, py = pen_y + e->offset_y;
    if (px < 0 || py < 0) return false;
    if (e->width == 0 || e->height == 0) return true;
    const double w = double(e->width), h = double(e->height);
    if (canvas::clip_x0(c) >= double(px) + w || double(px) >= canvas::clip_x1(c) ||
        canvas::clip_y0(c) >= double(py) + h || double(py) >= canvas::clip_y1(c))
        return true;
    composite(c, e, px, py, colour);
    return true;
}

// ---- glyph cache ----

bool glyph_cache_on() {
    return g.glyph_budget > 0;
}

std::uint64_t glyph_hash(const ttf::FontFace* face, std::uint32_t glyph, double size,
                         std::uint64_t style_bits, std::uint64_t phases) {
    const std::uint64_t key[GLYPH_KEY_WORDS] = {std::uint64_t(reinterpret_cast<std::uintptr_t>(face)), glyph,
                                                double_bits(size), style_bits, phases};
    std::uint64_t h = FNV_OFFSET;
    for (std::uint64_t w : key)
        h = mix(h, w);
    return h ^ (h >> 29);
}

GlyphCoverageEntry* glyph_find(const ttf::FontFace* face, std::uint32_t glyph, double size,
                               std::uint64_t style_bits, std::uint64_t phases) {
    if (!g.glyph_buckets) {
        ++g.glyph_misses;
        return nullptr;
    }
    const std::uint64_t key[GLYPH_KEY_WORDS] = {std::uint64_t(reinterpret_cast<std::uintptr_t>(face)), glyph,
                                                double_bits(size), style_bits, phases};
    const std::uint64_t h = glyph_hash(face, glyph, size, style_bits, phases);
    for (GlyphCoverageEntry* e = g.glyph_buckets[h & (GLYPH_BUCKETS - 1)]; e; e = e->next) {
        if (e->hash == h && same_key(e->key, key, GLYPH_KEY_WORDS)) {
            ++g.glyph_hits;
            return e;
        }
    }
    ++g.glyph_misses;
    return nullptr;
}

const std::uint8_t* glyph_coverage(const GlyphCoverageEntry* e) {
    return reinterpret_cast<const std::uint8_t*>(e + 1);
}

GlyphCoverageEntry* glyph_insert(const ttf::FontFace* face, std::uint32_t glyph, double size,
                                 std::uint64_t style_bits, std::uint64_t phases, const raster::Raster* r,
                                 double origin_x, double origin_y, std::int64_t pen_x, std::int64_t pen_y) {
    if (!glyph_cache_on()) return nullptr;
    if (!g.glyph_buckets) {
        g.glyph_buckets = static_cast<GlyphCoverageEntry**>(rt::mem_alloc(GLYPH_BUCKETS * sizeof(void*)));
        if (!g.glyph_buckets) return nullptr;
    }
    const std::uint64_t x0 = raster::span_x0(r), x1 = raster::span_x1(r);
    const std::uint64_t y0 = raster::span_y0(r), y1 = raster::span_y1(r);
    const std::uint64_t w = x1 > x0 && y1 > y0 ? x1 - x0 : 0, h = w ? y1 - y0 : 0;
    const std::uint64_t size_bytes = GLYPH_ENTRY_HEADER + w * h;
    if (g.glyph_budget < g.glyph_bytes + size_bytes) glyph_flush();
    auto* e = reinterpret_cast<GlyphCoverageEntry*>(glyph_alloc(size_bytes));
    if (!e) return nullptr;
    e->hash = glyph_hash(face, glyph, size, style_bits, phases);
    const std::uint64_t key[GLYPH_KEY_WORDS] = {std::uint64_t(reinterpret_cast<std::uintptr_t>(face)), glyph,
                                                double_bits(size), style_bits, phases};
    std::memcpy(e->key, key, sizeof key);
    e->width = w;
    e->height = h;
    e->offset_x = std::int64_t(origin_x) + std::int64_t(x0) - pen_x;
    e->offset_y = std::int64_t(origin_y) + std::int64_t(y0) - pen_y;
    e->bytes = size_bytes;
    auto* cov = reinterpret_cast<std::uint8_t*>(e + 1);
    for (std::uint64_t y = 0; y < h; ++y) {
        const double* row = raster::row(r, y0 + y) + x0;
        for (std::uint64_t x = 0; x < w; ++x) {
            const double v = row[x] * 255.0 + 0.5;
            *cov++ = v >= 255.0 ? 255 : (v > 0.0 ? std::uint8_t(v) : 0);
        }
    }
    GlyphCoverageEntry** head = &g.glyph_buckets[e->hash & (GLYPH_BUCKETS - 1)];
    e->next = *head;
    *head = e;
    g.glyph_bytes += size_bytes;
    ++g.glyph_entries;
    return e;
}

void glyph_blit(const GlyphCoverageEntry* e, raster::Raster* r, std::int64_t origin_x, std::int64_t origin_y,
                std::int64_t pen_x, std::int64_t baseline) {
    if (e->width == 0 || e->height == 0) return;
    const std::int64_t cx = pen_x + e->offset_x - origin_x, cy = baseline + e->offset_y - origin_y;
    const std::int64_t W = std::int64_t(raster::width(r)), H = std::int64_t(raster::height(r));
    const std::int64_t c0 = cx < 0 ? 0 : cx, r0 = cy < 0 ? 0 : cy;
    const std::int64_t c1 = cx + std::int64_t(e->width) < W ? cx + std::int64_t(e->width) : W;
    const std::int64_t r1 = cy + std::int64_t(e->height) < H ? cy + std::int64_t(e->height) : H;
    if (c1 <= c0 || r1 <= r0) return;
    const std::uint8_t* cov = glyph_coverage(e);
    for (std::int64_t y = r0; y < r1; ++y)
        unite_row(cov + std::uint64_t(y - cy) * e->width + (c0 - cx), raster::row(r, std::uint64_t(y)) + c0,
                  c1 - c0);
    raster::mark_covered(r, std::uint64_t(c0), std::uint64_t(r0), std::uint64_t(c1), std::uint64_t(r1));
}

void glyph_unite(const GlyphCoverageEntry* e, double* cells, std::uint64_t stride, std::int64_t cx,
                 std::int64_t cy, std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1) {
    const std::uint8_t* cov = glyph_coverage(e);
    for (std::int64_t y = r0; y < r1; ++y)
        unite_row(cov + std::uint64_t(y - cy) * e->width + (c0 - cx), cells + std::uint64_t(y) * stride + c0,
                  c1 - c0);
}

void glyph_flush() {
    free_chunks();
    if (g.glyph_buckets)
        for (std::uint64_t b = 0; b < GLYPH_BUCKETS; ++b)
            g.glyph_buckets[b] = nullptr;
    g.glyph_bytes = 0;
    g.glyph_entries = 0;
    ++g.glyph_flushes;
}

const double* byte_fractions() {
    return BYTE_FRACTION.v;
}

std::uint64_t phase(double fraction, std::uint64_t steps) {
    return std::uint64_t(fraction * double(steps) + 0.5);
}

namespace {

void empty_run_cache(TextRunCache* c, bool created) {
    if (created)
        for (std::uint64_t b = 0; b < RUN_BUCKETS; ++b) {
            for (TextRunEntry* e = c->buckets[b]; e;) {
                TextRunEntry* next = e->next;
                free_entry(e);
                e = next;
            }
            c->buckets[b] = nullptr;
        }
    c->bytes = c->entries = 0;
    order_of(c) = Recency{};
}

} // namespace

void flush() {
    for (std::uint64_t& h : g.seen)
        h = 0;
    empty_run_cache(&g.run, g.run_created);
    empty_run_cache(&g.shaped, g.shaped_created);
    glyph_flush();
}

void reset(std::uint64_t run_budget, std::uint64_t glyph_budget) {
    empty_run_cache(&g.run, g.run_created);
    empty_run_cache(&g.shaped, g.shaped_created);
    if (g.run_created) rt::mem_free(g.run.buckets, RUN_BUCKETS * sizeof(void*));
    if (g.shaped_created) rt::mem_free(g.shaped.buckets, RUN_BUCKETS * sizeof(void*));
    free_chunks();
    if (g.glyph_buckets) rt::mem_free(g.glyph_buckets, GLYPH_BUCKETS * sizeof(void*));
    release_blocks();
    g = State{};
    g.run_budget = run_budget;
    g.glyph_budget = glyph_budget;
}

} // namespace textcache
