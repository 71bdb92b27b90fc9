// A deterministic corpus of broken fonts: real and crafted fonts truncated
// at every table boundary and with offsets and counts mutated in cmap, loca,
// glyf, kern, GPOS and GSUB. Each is opened and drawn in full; nothing may fault,
// read outside the file (each image lies in an exact-size block, so the
// sanitizers see any overrun) or take long.
#include <gtest/gtest.h>

#include "tests/fuzz/ttf_exercise.h"
#include "tests/support/time_limit.h"
#include "ttf_util.h"

using namespace ttftest;

namespace {

struct Rng {
    std::uint64_t s;
    std::uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(s >> 33);
    }
};

struct Table {
    std::string tag;
    std::uint64_t off, len;
};

std::vector<Table> tables(const std::vector<std::uint8_t>& f) {
    std::vector<Table> out;
    std::uint32_t n = std::uint32_t(f[4]) << 8 | f[5];
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint64_t r = 12 + 16 * i;
        out.push_back({std::string(f.begin() + std::int64_t(r), f.begin() + std::int64_t(r) + 4),
                       be32(f, r + 8), be32(f, r + 12)});
    }
    return out;
}

void run(const std::vector<std::uint8_t>& bytes, const std::string& what, ttfexercise::Scratch& s) {
    // An exact-size heap block per image.
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), image.get());
    const double ms = testsupport::time_ms([&] {
        volatile double sink = ttfexercise::exercise(image.get(), bytes.size(), s);
        (void)sink;
    });
    EXPECT_LT(ms, testsupport::HANG_GUARD_MS) << what;
}

void truncations(const std::vector<std::uint8_t>& f, const char* name, ttfexercise::Scratch& s) {
    std::vector<std::uint64_t> cuts = {0, 4, 11, 12, 13, 12 + 16 * (std::uint64_t(f[5]) / 2)};
    for (const Table& t : tables(f))
        for (std::uint64_t c : {t.off, t.off + 1, t.off + t.len / 2, t.off + t.len - 1, t.off + t.len})
            cuts.push_back(c);
    for (std::uint64_t c : cuts) {
        if (c > f.size()) continue;
        run(std::vector<std::uint8_t>(f.begin(), f.begin() + std::int64_t(c)),
            std::string(name) + " cut at " + std::to_string(c), s);
    }
}

void mutations(const std::vector<std::uint8_t>& f, const char* name, int per_table, ttfexercise::Scratch& s) {
    static const std::uint32_t values[] = {0, 1, 2, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
    Rng rng{std::uint64_t(f.size()) * 31 + std::uint64_t(name[0])};
    for (const Table& t : tables(f)) {
        if (t.tag != "cmap" && t.tag != "loca" && t.tag != "glyf" && t.tag != "kern" && t.tag != "GPOS" &&
            t.tag != "GSUB" && t.tag != "GDEF" && t.tag != "head" && t.tag != "hhea" && t.tag != "maxp")
            continue;
        std::uint64_t len =
            std::min<std::uint64_t>(t.len, f.size() - std::min<std::uint64_t>(t.off, f.size()));
        if (len < 4) continue;
        for (int k = 0; k < per_table; ++k) {
            auto m = f;
            // Half near the table's start, where its counts and offsets lie.
            std::uint64_t span = (k % 2 == 0) ? std::min<std::uint64_t>(len, 96) : len;
            std::uint64_t at = t.off + (rng.next() % (span - 3));
            std::uint32_t v = (k % 3 == 2) ? rng.next() : values[rng.next() % 7];
            if (k % 4 == 3)
                put32(m, at, v | (rng.next() & 1 ? 0xFFFF0000u : 0));
            else
                put16(m, at, v & 0xFFFF);
            // glyf: also hit the header of a glyph (contour count, first end
            // point, instruction length, component flags).
            if (t.tag == "glyf" && k % 5 == 0) {
                std::uint64_t g = t.off + (rng.next() % (len - 16)) / 4 * 4;
                put16(m, g, (k % 10 == 0) ? 0xFFFF : rng.next() % 40);
                put16(m, g + 10, rng.next());
                put16(m, g + 12, rng.next());
            }
            run(m, std::string(name) + " " + t.tag + " mutation " + std::to_string(k), s);
        }
    }
}

} // namespace

TEST(TtfCorpus, TruncatedFonts) {
    ttfexercise::Scratch s;
    for (const char* name : {"glyphs.ttf", "kern.ttf", "cmap4.ttf", "cmap12.ttf", "cbdt.ttf"})
        truncations(read_file(fixture(name)), name, s);
    truncations(read_file(dejavu("DejaVuSans.ttf")), "DejaVuSans.ttf", s);
}

TEST(TtfCorpus, MutatedFixtureFonts) {
    ttfexercise::Scratch s;
    for (const char* name :
         {"glyphs.ttf", "kern.ttf", "cmap4.ttf", "cmap12.ttf", "cmap6.ttf", "cmap0.ttf",
          "gpos_many_subtables.ttf", "short_loca.ttf", "gsub_arabic.ttf", "gsub_endless.ttf"})
        mutations(read_file(fixture(name)), name, 40, s);
}

TEST(TtfCorpus, MutatedRealFont) {
    ttfexercise::Scratch s;
    mutations(read_file(dejavu("DejaVuSansMono.ttf")), "DejaVuSansMono.ttf", 12, s);
}
