/*
 * Checks the element record that widgets are drawn from: its box, state bits, style and content.
 * Each test starts from an element initialised over garbage memory, changes it through the setters
 * and reads it back through the queries. The setters depend on one another in places: disabling
 * also clears other state bits, and the two style setters differ in what they leave standing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zel/scene/element.h"

namespace {

using namespace element;
using palette::ColourRef;
using palette::ref_none;
using palette::ref_role;

Element fresh(std::uint32_t kind) {
    Element e;
    std::memset(&e, 0x5A, sizeof e); // garbage: init must write every field
    init(&e, kind);
    return e;
}

// init writes every byte: the element is the same whatever the memory held
// before, and it is inert (no box, no state, no text, no content, nothing
// set in its style) whatever its kind.
TEST(ElementInit, FreshElement) {
    for (std::uint32_t k : {card, button, text_field, slider, scroll_bar}) {
        SCOPED_TRACE(k);
        Element a, b;
        // 0xA5 is the bit complement of 0x5A, so a byte that init left alone would differ between
        // the two elements and fail the memcmp, padding included.
        std::memset(&a, 0x5A, sizeof a);
        std::memset(&b, 0xA5, sizeof b);
        init(&a, k);
        init(&b, k);
        EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
        EXPECT_EQ(k, kind(&a));
        EXPECT_FALSE(contains(&a, 0, 0));
        EXPECT_EQ(state_normal, visual_state(&a));
        EXPECT_FALSE(is_hovered(&a) || is_pressed(&a) || is_focused(&a) || is_disabled(&a));
        EXPECT_EQ(0u, text_len(&a));
        EXPECT_EQ(1u, text_lines(&a)); // 0 reads as one line
        EXPECT_EQ(content_none, content_kind(&a));
        // Qualified because plain style could also mean the namespace of that name.
        EXPECT_EQ(0u, element::style(&a)->set_flags);
    }
}

TEST(ElementGeometry, ContainsIsHalfOpenAndNeverWhenDisabled) {
    Element e = fresh(button);
    set_rect(&e, 10.5, 20, 30, 40);
    EXPECT_TRUE(contains(&e, 10.5, 20)); // left and top edges inside
    EXPECT_TRUE(contains(&e, 40.49, 59.99));
    EXPECT_FALSE(contains(&e, 40.5, 30)); // right edge outside
    EXPECT_FALSE(contains(&e, 20, 60));   // bottom edge outside
    EXPECT_FALSE(contains(&e, 10.4, 30));
    EXPECT_FALSE(contains(&e, 20, 19.9));
    // The point (20, 30) lies inside the box, so nothing but the disabled bit can turn the answer
    // to false. Below, the element is enabled again before the empty box is tried, for the same
    // reason.
    set_disabled(&e, 1);
    EXPECT_FALSE(contains(&e, 20, 30));
    set_rect(&e, 0, 0, 0, 0);
    set_disabled(&e, 0);
    EXPECT_FALSE(contains(&e, 0, 0)); // an empty box holds nothing
}

TEST(ElementState, DisablingClearsHoverAndPressedForGood) {
    Element e = fresh(button);
    set_hover(&e, 1);
    set_pressed(&e, 1);
    set_focused(&e, 1);
    // Hover and pressed are cleared, not just hidden, so enabling does not bring them back. Focus
    // survives.
    set_disabled(&e, 1);
    EXPECT_TRUE(is_disabled(&e));
    EXPECT_FALSE(is_hovered(&e));
    EXPECT_FALSE(is_pressed(&e));
    EXPECT_TRUE(is_focused(&e));
    set_disabled(&e, 0);
    EXPECT_FALSE(is_disabled(&e));
    EXPECT_FALSE(is_hovered(&e));
    EXPECT_FALSE(is_pressed(&e));
}

// 0x100 has a low byte of 0 and switches off, though the whole number is not zero; 0x101 has a low
// byte of 1 and switches on.
TEST(ElementState, OnlyTheLowByteSwitches) {
    Element e = fresh(toggle);
    set_selected(&e, 0x100);
    EXPECT_FALSE(is_selected(&e));
    set_selected(&e, 0x101);
    EXPECT_TRUE(is_selected(&e));
    set_masked(&e, 1);
    EXPECT_TRUE(is_masked(&e));
    set_flag(&e, bit::masked | bit::selected, 0);
    EXPECT_EQ(0u, e.flags);
    set_flags(&e, 0x3F);
    EXPECT_EQ(0x3Fu, e.flags);
}

TEST(ElementState, VisualStateOrder) {
    struct Case {
        std::uint32_t flags;
        VisualState expected;
    };
    const Case cases[] = {
        {0, state_normal},
        {bit::hover, state_hover},
        {bit::focused, state_focused},
        {bit::focused | bit::hover, state_hover},
        {bit::selected | bit::hover, state_selected},
        {bit::selected | bit::pressed, state_pressed},
        {bit::pressed | bit::hover | bit::focused, state_pressed},
        {bit::disabled | bit::pressed | bit::selected, state_disabled},
        {bit::disabled | bit::focused, state_disabled},
        {bit::masked, state_normal},
    };
    Element e = fresh(button);
    // The winner goes by rank: disabled, pressed, selected, hover, focused, then normal; masked
    // has no look of its own. set_flags replaces the whole word, otherwise the hover bit of the
    // second case would still win over focused in the third.
    for (const Case& c : cases) {
        set_flags(&e, c.flags);
        EXPECT_EQ(c.expected, visual_state(&e)) << std::hex << c.flags;
    }
}

TEST(ElementStyle, BaseStyleKeepsOverridesWholeStyleReplacesThem) {
    Element e = fresh(button);
    style::StyleState hover;
    style::state_init(&hover);
    style::state_with_background(&hover, &hover, ref_role(14));
    // The override lives in the element's style but belongs to one state. set_base_style below
    // changes the radius and keeps it; set_style copies the state overrides of s too, which are
    // empty, so the hover background falls back to the given ref_none.
    style::set_state_override(element::style(&e), state_hover, &hover);

    style::Style s;
    style::init_full(&s);
    style::with_radius(&s, &s, 12);
    set_base_style(&e, &s);
    EXPECT_EQ(12, element::style(&e)->radius);
    EXPECT_EQ(ref_role(14), style::background_for_state(element::style(&e), state_hover, ref_none()));

    set_style(&e, &s);
    EXPECT_EQ(12, element::style(&e)->radius);
    EXPECT_EQ(ref_none(), style::background_for_state(element::style(&e), state_hover, ref_none()));
}

TEST(ElementContent, NeedsKindAndPointer) {
    Element e = fresh(label);
    EXPECT_FALSE(has_content(&e));
    set_image_buffer(&e, nullptr);
    EXPECT_EQ(content_image_buffer, content_kind(&e));
    EXPECT_FALSE(has_content(&e));
    int stand_in = 0; // only the address matters here
    set_pixmap(&e, reinterpret_cast<const image::Pixmap*>(&stand_in));
    EXPECT_EQ(content_pixmap, content_kind(&e));
    EXPECT_TRUE(has_content(&e));
    // The pointer from set_pixmap is still there; dropping the kind alone is enough to leave the
    // element without content.
    e.content_kind = content_none;
    EXPECT_FALSE(has_content(&e));
    set_text_lines(&e, 3);
    EXPECT_EQ(3u, text_lines(&e));
}

} // namespace
