// Hashes every output of line breaking and bidi over large corpora, so that
// speed work can show old == new: run it from the old and the new code and
// compare the lines it prints.
//   - the Unicode conformance files (LineBreakTest, BidiTest,
//     BidiCharacterTest), each case as a text of its own;
//   - real translated texts: every message of the installed translation
//     catalogues (/usr/share/locale/<lang>/LC_MESSAGES/*.mo) of a fixed set
//     of languages, one message at a time and joined into long texts;
//   - random texts from a fixed seed: code points drawn over the whole range,
//     from a set rich in the classes the rules treat specially, and raw bytes
//     (malformed UTF-8 included) for the line breaker;
//   - every code point's table values (line-break value, bidi class and
//     joining type).
// Outputs hashed: every break kind; for every text and each of the three
// directions the initial classes, the paragraph directions, the paragraph
// levels, the line levels of the whole text and of three sub-lines, and the
// visual order of each; and visual orders of random level arrays.
// Usage: text_hashes [--large]   (--large: ten times the random texts)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hash_corpus.h"
#include "runtime/rt.h"
#include "sys/utf8.h"
#include "zel/text/linebreak.h"
#include "zel/text/shape.h"

namespace {

using hashcorpus::Hash;
using hashcorpus::put_utf8;
using hashcorpus::Rng;

std::vector<std::uint32_t> decode_all(const std::string& s) {
    std::vector<std::uint32_t> cps;
    const auto* b = reinterpret_cast<const std::uint8_t*>(s.data());
    for (std::uint64_t i = 0, n = 0; i < s.size(); i += n)
        cps.push_back(utf8::decode(b, s.size(), i, &n));
    return cps;
}

struct Corpus {
    std::vector<std::string> utf8;               // line breaking
    std::vector<std::vector<std::uint32_t>> cps; // bidi
};

// ---- conformance files ----

void add_conformance(Corpus& c) {
    std::ifstream in("/usr/share/unicode/auxiliary/LineBreakTest.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream toks(line.substr(0, line.find('#')));
        std::string tok, text;
        std::vector<std::uint32_t> cps;
        while (toks >> tok) {
            if (tok == "\xC3\x97" || tok == "\xC3\xB7") continue;
            std::uint32_t cp = std::uint32_t(std::stoul(tok, nullptr, 16));
            if (cp >= 0xD800 && cp < 0xE000) continue;
            put_utf8(text, cp);
            cps.push_back(cp);
        }
        if (text.empty()) continue;
        c.utf8.push_back(text);
        c.cps.push_back(cps);
    }
    // BidiTest: one sample code point per class, as the conformance test has it.
    static const char* names[] = {"L",   "R",   "AL",  "EN",  "ES",  "ET",  "AN",  "CS",
                                  "NSM", "BN",  "B",   "S",   "WS",  "ON",  "LRE", "LRO",
                                  "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};
    static const std::uint32_t samples[] = {0x61,   0x5D0,  0x627,  0x30,   0x2B,   0x24,   0x660,  0x2C,
                                            0x300,  0xAD,   0x2029, 0x09,   0x20,   0x21,   0x202A, 0x202D,
                                            0x202B, 0x202E, 0x202C, 0x2066, 0x2067, 0x2068, 0x2069};
    std::ifstream bt("/usr/share/unicode/BidiTest.txt");
    while (std::getline(bt, line)) {
        if (line.empty() || line[0] == '#' || line[0] == '@') continue;
        std::size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        std::istringstream cls(line.substr(0, semi));
        std::string tok, text;
        std::vector<std::uint32_t> cps;
        while (cls >> tok)
            for (std::size_t i = 0; i < 23; ++i)
                if (tok == names[i]) {
                    cps.push_back(samples[i]);
                    put_utf8(text, samples[i]);
                }
        c.cps.push_back(cps);
        c.utf8.push_back(text);
    }
    std::ifstream bc("/usr/share/unicode/BidiCharacterTest.txt");
    while (std::getline(bc, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream hex(line.substr(0, line.find(';')));
        std::string tok, text;
        std::vector<std::uint32_t> cps;
        while (hex >> tok) {
            std::uint32_t cp = std::uint32_t(std::stoul(tok, nullptr, 16));
            cps.push_back(cp);
            if (cp < 0xD800 || cp >= 0xE000) put_utf8(text, cp);
        }
        c.cps.push_back(cps);
        c.utf8.push_back(text);
    }
}

// ---- translation catalogues ----

std::uint32_t rd32(const std::vector<std::uint8_t>& f, std::size_t at, bool swap) {
    std::uint32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return swap ? __builtin_bswap32(v) : v;
}

// The translated strings of one catalogue (plural forms split at NUL).
std::vector<std::string> mo_messages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    if (f.size() < 28) return out;
    std::uint32_t magic;
    std::memcpy(&magic, f.data(), 4);
    bool swap = magic == 0xde120495u;
    if (magic != 0x950412deu && !swap) return out;
    std::uint32_t count = rd32(f, 8, swap), table = rd32(f, 16, swap);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t at = std::size_t(table) + std::size_t(i) * 8;
        if (at + 8 > f.size()) break;
        std::uint32_t len = rd32(f, at, swap), off = rd32(f, at + 4, swap);
        if (std::size_t(off) + len > f.size()) continue;
        std::string s(reinterpret_cast<const char*>(f.data() + off), len);
        std::size_t from = 0;
        for (;;) {
            std::size_t nul = s.find('\0', from);
            std::string part = s.substr(from, nul == std::string::npos ? std::string::npos : nul - from);
            if (!part.empty()) out.push_back(part);
            if (nul == std::string::npos) break;
            from = nul + 1;
        }
    }
    return out;
}

std::size_t add_translations(Corpus& c) {
    static const char* langs[] = {"ar",    "he",    "fa", "ur", "ug", "yi", "ckb", "ja",
                                  "zh_CN", "zh_TW", "ko", "th", "hi", "bn", "ta",  "ru",
                                  "uk",    "el",    "de", "fr", "vi", "km", "my"};
    std::size_t bytes = 0;
    for (const char* lang : langs) {
        std::string dir = std::string("/usr/share/locale/") + lang + "/LC_MESSAGES";
        std::vector<std::string> files;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > 3 && n.compare(n.size() - 3, 3, ".mo") == 0) files.push_back(dir + "/" + n);
            }
            closedir(d);
        }
        std::sort(files.begin(), files.end());
        for (const std::string& path : files) {
            std::string joined;
            for (const std::string& m : mo_messages(path)) {
                c.utf8.push_back(m);
                bytes += m.size();
                // Texts of up to 16 KiB for the breaker, 4096 code points for bidi.
                if (joined.size() + m.size() + 1 > 16384) {
                    c.utf8.push_back(joined);
                    joined.clear();
                }
                joined += m;
                joined += '\n';
                std::vector<std::uint32_t> cps = decode_all(m);
                if (cps.size() > shape::BIDI_MAX_CHARS) cps.resize(shape::BIDI_MAX_CHARS);
                c.cps.push_back(std::move(cps));
            }
            if (!joined.empty()) {
                c.utf8.push_back(joined);
                std::vector<std::uint32_t> cps = decode_all(joined);
                for (std::size_t at = 0; at < cps.size(); at += shape::BIDI_MAX_CHARS)
                    c.cps.emplace_back(cps.begin() + std::ptrdiff_t(at),
                                       cps.begin() +
                                           std::ptrdiff_t(std::min(cps.size(), at + shape::BIDI_MAX_CHARS)));
            }
        }
    }
    return bytes;
}

// ---- random texts ----

// Characters the rules treat specially, and some of every script in use.
const std::uint32_t SPECIAL[] = {
    // bidi formatting, marks, separators, joiners
    0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C, 0x200B,
    0x200C, 0x200D, 0x2060, 0xFEFF, 0x00AD, 0x0300, 0x0308, 0x064B, 0x05B0, 0x0A, 0x0D, 0x09, 0x0B, 0x0C,
    0x1C, 0x1F, 0x85, 0x2028, 0x2029, 0x20, 0xA0, 0x3000, 0x2007, 0x202F, 0x180E,
    // brackets, quotes, punctuation
    '(', ')', '[', ']', '{', '}', 0x2329, 0x232A, 0x3008, 0x3009, 0xFF08, 0xFF09, 0x2018, 0x2019, 0x201C,
    0x201D, 0xAB, 0xBB, '"', '\'', '!', '?', ',', '.', ':', ';', '/', '-', 0x2010, 0x2014, 0x2026, 0x3001,
    0x3002, 0x30FC, 0x3005, 0x0F0B,
    // numbers and number punctuation
    '0', '5', '9', 0x0660, 0x0669, 0x06F0, 0x06F9, 0x0966, '+', '$', '%', '#', 0x20AC, 0x00B0, 0x2030, 0x066A,
    0x066B, 0x066C, 0x2212, 0xB1,
    // letters of several scripts
    'a', 'Z', 0xE9, 0x05D0, 0x05EA, 0x0627, 0x0644, 0x0645, 0x0628, 0x06CC, 0x0710, 0x07C0, 0x0915, 0x0E01,
    0x0E31, 0x0E40, 0x1780, 0x0F40, 0x4E00, 0x3042, 0x30A2, 0xAC00, 0xAC01, 0x1100, 0x1161, 0x11A8, 0x0391,
    0x0410, 0x10D0,
    // emoji, modifiers, regional indicators, pictographs
    0x1F44D, 0x1F3FB, 0x1F3FF, 0x261D, 0x2764, 0x1F1E6, 0x1F1FA, 0x1F600, 0x1F9D1, 0x1FFFD, 0x2615, 0xFE0F,
    // surrogate-free high planes and noncharacters
    0x10000, 0x1D400, 0x20000, 0xE0001, 0xE0041, 0xF0000, 0x10FFFF, 0xFFFD, 0xFFFE};

std::uint32_t random_cp(Rng& r) {
    for (;;) {
        std::uint32_t pick = r.below(8);
        std::uint32_t cp;
        if (pick < 5)
            cp = SPECIAL[r.below(sizeof SPECIAL / sizeof SPECIAL[0])];
        else if (pick < 7)
            cp = r.below(0x3400);
        else
            cp = r.below(0x110000);
        if (cp < 0xD800 || cp >= 0xE000) return cp;
    }
}

void add_random(Corpus& c, int scale) {
    Rng r{0x9E3779B97F4A7C15ull};
    for (int i = 0; i < 20000 * scale; ++i) {
        std::size_t n = 1 + r.below(i % 50 == 0 ? 4096 : 120);
        std::vector<std::uint32_t> cps;
        std::string text;
        for (std::size_t k = 0; k < n; ++k) {
            std::uint32_t cp = random_cp(r);
            cps.push_back(cp);
            put_utf8(text, cp);
        }
        c.cps.push_back(std::move(cps));
        c.utf8.push_back(std::move(text));
    }
    // Raw bytes: malformed and cut-off sequences among good ones.
    for (int i = 0; i < 5000 * scale; ++i) {
        std::size_t n = 1 + r.below(200);
        std::string s;
        while (s.size() < n) {
            if (r.below(4) == 0)
                s += char(r.below(256));
            else
                put_utf8(s, random_cp(r));
        }
        c.utf8.push_back(s);
    }
}

// ---- hashing ----

struct Bidi {
    shape::UnicodeTable* table = shape::unicode_table_create();
    shape::BidiBuffers* buf = static_cast<shape::BidiBuffers*>(rt::mem_alloc(sizeof(shape::BidiBuffers)));
    shape::BidiWork work{};
    std::vector<std::uint8_t> line = std::vector<std::uint8_t>(shape::BIDI_MAX_CHARS);
    std::vector<std::uint32_t> map = std::vector<std::uint32_t>(shape::BIDI_MAX_CHARS);
    ~Bidi() {
        shape::unicode_table_free(table);
        rt::mem_free(buf, sizeof(shape::BidiBuffers));
    }
};

void hash_line(Bidi& b, std::size_t s, std::size_t e, Hash& levels, Hash& orders) {
    if (e <= s) return;
    shape::bidi_line_levels(&b.work, s, e, b.line.data());
    shape::bidi_visual_order(b.line.data(), e - s, b.map.data());
    levels.piece(b.line.data(), e - s);
    orders.piece(b.map.data(), (e - s) * 4);
}

} // namespace

int main(int argc, char** argv) {
    const int scale = argc > 1 && std::strcmp(argv[1], "--large") == 0 ? 10 : 1;
    Corpus c;
    add_conformance(c);
    std::size_t conformance = c.cps.size();
    std::size_t real = add_translations(c);
    add_random(c, scale);
    std::size_t bytes = 0, chars = 0;
    for (const auto& s : c.utf8)
        bytes += s.size();
    for (const auto& v : c.cps)
        chars += v.size();
    std::printf("corpus: %zu conformance cases, %zu bytes of translated messages; %zu texts (%zu bytes) "
                "broken, %zu texts (%zu code points) ordered in 3 directions\n",
                conformance, real, c.utf8.size(), bytes, c.cps.size(), chars);

    // Table values of every code point.
    Hash tables;
    linebreak::LineBreakTable* lb = linebreak::table_create();
    Bidi b;
    for (std::uint32_t cp = 0; cp <= 0x110001; ++cp) {
        std::uint8_t v[3] = {linebreak::lookup(lb, cp), shape::bidi_class(b.table, cp),
                             shape::joining_type(b.table, cp)};
        tables.bytes(v, 3);
    }
    std::printf("%-24s %016llx\n", "table values", static_cast<unsigned long long>(tables.h));

    Hash breaks;
    std::vector<std::uint8_t> out;
    for (const std::string& s : c.utf8) {
        out.assign(s.size() + 1, 0xEE);
        linebreak::break_array(lb, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), out.data());
        breaks.piece(out.data(), out.size());
    }
    std::printf("%-24s %016llx  (%llu texts)\n", "line breaks", static_cast<unsigned long long>(breaks.h),
                static_cast<unsigned long long>(breaks.items));

    Hash classes, paras, levels, line_levels, orders;
    for (const auto& cps : c.cps) {
        std::size_t n = std::min(cps.size(), shape::BIDI_MAX_CHARS);
        for (int d = 0; d < 3; ++d) {
            shape::bidi_work_bind(&b.work, b.table, cps.data(), n, b.buf);
            shape::bidi_resolve(&b.work, d);
            classes.piece(b.buf->initial_classes, n);
            paras.piece(b.buf->para_rtl, n);
            levels.piece(b.buf->levels, n);
            hash_line(b, 0, n, line_levels, orders);
            hash_line(b, 0, n / 3, line_levels, orders);
            hash_line(b, n / 3, 2 * n / 3, line_levels, orders);
            hash_line(b, 2 * n / 3, n, line_levels, orders);
        }
    }
    // Visual orders of level arrays longer than one run of text, and of
    // random levels.
    Rng r{12345};
    std::vector<std::uint8_t> lv;
    std::vector<std::uint32_t> map;
    for (int i = 0; i < 2000 * scale; ++i) {
        std::size_t n = 1 + r.below(i % 10 == 0 ? 9000 : 300);
        lv.resize(n);
        map.assign(n, 0);
        std::uint8_t top = std::uint8_t(1 + r.below(i % 3 == 0 ? 126 : 6));
        for (auto& l : lv)
            l = std::uint8_t(r.below(top));
        shape::bidi_visual_order(lv.data(), n, map.data());
        orders.piece(map.data(), n * 4);
    }
    auto show = [](const char* what, const Hash& h) {
        std::printf("%-24s %016llx  (%llu arrays)\n", what, static_cast<unsigned long long>(h.h),
                    static_cast<unsigned long long>(h.items));
    };
    show("bidi initial classes", classes);
    show("paragraph directions", paras);
    show("paragraph levels", levels);
    show("line levels", line_levels);
    show("visual orders", orders);
    rt::mem_free(lb, linebreak::TABLE_BYTES);
    return 0;
}
