// The paint pass through recording painters (order, skipped subtrees,
// culling at the clip's edge, group opacity, render offsets, transforms,
// merged backgrounds, changed nodes) and hit testing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture.h"
#include "zel/draw/canvas.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget_input.h"

namespace {

using namespace scene;

// The four lists run in parallel: one call of a recording painter adds one entry to each. reset()
// of the scene does not touch them, so a test that rebuilds inside a loop clears the ones it reads
// itself.
std::vector<std::string> g_log;
std::vector<canvas::Canvas*> g_canvas; // the canvas each element was drawn on
std::vector<double> g_x;               // and its left edge
std::vector<std::uint32_t> g_suppress;

// Takes its notes while the painter runs, because the canvas, the shifted x and the suppress flag
// hold only for that moment. The log entry is the name and the key, such as "elem3".
void note(const char* what, uictx::UiContext* ctx, element::Element* e) {
    g_log.push_back(std::string(what) + std::to_string(e->key));
    g_canvas.push_back(painter::canvas(ctx->painter));
    g_x.push_back(e->x);
    g_suppress.push_back(ctx->suppress);
}

// Filled by position: label, element, the three painters for transformed nodes, and last the
// question whether an element kind has a transformed painter. Here only buttons do.
const ElementPainters RECORDING = {
    [](uictx::UiContext* c, element::Element* e) { note("label", c, e); },
    [](uictx::UiContext* c, element::Element* e) {
        note("elem", c, e);
        // Elements really draw their box, so tests can look at pixels too; labels are only
        // recorded.
        uictx::paint_box(c, e);
    },
    [](uictx::UiContext* c, element::Element* e, const xform::XformStack*) { note("xform", c, e); },
    [](uictx::UiContext* c, element::Element* e, const xform::XformStack*) { note("ximage", c, e); },
    [](uictx::UiContext* c, element::Element* e, const xform::XformStack*) { note("xelem", c, e); },
    [](std::uint32_t kind) { return kind == element::button; },
};

// The painter that tests hang on single nodes. It shows in the log when a node's own painter runs,
// next to the entries made for its content.
void node_note(std::uint64_t, uictx::UiContext* c, element::Element* e, void*) {
    note("node", c, e);
}

class ScenePaint : public scenetest::SceneUi {
  protected:
    void SetUp() override {
        scenetest::SceneUi::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before the scene is used.
        if (HasFatalFailure()) return;
        g_log.clear(), g_canvas.clear(), g_x.clear(), g_suppress.clear();
        set_element_painters(&RECORDING);
        // Culling is on for these tests, so they also show that it drops nothing that is visible;
        // where it must be off, a test says so.
        set_culling(s, true);
    }
    // The key serves twice: rules are attached by it and the log names nodes by it. A size of 0 by
    // 0, used for the boxes that group others, leaves the size to the children.
    std::uint64_t keyed(std::uint64_t parent, std::uint32_t kind, std::uint32_t key, double w = 20,
                        double h = 20) {
        const std::uint64_t id = sized(parent, kind, w, h);
        set_key(s, id, key);
        return id;
    }
    void rule(std::uint32_t key, const stylesheet::ComputedStyle& cs) {
        const stylesheet::Selector sel = stylesheet::selector_key(key);
        stylesheet::add_rule_computed(sheet, &sel, &cs);
    }
    void background_rule(std::uint32_t key, std::uint32_t rgb) {
        stylesheet::ComputedStyle cs;
        stylesheet::computed_init(&cs);
        style::Style st;
        style::init(&st);
        style::with_background(&st, &st, palette::ref_rgb(rgb));
        // Only the plain part of the computed style is replaced; the transform fields stay as
        // computed_init left them.
        cs.base = st;
        rule(key, cs);
    }
    // Children are placed from left to right at their own heights, which makes the positions in
    // the tests easy to add up.
    std::uint64_t row_root() { return add_box(s, NONE, 0, flex::row, 0, flex::align_start); }
};

TEST_F(ScenePaint, NodesPaintDepthFirstTheirOwnContentThenTheirPainterThenTheirChildren) {
    const std::uint64_t root = row_root();
    set_key(s, root, 1);
    set_painter(s, root, 0, node_note, nullptr);
    keyed(root, kind_text, 2);
    const std::uint64_t e = keyed(root, kind_element, 3);
    set_painter(s, e, 0, node_note, nullptr);
    const std::uint64_t box = keyed(root, kind_box, 4, 0, 0);
    set_painter(s, box, 0, node_note, nullptr);
    keyed(box, kind_element, 5);
    keyed(root, kind_image, 6); // drawn by the content painter, recorded by nobody
    frame();
    // "elem3" before "node3" shows content before painter, and "node4" before "elem5" shows
    // painter before children. The root is a box, so only its painter leaves an entry.
    const std::vector<std::string> expected = {"node1", "label2", "elem3", "node3", "node4", "elem5"};
    EXPECT_EQ(expected, g_log);
    EXPECT_EQ(pass_paint, s->pass);
    EXPECT_EQ(0u, s->culled_count);
}

TEST_F(ScenePaint, HiddenAndTransparentSubtreesAreNotPainted) {
    const std::uint64_t root = row_root();
    const std::uint64_t hidden = keyed(root, kind_box, 10, 0, 0);
    keyed(hidden, kind_element, 11);
    const std::uint64_t clear = keyed(root, kind_box, 20, 0, 0);
    const std::uint64_t under_clear = keyed(clear, kind_element, 21);
    keyed(root, kind_element, 30);
    // The flags are set on the boxes, while the recording elements are their children, so an empty
    // log entry proves that the whole subtree is skipped.
    at(hidden)->hidden = 1;
    at(clear)->node_opacity = 0;
    frame();
    EXPECT_EQ(std::vector<std::string>{"elem30"}, g_log);
    // A transparent node is still hit; a hidden one is not.
    EXPECT_EQ(under_clear, hit(s, node_x(s, under_clear) + 1, 1));
    // The hidden box keeps its 20 pixels in the row. Were it collapsed, the transparent box would
    // lie here and be hit in place of the root.
    EXPECT_EQ(root, hit(s, node_x(s, hidden + 1) + 1, 1));
}

// The element's bounds are made to end exactly at 100. A clip that starts there only touches them
// and the element is dropped; one that starts at 99.75 overlaps by a quarter pixel and it must be
// drawn.
TEST_F(ScenePaint, CullingStopsExactlyAtTheClipsEdge) {
    struct Case {
        double clip_x0;
        bool painted;
    };
    for (const Case& c : {Case{100, false}, Case{99.75, true}}) {
        reset(s);
        g_log.clear();
        const std::uint64_t root = row_root();
        set_padding(s, root, 10, 0, 0, 0);
        const std::uint64_t e = add_node(s, root, kind_element);
        set_key(s, e, 7);
        // Its bounds end at 100: 10 + width + the paint margin.
        const double m = paint_margin(s, ctx(), e);
        // If the margin were 2, the width would be 88: 10 of padding, 88 and 2 again give 100.
        // Asking for the margin keeps the sum right if it changes.
        set_fixed_size(s, e, 100 - 10 - m, 20);
        ASSERT_TRUE(canvas::push_clip(&ui->c, c.clip_x0, 0, W, H));
        frame();
        // Taken off before the checks, since a failing ASSERT leaves the test at once and the clip
        // would stay on the canvas.
        canvas::pop_clip(&ui->c);
        double x0, y0, x1, y1;
        ASSERT_TRUE(paint_bounds(s, e, &x0, &y0, &x1, &y1));
        EXPECT_EQ(100.0, x1);
        EXPECT_EQ(c.painted ? 1u : 0u, g_log.size()) << c.clip_x0;
        EXPECT_EQ(c.painted ? 0u : 1u, s->culled_count) << c.clip_x0;
    }
    set_culling(s, false);
    frame();
    double x0, y0, x1, y1;
    EXPECT_FALSE(paint_bounds(s, 0, &x0, &y0, &x1, &y1)) << "no bounds without culling";
}

// The parent's own drawing lies outside the clip both times. Without a shadow neither node is
// painted; with one, the child's reach counts for the parent too, as a dropped parent would take
// its child along.
TEST_F(ScenePaint, AChildsShadowWidensItsParentsBounds) {
    for (bool shadow : {false, true}) {
        reset(s);
        stylesheet::init(sheet);
        g_log.clear();
        const std::uint64_t root = row_root();
        const std::uint64_t parent = keyed(root, kind_box, 1, 40, 40);
        set_painter(s, parent, 0, node_note, nullptr);
        at(parent)->painter_overflow = 0; // else a painter may draw anywhere
        const std::uint64_t child = keyed(parent, kind_element, 2, 10, 10);
        (void)child;
        if (shadow) {
            stylesheet::ComputedStyle cs;
            stylesheet::computed_init(&cs);
            // The child ends at 10 and the clip starts past 41, so the shadow has to reach more
            // than 31 pixels to the right to be seen. The wide blur does that.
            cs.base.drop_offset = 4, cs.base.drop_blur = 60, cs.base.drop_alpha = 90;
            cs.base.set_flags |= style::flag::drop_shadow;
            rule(2, cs);
        }
        // The clip starts just beyond the parent's own reach.
        const double reach = 40 + paint_margin(s, ctx(), parent);
        ASSERT_TRUE(canvas::push_clip(&ui->c, reach + 1, 0, W, H));
        frame();
        canvas::pop_clip(&ui->c);
        const std::vector<std::string> painted = {"node1", "elem2"};
        EXPECT_EQ(shadow ? painted : std::vector<std::string>{}, g_log) << "shadow " << shadow;
    }
}

// The opacity sits on the outer box and the drawn element two levels further down. The entry for
// the element must name the layer, and the one for its neighbour, painted afterwards, the window's
// canvas again.
TEST_F(ScenePaint, ATranslucentSubtreeIsPaintedThroughOneLayer) {
    ui->ground(palette::window_bg);
    const std::uint64_t root = row_root();
    const std::uint64_t group = keyed(root, kind_box, 1, 0, 0);
    at(group)->node_opacity = 128;
    const std::uint64_t inner = keyed(group, kind_box, 2, 0, 0);
    keyed(inner, kind_element, 3, 40, 40);
    keyed(root, kind_element, 4, 40, 40);
    background_rule(3, 0x000000);
    background_rule(4, 0x000000);
    frame();
    ASSERT_EQ(2u, g_canvas.size());
    EXPECT_EQ(effect::layer_canvas(0), g_canvas[0]) << "the subtree's one layer";
    EXPECT_EQ(&ui->c, g_canvas[1]);
    // Black at half strength over the ground, next to black at full.
    const uitest::Px ground = ui->role_px(palette::window_bg);
    // The two squares are 40 wide and stand side by side, so these points are their centres.
    const uitest::Px half = ui->get(20, 20), full = ui->get(60, 20);
    EXPECT_NEAR(ground.r / 2.0, half.r, 2.0);
    EXPECT_EQ(0, full.r);
}

// The box is moved, and the element in it has to follow. An offset of 0.5 draws it at 11, -0.5 at
// 9 and 0.25 at 10, where it was laid out.
TEST_F(ScenePaint, RenderOffsetsRoundHalfAwayAndAreTakenBackAfterwards) {
    struct Case {
        double dx;
        double moved;
    };
    for (const Case& c : {Case{0.5, 1}, Case{-0.5, -1}, Case{1.4, 1}, Case{0.25, 0}}) {
        reset(s);
        g_x.clear();
        const std::uint64_t root = row_root();
        set_padding(s, root, 10, 0, 0, 0);
        const std::uint64_t box = keyed(root, kind_box, 1, 0, 0);
        keyed(box, kind_element, 2);
        at(box)->render_dx = c.dx;
        frame();
        ASSERT_EQ(1u, g_x.size());
        EXPECT_EQ(10 + c.moved, g_x[0]) << c.dx;
        EXPECT_EQ(10.0, node_x(s, box + 1)) << "laid out where it was";
        // The shift is put on the element for painting only. If it stayed, hit tests would look in
        // the wrong place and a second frame could add it again.
        EXPECT_EQ(10.0, scene::element(s, box + 1)->x);
    }
}

TEST_F(ScenePaint, TransformsGoToTheTransformedPaintersOrAreCountedAsDropped) {
    const std::uint64_t root = row_root();
    keyed(root, kind_text, 1);
    keyed(root, kind_element, 2); // a slider: no transformed painter
    keyed(root, kind_element, 3); // a button: has one
    keyed(root, kind_image, 4);
    // Takes a node id, not a key. The two agree here because the root is node 0 and the children
    // were added in the order of their keys.
    set_element_kind(s, 2, element::slider);
    set_element_kind(s, 3, element::button);
    stylesheet::ComputedStyle cs;
    stylesheet::computed_init(&cs);
    cs.rotation = 30;
    cs.xform_flags = stylesheet::xbit::rotate;
    for (std::uint32_t k = 1; k <= 4; ++k)
        rule(k, cs);
    frame();
    const std::vector<std::string> expected = {"xform1", "elem2", "xelem3", "ximage4"};
    EXPECT_EQ(expected, g_log);
    // This is the slider: it was asked to turn, has no painter for that and was drawn upright as
    // "elem2".
    EXPECT_EQ(1u, s->transform_fallback);
    // Without transformed painters everything is drawn untransformed.
    ElementPainters plain = RECORDING;
    // Only the three painters are removed. The kind test stays, so a button still claims to have a
    // transformed painter although there is none to call.
    plain.transformed = plain.content_transformed = plain.element_transformed = nullptr;
    set_element_painters(&plain);
    frame();
    EXPECT_EQ(2u, s->transform_fallback);
}

// The children stand at 0 to 30 and 34 to 64. The gap of 4 is within the merge width of 8, so one
// shape covers both and what lies between them.
TEST_F(ScenePaint, MergedChildrenShareOneBackground) {
    ui->ground(palette::window_bg);
    const std::uint64_t root = row_root();
    const std::uint64_t group = keyed(root, kind_box, 1, 0, 0);
    set_flex(s, group, flex::row, 0, flex::align_start);
    set_gaps(s, group, 4, 0);
    at(group)->merge_width = 8;
    const std::uint64_t a = keyed(group, kind_element, 2, 30, 30);
    const std::uint64_t b = keyed(group, kind_element, 4, 30, 30);
    const std::uint64_t hidden = keyed(group, kind_element, 3, 30, 30);
    // A hidden child takes no part: it is not marked as merged and is never painted, which is why
    // only two calls are recorded below.
    at(hidden)->hidden = 1;
    background_rule(2, 0x2040C0);
    background_rule(4, 0x2040C0);
    frame();
    EXPECT_EQ(1u, at(a)->merged_bg);
    EXPECT_EQ(0u, at(hidden)->merged_bg);
    EXPECT_EQ(1u, at(b)->merged_bg);
    ASSERT_EQ(2u, g_suppress.size());
    EXPECT_EQ(1u, g_suppress[0]) << "the child's own box is not painted again";
    // The flag lives in the shared context, so it has to be down again after the frame or later
    // elements would lose their boxes.
    EXPECT_EQ(0u, ctx()->suppress);
    // The gap between the two is filled by the merged shape.
    const uitest::Px gap = ui->get(32, 15);
    EXPECT_EQ(uitest::shown(0x2040C0), gap);
}

TEST_F(ScenePaint, APainterThatMovesItsElementCountsAsChanged) {
    const std::uint64_t root = row_root();
    const std::uint64_t e = keyed(root, kind_element, 1);
    set_painter(
        s, e, 0, [](std::uint64_t, uictx::UiContext*, element::Element* el, void*) { el->x += 3; }, nullptr);
    keyed(root, kind_element, 2);
    frame();
    // Only the node whose painter wrote to its element counts; its untouched neighbour does not.
    EXPECT_EQ(1u, s->paint_changed);
}

// A child wider than its padded row is drawn on to the window's edge: it
// takes the pointer in every column where it is drawn, and only there.
TEST_F(ScenePaint, WhatIsDrawnIsWhatIsHit) {
    ui->ground(palette::window_bg);
    const std::uint64_t root = row_root();
    const std::uint64_t row = keyed(root, kind_box, 1, 100, 40);
    set_flex(s, row, flex::row, 0, flex::align_start);
    set_padding(s, row, 10, 10, 10, 10);
    const std::uint64_t child = keyed(row, kind_element, 2, 400, 20);
    background_rule(2, 0x2040C0);
    frame();
    ASSERT_GT(node_x(s, child) + node_w(s, child), double(W)) << "the child overflows the window";
    // The row pads 10 at the top and the child is 20 high, so this line runs through the child's
    // middle.
    const int y = int(node_y(s, child)) + 10;
    int drawn = 0;
    for (int x = 0; x < W; ++x) {
        const bool painted = ui->get(x, y) == uitest::shown(0x2040C0);
        drawn += painted;
        EXPECT_EQ(painted, hit(s, x, y) == child) << "column " << x;
    }
    EXPECT_EQ(W - 10, drawn) << "from the row's padding to the window's edge";
}

TEST_F(ScenePaint, HitTestsFindTheTopmostShownNode) {
    const std::uint64_t root = row_root();
    // The 50 wide children therefore start at 0, 30 and 60, and the small box at 90. The point x =
    // 40 lies in both a and b, x = 10 in a alone.
    set_gaps(s, root, -20, 0); // siblings overlap by 20 pixels
    const std::uint64_t a = keyed(root, kind_element, 1, 50, 30);
    const std::uint64_t b = keyed(root, kind_element, 2, 50, 30);
    const std::uint64_t off = keyed(root, kind_element, 3, 50, 30);
    set_element_kind(s, a, element::button);
    set_element_kind(s, b, element::button);
    set_element_kind(s, off, element::button);
    element::set_disabled(element_at(s, off), 1);
    const std::uint64_t small = keyed(root, kind_box, 4, 10, 10);
    const std::uint64_t spill = keyed(small, kind_element, 5, 40, 10); // wider than its parent
    frame();
    EXPECT_EQ(b, hit(s, 40, 5)) << "the later sibling";
    EXPECT_EQ(a, hit(s, 10, 5));
    EXPECT_FALSE(topmost_hit(s, scene::element(s, a), 40, 5)) << "covered";
    EXPECT_TRUE(topmost_hit(s, scene::element(s, a), 10, 5));
    EXPECT_FALSE(topmost_hit(s, scene::element(s, off), node_x(s, off) + 40, 5)) << "disabled";
    const double sx = node_x(s, small);
    EXPECT_EQ(spill, hit(s, sx + 5, 5));
    EXPECT_EQ(root, hit(s, sx + 25, 5)) << "outside its parent";
    EXPECT_EQ(NONE, hit(s, -1, 5));
    // There is no scroll view in this scene, so the search ends without a result even over a node.
    EXPECT_EQ(NONE, scroll_box_at(s, 40, 5));
    // Its rectangle covers the point, but it belongs to no node of the scene, and an element the
    // scene does not know can never be the topmost one.
    element::Element stray = uitest::make(element::button, 0, 0, 500, 500);
    EXPECT_FALSE(topmost_hit(s, &stray, 40, 5));

    // The controller sees the scene: a press on the covered part goes to b.
    widget::InteractionController c;
    widget::controller_init(&c);
    bind_controller(s, &c);
    EXPECT_EQ(b, widget::hit_test(&c, 40, 5));
    // The controller still points at the scene, whose nodes are gone. Until it is bound again it
    // must answer that nothing was hit, not name an index from the old tree.
    reset(s); // rebuilt, not yet bound again
    EXPECT_EQ(widget::NO_ELEMENT, widget::hit_test(&c, 40, 5));
}

} // namespace
