// The glyph cache and text: coverage bitmaps keyed by font, pixel size and
// code point, filled from an installed renderer or the kernel's font
// service, and the UTF-8 pen walks that draw, measure and hit-test text.
#include <cstring>

#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/utf8.h"
#include "wlib/wlib.h"

namespace wlib {
namespace {

constexpr u64 BLOCK = 65536;
constexpr std::size_t ELLIPSIS_CAP = 192;

struct Renderer {
    GlyphRenderFn render;
    GlyphKernFn kern;
    void* closure;
    bool installed;
};

// Bitmap blocks the store may hold: every glyph fits one block, so a full
// table of glyphs needs at most one block each.
constexpr std::size_t MAX_BLOCKS = GLYPH_SLOTS + 1;

GlyphSlot g_slots[GLYPH_SLOTS];
// One buffer shared by all fills, big enough for a 256 x 256 glyph.
alignas(8) std::uint8_t g_buf[GLYPH_BUFFER];
Renderer g_renderer{};
std::uint8_t* g_block = nullptr;
u64 g_block_left = 0;
// Every block mapped since the last flush, so that a flush gives them back.
std::uint8_t* g_blocks[MAX_BLOCKS];
std::size_t g_block_count = 0;
char g_ellipsis[ELLIPSIS_CAP];

// Empties every slot and gives the bitmap store back.
void flush() {
    for (GlyphSlot& s : g_slots)
        s = GlyphSlot{};
    for (std::size_t i = 0; i < g_block_count; ++i)
        lx::munmap(g_blocks[i], BLOCK);
    g_block_count = 0;
    g_block = nullptr;
    g_block_left = 0;
}

bool continuation(char c) {
    return utf8::is_continuation(std::uint8_t(c));
}

// Fills slot i for the key; false (slot left empty) when no valid glyph
// came back.
bool fill(std::size_t i, u64 key, u64 font, u64 size, u32 code) {
    i64 r = 0;
    if (g_renderer.installed && g_renderer.render)
        r = i64(g_renderer.render(font, size, code, g_buf, GLYPH_BUFFER, g_renderer.closure));
    if (r == 0) r = kcall::call(SYS_FONT_GLYPH, font, size, code, kcall::ptr(g_buf), GLYPH_BUFFER);
    if (kcall::is_error(r) || r < i64(GLYPH_HEADER) || u64(r) > GLYPH_BUFFER) return false;
    KernelGlyph h;
    std::memcpy(&h, g_buf, sizeof h);
    if (h.width > GLYPH_MAX_SIDE || h.height > GLYPH_MAX_SIDE) return false;
    if (h.width > 0 && (u64(r) - GLYPH_HEADER) / h.width < h.height) return false;
    GlyphSlot& s = g_slots[i];
    s.key = key;
    s.width = h.width;
    s.height = h.height;
    s.left = h.left;
    s.top = h.top;
    s.advance = h.advance;
    s.bitmap = nullptr;
    u64 n = h.width * h.height;
    if (n > 0) {
        std::uint8_t* p = glyph_alloc(n);
        if (p) {
            std::memcpy(p, g_buf + GLYPH_HEADER, n);
            s.bitmap = p;
        } else {
            s.width = s.height = 0; // keeps its advance, draws nothing
        }
    }
    return true;
}

// Pen positions are 26.6; wrapping adds keep hostile advances defined.
i64 px_of(u64 pen) {
    return i64(pen) >> 6;
}

// Walks the characters of a text, stopping at n or at a NUL character.
// step(start, code, slot, &pen) sees each character with the pen after its
// kerning and before its advance; it answers false to stop there.
template <typename Step> u64 walk(u64 font, u64 size, const char* text, u64 n, u64 pen, Step step) {
    if (!text) return pen;
    u32 prev = 0;
    u64 i = 0;
    while (i < n) {
        u64 len = 1;
        u32 cp = utf8_decode(text, n, i, &len);
        if (cp == 0) break;
        if (prev != 0) pen += u64(glyph_kern(font, size, prev, cp));
        i64 slot = glyph_lookup(font, size, cp);
        if (!step(i, cp, slot, &pen)) return pen;
        if (slot >= 0) pen += u64(g_slots[slot].advance);
        prev = cp;
        i += len;
    }
    return pen;
}

} // namespace

// ---- the cache ---------------------------------------------------------------

void glyph_set_renderer(GlyphRenderFn render, GlyphKernFn kern, void* closure) {
    g_renderer = {render, kern, closure, true};
    flush();
}

bool glyph_renderer_installed() {
    return g_renderer.installed;
}

void glyph_reset() {
    g_renderer = Renderer{};
    for (GlyphSlot& s : g_slots)
        s = GlyphSlot{};
    // The next bitmap starts a block of its own; blocks already mapped
    // stay mapped, as bitmaps always do.
    g_block = nullptr;
    g_block_left = 0;
}

u64 glyph_key(u64 font, u64 size, u64 code) {
    return (u64(1) << 63) | font << 32 | (size & 0xFF) << 24 | (code & 0xFFFFFF);
}

i64 glyph_lookup(u64 font, u64 size, u64 code) {
    // What the key cannot hold has no glyph, rather than another's.
    if (size >= GLYPH_SIZE_LIMIT || code > 0xFFFFFF || font > 0x7FFFFFFF) return -1;
    u64 key = glyph_key(font, size, code);
    u64 h = key * 0x100000001b3ull;
    std::size_t i = std::size_t((h ^ (h >> 29)) & (GLYPH_SLOTS - 1));
    const std::size_t home = i;
    for (std::size_t probe = 0; probe < GLYPH_SLOTS; ++probe) {
        if (g_slots[i].key == key) return i64(i);
        if (g_slots[i].key == 0) return fill(i, key, font, size, u32(code)) ? i64(i) : -1;
        i = (i + 1) & (GLYPH_SLOTS - 1);
    }
    // A full table would leave every new glyph invisible for good: start
    // afresh, and the glyphs still in use come back as they are drawn.
    flush();
    return fill(home, key, font, size, u32(code)) ? i64(home) : -1;
}

const GlyphSlot* glyph_slot(i64 slot) {
    if (slot < 0 || u64(slot) >= GLYPH_SLOTS) return nullptr;
    return &g_slots[slot];
}

i64 glyph_kern(u64 font, u64 size, u32 left, u32 right) {
    if (g_renderer.installed && g_renderer.kern)
        return g_renderer.kern(font, size, left, right, g_renderer.closure);
    return kcall::call(SYS_FONT_KERN, font, size, left, right, 0);
}

std::uint8_t* glyph_alloc(u64 n) {
    if (n > BLOCK) return nullptr;
    n = (n + 15) & ~u64(15);
    if (!g_block || g_block_left < n) {
        if (g_block_count == MAX_BLOCKS) return nullptr;
        long r = lx::mmap(nullptr, BLOCK, lx::prot_rw, lx::map_private_anon, -1, 0);
        if (lx::is_error(r) || r == 0) return nullptr;
        g_block = reinterpret_cast<std::uint8_t*>(r);
        g_block_left = BLOCK;
        g_blocks[g_block_count++] = g_block;
    }
    std::uint8_t* p = g_block;
    g_block += n;
    g_block_left -= n;
    return p;
}

void glyph_blit(i64 slot, u64 x, u64 baseline, u32 colour) {
    const GlyphSlot* s = glyph_slot(slot);
    if (!s || s->width == 0 || s->height == 0 || !s->bitmap) return;
    u64 x0 = x + u64(s->left), y0 = baseline - u64(s->top);
    for (u64 row = 0; row < s->height; ++row) {
        u64 y = y0 + row;
        if (i64(y) < 0) continue;
        const std::uint8_t* line = s->bitmap + row * s->width;
        for (u64 col = 0; col < s->width; ++col) {
            u64 px = x0 + col;
            if (i64(px) < 0 || line[col] == 0) continue;
            put_pixel(px, y, blend(get_pixel(px, y), colour, line[col]));
        }
    }
}

// ---- text ----------------------------------------------------------------------

u32 utf8_decode(const char* text, u64 n, u64 i, u64* len) {
    return utf8::decode(reinterpret_cast<const std::uint8_t*>(text), n, i, len);
}

namespace {

// A text the toolkit may have to shape: a byte above ASCII before the end
// or a NUL.
bool maybe_shaped(const char* text, u64 n) {
    for (u64 i = 0; text && i < n && text[i] != '\0'; ++i)
        if (std::uint8_t(text[i]) > 0x7F) return true;
    return false;
}

} // namespace

u64 text_draw(u64 font, u64 size, u64 x, u64 baseline, const char* text, u64 n, u32 colour) {
    u64 shaped_end = 0;
    i64 end = 0;
    if (maybe_shaped(text, n) &&
        bridge().shaped_draw(font, size, x, baseline, text, n, colour, &shaped_end)) {
        end = i64(shaped_end);
    } else {
        u64 pen = walk(font, size, text, n, x << 6, [&](u64, u32, i64 slot, u64* p) {
            if (slot >= 0) glyph_blit(slot, u64(px_of(*p)), baseline, colour);
            return true;
        });
        end = px_of(pen);
    }
    if (end > i64(x)) {
        u64 ascent = text_ascent(font, size);
        u64 top = baseline > ascent + 1 ? baseline - ascent - 1 : 0;
        mark_text(x, top, u64(end) - x + 1, line_height(size) + 2);
    }
    return u64(end);
}

u64 text_width(u64 font, u64 size, const char* text, u64 n) {
    u64 shaped = 0;
    if (maybe_shaped(text, n) && bridge().shaped_width(font, size, text, n, &shaped)) return shaped;
    i64 w = px_of(walk(font, size, text, n, 0, [](u64, u32, i64, u64*) { return true; }));
    return w > 0 ? u64(w) : 0;
}

bool text_reads_rtl(u64 font, u64 size, const char* text, u64 n) {
    return maybe_shaped(text, n) && bridge().shaped_rtl(font, size, text, n);
}

u64 text_x_of_index(u64 font, u64 size, const char* text, u64 n, u64 index) {
    bool found = false;
    u64 pen = walk(font, size, text, n, 0, [&](u64 start, u32, i64, u64*) {
        if (start == index) found = true;
        return !found;
    });
    i64 x = px_of(pen);
    return x > 0 ? u64(x) : 0;
}

u64 text_index_at(u64 font, u64 size, const char* text, u64 n, u64 offset) {
    if (!text) return 0;
    u32 prev = 0;
    u64 pen = 0, i = 0;
    while (i < n) {
        u64 len = 1;
        u32 cp = utf8_decode(text, n, i, &len);
        if (cp == 0) return i;
        if (prev != 0) pen += u64(glyph_kern(font, size, prev, cp));
        i64 slot = glyph_lookup(font, size, cp);
        if (slot >= 0) pen += u64(g_slots[slot].advance);
        if (u64(px_of(pen)) > offset) return i;
        prev = cp;
        i += len;
    }
    return n;
}

TextCursor text_cursor(u64 font, u64 size, const char* text, u64 n) {
    TextCursor c{font, size, text, n, 0, 1, 0, 0};
    if (text && n > 0) c.cp = utf8_decode(text, n, 0, &c.len);
    return c;
}

u64 text_cursor_x(TextCursor* c, u64 index) {
    // The walk's steps, taken only up to the index asked for.
    while (c->cp != 0 && c->at <= index) {
        if (c->at == index) {
            const i64 x = px_of(c->pen);
            return x > 0 ? u64(x) : 0;
        }
        const i64 slot = glyph_lookup(c->font, c->size, c->cp);
        if (slot >= 0) c->pen += u64(g_slots[slot].advance);
        const u32 prev = c->cp;
        c->at += c->len;
        c->cp = 0;
        c->len = 1;
        if (c->at < c->n) c->cp = utf8_decode(c->text, c->n, c->at, &c->len);
        if (c->cp != 0) c->pen += u64(glyph_kern(c->font, c->size, prev, c->cp));
    }
    // Behind the cursor, inside a character or past the text's end.
    return text_x_of_index(c->font, c->size, c->text, c->n, index);
}

u64 text_ascent(u64 font, u64 size) {
    i64 slot = glyph_lookup(font, size, 'l');
    if (slot < 0) return size;
    return g_slots[slot].top > 0 ? u64(g_slots[slot].top) : 0;
}

namespace {

// The rows a text's glyphs reach above and below the baseline, each 0 at
// least: one walk serves both measures.
struct Reach {
    u64 above, below;
};

Reach text_reach(u64 font, u64 size, const char* text, u64 n) {
    Reach r{0, 0};
    for (u64 at = 0, len = 1; text && at < n; at += len) {
        const u32 cp = utf8_decode(text, n, at, &len);
        if (cp == 0) break;
        if (len == 0) len = 1;
        const i64 slot = glyph_lookup(font, size, cp);
        if (slot < 0) continue;
        const i64 top = g_slots[slot].top, below = i64(g_slots[slot].height) - top;
        if (top > i64(r.above)) r.above = u64(top);
        if (below > i64(r.below)) r.below = u64(below);
    }
    return r;
}

} // namespace

u64 text_rise(u64 font, u64 size, const char* text, u64 n) {
    return text_reach(font, size, text, n).above;
}

u64 text_descent(u64 font, u64 size, const char* text, u64 n) {
    return text_reach(font, size, text, n).below;
}

u64 line_height(u64 size) {
    return size + size / 4;
}

u64 digit_width(u64 size) {
    i64 slot = glyph_lookup(FONT_MONO, size, '0');
    if (slot < 0) return size;
    i64 a = g_slots[slot].advance;
    return a > 0 ? u64((a + 63) >> 6) : 0;
}

// ---- shortening ------------------------------------------------------------------

namespace {

// One pass: the pen after each character is the width of the prefix that
// ends there (text_width's measure), so the longest prefix within limit and
// the whole text's width come out of a single walk.
u64 prefix_scan(u64 font, u64 size, const char* text, u64 n, u64 limit, u64* total) {
    auto width_of = [](u64 pen) {
        const i64 w = px_of(pen);
        return u64(w > 0 ? w : 0);
    };
    u64 best = 0, pen = 0, i = 0;
    u32 prev = 0;
    while (i < n) {
        u64 len = 1;
        const u32 cp = utf8_decode(text, n, i, &len);
        // Measuring stops at a NUL, so every longer prefix measures as this one.
        if (cp == 0) {
            *total = width_of(pen);
            return *total <= limit ? n : best;
        }
        if (prev != 0) pen += u64(glyph_kern(font, size, prev, cp));
        const i64 slot = glyph_lookup(font, size, cp);
        if (slot >= 0) pen += u64(g_slots[slot].advance);
        prev = cp;
        i += len;
        if (width_of(pen) <= limit) best = i;
    }
    *total = width_of(pen);
    return best;
}

} // namespace

u64 fit_prefix(u64 font, u64 size, const char* text, u64 n, u64 max_w) {
    if (!text) return 0;
    u64 total = 0;
    return prefix_scan(font, size, text, n, max_w, &total);
}

u64 ellipsize(u64 font, u64 size, const char* text, u64 n, u64 max_w) {
    if (!text || n == 0) return 0;
    const u64 dots = text_width(font, size, "...", 3);
    u64 total = 0;
    u64 k = prefix_scan(font, size, text, n, max_w > dots ? max_w - dots : 0, &total);
    if (total <= max_w) return 0;
    if (k > ELLIPSIS_KEEP) {
        // Cut at the limit without splitting a character.
        k = ELLIPSIS_KEEP;
        while (k > 0 && continuation(text[k]))
            --k;
    }
    std::memcpy(g_ellipsis, text, k);
    std::memcpy(g_ellipsis + k, "...", 4);
    return k + 3;
}

const char* ellipsis_text() {
    return g_ellipsis;
}

u64 wrap_point(u64 font, u64 size, const char* text, u64 n, u64 max_w) {
    u64 k = fit_prefix(font, size, text, n, max_w);
    if (k == 0 || k >= n) return n;
    for (u64 i = k; i >= 1; --i)
        if (text[i] == ' ') return i;
    return k;
}

} // namespace wlib
