// Byte-identity proof for speed work on glyph rendering: hashes every
// coverage value the rasteriser finishes (the double's bits, and the 8-bit
// coverage the glyph renderer stores) over a large random-outline corpus and
// every glyph of every font under /usr/share/fonts at a range of sizes,
// offsets and slants. Run it on the old and the new code: equal lines mean
// equal output.
//
//     raster_hash            # one line per corpus: cells, shapes, hashes
//     raster_hash --quick    # a tenth of the work
//
// Every shape is also drawn a second time into a raster of its own that is
// finished straight into bytes (raster::finish_bytes, the glyph renderer's
// path); the closing "bytes" lines hash those bytes, which must equal the
// byte hashes above, and count the shapes whose bytes differ. The "runs"
// line hashes each row's stretch of one coverage as finishing reports it.
// Built with RASTER_HASH_NO_FUSED, the program also runs on a rasteriser
// from before finish_bytes, for the lines to compare against.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zel/draw/geom.h"
#include "zel/draw/raster.h"
#include "zel/text/ttf.h"

namespace {

// FNV-1a over 64-bit words.
struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    std::uint64_t n = 0;
    void word(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
        ++n;
    }
    void byte(std::uint8_t v) {
        h ^= v;
        h *= 1099511628211ull;
        ++n;
    }
};

struct Sums {
    Hash cells; // every coverage double, as bits
    Hash bytes; // every coverage byte as the glyph renderer stores it
    Hash boxes; // the span box compositors iterate
    std::uint64_t shapes = 0;
    Hash runs;                // each row's stretch of one coverage, and whether unwritten
    Hash fused;               // the bytes finished straight from the cells
    std::uint64_t differ = 0; // shapes whose two byte forms differ
};

// The second raster, finished straight into bytes, and the outline calls
// that are replayed into it.
struct Fused {
    std::vector<double> cells;
    raster::Raster r;
    std::vector<std::uint8_t> bytes;
    explicit Fused(std::uint64_t w, std::uint64_t h) : cells(raster::bytes_needed(w, h) / 8) {
        raster::clear_record(&r);
        raster::init(&r, cells.data(), cells.size() * 8);
    }
};

struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return s >> 11;
    }
    double unit() { return double(next() >> 11) / double(1ull << 42); }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

std::uint8_t to_byte(double v) {
    v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    return std::uint8_t(v * 255.0 + 0.5);
}

// f: the same shape drawn into the second raster, not yet finished.
void take(raster::Raster* r, Fused* f, Sums* s) {
    ++s->shapes;
    if (!raster::is_ok(r)) {
        s->boxes.word(~0ull);
        return;
    }
    const std::uint64_t w = raster::width(r), h = raster::height(r);
    s->boxes.word(raster::span_x0(r));
    s->boxes.word(raster::span_x1(r));
    s->boxes.word(raster::span_y0(r));
    s->boxes.word(raster::span_y1(r));
    for (std::uint64_t y = 0; y < h; ++y) {
        std::uint64_t x0 = 0, x1 = 0;
        double v = 0.0;
        if (raster::row_run(r, y, &x0, &x1, &v)) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            s->runs.word(x0);
            s->runs.word(x1);
            s->runs.word(bits);
        } else {
            s->runs.word(~0ull);
        }
        s->runs.word(raster::row_pending(r, y));
    }
#ifndef RASTER_HASH_NO_FUSED
    f->bytes.assign(w * h, 0xA5);
    raster::finish_bytes(&f->r, f->bytes.data(), w);
#endif
    bool same = true;
    for (std::uint64_t y = 0; y < h; ++y) {
        const double* row = raster::row(r, y);
        for (std::uint64_t x = 0; x < w; ++x) {
            std::uint64_t bits;
            std::memcpy(&bits, &row[x], 8);
            s->cells.word(bits);
            s->bytes.byte(to_byte(row[x]));
#ifndef RASTER_HASH_NO_FUSED
            s->fused.byte(f->bytes[y * w + x]);
            same = same && f->bytes[y * w + x] == to_byte(row[x]);
#endif
        }
    }
    if (!same) ++s->differ;
}

// Random outlines: closed contours of lines, quadratics and cubics, with
// points inside the box, past every side of it and far out; sizes from one
// cell to a few hundred; shapes drawn one after another into one buffer so
// the reuse of dirty cells is covered too. Some use the banded finish.
void random_corpus(std::uint64_t count, Sums* s) {
    std::vector<double> cells(raster::bytes_needed(700, 300) / 8);
    raster::Raster r;
    raster::clear_record(&r);
    raster::init(&r, cells.data(), cells.size() * 8);
    Fused f(700, 300);
    Rng rng{12345};
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t kind = rng.below(4);
        const std::uint64_t w = kind == 0   ? 1 + rng.below(8)
                                : kind == 3 ? 1 + rng.below(690)
                                            : 1 + rng.below(64);
        const std::uint64_t h = kind == 0   ? 1 + rng.below(8)
                                : kind == 3 ? 1 + rng.below(290)
                                            : 1 + rng.below(64);
        const double ox = double(std::int64_t(rng.below(200))) - 100.0 + (rng.below(2) ? rng.unit() : 0.0);
        const double oy = double(std::int64_t(rng.below(200))) - 100.0 + (rng.below(2) ? rng.unit() : 0.0);
        if (!raster::begin(&r, w, h, ox, oy)) continue;
        raster::begin(&f.r, w, h, ox, oy);
        // How far points stray from the box.
        const double margin = rng.below(3) == 0 ? 0.0 : rng.below(4) == 0 ? 1000.0 : 0.3 * double(w + h);
        const bool grid = rng.below(2) == 0; // on the 1/64 grid, as font points land often
        auto coord = [&](double lo, double span) {
            double v = lo - margin + rng.unit() * (span + 2 * margin);
            return grid ? geom::floor(v * 64.0) / 64.0 : v;
        };
        // Each curve goes to both rasters; its points are taken as the
        // arguments of one call, as they always were.
        auto quad = [&](double x0, double y0, double cx, double cy, double x1, double y1) {
            raster::quad(&r, x0, y0, cx, cy, x1, y1);
            raster::quad(&f.r, x0, y0, cx, cy, x1, y1);
        };
        auto cubic = [&](double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
                         double y1) {
            raster::cubic(&r, x0, y0, c1x, c1y, c2x, c2y, x1, y1);
            raster::cubic(&f.r, x0, y0, c1x, c1y, c2x, c2y, x1, y1);
        };
        const std::uint64_t contours = 1 + rng.below(4);
        for (std::uint64_t c = 0; c < contours; ++c) {
            const std::uint64_t n = 2 + rng.below(kind == 3 ? 40 : 12);
            double sx = coord(ox, double(w)), sy = coord(oy, double(h));
            double x = sx, y = sy;
            for (std::uint64_t i = 0; i <= n; ++i) {
                const bool last = i == n;
                const double nx = last ? sx : coord(ox, double(w)), ny = last ? sy : coord(oy, double(h));
                switch (rng.below(4)) {
                case 0:
                case 1:
                    raster::line(&r, x, y, nx, ny);
                    raster::line(&f.r, x, y, nx, ny);
                    break;
                case 2:
                    quad(x, y, coord(ox, double(w)), coord(oy, double(h)), nx, ny);
                    break;
                default:
                    cubic(x, y, coord(ox, double(w)), coord(oy, double(h)), coord(ox, double(w)),
                          coord(oy, double(h)), nx, ny);
                    break;
                }
                x = nx, y = ny;
            }
        }
        if (rng.below(8) == 0) {
            // Vertical-sided boxes give identical rows for the banded finish.
            const std::uint64_t a = rng.below(h + 1), b = a + rng.below(h + 2);
            raster::finish_banded(&r, a, b);
        } else {
            raster::finish(&r);
        }
        take(&r, &f, s);
    }
}

// Every glyph of one font, drawn as the glyph renderer draws it (the box
// from the header, origin at the box's whole-pixel corner), then at a
// fractional origin and slanted through the full transform.
void font_corpus(const std::vector<std::uint8_t>& image, const std::vector<double>& sizes,
                 std::uint64_t stride, Sums* s) {
    ttf::FontFace face;
    ttf::face_init(&face);
    if (!ttf::open(&face, image.data(), image.size())) return;
    static std::vector<double> cells(raster::bytes_needed(1200, 1200) / 8);
    static std::vector<std::uint8_t> work(1 << 20);
    raster::Raster r;
    raster::clear_record(&r);
    raster::init(&r, cells.data(), cells.size() * 8);
    static Fused f(1200, 1200);
    for (double size : sizes) {
        const double sc = size / double(face.upem);
        for (std::uint32_t g = 0; g < face.glyph_count; g += std::uint32_t(stride)) {
            std::int32_t x0, y0, x1, y1;
            if (!ttf::glyph_box(&face, g, &x0, &y0, &x1, &y1) || x1 <= x0 || y1 <= y0) continue;
            for (int variant = 0; variant < 3; ++variant) {
                const double dx = variant == 1 ? 0.375 : 0.0, dy = variant == 1 ? 0.6875 : 0.0;
                const double slant = variant == 2 ? 0.25 : 0.0;
                double left =
                    geom::floor(x0 * sc + dx) - (variant == 2 ? geom::ceil(-y0 * sc * slant) + 1 : 0);
                double right =
                    geom::ceil(x1 * sc + dx) + (variant == 2 ? geom::ceil(y1 * sc * slant) + 1 : 0);
                double top = geom::ceil(y1 * sc - dy), bottom = geom::floor(y0 * sc - dy);
                const std::uint64_t w = std::uint64_t(right - left), h = std::uint64_t(top - bottom);
                if (!raster::begin(&r, w, h, left, -top)) continue;
                raster::begin(&f.r, w, h, left, -top);
                for (raster::Raster* into : {&r, &f.r}) {
                    if (variant == 2)
                        ttf::render_glyph(&face, g, into, work.data(), work.size(), 0, 0, 0, sc, 1, 0, slant,
                                          1, 0, 0);
                    else
                        ttf::render_glyph_scaled(&face, g, into, work.data(), work.size(), 0, dx, -dy, sc);
                }
                raster::finish(&r);
                take(&r, &f, s);
            }
        }
    }
}

void print(const char* what, const Sums& s) {
    std::printf("%-8s shapes %8" PRIu64 "  cells %11" PRIu64 "  cell hash %016" PRIx64
                "  byte hash %016" PRIx64 "  box hash %016" PRIx64 "\n",
                what, s.shapes, s.cells.n, s.cells.h, s.bytes.h, s.boxes.h);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    Sums random;
    random_corpus(quick ? 10000 : 100000, &random);
    print("random", random);

    std::vector<std::string> fonts;
    for (const auto& e : std::filesystem::recursive_directory_iterator("/usr/share/fonts")) {
        const std::string p = e.path().string();
        if (p.size() > 4 &&
            (p.compare(p.size() - 4, 4, ".ttf") == 0 || p.compare(p.size() - 4, 4, ".otf") == 0))
            fonts.push_back(p);
    }
    std::sort(fonts.begin(), fonts.end());
    const std::vector<double> sizes = {7, 9, 11.5, 12, 13, 14, 16, 18, 20, 24, 32, 48, 64.25, 120};
    Sums all;
    std::uint64_t total_cells = 0;
    std::uint64_t differ = 0;
    for (const std::string& p : fonts) {
        std::ifstream in(p, std::ios::binary);
        std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        Sums one;
        font_corpus(image, sizes, quick ? 10 : 1, &one);
        print(std::filesystem::path(p).filename().string().substr(0, 8).c_str(), one);
        all.shapes += one.shapes;
        total_cells += one.cells.n;
        all.cells.word(one.cells.h);
        all.bytes.word(one.bytes.h);
        all.boxes.word(one.boxes.h);
        all.fused.word(one.fused.h);
        all.runs.word(one.runs.h);
        differ += one.differ;
    }
    all.cells.n = total_cells;
    print("fonts", all);
    // The bytes finished straight from the cells: their hashes equal the
    // byte hashes of the same corpora above.
    std::printf("runs     random run hash %016" PRIx64 "  fonts run hash %016" PRIx64 "\n", random.runs.h,
                all.runs.h);
    std::printf("bytes    random byte hash %016" PRIx64 "  differ %" PRIu64 "\n", random.fused.h,
                random.differ);
    std::printf("bytes    fonts  byte hash %016" PRIx64 "  differ %" PRIu64 "\n", all.fused.h, differ);
    return 0;
}
