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
#include <vector>

#include "../draw/draw_fixture.h"
#include "runtime/lx.h"
#include "wlib/wlib.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"
#include "zel/text/textcache.h"

namespace texttest {

inline std::string demo_root() {
    return std::string(TEST_DEMO_ROOT);
}
inline std::string demo_font(const char* name) {
    return demo_root() + "/lib/" + name;
}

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

// Puts every module this test touches back as a new process has it.
inline void reset_text_state() {
    glyph::reset();
    textcache::reset();
    text::set_gamma(text::DEFAULT_GAMMA, text::DEFAULT_CONTRAST);
    wlib::glyph_set_renderer(nullptr, nullptr, nullptr);
}

class Fonts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(demo_font("sans.ttf")))
            << "the demo root has no fonts: run scripts/link-fonts";
        lx::set_root(demo_root().c_str());
        reset_text_state();
    }
    void TearDown() override { reset_text_state(); }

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
