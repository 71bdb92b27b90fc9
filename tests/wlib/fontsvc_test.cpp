// The host's kernel font service: the record's form, the capacity rule,
// synthetic mode, and the real faces' scaling against FreeType's own
// unscaled numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "abi/errors.h"
#include "host/fontsvc.h"
#include "host/gateway.h"
#include "host/host.h"
#include "host/scenario.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"

#ifdef WLIB_TEST_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// One reply of the glyph call, split up. The six header words fill 48 bytes: h[0] is the width,
// h[1] the height, h[3] the top above the baseline, h[4] the advance in 1/64 pixel and h[5] the
// number of coverage bytes that follow.
struct Answer {
    i64 result;
    u64 h[6];
    std::vector<std::uint8_t> cov;
};

// Sixteen spare bytes follow the capacity. They hold the 0xEE guard checked below and keep the
// header copy inside the buffer when cap is under 48, as with 47.
Answer glyph(u64 font, u64 size, u64 code, u64 cap = 48 + 65536) {
    std::vector<std::uint8_t> buf(cap + 16, 0xEE);
    Answer a{};
    a.result = kcall::call(1801, font, size, code, kcall::ptr(buf.data()), cap);
    std::memcpy(a.h, buf.data(), sizeof a.h);
    // An error or a blank glyph leaves cov empty, as neither has a result above 48.
    if (a.result > 48) a.cov.assign(buf.begin() + 48, buf.begin() + a.result);
    EXPECT_EQ(0xEE, buf[cap]); // never past the capacity
    return a;
}

TEST(FontService, SyntheticRecords) {
    host::fontsvc::set_synthetic(true);
    Answer a = glyph(0, 16, 'a');
    ASSERT_EQ(48 + 8 * 12, a.result);
    EXPECT_EQ(8u, a.h[0]);
    EXPECT_EQ(12u, a.h[1]);
    EXPECT_EQ(1, i64(a.h[2]));
    EXPECT_EQ(12, i64(a.h[3]));
    // 640 / 64 is 10 pixels at size 16; at size 12 the same proportion gives 480, or 7.5 pixels.
    EXPECT_EQ(640, i64(a.h[4]));
    EXPECT_EQ(96u, a.h[5]);
    EXPECT_EQ(host::fontsvc::SYNTH_FRAME, a.cov[0]);
    // Rows are 8 bytes wide, so this is row 1, column 1, just inside the frame.
    EXPECT_EQ(255, a.cov[8 + 1]);
    Answer space = glyph(0, 16, ' ');
    // A space is a header alone, yet it still carries an advance.
    EXPECT_EQ(48, space.result);
    EXPECT_EQ(640, i64(space.h[4]));
    EXPECT_EQ(480, i64(glyph(1, 12, '0').h[4]));
    // Font 2 answers 0xE123 with a square of the asked size but has no letters, and font 0 in turn
    // lacks 0xE000.
    EXPECT_EQ(48 + 20 * 20, glyph(2, 20, 0xE123).result);
    EXPECT_EQ(kabi::E_NOENT, glyph(2, 20, 'a').result);
    EXPECT_EQ(kabi::E_NOENT, glyph(0, 20, 0xE000).result);
    // Kerning is in 1/64 pixel as well: -64 moves the V one pixel left. A pair without kerning
    // gives 0, not an error.
    EXPECT_EQ(-64, kcall::call(1802, 0, 16, 'A', 'V', 0));
    EXPECT_EQ(0, kcall::call(1802, 0, 16, 'A', 'B', 0));
}

TEST(FontService, CapacityAndArguments) {
    host::fontsvc::set_synthetic(true);
    // 48 + 8 * 12 = 144 bytes: a byte less is refused and nothing written.
    EXPECT_EQ(144, glyph(0, 16, 'a', 144).result);
    Answer tight = glyph(0, 16, 'a', 143);
    EXPECT_EQ(kabi::E_TOOBIG, tight.result);
    // The guard pattern still in the first header word shows that the size is checked before
    // anything is written.
    EXPECT_EQ(0xEEEEEEEEEEEEEEEEull, tight.h[0]);
    EXPECT_EQ(kabi::E_TOOBIG, glyph(0, 16, 'a', 47).result);
    // Larger than the record allows (257 rows).
    EXPECT_EQ(kabi::E_TOOBIG, glyph(2, 257, 0xE000).result);
    // One bad argument at a time: a font past 2, size 0, code 0, and the first value beyond the
    // Unicode range.
    EXPECT_EQ(kabi::E_INVAL, glyph(3, 16, 'a').result);
    EXPECT_EQ(kabi::E_INVAL, glyph(0, 0, 'a').result);
    EXPECT_EQ(kabi::E_INVAL, glyph(0, 16, 0).result);
    EXPECT_EQ(kabi::E_INVAL, glyph(0, 16, 0x110000).result);
    EXPECT_EQ(kabi::E_FAULT, kcall::call(1801, 0, 16, 'a', 0, 4096));
}

TEST(FontService, ScenarioSwitch) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("t", "fonts synthetic\n", &err)) << err;
    EXPECT_TRUE(host::fontsvc::synthetic());
    // An unknown word fails the load.
    EXPECT_FALSE(host::scenario::load_text("t", "fonts loud\n", &err));
    if (host::fontsvc::real_available()) {
        ASSERT_TRUE(host::scenario::load_text("t", "fonts real\n", &err)) << err;
        EXPECT_FALSE(host::fontsvc::synthetic());
    }
}

#ifdef WLIB_TEST_FREETYPE
// The real faces answer advances and kerning in 26.6 pixels: the font's own
// units scaled by size * 64 / units per em.
TEST(FontService, RealFacesScaleTo26Dot6) {
    std::string root = std::string(TEST_DEMO_ROOT);
    if (!host::fontsvc::real_available()) GTEST_SKIP() << "host built without FreeType";
    if (!std::filesystem::exists(root + "/lib/sans.ttf"))
        GTEST_SKIP() << "no fonts linked (scripts/link-fonts)";
    lx::set_root(root.c_str());
    host::set_root(root.c_str()); // where the font service reads its faces
    host::fontsvc::set_synthetic(false);

    // A second FreeType instance opens the same face file as an independent reference for the
    // service's numbers.
    FT_Library lib;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    FT_Face face;
    ASSERT_EQ(0, FT_New_Face(lib, (root + "/lib/sans.ttf").c_str(), 0, &face));
    const double em = face->units_per_EM;
    for (u64 size : {11, 15, 30, 45, 60}) {
        for (u64 code : {u64('A'), u64('g'), u64('W'), u64('0'), u64(0xC5)}) {
            Answer a = glyph(0, size, code);
            ASSERT_GT(a.result, 48) << size << " " << code;
            // Without scaling the metrics stay in font units, so no pixel size has to be set. For
            // example, 1366 units at 2048 per em and size 15 are 1366 * 15 * 64 / 2048 = 640.3,
            // and an answer of 640 passes.
            ASSERT_EQ(0, FT_Load_Char(face, code, FT_LOAD_NO_SCALE));
            double want = double(face->glyph->metrics.horiAdvance) * double(size) * 64.0 / em;
            EXPECT_NEAR(want, double(i64(a.h[4])), 1.0) << size << " " << code;
            // The bitmap's top sits near the outline's top in pixels.
            double top = double(face->glyph->metrics.horiBearingY) * double(size) / em;
            // The tolerance is wider here because the record's top is in whole pixels.
            EXPECT_NEAR(top, double(i64(a.h[3])), 1.5) << size << " " << code;
            EXPECT_EQ(a.h[0] * a.h[1], a.h[5]);
        }
        FT_Vector k;
        FT_UInt l = FT_Get_Char_Index(face, 'A'), r = FT_Get_Char_Index(face, 'V');
        ASSERT_EQ(0, FT_Get_Kerning(face, l, r, FT_KERNING_UNSCALED, &k));
        // The face must really kern this pair, or comparing 0 with 0 would prove nothing.
        ASSERT_LT(k.x, 0);
        double want = double(k.x) * double(size) * 64.0 / em;
        EXPECT_NEAR(want, double(kcall::call(1802, 0, size, 'A', 'V', 0)), 1.0) << size;
    }
    // A code point the face lacks is an error, not a box.
    EXPECT_EQ(kabi::E_NOENT, glyph(0, 15, 0x10FFFD).result);
    // The face goes first, as closing the library destroys any face still open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
#endif

} // namespace
