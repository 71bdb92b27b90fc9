// Shared helpers of the font engine tests: font files, a raster to draw
// glyphs into, and coverage comparison.
#pragma once
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "zel/draw/raster.h"
#include "zel/text/ttf.h"

namespace ttftest {

inline std::vector<std::uint8_t> read_file(const std::string& path) {
    // A file that cannot be opened gives an empty vector rather than an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string fixture(const char* name) {
    return std::string(TEST_SOURCE_DIR) + "/tests/zel/text/fixtures/fonts/" + name;
}

inline std::string dejavu(const char* name) {
    return std::string("/usr/share/fonts/truetype/dejavu/") + name;
}

// A font image with its face; the image stays put while the face lives.
struct Font {
    // The face is opened on this buffer's address, so tests patch the bytes before they build a
    // Font and leave the vector alone afterwards.
    std::vector<std::uint8_t> bytes;
    ttf::FontFace face;
    // Keeps the result of open: a refused font still constructs, and the test has to check this
    // flag.
    bool opened = false;
    explicit Font(std::vector<std::uint8_t> b) : bytes(std::move(b)) {
        ttf::face_init(&face);
        opened = ttf::open(&face, bytes.data(), bytes.size());
    }
};

// Finds a table's directory record; the offset of the record or 0.
inline std::uint64_t dir_record(const std::vector<std::uint8_t>& f, const char* tag) {
    std::uint32_t n = std::uint32_t(f[4]) << 8 | f[5];
    for (std::uint32_t i = 0; i < n; ++i) {
        // Records are 16 bytes each and follow a 12-byte header, so the third one (i = 2) starts
        // at 12 + 32 = 44. No record can start at 0, which leaves 0 free to mean "not found".
        std::uint64_t r = 12 + 16 * i;
        if (std::equal(tag, tag + 4, f.begin() + std::int64_t(r))) return r;
    }
    return 0;
}
inline std::uint32_t be32(const std::vector<std::uint8_t>& f, std::uint64_t o) {
    return std::uint32_t(f[o]) << 24 | std::uint32_t(f[o + 1]) << 16 | std::uint32_t(f[o + 2]) << 8 |
           f[o + 3];
}
inline void put16(std::vector<std::uint8_t>& f, std::uint64_t o, std::uint32_t v) {
    f[o] = std::uint8_t(v >> 8);
    f[o + 1] = std::uint8_t(v);
}
inline void put32(std::vector<std::uint8_t>& f, std::uint64_t o, std::uint32_t v) {
    // Big-endian, high half first: 0x00012345 is stored as 00 01 23 45.
    put16(f, o, v >> 16);
    put16(f, o + 2, v & 0xFFFF);
}
inline std::uint64_t table_offset(const std::vector<std::uint8_t>& f, const char* tag) {
    std::uint64_t r = dir_record(f, tag);
    // The table's offset follows the record's 4-byte tag and 4-byte checksum.
    return r ? be32(f, r + 8) : 0;
}

// A raster of w x h cells over its own buffer, cell (0, 0) at (0, 0).
struct Canvas {
    std::vector<double> buf;
    raster::Raster r;
    std::uint64_t w, h;
    std::vector<std::uint8_t> work;
    Canvas(std::uint64_t w_, std::uint64_t h_, std::uint64_t work_bytes = 65536)
        : buf((w_ + 2) * h_ + 16), w(w_), h(h_), work(work_bytes) {
        raster::clear_record(&r);
        // The size is passed in bytes, 8 per double: a 40 x 40 canvas has 42 * 40 + 16 = 1696
        // doubles, or 13568 bytes.
        raster::init(&r, buf.data(), buf.size() * 8);
        raster::begin(&r, w, h, 0, 0);
    }
    // Call it after the last outline is drawn. The cells come back row by row, (x, y) at y * w +
    // x: with w = 64, cell (1, 9) is at 577.
    std::vector<double> finish() {
        raster::finish(&r);
        std::vector<double> out(w * h);
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x)
                out[y * w + x] = raster::coverage_at(&r, x, y);
        return out;
    }
};

inline double total(const std::vector<double>& c) {
    double s = 0;
    for (double v : c)
        s += v;
    return s;
}

inline double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
    double m = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        m = std::fmax(m, std::fabs(a[i] - b[i]));
    // Grids of different sizes give a huge difference, so a comparison against a small tolerance
    // fails instead of passing on the shared part.
    return a.size() == b.size() ? m : 1e9;
}

} // namespace ttftest
