// Icon-font glyphs, symbol bitmaps and the built-in logo: small pictures
// drawn through the software painter's pixel writer.
#include "wlib/icon.h"

#include <array>
#include <cstring>

#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"

// ---- icon-font glyphs ----------------------------------------------------------

namespace wlib {

// Probes for the first icon glyph at the interface's icon size. A negative slot means the font
// cannot supply it, and the answer covers that size alone.
bool icon_font_ready() {
    return glyph_lookup(FONT_ICON, u64(screen::icon_size_px()), kabi::ICON_FIRST) >= 0;
}

// A glyph that has no slot measures 0, so a caller can lay out without asking first whether the
// icon exists.
u64 icon_glyph_width(u32 code, u64 size) {
    const GlyphSlot* s = glyph_slot(glyph_lookup(FONT_ICON, size, code));
    return s ? s->width : 0;
}

u64 icon_glyph_height(u32 code, u64 size) {
    const GlyphSlot* s = glyph_slot(glyph_lookup(FONT_ICON, size, code));
    return s ? s->height : 0;
}

namespace {

// Looks the glyph up and leaves its slot in *slot even when the answer is null. The draw calls
// rely on a non-null answer meaning a bitmap with at least one pixel.
const GlyphSlot* drawable_icon(u32 code, u64 size, i64* slot) {
    *slot = glyph_lookup(FONT_ICON, size, code);
    const GlyphSlot* s = glyph_slot(*slot);
    if (!s || s->width == 0 || s->height == 0 || !s->bitmap) return nullptr;
    return s;
}

} // namespace

bool icon_glyph_draw(u32 code, u64 x, u64 y, u64 size, u32 colour) {
    i64 slot;
    if (!drawable_icon(code, size, &slot)) return false;
    // The blit takes the text baseline, so a glyph of this size hangs from y when its baseline
    // sits size pixels lower.
    glyph_blit(slot, x, y + size, colour);
    return true;
}

bool icon_glyph_draw_vcentred(u32 code, u64 x, u64 y, u64 h, u64 size, u32 colour) {
    i64 slot;
    const GlyphSlot* s = drawable_icon(code, size, &slot);
    if (!s) return false;
    // Centres the whole bitmap, blank rows included. A glyph as tall as the box or taller starts
    // at y, because h - height would wrap in unsigned arithmetic. With y 100, h 24 and height 16
    // the top row is 104.
    u64 top = h > s->height ? y + (h - s->height) / 2 : y;
    glyph_blit(slot, x, top + u64(s->top), colour);
    return true;
}

// Centres what the eye sees instead of the bitmap: it scans for the box of strong pixels, centres
// that box, then shifts the origin so that the box lands there.
bool icon_glyph_draw_centered(u32 code, u64 x, u64 y, u64 w, u64 h, u64 size, u32 colour) {
    i64 slot;
    const GlyphSlot* s = drawable_icon(code, size, &slot);
    if (!s) return false;
    // The ink box: pixels of coverage 64 or more.
    u64 c0 = s->width, c1 = 0, r0 = s->height, r1 = 0;
    for (u64 r = 0; r < s->height; ++r) {
        for (u64 c = 0; c < s->width; ++c) {
            if (s->bitmap[r * s->width + c] < 64) continue;
            if (c < c0) c0 = c;
            if (c > c1) c1 = c;
            if (r < r0) r0 = r;
            if (r > r1) r1 = r;
        }
    }
    // The box starts inverted, so a glyph with no pixel at the threshold still has c0 above c1 and
    // draws nothing.
    if (c0 > c1 || r0 > r1) return false;
    u64 iw = c1 - c0 + 1, ih = r1 - r0 + 1;
    u64 left = w > iw ? x + (w - iw) / 2 : x;
    u64 top = h > ih ? y + (h - ih) / 2 : y;
    // Takes away the bitmap's own offset and the blank columns before the ink. With x 10, w 20 and
    // ink in columns 2 to 9, left is 16 and column 2 lands on it.
    glyph_blit(slot, left - u64(s->left) - c0, top + u64(s->top) - r0, colour);
    return true;
}

} // namespace wlib

// ---- symbol bitmaps --------------------------------------------------------------

namespace icon {
namespace {

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Checks no bounds: the caller must have passed symbol_complete and must give the header's own
// width as w.
std::uint32_t pixel_at(const std::uint8_t* p, u64 w, u64 col, u64 row) {
    return le32(p + SYMBOL_HEADER + 4 * (row * w + col));
}

// Borrows the image: the bytes are not copied, so they must stay in place for as long as they are
// registered.
struct Registered {
    const std::uint8_t* p;
    std::size_t len;
};
Registered g_static[STATIC_SYMBOLS];
// Entries below this count are live; what lies above is stale and never read.
std::size_t g_static_count = 0;

// Ink box in source pixels; false without ink or for an incomplete symbol.
bool ink_box(const std::uint8_t* p, std::size_t len, u64* left, u64* top, u64* w, u64* h) {
    if (!symbol_complete(p, len)) return false;
    u64 sw = symbol_width(p, len), sh = symbol_height(p, len);
    // Starts as an inverted box that the first ink pixel turns into a one-pixel box.
    u64 c0 = sw, c1 = 0, r0 = sh, r1 = 0;
    for (u64 r = 0; r < sh; ++r) {
        for (u64 c = 0; c < sw; ++c) {
            if ((pixel_at(p, sw, c, r) >> 24) == kabi::SYMBOL_TRANSPARENT) continue;
            if (c < c0) c0 = c;
            if (c > c1) c1 = c;
            if (r < r0) r0 = r;
            if (r > r1) r1 = r;
        }
    }
    // One test is enough, since the first ink pixel sets the column and row limits together.
    if (c0 > c1) return false;
    *left = c0, *top = r0, *w = c1 - c0 + 1, *h = r1 - r0 + 1;
    return true;
}

u64 scale() {
    return u64(screen::ui_scale());
}

} // namespace

// The length is tested before the magic, so a short buffer is not read past its end. The sides in
// the header are not judged here.
bool symbol_valid(const std::uint8_t* p, std::size_t len) {
    return p && len >= SYMBOL_HEADER && std::memcmp(p, kabi::SYMBOL_MAGIC, sizeof kabi::SYMBOL_MAGIC) == 0;
}

// The raw header value, which may be far above SYMBOL_MAX_SIDE. Code that walks pixels must ask
// symbol_complete first.
u64 symbol_width(const std::uint8_t* p, std::size_t len) {
    return symbol_valid(p, len) ? le32(p + offsetof(kabi::SymbolHeader, width)) : 0;
}
u64 symbol_height(const std::uint8_t* p, std::size_t len) {
    return symbol_valid(p, len) ? le32(p + offsetof(kabi::SymbolHeader, height)) : 0;
}

bool symbol_complete(const std::uint8_t* p, std::size_t len) {
    u64 w = symbol_width(p, len), h = symbol_height(p, len);
    if (w < 1 || w > SYMBOL_MAX_SIDE || h < 1 || h > SYMBOL_MAX_SIDE) return false;
    // Divides instead of multiplying out the claimed size. The subtraction cannot wrap, because a
    // width of at least 1 already proves that the header fits. A 32 x 32 symbol needs 4096 bytes
    // after the header; with 4095 the result is 1023 / 32 = 31 rows and it is refused.
    return (len - SYMBOL_HEADER) / 4 / w >= h;
}

u64 symbol_scaled_width(const std::uint8_t* p, std::size_t len) {
    return symbol_width(p, len) * scale();
}

// Distance from the symbol's top edge to its first ink row, in screen pixels. Each ink query scans
// the whole symbol again, so keep the answer when it is needed often.
u64 symbol_ink_top(const std::uint8_t* p, std::size_t len) {
    u64 l, t, w, h;
    return ink_box(p, len, &l, &t, &w, &h) ? t * scale() : 0;
}
u64 symbol_ink_height(const std::uint8_t* p, std::size_t len) {
    u64 l, t, w, h;
    return ink_box(p, len, &l, &t, &w, &h) ? h * scale() : 0;
}
u64 symbol_ink_left(const std::uint8_t* p, std::size_t len) {
    u64 l, t, w, h;
    return ink_box(p, len, &l, &t, &w, &h) ? l * scale() : 0;
}
u64 symbol_ink_width(const std::uint8_t* p, std::size_t len) {
    u64 l, t, w, h;
    return ink_box(p, len, &l, &t, &w, &h) ? w * scale() : 0;
}

// The colour is fetched from the theme at the time of the call. A role without a case of its own,
// such as 1, takes the window text colour.
u64 role_colour(u64 role) {
    switch (role) {
    case 2:
        return theme::colour(theme::TEXT_MUTED);
    case 3:
        return theme::colour(theme::ACCENT);
    case 4:
        return theme::colour(theme::FOCUS_RING);
    case 5:
        return theme::colour(theme::PANEL_BG);
    default:
        return theme::colour(theme::WINDOW_TEXT);
    }
}

bool symbol_draw(const std::uint8_t* p, std::size_t len, u64 x, u64 y) {
    return symbol_draw_scaled(p, len, x, y, scale());
}

bool symbol_draw_scaled(const std::uint8_t* p, std::size_t len, u64 x, u64 y, u64 k) {
    if (!symbol_complete(p, len)) return false;
    if (k == 0) k = 1;
    if (k > 8) k = 8;
    u64 w = symbol_width(p, len), h = symbol_height(p, len);
    for (u64 i = 0; i < h; ++i) {
        for (u64 j = 0; j < w; ++j) {
            std::uint32_t px = pixel_at(p, w, j, i);
            u64 t = px >> 24;
            if (t == kabi::SYMBOL_TRANSPARENT) continue;
            u64 colour = t == kabi::SYMBOL_LITERAL ? (px & 0x00FFFFFF) : role_colour(t);
            // With k 2 the source pixel in column 3, row 5 fills the 2 x 2 block at x + 6, y + 10.
            // Transparent pixels are skipped above, so the background shows through them.
            wlib::soft_fill_rect(x + j * k, y + i * k, k, k, std::uint32_t(colour & 0x00FFFFFF));
        }
    }
    return true;
}

bool symbol_drawable(const std::uint8_t* p, std::size_t len) {
    if (!symbol_complete(p, len)) return false;
    u64 w = symbol_width(p, len), h = symbol_height(p, len);
    return w >= 32 && h >= 32; // and at most 64, as every complete symbol
}

namespace {

// Area-averages a symbol to dw x dh pixels at (x, y); read gives a source
// pixel as its alpha in the top byte over its 0xRRGGBB colour.
template <typename Read>
void draw_area_average(const std::uint8_t* p, std::size_t len, u64 x, u64 y, u64 dw, u64 dh, Read read) {
    // Works on a grid where source and target edges are both whole numbers: source row sy spans sy
    // * dh to (sy + 1) * dh, and target row dy spans dy * H to (dy + 1) * H. Columns work the same
    // way with dw and W. Overlaps are therefore exact, with no fractions. Callers ensure a
    // complete symbol and nonzero dw and dh, which are divisors here.
    const u64 W = symbol_width(p, len), H = symbol_height(p, len);
    // Only the target pixels the painter can write are worked out.
    u64 dy0, dy1, dx0, dx1;
    wlib::clip_steps(y, dh, true, &dy0, &dy1);
    wlib::clip_steps(x, dw, false, &dx0, &dx1);
    for (u64 dy = dy0; dy < dy1; ++dy) {
        // First source row touched, rounded down, and the end, rounded up. For H 32, dh 20 and dy
        // 1 the target spans 32 to 64, so rows 1 to 3 are read with weights 8, 20 and 4, which add
        // up to H.
        u64 sy0 = dy * H / dh, sy1 = ((dy + 1) * H + dh - 1) / dh;
        if (sy1 > H) sy1 = H;
        for (u64 dx = dx0; dx < dx1; ++dx) {
            u64 sx0 = dx * W / dw, sx1 = ((dx + 1) * W + dw - 1) / dw;
            if (sx1 > W) sx1 = W;
            // The colour sums stay below 4096 * 255 * 255, since both sides are at most 64, so
            // they cannot overflow.
            u64 sa = 0, sr = 0, sg = 0, sb = 0;
            for (u64 sy = sy0; sy < sy1; ++sy) {
                u64 lo = sy * dh > dy * H ? sy * dh : dy * H;
                u64 hi = (sy + 1) * dh < (dy + 1) * H ? (sy + 1) * dh : (dy + 1) * H;
                if (hi <= lo) continue;
                u64 wy = hi - lo;
                for (u64 sx = sx0; sx < sx1; ++sx) {
                    u64 l = sx * dw > dx * W ? sx * dw : dx * W;
                    u64 r = (sx + 1) * dw < (dx + 1) * W ? (sx + 1) * dw : (dx + 1) * W;
                    if (r <= l) continue;
                    u64 wgt = (r - l) * wy;
                    std::uint32_t px = read(pixel_at(p, W, sx, sy));
                    u64 a = px >> 24;
                    sa += wgt * a;
                    // Colour is weighted by alpha as well as area, so a clear pixel's colour does
                    // not bleed in. Half opaque red and half clear gives alpha 127 and still pure
                    // red.
                    sr += wgt * a * ((px >> 16) & 0xFF);
                    sg += wgt * a * ((px >> 8) & 0xFF);
                    sb += wgt * a * (px & 0xFF);
                }
            }
            // Each target pixel's weights add up to W * H.
            u64 alpha = sa / (W * H);
            // Also guards the divisions below: when sa is 0, alpha is 0 too.
            if (alpha == 0) continue;
            std::uint32_t colour = std::uint32_t((sr / sa) << 16 | (sg / sa) << 8 | (sb / sa));
            wlib::put_pixel(x + dx, y + dy, wlib::blend(wlib::get_pixel(x + dx, y + dy), colour, alpha));
        }
    }
}

} // namespace

bool symbol_draw_smooth(const std::uint8_t* p, std::size_t len, u64 x, u64 y, u64 size) {
    // A zero size is refused because the averaging divides by it.
    if (!symbol_drawable(p, len) || size == 0) return false;
    draw_area_average(p, len, x, y, size, size, [](std::uint32_t px) { return px; });
    return true;
}

bool symbol_draw_fitted(const std::uint8_t* p, std::size_t len, u64 x, u64 y, u64 w, u64 h) {
    if (!symbol_complete(p, len) || w == 0 || h == 0) return false;
    // Read as the block painter reads it: clear, a literal colour or a
    // theme role's, every inked pixel opaque.
    draw_area_average(p, len, x, y, w, h, [](std::uint32_t px) -> std::uint32_t {
        const u64 t = px >> 24;
        // Alpha 0 adds nothing to the colour but still takes up area, which is what softens the
        // edges of the shrunken symbol.
        if (t == kabi::SYMBOL_TRANSPARENT) return 0;
        const u64 colour = t == kabi::SYMBOL_LITERAL ? (px & 0x00FFFFFF) : role_colour(t);
        return std::uint32_t(0xFF000000u | (colour & 0x00FFFFFF));
    });
    return true;
}

// Asks only for a valid header, not a complete symbol. An image added twice takes two places, and
// lookups find the first.
bool static_symbol_add(const std::uint8_t* p, std::size_t len) {
    if (!symbol_valid(p, len) || g_static_count >= STATIC_SYMBOLS) return false;
    g_static[g_static_count++] = {p, len};
    return true;
}

// Compares addresses as numbers and never reads through the word, which may be a plain colour.
// When len is given it is written in both outcomes.
const std::uint8_t* static_symbol(u64 word, std::size_t* len) {
    for (std::size_t i = 0; i < g_static_count; ++i) {
        if (reinterpret_cast<u64>(g_static[i].p) == word) {
            if (len) *len = g_static[i].len;
            return g_static[i].p;
        }
    }
    if (len) *len = 0;
    return nullptr;
}

void static_symbols_reset() {
    g_static_count = 0;
}

bool is_static_symbol(u64 word) {
    std::size_t len = 0;
    const std::uint8_t* p = static_symbol(word, &len);
    return p && symbol_valid(p, len);
}

// ---- the logo ------------------------------------------------------------------------

namespace {

using i64 = std::int64_t;

constexpr u64 LOGO_SIZES[5] = {16, 24, 32, 48, 64};
// Total pixels of the five squares, 8256. It must follow any change to LOGO_SIZES.
constexpr std::size_t LOGO_WORDS = 16 * 16 + 24 * 24 + 32 * 32 + 48 * 48 + 64 * 64;

// Where the square of size k starts in the table: the sum of the smaller ones before it, so 16 *
// 16 + 24 * 24 = 832 for k 2.
constexpr std::size_t logo_offset(int k) {
    std::size_t off = 0;
    for (int i = 0; i < k; ++i)
        off += std::size_t(LOGO_SIZES[i] * LOGO_SIZES[i]);
    return off;
}

// The artwork: a rounded tile shading from light to deep blue with a white
// four-pane window on it, drawn from 4 x 4 samples per pixel so that every
// size has soft edges. Coordinates are in 1/256 of the tile's side.
constexpr bool in_tile(i64 u, i64 v) {
    constexpr i64 R = 56, LO = 8, HI = 248; // corner radius and edges
    if (u < LO || u >= HI || v < LO || v >= HI) return false;
    // Clamps the point to the inner square 64 to 192 and measures the distance to it, which rounds
    // only the corners. At (10, 10) the squared distance is 2 * 54 * 54 = 5832, above 3136, so it
    // is outside; at (10, 128) it is 2916, inside.
    i64 cu = u < LO + R ? LO + R : u > HI - R ? HI - R : u;
    i64 cv = v < LO + R ? LO + R : v > HI - R ? HI - R : v;
    return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= R * R;
}

constexpr bool in_panes(i64 u, i64 v) {
    // Two bands per axis with a gap from 120 to 136; crossing them gives four panes, and the gaps
    // are the window's bars.
    auto in = [](i64 a) { return (a >= 68 && a < 120) || (a >= 136 && a < 188); };
    return in(u) && in(v);
}

constexpr u64 logo_word(u64 s, u64 x, u64 y) {
    int tile = 0, pane = 0;
    for (u64 t = 0; t < 4; ++t) {
        for (u64 q = 0; q < 4; ++q) {
            // Sample centres at eighths of the pixel, in 1/256 of the side.
            i64 u = i64(((x * 8 + q * 2 + 1) * 256) / (s * 8));
            i64 v = i64(((y * 8 + t * 2 + 1) * 256) / (s * 8));
            if (!in_tile(u, v)) continue;
            ++tile;
            if (in_panes(u, v)) ++pane;
        }
    }
    // Fully outside the tile: clear, and the divisions by tile below are avoided.
    if (tile == 0) return 0;
    // Coverage becomes alpha: 16 samples give 255 and 8 give 127.
    u64 alpha = u64(tile) * 255 / 16;
    // Vertical shade from 0x3d8bfd at the top to 0x1553c7 at the bottom.
    u64 r = (0x3d * (s - y) + 0x15 * y) / s;
    u64 g = (0x8b * (s - y) + 0x53 * y) / s;
    u64 b = (0xfd * (s - y) + 0xc7 * y) / s;
    // Panes mix white in by their share of the tile's samples.
    r = (r * u64(tile - pane) + 255 * u64(pane)) / u64(tile);
    g = (g * u64(tile - pane) + 255 * u64(pane)) / u64(tile);
    b = (b * u64(tile - pane) + 255 * u64(pane)) / u64(tile);
    return alpha << 24 | r << 16 | g << 8 | b;
}

constexpr std::array<u64, LOGO_WORDS> make_logo() {
    std::array<u64, LOGO_WORDS> a{};
    for (int k = 0; k < 5; ++k) {
        u64 s = LOGO_SIZES[k];
        for (u64 y = 0; y < s; ++y)
            for (u64 x = 0; x < s; ++x)
                a[logo_offset(k) + std::size_t(y * s + x)] = logo_word(s, x, y);
    }
    return a;
}

// Being constexpr, the table is worked out at compile time, and logo_pixel only has to index it.
constexpr std::array<u64, LOGO_WORDS> LOGO = make_logo();

} // namespace

// The largest built-in size that fits in px, so 40 gives 32. Below 16 the answer is still 16,
// larger than asked.
u64 logo_size(u64 px) {
    if (px >= 64) return 64;
    if (px >= 48) return 48;
    if (px >= 32) return 32;
    if (px >= 24) return 24;
    return 16;
}

u64 logo_pixel(u64 s, u64 x, u64 y) {
    for (int k = 0; k < 5; ++k) {
        if (LOGO_SIZES[k] != s) continue;
        // Without this test a column past the edge would read the next row, and a row past the end
        // the next size's picture.
        if (x >= s || y >= s) return 0;
        return LOGO[logo_offset(k) + std::size_t(y * s + x)];
    }
    return 0;
}

} // namespace icon
