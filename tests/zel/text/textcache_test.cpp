// The run and glyph caches: what a label costs when drawn again, the routes
// a run takes, eviction by age and flushing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text_fixture.h"
#include "zel/draw/raster.h"
#include "zel/text/outlinecache.h"

namespace {

using namespace texttest;
using Cache = Fonts;

// A raster whose coverage box is w x h cells of value v.
struct Box {
    std::vector<double> cells = std::vector<double>(64 * 64 * 2);
    raster::Raster r;
    Box(std::uint64_t w, std::uint64_t h, double v = 0.5) {
        raster::clear_record(&r);
        raster::init(&r, cells.data(), cells.size() * sizeof(double));
        EXPECT_TRUE(raster::begin(&r, w, h, 0, 0));
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x)
                raster::row(&r, y)[x] = v;
        raster::mark_covered(&r, 0, 0, w, h);
    }
};

// A key told apart by its size word, and one by its face word.
textcache::TextRunKey key(std::uint64_t n) {
    textcache::TextRunKey k;
    textcache::key_init(&k, textcache::RUN_KIND_TEXT);
    k.w[2] = n;
    return k;
}
textcache::TextRunKey face_key(std::uint64_t face) {
    textcache::TextRunKey k;
    textcache::key_init(&k, textcache::RUN_KIND_TEXT);
    k.w[textcache::RUN_KEY_FACE] = face;
    return k;
}

TEST_F(Cache, ARepeatedLabelHitsAtWholePixelMovesOnly) {
    Canvas c(300, 80, face());
    const text::TextStyle st = text::style_init(14);
    const char* label = "Battery 87% \xE2\x80\x94 2:41 left";
    c.draw(st, label, 30, 40);
    const std::vector<std::uint8_t> first = c.alpha();
    textcache::Stats s = textcache::stats();
    EXPECT_EQ(0u, s.run_hits);
    EXPECT_EQ(1u, s.run_misses);
    EXPECT_EQ(0u, s.run_entries);    // a text drawn once takes no entry
    EXPECT_GT(s.glyph_entries, 10u); // the miss assembled the run from glyphs

    auto again = [&](double x, double y) {
        c.fill({0, 0, 0, 0});
        c.draw(st, label, x, y);
        return c.alpha();
    };
    // Missed again, it takes one.
    EXPECT_EQ(first, again(30, 40));
    s = textcache::stats();
    EXPECT_EQ(0u, s.run_hits);
    EXPECT_EQ(2u, s.run_misses);
    EXPECT_EQ(1u, s.run_entries);
    EXPECT_EQ(first, again(30, 40));
    EXPECT_EQ(1u, textcache::stats().run_hits);
    // One pixel lower (or 0.4 to the side, which rounds away): still a hit.
    const std::vector<std::uint8_t> lower = again(30.4, 41);
    EXPECT_EQ(2u, textcache::stats().run_hits);
    std::vector<std::uint8_t> moved(first.size(), 0);
    std::memcpy(moved.data() + 300, first.data(), first.size() - 300);
    EXPECT_EQ(moved, lower);
    // Half a pixel lower: another fraction, another entry.
    again(30, 40.5);
    again(30, 41.5);
    s = textcache::stats();
    EXPECT_EQ(2u, s.run_hits);
    EXPECT_EQ(4u, s.run_misses);
    EXPECT_EQ(2u, s.run_entries);
    again(30, 42.5);
    EXPECT_EQ(3u, textcache::stats().run_hits);
    // Colour is not part of the key (only its gamma class), style is.
    c.draw(st, label, 30, 40, 0xFFFEFEFEu);
    EXPECT_EQ(4u, textcache::stats().run_hits);
    c.draw(text::style_with_letter_spacing(&st, 1), label, 30, 40);
    EXPECT_EQ(5u, textcache::stats().run_misses);
}

TEST_F(Cache, AHitOverOtherPixelsOrInAnotherColourIsBlendedAnew) {
    const text::TextStyle st = text::style_init(15);
    const char* label = "Do not disturb";
    const drawtest::Px a{243, 243, 246, 255}, b{30, 90, 200, 255};
    // What a fresh cache draws (a miss, composited from the raster) is the
    // reference for every later hit.
    auto fresh = [&](drawtest::Px ground, int spot_x, std::uint32_t colour) {
        textcache::reset();
        Canvas c(220, 70, face());
        c.fill(ground);
        c.put(spot_x, 30, b);
        c.draw(st, label, 30, 40, colour);
        return c.bytes();
    };
    const std::vector<std::uint8_t> ref_a = fresh(a, 0, 0xFF202024u);
    const std::vector<std::uint8_t> ref_spot = fresh(a, 40, 0xFF202024u);
    const std::vector<std::uint8_t> ref_b = fresh(b, 0, 0xFF202024u);
    const std::vector<std::uint8_t> ref_red = fresh(a, 0, 0xFFD02020u);
    const std::vector<std::uint8_t> ref_alpha = fresh(a, 0, 0x80202024u);

    textcache::reset();
    Canvas c(220, 70, face());
    auto again = [&](drawtest::Px ground, int spot_x, std::uint32_t colour) {
        c.fill(ground);
        c.put(spot_x, 30, b);
        c.draw(st, label, 30, 40, colour);
        return c.bytes();
    };
    EXPECT_EQ(ref_a, again(a, 0, 0xFF202024u));     // the miss
    EXPECT_EQ(ref_a, again(a, 0, 0xFF202024u));     // the miss that keeps the run
    EXPECT_EQ(ref_a, again(a, 0, 0xFF202024u));     // a hit
    EXPECT_EQ(ref_a, again(a, 0, 0xFF202024u));     // a hit over the same pixels
    EXPECT_EQ(ref_spot, again(a, 40, 0xFF202024u)); // one pixel under the label differs
    EXPECT_EQ(ref_b, again(b, 0, 0xFF202024u));
    EXPECT_EQ(ref_red, again(a, 0, 0xFFD02020u));
    EXPECT_EQ(ref_red, again(a, 0, 0xFFD02020u));
    EXPECT_EQ(ref_alpha, again(a, 0, 0x80202024u));
    EXPECT_EQ(ref_a, again(a, 0, 0xFF202024u));
    EXPECT_EQ(6u, textcache::stats().run_hits); // red is another gamma class: missed twice

    // A clip that cuts the label: the hit is clipped as the miss was.
    auto clipped = [&](bool fresh_cache) {
        if (fresh_cache) textcache::reset();
        c.fill(a);
        canvas::push_clip(&c.c, 60.5, 0, 120, 34);
        c.draw(st, label, 30, 40);
        canvas::pop_clip(&c.c);
        return c.bytes();
    };
    const std::vector<std::uint8_t> miss = clipped(true);
    EXPECT_EQ(miss, clipped(false));
    EXPECT_EQ(miss, clipped(false));
    EXPECT_EQ(1u, textcache::stats().run_hits);
    // Nor is an unclipped composite over the same pixels reused under a clip,
    // or in another blend mode.
    auto plain = [&] {
        c.fill(a);
        c.draw(st, label, 30, 40);
        return c.bytes();
    };
    auto multiply = [&] {
        c.fill(a);
        canvas::set_blend_mode(&c.c, canvas::BLEND_MULTIPLY);
        c.draw(st, label, 30, 40);
        canvas::set_blend_mode(&c.c, canvas::BLEND_NORMAL);
        return c.bytes();
    };
    textcache::reset();
    plain();
    plain();
    const std::vector<std::uint8_t> first_multiply = multiply();
    textcache::reset();
    plain();
    plain();
    plain();
    plain();
    EXPECT_EQ(miss, clipped(false));
    plain();
    EXPECT_EQ(first_multiply, multiply());

    // The same clip and the same pixels under the block, but the label a few
    // pixels along: the clip cuts the block elsewhere, so the composite kept
    // at the first place does not serve the second.
    auto clipped_at = [&](bool fresh_cache, double x) {
        if (fresh_cache) textcache::reset();
        c.fill(a);
        canvas::push_clip(&c.c, 60.5, 0, 120, 34);
        c.draw(st, label, x, 40);
        canvas::pop_clip(&c.c);
        return c.bytes();
    };
    const std::vector<std::uint8_t> moved = clipped_at(true, 20);
    textcache::reset();
    for (int i = 0; i < 3; ++i)
        clipped_at(false, 30);
    EXPECT_EQ(moved, clipped_at(false, 20));
}

// A run assembled from cached glyphs is drawn the same whether it is drawn
// once (no entry), missed again (its entry made) or hit: each draw against
// the glyph route with the run cache off, which unites the glyphs in the
// painter's raster and corrects them there. The texts overlap neighbouring
// glyph boxes (a block's own columns are corrected by look-up, shared
// ones united first), in each gamma class kind and with gamma off.
TEST_F(Cache, ARunDrawnOnceAgainOrFromItsEntryMatchesTheGlyphRoute) {
    struct Case {
        const char* text;
        text::TextStyle style;
        std::uint32_t colour;
        drawtest::Px ground;
        double x, y, gamma;
    };
    const text::TextStyle plain = text::style_init(14), big = text::style_init(23.5);
    const text::TextStyle italic = text::style_with_italic(&plain, 1);
    const text::TextStyle bold = text::style_with_weight(&plain, text::BOLD_WEIGHT);
    const drawtest::Px light{243, 243, 246, 255}, dark{30, 34, 40, 255};
    const Case cases[] = {
        {"Wi-Fi: AVATAR Tower, 12% T.y. fi ffl", plain, 0xFF202024u, light, 30, 60, text::DEFAULT_GAMMA},
        {"Wi-Fi: AVATAR Tower, 12% T.y. fi ffl", plain, 0xFFF0F0F0u, dark, 30.375, 60.25,
         text::DEFAULT_GAMMA},
        {"jijij ///||| VAVAV", italic, 0xFF3060D0u, light, 32.6, 62.9, text::DEFAULT_GAMMA},
        {"Bold WAVE 00:59:59", bold, 0x90202024u, light, 25.5, 64, text::DEFAULT_GAMMA},
        {"Row 4711 of 9999 WWW", big, 0xFF202024u, light, 30.125, 75.5, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        text::set_gamma(k.gamma, text::DEFAULT_CONTRAST);
        auto draw = [&] {
            Canvas c(460, 120, face());
            c.fill(k.ground);
            c.draw(k.style, k.text, k.x, k.y, k.colour);
            return c.bytes();
        };
        textcache::reset(0, textcache::GLYPH_BUDGET);
        const std::vector<std::uint8_t> glyph_route = draw();
        textcache::reset();
        const std::vector<std::uint8_t> once = draw();
        EXPECT_EQ(0u, textcache::stats().run_entries);
        const std::vector<std::uint8_t> again = draw();
        EXPECT_EQ(1u, textcache::stats().run_entries);
        const std::vector<std::uint8_t> hit = draw();
        EXPECT_EQ(1u, textcache::stats().run_hits);
        EXPECT_EQ(glyph_route, once);
        EXPECT_EQ(glyph_route, again);
        EXPECT_EQ(glyph_route, hit);
        Canvas bare(460, 120, face());
        bare.fill(k.ground);
        EXPECT_NE(bare.bytes(), once); // something was drawn
    }
}

// A label whose text is new at every draw (a clock, a list scrolled to new
// rows) is blended straight from its glyphs' bytes, a pixel still the
// ground by the ground's result for the byte. Each draw against the glyph
// route with the run cache off: many in a row in one colour on one plain
// ground (the ground's results then all had), over a pixel of another
// colour, in other colours (translucent too), after the gamma changed, on
// another ground, on a ground that changes down the rows and across, on
// noise (a photo), two grounds and two inks in turn (zebra rows, a selected
// row) and more looks in turn than are kept, under a clip that cuts the
// label and one that does not, in other styles; translucent and large
// labels over noise and gradients (glyph rows wider than one step).
TEST_F(Cache, ALabelDrawnOnceMatchesTheGlyphRouteOnAnyGround) {
    enum Ground { PLAIN, SPOT, GRADIENT, NOISE };
    struct Step {
        text::TextStyle style;
        std::uint32_t colour;
        drawtest::Px ground;
        Ground kind;
        double gamma;
        bool clip;
    };
    const text::TextStyle plain = text::style_init(14), big = text::style_init(23.5);
    const text::TextStyle italic = text::style_with_italic(&plain, 1);
    const text::TextStyle bold = text::style_with_weight(&plain, text::BOLD_WEIGHT);
    const drawtest::Px light{243, 243, 246, 255}, dark{30, 34, 40, 255};
    const drawtest::Px zebra{232, 236, 244, 255}, blue{0, 95, 184, 255};
    const double g0 = text::DEFAULT_GAMMA, g1 = 1.4;
    const std::uint32_t ink = 0xFF202024u;
    const Step steps[] = {
        {plain, ink, light, PLAIN, g0, false},         {plain, ink, light, PLAIN, g0, false},
        {plain, ink, light, PLAIN, g0, false},         {plain, ink, light, SPOT, g0, false},
        {plain, ink, light, PLAIN, g0, false},         {plain, ink, light, PLAIN, g1, false},
        {plain, ink, light, PLAIN, g1, false},         {plain, ink, light, PLAIN, 0.0, false},
        {plain, 0xFFD02020u, light, PLAIN, g0, false}, {plain, 0xFFD02020u, light, PLAIN, g0, false},
        {plain, 0x90202024u, light, PLAIN, g0, false}, {plain, 0x90202024u, light, PLAIN, g0, false},
        {plain, 0xFFF0F0F0u, dark, PLAIN, g0, false},  {plain, 0xFFF0F0F0u, dark, PLAIN, g0, false},
        {plain, ink, light, GRADIENT, g0, false},      {plain, ink, light, GRADIENT, g0, false},
        {plain, ink, light, PLAIN, g0, true},          {plain, ink, light, PLAIN, g0, true},
        {italic, ink, light, PLAIN, g0, false},        {italic, ink, light, PLAIN, g0, false},
        {bold, ink, light, PLAIN, g0, false},          {big, 0xFF3060D0u, light, PLAIN, g0, false},
        {big, 0xFF3060D0u, light, PLAIN, g0, false},   {plain, ink, light, NOISE, g0, false},
        {plain, ink, light, NOISE, g0, false},         {plain, ink, zebra, PLAIN, g0, false},
        {plain, ink, light, PLAIN, g0, false},         {plain, ink, zebra, PLAIN, g0, false},
        {plain, ink, light, PLAIN, g0, false},         {plain, ink, zebra, PLAIN, g0, false},
        {plain, 0xFFFFFFFFu, blue, PLAIN, g0, false},  {plain, ink, light, PLAIN, g0, false},
        {plain, 0xFFFFFFFFu, blue, PLAIN, g0, false},  {plain, ink, light, PLAIN, g0, false},
        {plain, 0xFFFFFFFFu, blue, PLAIN, g0, false},  {plain, 0xFFD02020u, dark, PLAIN, g0, false},
        {plain, ink, zebra, PLAIN, g0, false},         {plain, 0xFF3060D0u, light, PLAIN, g0, false},
        {plain, 0xFFFFFFFFu, blue, PLAIN, g0, false},  {plain, 0xFFD02020u, dark, PLAIN, g0, false},
        {plain, ink, light, PLAIN, g0, false},         {plain, ink, zebra, PLAIN, g0, false},
        {plain, 0x90202024u, light, NOISE, g0, false}, {big, 0xFFF0F0F0u, dark, GRADIENT, g0, false},
        {big, 0xFF3060D0u, light, NOISE, g0, false},   {bold, 0xC0FFFFFFu, blue, GRADIENT, g0, false},
    };
    // Overlapping neighbours (shared columns, some cells under two glyphs)
    // and digits that make every step's text new.
    auto label = [](std::size_t i) {
        std::string t = "Wi-Fi: AVATAR 00% T.y. fi ffl ///|| 00:00";
        std::size_t v = i * 7919 + 1234;
        for (std::size_t k = t.size(); k-- > 0;)
            if (t[k] >= '0' && t[k] <= '9') t[k] = char('0' + v % 10), v /= 10;
        return t;
    };
    constexpr int W = 640, H = 120; // the big label fits whole
    auto draw = [&](std::size_t i) {
        const Step& k = steps[i];
        // Only a change of gamma empties the ground tables.
        if (text::gamma() != k.gamma) text::set_gamma(k.gamma, text::DEFAULT_CONTRAST);
        Canvas c(W, H, face());
        c.fill(k.ground);
        if (k.kind == SPOT) c.put(40, 55, dark); // under the first glyphs' ink
        if (k.kind == GRADIENT)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    c.put(x, y, {k.ground.r - y / 4, k.ground.g - x / 8, k.ground.b, 255});
        if (k.kind == NOISE) {
            std::uint32_t v = 12345;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    v = v * 1103515245u + 12345u;
                    c.put(x, y, {int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), 255});
                }
        }
        if (k.clip) canvas::push_clip(&c.c, i % 2 ? 0.0 : 80.5, 0, W, i % 2 ? H : 58.0);
        c.draw(k.style, label(i).c_str(), 30.25, 60, k.colour);
        if (k.clip) canvas::pop_clip(&c.c);
        return c.bytes();
    };
    // Overlays on overlays, so that a cell lies under three glyphs (a
    // united cell met again), over a gradient and noise.
    auto deep = [&](std::size_t i, Ground kind) {
        Canvas c(W, H, face());
        c.fill(light);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (kind == GRADIENT)
                    c.put(x, y, {243 - y / 4, 243 - x / 8, 246, 255});
                else
                    c.put(x, y, {(x * 37 + y * 11) & 0xFF, (x * 13 + y * 59) & 0xFF, (x * 7) & 0xFF, 255});
        const std::string t = "A\u0336\u0336\u0336 e\u0335\u0335\u0335 ffff //// " + std::to_string(4711 + i);
        c.draw(big, t.c_str(), 30.25, 60, ink);
        return c.bytes();
    };
    std::vector<std::vector<std::uint8_t>> glyph_route;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        textcache::reset(0, textcache::GLYPH_BUDGET);
        glyph_route.push_back(draw(i));
    }
    const std::vector<std::uint8_t> deep_route[] = {deep(0, GRADIENT), deep(1, NOISE)};
    textcache::reset();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(glyph_route[i], draw(i));
    }
    text::set_gamma(g0, text::DEFAULT_CONTRAST);
    EXPECT_EQ(deep_route[0], deep(0, GRADIENT));
    EXPECT_EQ(deep_route[1], deep(1, NOISE));
    EXPECT_EQ(0u, textcache::stats().run_entries); // every text drawn once
}

// A run assembled from glyphs takes the advances its text was measured
// with only when measured in the same face and measures: measured last in
// another size, spacing, kerning or face, it is placed by its own.
TEST_F(Cache, ARunMeasuredInOtherMeasuresIsPlacedByItsOwn) {
    const char* t = "Wi-Fi AVATAR To 12:45";
    const std::uint64_t n = std::strlen(t);
    const text::TextStyle st = text::style_init(14);
    struct Measured {
        text::TextStyle style;
        std::uint64_t face_style;
    };
    const Measured others[] = {{text::style_init(17), glyph::STYLE_SANS},
                               {text::style_with_letter_spacing(&st, 1.5), glyph::STYLE_SANS},
                               {text::style_with_word_spacing(&st, 3.0), glyph::STYLE_SANS},
                               {text::style_with_kerning(&st, 0), glyph::STYLE_SANS},
                               {st, glyph::STYLE_SERIF}};
    // The run drawn straight after its text (or another) was measured.
    auto draw = [&](const Measured& m, const char* measured) {
        textcache::reset();
        Canvas c(300, 90, face());
        c.fill({243, 243, 246, 255});
        const double w = text::width(&c.p, &st, t, n);
        painter::set_font(&c.p, face(m.face_style));
        text::width(&c.p, &m.style, measured, std::strlen(measured));
        painter::set_font(&c.p, face());
        text::draw_run(&c.p, &st, 0xFF202024u, t, n, false, 20, 40, w);
        return c.bytes();
    };
    for (const Measured& m : others) {
        SCOPED_TRACE(m.style.size + m.style.letter_spacing + m.style.word_spacing);
        EXPECT_EQ(draw(m, "another text"), draw(m, t));
    }
}

// A label whose box padded by one size leaves its canvas (the bar's
// labels: 14 px on a 48-pixel canvas) is kept as the outline route draws
// it, under its exact pen and raster box: from its second draw on it is
// composited from that entry without reading an outline, and each draw
// gives the outline route's bytes, over another ground and under a clip
// that cuts it too.
TEST_F(Cache, ALabelAtAnEdgeIsServedFromItsSecondDrawAsTheOutlineRouteDrawsIt) {
    constexpr int W = EDGE_W, H = EDGE_H;
    const drawtest::Px light{243, 243, 246, 255}, dark{30, 34, 40, 255};
    const char* label = "Wi-Fi 60% 14:30";
    for (const auto& [k, clip] :
         edge_places_and({"under a clip that cuts it", 14, 8, 29, text::ALIGN_LEFT})) {
        SCOPED_TRACE(k.what);
        const text::TextStyle st = text::style_init(k.size);
        Canvas c(W, H, face());
        auto draw = [&](drawtest::Px ground) {
            c.fill(ground);
            if (clip) canvas::push_clip(&c.c, 20.5, 0, W, 24);
            c.draw(st, label, k.x, k.y, 0xFF202024u, k.align, k.align == text::ALIGN_RIGHT ? W - 6 : 0);
            if (clip) canvas::pop_clip(&c.c);
            return c.bytes();
        };
        textcache::reset(0, 0);
        const std::vector<std::uint8_t> outline_route = draw(light), outline_dark = draw(dark);
        textcache::reset();
        EXPECT_EQ(outline_route, draw(light));
        const textcache::Stats a = textcache::stats();
        const outlinecache::Stats o = outlinecache::stats();
        EXPECT_EQ(outline_route, draw(light));
        EXPECT_EQ(outline_dark, draw(dark));
        EXPECT_EQ(outline_route, draw(light)); // the composite kept over that ground
        const textcache::Stats b = textcache::stats();
        EXPECT_EQ(3u, b.run_hits - a.run_hits);
        EXPECT_EQ(0u, b.glyph_misses - a.glyph_misses);
        EXPECT_EQ(o.hits + o.misses, outlinecache::stats().hits + outlinecache::stats().misses);
    }
}

// A large dash has a level edge as long as the dash: each of its edge rows
// is one long stretch of one partial coverage, which the compositor blends
// from the value finishing noted. That value is gamma-corrected as the
// cells are, so the label's first paint (from its outline) is the paint its
// entry gives from then on, at every size and edge row.
TEST_F(Cache, ALongLevelEdgeIsCorrectedAsTheCellsAroundIt) {
    constexpr int W = 400, H = 120;
    const drawtest::Px light{243, 243, 246, 255};
    for (const char* label : {"\xE2\x80\x94", "\xE2\x80\x94 \xE2\x94\x80"}) // em dash; and a box-drawing rule
        for (double size : {40.0, 47.3, 80.6}) {
            SCOPED_TRACE(testing::Message() << label << " at " << size);
            const text::TextStyle st = text::style_init(size);
            Canvas c(W, H, face());
            auto draw = [&] {
                c.fill(light);
                c.draw(st, label, 8, 70.4, 0xFF202024u, text::ALIGN_LEFT, 0);
                return c.bytes();
            };
            textcache::reset();
            const std::vector<std::uint8_t> first = draw();
            const textcache::Stats a = textcache::stats();
            const std::vector<std::uint8_t> again = draw();
            EXPECT_EQ(1u, textcache::stats().run_hits - a.run_hits);
            ASSERT_EQ(first.size(), again.size());
            std::uint64_t differing = 0;
            for (std::size_t i = 0; i < first.size(); ++i)
                differing += first[i] != again[i];
            EXPECT_EQ(0u, differing);
        }
    textcache::reset();
}

TEST_F(Cache, RoutesByPlaceSizeAndLength) {
    const text::TextStyle st = text::style_init(14);
    Canvas c(400, 500, face());
    auto delta = [](const textcache::Stats& a, const textcache::Stats& b) {
        return std::vector<std::uint64_t>{b.run_hits - a.run_hits, b.run_misses - a.run_misses,
                                          b.run_entries - a.run_entries, b.glyph_misses - a.glyph_misses};
    };
    using V = std::vector<std::uint64_t>;
    // The padded box crosses the left edge: no glyphs, the outlines' run
    // kept under its exact pen.
    textcache::Stats a = textcache::stats();
    c.draw(st, "Edge", 5, 100);
    EXPECT_EQ((V{0, 1, 1, 0}), delta(a, textcache::stats()));
    // With the run cache off, the glyph route serves it.
    textcache::reset(0, textcache::GLYPH_BUDGET);
    a = textcache::stats();
    c.draw(st, "Edge", 5, 100);
    EXPECT_EQ((V{0, 0, 0, 4}), delta(a, textcache::stats())); // E, d, g, e
    textcache::reset();

    // Near the top: a miss by the pen's fraction is drawn from outlines and
    // kept at its exact pen; a run cached by its fraction is blitted.
    a = textcache::stats();
    c.draw(st, "Top", 100, 20);
    EXPECT_EQ((V{0, 2, 1, 0}), delta(a, textcache::stats()));
    c.draw(st, "Top", 100, 200);
    c.draw(st, "Top", 100, 200);
    a = textcache::stats();
    c.draw(st, "Top", 100, 20);
    EXPECT_EQ((V{1, 0, 0, 0}), delta(a, textcache::stats()));

    // A 100-pixel title and a text of 300 bytes skip the glyph cache.
    const text::TextStyle title = text::style_init(100);
    a = textcache::stats();
    c.draw(title, "Hi", 150, 240);
    EXPECT_EQ((V{0, 1, 1, 0}), delta(a, textcache::stats()));
    const text::TextStyle tiny = text::style_init(1.5);
    const std::string long_text(300, 'i');
    a = textcache::stats();
    c.draw(tiny, long_text.c_str(), 40, 450);
    EXPECT_EQ((V{0, 1, 1, 0}), delta(a, textcache::stats()));

    // Effects are never cached.
    a = textcache::stats();
    c.draw(text::style_with_shadow(&st, 0xFF000000u, 1, 1), "Shadow", 100, 100);
    c.draw(text::style_with_gradient(&st, 0xFF0000FFu), "Shadow", 100, 100);
    EXPECT_EQ((V{0, 0, 0, 0}), delta(a, textcache::stats()));
}

TEST_F(Cache, RunsEvictTheOldestQuarterFirst) {
    // Entries of 144 + 8 + 8 x 10 x 10 = 952 bytes in a budget of 8000.
    textcache::reset(8000, 0);
    Box b(10, 10);
    std::vector<textcache::TextRunKey> keys;
    for (std::uint64_t i = 0; i < 9; ++i)
        keys.push_back(key(i + 1));
    for (std::uint64_t i = 0; i < 8; ++i)
        textcache::run_insert(&keys[i], "x", 1, &b.r, 0, 0, 0, 0);
    EXPECT_EQ(8u, textcache::stats().run_entries);
    EXPECT_EQ(8u * 952, textcache::stats().run_bytes);
    // Stamps 2..9 for the inserts; the first two are used again (10, 11).
    ASSERT_NE(nullptr, textcache::run_find(&keys[0], "x", 1));
    ASSERT_NE(nullptr, textcache::run_find(&keys[1], "x", 1));
    EXPECT_EQ(nullptr, textcache::run_find(&keys[0], "y", 1));
    // The ninth needs room: the oldest quarter of stamps 4..11 (4 and 5)
    // may go, bucket by bucket, until it fits: one entry is enough.
    textcache::run_insert(&keys[8], "x", 1, &b.r, 0, 0, 0, 0);
    const textcache::Stats s = textcache::stats();
    EXPECT_EQ(1u, s.run_evicted);
    EXPECT_EQ(8u, s.run_entries);
    EXPECT_LE(s.run_bytes, 8000u);
    int gone = 0;
    for (std::uint64_t i : {0u, 1u, 4u, 5u, 6u, 7u, 8u})
        EXPECT_NE(nullptr, textcache::run_find(&keys[i], "x", 1)) << i;
    for (std::uint64_t i : {2u, 3u})
        gone += textcache::run_find(&keys[i], "x", 1) == nullptr;
    EXPECT_EQ(1, gone);

    // An entry above an eighth of the budget is never stored.
    Box big(11, 11); // 144 + 8 + 968 = 1120 > 1000
    textcache::run_insert(&keys[2], "big", 3, &big.r, 0, 0, 0, 0);
    EXPECT_EQ(nullptr, textcache::run_find(&keys[2], "big", 3));
    EXPECT_EQ(8u, textcache::stats().run_entries);
}

// Which old entries make way follows their age and text, never where the
// face they were drawn in lies in memory: the same draws in a face at
// another address leave the same entries, so that a scene paints the same
// pixels from run to run.
TEST_F(Cache, EvictionDoesNotFollowTheFacesAddress) {
    auto survivors = [](std::uint64_t face_word) {
        // 40 entries of 952 bytes in room for 32: the oldest quarter of the
        // stamps holds more than the few that must go.
        textcache::reset(32 * 952, 0);
        Box b(10, 10);
        textcache::TextRunKey k = face_key(face_word);
        std::vector<std::string> texts;
        for (int i = 0; i < 40; ++i)
            texts.push_back("label " + std::to_string(i));
        for (const std::string& t : texts)
            textcache::run_insert(&k, t.c_str(), t.size(), &b.r, 0, 0, 0, 0);
        std::string kept;
        for (const std::string& t : texts)
            kept += textcache::run_find(&k, t.c_str(), t.size()) ? '1' : '0';
        return kept;
    };
    const std::string here = survivors(0x7f3a12c04010);
    EXPECT_EQ(32, std::count(here.begin(), here.end(), '1')) << here;
    for (std::uint64_t elsewhere : {0x55d0e6a1b2a0ull, 0x7f3a12c05e30ull, 0x1000ull})
        EXPECT_EQ(here, survivors(elsewhere)) << std::hex << elsewhere;
    // The face is still compared: the same text in another face is missed.
    const textcache::TextRunKey a = face_key(0x1000), b = face_key(0x2000);
    Box box(4, 4);
    textcache::run_insert(&a, "x", 1, &box.r, 0, 0, 0, 0);
    EXPECT_NE(nullptr, textcache::run_find(&a, "x", 1));
    EXPECT_EQ(nullptr, textcache::run_find(&b, "x", 1));
}

TEST_F(Cache, RunBlitPlacesTheBlockAndRefusesNegativePositions) {
    Canvas c(40, 40, nullptr);
    Box b(4, 3, 1.0);
    const textcache::TextRunKey k = key(7);
    // Cell (0, 0) at canvas (12, 20) for the pen at (10, 25): offset (2, -5).
    textcache::run_insert(&k, "", 0, &b.r, 10, 25, 12, 20);
    const textcache::TextRunEntry* e = textcache::run_find(&k, "", 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(2, e->offset_x);
    EXPECT_EQ(-5, e->offset_y);
    EXPECT_TRUE(textcache::run_blit(&c.c, e, 1, 6, 0xFF0000FFu));
    EXPECT_EQ((drawtest::Px{0, 0, 255, 255}), c.get(3, 1));
    EXPECT_EQ((drawtest::Px{0, 0, 255, 255}), c.get(6, 3));
    EXPECT_EQ(0, c.get(7, 3).a);
    EXPECT_EQ(0, c.get(3, 4).a);
    c.fill({0, 0, 0, 0});
    EXPECT_FALSE(textcache::run_blit(&c.c, e, -3, 6, 0xFF0000FFu));
    EXPECT_FALSE(textcache::run_blit(&c.c, e, 1, 4, 0xFF0000FFu));
    EXPECT_EQ(0u, ink_of(c).sum);
    // Wholly outside the clip: handled, nothing drawn.
    canvas::push_clip(&c.c, 20, 20, 40, 40);
    EXPECT_TRUE(textcache::run_blit(&c.c, e, 1, 6, 0xFF0000FFu));
    canvas::pop_clip(&c.c);
    EXPECT_EQ(0u, ink_of(c).sum);
}

TEST_F(Cache, GlyphsFlushWholeAndBlitAsUnion) {
    textcache::reset(0, 1000);
    ttf::FontFace f;
    ttf::face_init(&f);
    Box b(20, 20); // 96 + 400 bytes a glyph
    ASSERT_NE(nullptr, textcache::glyph_insert(&f, 1, 12, 400, 0, &b.r, 0, 0, 0, 0));
    ASSERT_NE(nullptr, textcache::glyph_insert(&f, 2, 12, 400, 0, &b.r, 0, 0, 0, 0));
    EXPECT_EQ(0u, textcache::stats().glyph_flushes);
    ASSERT_NE(nullptr, textcache::glyph_insert(&f, 3, 12, 400, 0, &b.r, 0, 0, 0, 0));
    EXPECT_EQ(1u, textcache::stats().glyph_flushes);
    EXPECT_EQ(1u, textcache::stats().glyph_entries);
    EXPECT_EQ(nullptr, textcache::glyph_find(&f, 1, 12, 400, 0));
    EXPECT_NE(nullptr, textcache::glyph_find(&f, 3, 12, 400, 0));
    EXPECT_EQ(nullptr, textcache::glyph_find(&f, 3, 12, 400, 1)); // another phase
    EXPECT_EQ(nullptr, textcache::glyph_find(&f, 3, 12.5, 400, 0));

    // Coverage 128/255 over a cell holding 0.5: 0.5 + 0.502 - 0.251.
    Box dot(1, 1, 128.0 / 255.0);
    // Its cell at canvas (3, 4) for the pen at (1, 2): offset (2, 2).
    const textcache::GlyphCoverageEntry* e = textcache::glyph_insert(&f, 4, 12, 400, 0, &dot.r, 3, 4, 1, 2);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(128, textcache::glyph_coverage(e)[0]);
    Box target(10, 10, 0.5);
    textcache::glyph_blit(e, &target.r, 0, 0, 5, 6);
    EXPECT_NEAR(0.5 + 128.0 / 255.0 - 0.5 * 128.0 / 255.0, raster::row(&target.r, 8)[7], 1e-12);
    EXPECT_EQ(0.5, raster::row(&target.r, 8)[6]);
    // Off the raster's edges: skipped, nothing written outside.
    textcache::glyph_blit(e, &target.r, 0, 0, -5, 6);
    textcache::glyph_blit(e, &target.r, 0, 0, 8, 6);
    EXPECT_EQ(0.5, raster::row(&target.r, 8)[9]);
    EXPECT_EQ(3u, textcache::phase(0.33, 8));
    EXPECT_EQ(2u, textcache::phase(0.3, 8));
    EXPECT_EQ(4u, textcache::phase(0.9, 4)); // the caller wraps it to the next pixel
}

// A glyph's cached coverage does not depend on where it was first drawn:
// a text drawn at one place and then at another, from the glyphs cached at
// the first, gives the bytes a fresh cache gives at the second. Far-apart
// places and fractional pens, with gamma off so a coverage step shows.
TEST_F(Cache, AGlyphCachedAtOnePlaceDrawsAsAFreshOneAtAnother) {
    struct Case {
        double size, fx, fy; // the pen's fractions
        double x0, y0, x1, y1;
    };
    const Case cases[] = {
        {11, 0.0, 0.0, 20, 40, 611, 233},      {11, 0.375, 0.5, 611, 233, 20, 40},
        {13.5, 0.0, 0.5, 20, 31, 20, 30},      {13.5, 0.375, 0.5, 700, 200, 20, 30},
        {13.5, 0.875, 0.75, 301, 120, 44, 61}, {14, 0.5, 0.5, 21, 64, 20, 30},
        {14, 0.5, 0.5, 256, 281, 20, 31},      {14, 0.25, 0.75, 402, 199, 31, 48},
    };
    const char* text = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    text::set_gamma(0.0, text::DEFAULT_CONTRAST);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.size << " px, first at " << k.x0 << "," << k.y0);
        const text::TextStyle st = text::style_init(k.size);
        Canvas c(1200, 320, face());
        auto draw_at = [&](double x, double y) {
            c.fill({0, 0, 0, 0});
            c.draw(st, text, x + k.fx, y + k.fy);
            return c.alpha();
        };
        textcache::reset(0, textcache::GLYPH_BUDGET); // the glyph route alone
        const std::vector<std::uint8_t> fresh = draw_at(k.x1, k.y1);
        textcache::reset(0, textcache::GLYPH_BUDGET);
        draw_at(k.x0, k.y0);
        const std::uint64_t misses = textcache::stats().glyph_misses;
        EXPECT_EQ(fresh, draw_at(k.x1, k.y1));
        EXPECT_EQ(misses, textcache::stats().glyph_misses); // drawn from the first place's glyphs
    }
}

TEST_F(Cache, AFlushWhileAssemblingFallsBackToDrawingDirectly) {
    const text::TextStyle st = text::style_init(14);
    const char* label = "The quick brown fox jumps over the lazy dog";
    textcache::reset(0, 0);
    Canvas direct(420, 60, face());
    direct.draw(st, label, 20, 30);
    // Room for a few glyphs only: the run's first glyphs are flushed while
    // the later ones go in.
    textcache::reset(0, 3000);
    Canvas tight(420, 60, face());
    tight.draw(st, label, 20, 30);
    EXPECT_GT(textcache::stats().glyph_flushes, 0u);
    EXPECT_EQ(direct.bytes(), tight.bytes());
}

// A label's bytes do not depend on what the glyph cache held before it:
// when the cache flushes part-way through the label's glyphs, the label is
// still assembled from glyphs, as a fresh cache assembles it, whether the
// run cache keeps the result or not.
TEST_F(Cache, AFlushWhileAssemblingALabelThatFitsLeavesItsBytes) {
    const text::TextStyle st = text::style_init(14);
    const char* label = "Volume 40%";
    const char* other = "jqxzkKQJX"; // no glyph in common with the label
    auto glyph_bytes = [&](const char* s) {
        textcache::reset(0, textcache::GLYPH_BUDGET);
        Canvas c(200, 80, face());
        c.draw(st, s, 20, 40.3);
        return textcache::stats().glyph_bytes;
    };
    // Room for either text's glyphs, not for both: the label's last new
    // glyph flushes the cache.
    const std::uint64_t budget = glyph_bytes(label) + glyph_bytes(other) - 1;
    for (const std::uint64_t run_budget : {textcache::RUN_BUDGET, std::uint64_t(0)}) {
        SCOPED_TRACE(run_budget);
        Canvas c(200, 80, face());
        auto picture = [&](const char* s) {
            c.fill({40, 44, 52, 255});
            c.draw(st, s, 20, 40.3);
            return c.bytes();
        };
        textcache::reset(run_budget, budget);
        const std::vector<std::uint8_t> fresh = picture(label);
        textcache::reset(run_budget, budget);
        picture(other);
        const std::uint64_t flushes = textcache::stats().glyph_flushes;
        EXPECT_EQ(fresh, picture(label));
        EXPECT_EQ(flushes + 1, textcache::stats().glyph_flushes);
        EXPECT_EQ(fresh, picture(label));
    }
}

} // namespace

namespace {

// A shaped (Arabic) line is kept in the shaped record once it is missed
// again at the same pen (a line drawn once, as one whose text changes at
// every draw, takes no entry); then it is a hit, and every draw, hit or
// miss, over any ground and at any pen, gives the bytes of a draw without
// caches. Plain runs' entries are untouched by it.
TEST_F(Cache, AShapedLineHitsAtItsPenAndDrawsAsWithoutCaches) {
    Canvas c(300, 80, face());
    const text::TextStyle st = text::style_init(15);
    const char* line =
        "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 42";
    const std::uint32_t ink = 0xFF303848u;
    struct Draw {
        drawtest::Px ground;
        double x, y;
    };
    const Draw draws[] = {
        {{240, 240, 246, 255}, 20, 40.25},   // miss, noted
        {{240, 240, 246, 255}, 20, 40.25},   // missed again: kept
        {{240, 240, 246, 255}, 20, 40.25},   // hit, same ground: the kept composite
        {{30, 60, 90, 255}, 20, 40.25},      // hit over another ground
        {{240, 240, 246, 255}, 20, 40.25},   // hit, the first ground again
        {{240, 240, 246, 255}, 20.5, 40.25}, // another pen: a miss
        {{240, 240, 246, 255}, 20, 40.75},   // the same x, another y: a miss
        {{12, 200, 40, 128}, 21, 41},        // and another
    };
    auto picture = [&](const Draw& d) {
        c.fill(d.ground);
        c.draw(st, line, d.x, d.y, ink);
        return c.bytes();
    };
    std::vector<std::vector<std::uint8_t>> fresh;
    textcache::reset(0, 0);
    for (const Draw& d : draws)
        fresh.push_back(picture(d));
    textcache::reset();
    for (std::size_t i = 0; i < std::size(draws); ++i)
        EXPECT_EQ(fresh[i], picture(draws[i])) << "draw " << i;
    const textcache::Stats s = textcache::stats();
    EXPECT_EQ(3u, s.shaped_hits);
    EXPECT_EQ(5u, s.shaped_misses);
    EXPECT_EQ(1u, s.shaped_entries);
    EXPECT_EQ(0u, s.run_entries + s.run_hits + s.run_misses);
    EXPECT_NE(fresh[0], fresh[3]);
}

} // namespace
