// The GSUB reader and the Arabic shaping driver: the plan and substitutions
// on crafted fixture fonts (tools/make_test_fonts.py), the work budgets
// against fonts that would make shaping endless, the presentation-form
// fallback, and Arabic words on two real faces against HarfBuzz.
#include <gtest/gtest.h>

#include <hb.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../../support/hb_shaped.h"
#include "../../support/time_limit.h"
#include "../draw/draw_fixture.h"
#include "runtime/rt.h"
#include "sys/utf8.h"
#include "ttf_util.h"
#include "zel/draw/painter.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"

namespace {

using ttftest::fixture;
using ttftest::Font;
using ttftest::read_file;

// Glyphs of the fixture fonts (tools/make_test_fonts.py).
constexpr std::uint32_t G_ALEF = 1, G_BEH = 2, G_LAM = 3, G_FATHA = 4, G_MEEM = 5, G_LAM_ALEF = 6,
                        G_BEH_INIT = 7, G_BEH_MEDI = 9, G_ALEF_REQ = 11;
constexpr std::uint32_t ALEF = 0x627, BEH = 0x628, LAM = 0x644, MEEM = 0x645, YEH = 0x64A, FATHA = 0x64E;

const char* const KACST = "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf";

struct Plan {
    Font font;
    shape::GsubPlan plan{};
    bool planned;
    explicit Plan(const char* name) : font(read_file(fixture(name))) {
        EXPECT_TRUE(font.opened) << name;
        planned = shape::gsub_plan_build(&font.face, &plan);
    }
    // The position of a lookup index in the plan, or -1.
    std::int64_t at(std::uint16_t lookup) const {
        for (std::uint64_t k = 0; k < plan.count; ++k)
            if (plan.lookups[k] == lookup) return std::int64_t(k);
        return -1;
    }
};

TEST(GsubPlan, LastArabScriptFeaturesMasksAndTypes) {
    Plan p("gsub_arabic.ttf");
    ASSERT_TRUE(p.planned);
    EXPECT_TRUE(shape::gsub_ready(&p.plan));
    // Lookup 3 sits under 'ccmp' and is not planned; 6 comes in through the
    // required feature, whatever its tag.
    ASSERT_EQ(shape::gsub_lookup_count(&p.plan), 7u);
    const std::uint16_t lookups[] = {0, 1, 2, 4, 5, 6, 7};
    const std::uint32_t masks[] = {4, 20, 16, 2, 8, 64, 32};
    const std::uint32_t types[] = {1, 1, 4, 0, 1, 1, 4}; // lookup 4: an extension of an extension
    for (std::uint64_t k = 0; k < 7; ++k) {
        EXPECT_EQ(p.plan.lookups[k], lookups[k]);
        EXPECT_EQ(shape::gsub_lookup_mask(&p.plan, k), masks[k]) << k;
        EXPECT_EQ(shape::gsub_lookup_type(&p.font.face, &p.plan, k), types[k]) << k;
    }
    EXPECT_TRUE(shape::gsub_ignores_marks(&p.font.face, &p.plan, std::uint64_t(p.at(2))));
    EXPECT_FALSE(shape::gsub_ignores_marks(&p.font.face, &p.plan, std::uint64_t(p.at(7))));
    EXPECT_TRUE(shape::gsub_is_mark(&p.font.face, &p.plan, G_FATHA));
    EXPECT_FALSE(shape::gsub_is_mark(&p.font.face, &p.plan, G_ALEF));
}

TEST(GsubPlan, SingleSubstitutions) {
    Plan p("gsub_arabic.ttf");
    const ttf::FontFace* f = &p.font.face;
    // Format 1 with delta 0xFFFF maps glyph 5 to 4.
    EXPECT_EQ(shape::gsub_single(f, &p.plan, std::uint64_t(p.at(0)), G_MEEM), G_FATHA);
    EXPECT_EQ(shape::gsub_single(f, &p.plan, std::uint64_t(p.at(0)), G_BEH), G_BEH);
    EXPECT_EQ(shape::gsub_single(f, &p.plan, std::uint64_t(p.at(1)), G_BEH), G_BEH_INIT);
    // Through an extension; an extension of an extension does nothing.
    EXPECT_EQ(shape::gsub_single(f, &p.plan, std::uint64_t(p.at(5)), G_BEH), G_BEH_MEDI);
    EXPECT_EQ(shape::gsub_single(f, &p.plan, std::uint64_t(p.at(4)), G_BEH), G_BEH);
    // A fallback face's glyph is never covered.
    EXPECT_EQ(shape::gsub_single(f, &p.plan, std::uint64_t(p.at(1)), 0x01000000u | G_BEH),
              0x01000000u | G_BEH);
}

TEST(GsubPlan, Ligatures) {
    Plan p("gsub_arabic.ttf");
    const ttf::FontFace* f = &p.font.face;
    const std::uint64_t ignoring = std::uint64_t(p.at(2)), strict = std::uint64_t(p.at(7));
    struct Case {
        std::vector<std::uint32_t> glyphs;
        std::vector<std::uint8_t> consumed;
        std::uint64_t lookup;
        std::uint32_t want;
        std::vector<std::uint32_t> parts;
    };
    std::vector<std::uint32_t> lam_alefs(18, G_ALEF);
    lam_alefs[0] = G_LAM;
    const Case cases[] = {
        {{G_LAM, G_ALEF}, {0, 0}, strict, G_LAM_ALEF, {1}},
        // A mark between the components: skipped only when the lookup ignores marks.
        {{G_LAM, G_FATHA, G_ALEF}, {0, 0, 0}, ignoring, G_LAM_ALEF, {2}},
        {{G_LAM, G_FATHA, G_ALEF}, {0, 0, 0}, strict, 0, {}},
        // A consumed position is stepped over.
        {{G_LAM, G_BEH, G_ALEF}, {0, 1, 0}, strict, G_LAM_ALEF, {2}},
        {{G_LAM}, {0}, strict, 0, {}},
        // The 18-component ligature listed first is never formed.
        {lam_alefs, std::vector<std::uint8_t>(18, 0), ignoring, G_LAM_ALEF, {1}},
    };
    for (const Case& c : cases) {
        std::uint32_t out[shape::LIGATURE_MAX_PARTS] = {};
        std::uint64_t n = 99;
        EXPECT_EQ(shape::gsub_ligature(f, &p.plan, c.lookup, c.glyphs.data(), c.consumed.data(),
                                       c.glyphs.size(), 0, out, shape::LIGATURE_MAX_PARTS, &n),
                  c.want);
        EXPECT_EQ(std::vector<std::uint32_t>(out, out + n), c.parts);
    }
}

TEST(GsubPlan, FacesWithoutPlans) {
    // No GSUB, and a GSUB without the Arabic script.
    for (const char* name : {"arabic_forms.ttf", "kern.ttf"}) {
        Plan p(name);
        EXPECT_FALSE(p.planned) << name;
        EXPECT_EQ(shape::gsub_lookup_count(&p.plan), 0u);
    }
    Plan many("gsub_many_lookups.ttf");
    ASSERT_EQ(shape::gsub_lookup_count(&many.plan), shape::GSUB_MAX_LOOKUPS);
    // Listed from 49 down: the first 48 met are kept, 1 and 0 are dropped.
    EXPECT_EQ(many.plan.lookups[0], 2);
    EXPECT_EQ(many.plan.lookups[47], 49);
}

// The font reads of one plan of the face: a rebuild reads what the first
// build did.
std::uint64_t plan_reads(Plan& p) {
    const std::uint64_t before = ttf::reads();
    shape::gsub_plan_build(&p.font.face, &p.plan);
    return ttf::reads() - before;
}

// A font that lists one feature 60,000 times, whose lookup index array
// claims 65,535 entries over the rest of the file, is planned within the
// plan's read budgets, where every record read costs a few reads of its
// fields; uncapped, it took some four billion.
TEST(GsubBudget, FeatureFloodIsPlannedOnce) {
    constexpr std::uint64_t READS_PER_STEP = 8;
    constexpr std::uint64_t BUDGETS =
        shape::GSUB_MAX_LANGSYS_READS + shape::GSUB_MAX_LOOKUP_READS + shape::GSUB_FILTER_MAX_READS;
    Plan p("gsub_feature_flood.ttf");
    EXPECT_TRUE(p.planned);
    ASSERT_GE(shape::gsub_lookup_count(&p.plan), 1u);
    EXPECT_EQ(p.plan.lookups[0], 0);
    EXPECT_EQ(shape::gsub_lookup_mask(&p.plan, 0), shape::FEATURE_RLIG);
    const std::uint64_t reads = plan_reads(p);
    EXPECT_TRUE(shape::gsub_ready(&p.plan));
    EXPECT_LE(reads, READS_PER_STEP * BUDGETS);
}

// 3,900 subtables over one coverage range of 4,094 glyphs: the glyph filter
// is set a word at a time, as its read budget counts (a read for every 64
// glyphs), not glyph by glyph, which took 16 million steps a plan. The
// range wraps round the filter's 4,096 bits and leaves exactly the two
// below its start clear.
TEST(GsubBudget, WideCoverageRangesIndexedAWordAtATime) {
    Plan p("gsub_wide_ranges.ttf");
    ASSERT_TRUE(p.planned);
    const std::uint64_t before = shape::gsub_filter_words();
    shape::gsub_plan_build(&p.font.face, &p.plan);
    const std::uint64_t words = shape::gsub_filter_words() - before;
    // A range's words are the multiples of 64 it holds, as charged, plus
    // at most one it starts in.
    EXPECT_LE(words, 2 * shape::GSUB_FILTER_MAX_READS);
    EXPECT_GE(words, 3900u * (4094u / 64));
    std::uint32_t miss = 0;
    const std::uint64_t* bits = shape::gsub_filter(&p.font.face, &p.plan, 0, &miss);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(miss, 3900u);
    for (std::uint32_t g : {0u, 63u, 64u, 97u, 100u, 127u, 128u, 4095u, 4193u})
        EXPECT_TRUE(shape::gsub_filter_has(bits, g)) << g;
    for (std::uint32_t g : {98u, 99u, 4194u, 4195u})
        EXPECT_FALSE(shape::gsub_filter_has(bits, g)) << g;
}

// A contextual lookup of 30,000 subtables, never run by the shaper, comes
// first in the plan: its coverage is not indexed, so the read budget is
// left for the plain substitution after it, which keeps its filter.
TEST(GsubBudget, LookupsNeverRunAreNotIndexed) {
    Plan p("gsub_context_flood.ttf");
    ASSERT_TRUE(p.planned);
    ASSERT_EQ(p.plan.count, 2u);
    std::uint32_t miss = 0;
    EXPECT_EQ(shape::gsub_filter(&p.font.face, &p.plan, 0, &miss), nullptr);
    const std::uint64_t* bits = shape::gsub_filter(&p.font.face, &p.plan, 1, &miss);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(miss, 1u);
    EXPECT_TRUE(shape::gsub_filter_has(bits, G_BEH));
    EXPECT_FALSE(shape::gsub_filter_has(bits, G_ALEF));
    EXPECT_EQ(shape::gsub_single(&p.font.face, &p.plan, 1, G_BEH, nullptr), G_BEH_INIT);
}

// Shaping the driver's arrays for a run of code points.
struct Driver {
    shape::UnicodeTable* table = shape::unicode_table_create();
    std::vector<std::uint32_t> glyphs;
    std::vector<std::uint8_t> consumed, forms;
    ~Driver() { shape::unicode_table_free(table); }
    void run(ttf::FontFace* face, const shape::GsubPlan* plan, const std::vector<std::uint32_t>& cps,
             int direction = shape::DIRECTION_AUTO) {
        auto* buf = static_cast<shape::BidiBuffers*>(rt::mem_alloc(sizeof(shape::BidiBuffers)));
        shape::BidiWork w{};
        shape::bidi_work_bind(&w, table, cps.data(), cps.size(), buf);
        shape::bidi_resolve(&w, direction);
        glyphs.assign(cps.size(), 0);
        consumed.assign(cps.size(), 0);
        forms.assign(cps.size(), 0);
        std::uint32_t parts[shape::LIGATURE_MAX_PARTS];
        shape::map_glyphs(table, face, plan, true, cps.data(), buf->initial_classes, buf->levels, cps.size(),
                          glyphs.data(), consumed.data(), forms.data(), parts);
        rt::mem_free(buf, sizeof(shape::BidiBuffers));
    }
};

// 30,000 subtables of 30,000 ligatures each: one shaped text stops after its
// budget of steps, each a few font reads, so the later lookup never runs
// and shaping ends at once; uncapped, a text took billions of reads.
TEST(GsubBudget, EndlessLigatureLookupStops) {
    constexpr std::uint64_t READS_PER_STEP = 8;
    Plan p("gsub_endless.ttf");
    ASSERT_EQ(shape::gsub_lookup_count(&p.plan), 2u);
    Driver d;
    const std::vector<std::uint32_t> behs(shape::SHAPE_MAX_CHARS, BEH);
    const std::uint64_t before = ttf::reads();
    const double ms = testsupport::time_ms([&] { d.run(&p.font.face, &p.plan, behs); });
    const std::uint64_t reads = ttf::reads() - before;
    EXPECT_LE(reads, READS_PER_STEP * shape::gsub_budget(behs.size()));
    EXPECT_LT(ms, testsupport::HANG_GUARD_MS);
    EXPECT_EQ(d.glyphs[0], G_BEH);
    EXPECT_EQ(d.glyphs.back(), G_BEH);
    // Without the crafted lookup the same text takes the substitution.
    shape::GsubPlan only = p.plan;
    only.count = 1;
    only.lookups[0] = 1;
    only.masks[0] = shape::FEATURE_RLIG;
    d.run(&p.font.face, &only, behs);
    EXPECT_EQ(d.glyphs.back(), G_BEH_INIT);
}

// The budget grows with the text: one letter may not spend the 20,001 steps
// of a ligature set crafted to be long, so the plain lookup after it never
// runs; without that lookup in the way the letter takes the substitution.
TEST(GsubBudget, ShortTextSpendsAShortBudget) {
    Plan p("gsub_long_set.ttf");
    ASSERT_EQ(shape::gsub_lookup_count(&p.plan), 2u);
    EXPECT_EQ(shape::gsub_budget(1), shape::GSUB_TEXT_STEPS + shape::GSUB_STEPS_PER_CHAR);
    EXPECT_EQ(shape::gsub_budget(~std::uint64_t(0)), shape::GSUB_MAX_STEPS);
    Driver d;
    for (std::uint64_t n : {std::uint64_t(1), std::uint64_t(200)}) {
        ASSERT_LT(shape::gsub_budget(n), 20001u);
        d.run(&p.font.face, &p.plan, std::vector<std::uint32_t>(n, BEH));
        EXPECT_EQ(d.glyphs[0], G_BEH) << n;
    }
    shape::GsubPlan only = p.plan;
    only.count = 1;
    only.lookups[0] = 1;
    only.masks[0] = shape::FEATURE_RLIG;
    d.run(&p.font.face, &only, {BEH});
    EXPECT_EQ(d.glyphs[0], G_BEH_INIT);
}

TEST(ArabicJoining, Forms) {
    Driver d;
    struct Case {
        std::vector<std::uint32_t> cps;
        std::vector<int> forms;
    };
    const Case cases[] = {
        {{BEH, BEH, BEH}, {2, 3, 1}},
        {{BEH}, {0}},
        // An alef cannot join forward: the beh after it starts a new join.
        {{ALEF, BEH}, {0, 0}},
        {{ALEF, BEH, BEH}, {0, 2, 1}},
        // A fatha between two letters is transparent and keeps 254.
        {{BEH, FATHA, BEH}, {2, 254, 1}},
        // Latin and Hebrew do not take part.
        {{'a', BEH, 'b'}, {255, 0, 255}},
        {{LAM, 0x200D}, {2, 255}}, // a zero width joiner joins
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> classes(c.cps.size()), forms(c.cps.size());
        for (std::size_t i = 0; i < c.cps.size(); ++i)
            classes[i] = shape::bidi_class(d.table, c.cps[i]);
        shape::joining_forms(d.table, c.cps.data(), classes.data(), c.cps.size(), forms.data());
        EXPECT_EQ(std::vector<int>(forms.begin(), forms.end()), c.forms);
    }
}

TEST(ArabicJoining, GsubPathAppliesLookupsByForm) {
    Plan p("gsub_arabic.ttf");
    Driver d;
    // Initial beh (lookups 1), final alef after lam folded into lam-alef by
    // the ligature that ignores the fatha between them.
    d.run(&p.font.face, &p.plan, {BEH, LAM, FATHA, ALEF});
    EXPECT_EQ(d.glyphs, (std::vector<std::uint32_t>{G_BEH_INIT, G_LAM_ALEF, G_FATHA, G_ALEF}));
    EXPECT_EQ(d.consumed, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    // A lone alef takes the required feature; medial beh goes through the extension.
    d.run(&p.font.face, &p.plan, {ALEF});
    EXPECT_EQ(d.glyphs[0], G_ALEF_REQ);
    // Lookup 1 is also asked for by rlig, so it takes every form, before
    // the medial lookup.
    d.run(&p.font.face, &p.plan, {MEEM, BEH, BEH});
    EXPECT_EQ(d.glyphs, (std::vector<std::uint32_t>{G_FATHA, G_BEH_INIT, G_BEH_INIT}));
    // No AL character: nothing is substituted, even on a right-to-left line.
    d.run(&p.font.face, &p.plan, {0x5D0, 0x5D1}, shape::DIRECTION_RTL);
    EXPECT_EQ(d.glyphs, (std::vector<std::uint32_t>{0, 0}));
}

TEST(ArabicJoining, PresentationFormFallback) {
    Font f(read_file(fixture("arabic_forms.ttf")));
    shape::GsubPlan plan{};
    EXPECT_FALSE(shape::gsub_plan_build(&f.face, &plan));
    Driver d;
    auto g = [&](std::uint32_t cp) { return ttf::glyph_index(&f.face, cp); };
    struct Case {
        std::vector<std::uint32_t> cps;
        std::vector<std::uint32_t> glyphs; // code points whose glyphs are expected
        std::vector<std::uint8_t> consumed;
    };
    const Case cases[] = {
        // Initial lam and final alef: the isolated lam-alef ligature.
        {{LAM, ALEF}, {0xFEFB, ALEF}, {0, 1}},
        // Medial lam: the final ligature.
        {{BEH, LAM, ALEF}, {0xFE91, 0xFEFC, ALEF}, {0, 0, 1}},
        // Beh between behs is medial; a lone beh keeps its nominal glyph.
        {{BEH, BEH, BEH}, {0xFE91, 0xFE92, 0xFE90}, {0, 0, 0}},
        {{BEH}, {BEH}, {0}},
        // Lam and a final meem or yeh: their ligatures.
        {{LAM, MEEM}, {0xFC42, MEEM}, {0, 1}},
        {{LAM, YEH}, {0xFC44, YEH}, {0, 1}},
        // A meem that joins on to the next letter is medial: no ligature,
        // which would break that join; each letter takes its own form.
        {{LAM, MEEM, BEH}, {0xFEDF, 0xFEE4, 0xFE90}, {0, 0, 0}},
        {{LAM, YEH, BEH}, {0xFEDF, 0xFEF4, 0xFE90}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        d.run(&f.face, &plan, c.cps);
        std::vector<std::uint32_t> want;
        for (std::uint32_t cp : c.glyphs)
            want.push_back(g(cp));
        EXPECT_EQ(d.glyphs, want);
        EXPECT_EQ(d.consumed, c.consumed);
    }
}

// ---- real faces against HarfBuzz ----

// HarfBuzz's glyphs in logical order with only the substitutions this
// driver applies: the positional forms, rlig and liga.
std::vector<std::uint32_t> harfbuzz_glyphs(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const char* off[] = {"-ccmp", "-locl", "-calt", "-clig", "-rclt", "-mset",
                         "-stch", "-kern", "-mark", "-mkmk", "-curs"};
    std::vector<hb_feature_t> features(sizeof off / sizeof *off);
    for (std::size_t i = 0; i < features.size(); ++i)
        hb_feature_from_string(off[i], -1, &features[i]);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.c_str(), int(text.size()), 0, -1);
    hb_buffer_set_direction(buf, HB_DIRECTION_RTL);
    hb_buffer_set_script(buf, HB_SCRIPT_ARABIC);
    hb_buffer_set_language(buf, hb_language_from_string("ar", -1));
    hb_shape(font, buf, features.data(), unsigned(features.size()));
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    std::vector<std::uint32_t> out;
    for (unsigned i = n; i-- > 0;)
        out.push_back(info[i].codepoint);
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

const char* const WORDS[] = {
    "سلام", "مرحبا", "العربية", "بيت",  "كتاب",  "محمد", "في",           "لا",   "الله",  "مستشفى",
    "بَيْت",  "شمس",   "قلم",     "تعلم", "لبنان", "يلعب", "السلام عليكم", "ظلال", "إسلام", "حياة",
};

class RealFaces : public ::testing::TestWithParam<const char*> {};

TEST_P(RealFaces, ArabicWordsMatchHarfBuzz) {
    Font font(read_file(GetParam()));
    ASSERT_TRUE(font.opened) << GetParam();
    font.face.loaded = 1;
    drawtest::Surface s(64, 64);
    painter::set_font(&s.p, &font.face);
    const text::TextStyle st = text::style_init(16);
    for (const char* w : WORDS) {
        const std::uint64_t n = shape::shape_text(&s.p, &st, w, std::strlen(w));
        ASSERT_GT(n, 0u) << w;
        std::vector<std::uint32_t> ours;
        for (std::uint64_t i = 0; i < n; ++i)
            if (!s.p.shaping->arena->consumed[i]) ours.push_back(s.p.shaping->arena->glyphs[i]);
        EXPECT_EQ(ours, harfbuzz_glyphs(font.bytes, w)) << w;
    }
    EXPECT_TRUE(shape::gsub_ready(&s.p.shaping->gsub_plan));
    EXPECT_GT(shape::gsub_lookup_count(&s.p.shaping->gsub_plan), 0u);
}

INSTANTIATE_TEST_SUITE_P(Gsub, RealFaces,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", KACST));

// Faces whose positional or rlig lookups are partly of kinds the engine
// does not execute (multiple and chained contextual substitutions): Amiri
// forms its initial, medial and final letters by multiple substitutions,
// Noto Naskh Arabic and Scheherazade reach lam-alef through chained
// contexts. Those forms take the presentation forms. The glyphs then differ
// from HarfBuzz's (it runs the lookups), so what is compared is what they
// do: which letters join, and whether lam-alef takes shapes of its own.
const char* const BEYOND_THE_ENGINE[] = {
    "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
    "/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf",
};

using Glyphs = std::vector<std::uint32_t>;

// The glyphs of each code point of a text (empty: it joined another's).
struct PerChar {
    std::vector<std::uint32_t> cps;
    std::vector<Glyphs> glyphs;
};

PerChar harfbuzz_per_char(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    PerChar out;
    std::vector<std::uint64_t> starts;
    const auto* b = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::uint64_t i = 0, len = 1; i < text.size(); i += len) {
        starts.push_back(i);
        out.cps.push_back(utf8::decode(b, text.size(), i, &len));
    }
    out.glyphs.resize(out.cps.size());
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.c_str(), int(text.size()), 0, -1);
    hb_buffer_set_direction(buf, HB_DIRECTION_RTL);
    hb_buffer_set_script(buf, HB_SCRIPT_ARABIC);
    hb_buffer_set_language(buf, hb_language_from_string("ar", -1));
    hb_shape(font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    for (unsigned i = n; i-- > 0;)
        for (std::size_t k = 0; k < starts.size(); ++k)
            if (starts[k] == info[i].cluster) out.glyphs[k].push_back(info[i].codepoint);
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

struct Ours {
    Font font;
    drawtest::Surface s{64, 64};
    text::TextStyle st = text::style_init(16);
    explicit Ours(std::vector<std::uint8_t> bytes) : font(std::move(bytes)) {
        font.face.loaded = 1;
        painter::set_font(&s.p, &font.face);
    }
    PerChar per_char(const std::string& text) {
        PerChar out;
        const std::uint64_t n = shape::shape_text(&s.p, &st, text.data(), text.size());
        const auto* b = reinterpret_cast<const std::uint8_t*>(text.data());
        for (std::uint64_t i = 0, len = 1; i < text.size(); i += len)
            out.cps.push_back(utf8::decode(b, text.size(), i, &len));
        EXPECT_EQ(out.cps.size(), n) << text;
        for (std::uint64_t i = 0; i < n && i < out.cps.size(); ++i)
            out.glyphs.push_back(s.p.shaping->arena->consumed[i] ? Glyphs{}
                                                                 : Glyphs{s.p.shaping->arena->glyphs[i]});
        return out;
    }
};

std::string utf8_of(const std::vector<std::uint32_t>& cps) {
    std::string s;
    char b[4];
    for (std::uint32_t c : cps)
        s.append(b, utf8::encode(c, b));
    return s;
}

bool is_letter(std::uint32_t cp) {
    return cp >= 0x620 && cp <= 0x64A;
}
bool is_alef(std::uint32_t cp) {
    return cp == 0x622 || cp == 0x623 || cp == 0x625 || cp == ALEF;
}

// What a shaper does to the words: for each letter, whether it took other
// glyphs than it has alone (it joined); for each lam-alef, whether the pair
// took other glyphs than the lam before a beh and the alef after a beh in
// the same place (it was ligated).
template <class Shape> std::vector<std::string> what_it_does(Shape shape) {
    std::vector<std::string> out;
    for (const char* w : WORDS) {
        const PerChar word = shape(w);
        std::string joins;
        for (std::size_t i = 0; i < word.cps.size(); ++i) {
            if (!is_letter(word.cps[i])) continue;
            joins += word.glyphs[i] != shape(utf8_of({word.cps[i]})).glyphs[0] ? 'j' : '.';
            if (word.cps[i] != LAM || i + 1 >= word.cps.size() || !is_alef(word.cps[i + 1])) continue;
            std::vector<std::uint32_t> lam_ref = word.cps, alef_ref = word.cps;
            lam_ref[i + 1] = BEH;
            alef_ref[i] = BEH;
            const bool ligated = word.glyphs[i] != shape(utf8_of(lam_ref)).glyphs[i] ||
                                 word.glyphs[i + 1] != shape(utf8_of(alef_ref)).glyphs[i + 1];
            joins += ligated ? "(lam-alef)" : "(lam alef)";
        }
        out.push_back(std::string(w) + " " + joins);
    }
    return out;
}

class FacesBeyondTheEngine : public ::testing::TestWithParam<const char*> {};

TEST_P(FacesBeyondTheEngine, ArabicWordsJoinAndLigateAsHarfBuzzDoes) {
    const std::vector<std::uint8_t> bytes = read_file(GetParam());
    if (bytes.empty())
        GTEST_SKIP() << GetParam() << " is not installed (scripts/packages.txt lists its package)";
    Ours ours(bytes);
    ASSERT_TRUE(ours.font.opened) << GetParam();
    const std::vector<std::string> hb =
        what_it_does([&](const std::string& t) { return harfbuzz_per_char(bytes, t); });
    const std::vector<std::string> mine =
        what_it_does([&](const std::string& t) { return ours.per_char(t); });
    // A face without the lam-alef presentation forms in its character map
    // has no fallback for them: lam-alef there needs the chained contexts.
    const bool has_lam_alef = ttf::glyph_index(&ours.font.face, 0xFEFB) != 0;
    for (std::size_t i = 0; i < hb.size(); ++i) {
        std::string want = hb[i];
        if (!has_lam_alef)
            for (std::size_t at; (at = want.find("(lam-alef)")) != std::string::npos;)
                want.replace(at, 10, "(lam alef)");
        EXPECT_EQ(want, mine[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Gsub, FacesBeyondTheEngine, ::testing::ValuesIn(BEYOND_THE_ENGINE));

// Words these faces drew as HarfBuzz does until their fallback grew past
// what they cannot do themselves: common words with lam and a final letter
// (no lam ligature the face does not make), shadda with a haraka (the
// face's own mark ligatures), tatweel after a letter (its own width); and
// in the monospace face every haraka (no advance of its own). The same
// drawing is asked for: per HarfBuzz's cluster, glyphs of the same outlines
// with the same advances.
const char* const FACE_TABLE_WORDS[] = {"على", "إلى", "لم", "لى", "لي", "ثبِّت",
                                        "شغِّل", "جدًّا", "بـ", "اـ", "رـ", "بَيْت"};

// Words a face leaves out: HarfBuzz first puts marks in its own order
// (shadda before a tanwin, so that Scheherazade's tanwin-shadda ligature
// no longer matches) and splits alef with hamza below into alef and mark,
// which this engine does not do.
struct TableFace {
    const char* path;
    std::vector<std::string> left_out;
};

void PrintTo(const TableFace& f, std::ostream* os) {
    *os << f.path;
}

class FaceTable : public ::testing::TestWithParam<TableFace> {};

TEST_P(FaceTable, WordsDrawnAsHarfBuzzDrawsThem) {
    const std::vector<std::uint8_t> bytes = read_file(GetParam().path);
    if (bytes.empty())
        GTEST_SKIP() << GetParam().path << " is not installed (scripts/packages.txt lists its package)";
    Ours ours(bytes);
    ASSERT_TRUE(ours.font.opened) << GetParam().path;
    const hbshaped::Face hb(bytes);
    // One pixel to a font unit: the advances come out in units.
    ours.st = text::style_init(double(ttf::units_per_em(&ours.font.face)));
    auto print = [](const std::vector<hbshaped::Glyph>& glyphs) {
        std::string s;
        for (const hbshaped::Glyph& g : glyphs)
            s += " " + std::to_string(g.cluster) + ":" + std::to_string(g.id) + "/" +
                 std::to_string(g.advance);
        return s;
    };
    for (const char* w : FACE_TABLE_WORDS) {
        const std::vector<std::string>& out = GetParam().left_out;
        if (std::find(out.begin(), out.end(), w) != out.end()) continue;
        const std::vector<hbshaped::Glyph> want = hb.shape(w);
        const std::uint64_t n = shape::shape_text(&ours.s.p, &ours.st, w, std::strlen(w));
        ASSERT_GT(n, 0u) << w;
        const shape::ShapingArena* a = ours.s.p.shaping->arena;
        std::vector<hbshaped::Glyph> got;
        for (std::uint64_t i = 0; i < n; ++i)
            if (!shape::is_skipped(&ours.s.p, i))
                got.push_back({hbshaped::cluster_of(want, a->byte_offsets[i]), hb.outline(a->glyphs[i]),
                               std::int64_t(a->advances[i] + 0.5), a->glyphs[i]});
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << w << "\n  ours" << print(got) << "\n  hb  " << print(want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gsub, FaceTable,
    ::testing::Values(TableFace{"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", {}},
                      TableFace{"/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf",
                                {"إلى", "جدًّا"}},
                      TableFace{"/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf", {}},
                      TableFace{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", {}}));

} // namespace

// The glyph filters of a plan answer as the searches do: with them or
// without them (a plan whose filters are switched off), every planned
// lookup gives the same substitute, ligature and spent steps for every
// glyph of the face, and the driver the same run for random Arabic texts,
// on real faces and on the crafted ones whose budgets run out.
TEST(GsubFilter, SameSubstitutesAndStepsAsTheSearches) {
    const std::string real[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        KACST,
        "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
        "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
        fixture("gsub_arabic.ttf"),
        fixture("gsub_endless.ttf"),
        fixture("gsub_long_set.ttf"),
        fixture("gsub_many_lookups.ttf"),
    };
    Driver d;
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return std::uint32_t(seed >> 11);
    };
    int tested = 0;
    for (const std::string& path : real) {
        std::vector<std::uint8_t> bytes = read_file(path);
        if (bytes.empty()) continue;
        Font font(std::move(bytes));
        ASSERT_TRUE(font.opened) << path;
        shape::GsubPlan with{};
        shape::gsub_plan_build(&font.face, &with);
        shape::GsubPlan without = with;
        for (std::uint8_t& f : without.filter.filtered)
            f = 0;
        without.filter.marks_filtered = 0;
        const std::uint32_t glyphs = font.face.glyph_count;
        for (std::uint64_t k = 0; k < shape::gsub_lookup_count(&with); ++k)
            for (std::uint32_t g = 0; g < glyphs; ++g) {
                std::uint64_t b1 = 1000, b2 = 1000;
                ASSERT_EQ(shape::gsub_single(&font.face, &with, k, g, &b1),
                          shape::gsub_single(&font.face, &without, k, g, &b2))
                    << path << " lookup " << k << " glyph " << g;
                ASSERT_EQ(b1, b2) << path << " lookup " << k << " glyph " << g;
                const std::uint32_t run[2] = {g, g};
                const std::uint8_t consumed[2] = {0, 0};
                std::uint32_t o1[shape::LIGATURE_MAX_PARTS], o2[shape::LIGATURE_MAX_PARTS];
                std::uint64_t n1 = 0, n2 = 0;
                b1 = b2 = 3;
                ASSERT_EQ(shape::gsub_ligature(&font.face, &with, k, run, consumed, 2, 0, o1,
                                               shape::LIGATURE_MAX_PARTS, &n1, &b1),
                          shape::gsub_ligature(&font.face, &without, k, run, consumed, 2, 0, o2,
                                               shape::LIGATURE_MAX_PARTS, &n2, &b2))
                    << path << " lookup " << k << " glyph " << g;
                ASSERT_EQ(n1, n2);
                ASSERT_EQ(b1, b2);
                ASSERT_EQ(shape::gsub_is_mark(&font.face, &with, g),
                          shape::gsub_is_mark(&font.face, &without, g));
            }
        for (int t = 0; t < 40; ++t) {
            std::vector<std::uint32_t> cps(1 + next() % 24);
            for (std::uint32_t& cp : cps) {
                const std::uint32_t k = next() % 12;
                cp = k == 0 ? 0x20 : k == 1 ? 0x64B + next() % 8 : k == 2 ? LAM : 0x621 + next() % 42;
            }
            d.run(&font.face, &with, cps);
            const std::vector<std::uint32_t> g1 = d.glyphs;
            const std::vector<std::uint8_t> c1 = d.consumed;
            d.run(&font.face, &without, cps);
            EXPECT_EQ(g1, d.glyphs) << path << " text " << t;
            EXPECT_EQ(c1, d.consumed) << path << " text " << t;
        }
        ++tested;
    }
    EXPECT_GE(tested, 4);
}
