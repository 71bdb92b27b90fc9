// Font set-up and the glyph renderer handed to the window library's glyph
// cache. Until fonts load, set-up fails and the cache keeps asking the
// kernel's font service.
//
//     bool fonts = glyph::install();                  // once, at start
//     ttf::FontFace* sans = glyph::font_for_style(0); // null without fonts
#pragma once
#include <cstdint>

namespace ttf {
struct FontFace;
}

namespace glyph {

// Sets up the font slots and installs the renderer; false when the fonts
// cannot be set up.
bool install();
// Writes a glyph record (six 64-bit header words, then coverage bytes) into
// buf; returns the bytes written, 0 to decline.
std::uint64_t render(std::uint64_t style, std::uint64_t size, std::uint32_t cp, std::uint8_t* buf,
                     std::uint64_t cap, void* closure);
// Signed kerning of the pair in 26.6 pixels.
std::int64_t kern_pair(std::uint64_t style, std::uint64_t size, std::uint32_t left,
                       std::uint32_t right, void* closure);
// Face of text style 0..5; null when missing or not set up.
ttf::FontFace* font_for_style(std::uint64_t style);

} // namespace glyph
