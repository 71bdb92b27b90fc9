/*
 * Draws one run of UTF-8 text into a pixel buffer. draw() takes code points from
 * next_code_point(), fetches each glyph's header and coverage bytes from the font service and
 * mixes the ink in with blend(). The clip is first narrowed to the buffer, and each pixel is
 * tested against it before it is written. No state is kept between calls.
 */
#include "host/text.h"

#include <algorithm>
#include <cstring>

#include "abi/glyph.h"
#include "host/fontsvc.h"

namespace host::text {
namespace {

constexpr std::int64_t PX_26_6 = 64;
constexpr std::uint32_t REPLACEMENT = 0xFFFD, FIRST_PRINTABLE = 0x20;
// Room for one glyph of up to this many pixels a side, and its header.
constexpr std::uint64_t GLYPH_SIDE_MAX = 96;
constexpr std::uint64_t GLYPH_ROOM = kabi::GLYPH_HEADER + GLYPH_SIDE_MAX * GLYPH_SIDE_MAX;

// The next code point of the text and where it ends; a byte that starts no
// well-formed sequence stands for itself as U+FFFD. (The product's decoder
// lies in a layer the stand-in may not include.)
std::uint32_t next_code_point(const std::string& s, std::size_t* at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(*at);
    // The number of bytes that follow the lead byte; -1 for a continuation byte or an invalid
    // lead.
    const int extra = b < 0x80             ? 0
                      : (b & 0xE0) == 0xC0 ? 1
                      : (b & 0xF0) == 0xE0 ? 2
                      : (b & 0xF8) == 0xF0 ? 3
                                           : -1;
    // A sequence cut off by the end of the text is consumed byte by byte: a final E2 82 gives two
    // U+FFFD.
    if (extra <= 0 || *at + std::size_t(extra) >= s.size()) {
        ++*at;
        return extra == 0 ? b : REPLACEMENT;
    }
    // Keeps the lead byte's payload bits: 5, 4 or 3 of them. E2 82 AC starts with 2 and ends as
    // 0x20AC.
    std::uint32_t cp = b & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const unsigned char c = byte(*at + std::size_t(i));
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD, then "A".
            ++*at;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static const std::uint32_t SHORTEST[4] = {0, 0x80, 0x800, 0x10000};
    *at += std::size_t(extra) + 1;
    // Overlong forms, surrogates and values past the Unicode range have consumed the whole
    // sequence, so C0 80 gives one U+FFFD.
    if (cp < SHORTEST[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT;
    return cp;
}

std::uint32_t blend(std::uint32_t under, std::uint32_t ink, unsigned cover) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF, b = (ink >> shift) & 0xFF;
        // Adding 127 rounds to nearest. Cover 0 gives the channel of under exactly and 255 that of
        // ink; 0 under 255 at cover 128 gives 128.
        out |= ((a * (255 - cover) + b * cover + 127) / 255) << shift;
    }
    return out;
}

} // namespace

void draw(std::uint32_t* px, int w, int h, const Clip& clip, int x, int baseline, const std::string& text,
          std::uint64_t size, std::uint32_t ink) {
    const int cx0 = std::max(0, clip.x0), cx1 = std::min(w, clip.x1);
    const int cy0 = std::max(0, clip.y0), cy1 = std::min(h, clip.y1);
    alignas(8) std::uint8_t buf[GLYPH_ROOM];
    std::int64_t pen = std::int64_t(x) * PX_26_6;
    std::size_t at = 0;
    // Glyphs left of the clip are still fetched, since their advances place the later ones.
    for (std::size_t n = 0; at < text.size() && n < GLYPHS_MAX && pen / PX_26_6 < cx1; ++n) {
        std::uint32_t cp = next_code_point(text, &at);
        if (cp < FIRST_PRINTABLE) cp = REPLACEMENT;
        const std::int64_t got = fontsvc::glyph(kabi::FONT_UI, size, cp, buf, sizeof buf);
        if (got < std::int64_t(kabi::GLYPH_HEADER)) continue; // no glyph: nothing drawn, no advance
        kabi::KernelGlyph g;
        std::memcpy(&g, buf, sizeof g);
        const std::uint8_t* cov = buf + kabi::GLYPH_HEADER;
        // The pen counts 64ths of a pixel: 100 draws at pixel 1, and the remaining 36 carry into
        // the next position.
        const int gx = int(pen / PX_26_6 + g.left), gy = baseline - int(g.top);
        for (std::uint64_t y = 0; y < g.height; ++y) {
            const int sy = gy + int(y);
            if (sy < cy0 || sy >= cy1) continue;
            for (std::uint64_t gx_i = 0; gx_i < g.width; ++gx_i) {
                const int sx = gx + int(gx_i);
                const std::uint8_t c = cov[y * g.width + gx_i];
                // Skipping zero cover also leaves the pixel's top byte alone, which blend() would
                // clear.
                if (sx < cx0 || sx >= cx1 || c == 0) continue;
                std::uint32_t& p = px[std::size_t(sy) * std::size_t(w) + std::size_t(sx)];
                p = blend(p, ink, c);
            }
        }
        pen += g.advance;
    }
}

} // namespace host::text
