// Host stand-in: its own text, drawn with the kernel font service's UI face
// into a pixel buffer (the window server's title bars, the tour's labels).
// Bytes that start no well-formed UTF-8 sequence and control bytes show as
// U+FFFD; a code point the face lacks is left out.
//
//   text::Clip clip{x0, y0, x1, y1};
//   text::draw(px, w, h, clip, x, baseline, "Notes", 12, 0xe8e8e8);
#pragma once
#include <cstdint>
#include <string>

namespace host::text {

// A half-open rectangle of the buffer that drawing stays inside.
struct Clip {
    int x0, y0, x1, y1;
};

// Draws text from pen x on the baseline at size pixels, blending ink over
// the buffer (w x h, stride w) by the glyphs' coverage, clipped to the clip
// and the buffer. Draws at most GLYPHS_MAX glyphs.
void draw(std::uint32_t* px, int w, int h, const Clip& clip, int x, int baseline, const std::string& text,
          std::uint64_t size, std::uint32_t ink);

inline constexpr std::size_t GLYPHS_MAX = 256;

} // namespace host::text
