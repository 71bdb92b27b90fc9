// Frosted glass on plain canvases: presets, the steps' invariants, the
// caches (reuse, invalidation by a changed backdrop, moves and edge cuts)
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw_fixture.h"
#include "host/gles_record.h"
#include "zel/draw/canvas.h"
#include "zel/draw/effect.h"
#include "zel/draw/effect_frost.h"
#include "zel/draw/gpu.h"
#include "zel/draw/palette.h"

namespace {

using drawtest::Px;
using drawtest::Surface;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

// A backdrop with detail everywhere: stripes and a checker of colours.
void busy(Surface& s) {
    for (int y = 0; y < s.c.height; ++y)
        for (int x = 0; x < s.c.width; ++x) {
            int v = ((x / 7) + (y / 5)) % 3;
            s.put(x, y, {v == 0 ? 230 : 40, (x * 3) & 255, v == 2 ? 200 : (y * 5) & 255, 255});
        }
}

// A fresh context of its own, freed at the end.
struct Ctx {
    effect::FrostContext c;
    Ctx() { effect::frost_context_init(&c); }
    ~Ctx() {
        for (effect::ByteBuf* b : {&c.mask, &c.rim_colour, &c.offsets, &c.spans, &c.result, &c.band_a,
                                   &c.band_b, &c.big_band, &c.column_sums, &c.row_lanes, &c.column_table})
            effect::bytebuf_free(b);
    }
    u32* result() { return reinterpret_cast<u32*>(c.result.ptr); }
};

TEST(Frost, PresetsByKindLevelAndMode) {
    struct Case {
        i64 kind, level;
        bool dark;
        i64 shift, blur, tint_alpha, saturation, grain, refr_w, refr_s, rim, glow, sheen, step;
    } cases[] = {
        {1, 1, false, 3, 4, 80, 230, 5, 0, 0, 0, 0, 0, 4},
        {1, 2, false, 3, 8, 125, 190, 5, 0, 0, 0, 0, 0, 4},
        {0, 1, false, 1, 3, 64, 280, 7, 0, 0, 40, 0, 0, 1},
        {0, 2, false, 2, 3, 102, 320, 8, 0, 0, 56, 0, 0, 1},
        {5, 1, false, 1, 3, 34, 300, 5, 8, 4, 150, 70, 22, 1},
        {5, 3, false, 2, 3, 46, 345, 6, 14, 10, 190, 90, 34, 1},
        {1, 1, true, 3, 4, 88, 207, 5, 0, 0, 0, 0, 0, 4},
        {1, 2, true, 3, 8, 137, 171, 5, 0, 0, 0, 0, 0, 4},
        {0, 1, true, 1, 3, 108, 252, 7, 0, 0, 24, 0, 0, 1},
        {0, 2, true, 2, 3, 173, 288, 8, 0, 0, 33, 0, 0, 1},
        {-1, 1, true, 1, 3, 57, 270, 5, 8, 4, 90, 42, 13, 1},
        {2, 2, true, 2, 3, 78, 310, 6, 14, 10, 114, 54, 20, 1},
    };
    for (const Case& c : cases) {
        effect::FrostParams p = effect::frost_params(c.kind, c.level, c.dark);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level << " dark " << c.dark);
        EXPECT_EQ(c.shift, p.downsample_shift);
        EXPECT_EQ(c.blur, p.blur_radius);
        EXPECT_EQ(c.tint_alpha, p.tint_alpha);
        EXPECT_EQ(c.saturation, p.saturation);
        EXPECT_EQ(c.grain, p.grain);
        EXPECT_EQ(c.refr_w, p.refraction_width);
        EXPECT_EQ(c.refr_s, p.refraction_strength);
        EXPECT_EQ(c.rim, p.rim_line);
        EXPECT_EQ(c.glow, p.inner_glow);
        EXPECT_EQ(c.sheen, p.sheen);
        EXPECT_EQ(c.step, p.sample_step);
        EXPECT_EQ(c.dark ? 14 : 255, p.tint_red);
        EXPECT_EQ(c.dark ? 26 : 255, p.tint_blue);
        EXPECT_EQ(0, p.gaussian);
    }
    // Level 0 keeps the defaults.
    effect::FrostParams off = effect::frost_params(0, 0, true);
    EXPECT_EQ(0, off.tint_alpha);
    EXPECT_EQ(256, off.saturation);
    EXPECT_EQ(255, off.tint_red);
}

TEST(Frost, ParameterHashCoversTheLookNotTheSampling) {
    effect::FrostParams a = effect::frost_params(0, 1, false);
    const u64 h = effect::frost_params_hash(&a);
    effect::FrostParams b = a;
    b.sample_step = 9;
    EXPECT_EQ(h, effect::frost_params_hash(&b));
    b = a, b.gaussian = 1;
    EXPECT_NE(h, effect::frost_params_hash(&b));
    b = a, b.dark = 1;
    EXPECT_NE(h, effect::frost_params_hash(&b));
    b = a, b.sheen = 1;
    EXPECT_NE(h, effect::frost_params_hash(&b));
    // The fold by hand for the default record.
    effect::FrostParams d = effect::frost_params_default();
    u64 want = 0x14650fb0739d0383ull;
    for (u64 v : {0, 0, 1, 0, 255, 255, 255, 0, 256, 0, 0, 0, 0, 0, 0})
        want = (want ^ v) * 0x100000001b3ull;
    EXPECT_EQ(want, effect::frost_params_hash(&d));
}

TEST(Frost, RimMaskAndNoise) {
    double nx, ny;
    // On the outline the depth is 0 and the coverage byte half of 255.
    EXPECT_EQ(0.0, effect::frost_depth(0.0, 10.0, 20.0, 10.0, 4.0, &nx, &ny));
    EXPECT_EQ(128, effect::frost_mask_byte(0.0));
    EXPECT_EQ(-1.0, nx);
    EXPECT_EQ(255, effect::frost_mask_byte(0.5));
    EXPECT_EQ(0, effect::frost_mask_byte(-0.5));
    // Inside a corner the normal points away from the corner's centre.
    double d = effect::frost_depth(1.0, 1.0, 20.0, 10.0, 6.0, &nx, &ny);
    EXPECT_EQ(6.0 - effect::sqrt_approx(50.0), d);
    EXPECT_NEAR(6.0 - 5.0 * std::sqrt(2.0), d, 1e-6);
    EXPECT_LT(nx, 0.0);
    EXPECT_LT(ny, 0.0);
    for (i64 y = 0; y < 40; ++y)
        for (i64 x = 0; x < 40; ++x)
            ASSERT_LT(effect::sample_hash(x, y), 1024u);
    EXPECT_NE(effect::sample_hash(1, 0), effect::sample_hash(0, 1));
}

TEST(Frost, SaturationKeepsGreysAndAlpha) {
    std::vector<u32> band = {0x80404040u, 0xFF202020u, 0xFF2060A0u, 0x40102030u};
    std::vector<u32> same = band;
    effect::frost_saturate(same.data(), same.size(), 256);
    EXPECT_EQ(band, same);
    for (i64 sat : {0, 128, 300, 345, 1000}) {
        std::vector<u32> v = band;
        effect::frost_saturate(v.data(), v.size(), sat);
        EXPECT_EQ(band[0], v[0]) << sat;
        EXPECT_EQ(band[1], v[1]) << sat;
        for (u32 p : v) {
            u32 a = p >> 24;
            EXPECT_LE(p & 0xFF, a);
            EXPECT_LE((p >> 8) & 0xFF, a);
            EXPECT_LE((p >> 16) & 0xFF, a);
        }
        EXPECT_EQ(band[2] >> 24, v[2] >> 24);
    }
}

TEST(Frost, SourceHashSamplesOnItsGrid) {
    std::vector<u32> px(64 * 16);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = u32(i * 2654435761u);
    const u64 h1 = effect::frost_source_hash(px.data(), 64, 3, 2, 61, 15, 1);
    const u64 h4 = effect::frost_source_hash(px.data(), 64, 3, 2, 61, 15, 4);
    px[3 * 64 + 5] ^= 1; // off the step-4 grid (row 3, column 5)
    EXPECT_NE(h1, effect::frost_source_hash(px.data(), 64, 3, 2, 61, 15, 1));
    EXPECT_EQ(h4, effect::frost_source_hash(px.data(), 64, 3, 2, 61, 15, 4));
    px[6 * 64 + 7] ^= 1; // on it (row 2 + 4, column 3 + 4)
    EXPECT_NE(h4, effect::frost_source_hash(px.data(), 64, 3, 2, 61, 15, 4));
    // Odd widths reach their last pixel.
    const u64 odd = effect::frost_source_hash(px.data(), 64, 0, 0, 11, 1, 1);
    px[10] ^= 1;
    EXPECT_NE(odd, effect::frost_source_hash(px.data(), 64, 0, 0, 11, 1, 1));
}

// Over a uniform backdrop every stage keeps the colour, so each pane pixel
// is its rim colour laid over the backdrop, cut by the mask.
TEST(Frost, UniformBackdropShowsThroughTheTint) {
    for (i64 kind : {0, 1, 2}) {
        Surface s(200, 120);
        const Px grey{90, 90, 90, 255};
        s.fill(grey);
        Ctx ctx;
        ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 30, 20, 120, 70, 12, kind, 2, false, 0));
        const u32* rim = reinterpret_cast<const u32*>(ctx.c.rim_colour.ptr);
        for (int i = 0; i < 70; ++i)
            for (int j = 0; j < 120; ++j) {
                const std::size_t at = std::size_t(i) * 120 + std::size_t(j);
                u64 want =
                    effect::over_premul(canvas::lanes_unpack(0xFF5A5A5Au), canvas::lanes_unpack(rim[at]));
                u32 m = ctx.c.mask.ptr[at];
                if (m != 255) want = effect::lanes_scale255(want, m);
                ASSERT_EQ(canvas::lanes_pack(want), ctx.result()[at])
                    << "kind " << kind << " at " << j << "," << i;
            }
        // Nothing outside the region moved.
        EXPECT_EQ(grey, s.get(29, 50));
        EXPECT_EQ(grey, s.get(150, 50));
        EXPECT_EQ(grey, s.get(80, 90));
    }
}

// The next frame repaints the backdrop and asks again: the cached result
// is reused while the padded box is unchanged and recomputed when one of
// its pixels changes.
TEST(Frost, CacheFollowsTheBackdrop) {
    Surface s(240, 160), fresh(240, 160);
    Ctx ctx, other;
    busy(s);
    const auto backdrop = s.bytes();
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 60, 40, 100, 60, 10, 0, 1, false, 0));
    const auto first = s.bytes();
    EXPECT_NE(backdrop, first);

    // A marker in the cached result shows whether it was reused.
    auto again = [&](u64 hint) {
        ctx.result()[0] = 0xFF123456u;
        EXPECT_TRUE(effect::frost_run(&ctx.c, &s.c, 60, 40, 100, 60, 10, 0, 1, false, hint));
        return s.get(60, 40) == Px{0x56, 0x34, 0x12, 0xFF};
    };
    std::memcpy(s.c.pixels, backdrop.data(), backdrop.size());
    EXPECT_TRUE(again(effect::FROST_HINT_COMPARE));
    std::memcpy(s.c.pixels, backdrop.data(), backdrop.size());
    EXPECT_FALSE(again(2)); // any other hint recomputes
    EXPECT_EQ(first, s.bytes());
    EXPECT_TRUE(again(effect::FROST_HINT_REUSE)); // even over a changed backdrop

    // One pixel in the padding, outside the region, forces a new run whose
    // pixels are those of a run from scratch.
    std::memcpy(s.c.pixels, backdrop.data(), backdrop.size());
    s.put(55, 45, {0, 0, 0, 255});
    const auto changed = s.bytes();
    EXPECT_FALSE(again(effect::FROST_HINT_COMPARE));
    std::memcpy(fresh.c.pixels, changed.data(), changed.size());
    ASSERT_TRUE(effect::frost_run(&other.c, &fresh.c, 60, 40, 100, 60, 10, 0, 1, false, 0));
    EXPECT_EQ(fresh.bytes(), s.bytes());
}

TEST(Frost, MovesKeepTheRimAndEdgesChangeTheKey) {
    Surface s(240, 160);
    Ctx ctx;
    const Px plain{200, 180, 160, 255};
    s.fill(plain);
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 60, 40, 100, 60, 10, 0, 2, false, 0));
    const std::uint8_t* rim = ctx.c.mask.ptr;
    const u64 key = ctx.c.key;
    // One pixel to the right over the same plain colour: same rim field, same
    // key, same source hash: the result is reused.
    s.fill(plain);
    ctx.result()[0] = 0xFF123456u;
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 61, 40, 100, 60, 10, 0, 2, false, 0));
    EXPECT_EQ(rim, ctx.c.mask.ptr);
    EXPECT_EQ(key, ctx.c.key);
    EXPECT_EQ((Px{0x56, 0x34, 0x12, 0xFF}), s.get(61, 40));
    // At the edge the padded box is cut, and the cut enters the key.
    s.fill(plain);
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 2, 40, 100, 60, 10, 0, 2, false, 0));
    const u64 cut2 = ctx.c.key;
    EXPECT_NE(key, cut2);
    EXPECT_EQ(0, ctx.c.box_x0);
    s.fill(plain);
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 3, 40, 100, 60, 10, 0, 2, false, 0));
    EXPECT_NE(cut2, ctx.c.key);
    EXPECT_TRUE(ctx.c.rim_valid);
}

// A region partly outside the canvas samples clamped pixels and draws only
// on pixels that exist; one larger than the canvas is still drawn.
TEST(Frost, RegionsReachingOutsideTheCanvas) {
    Surface s(120, 80);
    busy(s);
    Ctx ctx;
    const auto before = s.bytes();
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, -30, -20, 80, 60, 8, 2, 2, false, 0));
    EXPECT_NE(before, s.bytes());
    EXPECT_EQ(before[(60 * 120 + 100) * 4], s.bytes()[(60 * 120 + 100) * 4]);
    busy(s);
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 100, 70, 60, 40, 8, 0, 1, true, 0));
    busy(s);
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, -10, -10, 200, 150, 8, 1, 2, false, 0));
}

TEST(Frost, RefusalsDrawNothing) {
    Surface s(120, 80);
    busy(s);
    const auto before = s.bytes();
    Ctx ctx;
    effect::FrostParams p = effect::frost_params(0, 1, false);
    // Far larger than the canvas; a size whose bytes overflow.
    EXPECT_FALSE(effect::frost_rect(&ctx.c, &s.c, &s.c, 0, 0, 1000, 40, 6, &p, 0));
    EXPECT_FALSE(effect::frost_rect(&ctx.c, &s.c, &s.c, 0, 0, i64(1) << 40, i64(1) << 40, 6, &p, 0));
    // Parameters the steps cannot carry.
    effect::FrostParams wide = p;
    wide.downsample_shift = 5;
    EXPECT_FALSE(effect::frost_rect(&ctx.c, &s.c, &s.c, 10, 10, 40, 30, 6, &wide, 0));
    // A GPU renderer on the canvas (over a GL table that only records).
    gles_record::Recorder rec;
    gles_record::init(&rec);
    gpu::GpuRenderer* g = gpu::create(&rec.api, &s.c);
    ASSERT_NE(g, nullptr);
    gpu::attach_upload(g, &s.c, 0, 0, 0, 0);
    EXPECT_FALSE(effect::frost_rect(&ctx.c, &s.c, &s.c, 10, 10, 40, 30, 6, &p, 0));
    EXPECT_EQ(g->count, 0u);
    gpu::destroy(g);
    EXPECT_EQ(before, s.bytes());
    // Nothing to draw is not a refusal.
    EXPECT_TRUE(effect::frost_rect(&ctx.c, &s.c, &s.c, 10, 10, 0, 30, 6, &p, 0));
    effect::FrostParams off = effect::frost_params(0, 0, false);
    EXPECT_TRUE(effect::frost_rect(&ctx.c, &s.c, &s.c, 10, 10, 40, 30, 6, &off, 0));
    EXPECT_EQ(before, s.bytes());
}

// A scroll view's clip holds the pane: nothing lands outside it.
TEST(Frost, CompositeStaysInsideTheClip) {
    Surface s(200, 120);
    busy(s);
    const auto before = s.bytes();
    ASSERT_TRUE(canvas::push_clip(&s.c, 50.5, 30, 120, 70));
    Ctx ctx;
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 20, 10, 160, 100, 10, 2, 2, false, 0));
    int changed_inside = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            std::size_t at = (std::size_t(y) * 200 + std::size_t(x)) * 4;
            bool same = std::memcmp(&before[at], s.c.pixels + at, 4) == 0;
            bool inside = x >= 51 && x < 120 && y >= 30 && y < 70;
            if (!inside) {
                ASSERT_TRUE(same) << x << "," << y;
            }
            changed_inside += !same;
        }
    EXPECT_GT(changed_inside, 1000);
}

// Window-library pixels carry no alpha; the pane over them must not carry
// past a byte: over a light grey, a white tint only lightens.
TEST(Frost, BackdropWithoutAlphaNeverWraps) {
    Surface s(200, 120);
    s.fill({200, 200, 200, 0});
    Ctx ctx;
    ASSERT_TRUE(effect::frost_run(&ctx.c, &s.c, 30, 20, 140, 80, 16, 2, 2, false, 0));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            Px p = s.get(x, y);
            ASSERT_GE(p.r, 190) << x << "," << y;
            ASSERT_GE(p.g, 190) << x << "," << y;
        }
}

TEST(Frost, BackdropEntryAndSlots) {
    Surface s(160, 100);
    busy(s);
    palette::Palette pal;
    palette::init(&pal, 0);
    EXPECT_EQ(0u, effect::palette_frost_level(&pal));
    EXPECT_EQ(0u, effect::palette_frost_level(nullptr));
    EXPECT_FALSE(effect::frost_backdrop(&s.p, &pal, 4, 0, 20, 20, 100, 50, 8));
    EXPECT_TRUE(effect::frost_run(effect::frost_context(4), &s.c, 20, 20, 100, 50, 8, 0, 0, false, 0));
    pal.metrics[palette::effects_level] = 7;
    EXPECT_EQ(2u, effect::palette_frost_level(&pal));
    const auto before = s.bytes();
    EXPECT_TRUE(effect::frost_backdrop(&s.p, &pal, 4, 0, 20.7, 20.2, 100.9, 50, 8));
    EXPECT_NE(before, s.bytes());
    EXPECT_EQ(100, effect::frost_context(4)->rim_w);
    EXPECT_EQ(effect::frost_context(4), effect::frost_context(4));
    EXPECT_EQ(nullptr, effect::frost_context(5));
    EXPECT_FALSE(effect::frost_backdrop(&s.p, &pal, 5, 0, 20, 20, 100, 50, 8));
    painter::Painter none;
    painter::clear_record(&none);
    EXPECT_FALSE(effect::frost_backdrop(&none, &pal, 4, 0, 20, 20, 100, 50, 8));
}

TEST(Frost, GaussianBlurTakesTheBoxVariance) {
    Surface a(160, 100), b(160, 100);
    busy(a);
    busy(b);
    effect::FrostParams p = effect::frost_params(0, 2, false);
    effect::FrostParams q = p;
    q.gaussian = 1;
    Ctx ca, cb;
    ASSERT_TRUE(effect::frost_rect(&ca.c, &a.c, &a.c, 20, 20, 100, 50, 8, &p, 0));
    ASSERT_TRUE(effect::frost_rect(&cb.c, &b.c, &b.c, 20, 20, 100, 50, 8, &q, 0));
    // Two blurs of the same spread: close, not equal.
    int far = 0, differ = 0;
    for (int y = 25; y < 65; ++y)
        for (int x = 25; x < 115; ++x) {
            Px pa = a.get(x, y), pb = b.get(x, y);
            differ += !(pa == pb);
            far += std::abs(pa.r - pb.r) > 24;
        }
    EXPECT_GT(differ, 0);
    EXPECT_LT(far, 90 * 40 / 20);
}

} // namespace
