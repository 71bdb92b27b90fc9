// Text tests on the demo root's fonts (linked from Debian's DejaVu by
// scripts/link-fonts): a canvas with its painter in the sans face, with
// font set-up, the caches and the gamma settings reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../support/demo_fonts.h"
#include "../draw/draw_fixture.h"
#include "runtime/lx.h"
#include "wlib/wlib.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"
#include "zel/text/textcache.h"

namespace texttest {

using textsupport::demo_font;
using textsupport::demo_root;
using textsupport::reset_text_state;

inline std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// HarfBuzz's glyphs and advances (font units) of a text in the demo's sans
// face, without substitutions, kerning on or off.
struct HbGlyph {
    std::uint32_t glyph;
    std::int32_t advance;
};
inline std::vector<HbGlyph> harfbuzz(const char* s, bool kerning) {
    const std::vector<std::uint8_t> bytes = file_bytes(demo_font("sans.ttf"));
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face); // scale: units per em
    hb_feature_t features[5];
    const char* names[] = {"-liga", "-clig", "-calt", "-ccmp", kerning ? "+kern" : "-kern"};
    for (int i = 0; i < 5; ++i)
        hb_feature_from_string(names[i], -1, &features[i]);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, s, -1, 0, -1);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, features, 5);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    std::vector<HbGlyph> out;
    for (unsigned i = 0; i < n; ++i)
        out.push_back({info[i].codepoint, pos[i].x_advance});
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

class Fonts : public textsupport::DemoFonts {
  protected:
    // The face of a style, or a failure.
    static ttf::FontFace* face(std::uint64_t style = glyph::STYLE_SANS) {
        ttf::FontFace* f = glyph::font_for_style(style);
        EXPECT_NE(nullptr, f);
        return f;
    }
};

// Alpha-only view of a surface drawn in white on transparent black with
// gamma off: the alpha byte is the composited coverage.
struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; // box of non-zero alpha, x1/y1 inclusive
    std::uint64_t sum = 0;
};
inline Ink ink_of(drawtest::Surface& s, int channel = 3) {
    Ink k;
    for (int y = 0; y < s.c.height; ++y)
        for (int x = 0; x < s.c.width; ++x) {
            const int v = s.at(x, y)[channel];
            if (v == 0) continue;
            k.sum += std::uint64_t(v);
            k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x);
            k.y0 = std::min(k.y0, y), k.y1 = std::max(k.y1, y);
        }
    return k;
}

// Where a program places labels that its canvas's edges leave to the
// outline route, on an EDGE_W x EDGE_H canvas (a bar's): the pen near each
// edge, the run cut by the right edge, and at 20 and 24 px.
inline constexpr int EDGE_W = 260, EDGE_H = 48;
struct EdgePlace {
    const char* what;
    double size, x, y;
    std::uint64_t align;
};
inline const EdgePlace EDGE_PLACES[] = {
    {"pen 8 px from the left", 14, 8, 29, text::ALIGN_LEFT},
    {"baseline near the top", 14, 60, 13.5, text::ALIGN_LEFT},
    {"baseline near the bottom", 14, 60, 45, text::ALIGN_LEFT},
    {"the run ending near the right edge", 14, 0, 29, text::ALIGN_RIGHT},
    {"the run cut by the right edge", 14, EDGE_W - 60, 29, text::ALIGN_LEFT},
    {"20 px", 20, 30, 31, text::ALIGN_LEFT},
    {"24 px, pen 8 px from the left", 24, 8, 33.25, text::ALIGN_LEFT},
};

// EDGE_PLACES, each with false, then one more place with true (drawn
// another way: under a clip, in bold).
inline std::vector<std::pair<EdgePlace, bool>> edge_places_and(const EdgePlace& other) {
    std::vector<std::pair<EdgePlace, bool>> v;
    for (const EdgePlace& e : EDGE_PLACES)
        v.push_back({e, false});
    v.push_back({other, true});
    return v;
}

// Plain white text on a fresh transparent canvas.
struct Canvas : drawtest::Surface {
    Canvas(int w, int h, ttf::FontFace* f) : drawtest::Surface(w, h) { painter::set_font(&p, f); }
    double draw(const text::TextStyle& st, const char* s, double x, double y,
                std::uint32_t colour = 0xFFFFFFFFu, std::uint64_t align = text::ALIGN_LEFT,
                double max_width = 0) {
        return text::draw(&p, &st, colour, s, std::strlen(s), align, x, y, max_width);
    }
    std::vector<std::uint8_t> alpha() const {
        std::vector<std::uint8_t> a;
        for (std::int64_t i = 0; i < c.byte_size; i += 4)
            a.push_back(c.pixels[i + 3]);
        return a;
    }
};

} // namespace texttest
