// Whether a text cut short draws its last letter as that letter is drawn
// in the whole text: HarfBuzz shapes both in the demo root's sans face, and
// the glyph of the last kept letter's cluster must have the same outline.
// A cut through a joined word passes only with a joiner after the letter.
// Also the Arabic titles that put a cut of keep bytes at every byte offset
// inside their words.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_fonts.h"
#include "hb_shaped.h"

namespace joinedform {

inline constexpr char JOINER[] = "\u200D";

inline const hbshaped::Face& sans() {
    // HarfBuzz reads the bytes where they lie: they live as long as the face.
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream in(textsupport::demo_font("sans.ttf"), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    static const hbshaped::Face face(bytes);
    return face;
}

// The letter's glyph of the cluster that holds byte offset at: HarfBuzz
// puts a joiner and the marks after a letter into the letter's cluster,
// the marks and the joiner as glyphs of no advance.
inline std::uint64_t outline_at(const std::vector<hbshaped::Glyph>& glyphs, std::uint32_t at) {
    std::uint32_t cluster = 0;
    for (const hbshaped::Glyph& g : glyphs)
        if (g.cluster <= at && g.cluster > cluster) cluster = g.cluster;
    const hbshaped::Glyph* best = nullptr;
    for (const hbshaped::Glyph& g : glyphs)
        if (g.cluster == cluster && (!best || g.advance > best->advance)) best = &g;
    return best ? best->outline : 0;
}

// kept: what a painter draws of whole (a prefix, maybe ending in a joiner
// and after it the dots of an ellipsis).
inline ::testing::AssertionResult last_letter_as_in_word(const std::string& whole, std::string kept) {
    if (kept.ends_with("...")) kept.resize(kept.size() - 3);
    const bool joined = kept.ends_with(JOINER);
    const std::string letters = joined ? kept.substr(0, kept.size() - (sizeof JOINER - 1)) : kept;
    if (whole.rfind(letters, 0) != 0)
        return ::testing::AssertionFailure() << "[" << kept << "] is no prefix of [" << whole << "]";
    if (letters.empty()) return ::testing::AssertionSuccess();
    std::size_t last = letters.size() - 1;
    while (last > 0 && (std::uint8_t(letters[last]) & 0xC0) == 0x80)
        --last;
    const std::uint64_t in_word = outline_at(sans().shape(whole), std::uint32_t(last));
    const std::uint64_t drawn = outline_at(sans().shape(kept), std::uint32_t(last));
    if (in_word == drawn) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << kept << "] draws its last letter unlike [" << whole << "]"
                                         << (joined ? "" : " (no joiner)");
}

// Titles whose byte keep falls o bytes into a word, for every o inside
// each word: Arabic letters before it fill the bytes up to the word. Among
// the words are vowelled ones (marks after letters, a shadda with its
// vowel) and words whose letter meets a character of three bytes (an em
// dash, a Samaritan letter) or a lone continuation byte.
inline std::vector<std::string> titles_cut_inside_words(std::size_t keep) {
    const char* const words[] = {"المهندسين", "المعتمدة",    "الشركة",      "مُحَمَّدٌ",     "يَكْتُبُ",
                                 "رِسَالَةً",     "كلم\u2014نص", "كلم\u0800نص", "كلم\x80نص"};
    std::vector<std::string> out = {"تعديلات المهندسين على المخطط", "المعلومات المعتمدة لدى الشركة",
                                    "مُحَمَّدٌ يَكْتُبُ رِسَالَةً طَوِيلَةً جِدًّا"};
    for (const char* w : words) {
        const std::string word = w;
        for (std::size_t o = 1; o < word.size() && o < keep; ++o) {
            // Noons and single spaces (a scenario line keeps no runs of
            // blanks), led by the dashes that make up the odd bytes.
            std::string pad;
            while (pad.size() + 3 <= keep - o)
                pad += "\xd9\x86 "; // noon and a space
            pad.insert(0, keep - o - pad.size(), '-');
            out.push_back(pad + word + " " + word);
        }
    }
    return out;
}

} // namespace joinedform
