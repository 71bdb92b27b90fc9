// Texts cut short, initials and the characters that draw as nothing: a cut
// through a joined word keeps its last letter's form (a joiner after it,
// its letters as HarfBuzz shapes them in the whole word), an initial is the
// first character that shows ink, and every default-ignorable character
// draws nothing in every text call, as ICU names the set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text_fixture.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"

#ifdef HAVE_ICU
#include <unicode/uchar.h>
#endif

namespace {

using namespace texttest;
using Cut = Fonts;

// The glyphs HarfBuzz gives the first k code points of the text when they
// are shaped as part of the whole text, and the glyphs of the piece alone.
std::vector<std::uint32_t> first_glyphs(const std::string& text, std::size_t k) {
    std::vector<std::uint32_t> out;
    for (const HbGlyph& g : harfbuzz(text.c_str(), true))
        out.push_back(g.glyph);
    // HarfBuzz lists a right-to-left run's glyphs in visual order.
    std::vector<std::uint32_t> logical(out.rbegin(), out.rend());
    logical.resize(std::min(k, logical.size()));
    return logical;
}

std::size_t code_points(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

struct CutCase {
    const char* text;
    std::uint64_t keep;
    const char* kept; // what the cut keeps, joiner included
};

TEST_F(Cut, ACutThroughAJoinedWordEndsInAJoinerCountedInTheKeep) {
    const CutCase cases[] = {
        {"Hello world", 5, "Hello"},            // no joining script: a plain cut
        {"Hello", 31, "Hello"},                 // no cut at all
        {"اللاسلكية", 13, "اللاس\u200D"},       // mid-word: five letters and the joiner
        {"اللاسلكية", 14, "اللاس\u200D"},       // a byte more makes no letter more
        {"اللاسلكية", 15, "اللاسل\u200D"},      // one letter more
        {"اللاسلكية", 12, "اللا"},              // after alef, which joins no next letter
        {"سلام عليكم", 8, "سلام"},              // before the space: no joiner
        {"ادر", 2, "ا"},                        // alef does not join its next letter
        {"ادر", 4, "اد"},                       // nor does dal
        {"שלום עולם", 5, "של"},                 // Hebrew does not join
        {"\xD8\xB3\xD9", 31, "\xD8\xB3\u200D"}, // the sender's cut letter goes, the word goes on
        {"\xD8\xA7\xD9", 31, "\xD8\xA7"},       // alef joins no letter after it
        {"\xD8\xB3\xD7", 31, "\xD8\xB3"},       // nor does a Hebrew letter join seen
        {"\xD8\xB3\xE4", 31, "\xD8\xB3"},       // a CJK character's first byte
        {"\xD8\xB3\xF0", 31, "\xD8\xB3"},       // too wide a range to tell
        // The window list's 32 bytes of a longer title: its 31 end on a
        // letter's end, and the 32nd starts the next letter of the word;
        // the joiner's room takes seen and yeh, and dal joins no next letter.
        {"\u062A\u0639\u062F\u064A\u0644\u0627\u062A \u0627\u0644\u0645\u0647\u0646\u062F\u0633\u064A\xD9",
         31, "\u062A\u0639\u062F\u064A\u0644\u0627\u062A \u0627\u0644\u0645\u0647\u0646\u062F"},
        {"\u0627\u0644\u0645\u0639\u0644\u0648\u0645\u0627\u062A \u0627\u0644\u0645\u0639\u062A\u0645\xD8",
         31, "\u0627\u0644\u0645\u0639\u0644\u0648\u0645\u0627\u062A \u0627\u0644\u0645\u0639\u200D"},
        {"سل", 3, ""},          // no room beside the joiner
        {"بَبَب", 9, "بَب\u200D"}, // marks skipped: the letters join
        // Vowel marks: the next letter is the one after the marks, and a
        // letter keeps its marks where the room allows.
        {"بَبَب", 7, "بَ\u200D"},     // the cut on the second letter's mark
        {"مُحَمَّدٌ", 11, "مُحَ\u200D"},  // at the shadda: the joiner's room takes meem
        {"مُحَمَّدٌ", 13, "مُحَم\u200D"}, // meem without its marks: no room for them
        {"مُحَمَّدٌ", 15, "مُحَمَ\u200D"}, // meem with its fatha, no room for the shadda
        {"مُحَمَّدٌ", 17, "مُحَمَّد"},      // dal joins no next letter: its tanween goes
        {"سَلَّمَكَ", 15, "سَلَّم\u200D"}, // the joiner's room takes meem's fatha
        // Only the last letter's vowel cut: what follows the vowel is
        // unknown in a text that may go on, so kaf goes too.
        {"سَلَّمَكَ", 17, "سَلَّمَ\u200D"},
        {"سَلَّمَكَ", 13, "سَلَّ\u200D"}, // shadda and fatha kept with lam
        // The window list's 32 bytes of a vowelled title: a letter, its
        // damma and the next letter's lead byte. The joiner's room takes
        // teh and its damma; kaf keeps its sukun.
        {"\u0645\u064F\u062D\u064E\u0645\u064E\u0651\u062F\u064C \u064A\u064E\u0643\u0652\u062A\u064F\xD8",
         31, "\u0645\u064F\u062D\u064E\u0645\u064E\u0651\u062F\u064C \u064A\u064E\u0643\u0652\u200D"},
        {"\u0643\u0644\u0645\u064F\xD8", 31,
         "\u0643\u0644\u0645\u064F\u200D"}, // room for the mark and the joiner
        // What follows a letter cut short by its sender, read as the
        // decoder reads a partial character.
        {"\u0643\u0644\u0645\xE2\x80", 31, "\u0643\u0644\u0645"}, // an em dash's first two bytes
        {"\u0643\u0644\u0645\xE2", 31, "\u0643\u0644\u0645"},     // and its first: no letter there
        {"\u0643\u0644\u0645\xE0\xA0", 31, "\u0643\u0644\u0645"}, // Samaritan
        {"\u0643\u0644\u0645\xE0\x98", 31,
         "\u0643\u0644\u0645\xE0\x98"}, // overlong: no character, left to the decoder
        {"\u0643\u0644\u0645\x80", 31, "\u0643\u0644\u0645\x80"},       // a lone continuation byte
        {"\u0643\u0644\u0645\xDA", 31, "\u0643\u0644\u0645\u200D"},     // an Arabic letter's lead byte
        {"\u0643\u0644\u0645\xE0", 31, "\u0643\u0644\u0645"},           // a lead byte of several scripts
        {"\u0643\u0644\u0645\xE1\xA0", 31, "\u0643\u0644\u0645\u200D"}, // Mongolian letters join
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.text);
        char out[64];
        const std::uint64_t n = text::cut_joined(c.text, std::strlen(c.text), c.keep, out);
        EXPECT_STREQ(c.kept, out);
        EXPECT_EQ(std::strlen(c.kept), n);
        EXPECT_LE(n, c.keep);
    }
    // A text whose NUL comes within its bytes ends there: kaf ends the word.
    const char ended[] = "سَلَّمَكَ";
    char out[64];
    EXPECT_EQ(16u, text::cut_joined(ended, sizeof ended, 17, out));
    EXPECT_STREQ("سَلَّمَك", out);
}

// The letters a cut keeps with its joiner are the glyphs HarfBuzz gives them
// in the whole word; without the joiner the last one is not.
TEST_F(Cut, TheKeptLettersShapeAsInTheWholeWord) {
    const char* words[] = {"مستشفيات", "المحلية", "سلسلة"}; // no lam-alef ligature
    for (const char* word : words) {
        for (std::uint64_t keep = 4; keep + 3 < std::strlen(word); ++keep) {
            SCOPED_TRACE(std::string(word) + " keep " + std::to_string(keep));
            char out[64];
            text::cut_joined(word, std::strlen(word), keep, out);
            const std::string kept(out);
            if (!kept.ends_with(text::JOINER)) continue;
            const std::string letters = kept.substr(0, kept.size() - text::JOINER_BYTES);
            const std::size_t k = code_points(letters);
            EXPECT_EQ(first_glyphs(word, k), first_glyphs(kept, k));
            EXPECT_NE(first_glyphs(word, k), first_glyphs(letters, k)) << "the joiner changes nothing";
        }
    }
}

#ifdef HAVE_ICU
// Joining is read from the generated table as ICU reads Unicode's: a cut
// between two letters joins exactly when the first joins on its left side
// and the second on its right.
TEST_F(Cut, JoinsAtAgreesWithIcusJoiningTypes) {
    auto joins_left = [](UChar32 c) {
        const int t = u_getIntPropertyValue(c, UCHAR_JOINING_TYPE);
        return t == U_JT_DUAL_JOINING || t == U_JT_LEFT_JOINING || t == U_JT_JOIN_CAUSING;
    };
    auto joins_right = [](UChar32 c) {
        const int t = u_getIntPropertyValue(c, UCHAR_JOINING_TYPE);
        return t == U_JT_DUAL_JOINING || t == U_JT_RIGHT_JOINING || t == U_JT_JOIN_CAUSING;
    };
    auto utf8 = [](UChar32 c, char* out) {
        int n = 0;
        if (c < 0x80) {
            out[n++] = char(c);
        } else if (c < 0x800) {
            out[n++] = char(0xC0 | c >> 6), out[n++] = char(0x80 | (c & 0x3F));
        } else {
            out[n++] = char(0xE0 | c >> 12), out[n++] = char(0x80 | (c >> 6 & 0x3F));
            out[n++] = char(0x80 | (c & 0x3F));
        }
        return n;
    };
    // Every pair of the Arabic, Syriac and N'Ko blocks with a Latin letter
    // and the joiners.
    std::vector<UChar32> sample = {'a', 0x200C, 0x200D, 0x0640};
    for (UChar32 c = 0x0600; c <= 0x07FF; c += 3)
        if (u_getIntPropertyValue(c, UCHAR_JOINING_TYPE) != U_JT_TRANSPARENT) sample.push_back(c);
    for (UChar32 a : sample)
        for (UChar32 b : sample) {
            char s[8];
            const int na = utf8(a, s), nb = utf8(b, s + na);
            ASSERT_EQ(joins_left(a) && joins_right(b),
                      text::joins_at(s, std::uint64_t(na + nb), std::uint64_t(na)))
                << std::hex << a << " " << b;
        }
}
#endif

TEST_F(Cut, AnInitialIsTheFirstCharacterThatShowsInk) {
    const std::pair<const char*, const char*> cases[] = {
        {"mail", "M"},
        {"éclair", "é"},
        {"ملاحظات", "م"},
        {"שלום", "ש"},
        {"\u200Bzero", "Z"},
        {"\uFEFFbom", "B"},
        {"\u200F\u2066rtl", "R"},
        {"\u00ADsoft", "S"},
        {" \u3000\u3164\U000E0041x", "X"},
        {"\x01\x7F\xC2\x85tab", "T"},
        {"\xFF\xFEok", "O"},       // ill-formed bytes are no character
        {"\u0301\u0308edit", "E"}, // a combining mark would float over nothing
        {"\u064Eملف", "م"},
        {"\u0301\u20DD", ""},
        {"\u200B \u00AD", ""},
        {"", ""},
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        char out[text::INITIAL_BYTES];
        EXPECT_EQ(std::strlen(want), text::initial(name, std::strlen(name), out, sizeof out));
        EXPECT_STREQ(want, out);
    }
    char small[2];
    EXPECT_EQ(0u, text::initial("éclair", 7, small, sizeof small)); // no room for the character
    EXPECT_STREQ("", small);
}

// A default-ignorable character in a text draws nothing and takes no room:
// the text draws as it does without it, in every call of the text layer.
TEST_F(Cut, DefaultIgnorablesDrawAsNothing) {
    const char* inserts[] = {"\u00AD", "\u2060", "\uFEFF", "\u3164", "\u200B", "\U000E0041\U000E0042",
                             "\u061C", "\u180E", "\uFE0F"};
    const text::TextStyle st = text::style_init(20.0);
    for (const char* with : inserts) {
        SCOPED_TRACE(std::string("U+ in \"Ab") + with + "cd\"");
        const std::string text = std::string("Ab") + with + "cd";
        Canvas plain(160, 40, face()), marked(160, 40, face());
        plain.draw(st, "Abcd", 4, 28);
        marked.draw(st, text.c_str(), 4, 28);
        EXPECT_EQ(plain.alpha(), marked.alpha());
        EXPECT_EQ(text::width(&plain.p, &st, "Abcd", 4),
                  text::width(&marked.p, &st, text.c_str(), text.size()));
        // A cut keeps the characters that fit, the ignorable among them.
        EXPECT_EQ(text::index_at(&plain.p, &st, "Abcd", 4, 1000), 4u);
        EXPECT_EQ(text::index_at(&marked.p, &st, text.c_str(), text.size(), 1000), text.size());
    }
}

} // namespace
