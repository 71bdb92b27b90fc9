/*
 * Checks how a style keeps values apart from the question whether they count: a base value needs
 * its bit in set_flags, a state's override its bit in that state's mask. The builders copy a
 * source's base into the destination, store their value and set the bit; the readers then try the
 * override, the base and last a default. Styles start from fresh(), which fills them with garbage
 * before the full init, so a field left unwritten shows up. The last test covers the integer
 * arithmetic of font sizes that follow a width.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zel/scene/style.h"

namespace {

using namespace style;
using palette::ref_none;
using palette::ref_rgb;
using palette::ref_role;
using palette::ref_unset;

// Both are written out as raw values instead of calling ref_unset() and ref_none(), so a change of
// the encoding shows up here. The two must stay distinct: unset sends a reader on to the next
// source, none is an answer in itself.
const ColourRef UNSET = 0x03000000u;
const ColourRef NONE = 0x02000000u;

Style fresh() {
    Style s;
    std::memset(&s, 0xA5, sizeof s); // garbage: init must write every field
    // init would not do here: it leaves the state overrides alone, and their masks would keep the
    // 0xA5 garbage and switch on random overrides.
    init_full(&s);
    return s;
}

TEST(StyleInit, FreshStyleHasNoFlagsAndTheInitValues) {
    Style s = fresh();
    EXPECT_EQ(0u, s.set_flags);
    for (ColourRef r : {s.background, s.border_colour, s.text_colour, s.outline_colour, s.text_shadow_colour,
                        s.text_gradient_colour, s.gradient_colour, s.drop_colour, s.glow_colour})
        EXPECT_EQ(UNSET, r);
    EXPECT_EQ(255, s.opacity);
    EXPECT_EQ(1, s.kerning);
    EXPECT_EQ(255, s.gradient_alpha_from);
    EXPECT_EQ(255, s.gradient_alpha_to);
    EXPECT_EQ(0, s.gradient_dx);
    EXPECT_EQ(1000, s.gradient_dy);
    EXPECT_EQ(500, s.glow_cx);
    EXPECT_EQ(500, s.glow_cy);
    EXPECT_EQ(500, s.glow_rx);
    EXPECT_EQ(500, s.glow_ry);
    EXPECT_EQ(0, s.radius);
    EXPECT_EQ(0, s.drop_alpha);
    EXPECT_EQ(0, s.font_max);
    for (const StyleState& st : s.states) {
        EXPECT_EQ(UNSET, st.background);
        EXPECT_EQ(UNSET, st.border_colour);
        EXPECT_EQ(UNSET, st.text_colour);
        EXPECT_EQ(255, st.alpha);
        EXPECT_EQ(0, st.mask);
    }
    // Every reader takes the caller's default.
    for (std::uint32_t vs = 0; vs <= 5; ++vs) {
        EXPECT_EQ(ref_role(3), background_for_state(&s, vs, ref_role(3)));
        EXPECT_EQ(ref_role(8), border_for_state(&s, vs, ref_role(8)));
        EXPECT_EQ(ref_role(10), text_colour_for_state(&s, vs, ref_role(10)));
        EXPECT_EQ(255u, opacity_for_state(&s, vs));
    }
    EXPECT_EQ(4, value_or(&s, flag::radius, s.radius, 4));
}

TEST(StyleInit, InitLeavesOverridesAlone) {
    Style s = fresh();
    s.states[0].mask = mask::background;
    s.radius = 9;
    s.set_flags = flag::radius;
    // Only the base and its flags are reset, so radius 9 goes while the override mask survives.
    // Code that reuses a style and wants no old overrides has to call init_full.
    init(&s);
    EXPECT_EQ(0u, s.set_flags);
    EXPECT_EQ(0, s.radius);
    EXPECT_EQ(mask::background, s.states[0].mask);
}

TEST(StyleBuilders, EachSetsItsFieldsAndFlags) {
    Style s = fresh();
    // Destination and source may be the same style. The calls then add up, each setting its own
    // fields and keeping the flags set before.
    with_background(&s, &s, ref_role(2));
    with_border(&s, &s, ref_rgb(0x112233), 3);
    with_text_colour(&s, &s, ref_role(11));
    with_radius(&s, &s, 6);
    with_padding(&s, &s, 5, 7);
    with_font(&s, &s, 2, 18);
    with_align(&s, &s, 0x301); // only the low byte is kept
    with_opacity(&s, &s, 300); // stored as 255
    EXPECT_EQ(ref_role(2), s.background);
    EXPECT_EQ(ref_rgb(0x112233), s.border_colour);
    EXPECT_EQ(3, s.border_width);
    EXPECT_EQ(ref_role(11), s.text_colour);
    EXPECT_EQ(6, s.radius);
    EXPECT_EQ(5, s.padding_x);
    EXPECT_EQ(7, s.padding_y);
    EXPECT_EQ(2, s.font_slot);
    EXPECT_EQ(18, s.font_size);
    EXPECT_EQ(1, s.align);
    EXPECT_EQ(255, s.opacity);
    EXPECT_EQ(flag::background | flag::border_colour | flag::border_width | flag::text_colour | flag::radius |
                  flag::padding_x | flag::padding_y | flag::font_slot | flag::font_size | flag::align |
                  flag::opacity,
              s.set_flags);

    Style t = fresh();
    with_border_width(&t, &t, 2);
    EXPECT_EQ(flag::border_width, t.set_flags);
    EXPECT_EQ(UNSET, t.border_colour);
    with_opacity(&t, &t, 128);
    EXPECT_EQ(128u, opacity_for_state(&t, 0));
}

TEST(StyleBuilders, CopyTheBaseOfSourceAndKeepTheDestinationsOverrides) {
    Style src = fresh();
    with_radius(&src, &src, 3);
    StyleState hover_src;
    state_init(&hover_src);
    state_with_background(&hover_src, &hover_src, ref_role(4));
    set_state_override(&src, 1, &hover_src);

    Style dst = fresh();
    with_padding(&dst, &dst, 9, 9); // dropped: dst's base becomes src's
    StyleState pressed_dst;
    state_init(&pressed_dst);
    pressed_dst.alpha = 77;
    pressed_dst.mask = mask::alpha;
    set_state_override(&dst, 2, &pressed_dst);

    // The base comes from src as a whole, so the padding of 9 and its flags vanish and radius 3
    // arrives. The overrides stay those of dst: the alpha of 77 in state 2 survives. A caller that
    // wants the source's overrides as well has to set them itself.
    EXPECT_EQ(&dst, with_background(&dst, &src, ref_role(1)));
    EXPECT_EQ(flag::radius | flag::background, dst.set_flags);
    EXPECT_EQ(3, dst.radius);
    EXPECT_EQ(0, dst.padding_x);
    EXPECT_EQ(ref_role(1), dst.background);
    EXPECT_EQ(0, dst.states[0].mask); // src's hover override not copied
    EXPECT_EQ(77u, opacity_for_state(&dst, 2));
    // The source is unchanged.
    EXPECT_EQ(flag::radius, src.set_flags);
}

TEST(StyleStates, OverrideSlotsOnlyForStatesOneToFive) {
    Style s = fresh();
    Style before = s;
    StyleState st;
    state_init(&st);
    state_with_background(&st, &st, ref_role(14));
    // State vs uses slot vs - 1, so states 0 and 6 have none; they would land at index -1 or 5.
    // The setter ignores them and state_override answers null, which a caller has to expect.
    set_state_override(&s, 0, &st);
    set_state_override(&s, 6, &st);
    for (int i = 0; i < STATE_COUNT; ++i) {
        EXPECT_EQ(before.states[i].background, s.states[i].background);
        EXPECT_EQ(before.states[i].mask, s.states[i].mask);
    }
    EXPECT_EQ(nullptr, state_override(&s, 0));
    EXPECT_EQ(nullptr, state_override(&s, 6));
    for (std::uint32_t vs = 1; vs <= 5; ++vs) {
        set_state_override(&s, vs, &st);
        EXPECT_EQ(&s.states[vs - 1], state_override(&s, vs));
        EXPECT_EQ(ref_role(14), state_override(&s, vs)->background);
    }
}

// The lookup order: the state's override (by mask bit, when not unset),
// then the base (by set-flag, when not unset), then the default.
TEST(StyleStates, ColourLookupOrder) {
    struct Case {
        const char* what;
        std::uint32_t state;
        std::uint8_t mask;
        ColourRef override_ref;
        bool base_set;
        ColourRef base_ref;
        ColourRef expected;
    };
    const ColourRef DEF = ref_role(3), BASE = ref_role(6), OVER = ref_role(14);
    const Case cases[] = {
        {"nothing set", 1, 0, UNSET, false, UNSET, DEF},
        {"base set", 1, 0, UNSET, true, BASE, BASE},
        {"base value without its flag", 1, 0, UNSET, false, BASE, DEF},
        {"base set to unset", 1, 0, UNSET, true, UNSET, DEF},
        {"override wins", 1, 1, OVER, true, BASE, OVER},
        {"override value without its mask bit", 1, 0, OVER, true, BASE, BASE},
        {"masked override that is unset falls through", 1, 1, UNSET, true, BASE, BASE},
        {"masked unset override, no base", 1, 1, UNSET, false, BASE, DEF},
        {"override none hides the base", 1, 1, NONE, true, BASE, NONE},
        {"base none", 1, 0, UNSET, true, NONE, NONE},
        {"state 0 ignores overrides", 0, 1, OVER, true, BASE, BASE},
        {"state 6 ignores overrides", 6, 1, OVER, false, BASE, DEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Style s = fresh();
        // Background, border and text colour follow the same rule with
        // their own flag and mask bit; the overrides of other states and
        // other mask bits must not leak in.
        for (int which = 0; which < 3; ++which) {
            // One bit serves as both set-flag and mask bit. The test relies on background, border
            // colour and text colour holding bits 0, 1 and 2 in both.
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << which);
            Style t = s;
            if (c.base_set) t.set_flags |= bit;
            (which == 0 ? t.background : which == 1 ? t.border_colour : t.text_colour) = c.base_ref;
            for (StyleState& st : t.states) { // every state but ours says something else
                st.background = st.border_colour = st.text_colour = ref_rgb(0x010203);
                st.mask = 0x7;
            }
            if (c.state >= 1 && c.state <= 5) {
                StyleState& st = t.states[c.state - 1];
                st.background = st.border_colour = st.text_colour = ref_rgb(0x0A0B0C);
                // When the case has no mask bit, the other two are set instead: for the border,
                // bit 0x2, the mask is 0x7 & ~0x2 = 0x5. A reader that tests the wrong bit would
                // then return an override.
                st.mask = static_cast<std::uint8_t>(c.mask ? bit : 0x7 & ~bit);
                (which == 0   ? st.background
                 : which == 1 ? st.border_colour
                              : st.text_colour) = c.override_ref;
            } else {
                // States 0 and 6 have no slot, so the case's override goes into slot 0 with all
                // three bits on. A reader that wrongly mapped such a state to slot 0 would return
                // it instead of the base or the default.
                for (StyleState& st : t.states)
                    st.mask = 0;
                t.states[0].mask = 0x7;
                (which == 0   ? t.states[0].background
                 : which == 1 ? t.states[0].border_colour
                              : t.states[0].text_colour) = c.override_ref;
            }
            ColourRef got = which == 0   ? background_for_state(&t, c.state, DEF)
                            : which == 1 ? border_for_state(&t, c.state, DEF)
                                         : text_colour_for_state(&t, c.state, DEF);
            EXPECT_EQ(c.expected, got) << "field " << which;
        }
    }
}

TEST(StyleStates, PickColour) {
    EXPECT_EQ(ref_role(1), pick_colour(ref_role(1), true, ref_role(2), true, ref_role(3)));
    EXPECT_EQ(ref_role(2), pick_colour(ref_role(1), false, ref_role(2), true, ref_role(3)));
    // A ref that is present but unset counts as missing, while none in the next check ends the
    // search.
    EXPECT_EQ(ref_role(3), pick_colour(ref_unset(), true, ref_unset(), true, ref_role(3)));
    EXPECT_EQ(ref_none(), pick_colour(ref_none(), true, ref_role(2), true, ref_role(3)));
}

TEST(StyleStates, OpacityPerState) {
    Style s = fresh();
    EXPECT_EQ(255u, opacity_for_state(&s, 3));
    with_opacity(&s, &s, 200);
    StyleState st;
    state_init(&st);
    st.alpha = 90;
    set_state_override(&s, 3, &st); // mask without 0x8: alpha not applied
    EXPECT_EQ(200u, opacity_for_state(&s, 3));
    st.mask = mask::alpha;
    set_state_override(&s, 3, &st);
    EXPECT_EQ(90u, opacity_for_state(&s, 3));
    EXPECT_EQ(200u, opacity_for_state(&s, 0));
    EXPECT_EQ(200u, opacity_for_state(&s, 1));
    // Clearing the flags hides the stored 200, because the base is read through its flag. State 3
    // keeps its 90, since an override depends on its own mask bit alone.
    s.set_flags = 0;
    EXPECT_EQ(255u, opacity_for_state(&s, 0));
    EXPECT_EQ(90u, opacity_for_state(&s, 3));
}

TEST(StyleRead, DirectionAndFixedSizesNeedTheirFlags) {
    Style s = fresh();
    s.direction = 2;
    s.fixed_width = 50;
    EXPECT_EQ(0u, direction(&s));
    EXPECT_FALSE(has_fixed_width(&s));
    // fixed_width returns the stored number whether or not the flag is set, so a caller has to ask
    // has_fixed_width first. direction makes that check itself and gives 0.
    EXPECT_EQ(50u, fixed_width(&s));
    s.set_flags |= flag::direction | flag::fixed_width;
    EXPECT_EQ(2u, direction(&s));
    EXPECT_TRUE(has_fixed_width(&s));
    EXPECT_FALSE(has_fixed_height(&s));
    EXPECT_EQ(&s, self(&s));
    EXPECT_EQ(7, flag_choice(&s, flag::fixed_width, 7, 1));
    EXPECT_EQ(1, flag_choice(&s, flag::fixed_height, 7, 1));
}

// The size is base + (slope * width + 500) / 1000 in integers, so the slope is in thousandths per
// unit of width. It is raised to min first and capped at max last, which is why max wins when the
// two cross. A width of 0 skips the sum and gives max. A negative width goes through it, and the
// 500 then does not round evenly: -1100 / 1000 is -1.
TEST(StyleRead, ResponsiveFontSize) {
    struct Case {
        std::int64_t min, base, slope, max, width, expected;
    };
    const Case cases[] = {
        {12, 10, 10, 20, 500, 15},  // 10 + (5000 + 500) / 1000
        {12, 10, 10, 20, 0, 20},    // width 0 gives max
        {12, 10, 10, 20, 2000, 20}, // 30 capped
        {12, 10, 10, 20, 100, 12},  // 11 raised to min
        {12, 10, 10, 20, 450, 15},  // 10 + 5000 / 1000: half rounds up
        {12, 10, 10, 20, 449, 14},  // 10 + 4990 / 1000
        {20, 10, 10, 15, 300, 15},  // min above max: max wins
        {0, -10, 100, 50, -300, 0}, // -10 + (-30000 + 500) / 1000 = -39, raised to 0
        {-50, 0, 1, 50, -1600, -1}, // (-1600 + 500) / 1000 truncates toward zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, clamp_responsive(c.min, c.base, c.slope, c.max, c.width))
            << c.base << " " << c.slope << " " << c.width;
    Style s = fresh();
    s.font_min = 12;
    s.font_base = 10;
    s.font_slope = 10;
    s.font_max = 20;
    // The four font fields are read without a flag: fresh() sets none, and 10 + 5500 / 1000 = 15
    // still comes out.
    EXPECT_EQ(15, responsive_font_size(&s, 500));
}

} // namespace
