// HarfBuzz as the oracle of our Arabic shaping: a face's glyphs for a text
// with only the features our engine plans (the positional forms, rlig and
// liga) and without mark and cursive positioning, which it does not do;
// marks still get no advance. Each glyph carries its cluster (a letter with
// its marks and the letters a ligature took in) and a hash of its outline,
// so that two glyphs of the same drawing compare equal.
#pragma once
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace hbshaped {

struct Glyph {
    std::uint32_t cluster; // byte offset of the cluster's first character
    std::uint64_t outline;
    std::int64_t advance; // font units
    std::uint32_t id;
    // The same drawing: order within a cluster aside, the glyph ids aside.
    bool operator==(const Glyph& o) const {
        return cluster == o.cluster && outline == o.outline && advance == o.advance;
    }
    bool operator<(const Glyph& o) const {
        return cluster != o.cluster   ? cluster < o.cluster
               : outline != o.outline ? outline < o.outline
                                      : advance < o.advance;
    }
};

class Face {
  public:
    explicit Face(const std::vector<std::uint8_t>& bytes) {
        blob_ = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face_ = hb_face_create(blob_, 0);
        font_ = hb_font_create(face_);
        draw_ = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(draw_, move_to, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(draw_, line_to, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(draw_, quadratic_to, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(draw_, cubic_to, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(draw_, close_path, nullptr, nullptr);
    }
    ~Face() {
        hb_draw_funcs_destroy(draw_);
        hb_font_destroy(font_);
        hb_face_destroy(face_);
        hb_blob_destroy(blob_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    std::uint64_t outline(std::uint32_t glyph) const {
        std::uint64_t h = 0xcbf29ce484222325ull;
        hb_font_get_glyph_shape(font_, glyph, draw_, &h);
        return h;
    }

    // The glyphs of a right-to-left Arabic text, sorted by cluster.
    std::vector<Glyph> shape(const std::string& text) const {
        const char* off[] = {"-ccmp", "-locl", "-calt", "-clig", "-rclt", "-mset",
                             "-stch", "-kern", "-mark", "-mkmk", "-curs"};
        hb_feature_t features[std::size(off)];
        for (std::size_t i = 0; i < std::size(off); ++i)
            hb_feature_from_string(off[i], -1, &features[i]);
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf8(buf, text.c_str(), int(text.size()), 0, -1);
        hb_buffer_set_direction(buf, HB_DIRECTION_RTL);
        hb_buffer_set_script(buf, HB_SCRIPT_ARABIC);
        hb_buffer_set_language(buf, hb_language_from_string("ar", -1));
        hb_shape(font_, buf, features, unsigned(std::size(off)));
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        std::vector<Glyph> out;
        for (unsigned i = 0; i < n; ++i)
            out.push_back({info[i].cluster, outline(info[i].codepoint), pos[i].x_advance, info[i].codepoint});
        hb_buffer_destroy(buf);
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    static void mix(void* data, std::initializer_list<float> v) {
        auto* h = static_cast<std::uint64_t*>(data);
        for (float x : v)
            *h = (*h ^ std::uint64_t(std::int64_t(x * 64))) * 0x100000001b3ull;
    }
    static void move_to(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
        mix(d, {1, x, y});
    }
    static void line_to(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
        mix(d, {2, x, y});
    }
    static void quadratic_to(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x,
                             float y, void*) {
        mix(d, {3, cx, cy, x, y});
    }
    static void cubic_to(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float ax, float ay, float bx, float by,
                         float x, float y, void*) {
        mix(d, {4, ax, ay, bx, by, x, y});
    }
    static void close_path(hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { mix(d, {5}); }

    hb_blob_t* blob_;
    hb_face_t* face_;
    hb_font_t* font_;
    hb_draw_funcs_t* draw_;
};

// The cluster of HarfBuzz's glyphs that holds the character at a byte offset.
inline std::uint32_t cluster_of(const std::vector<Glyph>& theirs, std::uint32_t byte) {
    std::uint32_t cluster = 0;
    for (const Glyph& g : theirs)
        if (g.cluster <= byte && g.cluster > cluster) cluster = g.cluster;
    return cluster;
}

} // namespace hbshaped
