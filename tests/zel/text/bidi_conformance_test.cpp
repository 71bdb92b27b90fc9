// The bidirectional algorithm against the Unicode conformance files, driven
// below the shaping entry so that left-to-right-only texts are tested too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/rt.h"
#include "unicode_files.h"
#include "zel/text/shape.h"

namespace {

// Owns the Unicode table and the work buffers for a whole test and reuses them for each case; line
// and map hold the results of the latest run only. The destructor frees both allocations, so an
// instance must not be copied.
struct Bidi {
    shape::UnicodeTable* table = shape::unicode_table_create();
    // Either allocation can come back null, so the tests assert table and buf before the first
    // run.
    shape::BidiBuffers* buf = static_cast<shape::BidiBuffers*>(rt::mem_alloc(sizeof(shape::BidiBuffers)));
    shape::BidiWork work{};
    std::uint8_t line[shape::BIDI_MAX_CHARS];
    std::uint32_t map[shape::BIDI_MAX_CHARS];

    ~Bidi() {
        shape::unicode_table_free(table);
        // The size handed back has to be the one given to mem_alloc.
        rt::mem_free(buf, sizeof(shape::BidiBuffers));
    }
    // Resolves the text as one line; direction as the text style has it.
    void run(const std::vector<std::uint32_t>& cps, int direction) {
        // The order is fixed: binding sets up work, resolving fills the levels, the line step
        // writes line, and the visual order is computed from line. The caller must keep the text
        // within BIDI_MAX_CHARS, the length of line and map.
        shape::bidi_work_bind(&work, table, cps.data(), cps.size(), buf);
        shape::bidi_resolve(&work, direction);
        shape::bidi_line_levels(&work, 0, cps.size(), line);
        shape::bidi_visual_order(line, cps.size(), map);
    }
    // Looks at the initial classes, because resolving changes the working ones.
    bool removed(std::size_t i) const { return shape::is_removed_by_x9(buf->initial_classes[i]); }
    // Levels with "x" for removed characters, and the visual order without them.
    std::string levels_text(std::size_t n) const {
        // For 'a', a soft hyphen and a Hebrew letter in a left-to-right paragraph this gives "0 x
        // 1", the notation of the conformance files.
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            if (i) s += ' ';
            s += removed(i) ? std::string("x") : std::to_string(line[i]);
        }
        return s;
    }
    std::string order_text(std::size_t n) const {
        std::string s;
        for (std::size_t v = 0; v < n; ++v) {
            // map goes from visual position to logical index, so the removal test needs map[v],
            // not v. The text "0 x 1" above gives the order "0 2".
            if (removed(map[v])) continue;
            // Tests the string rather than v, because the leftmost characters may be removed ones
            // and must not leave a leading space.
            if (!s.empty()) s += ' ';
            s += std::to_string(map[v]);
        }
        return s;
    }
};

// Joins the tokens with single spaces, so that expected fields can be compared as strings whatever
// spacing the file uses; a blank field becomes an empty string.
std::string normalise(const std::string& s) {
    std::istringstream in(s);
    std::string tok, out;
    while (in >> tok)
        out += (out.empty() ? "" : " ") + tok;
    return out;
}

// One code point of each class; none of them is a bracket.
std::uint32_t sample_of(const std::string& cls) {
    // Parallel to cps below, and in the numeric order of the classes in shape, which BidiTestFile
    // checks.
    static const char* names[] = {"L",   "R",   "AL",  "EN",  "ES",  "ET",  "AN",  "CS",
                                  "NSM", "BN",  "B",   "S",   "WS",  "ON",  "LRE", "LRO",
                                  "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};
    static const std::uint32_t cps[] = {0x61,   0x5D0,  0x627,  0x30,   0x2B,   0x24,   0x660,  0x2C,
                                        0x300,  0xAD,   0x2029, 0x09,   0x20,   0x21,   0x202A, 0x202D,
                                        0x202B, 0x202E, 0x202C, 0x2066, 0x2067, 0x2068, 0x2069};
    for (std::size_t i = 0; i < 23; ++i)
        if (cls == names[i]) return cps[i];
    // Lies outside the Unicode range, so it cannot be mistaken for a sample.
    return 0xFFFFFFFF;
}

TEST(BidiConformance, BidiTestFile) {
    std::ifstream in;
    ASSERT_TRUE(unifiles::open("BidiTest.txt", in)) << unifiles::absent("BidiTest.txt");
    Bidi b;
    ASSERT_TRUE(b.table && b.buf);
    // The samples really have the classes they stand for.
    const char* names[] = {"L",  "R",  "AL",  "EN",  "ES",  "ET",  "AN",  "CS",  "NSM", "BN",  "B",  "S",
                           "WS", "ON", "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};
    // The position in the list must equal the number bidi_class returns, so reordering either one
    // stops the test here.
    for (int c = 0; c < 23; ++c)
        ASSERT_EQ(shape::bidi_class(b.table, sample_of(names[c])), c) << names[c];

    std::size_t passed = 0, failed = 0, skipped = 0;
    // levels and order carry over between lines: each @Levels or @Reorder line holds for all data
    // lines after it until the next one replaces it.
    std::string levels, order, line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("@Levels:", 0) == 0) {
            levels = normalise(line.substr(8));
            continue;
        }
        if (line.rfind("@Reorder:", 0) == 0) {
            order = normalise(line.substr(9));
            continue;
        }
        // Other directives are passed over; this has to come after the two checks above, which
        // also start with '@'.
        if (line[0] == '@') continue;
        std::size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        std::vector<std::uint32_t> cps;
        std::istringstream cls(line.substr(0, semi));
        std::string tok;
        bool ok = true;
        while (cls >> tok) {
            std::uint32_t cp = sample_of(tok);
            // An unknown class spoils the whole line, which is then counted as skipped once for
            // each direction it asks for.
            if (cp == 0xFFFFFFFF) ok = false;
            cps.push_back(cp);
        }
        // The number after the semicolon is a hexadecimal bit set: "L R; 7" asks for all three
        // directions, so that one line makes three cases.
        int bits = std::stoi(line.substr(semi + 1), nullptr, 16);
        // The file's bits: 1 automatic, 2 left-to-right, 4 right-to-left;
        // the style's directions: 0 automatic, 1 left-to-right, 2 right-to-left.
        const int file_bit[] = {1, 2, 4};
        for (int d = 0; d < 3; ++d) {
            if (!(bits & file_bit[d])) continue;
            if (!ok || cps.size() > shape::BIDI_MAX_CHARS) {
                ++skipped;
                continue;
            }
            b.run(cps, d);
            if (b.levels_text(cps.size()) == levels && b.order_text(cps.size()) == order) {
                ++passed;
            } else {
                // Every failure is counted but only the first ten are printed in detail; the check
                // on failed at the end covers the rest.
                if (++failed <= 10)
                    ADD_FAILURE() << line << " dir " << d << ": levels " << b.levels_text(cps.size())
                                  << " want " << levels << "; order " << b.order_text(cps.size()) << " want "
                                  << order;
            }
        }
    }
    std::printf("bidi-test: %zu passed, %zu failed, %zu skipped\n", passed, failed, skipped);
    EXPECT_EQ(failed, 0u);
    // Keeps a file with no usable data lines from passing as a success.
    EXPECT_GT(passed, 0u);
}

TEST(BidiConformance, BidiCharacterTestFile) {
    std::ifstream in;
    ASSERT_TRUE(unifiles::open("BidiCharacterTest.txt", in)) << unifiles::absent("BidiCharacterTest.txt");
    Bidi b;
    ASSERT_TRUE(b.table && b.buf);
    std::size_t passed = 0, failed = 0, skipped = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The fields used are the code points in hex, the direction asked for, the resolved
        // paragraph level, the levels and the visual order.
        std::vector<std::string> f;
        std::size_t at = 0;
        for (;;) {
            std::size_t semi = line.find(';', at);
            // Empty fields are kept, so positions stay fixed, and the text after the last
            // semicolon becomes the final field.
            f.push_back(line.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
            if (semi == std::string::npos) break;
            at = semi + 1;
        }
        if (f.size() < 5) continue;
        std::vector<std::uint32_t> cps;
        std::istringstream hex(f[0]);
        std::string tok;
        while (hex >> tok)
            cps.push_back(std::uint32_t(std::stoul(tok, nullptr, 16)));
        // An empty text has no first character, and the para_rtl[0] check below needs one; the
        // upper limit protects the arrays in Bidi.
        if (cps.empty() || cps.size() > shape::BIDI_MAX_CHARS) {
            ++skipped;
            continue;
        }
        // The file's directions: 0 left-to-right, 1 right-to-left, 2 automatic.
        const int style_dir[] = {1, 2, 0};
        int d = std::stoi(f[1]);
        b.run(cps, style_dir[d]);
        int para = std::stoi(f[2]);
        // para_rtl is kept per character; the first entry is compared with the file's paragraph
        // level, 0 for left-to-right and 1 for right-to-left.
        if (b.buf->para_rtl[0] == para && b.levels_text(cps.size()) == normalise(f[3]) &&
            b.order_text(cps.size()) == normalise(f[4])) {
            ++passed;
        } else if (++failed <= 10) {
            ADD_FAILURE() << line << ": para " << int(b.buf->para_rtl[0]) << " levels "
                          << b.levels_text(cps.size()) << " order " << b.order_text(cps.size());
        }
    }
    std::printf("bidi-character-test: %zu passed, %zu failed, %zu skipped\n", passed, failed, skipped);
    EXPECT_EQ(failed, 0u);
    EXPECT_GT(passed, 0u);
}

} // namespace
