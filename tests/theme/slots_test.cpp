// Colour slots, names, the two-bank table, metrics and derived sizes.
#include <cstdio>
#include <cstring>

#include "fixture.h"

namespace {

using namespace theme;
using themetest::Root;

// Checks the theme's colour, name, metric and size lookups against tables and literal numbers kept
// here. The usual path is load_default, then one changed input (a scheme, a shape or style key, an
// override file or a UI scale), then reading the result back through the getters. Loading comes
// first because colours and metrics read 0 until something is set. The scale tests share g_scale,
// which test_scale hands to the theme, so each installs that source, sets g_scale before relying
// on it and removes the source at the end.
class Slots : public Root {};

// The expected answer for one slot. The row's place in SLOT_ROWS is the slot number; alias is
// nullptr where no short name is tested, and token is the index of the palette colour the slot
// shows.
struct SlotRow {
    const char* name;
    const char* alias;
    int token;
};
// Rows must stay in slot order, as the loop uses the row number as the slot: "accent" is row 15
// and "accent-pressed" row 40, the numbers LookupIsExact expects. Slots may share a token, as
// "dialog-bg" and "menu-bg" share 18.
const SlotRow SLOT_ROWS[SLOTS] = {{"window-bg", "bg", 0},          {"window-text", "fg", 5},
                                  {"text-muted", "dim", 6},        {"panel-bg", "panel", 1},
                                  {"button-face", "btn", 23},      {"button-hover", "btnhi", 24},
                                  {"button-pressed", "btndn", 25}, {"border", "line", 8},
                                  {"select-bg", "sel", 16},        {"select-text", "selfg", 17},
                                  {"focus-ring", "focus", 10},     {"input-bg", "entry", 26},
                                  {"header-bg", "head", 3},        {"scroll-track", "scroll", 2},
                                  {"scroll-thumb", "thumb", 9},    {"accent", "accent", 11},
                                  {"dialog-bg", "dlg", 18},        {"menu-bg", "menu", 18},
                                  {"titlebar-bg", nullptr, 11},    {"titlebar-text", nullptr, 15},
                                  {"titlebar-off-bg", nullptr, 1}, {"titlebar-off-text", nullptr, 6},
                                  {"window-frame", nullptr, 9},    {"taskbar-bg", nullptr, 1},
                                  {"taskbar-text", nullptr, 5},    {"taskbar-active", nullptr, 11},
                                  {"desktop-top", nullptr, 2},     {"desktop-bottom", nullptr, 0},
                                  {"button-text", nullptr, 5},     {"button-disabled-text", nullptr, 7},
                                  {"input-text", nullptr, 5},      {"input-border", nullptr, 9},
                                  {"list-bg", nullptr, 26},        {"menu-text", nullptr, 5},
                                  {"shadow", nullptr, 22},         {"danger", nullptr, 19},
                                  {"warning", nullptr, 20},        {"success", nullptr, 21},
                                  {"on-accent", nullptr, 15},      {"accent-hover", nullptr, 12},
                                  {"accent-pressed", nullptr, 13}};

TEST_F(Slots, EverySlotHasItsNameAliasAndToken) {
    load_default();
    // The slot-to-token mapping is the same in both schemes; only the colours behind the tokens
    // change.
    for (bool dark : {false, true}) {
        set_scheme(dark ? MODE_DARK : MODE_LIGHT);
        for (int i = 0; i < SLOTS; ++i) {
            const SlotRow& r = SLOT_ROWS[i];
            EXPECT_STREQ(r.name, slot_name(i));
            EXPECT_EQ(i, slot_of_name(r.name, std::strlen(r.name)));
            if (r.alias) {
                EXPECT_EQ(i, slot_of_name(r.alias, std::strlen(r.alias)));
            }
            // colour() reads the bank in use and scheme_colour() the newest one. No pass is open
            // here, so both must give the token's colour.
            EXPECT_EQ(token(r.token), colour(i)) << r.name;
            EXPECT_EQ(token(r.token), scheme_colour(i)) << r.name;
        }
    }
    // Light default: a few concrete colours.
    set_scheme(MODE_LIGHT);
    // The loop compares the theme with itself, so a wrong palette could still agree. These
    // literals tie it to real values.
    EXPECT_EQ(0xF8FAFCu, colour(WINDOW_BG));
    EXPECT_EQ(0x2563EBu, colour(ACCENT));
    EXPECT_EQ(0xFFFFFFu, colour(TASKBAR_BG));
}

TEST_F(Slots, OutOfRangeAndBeforeLoad) {
    EXPECT_EQ(0u, colour(WINDOW_BG)); // nothing loaded yet
    EXPECT_EQ(0u, metric(M_ROW));
    load_default();
    // 41, 27, 36 and 4 are the first indexes past the slots, tokens, metrics and spacings. Each
    // miss answers 0, or nullptr for a name.
    EXPECT_EQ(0u, colour(41));
    EXPECT_EQ(0u, colour(-1));
    EXPECT_EQ(0u, scheme_colour(41));
    EXPECT_EQ(0u, token(27));
    EXPECT_EQ(0u, metric(36));
    EXPECT_EQ(0u, spacing(4));
    EXPECT_EQ(nullptr, slot_name(41));
}

TEST(SlotNames, LookupIsExact) {
    struct {
        const char* key;
        // The length handed over, which may be shorter than the key. "window-bg" with 8 covers
        // only "window-b" and must miss, although the following byte would complete the name.
        std::size_t n;
        // 41, one past the last slot, is the answer for an unknown name.
        int slot;
    } cases[] = {{"accent", 6, 15},  {"bg", 2, 0},         {"menu", 4, 17},     {"accent-pressed", 14, 40},
                 {"accentx", 7, 41}, {"a", 1, 41},         {"", 0, 41},         {"bgx", 3, 41},
                 {"surface", 7, 41}, {"window-bg", 8, 41}, {"Window-bg", 9, 41}};
    for (auto& c : cases)
        EXPECT_EQ(c.slot, slot_of_name(c.key, c.n)) << c.key;
    // Token names are a table of their own: "surface" is token 0, yet it misses as a slot name
    // above.
    EXPECT_STREQ("surface", token_name(0));
    EXPECT_STREQ("field", token_name(26));
}

TEST_F(Slots, PinnedBankSurvivesRebuildsInsideAPass) {
    load_default();
    set_scheme(MODE_LIGHT);
    std::uint64_t light_bg = colour(WINDOW_BG);
    // Opens a pass: colour() keeps to the bank current now, and the returned generation names it.
    std::uint64_t g = palette_use_begin();
    EXPECT_EQ(generation(), g);
    set_scheme(MODE_DARK);
    // With two banks, plain alternation would put the second rebuild into the pinned one and
    // change colours in the middle of the pass.
    set_scheme(MODE_DARK); // two rebuilds: the pinned bank is not reused
    EXPECT_EQ(light_bg, colour(WINDOW_BG));
    EXPECT_EQ(0x0F172Au, scheme_colour(WINDOW_BG)); // the newest bank
    // True reports that the palette was rebuilt during the pass. The second pass below has no
    // rebuild and gets false.
    EXPECT_TRUE(palette_use_end());
    EXPECT_EQ(0x0F172Au, colour(WINDOW_BG));
    palette_use_begin();
    EXPECT_FALSE(palette_use_end());
}

TEST_F(Slots, ChangeHashCoversColoursAndItsMetricsOnly) {
    load_default();
    set_scheme(MODE_LIGHT);
    std::uint64_t h = hash();
    // An independent FNV-style walk over the newest bank and the five words.
    std::uint64_t want = 0x14650FB0739D0383ull;
    // Order counts, because each step multiplies what came before: slots 0 to 40 first, then the
    // five words. Changing the order in hash() changes the result even for equal colours.
    for (int i = 0; i < SLOTS; ++i)
        want = (want ^ scheme_colour(i)) * 0x100000001B3ull;
    // Index 0 is radius_window and 28 is blur; 31 and 32 have no key in METRIC_ROWS.
    for (std::uint64_t w :
         {metric_stored(0), metric_stored(31), metric_stored(32), metric_stored(28), transparency()})
        want = (want ^ w) * 0x100000001B3ull;
    EXPECT_EQ(want, h);
    set_scheme(MODE_LIGHT);
    EXPECT_EQ(h, hash()); // same colours, new generation
    // The font is metric 23, not among the five words, so the hash stays. radius_window is, and
    // going from 0 to 3 must change it.
    apply_shape_key("font", 4, "20", 2);
    EXPECT_EQ(h, hash());
    apply_shape_key("radius_window", 13, "3", 1);
    EXPECT_NE(h, hash());
}

TEST_F(Slots, TextOnSelection) {
    load_default();
    set_scheme(MODE_LIGHT);
    // The default selection text is readable on its background, so it is returned as it is.
    EXPECT_EQ(colour(SELECT_TEXT), text_on_select());
    // Overrides: a mid grey where black and white contrast equally is
    // answered with white; then a selection text too faint to read.
    put("/etc/theme", "sel=777777\nselfg=787878\n");
    // The count is the number of overrides applied, here both lines.
    EXPECT_EQ(2u, load_overrides("/etc/theme"));
    // 787878 on 777777 is almost invisible, so the override is passed over for white or black,
    // whichever contrasts more. The expected value is worked out with the same contrast_ratio.
    EXPECT_EQ(contrast_ratio(0xFFFFFF, 0x777777) >= contrast_ratio(0, 0x777777) ? 0xFFFFFFu : 0u,
              text_on_select());
    // A selection where black and white contrast exactly alike (no grey
    // does; this blue does, in the fixed-point ratio): white wins the tie,
    // in the selection text and in the best of three text colours.
    constexpr std::uint64_t TIE = 0x006DFB;
    // Stops the test if the ratio arithmetic no longer gives a tie for this blue, since the checks
    // below would then say nothing about ties.
    ASSERT_EQ(contrast_ratio(0xFFFFFF, TIE), contrast_ratio(0x000000, TIE));
    // Text and background are the same colour, which forces the fallback to white or black.
    put("/etc/theme", "sel=006DFB\nselfg=006DFB\n");
    EXPECT_EQ(2u, load_overrides("/etc/theme"));
    EXPECT_EQ(0xFFFFFFu, text_on_select());
    EXPECT_EQ(0xFFFFFFu, best_of_three(TIE));
}

// The expected behaviour of one metric: key is nullptr where no shape key sets it, cap is the
// largest value stored, and scaled tells whether metric() multiplies by the UI scale.
struct MetricRow {
    int index;
    const char* key;
    std::uint64_t def, cap;
    bool scaled;
};
// The scaled flag can't be guessed from the name: "blur" is read as stored, while "blur_noise" is
// multiplied.
const MetricRow METRIC_ROWS[METRICS] = {
    {0, "radius_window", 0, 24, true}, {1, "radius_panel", 0, 24, true}, {2, "radius_button", 0, 24, true},
    {3, "radius_input", 0, 24, true},  {4, "border", 1, 4, true},        {5, "pad_x", 12, 32, true},
    {6, "pad_y", 4, 32, true},         {7, "gap", 8, 32, true},          {8, "row", 20, 48, true},
    {9, "ctrl_h", 26, 48, true},       {10, "shadow", 0, 100, false},    {11, "shadow_r", 0, 16, true},
    {12, "divider", 100, 100, false},  {13, "focus", 1, 4, true},        {14, "spacing_xs", 2, 64, true},
    {15, "spacing_s", 6, 64, true},    {16, "spacing_m", 10, 64, true},  {17, "spacing_l", 12, 64, true},
    {18, "grad", 0, 24, false},        {19, "tone", 100, 100, false},    {20, "shadow_off", 0, 100, false},
    {21, "shadow_off_r", 0, 16, true}, {22, "caption", 0, 1, true},      {23, "font", 15, 32, true},
    {24, "motion", 0, 400, true},      {25, "lift", 0, 120, true},       {26, "tilt", 0, 100, true},
    {27, "swing", 0, 100, true},       {28, "blur", 0, 16, false},       {29, "blur_tint", 0, 100, true},
    {30, "blur_noise", 0, 16, true},   {31, nullptr, 100, 100, false},   {32, nullptr, 100, 100, false},
    {33, "title_bar", 0, 64, true},    {34, "cap_w", 0, 120, true},      {35, "frame", 0, 4, true}};

// Shared by the tests that install test_scale. A change takes effect at the next read, as that
// source is asked again each time.
std::uint64_t g_scale = 1;
std::uint64_t test_scale() {
    return g_scale;
}

TEST_F(Slots, MetricDefaultsCapsAndScaling) {
    load_default();
    set_ui_scale_source(test_scale);
    for (const MetricRow& m : METRIC_ROWS) {
        EXPECT_EQ(m.scaled, metric_is_pixel(m.index)) << m.index;
        // metric_stored() gives the value before scaling, so the default can be checked whatever
        // g_scale holds.
        EXPECT_EQ(m.def, metric_stored(m.index)) << m.index;
        g_scale = 3;
        // At scale 3 the row height reads 3 * 20 = 60, while "divider" stays 100.
        EXPECT_EQ(m.scaled ? 3 * m.def : m.def, metric(m.index)) << m.index;
        g_scale = 1;
        // Metrics 31 and 32 have no key, so only their default and scaling are checked.
        if (!m.key) continue;
        // One more than the cap is cut to the cap.
        std::string v = std::to_string(m.cap + 1);
        // An oversized value is accepted, not refused: "25" for radius_window returns true and is
        // stored as 24.
        EXPECT_TRUE(apply_shape_key(m.key, std::strlen(m.key), v.data(), v.size())) << m.key;
        EXPECT_EQ(m.cap, metric_stored(m.index)) << m.key;
    }
    // A zero metric stays zero at any scale; "divider" is never scaled.
    g_scale = 4;
    // The loop left this radius at its cap of 24, so it has to be set back to 0 first.
    apply_shape_key("radius_panel", 12, "0", 1);
    EXPECT_EQ(0u, metric(M_RADIUS_PANEL));
    EXPECT_EQ(100u, metric(M_DIVIDER));
    set_ui_scale_source(nullptr);
}

TEST_F(Slots, ScaleIsAskedOnceFromTheSystem) {
    // The answer must be in place before the first metric is read, because the scale is kept from
    // then on: 20 * 2 = 40. Were the later answer of 3 taken, the row would read 60.
    host::gateway::inject(1805, 2, 1, 6);
    load_default();
    EXPECT_EQ(40u, metric(M_ROW));
    host::gateway::inject(1805, 3, 1, 6);
    EXPECT_EQ(40u, metric(M_ROW)); // kept for the life of the process
}

TEST(SlotScale, BadAnswerCountsAsOne) {
    // Drops any scale kept by an earlier test, so the injected answer is really asked for. The
    // call at the end does the same for the tests that follow.
    themetest::fresh_theme();
    // 5 is not accepted as a scale and counts as 1: the row stays 20 instead of becoming 100.
    host::gateway::inject(1805, 5, 1, 6);
    theme::apply_shape_key("row", 3, "20", 2);
    EXPECT_EQ(20u, theme::metric(theme::M_ROW));
    themetest::fresh_theme();
}

TEST_F(Slots, DerivedSizes) {
    load_default();
    set_ui_scale_source(test_scale);
    g_scale = 1;
    // The base font is 15 here; steps 0, 1, 3 and 4 give 12, 15, 18 and 24.
    EXPECT_EQ(12u, font_px(0));
    EXPECT_EQ(15u, font_px(1));
    EXPECT_EQ(18u, font_px(3));
    EXPECT_EQ(24u, font_px(4));
    EXPECT_EQ(20u, line_px(1)); // 15 * 4 / 3 = 20, on the grid
    EXPECT_EQ(16u, line_px(0));
    apply_shape_key("font", 4, "12", 2);
    EXPECT_EQ(12u, font_px(0)); // 12 is not above 13
    g_scale = 2;
    EXPECT_EQ(24u, font_base_px());
    EXPECT_EQ(24u, font_px(0));
    // The grid is 4 pixels at scale 1, so 8 here. 12 lies halfway between 8 and 16 and rounds up,
    // 11 goes down to 8, and ceil_to_grid takes 9 up to 16.
    EXPECT_EQ(8u, grid_px());
    EXPECT_EQ(16u, round_to_grid(12));
    EXPECT_EQ(8u, round_to_grid(11));
    EXPECT_EQ(16u, ceil_to_grid(9));
    EXPECT_EQ(4u, spacing(0)); // 2 at scale 2
    g_scale = 1;

    apply_style_key("radius", 6, "10", 2);
    // The radius is held to half the shorter side, rounded down: 15 / 2 = 7 and 9 / 2 = 4. For 40
    // by 40 the limit is 20, so the full 10 stands.
    EXPECT_EQ(7u, radius_for_size(15, 40));
    EXPECT_EQ(4u, radius_for_size(40, 9));
    EXPECT_EQ(10u, radius_for_size(40, 40));

    apply_shape_key("shadow_r", 8, "1", 1);
    // A radius of 1 must not shrink to nothing at the lower level; only level 0 gives 0.
    EXPECT_EQ(1u, shadow_radius(1));
    EXPECT_EQ(1u, shadow_radius(2));
    EXPECT_EQ(0u, shadow_radius(0));
    apply_shape_key("shadow", 6, "40", 2);
    // Levels 1, 2 and 3 take a half, three quarters and all of 40.
    EXPECT_EQ(20u, shadow_strength(1));
    EXPECT_EQ(30u, shadow_strength(2));
    EXPECT_EQ(40u, shadow_strength(3));
    // The motion metric is 0 by default, which switches timing off. With 200 set, the three speeds
    // are 150, 200 and 250.
    EXPECT_EQ(0u, motion_ms(0));
    apply_shape_key("motion", 6, "200", 3);
    EXPECT_EQ(150u, motion_ms(0));
    EXPECT_EQ(200u, motion_ms(1));
    EXPECT_EQ(250u, motion_ms(2));
    set_ui_scale_source(nullptr);
}

TEST_F(Slots, TransparencyModes) {
    load_default();
    apply_style_key("taskbar_alpha", 13, "5", 1); // clamped to 20
    apply_style_key("window_alpha", 12, "70", 2);
    EXPECT_EQ(20u, taskbar_alpha());
    // "off" is opaque with no blur, "subtle" uses fixed numbers whatever the alpha keys say, and
    // "strong" takes the user's 20 and 70 and lets the arguments 9, 33 and 5 through unchanged.
    struct {
        const char* mode;
        std::uint64_t bar, win, blur, tint, noise, subtle;
    } rows[] = {
        {"off", 100, 100, 0, 0, 0, 0}, {"subtle", 82, 100, 12, 58, 0, 28}, {"strong", 20, 70, 9, 33, 5, 0}};
    // The last row leaves the mode at "strong", and the blur checks after the loop run in that
    // state.
    for (auto& r : rows) {
        apply_style_key("transparency", 12, r.mode, std::strlen(r.mode));
        EXPECT_EQ(r.bar, taskbar_opacity()) << r.mode;
        EXPECT_EQ(r.win, window_opacity()) << r.mode;
        EXPECT_EQ(r.blur, blur_by_mode(9)) << r.mode;
        EXPECT_EQ(r.tint, blur_tint_by_mode(33)) << r.mode;
        EXPECT_EQ(r.noise, blur_noise_by_mode(5)) << r.mode;
        EXPECT_EQ(r.subtle, subtle_level()) << r.mode;
    }
    EXPECT_EQ(0u, blur_radius());
    apply_shape_key("blur", 4, "6", 1);
    EXPECT_EQ(6u, blur_radius());
    EXPECT_EQ(6u, blur_value());
    apply_style_key("blur", 4, "0", 1); // given as 0: wins over the metric
    EXPECT_EQ(0u, blur_radius());
    EXPECT_EQ(0u, blur_value());
    // The gate answers 0 until the style key turns shadows on, then passes its argument through.
    EXPECT_EQ(0u, shadow_gate(7));
    apply_style_key("shadow", 6, "1", 1);
    EXPECT_EQ(7u, shadow_gate(7));
}

} // namespace
