// Style sheets and the cascade: precedence by specificity and order, state
// rules, inheritance, property groups, the depth and rule limits, and
// ancestor selectors.
#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace {

using namespace scene;
using palette::ref_rgb;
using palette::ref_role;
using stylesheet::Selector;

// Starts from style::init, so a rule built on it carries just the properties the test sets
// afterwards; the inheritance test relies on the untouched ones not overriding what a parent
// gives.
style::Style base() {
    style::Style s;
    style::init(&s);
    return s;
}
// The style is built in place, source and destination being the same object, and the result is
// dereferenced, so the caller gets a value and no pointer to the local escapes.
style::Style background(std::uint32_t rgb) {
    style::Style s = base();
    return *style::with_background(&s, &s, ref_rgb(rgb));
}

struct Cascade : scenetest::Parts {
    void rule(Selector sel, const style::Style& st) { stylesheet::add_rule(&sheet, &sel, &st); }
    // Returns the stored colour reference, not a painted colour, so compare it with ref_rgb(...)
    // rather than with a bare number.
    std::uint32_t bg(std::uint64_t id) { return scene::element(&s, id)->style.background; }
};

// Specificity is a plain sum: 10000 for a key, 100 for a class, 100 for a state, 1 for a type. The
// ancestor's parts weigh the same as the node's own, so the last case gives 100 for its class plus
// 10000 + 100 + 1 for the ancestor, 10201.
TEST(Stylesheet, SpecificityWeighsKeyClassStateTypeAndAncestor) {
    struct Case {
        Selector sel;
        std::int64_t expected;
    };
    Selector anc = stylesheet::selector_class(3);
    anc.has_ancestor = 1;
    anc.anc_key = 4;
    anc.anc_class = 5;
    anc.anc_type = 1001;
    Selector typed = stylesheet::selector_any();
    typed.type = element::button;
    const Case cases[] = {
        {stylesheet::selector_any(), 0},
        {stylesheet::selector_key(9), 10000},
        {stylesheet::selector_class(9), 100},
        {stylesheet::selector_with_state(stylesheet::selector_class(9), element::state_hover), 200},
        {typed, 1},
        {anc, 100 + 10000 + 100 + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, stylesheet::specificity(&c.sel));
}

TEST(Stylesheet, KeyRulesBeatClassRulesAndLaterEqualRulesWin) {
    // Both insertion orders are run because the key rule (10000) must beat the class rule (100)
    // either way. With key_first the class rule is the later one, and a cascade that went by order
    // alone would show 0x00AA00.
    for (bool key_first : {false, true}) {
        Cascade c;
        const std::uint64_t n = add_node(&c.s, NONE, kind_box);
        add_class(&c.s, n, 3);
        set_key(&c.s, n, 8);
        if (key_first) c.rule(stylesheet::selector_key(8), background(0x0000AA));
        c.rule(stylesheet::selector_class(3), background(0x00AA00));
        if (!key_first) c.rule(stylesheet::selector_key(8), background(0x0000AA));
        style_pass(&c.s, &c.sheet);
        EXPECT_EQ(ref_rgb(0x0000AA), c.bg(n)) << "key first: " << key_first;
        EXPECT_EQ(pass_style, c.s.pass);
    }
    // The node carries both classes and each rule weighs 100, so specificity ties and the rule
    // added last decides.
    Cascade c;
    const std::uint64_t n = add_node(&c.s, NONE, kind_box);
    add_class(&c.s, n, 3);
    add_class(&c.s, n, 4);
    c.rule(stylesheet::selector_class(3), background(0x111111));
    c.rule(stylesheet::selector_class(4), background(0x222222));
    style_pass(&c.s, &c.sheet);
    EXPECT_EQ(ref_rgb(0x222222), c.bg(n));
}

TEST(Stylesheet, AStateRuleAppliesOnlyInItsState) {
    Cascade c;
    const std::uint64_t n = add_node(&c.s, NONE, kind_element);
    set_element_kind(&c.s, n, element::button);
    add_class(&c.s, n, 3);
    // The hover rule weighs 200 and the plain class rule 100. It is added first so that order
    // speaks against it: once the node is hovered, its win can come from specificity alone.
    c.rule(stylesheet::selector_with_state(stylesheet::selector_class(3), element::state_hover),
           background(0xBB0000));
    c.rule(stylesheet::selector_class(3), background(0x00BB00)); // added later, less specific
    style_pass(&c.s, &c.sheet);
    EXPECT_EQ(ref_rgb(0x00BB00), c.bg(n));
    // Setting the state does not restyle the node by itself; the next style_pass runs the cascade
    // again and replaces the colour the first pass stored.
    element::set_hover(element_at(&c.s, n), 1);
    style_pass(&c.s, &c.sheet);
    EXPECT_EQ(ref_rgb(0xBB0000), c.bg(n));
    Selector typed = stylesheet::selector_any();
    typed.type = element::button;
    // Index 1 is the plain class rule, which does exist; it fails to match because an empty path
    // has no node to test.
    EXPECT_FALSE(stylesheet::rule_matches(&c.sheet, 1, nullptr, 0));
    // The path element is a snapshot of the node's type and state at this moment, which is why it
    // reports hover, set a few lines above.
    stylesheet::PathElement pe = stylesheet::path_element_of(&c.s, n);
    EXPECT_TRUE(stylesheet::selector_matches(&typed, &pe, 1));
    EXPECT_EQ(std::int32_t(element::state_hover), std::int32_t(pe.state));
}

TEST(Stylesheet, TextPropertiesInheritDownTheTree) {
    Cascade c;
    // The tree is box > inner > plain and box > own > own_child. inner has no class, so plain can
    // get its text properties only through a node that no rule touches.
    const std::uint64_t box = add_node(&c.s, NONE, kind_box);
    const std::uint64_t inner = add_node(&c.s, box, kind_box);
    const std::uint64_t plain = add_node(&c.s, inner, kind_text);
    const std::uint64_t own = add_node(&c.s, box, kind_box);
    const std::uint64_t own_child = add_node(&c.s, own, kind_text);
    add_class(&c.s, box, 1);
    add_class(&c.s, own, 2);
    style::Style st = base();
    style::with_text_colour(&st, &st, ref_rgb(0x123456));
    style::with_font(&st, &st, 2, 19);
    style::with_background(&st, &st, ref_rgb(0xFFFFFF)); // not inherited
    c.rule(stylesheet::selector_class(1), st);
    // This rule sets the colour and nothing else, so own and its child take the new colour while
    // the font size 19 still arrives from box.
    style::Style mine = base();
    style::with_text_colour(&mine, &mine, ref_rgb(0x654321));
    c.rule(stylesheet::selector_class(2), mine);
    style_pass(&c.s, &c.sheet);
    const style::Style* p = &scene::element(&c.s, plain)->style;
    EXPECT_EQ(ref_rgb(0x123456), p->text_colour);
    EXPECT_EQ(19u, p->font_size);
    EXPECT_EQ(2u, p->font_slot);
    // The flag is tested instead of the colour, because a clear bit shows that the background was
    // not set here at all, whatever value the field holds.
    EXPECT_EQ(0u, p->set_flags & style::flag::background);
    EXPECT_EQ(ref_rgb(0x654321), scene::element(&c.s, own)->style.text_colour);
    EXPECT_EQ(ref_rgb(0x654321), scene::element(&c.s, own_child)->style.text_colour);
    EXPECT_EQ(19u, scene::element(&c.s, own_child)->style.font_size) << "the size still comes from the top";
}

// Border colour and width merge as one group. Both rules weigh 100 and the colour rule comes
// later, so its width 1 replaces the 5 from the width rule instead of leaving it standing.
TEST(Stylesheet, ABorderColourRuleCarriesItsWidth) {
    Cascade c;
    const std::uint64_t n = add_node(&c.s, NONE, kind_box);
    add_class(&c.s, n, 1);
    add_class(&c.s, n, 2);
    style::Style width = base();
    style::with_border_width(&width, &width, 5);
    style::Style colour = base();
    style::with_border(&colour, &colour, ref_rgb(0xABCDEF), 1);
    c.rule(stylesheet::selector_class(1), width);
    c.rule(stylesheet::selector_class(2), colour);
    style_pass(&c.s, &c.sheet);
    EXPECT_EQ(1u, scene::element(&c.s, n)->style.border_width);
    EXPECT_EQ(ref_rgb(0xABCDEF), scene::element(&c.s, n)->style.border_colour);
}

TEST(Stylesheet, NodesBelowDepthSixteenKeepTheirStyles) {
    Cascade c;
    std::uint64_t id = add_node(&c.s, NONE, kind_box);
    std::uint64_t chain[20];
    chain[0] = id;
    // Each node becomes the child of the one before, so the index in chain is also the depth: 0
    // for the root, 19 for the last.
    for (int d = 1; d < 20; ++d)
        chain[d] = id = add_node(&c.s, id, kind_box);
    // This pass comes before the radii are set, so only the second pass can wipe them.
    style_pass(&c.s, &c.sheet);
    // A style set on the element directly lasts only where the pass reaches.
    for (int d : {15, 16, 19}) {
        // The radius is a marker written straight to the element, with no rule behind it. A node
        // the pass reaches is computed afresh and loses it; a node beyond the limit still has 6.
        style::Style* st = &element_at(&c.s, chain[d])->style;
        style::with_radius(st, st, 6);
    }
    const Selector any = stylesheet::selector_any();
    const style::Style r = background(0x00FF00);
    stylesheet::add_rule(&c.sheet, &any, &r);
    style_pass(&c.s, &c.sheet);
    // Reads 1 although four nodes, depths 16 to 19, lie too deep and two passes have run, so do
    // not take it for a count of skipped nodes.
    EXPECT_EQ(1u, c.s.depth_overflow);
    EXPECT_EQ(ref_rgb(0x00FF00), c.bg(chain[15]));
    EXPECT_EQ(0u, scene::element(&c.s, chain[15])->style.radius) << "overwritten at depth 15";
    for (int d : {16, 19}) {
        EXPECT_NE(ref_rgb(0x00FF00), c.bg(chain[d]));
        EXPECT_EQ(6u, scene::element(&c.s, chain[d])->style.radius);
    }
}

TEST(Stylesheet, TheSixtyFifthRuleIsRefused) {
    Cascade c;
    const std::uint64_t n = add_node(&c.s, NONE, kind_box);
    add_class(&c.s, n, 1);
    // add_rule returns the index of the stored rule, 0 to 63 here. The colour equals the index, so
    // the colour that wins later names the rule it came from.
    for (std::uint32_t i = 0; i < stylesheet::MAX_RULES; ++i) {
        const Selector sel = stylesheet::selector_class(1);
        const style::Style st = background(i);
        EXPECT_EQ(i, stylesheet::add_rule(&c.sheet, &sel, &st));
    }
    const Selector sel = stylesheet::selector_class(1);
    const style::Style late = background(0xFFFFFF);
    // A refused rule is reported as MAX_RULES, one past the last valid index. A caller has to
    // compare with that before using the result as an index.
    EXPECT_EQ(stylesheet::MAX_RULES, stylesheet::add_rule(&c.sheet, &sel, &late));
    EXPECT_EQ(1u, c.sheet.rule_overflow);
    EXPECT_EQ(stylesheet::MAX_RULES, stylesheet::rule_count(&c.sheet));
    EXPECT_EQ(nullptr, stylesheet::rule_at(&c.sheet, stylesheet::MAX_RULES));
    style_pass(&c.s, &c.sheet);
    // The rules all weigh 100, so order decides, and index 63 is the last one stored. White here
    // would mean that the refused rule had got in.
    EXPECT_EQ(ref_rgb(63), c.bg(n)) << "the last stored rule wins";
}

TEST(Stylesheet, AncestorSelectorsLookAboveTheNodeOnly) {
    Cascade c;
    const std::uint64_t top = add_node(&c.s, NONE, kind_box);
    const std::uint64_t mid = add_node(&c.s, top, kind_box);
    const std::uint64_t leaf = add_node(&c.s, mid, kind_text);
    const std::uint64_t marked = add_node(&c.s, top, kind_text);
    add_class(&c.s, top, 5);
    add_class(&c.s, marked, 5);
    const std::uint64_t lone = add_node(&c.s, marked, kind_text);
    (void)lone;
    Selector sel = stylesheet::selector_any();
    // Nodes that are not elements are matched by NODE_TYPE_BASE plus their kind, so this selector
    // means a text node with class 5 somewhere above it, at whatever distance.
    sel.type = stylesheet::NODE_TYPE_BASE + kind_text;
    sel.has_ancestor = 1;
    sel.anc_class = 5;
    c.rule(sel, background(0x0A0B0C));
    style_pass(&c.s, &c.sheet);
    EXPECT_EQ(ref_rgb(0x0A0B0C), c.bg(leaf)) << "its grandparent carries the class";
    EXPECT_EQ(ref_rgb(0x0A0B0C), c.bg(marked)) << "its parent carries the class";
    EXPECT_NE(ref_rgb(0x0A0B0C), c.bg(mid)) << "a box: the type does not match";
    EXPECT_NE(ref_rgb(0x0A0B0C), c.bg(top)) << "the class on the node itself is no ancestor";
    // The node that carries the class, with nothing above it carrying it.
    Cascade d;
    // The earlier top node is a box and fails on its type as well. This one is a text node, so the
    // type matches and only the missing ancestor can keep the colour off.
    const std::uint64_t t = add_node(&d.s, NONE, kind_text);
    add_class(&d.s, t, 5);
    d.rule(sel, background(0x0A0B0C));
    style_pass(&d.s, &d.sheet);
    EXPECT_NE(ref_rgb(0x0A0B0C), d.bg(t));
}

// computed_init gives the identity transform: no rotation, no translation, scale 1. merge then
// copies a transform field only when the source has its bit in xform_flags, so rotation 30 crosses
// over and translate_x 4 stays behind.
TEST(Stylesheet, TransformsMergeByTheirOwnBits) {
    stylesheet::ComputedStyle a, b;
    stylesheet::computed_init(&a);
    stylesheet::computed_init(&b);
    b.rotation = 30;
    b.translate_x = 4; // no translate bit: not merged
    b.xform_flags = stylesheet::xbit::rotate;
    stylesheet::merge(&a, &b);
    EXPECT_EQ(30.0, a.rotation);
    EXPECT_EQ(0.0, a.translate_x);
    EXPECT_EQ(1.0, a.scale_x);
    // The last argument chooses which set of bits is asked: the rotate bit is found among the
    // transform bits and is absent from the other set.
    EXPECT_TRUE(stylesheet::computed_has(&a, stylesheet::xbit::rotate, true));
    EXPECT_FALSE(stylesheet::computed_has(&a, stylesheet::xbit::rotate, false));
}

TEST(Stylesheet, AResponsiveFontSizeTakesItsMaximumAtViewportZero) {
    Cascade c;
    const std::uint64_t n = add_node(&c.s, NONE, kind_text);
    style::Style st = base();
    // The four numbers differ, so the result tells which one was used: 30 is font_max, not the
    // base 12 or the minimum 10.
    st.font_min = 10, st.font_max = 30, st.font_base = 12, st.font_slope = 5;
    st.set_flags |= style::flag::responsive_font;
    c.rule(stylesheet::selector_any(), st);
    style_pass(&c.s, &c.sheet);
    EXPECT_EQ(30u, scene::element(&c.s, n)->style.font_size);
    // The pass fills in font_size but leaves its flag clear, so code that asks the flag will not
    // see a responsive size as an explicit one.
    EXPECT_EQ(0u, scene::element(&c.s, n)->style.set_flags & style::flag::font_size);
}

} // namespace
