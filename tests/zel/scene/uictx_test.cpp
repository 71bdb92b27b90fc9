// The UI context: defaults by kind and state, the generic box (drop shadow,
// elevation, fill or gradient, glow, border), the focus marks, and the
// content image's size, layout, tint and drawing, probed pixel by pixel on
// small canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ui_fixture.h"
#include "zel/draw/image.h"
#include "zel/scene/style.h"

namespace {

using namespace element;
using palette::ColourRef;
using palette::ref_none;
using palette::ref_role;
using uitest::Px;
using uitest::Ui;

// Defaults that stand in for unset style fields, by kind and state.
TEST(UiDefaults, BackgroundByKindAndState) {
    const ColourRef NONE = ref_none();
    const ColourRef CONTROL = ref_role(palette::control_bg);
    struct Case {
        std::uint32_t kind;
        // Matched with the box tests below, column 1 is hover, 2 pressed, 3 focused and 5
        // selected; column 0 is the resting state.
        ColourRef by_state[6]; // visual states 0..5
    };
    const ColourRef HOV = ref_role(palette::control_hover), PRS = ref_role(palette::control_pressed),
                    ACC = ref_role(palette::accent), IN = ref_role(palette::input_bg),
                    INF = ref_role(palette::input_focus_bg), PANEL = ref_role(palette::panel_bg),
                    CARD = ref_role(palette::card_bg), DIV = ref_role(palette::divider);
    // Just four kinds change with the state: button, tab and flat_button on hover, press and
    // selection, and text_field on focus. The last two rows are kinds without a name, which fall
    // back to control_bg instead of painting nothing.
    const Case cases[] = {
        {plain, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {label, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {button, {CONTROL, HOV, PRS, CONTROL, CONTROL, ACC}},
        {toggle, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {check_box, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {radio, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {text_field, {IN, IN, IN, INF, IN, IN}},
        {slider, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {progress_bar, {IN, IN, IN, IN, IN, IN}},
        {dropdown, {CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL}},
        {list_box, {CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL}},
        {tab, {CONTROL, HOV, PRS, CONTROL, CONTROL, ACC}},
        {ruled_band, {PANEL, PANEL, PANEL, PANEL, PANEL, PANEL}},
        {card, {CARD, CARD, CARD, CARD, CARD, CARD}},
        {scroll_bar, {PANEL, PANEL, PANEL, PANEL, PANEL, PANEL}},
        {separator, {DIV, DIV, DIV, DIV, DIV, DIV}},
        {group_box, {CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL}},
        {input_box, {CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL}},
        {input_box_b, {CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL}},
        {flat_button, {CONTROL, HOV, PRS, CONTROL, CONTROL, ACC}},
        {titled_panel, {CARD, CARD, CARD, CARD, CARD, CARD}},
        {badge, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {frosted_chip, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {23, {CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL}}, // like a dropdown
        {0xFFFFFFFF, {CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL}},
    };
    for (const Case& c : cases)
        for (std::uint32_t s = 0; s < 6; ++s)
            EXPECT_EQ(c.by_state[s], uictx::default_background(c.kind, s))
                << "kind " << c.kind << " state " << s;
}

TEST(UiDefaults, BoxMetricsByKind) {
    palette::Palette p;
    std::memset(&p, 0, sizeof p);
    palette::init(&p, 0);
    uictx::UiContext ui;
    // The painter may be null here because the defaults are worked out from the kind and the
    // palette metrics, and nothing is drawn.
    uictx::init(&ui, &p, nullptr);
    p.metrics[palette::radius_card] = 11; // tell the three radii apart
    p.metrics[palette::radius_input] = 5;
    p.metrics[palette::radius_control] = 3;
    struct Case {
        std::uint32_t kind;
        bool border;
        std::int64_t radius, pad_x, pad_y;
        bool centred;
        std::uint32_t elevation;
    };
    // With three distinct radii each row shows which metric it used: 11 for card and titled_panel,
    // 5 for text_field, 3 for the rest, including the unnamed kind 40. label and separator use
    // none and stay square at 0.
    const Case cases[] = {
        {plain, false, 3, 16, 8, true, 0},        {label, false, 0, 0, 0, false, 0},
        {button, true, 3, 16, 8, true, 0},        {text_field, true, 5, 16, 8, false, 0},
        {list_box, false, 3, 16, 8, true, 0},     {card, false, 11, 16, 8, true, 2},
        {separator, false, 0, 16, 8, true, 0},    {titled_panel, false, 11, 16, 8, true, 1},
        {frosted_chip, false, 3, 16, 8, true, 2}, {badge, false, 3, 16, 8, true, 0},
        {40, false, 3, 16, 8, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        EXPECT_EQ(c.border ? ref_role(palette::border) : ref_none(), uictx::default_border(c.kind));
        EXPECT_EQ(c.border ? 1 : 0, uictx::default_border_width(&ui, c.kind));
        EXPECT_EQ(ref_role(palette::text_primary), uictx::default_text_colour(c.kind));
        EXPECT_EQ(c.radius, uictx::default_radius(&ui, c.kind));
        EXPECT_EQ(c.pad_x, uictx::default_pad_x(&ui, c.kind));
        EXPECT_EQ(c.pad_y, uictx::default_pad_y(&ui, c.kind));
        EXPECT_EQ(c.centred, uictx::centres_text(c.kind));
        EXPECT_EQ(c.elevation, uictx::elevation_level(c.kind));
        EXPECT_EQ(c.elevation != 0, uictx::has_elevation(c.kind));
        // The variant without a state must agree with state 0, so the two functions have to be
        // changed together.
        EXPECT_EQ(uictx::default_background(c.kind, 0), uictx::default_background_of_kind(c.kind));
    }
}

// ---- the context ----

std::int64_t counting_hook(uictx::Animator*, uictx::UiContext*, const Element* e, std::uint64_t time_ms,
                           void* closure) {
    // The closure is the test's call counter. Returning time plus key lets the caller see that
    // both reached the hook: 100 + 5 gives 105.
    ++*static_cast<int*>(closure);
    return std::int64_t(time_ms) + std::int64_t(e->key);
}

TEST(UiContext, PrepaintAsksTheHookOnlyWithAnAnimator) {
    Ui u(8, 8);
    Element e = uitest::make(button, 0, 0, 8, 8);
    set_key(&e, 5);
    int calls = 0;
    u.ctx.prepaint_hook = counting_hook;
    u.ctx.prepaint_closure = &calls;
    u.ctx.time_ms = 100;
    // The hook is installed but the animator is still null, so prepaint answers 0 without calling
    // it.
    EXPECT_EQ(0, uictx::prepaint(&u.ctx, &e));
    EXPECT_EQ(0, calls);
    // counting_hook leaves its animator argument unread, so the address of an int can stand in for
    // a record; a hook that used the argument could not be tested this way.
    u.ctx.animator = reinterpret_cast<uictx::Animator*>(&calls); // any non-null record
    EXPECT_EQ(105, uictx::prepaint(&u.ctx, &e));
    EXPECT_EQ(1, calls);
}

TEST(UiContext, ScaleAndAlpha) {
    // The scale is in thousandths, so 1250 means 1.25. Scaled lengths are rounded to whole pixels:
    // 14 * 1.25 = 17.5 becomes 18.
    Ui u(8, 8, false, 1250);
    EXPECT_EQ(0.0, uictx::scale(&u.ctx, 0));
    EXPECT_EQ(0.0, uictx::scale(&u.ctx, -3)); // a broken negative metric is no length
    EXPECT_EQ(18.0, uictx::scale(&u.ctx, 14));
    EXPECT_EQ(20.0, uictx::scale(&u.ctx, 16));
    // The alpha argument is clamped to 1..255: 300 becomes 0xFF and 0 becomes 0x01, so the result
    // never has alpha 0. Whatever alpha the colour had before, such as 0x77, is dropped.
    EXPECT_EQ(0xFF123456u, uictx::with_alpha(0x00123456, 300));
    EXPECT_EQ(0x01123456u, uictx::with_alpha(0x77123456, 0));
    EXPECT_EQ(0x80123456u, uictx::with_alpha(0x00123456, 0x80));
    Element e = uitest::make(card, 0, 0, 8, 8);
    EXPECT_EQ(10.0, uictx::radius(&u.ctx, &e)); // radius_card 8 at 1.25
    style::with_radius(&e.style, &e.style, 3);
    // A radius from the style is scaled like a metric: 3 * 1.25 = 3.75, rounded to 4.
    EXPECT_EQ(4.0, uictx::radius(&u.ctx, &e));
}

// ---- the generic box ----

const Px GROUND = {10, 200, 30, 255};
// The box covers x 20 to 79 and y 20 to 49. The probe points below are worked out from these
// numbers by hand, so a change here has to be carried into them.
constexpr double BX = 20, BY = 20, BW = 60, BH = 30; // the probed box
constexpr int CX = 50, CY = 35;                      // its centre
constexpr int EDGE_X = 20;                           // a pixel of its left edge, at CY
constexpr int BELOW_Y = 53;                          // under its bottom edge, at CX

// The canvas is filled with GROUND so that an untouched pixel compares equal to it exactly, while
// a shadow blended over it shows up as a darker one.
struct BoxCanvas : Ui {
    explicit BoxCanvas(bool dark = false) : Ui(100, 80, dark) { fill(GROUND); }
    Element box(std::uint32_t kind) { return uitest::make(kind, BX, BY, BW, BH); }
};

// Adds the colour channels and ignores alpha. GROUND comes to 240, the figure the shadow tests
// compare against.
int brightness(Px p) {
    return p.r + p.g + p.b;
}

TEST(UiBox, FillAndBorderFollowTheVisualState) {
    struct Case {
        const char* name;
        std::uint32_t kind, flags, fill, border; // palette roles; NONE_ROLE: not painted
    };
    constexpr std::uint32_t NONE_ROLE = 99;
    // A box has one visual state at a time, and the combined flags show which wins: pressed beats
    // selected, and hover beats focused. A focused, hovered text field therefore shows input_bg,
    // its hover colour, and not input_focus_bg.
    const Case cases[] = {
        {"button", button, 0, palette::control_bg, palette::border},
        {"hovered button", button, bit::hover, palette::control_hover, palette::border},
        {"pressed button", button, bit::pressed, palette::control_pressed, palette::border},
        {"selected button", button, bit::selected, palette::accent, palette::border},
        {"pressed selected button", button, bit::selected | bit::pressed, palette::control_pressed,
         palette::border},
        {"disabled button", button, bit::disabled, palette::control_bg, palette::border},
        {"text field", text_field, 0, palette::input_bg, palette::border},
        {"focused text field", text_field, bit::focused, palette::input_focus_bg, palette::border},
        {"focused, hovered text field", text_field, bit::focused | bit::hover, palette::input_bg,
         palette::border},
        {"flat button", flat_button, bit::hover, palette::control_hover, NONE_ROLE},
        {"separator", separator, 0, palette::divider, NONE_ROLE},
        {"label", label, 0, NONE_ROLE, NONE_ROLE},
        {"plain", plain, 0, NONE_ROLE, NONE_ROLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCanvas u;
        Element e = u.box(c.kind);
        set_flags(&e, c.flags);
        uictx::paint_box(&u.ctx, &e);
        EXPECT_EQ(c.fill == NONE_ROLE ? GROUND : u.role_px(c.fill), u.get(CX, CY));
        if (c.border != NONE_ROLE) {
            EXPECT_EQ(u.role_px(c.border), u.get(EDGE_X, CY));
        }
        // Without a border the fill itself has to reach the outermost pixel; with one, that pixel
        // belongs to the border and was checked above.
        if (c.border == NONE_ROLE && c.fill != NONE_ROLE) {
            EXPECT_EQ(u.role_px(c.fill), u.get(EDGE_X, CY));
        }
        EXPECT_EQ(GROUND, u.get(EDGE_X - 1, CY)) << "the border lies inside the edge";
        EXPECT_EQ(GROUND, u.get(5, 5));
    }
}

TEST(UiBox, StyleColoursAndWidthsWinOverDefaults) {
    BoxCanvas u;
    Element e = u.box(button);
    style::with_background(&e.style, &e.style, ref_role(palette::success));
    style::with_border(&e.style, &e.style, ref_role(palette::danger), 3);
    style::StyleState hover;
    style::state_init(&hover);
    style::state_with_background(&hover, &hover, ref_role(palette::warning));
    // The override is stored under the hover state, so the first paint, with the element at rest,
    // must ignore it and show success.
    style::set_state_override(&e.style, state_hover, &hover);
    uictx::paint_box(&u.ctx, &e);
    EXPECT_EQ(u.role_px(palette::success), u.get(CX, CY));
    // A border of width 3 covers x 20, 21 and 22, measured inwards from the edge; x 23 is the
    // first pixel of the fill.
    for (int x = EDGE_X; x < EDGE_X + 3; ++x)
        EXPECT_EQ(u.role_px(palette::danger), u.get(x, CY));
    EXPECT_EQ(u.role_px(palette::success), u.get(EDGE_X + 3, CY));
    set_hover(&e, 1);
    // Painting again on the same canvas is sound because the opaque fill covers what the first
    // paint left at the centre.
    uictx::paint_box(&u.ctx, &e);
    EXPECT_EQ(u.role_px(palette::warning), u.get(CX, CY));
    // background_colour has to resolve the same state and override as paint_box does, or code that
    // asks for the colour would disagree with what is on the canvas.
    EXPECT_EQ(u.role_px(palette::warning), uitest::shown(uictx::background_colour(&u.ctx, &e)));
}

TEST(UiBox, ElevationShadowUnderCardsOnly) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        bool none_background, zero_elevation_metric, shadow;
    } cases[] = {
        {"card", card, false, false, true},
        {"titled panel", titled_panel, false, false, true},
        {"button", button, false, false, false},
        {"card, elevation metric 0", card, false, true, false},
        {"card without background", card, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCanvas u;
        // The metric works as a switch: at 0 even a card, whose level is 2, casts no shadow.
        if (c.zero_elevation_metric) u.pal.metrics[palette::elevation] = 0;
        Element e = u.box(c.kind);
        // Without a fill there is nothing to hide the part of the shadow under the box, so a card
        // whose background is none must leave both the centre and the area below it untouched.
        if (c.none_background) style::with_background(&e.style, &e.style, ref_none());
        uictx::paint_box(&u.ctx, &e);
        const Px below = u.get(CX, BELOW_Y);
        if (c.shadow)
            EXPECT_LT(brightness(below), brightness(GROUND));
        else
            EXPECT_EQ(GROUND, below);
        EXPECT_EQ(c.none_background
                      ? GROUND
                      : uitest::shown(uictx::colour(&u.ctx, uictx::default_background_of_kind(c.kind))),
                  u.get(CX, CY));
    }
}

// The value 255 takes under six layers of one alpha.
double under_six_layers(int q) {
    // A black layer of alpha q leaves 1 - q / 255 of what lies beneath, and six in a row multiply.
    // For q = 9 that is 255 * 0.9647^6, about 206.
    return 255.0 * std::pow(1.0 - q / 255.0, 6);
}

TEST(UiBox, ElevationAlphasLightAndDark) {
    // Six stacked layers over white: level 2 has alpha 56, a sixth of it
    // per layer in the light palette; half as strong again in the dark.
    struct Case {
        bool dark;
        std::uint64_t level;
        // Integer division on purpose, to match whole alpha steps: 56 / 6 = 9, 84 / 6 = 14, 88 / 6
        // = 14, 132 / 6 = 22. Level 4 in the light palette thus looks like level 2 in the dark one
        // at the centre.
        int layer_alpha;
    } cases[] = {{false, 2, 56 / 6}, {true, 2, 84 / 6}, {false, 4, 88 / 6}, {true, 4, 132 / 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.dark ? "dark" : "light") << " level " << c.level);
        Ui u(100, 80, c.dark);
        u.fill({255, 255, 255, 255});
        uictx::elevation_shadow(&u.ctx, c.level, BX, BY, BW, BH, 4);
        // The centre is probed because the formula needs a point that all six layers cover fully.
        // The tolerance of 3 takes up the rounding of six successive 8-bit blends.
        EXPECT_NEAR(under_six_layers(c.layer_alpha), u.get(CX, CY).r, 3.0);
    }
    // Levels above 4 draw like 4.
    Ui four(100, 80, true), nine(100, 80, true);
    uictx::elevation_shadow(&four.ctx, 4, BX, BY, BW, BH, 4);
    uictx::elevation_shadow(&nine.ctx, 9, BX, BY, BW, BH, 4);
    // Comparing the whole canvas proves that the extent and offset are capped along with the
    // alpha.
    EXPECT_EQ(four.bytes(), nine.bytes());
    // Level 4 spreads 32 pixels and drops 16: from 16 above the box to 48
    // below it.
    Ui wide(200, 200);
    // The box spans 80 to 120, so the shadow runs from 80 + 16 - 32 = 64 down to 120 + 16 + 32 =
    // 168. The canvas starts out transparent, so a non-zero alpha marks painted pixels: rows 65
    // and 166 are inside, 62 and 169 outside.
    uictx::elevation_shadow(&wide.ctx, 4, 80, 80, 40, 40, 4);
    EXPECT_NE(0, wide.get(100, 80 - 16 + 1).a);
    EXPECT_EQ(0, wide.get(100, 80 - 16 - 2).a);
    EXPECT_NE(0, wide.get(100, 120 + 48 - 2).a);
    EXPECT_EQ(0, wide.get(100, 120 + 48 + 1).a);
}

TEST(UiBox, ElevationThatComesToNothingDrawsNothing) {
    Ui u(100, 80);
    const auto before = u.bytes();
    uictx::elevation_shadow_alpha(&u.ctx, 1, 1, BX, BY, BW, BH, 4); // 40 * 1 / 255 = 0
    uictx::elevation_shadow(&u.ctx, 0, BX, BY, BW, BH, 4);
    EXPECT_EQ(before, u.bytes());
    // A strength of 1 shared among six layers would be 0 in whole numbers, yet something must
    // still be drawn. Only a product that is itself 0 cancels the shadow.
    uictx::elevation_shadow_alpha(&u.ctx, 1, 7, BX, BY, BW, BH, 4); // 40 * 7 / 255 = 1
    EXPECT_NE(before, u.bytes());
}

TEST(UiBox, PaintingOrder) {
    // Drop shadow and elevation lie under the opaque fill; the glow lies
    // over it; the border comes last, over the glow.
    BoxCanvas u;
    Element e = u.box(card);
    style::Style& st = e.style;
    st.drop_colour = palette::ref_rgb(0);
    st.drop_alpha = 200;
    st.drop_offset = 6;
    st.drop_blur = 4;
    // The drop shadow fields are written directly, so their bit in set_flags has to be set by hand
    // for them to count.
    st.set_flags |= style::flag::drop_shadow;
    style::with_border(&st, &st, ref_role(palette::danger), 1);
    uictx::paint_box(&u.ctx, &e);
    const Px fill = u.role_px(palette::card_bg);
    EXPECT_EQ(fill, u.get(CX, CY));
    // Row 48 is the last one inside the border and lies where the shadow, moved down by 6,
    // overlaps the box. An exact fill colour here shows that the shadow was painted first.
    EXPECT_EQ(fill, u.get(CX, int(BY + BH) - 2));
    EXPECT_EQ(u.role_px(palette::danger), u.get(EDGE_X, CY));
    EXPECT_LT(brightness(u.get(CX, BELOW_Y)), brightness(GROUND) - 60);

    BoxCanvas g;
    Element lit = g.box(card);
    style::Style& gs = lit.style;
    gs.glow_colour = ref_role(palette::accent);
    gs.glow_intensity = 1000;
    gs.glow_rx = gs.glow_ry = 3000; // reaches every edge
    gs.set_flags |= style::flag::glow;
    style::with_border(&gs, &gs, ref_role(palette::danger), 1);
    uictx::paint_box(&g.ctx, &lit);
    // Both the centre and the pixel next to the border must differ from the plain fill, which
    // places the glow above it. The border pixel keeps its exact colour, so it is painted after
    // the glow.
    EXPECT_NE(fill, g.get(CX, CY));
    EXPECT_NE(fill, g.get(EDGE_X + 1, CY));
    EXPECT_EQ(g.role_px(palette::danger), g.get(EDGE_X, CY));
}

TEST(UiBox, NoneBackgroundKeepsBorderAndGlow) {
    BoxCanvas u;
    Element e = u.box(card);
    style::with_background(&e.style, &e.style, ref_none());
    style::with_border(&e.style, &e.style, ref_role(palette::border), 1);
    uictx::paint_box(&u.ctx, &e);
    EXPECT_EQ(GROUND, u.get(CX, CY));
    // A background of none also takes away the card's elevation, so the ground below the box stays
    // as it was.
    EXPECT_EQ(GROUND, u.get(CX, BELOW_Y));
    EXPECT_EQ(u.role_px(palette::border), u.get(EDGE_X, CY));
    // The glow does not depend on a fill: with the background still none, it tints the ground
    // showing through the box.
    e.style.glow_colour = ref_role(palette::accent);
    e.style.glow_intensity = 1000;
    e.style.set_flags |= style::flag::glow;
    uictx::paint_box(&u.ctx, &e);
    EXPECT_NE(GROUND, u.get(CX, CY));
}

// With 1000 as full strength, intensity 1 comes to 0.255 of an alpha step and rounds to 0, while 2
// comes to 0.51 and rounds to 1. Truncating would lose the glow at 2 as well. The glow is black,
// so one step is enough to change the card colour.
TEST(UiBox, GlowStrengthRounds) {
    struct Case {
        std::uint16_t intensity;
        bool shows;
    } cases[] = {{1, false}, {2, true}, {1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        Ui u(100, 80);
        Element e = uitest::make(card, BX, BY, BW, BH);
        e.style.glow_colour = palette::ref_rgb(0);
        e.style.glow_intensity = c.intensity;
        e.style.set_flags |= style::flag::glow;
        uictx::paint_box(&u.ctx, &e);
        EXPECT_EQ(!c.shows, u.role_px(palette::card_bg) == u.get(CX, CY));
    }
}

TEST(UiBox, GradientRunsFromTheBackgroundToItsEndColour) {
    struct Case {
        const char* name;
        ColourRef end;
        std::uint8_t alpha_to;
        std::uint32_t end_role; // what the bottom row shows; 99: the ground
    } cases[] = {
        {"to danger", ref_role(palette::danger), 255, palette::danger},
        {"unset end colour: text_primary", palette::ref_unset(), 255, palette::text_primary},
        {"end alpha 0: fades out", ref_role(palette::accent), 0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCanvas u;
        Element e = u.box(plain);
        // A plain element has no background of its own, so the start colour must be given here. It
        // has no border either, which leaves the bottom row free to show the end of the gradient.
        style::with_background(&e.style, &e.style, ref_role(palette::accent));
        e.style.gradient_colour = c.end;
        e.style.gradient_alpha_to = c.alpha_to;
        e.style.set_flags |= style::flag::gradient; // from the top down, opaque start
        uictx::paint_box(&u.ctx, &e);
        // The comparison is loose because the probes, rows 21 and 49, lie near the ends of the
        // gradient and not exactly on them, so each is already blended a little.
        auto near = [](Px a, Px b) {
            return std::abs(a.r - b.r) < 16 && std::abs(a.g - b.g) < 16 && std::abs(a.b - b.b) < 16;
        };
        EXPECT_TRUE(near(u.role_px(palette::accent), u.get(CX, int(BY) + 1))) << u.get(CX, int(BY) + 1);
        const Px end = c.end_role == 99 ? GROUND : u.role_px(c.end_role);
        EXPECT_TRUE(near(end, u.get(CX, int(BY + BH) - 1))) << u.get(CX, int(BY + BH) - 1);
    }
}

// ---- focus ----

TEST(UiFocus, MarksByKindAndState) {
    struct Case {
        const char* name;
        std::uint32_t kind, flags;
        std::vector<std::pair<int, int>> accent, clear; // probes
    };
    const int bottom = int(BY + BH) - 1;
    // The underline fills rows 48 and 49 and is inset at the sides, so x 24 is painted while x 22
    // is clear. The ring is 2 wide and covers x 20 and 21. A text field gets the underline in
    // place of the ring, hence its clear left edge.
    const Case cases[] = {
        {"text field: underline",
         text_field,
         bit::focused,
         {{CX, bottom}, {CX, bottom - 1}, {24, bottom}},
         {{CX, bottom - 2}, {22, bottom}, {EDGE_X, CY}}},
        {"button: ring inside the edge",
         button,
         bit::focused,
         {{EDGE_X, CY}, {EDGE_X + 1, CY}, {CX, int(BY)}},
         {{EDGE_X + 2, CY}, {EDGE_X - 1, CY}, {CX, CY}}},
        {"disabled focused button: none", button, bit::focused | bit::disabled, {}, {{EDGE_X, CY}, {CX, CY}}},
        {"unfocused button: none", button, bit::hover, {}, {{EDGE_X, CY}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCanvas u;
        Element e = u.box(c.kind);
        set_flags(&e, c.flags);
        style::with_text_colour(&e.style, &e.style, ref_role(palette::danger)); // styles do not move it
        // The box itself is not painted, so a pixel that differs from GROUND can come only from
        // the focus mark.
        uictx::paint_focus(&u.ctx, &e);
        for (auto [x, y] : c.accent)
            EXPECT_EQ(u.role_px(palette::accent), u.get(x, y)) << x << "," << y;
        for (auto [x, y] : c.clear)
            EXPECT_EQ(GROUND, u.get(x, y)) << x << "," << y;
    }
}

// Hover wins the visual state and so decides the fill, but the focus mark goes by the focused flag
// itself and still appears. paint_focus has to follow paint_box, whose fill would cover the
// underline.
TEST(UiFocus, FocusedHoveredFieldKeepsItsRestingFillAndItsUnderline) {
    BoxCanvas u;
    Element e = u.box(text_field);
    set_flags(&e, bit::focused | bit::hover);
    uictx::paint_box(&u.ctx, &e);
    uictx::paint_focus(&u.ctx, &e);
    EXPECT_EQ(u.role_px(palette::input_bg), u.get(CX, CY));
    EXPECT_EQ(u.role_px(palette::accent), u.get(CX, int(BY + BH) - 1));
}

TEST(UiFocus, SuppressedBoxStillShowsFocus) {
    BoxCanvas u;
    Element e = u.box(button);
    set_focused(&e, 1);
    // suppress turns paint_box into a no-op, which the byte comparison confirms, but it has no say
    // over paint_focus.
    u.ctx.suppress = 1;
    const auto before = u.bytes();
    uictx::paint_box(&u.ctx, &e);
    EXPECT_EQ(before, u.bytes());
    uictx::paint_focus(&u.ctx, &e);
    EXPECT_EQ(u.role_px(palette::accent), u.get(EDGE_X, CY));
}

TEST(UiFocus, RingAroundLiesOutside) {
    BoxCanvas u;
    Element e = u.box(check_box);
    // The caller passes the rectangle, but the focused flag of the element still decides: this
    // first call must draw nothing.
    uictx::focus_ring_around(&u.ctx, &e, BX, BY, BW, BH, 0);
    EXPECT_EQ(GROUND, u.get(EDGE_X - 2, CY)) << "only when focused";
    set_focused(&e, 1);
    uictx::focus_ring_around(&u.ctx, &e, BX, BY, BW, BH, 0);
    // The ring takes x 18 and 19, directly against the box: the rectangle grows by 2 on each side
    // and the 2 pixel stroke runs inside the grown edge. Pixels 17 and 20 stay clear.
    EXPECT_EQ(u.role_px(palette::accent), u.get(EDGE_X - 2, CY)); // gap 2, width 2
    EXPECT_EQ(u.role_px(palette::accent), u.get(EDGE_X - 1, CY));
    EXPECT_EQ(GROUND, u.get(EDGE_X, CY));
    EXPECT_EQ(GROUND, u.get(EDGE_X - 3, CY));
}

// ---- content image ----

TEST(UiContent, IconSizes) {
    struct Case {
        // A side of 0 means not given: it copies the other side, and if both are 0 the font size
        // metric is used. Scaling applies afterwards, so 24 x 0 at 1500 becomes 36 x 36.
        std::uint64_t icon_w, icon_h, scale;
        double w, h;
    } cases[] = {
        {0, 0, 1000, 14, 14},  // the font size metric
        {24, 0, 1500, 36, 36}, // one side takes the other
        {0, 10, 1000, 10, 10}, {20, 12, 1000, 20, 12}, {20, 12, 2000, 40, 24},
    };
    for (const Case& c : cases) {
        Ui u(4, 4, false, c.scale);
        Element e = uitest::make(button, 0, 0, 4, 4);
        set_icon_size(&e, c.icon_w, c.icon_h);
        double w = 0, h = 0;
        uictx::icon_size(&u.ctx, &e, &w, &h);
        EXPECT_EQ(c.w, w) << c.icon_w << "x" << c.icon_h << " at " << c.scale;
        EXPECT_EQ(c.h, h) << c.icon_w << "x" << c.icon_h << " at " << c.scale;
    }
}

TEST(UiContent, LayoutByPlacementAndDirection) {
    // A 16-pixel image in the content box (10, 20, 200, 40); gap 8.
    struct Case {
        const char* name;
        std::uint32_t placement;
        bool rtl, text;
        // For start in ltr the image sits at 10, the text starts at 10 + 16 + 8 = 34 and has 200 -
        // 24 = 176 left; at the end the image sits at 10 + 200 - 16 = 194. Centring gives x 10 +
        // 184 / 2 = 102 and y 20 + 24 / 2 = 32. Without text the gap is dropped: 26 and 184.
        double ix, iy, tx, tw;
    } cases[] = {
        {"start, ltr", icon_start, false, true, 10, 32, 34, 176},
        {"end, ltr", icon_end, false, true, 194, 32, 10, 176},
        {"start, rtl", icon_start, true, true, 194, 32, 10, 176},
        {"end, rtl", icon_end, true, true, 10, 32, 34, 176},
        {"image only", icon_only, false, true, 102, 32, 10, 0},
        {"above", icon_above, false, true, 102, 20, 10, 200},
        {"above centred", icon_above_centred, true, true, 102, 20, 10, 200},
        {"unknown placement: start", 7, false, true, 10, 32, 34, 176},
        {"start without text: no gap", icon_start, false, false, 10, 32, 26, 184},
        {"end without text: no gap", icon_end, false, false, 194, 32, 10, 184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ui u(4, 4);
        Element e = uitest::make(button, 0, 0, 4, 4);
        set_icon_size(&e, 16, 0);
        set_icon_placement(&e, c.placement);
        if (c.text) set_text(&e, "Wi-Fi", 5);
        if (c.rtl) {
            // Direction 2 is right to left and takes effect with its flag. It swaps start and end
            // but leaves the placements above the text alone.
            e.style.direction = 2;
            e.style.set_flags |= style::flag::direction;
        }
        // The outputs start at -1, a value no case expects, so one that layout_content failed to
        // write would show. An initial 0 could pass for the text width of the image only case.
        double ix = -1, iy = -1, iw = -1, ih = -1, tx = -1, tw = -1;
        uictx::layout_content(&u.ctx, &e, &ix, &iy, &iw, &ih, 10, 20, 200, 40, &tx, &tw);
        EXPECT_EQ(c.ix, ix);
        EXPECT_EQ(c.iy, iy);
        EXPECT_EQ(16.0, iw);
        EXPECT_EQ(16.0, ih);
        EXPECT_EQ(c.tx, tx);
        EXPECT_EQ(c.tw, tw);
    }
}

TEST(UiContent, TintByStateAndTint) {
    Ui u(4, 4);
    Element e = uitest::make(button, 0, 0, 4, 4);
    // A tint of 0 means that the picture keeps its own colours. Being disabled replaces an
    // existing tint with text_disabled but does not create one, so an untinted picture looks the
    // same when disabled.
    EXPECT_EQ(0u, uictx::tint_colour(&u.ctx, &e));
    set_disabled(&e, 1);
    EXPECT_EQ(0u, uictx::tint_colour(&u.ctx, &e)) << "own colours when disabled without a tint";
    set_tint(&e, ref_role(palette::accent));
    EXPECT_EQ(u.role(palette::text_disabled), uictx::tint_colour(&u.ctx, &e));
    set_disabled(&e, 0);
    EXPECT_EQ(u.role(palette::accent), uictx::tint_colour(&u.ctx, &e));
}

// A 4 x 4 opaque red picture.
struct RedPicture {
    // buf points into this object's own px, so a copy of a RedPicture would refer to the pixels of
    // the original. Build it in place and keep it alive until painting is done.
    std::uint8_t px[4 * 4 * 4];
    image::Pixmap pm;
    image::ImageBuffer buf;
    RedPicture() {
        for (int i = 0; i < 16; ++i)
            px[i * 4] = 255, px[i * 4 + 1] = 0, px[i * 4 + 2] = 0, px[i * 4 + 3] = 255;
        image::pixmap_init(&pm, px, 4, 4, 0);
        buf = {px, 4, 4, 0, 1};
    }
};

TEST(UiContent, PaintedWhereTheLayoutPutsIt) {
    // A plain element 64 x 40 (padding 16, 8): content box (16, 8, 32, 24);
    // a 16-pixel image alone sits at (24, 12).
    const Px RED = {255, 0, 0, 255};
    struct Case {
        const char* name;
        std::uint32_t content_kind;
        ColourRef tint;
        bool disabled;
        double w;
        // Used below as an index into want, so the order of the colours there must match these
        // numbers.
        std::uint32_t shows; // 0 red, 1 the tint, 2 the disabled colour, 3 nothing
    } cases[] = {
        {"pixmap", content_pixmap, 0, false, 64, 0},
        {"image buffer", content_image_buffer, 0, false, 64, 0},
        {"tinted", content_pixmap, ref_role(palette::accent), false, 64, 1},
        {"disabled, tinted", content_pixmap, ref_role(palette::accent), true, 64, 2},
        {"disabled, untinted", content_pixmap, 0, true, 64, 0},
        {"unknown content kind", 9, 0, false, 64, 3},
        {"padding wider than the element", content_pixmap, 0, false, 32, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ui u(64, 40);
        u.fill(GROUND);
        RedPicture pic;
        // With a width of 32 the padding of 16 on each side leaves a content box of width 0, and
        // nothing may be painted even though the image has a size of its own.
        Element e = uitest::make(plain, 0, 0, c.w, 40);
        if (c.content_kind == content_image_buffer)
            set_image_buffer(&e, &pic.buf);
        else
            set_pixmap(&e, &pic.pm);
        // Written after the setter so that the kind from the table stands. In the unknown kind
        // case a valid pixmap is attached and just the kind 9 stops it from being drawn.
        e.content_kind = c.content_kind;
        set_icon_placement(&e, icon_only);
        set_icon_size(&e, 16, 16);
        set_tint(&e, c.tint);
        set_disabled(&e, c.disabled);
        uictx::paint_content(&u.ctx, &e);
        const Px want[] = {RED, u.role_px(palette::accent), u.role_px(palette::text_disabled), GROUND};
        // The image covers x 24 to 39 and y 12 to 27. The probes take its middle and its first
        // pixel, then x 23 and 40 just outside, so a shift or a wrong size by one pixel sideways
        // is caught.
        EXPECT_EQ(want[c.shows], u.get(32, 20));
        EXPECT_EQ(want[c.shows], u.get(24, 12));
        EXPECT_EQ(GROUND, u.get(23, 20));
        EXPECT_EQ(GROUND, u.get(40, 20));
        if (c.shows == 3) {
            // Scans the whole canvas, because an image drawn in the wrong place would escape the
            // four probes.
            EXPECT_FALSE(uitest::ink(u, GROUND).any());
        }
    }
}
} // namespace
