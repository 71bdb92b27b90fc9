// The scene's node store: ids and tree links, detached nodes, the node
// limit, classes, readers of ids that are not nodes, and what a rebuild
// keeps.
#include <gtest/gtest.h>

#include "runtime/rt.h"
#include "scene_fixture.h"

namespace {

using namespace scene;
using scenetest::Parts;

TEST(SceneStore, IdsAreCreationOrderAndChildrenKeepTheirOrder) {
    Parts p;
    Scene* s = &p.s;
    const std::uint64_t root = add_box(s, NONE, 7, flex::row, flex::justify_end, flex::align_centre);
    const std::uint64_t a = add_node(s, root, kind_text);
    const std::uint64_t b = add_node(s, root, kind_element);
    // a1 is added after b but sits inside a, and it still gets id 3: ids follow the order of the
    // calls, not the order of the tree.
    const std::uint64_t a1 = add_node(s, a, kind_box);
    EXPECT_EQ(0u, root);
    EXPECT_EQ(1u, a);
    EXPECT_EQ(2u, b);
    EXPECT_EQ(3u, a1);
    EXPECT_EQ(4u, node_count(s));
    EXPECT_EQ(root, scene::root(s));
    EXPECT_EQ(a, node(s, root)->first_child);
    EXPECT_EQ(b, node(s, root)->last_child);
    EXPECT_EQ(b, node(s, a)->next_sibling);
    EXPECT_EQ(2u, node(s, root)->child_count);
    EXPECT_EQ(a, parent(s, a1));
    EXPECT_TRUE(has_class(s, root, 7));
    EXPECT_EQ(flex::row, node(s, root)->flex_settings.flex_direction);
    EXPECT_EQ(flex::justify_end, node(s, root)->flex_settings.justify);
    EXPECT_EQ(flex::align_centre, node(s, root)->flex_settings.align_items);
    // A text node's element is a label; every other node's a plain element.
    EXPECT_EQ(element::label, scene::element(s, a)->kind);
    EXPECT_EQ(element::plain, scene::element(s, b)->kind);
    // A node made by add_node lays its children out in a column until set_flex says otherwise; the
    // root has row only because add_box was given it.
    EXPECT_EQ(flex::column, node(s, a)->flex_settings.flex_direction);
}

TEST(SceneStore, DetachedNodesAreCountedButNoPassReachesThem) {
    scenetest::Parts p;
    Scene* s = &p.s;
    const std::uint64_t root = add_node(s, NONE, kind_box);
    const std::uint64_t loose = add_node(s, NONE, kind_element); // a second parentless node
    // Ids run root 0, loose 1, ahead 2, then 3, 4 and 5 for the children, so the parent named here
    // comes to exist three calls later. The parent is judged when the node is added, and ahead
    // stays detached even once node 5 is there.
    const std::uint64_t ahead = add_node(s, 5, kind_element);    // a parent that is not a node yet
    add_node(s, root, kind_box);
    add_node(s, root, kind_box);
    const std::uint64_t five = add_node(s, root, kind_box);
    ASSERT_EQ(5u, five);
    EXPECT_EQ(root, scene::root(s));
    EXPECT_EQ(NONE, parent(s, loose));
    EXPECT_EQ(3u, node(s, root)->child_count);
    EXPECT_EQ(NONE, node(s, five)->first_child) << "node 5 did not adopt the node created before it";
    set_key(s, loose, 9);
    EXPECT_EQ(loose, find_key(s, 9));
    EXPECT_EQ(ahead, node_of_element(s, scene::element(s, ahead)));

    // Through a whole frame: the detached nodes keep their zero rectangles,
    // default styles, and are never hit.
    uitest::Ui ui(100, 100);
    stylesheet::Selector any = stylesheet::selector_any();
    style::Style st;
    style::init(&st);
    style::with_radius(&st, &st, 9);
    // The rule matches any element, so set flags on a detached node would show that the style pass
    // had reached it. The radius of 9 on the root, checked below, proves that the rule does apply.
    stylesheet::add_rule(&p.sheet, &any, &st);
    set_element_painters(nullptr);
    frame(s, &ui.ctx, &p.sheet, 0, 0, 100, 100);
    for (std::uint64_t id : {loose, ahead}) {
        EXPECT_EQ(0.0, node_w(s, id));
        EXPECT_EQ(0.0, node(s, id)->measured_w);
        EXPECT_EQ(0u, scene::element(s, id)->style.set_flags);
    }
    EXPECT_EQ(9u, scene::element(s, root)->style.radius);
    EXPECT_EQ(3u, hit(s, 0, 0)) << "the first attached child";
}

TEST(SceneStore, TheNodeAfterTheLastIsRefusedAndCounted) {
    Parts p;
    Scene* s = &p.s;
    std::uint64_t last = add_node(s, NONE, kind_box);
    // Parents rotate through the first 64 ids. last % 64 is at most last, so the parent exists at
    // each step; starting at 1 makes MAX_NODES nodes together with the one above.
    for (std::uint64_t i = 1; i < MAX_NODES; ++i)
        last = add_node(s, last % 64, kind_box);
    EXPECT_EQ(MAX_NODES - 1, last);
    EXPECT_EQ(NONE, add_node(s, 0, kind_box));
    EXPECT_EQ(1u, s->node_overflow);
    EXPECT_EQ(MAX_NODES, node_count(s));
    // Writers ignore the refused id; readers answer the initial state.
    set_key(s, NONE, 5);
    EXPECT_FALSE(add_class(s, NONE, 1));
    EXPECT_EQ(NONE, find_key(s, 5));
    EXPECT_EQ(1u, kind(s, NONE));
    // reset clears the count of refusals as well as the nodes, so ids start from 0 again.
    reset(s);
    EXPECT_EQ(0u, s->node_overflow);
    EXPECT_EQ(0u, add_node(s, NONE, kind_box));
}

TEST(SceneStore, NoStorageMeansNoNodesAndReadersStillAnswer) {
    Parts p;
    Scene* s = &p.s;
    // The storage is allocated by the first add_node, and the armed failure hits that allocation.
    // Passing 0 afterwards disarms it. The refusal is counted in the same way as one at the node
    // limit.
    rt::mem_fail_next(1);
    EXPECT_EQ(NONE, add_node(s, NONE, kind_box));
    rt::mem_fail_next(0);
    EXPECT_EQ(1u, s->node_overflow);
    EXPECT_EQ(nullptr, s->nodes);
    EXPECT_EQ(0.0, node_x(s, 3));
    EXPECT_EQ(-1.0, node(s, 3)->wrap_width);
    // element(s, 0) still gives an element to read, but it belongs to no node, so the way back
    // answers NONE.
    EXPECT_EQ(NONE, node_of_element(s, scene::element(s, 0)));
    EXPECT_EQ(NONE, hit(s, 1, 1));
}

TEST(SceneStore, ClassesStopAtEight) {
    Parts p;
    Scene* s = &p.s;
    const std::uint64_t n = add_node(s, NONE, kind_box);
    for (std::uint32_t c = 1; c <= MAX_CLASSES; ++c)
        EXPECT_TRUE(add_class(s, n, c));
    EXPECT_FALSE(add_class(s, n, 99));
    EXPECT_EQ(MAX_CLASSES, node(s, n)->class_count);
    EXPECT_FALSE(has_class(s, n, 99));
    EXPECT_TRUE(has_class(s, n, 8));
}

TEST(SceneStore, ReadersOfIdsThatAreNotNodesAnswerTheInitialState) {
    Parts p;
    Scene* s = &p.s;
    const std::uint64_t root = add_node(s, NONE, kind_box);
    const std::uint64_t b = add_node(s, root, kind_element);
    set_key(s, b, 77);
    set_fixed_size(s, b, 10, 10);
    node_at(s, b)->x = 42;
    // reset takes away the nodes but leaves the bytes in their slots. Readers have to judge an id
    // by the current count, which is 0 here, or key 77 and x 42 would come back. node_at and
    // element_at turn null for the same reason, so a caller that writes through them must check
    // first.
    reset(s);
    // The old node still sits in slot 1, but it is not a node any more.
    EXPECT_EQ(0u, key(s, b));
    EXPECT_EQ(0.0, node_x(s, b));
    EXPECT_EQ(nullptr, node_at(s, b));
    EXPECT_EQ(nullptr, element_at(s, b));
    EXPECT_EQ(NONE, find_key(s, 77));
    // A slot never used since the storage came answers the same.
    EXPECT_EQ(0.0, node_x(s, MAX_NODES - 1));
    EXPECT_EQ(0.0, node_x(s, NONE));
}

TEST(SceneStore, ARebuildKeepsEachSlotsWrapWidthAndNothingElse) {
    Parts p;
    Scene* s = &p.s;
    const std::uint64_t root = add_node(s, NONE, kind_box);
    const std::uint64_t t = add_node(s, root, kind_text);
    node_at(s, t)->wrap_width = 180;
    node_at(s, t)->wrap_lines = 3;
    set_key(s, t, 4);
    reset(s);
    add_node(s, NONE, kind_box);
    // The second node after the reset gets id 1, the slot t had, and so inherits the wrap width of
    // 180. The 3 lines and the key 4 are written anew.
    const std::uint64_t again = add_node(s, 0, kind_text);
    EXPECT_EQ(180.0, node(s, again)->wrap_width);
    EXPECT_EQ(0u, node(s, again)->wrap_lines);
    EXPECT_EQ(0u, key(s, again));
}

TEST(SceneStore, SetFlexStartsTheSettingsAfresh) {
    Parts p;
    Scene* s = &p.s;
    const std::uint64_t n = add_node(s, NONE, kind_box);
    set_gaps(s, n, 8, 6);
    set_padding(s, n, 1, 2, 3, 4);
    node_at(s, n)->flex_settings.wrap = flex::wrap_lines;
    // set_flex replaces the whole settings block, not just the three values it is given. Gaps,
    // padding and wrap have to be set after it, because what was set earlier is lost.
    set_flex(s, n, flex::row, flex::justify_centre, flex::align_start);
    const flex::FlexContainer& f = node(s, n)->flex_settings;
    EXPECT_EQ(0, f.main_gap);
    EXPECT_EQ(0, f.cross_gap);
    EXPECT_EQ(0, f.pad_left + f.pad_top + f.pad_right + f.pad_bottom);
    EXPECT_EQ(flex::wrap_none, f.wrap);
    EXPECT_EQ(flex::content_stretch, f.align_content);
    EXPECT_EQ(flex::justify_centre, f.justify);
}

TEST(SceneStore, FindKeyAndNodeOfElement) {
    Parts p;
    Scene* s = &p.s;
    const std::uint64_t root = add_node(s, NONE, kind_box);
    // The root needs a key of its own here: a node without one has key 0, and find_key(s, 0) would
    // otherwise stop at the root instead of c.
    set_key(s, root, 3);
    const std::uint64_t a = add_node(s, root, kind_element);
    const std::uint64_t b = add_node(s, root, kind_element);
    set_key(s, a, 5);
    // Two nodes may share a key; the search then answers the lower id, so a (1) wins over b (2).
    set_key(s, b, 5);
    const std::uint64_t c = add_node(s, root, kind_element);
    EXPECT_EQ(a, find_key(s, 5));
    EXPECT_EQ(c, find_key(s, 0)) << "the first node without a key";
    EXPECT_EQ(NONE, find_key(s, 6));
    EXPECT_EQ(5u, scene::element(s, a)->key);
    EXPECT_EQ(b, node_of_element(s, scene::element(s, b)));
    element::Element outside;
    EXPECT_EQ(NONE, node_of_element(s, &outside));
    EXPECT_EQ(NONE, node_of_element(s, scene::element(s, 4)));
}

} // namespace
