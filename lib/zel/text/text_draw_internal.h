// What the text drawing files share: the small conversions of pens and
// boxes and the routes one file hands to another (the placed and shaped
// run-cache routes the draw entry points try first, and the glyph union
// the glyph-cache route ends in). Only text_draw*.cpp include this.
#pragma once
#include <cstdint>

#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/text/text.h"
#include "zel/text/textcache.h"

namespace text::draw_internal {

inline std::uint32_t decode(const char* text, std::uint64_t len, std::uint64_t pos, std::uint64_t* n) {
    return painter::utf8_decode(reinterpret_cast<const std::uint8_t*>(text), len, pos, n);
}

inline std::int64_t whole(double v) {
    return geom::sat_i64(v);
}

inline bool box_outside_clip(const canvas::Canvas* c, double x0, double y0, double x1, double y1) {
    return canvas::clip_x0(c) >= x1 || x0 >= canvas::clip_x1(c) || canvas::clip_y0(c) >= y1 ||
           y0 >= canvas::clip_y1(c);
}

inline bool begin_box(painter::Painter* p, const TextStyle* s, const RunBox* b, bool clip_test, double* ox,
                      double* oy) {
    return painter::begin_shape_ex(p, ox, oy, clip_test, b->x0, b->y0, b->w, b->h, s->size);
}

// The run-cache routes of text_draw_cache.cpp for a shaped line and for a
// plain run at the canvas's edge.
bool draw_shaped_via_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour, double x,
                               double y, const RunBox* b);
bool draw_placed_via_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour,
                               const char* text, std::uint64_t len, double x, double y, const RunBox* b);
// The assembled glyphs united in place of the raster (text_draw_unite.cpp).
bool unite_into_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                          std::uint64_t len, bool clip_test, double x, double y, const RunBox* box,
                          const textcache::TextRunKey* key, std::uint64_t count, std::int64_t baseline);

} // namespace text::draw_internal
