// The generated character tables: lookups and their edge cases, and a sweep
// of every code point against ICU (the same Unicode version).
#include <gtest/gtest.h>

#include <cstdio>

#include "zel/text/glyph.h"
#include "zel/text/linebreak.h"
#include "zel/text/shape.h"

#ifdef HAVE_ICU
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#endif

namespace {

// Owns one character table for the length of a test. The destructor runs even when an ASSERT
// returns early from the test body, so no test frees the table itself. A copy would free the same
// pointer twice; pass the raw pointer on instead.
struct Table {
    shape::UnicodeTable* t = shape::unicode_table_create();
    ~Table() { shape::unicode_table_free(t); }
};

TEST(ShapeTable, ClassesAndJoining) {
    Table tb;
    ASSERT_NE(tb.t, nullptr);
    // Unassigned code points still carry a class, the default of their block: 0x05FF lies in the
    // Hebrew block and answers R, 0x20CF among the currency symbols and answers ET. A table built
    // from assigned characters alone would fail on these rows.
    struct {
        std::uint32_t cp;
        std::uint8_t cls;
    } classes[] = {{0x0000, shape::BIDI_BN}, {0x0009, shape::BIDI_S},   {0x000A, shape::BIDI_B},
                   {0x0020, shape::BIDI_WS}, {0x0030, shape::BIDI_EN},  {0x0660, shape::BIDI_AN},
                   {0x0627, shape::BIDI_AL}, {0x05D0, shape::BIDI_R},   {0x0028, shape::BIDI_ON},
                   {0x200C, shape::BIDI_BN}, {0x2066, shape::BIDI_LRI}, {0x10FFFF, shape::BIDI_BN},
                   {0x05FF, shape::BIDI_R},  {0x20CF, shape::BIDI_ET}}; // the last two unassigned
    for (auto c : classes)
        EXPECT_EQ(shape::bidi_class(tb.t, c.cp), c.cls) << std::hex << c.cp;
    // The two joiner controls differ: 0x200D causes joining, while 0x200C breaks it and so must be
    // U, not T like the format character 0x202B.
    struct {
        std::uint32_t cp;
        std::uint8_t jt;
    } joins[] = {{0x0627, shape::JOIN_R}, {0x0644, shape::JOIN_D}, {0x064B, shape::JOIN_T},
                 {0x200D, shape::JOIN_C}, {0x200C, shape::JOIN_U}, {0x202B, shape::JOIN_T},
                 {0x0640, shape::JOIN_C}};
    for (auto j : joins)
        EXPECT_EQ(shape::joining_type(tb.t, j.cp), j.jt) << std::hex << j.cp;
    // One past the last code point, and the largest value the parameter can hold. Both must be
    // turned away with 0 before they are used as an index.
    EXPECT_EQ(shape::unicode_value(tb.t, 0x110000), 0);
    EXPECT_EQ(shape::unicode_value(tb.t, 0xFFFFFFFF), 0);
}

TEST(ShapeTable, MirrorsBracketsAndForms) {
    Table tb;
    shape::UnicodeTable* t = tb.t;
    ASSERT_NE(t, nullptr);
    // Types are 0 for no bracket, 1 for opening and 2 for closing. The sweep compares them with
    // ICU's values without a mapping, so these numbers must stay.
    EXPECT_EQ(shape::bracket_type(t, 0x28), 1u);
    EXPECT_EQ(shape::paired_bracket(t, 0x28), 0x29u);
    EXPECT_EQ(shape::mirror(t, 0x28), 0x29u);
    EXPECT_EQ(shape::bracket_type(t, 0x29), 2u);
    EXPECT_EQ(shape::paired_bracket(t, 0x29), 0x28u);
    EXPECT_EQ(shape::mirror(t, 0x3C), 0x3Eu);
    EXPECT_EQ(shape::mirror(t, 0x3E), 0x3Cu);
    // A less-than sign mirrors but is no bracket, so mirroring and pairing are separate data. With
    // no partner paired_bracket gives 0, whereas mirror gives the character itself, as for 0x41
    // below.
    EXPECT_EQ(shape::bracket_type(t, 0x3C), 0u);
    EXPECT_EQ(shape::paired_bracket(t, 0x3C), 0u);
    EXPECT_EQ(shape::mirror(t, 0x41), 0x41u);
    // The angle brackets 0x2329 and 0x3008 are canonically equivalent, so bracket matching has to
    // see them as one. A bracket already in canonical form comes back unchanged.
    EXPECT_EQ(shape::canonical_bracket(t, 0x2329), 0x3008u);
    EXPECT_EQ(shape::canonical_bracket(t, 0x232A), 0x3009u);
    EXPECT_EQ(shape::canonical_bracket(t, 0x3008), 0x3008u);
    // The bidi brackets search only characters whose own class is ON: every
    // paired bracket must be one.
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (shape::bracket_type(t, cp) != 0) {
            ASSERT_EQ(shape::bidi_class(t, cp), shape::BIDI_ON) << cp;
        }
    }

    // The form index runs isolated, final, initial, medial, in the order of the code points in the
    // presentation block. For beh, form 2 is the initial 0xFE91.
    const std::uint32_t beh[] = {0xFE8F, 0xFE90, 0xFE91, 0xFE92};
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(shape::presentation_form(t, 0x0628, f), beh[f]);
    EXPECT_EQ(shape::presentation_form(t, 0x0627, 0), 0xFE8Du);
    // Alef joins only the letter before it, so it has no initial form, and hamza on the next line
    // has no final one. A form that doesn't exist is 0, not the base letter.
    EXPECT_EQ(shape::presentation_form(t, 0x0627, 2), 0u);
    EXPECT_EQ(shape::presentation_form(t, 0x0621, 1), 0u);
    // This medial form lies in another block than the letter's isolated and final forms, so forms
    // can't be computed as a first code point plus the index.
    EXPECT_EQ(shape::presentation_form(t, 0x0649, 3), 0xFBE9u);
    // 0x10628 has the same low 16 bits as beh, 0x0628. A lookup that cut its key to 16 bits would
    // wrongly find beh's forms here.
    EXPECT_EQ(shape::presentation_form(t, 0x10628, 0), 0u);
    EXPECT_EQ(shape::ligature_form(t, 0x0644, 0x0627, 0), 0xFEFBu);
    EXPECT_EQ(shape::ligature_form(t, 0x0644, 0x0627, 1), 0xFEFCu);
    EXPECT_EQ(shape::ligature_form(t, 0x0644, 0x0627, 2), 0u);
    // The pair is ordered: lam then alef has a ligature, alef then lam has none.
    EXPECT_EQ(shape::ligature_form(t, 0x0627, 0x0644, 0), 0u);
    EXPECT_EQ(shape::ligature_form(t, 0x0644, 0x0622, 1), 0xFEF6u);
    EXPECT_EQ(shape::ligature_form(t, 0x0644, 0x0645, 0), 0xFC42u);
    EXPECT_EQ(shape::ligature_form(t, 0x0626, 0x0649, 0), 0xFC03u); // the higher of two duplicates
    EXPECT_EQ(shape::ligature_form(t, 0x0626, 0x0649, 1), 0xFC68u);
}

TEST(ShapeTable, AbsentTableAnswersAsUnlisted) {
    // Each input here has a different answer when a table is present, as the tests above show:
    // 0x05D0 is R, 0x28 mirrors to 0x29, and beh's form 3 is 0xFE92. The defaults expected here
    // leave text as plain left-to-right, unjoined and unmirrored.
    EXPECT_EQ(shape::bidi_class(nullptr, 0x05D0), shape::BIDI_L);
    EXPECT_EQ(shape::joining_type(nullptr, 0x0644), shape::JOIN_U);
    EXPECT_EQ(shape::mirror(nullptr, 0x28), 0x28u);
    EXPECT_EQ(shape::canonical_bracket(nullptr, 0x2329), 0x2329u);
    EXPECT_EQ(shape::bracket_type(nullptr, 0x28), 0u);
    EXPECT_EQ(shape::presentation_form(nullptr, 0x0628, 3), 0u);
    EXPECT_EQ(shape::ligature_form(nullptr, 0x0644, 0x0627, 0), 0u);
}

#ifdef HAVE_ICU
// Maps by name, so the two enumerations need not share their numbering. A direction unknown here
// becomes 255, to show up as a mismatch in the sweep.
std::uint8_t icu_bidi(UCharDirection d) {
    switch (d) {
    case U_LEFT_TO_RIGHT:
        return shape::BIDI_L;
    case U_RIGHT_TO_LEFT:
        return shape::BIDI_R;
    case U_RIGHT_TO_LEFT_ARABIC:
        return shape::BIDI_AL;
    case U_EUROPEAN_NUMBER:
        return shape::BIDI_EN;
    case U_EUROPEAN_NUMBER_SEPARATOR:
        return shape::BIDI_ES;
    case U_EUROPEAN_NUMBER_TERMINATOR:
        return shape::BIDI_ET;
    case U_ARABIC_NUMBER:
        return shape::BIDI_AN;
    case U_COMMON_NUMBER_SEPARATOR:
        return shape::BIDI_CS;
    case U_DIR_NON_SPACING_MARK:
        return shape::BIDI_NSM;
    case U_BOUNDARY_NEUTRAL:
        return shape::BIDI_BN;
    case U_BLOCK_SEPARATOR:
        return shape::BIDI_B;
    case U_SEGMENT_SEPARATOR:
        return shape::BIDI_S;
    case U_WHITE_SPACE_NEUTRAL:
        return shape::BIDI_WS;
    case U_OTHER_NEUTRAL:
        return shape::BIDI_ON;
    case U_LEFT_TO_RIGHT_EMBEDDING:
        return shape::BIDI_LRE;
    case U_LEFT_TO_RIGHT_OVERRIDE:
        return shape::BIDI_LRO;
    case U_RIGHT_TO_LEFT_EMBEDDING:
        return shape::BIDI_RLE;
    case U_RIGHT_TO_LEFT_OVERRIDE:
        return shape::BIDI_RLO;
    case U_POP_DIRECTIONAL_FORMAT:
        return shape::BIDI_PDF;
    case U_LEFT_TO_RIGHT_ISOLATE:
        return shape::BIDI_LRI;
    case U_RIGHT_TO_LEFT_ISOLATE:
        return shape::BIDI_RLI;
    case U_FIRST_STRONG_ISOLATE:
        return shape::BIDI_FSI;
    case U_POP_DIRECTIONAL_ISOLATE:
        return shape::BIDI_PDI;
    default:
        return 255;
    }
}

std::uint8_t icu_joining(std::int32_t j) {
    switch (j) {
    case U_JT_NON_JOINING:
        return shape::JOIN_U;
    case U_JT_RIGHT_JOINING:
        return shape::JOIN_R;
    case U_JT_LEFT_JOINING:
        return shape::JOIN_L;
    case U_JT_DUAL_JOINING:
        return shape::JOIN_D;
    case U_JT_JOIN_CAUSING:
        return shape::JOIN_C;
    case U_JT_TRANSPARENT:
        return shape::JOIN_T;
    default:
        return 255;
    }
}

// ICU's line-break class, resolved the way the table stores it.
std::uint8_t icu_line_break(UChar32 c) {
    // A name's position is the class number the table stores, so the order is part of the table's
    // format: AL is 0, CM is 6 and B2, out of alphabetical order, is 37.
    static const char* names[] = {"AL", "BA", "BB", "BK", "CB", "CL", "CM",  "CP", "CR", "EB",
                                  "EM", "EX", "GL", "H2", "H3", "HL", "HY",  "ID", "IN", "IS",
                                  "JL", "JT", "JV", "LF", "NL", "NS", "NU",  "OP", "PO", "PR",
                                  "QU", "RI", "SP", "SY", "WJ", "ZW", "ZWJ", "B2"};
    std::int32_t v = u_getIntPropertyValue(c, UCHAR_LINE_BREAK);
    std::string n = u_getPropertyValueName(UCHAR_LINE_BREAK, v, U_SHORT_PROPERTY_NAME);
    // These classes are resolved before any breaking rule applies, as rule LB1 of Unicode's line
    // breaking asks. For SA the general category decides: the Thai mark U+0E31 becomes CM, the
    // Thai letter U+0E01 becomes AL.
    if (n == "AI" || n == "SG" || n == "XX") n = "AL";
    if (n == "CJ") n = "NS";
    if (n == "SA") {
        std::int8_t gc = u_charType(c);
        n = (gc == U_NON_SPACING_MARK || gc == U_COMBINING_SPACING_MARK) ? "CM" : "AL";
    }
    // The bound must follow the length of the list. The 255 after the loop can't equal a six-bit
    // class, so a class missing from the list fails the sweep.
    for (std::uint8_t i = 0; i < 38; ++i)
        if (n == names[i]) return i;
    return 255;
}

TEST(UnicodeSweep, EveryCodePointAgainstIcu) {
    // Character properties change between Unicode versions, so against another one the sweep would
    // report differences that are no errors of the table.
    ASSERT_EQ(std::string(U_UNICODE_VERSION).substr(0, 4), "15.0");
    Table tb;
    shape::UnicodeTable* t = tb.t;
    ASSERT_NE(t, nullptr);
    linebreak::LineBreakTable* lb = linebreak::table_create();
    ASSERT_NE(lb, nullptr);
    UErrorCode err = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be closed here.
    const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
    ASSERT_TRUE(U_SUCCESS(err));
    std::size_t passed = 0, failed = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        std::uint32_t cp = std::uint32_t(c);
        // Names the first property that differs. Later checks are skipped once it is set, so a
        // code point counts as one failure however many properties are wrong.
        const char* what = nullptr;
        if (shape::bidi_class(t, cp) != icu_bidi(u_charDirection(c)))
            what = "bidi class";
        else if (shape::joining_type(t, cp) != icu_joining(u_getIntPropertyValue(c, UCHAR_JOINING_TYPE)))
            what = "joining type";
        else if (shape::mirror(t, cp) != std::uint32_t(u_charMirror(c)))
            what = "mirror";
        else if (shape::bracket_type(t, cp) !=
                 std::uint32_t(u_getIntPropertyValue(c, UCHAR_BIDI_PAIRED_BRACKET_TYPE)))
            what = "bracket type";
        else if (shape::bracket_type(t, cp) &&
                 shape::paired_bracket(t, cp) != std::uint32_t(u_getBidiPairedBracket(c)))
            what = "paired bracket";
        else if (shape::bracket_type(t, cp)) {
            // The canonical form: a one-code-point canonical decomposition.
            UChar buf[8];
            UErrorCode e = U_ZERO_ERROR;
            // The result is a length in UTF-16 units, negative when there is no decomposition. For
            // 0x2329 it is 1 and the buffer holds 0x3008; for 0x28 it is negative and the
            // character stands for itself.
            std::int32_t n = unorm2_getRawDecomposition(nfd, c, buf, 8, &e);
            std::uint32_t canon = cp;
            if (n == 1) canon = buf[0];
            if (shape::canonical_bracket(t, cp) != canon) what = "canonical bracket";
        }
        if (!what) {
            // The byte packs the class in bits 0 to 5, wide in bit 6 and pict in bit 7. The
            // ideograph U+4E00 has class ID, 17, and is wide: 17 + 64 = 81.
            std::uint8_t v = linebreak::lookup(lb, cp);
            std::int32_t ea = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
            // Halfwidth counts as wide too, since rule LB30 excepts brackets of all three widths.
            // The pict bit serves LB30b, which concerns only pictographs not yet assigned.
            bool wide = ea == U_EA_FULLWIDTH || ea == U_EA_WIDE || ea == U_EA_HALFWIDTH;
            bool pict = u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) && u_charType(c) == U_UNASSIGNED;
            if ((v & 63) != icu_line_break(c))
                what = "line-break class";
            else if (((v >> 6) & 1) != wide)
                what = "wide";
            else if (((v >> 7) & 1) != pict)
                what = "pict";
        }
        if (!what) {
            ++passed;
        } else if (++failed <= 20) {
            // Only the first 20 mismatches are printed, but the counter rises before the
            // comparison, so the total below stays exact.
            ADD_FAILURE() << std::hex << "U+" << c << ": " << what;
        }
    }
    std::printf("unicode-sweep: %zu passed, %zu failed, 0 skipped\n", passed, failed);
    EXPECT_EQ(failed, 0u);
}
#else
// Keeps the test's name in builds without ICU, where it is reported as skipped rather than passed.
TEST(UnicodeSweep, EveryCodePointAgainstIcu) {
    std::printf("unicode-sweep: ICU absent (install libicu-dev)\n");
    GTEST_SKIP();
}
#endif

#ifdef HAVE_ICU
// No ASCII character asks for the engine: none is right-to-left, an Arabic
// number or a right-to-left embedding, override or isolate, and none is
// default-ignorable. Texts of ASCII only skip it outside right-to-left
// paragraphs on this ground.
TEST(UnicodeSweep, AsciiNeedsNoEngine) {
    for (UChar32 c = 0; c < 0x80; ++c) {
        // European digits may pass: with no right-to-left character before them in a left-to-right
        // paragraph, they are treated like its letters.
        const UCharDirection d = u_charDirection(c);
        EXPECT_TRUE(d != U_RIGHT_TO_LEFT && d != U_RIGHT_TO_LEFT_ARABIC && d != U_ARABIC_NUMBER &&
                    d != U_RIGHT_TO_LEFT_EMBEDDING && d != U_RIGHT_TO_LEFT_OVERRIDE &&
                    d != U_RIGHT_TO_LEFT_ISOLATE)
            << c;
        EXPECT_FALSE(u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) << c;
    }
}
#endif

#ifdef HAVE_ICU
// What draws as nothing is exactly Unicode's default-ignorable set.
TEST(UnicodeSweep, ZeroWidthIsDefaultIgnorable) {
    // Equality checks both directions, a character missing from the set and one too many. The set
    // includes unassigned code points reserved as ignorable, such as U+E0FFF, so the loop can't be
    // limited to assigned ones.
    for (UChar32 c = 0; c <= 0x10FFFF; ++c)
        ASSERT_EQ(bool(u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)),
                  glyph::is_zero_width(std::uint32_t(c)))
            << std::hex << c;
}
#endif

} // namespace
