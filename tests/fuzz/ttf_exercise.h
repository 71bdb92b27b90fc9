// Opens one font image and uses everything the engine offers on it: the
// character map over the code points text uses (Latin, Hebrew and Arabic
// with its presentation forms, a sample of the rest), metrics, a spread of
// the mapped glyphs drawn into a raster, kerning between mapped glyphs, and
// the Arabic GSUB plan with its substitutions over those glyphs. Shared by
// the broken-font corpus test and the fuzz target; it must never fault or
// hang, whatever the bytes. One font costs a few hundred glyph lookups and
// a few dozen glyphs drawn, so that a fuzzer runs a thousand a second.
// Each glyph is drawn through the outline cache, walked and kept and then
// replayed: its cells must be a plain walk's own (else the run stops as
// broken).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zel/draw/geom.h"
#include "zel/draw/raster.h"
#include "zel/text/outlinecache.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/ttf.h"

namespace ttfexercise {

// Glyphs drawn of one font, at most.
inline constexpr std::size_t DRAWN = 32;
// Of the glyphs drawn, one in this many is drawn large and in italic.
inline constexpr std::size_t LARGE_EVERY = 4;

struct Scratch {
    std::vector<double> cells = std::vector<double>(98 * 96);
    std::vector<double> kept = std::vector<double>(98 * 96);
    std::vector<std::uint8_t> work = std::vector<std::uint8_t>(16384);
    std::vector<std::uint8_t> seen = std::vector<std::uint8_t>(65536);
    std::vector<ttf::GlyphId> glyphs;
    raster::Raster r, r_kept;
    // This font has had a glyph the outline cache could not keep compared.
    bool uncached_compared = false;
    // Set up once over their cells: each draw's begin clears what the last
    // one dirtied, as the painter's own raster does, instead of zeroing
    // every cell again.
    Scratch() {
        raster::init(raster::clear_record(&r), cells.data(), cells.size() * sizeof(double));
        raster::init(raster::clear_record(&r_kept), kept.data(), kept.size() * sizeof(double));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// The first n cells equal, a NaN matching a NaN. Identical bytes settle it
// at once; only cells that differ in bits (a zero's sign, a NaN's payload)
// are compared one by one.
inline bool same_cells(const std::vector<double>& a, const std::vector<double>& b, std::uint64_t n) {
    if (std::memcmp(a.data(), b.data(), n * sizeof(double)) == 0) return true;
    for (std::size_t i = 0; i < n; ++i)
        if (!(a[i] == b[i]) && !(a[i] != a[i] && b[i] != b[i])) return false;
    return true;
}

// Whether the outline cache keeps the glyph its last render asked for: a
// hit, or a miss that added an entry (to what a flush left, if it flushed).
inline bool kept(const outlinecache::Stats& before, const outlinecache::Stats& after) {
    if (after.hits > before.hits) return true;
    return after.entries == (after.flushes > before.flushes ? 0 : before.entries) + 1;
}

// Draws one glyph at the given pixel size and italic shear into a raster
// around its box, as the glyph renderer does, through the outline cache,
// and returns a checksum of the coverage. The cache keeps the glyph (walked
// once, then replayed) or, when it cannot, walks it by the very call a plain
// walk makes. A plain walk is compared with every glyph kept, which is then
// replayed once more (a hit) and compared again; of the glyphs not kept, the
// first of a font is compared: the same call, one comparison settles it.
inline double draw(ttf::FontFace* face, ttf::GlyphId g, double size, double shear, Scratch& s) {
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
    if (!raster::begin(&s.r_kept, w, h, left, -top)) return 0;
    const outlinecache::Stats before = outlinecache::stats();
    outlinecache::render(face, g, &s.r_kept, s.work.data(), s.work.size(), 0, 0, scale, shear);
    const bool keeps = kept(before, outlinecache::stats());
    if (keeps || !s.uncached_compared) {
        s.uncached_compared = s.uncached_compared || !keeps;
        raster::begin(&s.r, w, h, left, -top);
        if (shear == 0.0)
            ttf::render_glyph_scaled(face, g, &s.r, s.work.data(), s.work.size(), 0, 0, 0, scale);
        else
            ttf::render_glyph(face, g, &s.r, s.work.data(), s.work.size(), 0, 0, 0, scale, 1, 0, shear, 1, 0,
                              0);
        const std::uint64_t n = raster::bytes_needed(w, h) / sizeof(double);
        if (!same_cells(s.cells, s.kept, n)) std::abort();
        if (keeps) {
            raster::begin(&s.r_kept, w, h, left, -top);
            outlinecache::render(face, g, &s.r_kept, s.work.data(), s.work.size(), 0, 0, scale, shear);
            if (!same_cells(s.cells, s.kept, n)) std::abort();
        }
    }
    raster::finish(&s.r_kept);
    double sum = 0;
    const std::uint64_t sx0 = raster::span_x0(&s.r_kept), sx1 = raster::span_x1(&s.r_kept);
    for (std::uint64_t y = raster::span_y0(&s.r_kept), y1 = raster::span_y1(&s.r_kept); y < y1; ++y) {
        const double* row = raster::row(&s.r_kept, y);
        for (std::uint64_t x = sx0; x < sx1; ++x)
            sum += row[x];
    }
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
    s.uncached_compared = false;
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
    // Every glyph's advance; a spread of them drawn, each once: one in
    // LARGE_EVERY large and in italic, the rest at a text size.
    const std::size_t step = s.glyphs.size() / DRAWN + 1;
    for (std::size_t i = 0, drawn = 0; i < s.glyphs.size(); ++i) {
        acc += ttf::advance_units(&face, s.glyphs[i]);
        if (i % step != 0) continue;
        if (drawn++ % LARGE_EVERY == 1)
            acc += draw(&face, s.glyphs[i], 90, text::ITALIC_SHEAR, s);
        else
            acc += draw(&face, s.glyphs[i], 24, 0.0, s);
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
    // A glyph's mark class is the plan's, not a lookup's: asked once.
    for (std::uint64_t i = 0; i < n; ++i)
        acc += shape::gsub_is_mark(&face, &plan, run[i]);
    for (std::uint64_t k = 0; k < shape::gsub_lookup_count(&plan); ++k) {
        acc += shape::gsub_lookup_type(&face, &plan, k) + shape::gsub_ignores_marks(&face, &plan, k);
        for (std::uint64_t i = 0; i < n; ++i) {
            acc += shape::gsub_single(&face, &plan, k, run[i], &budget);
            std::uint64_t count = 0;
            acc += shape::gsub_ligature(&face, &plan, k, run.data(), consumed.data(), n, i, parts,
                                        shape::LIGATURE_MAX_PARTS, &count, &budget);
        }
    }
    return acc;
}

} // namespace ttfexercise
