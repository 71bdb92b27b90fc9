// How often our shaping draws an Arabic text as HarfBuzz does, per face:
// glyphs of the same outlines (a presentation form's glyph may be another
// glyph of the same drawing) with the same advances. HarfBuzz runs with the features
// our engine plans (the positional forms, rlig and liga) and without mark
// and cursive positioning, which we do not do; it still gives marks no
// advance, as we do.
// Corpus: random texts from a fixed seed, one to three words.
// Usage: shaping_agreement [--list FACE]   (--list: the texts that differ)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/support/hb_shaped.h"
#include "hash_corpus.h"
#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/ttf.h"

namespace {

using hashcorpus::put_utf8;
using hashcorpus::Rng;

constexpr std::size_t TEXTS = 9563;

const char* const FONTS[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
    "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf",
    "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
    "/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf",
};

// A word as people write it: marks only on letters, a haraka and a shadda
// in their canonical order, some lam-alef
// pairs, tatweel and the commoner letters beyond the basic block.
void arabic_word(Rng& r, std::string& s) {
    const std::uint32_t n = 1 + r.below(6);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = r.below(20);
        if (k < 2) {
            put_utf8(s, 0x0644);
            const std::uint32_t alef[] = {0x0622, 0x0623, 0x0625, 0x0627};
            put_utf8(s, alef[r.below(4)]);
        } else if (k < 3) {
            const std::uint32_t extra[] = {0x0640, 0x0671, 0x067E, 0x0686, 0x06A9, 0x06AF, 0x06CC, 0x0660};
            put_utf8(s, extra[r.below(8)]);
        } else {
            put_utf8(s, 0x0628 + r.below(0x064A - 0x0628 + 1));
        }
        const std::uint32_t m = r.below(8);
        if (m == 0) put_utf8(s, 0x064B + r.below(6)); // a haraka or tanwin
        if (m == 1) put_utf8(s, 0x064B + r.below(6)), put_utf8(s, 0x0651);
        if (m == 2) put_utf8(s, 0x0651 + r.below(2)); // shadda or sukun
    }
}

using hbshaped::Glyph;

struct Ours {
    canvas::Canvas c;
    painter::Painter p;
    ttf::FontFace face;
    text::TextStyle style;
    explicit Ours(std::vector<std::uint8_t>& bytes) {
        canvas::clear_record(&c);
        canvas::init(&c, 64, 64);
        painter::clear_record(&p);
        painter::init(&p, &c, 128, 128);
        ttf::face_init(&face);
        ttf::open(&face, bytes.data(), bytes.size());
        face.loaded = 1;
        painter::set_font(&p, &face);
        // One pixel to a font unit: the advances come out in units.
        style = text::style_init(double(ttf::units_per_em(&face)));
    }
    ~Ours() { canvas::free(&c); }
    // Each glyph goes to HarfBuzz's cluster that holds its character.
    std::vector<Glyph> shape(const hbshaped::Face& o, const std::string& text,
                             const std::vector<Glyph>& theirs) {
        std::vector<Glyph> out;
        const std::uint64_t n = shape::shape_text(&p, &style, text.data(), text.size());
        const shape::ShapingArena* a = p.shaping->arena;
        for (std::uint64_t i = 0; i < n; ++i) {
            if (shape::is_skipped(&p, i)) continue;
            out.push_back({hbshaped::cluster_of(theirs, a->byte_offsets[i]), o.outline(a->glyphs[i]),
                           std::int64_t(a->advances[i] + 0.5), a->glyphs[i]});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

int main(int argc, char** argv) {
    const char* list = argc > 2 && std::strcmp(argv[1], "--list") == 0 ? argv[2] : nullptr;
    Rng rng{0xa4ab1c5eedull};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < TEXTS; ++i) {
        std::string s;
        const std::uint32_t words = 1 + rng.below(3);
        for (std::uint32_t w = 0; w < words; ++w) {
            if (w) s += ' ';
            arabic_word(rng, s);
        }
        texts.push_back(s);
    }
    for (const char* path : FONTS) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) {
            std::printf("%-60s missing\n", path);
            continue;
        }
        const hbshaped::Face hb(bytes);
        Ours ours(bytes);
        std::size_t same = 0;
        const bool listing = list && std::strstr(path, list);
        for (const std::string& t : texts) {
            const std::vector<Glyph> theirs = hb.shape(t), mine = ours.shape(hb, t, theirs);
            const bool ok = mine == theirs;
            same += ok;
            if (listing && !ok) {
                std::printf("%s\n  ours", t.c_str());
                for (const Glyph& g : mine)
                    std::printf(" %u:%u/%lld", g.cluster, g.id, (long long)g.advance);
                std::printf("\n  hb  ");
                for (const Glyph& g : theirs)
                    std::printf(" %u:%u/%lld", g.cluster, g.id, (long long)g.advance);
                std::printf("\n");
            }
        }
        std::printf("%-60s %5zu of %zu the same (%.1f %%)\n", path, same, texts.size(),
                    100.0 * double(same) / double(texts.size()));
    }
    return 0;
}
