// The glyph atlas and the coverage stream of the GPU renderer.
#include "zel/draw/gpu_atlas.h"

#include <cstring>
#include <new>

#include "zel/draw/canvas.h"
#include "zel/draw/raster.h"

namespace gpu {

namespace {

using gles::u64;

constexpr std::uint64_t FNV_BASIS = 0xcbf29ce484222325ull, FNV_PRIME = 0x100000001b3ull;
constexpr std::uint64_t ATLAS_W = std::uint64_t(ATLAS_SIZE), ATLAS_H = std::uint64_t(ATLAS_SIZE);
constexpr std::uint64_t STREAM_W = std::uint64_t(STREAM_WIDTH), STREAM_H = std::uint64_t(STREAM_HEIGHT);
// The table is reset once more than half of its slots are taken.
constexpr std::uint64_t ATLAS_HALF = ATLAS_SLOTS / 2;
constexpr float FLAG_SET = 1.0f;

template <class S, class... A> auto call(const S& s, A... a) {
    return s.fn(a..., s.env);
}

GlyphAtlas* store(GpuRenderer* g) {
    return g->glyph_atlas;
}

// Steps 2 and 4 of shelf packing, shared by the atlas and the stream.
void new_shelf_if_wide(Shelves* s, std::uint64_t w, std::uint64_t width) {
    // The gap is not counted here, so a cell may end flush with the right edge. In a store 2048
    // wide, x = 2040 and w = 8 still fit; w = 9 opens a shelf below the tallest cell of the
    // current one.
    if (s->x + w > width) {
        s->y += s->h;
        s->x = 0;
        s->h = 0;
    }
}
void take_cell(Shelves* s, std::uint64_t w, std::uint64_t h, std::uint64_t* x, std::uint64_t* y) {
    *x = s->x;
    *y = s->y;
    // A 10 x 12 cell on a fresh shelf moves x on by 11 and makes the shelf 13 high; later, lower
    // cells leave that height as it is.
    s->x += w + CELL_GAP;
    if (h + CELL_GAP > s->h) s->h = h + CELL_GAP;
}

// The raster's coverage box; false when it has none.
bool coverage_box(const raster::Raster* r, std::uint64_t b[4]) {
    // The spans are half-open, so equal ends mean an empty raster; b may be filled in even when
    // the result is false.
    if (!r || !raster::is_ok(r)) return false;
    b[0] = raster::span_x0(r);
    b[1] = raster::span_y0(r);
    b[2] = raster::span_x1(r);
    b[3] = raster::span_y1(r);
    return b[2] > b[0] && b[3] > b[1];
}

// Coverage of the box as bytes into a store of the given stride at (x, y).
void copy_coverage(const raster::Raster* r, const std::uint64_t b[4], std::uint8_t* px, std::uint64_t stride,
                   std::uint64_t x, std::uint64_t y) {
    const std::uint64_t w = b[2] - b[0];
    for (std::uint64_t i = 0; i < b[3] - b[1]; ++i)
        raster::coverage_bytes(raster::row(r, b[1] + i) + b[0], w, px + (y + i) * stride + x);
}

bool same_key(const GlyphAtlasKey* a, const GlyphAtlasKey* b) {
    for (std::uint64_t i = 0; i < GLYPH_KEY_WORDS; ++i)
        if (a->w[i] != b->w[i]) return false;
    return true;
}

const AtlasEntry* find_in_atlas(GpuRenderer* g, const GlyphAtlasKey* key) {
    const GlyphAtlas* a = store(g);
    if (!a) return nullptr;
    // ATLAS_SLOTS is a power of two, so the mask takes the hash's low bits and wraps slot 16383
    // round to 0.
    std::uint64_t slot = key_hash(key) & (ATLAS_SLOTS - 1);
    for (std::uint64_t probe = 0; probe < ATLAS_PROBES; ++probe) {
        const AtlasEntry* e = &a->slots[slot];
        // Entries are not removed one by one, so a free slot ends the chain: the key cannot lie
        // beyond it.
        if (e->key.w[0] == 0) return nullptr;
        if (same_key(&e->key, key)) return e;
        slot = (slot + 1) & (ATLAS_SLOTS - 1);
    }
    return nullptr;
}

// Packs the coverage into the atlas, widens the dirty box for the next upload and enters the key
// in the table. It does not check for an equal key, so look the key up first. The returned entry
// points into the slot table and loses its meaning at the next atlas_reset, which a later
// insertion may trigger.
const AtlasEntry* insert_in_atlas(GpuRenderer* g, const GlyphAtlasKey* key, const raster::Raster* r,
                                  std::int64_t ox, std::int64_t oy, std::int64_t pen_x, std::int64_t pen_y) {
    GlyphAtlas* a = store(g);
    if (!a) return nullptr;
    std::uint64_t b[4] = {0, 0, 0, 0};
    // A blank glyph is kept too, with a 0 x 0 cell, so the next lookup hits and draw_from_atlas
    // returns at once.
    if (!coverage_box(r, b)) b[0] = b[1] = b[2] = b[3] = 0;
    const std::uint64_t w = b[2] - b[0], h = b[3] - b[1];
    std::uint64_t cx = 0, cy = 0;
    if (w > 0 && !atlas_alloc(g, w, h, &cx, &cy)) {
        // Full: the batch may still draw from the old cells.
        flush(g);
        atlas_reset(g);
        // The shelves are empty now, so this fails only for a cell larger than the whole atlas.
        if (!atlas_alloc(g, w, h, &cx, &cy)) return nullptr;
    }
    // The cell just allocated is lost with the reset, so it is taken again below. Limiting the
    // table to about half full keeps the probe chains short.
    if (a->entries > ATLAS_HALF) {
        flush(g);
        atlas_reset(g);
        if (w > 0 && !atlas_alloc(g, w, h, &cx, &cy)) return nullptr;
    }
    if (w > 0) {
        copy_coverage(r, b, a->atlas_px, ATLAS_W, cx, cy);
        if (cx < a->dirty_x0) a->dirty_x0 = cx;
        if (cy < a->dirty_y0) a->dirty_y0 = cy;
        if (cx + w > a->dirty_x1) a->dirty_x1 = cx + w;
        if (cy + h > a->dirty_y1) a->dirty_y1 = cy + h;
    }
    // At most ATLAS_HALF + 1 slots are taken, so a free one is found.
    std::uint64_t slot = key_hash(key) & (ATLAS_SLOTS - 1);
    while (a->slots[slot].key.w[0] != 0)
        slot = (slot + 1) & (ATLAS_SLOTS - 1);
    AtlasEntry* e = &a->slots[slot];
    e->key = *key;
    e->x = cx;
    e->y = cy;
    e->w = w;
    e->h = h;
    // Stored relative to the pen, so the glyph can be reused elsewhere: raster origin 100, box
    // starting at 3 and pen 98 give 5, and a draw at pen 200 puts the cell at 205.
    e->ox = ox + std::int64_t(b[0]) - pen_x;
    e->oy = oy + std::int64_t(b[1]) - pen_y;
    a->entries += 1;
    return e;
}

void draw_from_atlas(GpuRenderer* g, const AtlasEntry* e, std::int64_t pen_x, std::int64_t pen_y,
                     std::uint32_t colour, bool gradient, double gy0, double gy1, std::uint32_t colour2) {
    if (!e || e->w == 0 || e->h == 0) return;
    coverage_quad(g, false, colour, gradient, colour2, std::int64_t(e->x), std::int64_t(e->y), pen_x + e->ox,
                  pen_y + e->oy, std::int64_t(e->w), std::int64_t(e->h), gy0, gy1);
}

void draw_through_stream(GpuRenderer* g, const raster::Raster* r, std::int64_t ox, std::int64_t oy,
                         std::uint32_t colour) {
    GlyphAtlas* a = store(g);
    std::uint64_t b[4];
    if (!a || !coverage_box(r, b)) return;
    const std::uint64_t w = b[2] - b[0], h = b[3] - b[1];
    std::uint64_t cx = 0, cy = 0;
    // This may flush, so it has to come before the copy: the bytes written next must not replace
    // rows a queued quad still reads.
    if (!stream_alloc(g, w, h, &cx, &cy)) return;
    copy_coverage(r, b, a->stream_px, STREAM_W, cx, cy);
    stream_mark_rows(g, cy, cy + h);
    coverage_quad(g, true, colour, false, 0, std::int64_t(cx), std::int64_t(cy), ox + std::int64_t(b[0]),
                  oy + std::int64_t(b[1]), std::int64_t(w), std::int64_t(h), 0, 0);
}

} // namespace

const GlyphBackend GLYPH_ATLAS = {find_in_atlas, insert_in_atlas, draw_from_atlas, draw_through_stream};

bool atlas_open(GpuRenderer* g) {
    GlyphAtlas* a = new (std::nothrow) GlyphAtlas{};
    if (!a) return false;
    // Attached before the buffers are allocated, so that atlas_close can find and free a partly
    // built store; buffers that were not obtained are null there.
    g->glyph_atlas = a;
    a->atlas_px = new (std::nothrow) std::uint8_t[ATLAS_W * ATLAS_H]();
    a->stream_px = new (std::nothrow) std::uint8_t[STREAM_W * STREAM_H]();
    a->slots = new (std::nothrow) AtlasEntry[ATLAS_SLOTS]();
    if (!a->atlas_px || !a->stream_px || !a->slots) {
        atlas_close(g);
        return false;
    }
    atlas_reset(g);
    // atlas_reset leaves the stream alone, so its changed range is made empty here; the zeroed
    // store already has the stream's shelf at the origin.
    a->rows_y0 = STREAM_H;
    a->rows_y1 = 0;
    return true;
}

void atlas_close(GpuRenderer* g) {
    GlyphAtlas* a = g ? store(g) : nullptr;
    if (!a) return;
    delete[] a->atlas_px;
    delete[] a->stream_px;
    delete[] a->slots;
    delete a;
    g->glyph_atlas = nullptr;
}

std::uint64_t key_hash(const GlyphAtlasKey* key) {
    std::uint64_t h = FNV_BASIS;
    for (std::uint64_t w : key->w)
        h = (h ^ w) * FNV_PRIME;
    return h;
}

void atlas_reset(GpuRenderer* g) {
    GlyphAtlas* a = store(g);
    if (!a) return;
    // Zeroing word 0 marks each slot free. The pixels stay as they are, but the dirty box is
    // dropped with its pending uploads, so queued quads must be flushed before a reset.
    std::memset(static_cast<void*>(a->slots), 0, ATLAS_SLOTS * sizeof(AtlasEntry));
    a->entries = 0;
    a->atlas_shelf = Shelves{};
    a->dirty_x0 = ATLAS_W;
    a->dirty_y0 = ATLAS_H;
    a->dirty_x1 = a->dirty_y1 = 0;
}

bool atlas_alloc(GpuRenderer* g, std::uint64_t w, std::uint64_t h, std::uint64_t* x, std::uint64_t* y) {
    GlyphAtlas* a = store(g);
    if (!a || w > ATLAS_W || h > ATLAS_H) return false;
    Shelves* s = &a->atlas_shelf;
    new_shelf_if_wide(s, w, ATLAS_W);
    if (s->y + h > ATLAS_H) return false;
    take_cell(s, w, h, x, y);
    return true;
}

bool stream_alloc(GpuRenderer* g, std::uint64_t w, std::uint64_t h, std::uint64_t* x, std::uint64_t* y) {
    GlyphAtlas* a = store(g);
    // Larger shapes are refused before the cursor moves, which also guarantees that the cell fits
    // after the restart below.
    if (!a || w > STREAM_W || h > STREAM_H) return false;
    Shelves* s = &a->stream_shelf;
    new_shelf_if_wide(s, w, STREAM_W);
    if (s->y + h > STREAM_H) {
        // Everything queued that reads the stream is drawn before its rows
        // are written again.
        flush(g);
        *s = Shelves{};
    }
    take_cell(s, w, h, x, y);
    return true;
}

void stream_mark_rows(GpuRenderer* g, std::uint64_t y0, std::uint64_t y1) {
    GlyphAtlas* a = store(g);
    if (!a) return;
    if (y0 < a->rows_y0) a->rows_y0 = y0;
    if (y1 > a->rows_y1) a->rows_y1 = y1;
}

void coverage_quad(GpuRenderer* g, bool from_stream, std::uint32_t colour, bool gradient,
                   std::uint32_t colour2, std::int64_t tx, std::int64_t ty, std::int64_t x, std::int64_t y,
                   std::int64_t w, std::int64_t h, double gy0, double gy1) {
    const canvas::Canvas* c = g->canvas;
    const double cx0 = canvas::clip_x0(c), cy0 = canvas::clip_y0(c);
    const double cx1 = canvas::clip_x1(c), cy1 = canvas::clip_y1(c);
    double b[4] = {double(x), double(y), double(x) + double(w), double(y) + double(h)};
    if (b[0] < cx0) b[0] = cx0;
    if (b[1] < cy0) b[1] = cy0;
    if (b[2] > cx1) b[2] = cx1;
    if (b[3] > cy1) b[3] = cy1;
    if (b[0] >= b[2] || b[1] >= b[3]) return;
    // Has to precede push_quad: it may flush, and it guarantees a free instance.
    set_state(g, &g->canvas_target, true, 0, 0, 0);
    if (!snap_box(&g->canvas_target, b)) return;
    QuadInstance* q = push_quad(g, 1, b[0], b[1], b[2], b[3], cx0, cy0, cx1, cy1);
    put_colour(q, V_C0, colour);
    // The uncut origin goes along, so cutting the box does not shift the glyph: with texel 40
    // under pixel 100, a box cut to start at 103 begins at texel 43.
    put_vec4(q, V_T, double(tx), double(ty), double(x), double(y));
    // Component 1 of V_K marks the stream, component 2 the gradient; push_quad left both at 0.
    if (from_stream) q->v[V_K * 4 + 1] = FLAG_SET;
    if (gradient) {
        put_colour(q, V_C1, colour2);
        q->v[V_K * 4 + 2] = FLAG_SET;
        put_vec4(q, V_P, gy0, gy1, 0, 0);
    }
}

void upload_dirty(GpuRenderer* g) {
    GlyphAtlas* a = store(g);
    if (!a) return;
    const gles::GlesApi* api = g->api;
    if (a->dirty_x1 > a->dirty_x0 && a->dirty_y1 > a->dirty_y0) {
        const std::uint64_t x0 = a->dirty_x0, y0 = a->dirty_y0, w = a->dirty_x1 - x0, h = a->dirty_y1 - y0;
        call(api->active_texture, gles::TEXTURE0);
        call(api->bind_texture, gles::TEXTURE_2D, u64(g->atlas_texture));
        // The byte count ends with the last row's w bytes, not a full row, so it stays inside the
        // buffer. For the box (10, 5) to (30, 8) the data start at byte 10250 and span 2 * 2048 +
        // 20 = 4116 bytes.
        call(api->tex_sub_image_2d, gles::TEXTURE_2D, u64(0), x0, y0, w, h, gles::RED, gles::UNSIGNED_BYTE,
             static_cast<const void*>(a->atlas_px + y0 * ATLAS_W + x0), (h - 1) * ATLAS_W + w, ATLAS_W);
        g->uploads += 1;
        a->dirty_x0 = ATLAS_W;
        a->dirty_y0 = ATLAS_H;
        a->dirty_x1 = a->dirty_y1 = 0;
    }
    // The stream is tracked by rows alone, so whole rows are sent.
    if (a->rows_y1 > a->rows_y0) {
        const std::uint64_t y0 = a->rows_y0, h = a->rows_y1 - y0;
        call(api->active_texture, gles::TEXTURE0);
        call(api->bind_texture, gles::TEXTURE_2D, u64(g->stream_texture));
        call(api->tex_sub_image_2d, gles::TEXTURE_2D, u64(0), u64(0), y0, STREAM_W, h, gles::RED,
             gles::UNSIGNED_BYTE, static_cast<const void*>(a->stream_px + y0 * STREAM_W), h * STREAM_W,
             STREAM_W);
        g->uploads += 1;
        a->rows_y0 = STREAM_H;
        a->rows_y1 = 0;
    }
}

} // namespace gpu
