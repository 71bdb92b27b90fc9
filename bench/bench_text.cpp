// Bidi levels and visual order, and line breaking, beside FriBidi, ICU and
// libunibreak on the same inputs in the same run, one table each (ratio =
// peer time / our time). Every side materialises the whole result:
//   - bidi: the levels of the text as one line (trailing whitespace reset)
//     and its visual order, from the code points (UTF-16 for ICU, which
//     reads nothing else), direction from the first strong character;
//   - line breaking: for every position of the text whether a break is
//     allowed, mandatory or not, written into an array (ICU: the position
//     of every break and whether its rule status is a hard break, which is
//     what ours and libunibreak tell apart).
// ICU's line iterator is the root locale's; libunibreak's is English.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fribidi/fribidi.h>
#include <linebreak.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include "compare.h"
#include "runtime/rt.h"
#include "zel/text/linebreak.h"
#include "zel/text/shape.h"

namespace {

// A mixed text of Hebrew, Arabic and Latin words, digits, punctuation and
// brackets, repeated to n code points.
std::vector<std::uint32_t> mixed_bidi(std::size_t n) {
    static const std::vector<std::vector<std::uint32_t>> words = {
        {0x5E9, 0x5DC, 0x5D5, 0x5DD}, // Hebrew
        {'t', 'e', 'x', 't'},
        {0x645, 0x631, 0x62D, 0x628, 0x627}, // Arabic
        {'1', '2', '3', '4'},
        {'(', 'a', 'b', ')'},
        {0x5D0, 0x5D1, ',', ' ', '4', '2'},
        {0x627, 0x644, 0x633, 0x644, 0x627, 0x645, 0x661, 0x662},
        {'L', 'a', 't', 'i', 'n', '.'},
        {'$', '5', '.', '0', '0'},
        {'[', 0x5D2, 0x5D3, ']'},
    };
    std::vector<std::uint32_t> out;
    for (std::size_t w = 0; out.size() < n; ++w) {
        for (std::uint32_t cp : words[(w * 7) % words.size()])
            out.push_back(cp);
        out.push_back(' ');
    }
    out.resize(n);
    return out;
}

// A long mixed text for line breaking: Latin prose, numbers, CJK, Arabic,
// Hebrew, emoji and punctuation (no regional indicators: libunibreak 1.1
// stops on them).
std::string mixed_lines() {
    static const char* parts[] = {
        "The quick brown fox jumps over the lazy dog. ",
        "Prices rose by 12.5% to $1,299.00 (estimate); ",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82",
        "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 ",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D-\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D ",
        "emoji \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD and \xE2\x98\x95! ",
        "well-known\xE2\x80\x94"
        "dash, \"quoted\" text\n",
    };
    std::string s;
    for (std::size_t i = 0; s.size() < 64 * 1024; ++i)
        s += parts[(i * 3) % 7];
    return s;
}

volatile std::uint64_t g_sink;
// Keeps a value of each result alive, so no side's work can be dropped.
void sink(std::uint64_t v) {
    g_sink = g_sink + v;
}

// English prose, for the common case of a label or a paragraph of one script.
std::string prose() {
    static const char* para =
        "When the panel is narrow, the clock, the tray and the window list share what is left; a title "
        "that does not fit is cut at a word, never inside one, and the rest is shown on hover. Numbers "
        "such as 12:45, 87% or 1,299.00 stay whole (so do words like well-known and e-mail).\n";
    std::string s;
    while (s.size() < 16 * 1024)
        s += para;
    return s;
}

struct Bidi {
    std::vector<std::uint32_t> cps;
    std::vector<UChar> u16;
    // ours
    shape::UnicodeTable* table = shape::unicode_table_create();
    shape::BidiBuffers* buf = static_cast<shape::BidiBuffers*>(rt::mem_alloc(sizeof(shape::BidiBuffers)));
    std::vector<std::uint8_t> line;
    std::vector<std::uint32_t> map;
    // FriBidi
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiStrIndex> fmap;
    // ICU
    UBiDi* ubidi = nullptr;
    std::vector<int32_t> imap;

    explicit Bidi(std::size_t n) : cps(mixed_bidi(n)) {
        for (std::uint32_t cp : cps)
            u16.push_back(UChar(cp)); // all in the BMP
        line.resize(n);
        map.resize(n);
        types.resize(n);
        brackets.resize(n);
        levels.resize(n);
        fmap.resize(n);
        imap.resize(n);
        UErrorCode err = U_ZERO_ERROR;
        ubidi = ubidi_openSized(int32_t(n) + 16, 0, &err);
    }
    ~Bidi() {
        ubidi_close(ubidi);
        rt::mem_free(buf, sizeof(shape::BidiBuffers));
        shape::unicode_table_free(table);
    }
    void ours() {
        shape::BidiWork w;
        shape::bidi_work_bind(&w, table, cps.data(), cps.size(), buf);
        shape::bidi_resolve(&w, shape::DIRECTION_AUTO);
        shape::bidi_line_levels(&w, 0, cps.size(), line.data());
        shape::bidi_visual_order(line.data(), cps.size(), map.data());
        sink(map[cps.size() / 2] + line[cps.size() / 2]);
    }
    void fribidi() {
        const int n = int(cps.size());
        fribidi_get_bidi_types(cps.data(), n, types.data());
        fribidi_get_bracket_types(cps.data(), n, types.data(), brackets.data());
        FriBidiParType dir = FRIBIDI_PAR_ON;
        FriBidiLevel max =
            fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data());
        for (int i = 0; i < n; ++i)
            fmap[std::size_t(i)] = i;
        // Resets trailing whitespace in the levels (L1) and reorders the map.
        max = fribidi_reorder_line(0, types.data(), n, 0, dir, levels.data(), nullptr, fmap.data());
        sink(std::uint32_t(fmap[std::size_t(n) / 2]) + levels[std::size_t(n) / 2] + max);
    }
    void icu() {
        UErrorCode err = U_ZERO_ERROR;
        ubidi_setPara(ubidi, u16.data(), int32_t(u16.size()), UBIDI_DEFAULT_LTR, nullptr, &err);
        const UBiDiLevel* lv = ubidi_getLevels(ubidi, &err); // with L1 applied
        ubidi_getVisualMap(ubidi, imap.data(), &err);
        sink(std::uint32_t(imap[u16.size() / 2]) + lv[u16.size() / 2]);
    }
};

struct Breaks {
    std::string text;
    std::vector<std::uint8_t> out;
    linebreak::LineBreakTable* table = linebreak::table_create();
    std::vector<char> ub;
    icu::UnicodeString u16;
    icu::BreakIterator* it = nullptr;
    std::vector<std::uint8_t> iout;

    explicit Breaks(std::string s) : text(std::move(s)) {
        out.resize(text.size() + 1);
        init_linebreak();
        ub.resize(text.size());
        u16 = icu::UnicodeString::fromUTF8(text);
        UErrorCode err = U_ZERO_ERROR;
        it = icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err);
        iout.resize(std::size_t(u16.length()) + 1);
    }
    ~Breaks() {
        delete it;
        rt::mem_free(table, linebreak::TABLE_BYTES);
    }
    void ours() {
        linebreak::break_array(table, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                               out.data());
        sink(out[text.size() / 2]);
    }
    void libunibreak() {
        set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text.data()), text.size(), "en", ub.data());
        sink(std::uint32_t(ub[text.size() / 2]));
    }
    void icu() {
        std::memset(iout.data(), linebreak::BREAK_NONE, iout.size());
        it->setText(u16);
        for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
            iout[std::size_t(p)] =
                it->getRuleStatus() >= UBRK_LINE_HARD ? linebreak::BREAK_MANDATORY : linebreak::BREAK_ALLOWED;
        sink(iout[iout.size() / 2]);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    {
        benchcmp::Table t(
            "Bidi: levels of one line and its visual order, mixed Hebrew, Arabic, Latin, digits",
            {"ours", "FriBidi", "ICU"});
        for (std::size_t n : {std::size_t(64), std::size_t(4096)}) {
            Bidi b(n);
            char label[32];
            std::snprintf(label, sizeof label, "%zu chars", n);
            t.row(label, benchcmp::compare({[&] { b.ours(); }, [&] { b.fribidi(); }, [&] { b.icu(); }}));
        }
        t.print();
    }
    {
        benchcmp::Table t("Line breaking: the break kind of every position", {"ours", "libunibreak", "ICU"});
        struct Case {
            const char* label;
            std::string text;
        } cases[] = {{"mixed scripts, 64 KiB", mixed_lines()}, {"English prose, 16 KiB", prose()}};
        for (Case& c : cases) {
            Breaks b(c.text);
            t.row(c.label,
                  benchcmp::compare({[&] { b.ours(); }, [&] { b.libunibreak(); }, [&] { b.icu(); }}));
        }
        t.print();
    }
    return 0;
}
