// Opens one font image and uses everything the engine offers on it: the
// character map over the code points text uses (Latin, Hebrew and Arabic
// with its presentation forms, a sample of the rest), metrics, a spread of
// the mapped glyphs drawn into a raster, kerning between mapped glyphs, and
// the Arabic GSUB plan with its substitutions over those glyphs. Shared by
// the broken-font corpus test and the fuzz target; it must never fault or
// hang, whatever the bytes. One font costs a few hundred glyph lookups and
// a few dozen glyphs drawn, so that a fuzzer runs a thousand a second.
// Each drawn glyph is also added through the outline cache, walked and kept
// and then replayed: its cells must be the walk's own (else the run stops
// as broken).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "zel/draw/geom.h"
#include "zel/draw/raster.h"
#include "zel/text/outlinecache.h"
#include "zel/text/shape.h"
#include "zel/text/ttf.h"

namespace ttfexercise {

// Glyphs drawn of one font, at most.
inline constexpr std::size_t DRAWN = 32;

struct Scratch {
    std::vector<double> cells = std::vector<double>(98 * 96);
    std::vector<double> kept = std::vector<double>(98 * 96);
    std::vector<std::uint8_t> work = std::vector<std::uint8_t>(16384);
    std::vector<std::uint8_t> seen = std::vector<std::uint8_t>(65536);
    std::vector<ttf::GlyphId> glyphs;
    raster::Raster r, r_kept;
};

// The first n cells equal, a NaN matching a NaN.
inline bool same_cells(const std::vector<double>& a, const std::vector<double>& b, std::uint64_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!(a[i] == b[i]) && !(a[i] != a[i] && b[i] != b[i])) return false;
    return true;
}

// Draws one glyph at the given pixel size into a raster around its box,
// as the glyph renderer does. Returns a checksum of the coverage.
inline double draw(ttf::FontFace* face, ttf::GlyphId g, double size, Scratch& s) {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double scale = size / double(ttf::face_upem(face));
    double left = 0, top = 0;
    std::uint64_t w = 64, h = 64;
    if (ttf::glyph_box(face, g, &x0, &y0, &x1, &y1) && x1 > x0 && y1 > y0) {
        left = geom::floor(x0 * scale);
        top = geom::ceil(y1 * scale);
        double right = geom::ceil(x1 * scale), bottom = geom::floor(y0 * scale);
        w = std::uint64_t(geom::clamp(right - left, 1, 96));
        h = std::uint64_t(geom::clamp(top - bottom, 1, 96));
    }
    raster::clear_record(&s.r);
    raster::init(&s.r, s.cells.data(), s.cells.size() * 8);
    if (!raster::begin(&s.r, w, h, left, -top)) return 0;
    ttf::render_glyph_scaled(face, g, &s.r, s.work.data(), s.work.size(), 0, 0, 0, scale);
    for (int pass = 0; pass < 2; ++pass) {
        raster::clear_record(&s.r_kept);
        raster::init(&s.r_kept, s.kept.data(), s.kept.size() * 8);
        raster::begin(&s.r_kept, w, h, left, -top);
        outlinecache::render(face, g, &s.r_kept, s.work.data(), s.work.size(), 0, 0, scale, 0.0);
        if (!same_cells(s.cells, s.kept, raster::bytes_needed(w, h) / sizeof(double))) std::abort();
    }
    raster::finish(&s.r);
    double sum = 0;
    for (std::uint64_t y = raster::span_y0(&s.r); y < raster::span_y1(&s.r); ++y)
        for (std::uint64_t x = raster::span_x0(&s.r); x < raster::span_x1(&s.r); ++x)
            sum += raster::coverage_at(&s.r, x, y);
    return sum;
}

// Returns a value that depends on everything read, so nothing is skipped.
inline double exercise(const std::uint8_t* data, std::uint64_t size, Scratch& s) {
    ttf::FontFace face;
    ttf::face_init(&face);
    if (!ttf::open(&face, data, size)) return 0;
    face.loaded = 1;
    double acc = ttf::ascent_px(&face, 16) + ttf::descent_px(&face, 16);
    std::fill(s.seen.begin(), s.seen.end(), 0);
    s.glyphs.clear();
    auto add = [&](ttf::GlyphId g) {
        if (g < s.seen.size() && !s.seen[g]) {
            s.seen[g] = 1;
            s.glyphs.push_back(g);
        }
    };
    struct Range {
        std::uint32_t first, end, step;
    };
    for (Range r : {Range{0, 0x180, 1}, Range{0x590, 0x700, 1}, Range{0xFE70, 0xFF00, 1},
                    Range{0x180, 0x3000, 97}, Range{0xFB50, 0xFE70, 13}, Range{0x1F300, 0x1F700, 61}})
        for (std::uint32_t cp = r.first; cp < r.end; cp += r.step)
            add(ttf::glyph_index(&face, cp));
    for (std::uint32_t cp : {0xE000u, 0xF000u, 0xFFFFu, 0x10000u, 0x10FFFFu, 0xFFFFFFFFu})
        add(ttf::glyph_index(&face, cp));
    for (std::uint32_t g = 0; g < 256 && g < face.glyph_count; ++g)
        add(g);
    // Every glyph's advance; a spread of them drawn.
    const std::size_t step = s.glyphs.size() / DRAWN + 1;
    for (std::size_t i = 0; i < s.glyphs.size(); ++i) {
        acc += ttf::advance_units(&face, s.glyphs[i]);
        if (i % step == 0) acc += draw(&face, s.glyphs[i], 24, s);
    }
    // Italic shear and a large size on a few glyphs.
    for (std::size_t i = 0; i < s.glyphs.size() && i < 8; ++i) {
        raster::begin(&s.r, 96, 96, -8, -80);
        ttf::render_glyph(&face, s.glyphs[i], &s.r, s.work.data(), s.work.size(), 0, 0, 0, 0.05, 1, 0, 0.21,
                          1, 0, 0);
        acc += draw(&face, s.glyphs[i], 90, s);
    }
    std::size_t n = s.glyphs.size() < 48 ? s.glyphs.size() : 48;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            acc += ttf::kern_glyphs(&face, s.glyphs[i], s.glyphs[j]);
    acc += ttf::kern_px(&face, 'A', 'V', 16) + ttf::advance_px(&face, 'A', 16);
    // Every planned lookup over a run of the mapped glyphs, within the step
    // budget of one shaped text of that length.
    shape::GsubPlan plan{};
    shape::gsub_plan_build(&face, &plan);
    std::uint64_t budget = shape::gsub_budget(n);
    std::vector<std::uint32_t> run(s.glyphs.begin(), s.glyphs.begin() + std::int64_t(n));
    std::vector<std::uint8_t> consumed(n, 0);
    std::uint32_t parts[shape::LIGATURE_MAX_PARTS];
    for (std::uint64_t k = 0; k < shape::gsub_lookup_count(&plan); ++k) {
        acc += shape::gsub_lookup_type(&face, &plan, k) + shape::gsub_ignores_marks(&face, &plan, k);
        for (std::uint64_t i = 0; i < n; ++i) {
            acc += shape::gsub_single(&face, &plan, k, run[i], &budget) +
                   shape::gsub_is_mark(&face, &plan, run[i]);
            std::uint64_t count = 0;
            acc += shape::gsub_ligature(&face, &plan, k, run.data(), consumed.data(), n, i, parts,
                                        shape::LIGATURE_MAX_PARTS, &count, &budget);
        }
    }
    return acc;
}

} // namespace ttfexercise
