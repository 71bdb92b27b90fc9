// Hashes shaped text, so that speed work on shaping and on drawing shaped
// runs can show old == new: run it from the old and the new code and compare
// the lines it prints.
// Corpus: random texts from a fixed seed (Arabic with marks, lam-alef pairs
// and both kinds of digits; Arabic mixed with Latin; Hebrew with points;
// plain Latin), in the installed fonts that carry those scripts, at sizes
// 9-40 px, fractional pens, random colours over random grounds, some under
// a clip, some with letter and word spacing, kerning, a forced direction,
// a width limit, an ellipsis or wrapping.
// Outputs hashed:
//   - run: per text, the shaped run (count, glyph ids, advances, visual
//     order, x positions);
//   - cold, warm: every pixel of the canvas after drawing each text once
//     and again on its restored ground (the second may come from caches);
//   - moved: the same text at another whole-pixel pen position;
//   - revisit: earlier texts drawn again after others (evicting caches),
//     with the caches' budgets small in a second pass;
//   - changing: labels whose digits change at every draw (a clock, a list
//     scrolled to new rows) in Latin fonts, each drawn once with its glyphs
//     mostly cached already; again, third: some of them drawn a second and
//     a third time at once.
//   - changed: each shaped text again with its last word spelled anew (a
//     line whose text changes), at a fresh pen fraction, after all the rest:
//     its glyphs were mostly drawn before, at other pens.
//   - steady: labels whose digits change at every draw in stretches of one
//     face, size, colour and ground, some over a stray pixel or a ground
//     that changes down the rows.
// Usage: shaped_hash [--large]   (--large: four times the texts)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hash_corpus.h"
#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/textcache.h"
#include "zel/text/ttf.h"

namespace {

constexpr int W = 420, H = 120;

using hashcorpus::Hash;
using hashcorpus::put_utf8;
using hashcorpus::Rng;

// A fraction in [0, 1) from the generator, in steps of 2^-20.
double unit(Rng& r) {
    return double(r.next() & 0xFFFFF) / double(0x100000);
}

// Kinds of text.
enum { ARABIC, MIXED, HEBREW, LATIN, KINDS };

void arabic_word(Rng& r, std::string& s) {
    const std::uint32_t n = 1 + r.below(7);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = r.below(20);
        if (k < 2) { // lam-alef
            put_utf8(s, 0x0644);
            const std::uint32_t alef[] = {0x0622, 0x0623, 0x0625, 0x0627};
            put_utf8(s, alef[r.below(4)]);
        } else if (k < 4) {
            put_utf8(s, 0x064B + r.below(8)); // a mark
        } else if (k < 5) {
            put_utf8(s, 0x0660 + r.below(10));
        } else if (k < 6) {
            const std::uint32_t extra[] = {0x0640, 0x0671, 0x067E, 0x0686, 0x06A9,
                                           0x06AF, 0x06CC, 0x200D, 0x200C};
            put_utf8(s, extra[r.below(9)]);
        } else {
            put_utf8(s, 0x0621 + r.below(0x064A - 0x0621 + 1));
        }
    }
}

void hebrew_word(Rng& r, std::string& s) {
    const std::uint32_t n = 1 + r.below(7);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (r.below(6) == 0)
            put_utf8(s, 0x05B0 + r.below(13));
        else
            put_utf8(s, 0x05D0 + r.below(27));
    }
}

void latin_word(Rng& r, std::string& s) {
    const std::uint32_t n = 1 + r.below(8);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = r.below(10);
        if (k == 0)
            s += char('0' + r.below(10));
        else if (k == 1)
            s += ".,:;!?()-'%"[r.below(11)];
        else
            s += char((r.below(2) ? 'a' : 'A') + r.below(26));
    }
}

std::string make_text(Rng& r, int kind) {
    std::string s;
    const std::uint32_t words = 1 + r.below(9);
    for (std::uint32_t w = 0; w < words; ++w) {
        if (w) s += r.below(12) ? " " : "  ";
        switch (kind) {
        case ARABIC:
            if (r.below(10) == 0)
                latin_word(r, s),
                    s.erase(s.find_last_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + 1);
            arabic_word(r, s);
            break;
        case MIXED:
            r.below(2) ? arabic_word(r, s) : latin_word(r, s);
            break;
        case HEBREW:
            r.below(5) ? hebrew_word(r, s) : latin_word(r, s);
            break;
        default:
            latin_word(r, s);
            break;
        }
    }
    return s;
}

struct Font {
    std::vector<std::uint8_t> bytes;
    ttf::FontFace face;
    const char* path;
};

// Fonts that hold Arabic, Hebrew and Latin glyphs in several designs.
const char* const FONTS[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
    "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf",
    "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
    "/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
};

struct Case {
    std::string text;
    std::size_t font;
    text::TextStyle style;
    std::uint32_t colour;
    std::uint8_t ground[4];
    double x, y, max_width;
    std::uint64_t align, mode; // mode 0 draw, 1 ellipsized, 2 wrapped
    bool clip;
    double clip_box[4];
};

Case make_case(Rng& r, std::size_t fonts) {
    Case c{};
    c.text = make_text(r, int(r.below(KINDS)));
    c.font = r.below(std::uint32_t(fonts));
    const double size = 9.0 + r.below(32) + (r.below(4) == 0 ? unit(r) : 0.0);
    c.style = text::style_init(size);
    const std::uint32_t k = r.below(16);
    if (k == 0) c.style = text::style_with_letter_spacing(&c.style, unit(r) * 2.0);
    if (k == 1) c.style = text::style_with_word_spacing(&c.style, unit(r) * 4.0);
    if (k == 2) c.style = text::style_with_kerning(&c.style, 1);
    if (k == 3) c.style = text::style_with_direction(&c.style, 1 + r.below(2));
    if (k == 4) c.style = text::style_with_weight(&c.style, text::BOLD_WEIGHT);
    if (k == 5) c.style = text::style_with_italic(&c.style, 1);
    if (k == 6) c.style = text::style_with_shadow(&c.style, 0x80000000u | r.next(), 1.0, 1.5);
    if (k == 7) c.style = text::style_with_outline(&c.style, 0xFF000000u | r.next(), 1.0);
    c.colour = r.below(3) ? (0xFF000000u | r.next()) : r.next();
    for (auto& g : c.ground)
        g = std::uint8_t(r.next());
    if (r.below(4)) c.ground[3] = 0xFF;
    c.x = 4.0 + r.below(60) + (r.below(3) ? unit(r) : 0.0);
    c.y = 14.0 + r.below(50) + (r.below(3) ? unit(r) : 0.0);
    c.mode = r.below(8) == 0 ? 1 + r.below(2) : 0;
    c.max_width = r.below(4) == 0 || c.mode ? 40.0 + r.below(300) : 0.0;
    c.align = r.below(3);
    c.clip = r.below(8) == 0;
    c.clip_box[0] = r.below(100);
    c.clip_box[1] = r.below(50);
    c.clip_box[2] = c.clip_box[0] + 40 + r.below(300);
    c.clip_box[3] = c.clip_box[1] + 10 + r.below(70);
    return c;
}

struct Bench {
    canvas::Canvas canvas;
    painter::Painter painter;
    std::vector<Font>* fonts;
    Bench(std::vector<Font>* f) : fonts(f) {
        canvas::clear_record(&canvas);
        canvas::init(&canvas, W, H);
        painter::clear_record(&painter);
        painter::init(&painter, &canvas, W + 64, H + 64);
    }
    ~Bench() { canvas::free(&canvas); }

    void ground(const Case& c) {
        std::uint8_t* px = canvas.pixels;
        for (std::size_t i = 0; i < std::size_t(W) * H * 4; i += 4)
            std::memcpy(px + i, c.ground, 4);
    }

    // Draws the case with its pen moved by whole pixels (dx, dy).
    void draw(const Case& c, double dx, double dy) {
        painter::set_font(&painter, &(*fonts)[c.font].face);
        if (c.clip) canvas::push_clip(&canvas, c.clip_box[0], c.clip_box[1], c.clip_box[2], c.clip_box[3]);
        const char* t = c.text.data();
        const std::uint64_t n = c.text.size();
        if (c.mode == 0)
            text::draw(&painter, &c.style, c.colour, t, n, c.align, c.x + dx, c.y + dy, c.max_width);
        else if (c.mode == 1)
            text::draw_ellipsized(&painter, &c.style, c.colour, t, n, c.align, c.x + dx, c.y + dy,
                                  c.max_width);
        else
            text::draw_wrapped(&painter, &c.style, c.colour, t, n, c.align, c.x + dx, c.y + dy, c.max_width,
                               c.style.size * 1.3, 3);
        if (c.clip) canvas::pop_clip(&canvas);
    }

    void pixels(Hash& h) { h.piece(canvas.pixels, std::size_t(W) * H * 4); }

    void run(const Case& c, Hash& h) {
        painter::set_font(&painter, &(*fonts)[c.font].face);
        const std::uint64_t n = shape::shape_text(&painter, &c.style, c.text.data(), c.text.size());
        h.value(n);
        if (n == 0) return;
        const shape::ShapingArena* a = painter.shaping->arena;
        h.piece(a->glyphs, n * sizeof a->glyphs[0]);
        h.piece(a->advances, n * sizeof a->advances[0]);
        h.piece(a->consumed, n);
        const double w = shape::reorder_line(&painter, &c.style, 0, n);
        h.value(w);
        h.piece(a->visible, painter.shaping->visual_count * sizeof a->visible[0]);
        h.piece(a->x_positions, n * sizeof a->x_positions[0]);
    }
};

// A changing label's face, size, colour, ground and pen, drawn at random:
// faces with Latin glyphs, the DejaVu pair often and the others now and then.
void random_look(Rng& r, std::size_t fonts, Case& c) {
    c.font = r.below(3) ? r.below(2) : r.below(std::uint32_t(fonts));
    c.style = text::style_init(9.0 + r.below(24) + (r.below(4) == 0 ? unit(r) : 0.0));
    c.colour = r.below(4) ? (0xFF000000u | r.next()) : r.next();
    for (auto& g : c.ground)
        g = std::uint8_t(r.next());
    c.ground[3] = 0xFF;
    c.x = 2.0 + r.below(40) + (r.below(2) ? unit(r) : 0.0);
    c.y = 20.0 + r.below(80) + (r.below(2) ? unit(r) : 0.0);
    c.align = text::ALIGN_LEFT;
}

// Labels whose digits differ at every draw, some drawn three times over.
void changing_labels(Bench& b, std::size_t count, Hash& first, Hash& again, Hash& third) {
    const char* const labels[] = {"Wi-Fi: Home 5G, 87% battery, 12:45 Tue", "Row 0000 of 9999", "00:00:00",
                                  "fi ff ffl Wave AVAT 7/11 T.y.", "Downloading 000.0 MB of 000.0 MB"};
    Rng r{0xc1a9e5ull};
    textcache::reset();
    for (std::size_t i = 0; i < count; ++i) {
        Case c{};
        c.text = labels[r.below(std::uint32_t(std::size(labels)))];
        std::uint64_t v = i * 7919u;
        for (std::size_t k = c.text.size(); k-- > 0;)
            if (c.text[k] >= '0' && c.text[k] <= '9') c.text[k] = char('0' + v % 10), v /= 10;
        random_look(r, b.fonts->size(), c);
        c.clip = r.below(10) == 0;
        c.clip_box[0] = r.below(100);
        c.clip_box[1] = r.below(50);
        c.clip_box[2] = c.clip_box[0] + 40 + r.below(300);
        c.clip_box[3] = c.clip_box[1] + 10 + r.below(70);
        b.ground(c);
        b.draw(c, 0, 0);
        b.pixels(first);
        if (i % 5) continue;
        b.ground(c);
        b.draw(c, 0, 0);
        b.pixels(again);
        b.ground(c);
        b.draw(c, 0, 0);
        b.pixels(third);
    }
}

// Labels whose digits differ at every draw, in stretches of one face, size,
// colour and ground (a panel's clock, a list in its window), so that what
// one draw learns of the ground serves the next; now and then a pixel of
// another colour lies under the label, or the ground changes down the rows.
void steady_labels(Bench& b, std::size_t count, Hash& h) {
    constexpr std::size_t STRETCH = 40;
    const char* const labels[] = {"Wi-Fi: Home 5G, 87% battery, 12:45 Tue", "Row 0000 of 9999 WAVE",
                                  "00:00:00", "fi ff ffl AVAT 7/11 T.y. ///|||"};
    Rng r{0x57eadull};
    textcache::reset();
    Case c{};
    for (std::size_t i = 0; i < count; ++i) {
        if (i % STRETCH == 0) {
            random_look(r, b.fonts->size(), c);
        }
        c.text = labels[r.below(std::uint32_t(std::size(labels)))];
        std::uint64_t v = i * 7919u;
        for (std::size_t k = c.text.size(); k-- > 0;)
            if (c.text[k] >= '0' && c.text[k] <= '9') c.text[k] = char('0' + v % 10), v /= 10;
        b.ground(c);
        std::uint8_t* px = b.canvas.pixels;
        if (i % 7 == 3) {
            const std::size_t at = (std::size_t(c.y) - 3) * W + std::size_t(c.x) + 2;
            px[at * 4] = std::uint8_t(~c.ground[0]);
        }
        if (i % 11 == 5)
            for (std::size_t y = 0; y < std::size_t(H); ++y)
                for (std::size_t x = 0; x < std::size_t(W); ++x)
                    px[(y * W + x) * 4 + 1] = std::uint8_t(c.ground[1] + y / 3);
        b.draw(c, 0, 0);
        b.pixels(h);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool large = argc > 1 && std::strcmp(argv[1], "--large") == 0;
    std::vector<Font> fonts;
    fonts.reserve(std::size(FONTS));
    for (const char* path : FONTS) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (b.empty()) {
            std::printf("shaped_hash: %s missing, skipped\n", path);
            continue;
        }
        fonts.push_back(Font{std::move(b), {}, path});
    }
    for (Font& f : fonts) {
        ttf::face_init(&f.face);
        ttf::open(&f.face, f.bytes.data(), f.bytes.size());
        f.face.loaded = 1;
    }
    if (fonts.empty()) return 1;
    const std::size_t count = large ? 8000 : 2000;
    Rng rng{0x5eed5a11ab1ull};
    std::vector<Case> cases;
    cases.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        cases.push_back(make_case(rng, fonts.size()));

    Bench b(&fonts);
    Hash run, cold, warm, moved, revisit;
    for (Hash* h : {&run, &cold, &warm, &moved, &revisit})
        h->wide = true;
    // The same draws of the texts the shaper takes, alone.
    Hash shaped_cold, shaped_warm, shaped_moved;
    for (Hash* h : {&shaped_cold, &shaped_warm, &shaped_moved})
        h->wide = true;
    std::vector<bool> is_shaped(count);
    for (std::size_t i = 0; i < count; ++i) {
        painter::set_font(&b.painter, &fonts[cases[i].font].face);
        is_shaped[i] =
            shape::shape_text(&b.painter, &cases[i].style, cases[i].text.data(), cases[i].text.size()) != 0;
    }
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass runs with small caches, so that entries evict.
        if (pass == 1) textcache::reset(256u << 10, 64u << 10);
        for (std::size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            if (pass == 0) b.run(c, run);
            b.ground(c);
            b.draw(c, 0, 0);
            b.pixels(cold);
            if (is_shaped[i]) b.pixels(shaped_cold);
            b.ground(c);
            b.draw(c, 0, 0);
            b.pixels(warm);
            if (is_shaped[i]) b.pixels(shaped_warm);
            b.ground(c);
            b.draw(c, double(1 + i % 7), double(i % 3));
            b.pixels(moved);
            if (is_shaped[i]) b.pixels(shaped_moved);
            if (i % 3 == 0) {
                const Case& e = cases[rng.below(std::uint32_t(i + 1))];
                b.ground(e);
                b.draw(e, 0, 0);
                b.pixels(revisit);
            }
        }
    }
    Hash changed;
    changed.wide = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (!is_shaped[i]) continue;
        Case c = cases[i];
        const std::size_t space = c.text.rfind(' ');
        c.text.erase(space == std::string::npos ? 0 : space + 1);
        arabic_word(rng, c.text);
        c.x += unit(rng);
        c.y += unit(rng);
        b.ground(c);
        b.draw(c, 0, 0);
        b.pixels(changed);
    }
    Hash changing, again, third;
    for (Hash* h : {&changing, &again, &third})
        h->wide = true;
    changing_labels(b, count, changing, again, third);
    Hash steady;
    steady.wide = true;
    steady_labels(b, count, steady);
    textcache::reset();
    std::printf("shaped_hash: %zu texts, %zu fonts\n", count, fonts.size());
    std::printf("run      %016llx (%llu)\n", (unsigned long long)run.h, (unsigned long long)run.items);
    std::printf("cold     %016llx (%llu)\n", (unsigned long long)cold.h, (unsigned long long)cold.items);
    std::printf("warm     %016llx (%llu)\n", (unsigned long long)warm.h, (unsigned long long)warm.items);
    std::printf("moved    %016llx (%llu)\n", (unsigned long long)moved.h, (unsigned long long)moved.items);
    std::printf("revisit  %016llx (%llu)\n", (unsigned long long)revisit.h,
                (unsigned long long)revisit.items);
    std::printf("shaped cold   %016llx (%llu)\n", (unsigned long long)shaped_cold.h,
                (unsigned long long)shaped_cold.items);
    std::printf("shaped warm   %016llx (%llu)\n", (unsigned long long)shaped_warm.h,
                (unsigned long long)shaped_warm.items);
    std::printf("shaped moved  %016llx (%llu)\n", (unsigned long long)shaped_moved.h,
                (unsigned long long)shaped_moved.items);
    std::printf("changing %016llx (%llu)\n", (unsigned long long)changing.h,
                (unsigned long long)changing.items);
    std::printf("again    %016llx (%llu)\n", (unsigned long long)again.h, (unsigned long long)again.items);
    std::printf("third    %016llx (%llu)\n", (unsigned long long)third.h, (unsigned long long)third.items);
    std::printf("changed  %016llx (%llu)\n", (unsigned long long)changed.h,
                (unsigned long long)changed.items);
    std::printf("steady   %016llx (%llu)\n", (unsigned long long)steady.h, (unsigned long long)steady.items);
    return 0;
}
