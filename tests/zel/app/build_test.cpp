// The node builders: node and element kinds, fixed sizes, keys, copied
// texts, painters and rules of every builder; the custom-button rules once
// per build; canvas nodes beyond the table; geometry in whole pixels, focus
// by key, navigation codes, lists under a point and the scroll areas.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "build_fixture.h"
#include "zel/scene/scroll.h"
#include "zel/scene/widget_input.h"

namespace {

using namespace buildtest;
using Build = Window;

// These painters draw nothing and only give the builders a callback to store, so a pixel found
// where one of them ran must come from the node's own styling.
void noop_custom(u64, i64, i64, i64, i64, u32, void*) {}
void noop_drawn(u64, i64, i64, i64, i64, void*) {}
void noop_canvas(i64, i64, i64, i64, void*) {}

// Node ids, filled in by build_all through its env pointer and read by the test once open() has
// run the first build.
struct Made {
    u64 box, panel, sep, label, secondary, button, icon, custom, drawn, canvas;
};

// Adds one node per builder. The secondary label must come before the custom button: each adds
// stylesheet rules, and the test expects the label's rule at index 0.
void build_all(void* env) {
    Made& m = *static_cast<Made*>(env);
    const u64 root = zel::content_root();
    char text[16];
    std::strcpy(text, "Volume");
    m.box = zel::add_box(root);
    m.panel = zel::add_panel(root);
    m.sep = zel::add_separator(m.panel);
    m.label = zel::add_label(m.panel, text);
    std::strcpy(text, "Muted"); // the label keeps its own copy
    m.secondary = zel::add_secondary_label(m.panel, text);
    m.button = zel::add_button(m.box, "OK", 5);
    m.icon = zel::add_icon_button(m.box, 0xE010, "Sound", 6);
    m.custom = zel::add_custom_button(m.box, 7, "Tile", 90, 40, true, 33, {noop_custom, nullptr});
    m.drawn = zel::add_drawn_button(m.box, 8, 30, 20, {noop_drawn, nullptr});
    m.canvas = zel::add_canvas_node(m.box, 9, 16, 12, {noop_canvas, nullptr});
    // Overwrites the whole buffer, terminator included, after the last builder has run. A label
    // that had kept the pointer instead of a copy would now read x's rather than "Volume" or
    // "Muted".
    std::memset(text, 'x', sizeof text);
}

// Runs build_all once, then compares each stored node with its row in the table. No frame is laid
// out, so these are the values the builders wrote, not layout results.
TEST_F(Build, EveryBuilderMakesItsRecipe) {
    Made m{};
    open(build_all, &m);
    struct Case {
        const char* what;
        u64 id;
        u32 node_kind, element_kind, key;
        double fixed_w, fixed_h;
    };
    // Columns after the id are node kind, element kind, key, fixed width and fixed height, where 0
    // marks a node without a key or a size left to layout. The separator fixes only its height, at
    // 1, and both labels fix theirs at 24.
    const Case cases[] = {
        {"box", m.box, scene::kind_box, element::plain, 0, 0, 0},
        {"panel", m.panel, scene::kind_box, element::plain, 0, 0, 0},
        {"separator", m.sep, scene::kind_element, element::separator, 0, 0, 1},
        {"label", m.label, scene::kind_text, element::label, 0, 0, 24},
        {"secondary", m.secondary, scene::kind_text, element::label, u32(m.secondary + 1000), 0, 24},
        {"button", m.button, scene::kind_element, element::button, 5, 0, 0},
        {"icon", m.icon, scene::kind_element, element::button, 6, 0, 0},
        {"custom", m.custom, scene::kind_element, element::button, 7, 90, 40},
        {"drawn", m.drawn, scene::kind_element, element::button, 8, 30, 20},
        {"canvas", m.canvas, scene::kind_element, element::label, 9, 16, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stops the test before node() is asked for a node that was never made.
        ASSERT_NE(zel::NONE, c.id);
        const scene::SceneNode* n = node(c.id);
        EXPECT_EQ(c.node_kind, n->kind);
        // A box carries no element worth comparing, so the element::plain in the box and panel
        // rows is only a filler.
        if (c.node_kind != scene::kind_box) {
            EXPECT_EQ(c.element_kind, n->elem.kind);
        }
        EXPECT_EQ(c.key, n->key);
        EXPECT_EQ(c.fixed_w, n->fixed_w);
        EXPECT_EQ(c.fixed_h, n->fixed_h);
    }
    // Boxes: a row centred across; the panel a padded column with its card.
    EXPECT_EQ(flex::row, node(m.box)->flex_settings.flex_direction);
    EXPECT_EQ(flex::align_centre, node(m.box)->flex_settings.align_items);
    const flex::FlexContainer& pf = node(m.panel)->flex_settings;
    EXPECT_EQ(flex::column, pf.flex_direction);
    EXPECT_EQ(flex::align_stretch, pf.align_items);
    EXPECT_EQ(12, pf.pad_left);
    EXPECT_EQ(10, pf.pad_top);
    EXPECT_EQ(8, pf.main_gap);
    EXPECT_EQ(&zel::paint_panel_box, node(m.panel)->node_painter);
    // Texts are the window's copies, whole.
    EXPECT_EQ("Volume", std::string(node(m.label)->elem.text_ptr, node(m.label)->elem.text_len));
    // The text is read by pointer and length, so a wrong length shows up as well as a wrong
    // pointer.
    EXPECT_EQ("Muted", std::string(node(m.secondary)->elem.text_ptr, node(m.secondary)->elem.text_len));
    // Icon, custom, drawn and canvas painters with their values.
    EXPECT_EQ(0xE010, node(m.icon)->elem.value);
    EXPECT_EQ(&zel::paint_icon_button, node(m.icon)->node_painter);
    EXPECT_EQ(&zel::paint_custom_button, node(m.custom)->node_painter);
    // A custom button hands its painter the value given to the builder, here 33, while a drawn
    // button below hands over its key, 8.
    EXPECT_EQ(33u, node(m.custom)->painter_value);
    // Follows from the true passed to add_custom_button.
    EXPECT_TRUE(element::is_selected(&node(m.custom)->elem));
    // The class is what ties the node to the shared custom-button rules, which select by class and
    // not by key.
    EXPECT_TRUE(scene::has_class(zel::scene(), m.custom, zel::CLASS_CUSTOM_BUTTON));
    EXPECT_EQ(&zel::paint_drawn_button, node(m.drawn)->node_painter);
    EXPECT_EQ(8u, node(m.drawn)->painter_value);
    EXPECT_EQ(&zel::paint_canvas_node, node(m.canvas)->node_painter);
    EXPECT_EQ(0, node(m.drawn)->elem.text_len);
    // The secondary label's rule colours its key; the custom rules follow.
    const stylesheet::Selector* sel = stylesheet::rule_at(zel::stylesheet(), 0);
    ASSERT_NE(nullptr, sel);
    // The key is derived from the node's own id plus 1000, so each secondary label gets a rule
    // that matches it alone: node 5 would carry key 1005.
    EXPECT_EQ(u32(m.secondary + 1000), sel->key);
    EXPECT_EQ(palette::ref_role(palette::text_secondary),
              stylesheet::rule_style(zel::stylesheet(), 0)->base.text_colour);
}

// Compact mode is read when a builder runs, so it is set before the nodes are added. Against the
// normal sizes, the label drops from 24 to 20, the panel's padding from 12 and 10 to 10 and 8, and
// its gap from 8 to 4.
TEST_F(Build, CompactModeShrinksLabelsAndPanels) {
    open([](void*) {});
    zel::live().compact = 1;
    const u64 label = zel::add_label(zel::content_root(), "Compact");
    const u64 panel = zel::add_panel(zel::content_root());
    EXPECT_EQ(20.0, node(label)->fixed_h);
    EXPECT_EQ(10, node(panel)->flex_settings.pad_left);
    EXPECT_EQ(8, node(panel)->flex_settings.pad_top);
    EXPECT_EQ(4, node(panel)->flex_settings.main_gap);
}

TEST_F(Build, BuildersOnAFullSceneAnswerNone) {
    open([](void*) {});
    // Fills the scene to its limit whatever that limit is; the loop ends at the first refused
    // node.
    while (scene::add_node(zel::scene(), zel::content_root(), scene::kind_box) != scene::NONE) {
    }
    // Counted before the failing calls, because a builder that gets no node must not leave a rule
    // or a canvas table entry behind either.
    const u64 rules = stylesheet::rule_count(zel::stylesheet());
    EXPECT_EQ(zel::NONE, zel::add_label(zel::content_root(), "x"));
    EXPECT_EQ(zel::NONE, zel::add_secondary_label(zel::content_root(), "x"));
    EXPECT_EQ(zel::NONE,
              zel::add_custom_button(zel::content_root(), 1, "x", 9, 9, false, 0, {noop_custom, nullptr}));
    EXPECT_EQ(zel::NONE, zel::add_canvas_node(zel::content_root(), 1, 9, 9, {noop_canvas, nullptr}));
    EXPECT_EQ(rules, stylesheet::rule_count(zel::stylesheet()));
    EXPECT_EQ(0u, zel::live().canvas_count);
}

// How many buttons build_customs adds. The builder reads it afresh on each rebuild, so a test can
// change the count without attaching another scene.
int g_custom_buttons = 2;
void build_customs(void*) {
    for (int i = 0; i < g_custom_buttons; ++i)
        zel::add_custom_button(zel::content_root(), u32(10 + i), "Tile", 60, 40, false, 0,
                               {noop_custom, nullptr});
}

// The three rules are shared by class, so two buttons still give three rules and not six. They are
// added when a build meets its first custom button, and a build without one leaves the sheet
// empty.
TEST_F(Build, CustomButtonRulesComeOncePerBuild) {
    g_custom_buttons = 2;
    open(build_customs);
    const stylesheet::Stylesheet* sheet = zel::stylesheet();
    ASSERT_EQ(3u, stylesheet::rule_count(sheet));
    // The expected order of the rules: the general one first, then hover, then pressed.
    const u32 states[] = {stylesheet::ANY_STATE, element::state_hover, element::state_pressed};
    for (u64 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const stylesheet::Selector* sel = stylesheet::rule_at(sheet, i);
        ASSERT_EQ(1u, sel->class_count);
        EXPECT_EQ(zel::CLASS_CUSTOM_BUTTON, sel->classes[0]);
        EXPECT_EQ(states[i], sel->state);
        const style::StyleBase& b = stylesheet::rule_style(sheet, i)->base;
        EXPECT_EQ(palette::ref_none(), b.background);
        EXPECT_EQ(0, b.border_width);
        // A width of 0 could also mean "not set", so the flag is checked to show that the rule
        // really sets the border to none.
        EXPECT_NE(0u, b.set_flags & style::flag::border_width);
        // Only the general rule sets a text colour; the hover and pressed rules leave it alone.
        EXPECT_EQ(i == 0, (b.set_flags & style::flag::text_colour) != 0);
        if (i == 0) {
            EXPECT_EQ(palette::ref_none(), b.text_colour);
        }
    }
    // Rebuilding starts the rules over. If they piled up, the count would be 6 here.
    zel::rebuild();
    EXPECT_EQ(3u, stylesheet::rule_count(sheet));
    g_custom_buttons = 0;
    zel::rebuild();
    EXPECT_EQ(0u, stylesheet::rule_count(sheet));
    g_custom_buttons = 2;
    // The custom buttons' own boxes paint nothing.
    zel::rebuild();
    frame();
    const u64 tile = zel::find_node(10);
    // frame() clears the canvas to 0 and noop_custom draws nothing, so one non-zero pixel in the
    // 60 x 40 box would be a background, border or title drawn by the button itself.
    EXPECT_EQ(0, count_not(0, int(zel::node_x(tile)), int(zel::node_y(tile)), int(zel::node_x(tile) + 60),
                           int(zel::node_y(tile) + 40)));
}

// One entry of x, y, w, h per painter call, in the order of the calls.
struct Painted {
    std::vector<std::vector<i64>> calls;
};
// Global because the builder passes its address as the painters' env. Tests empty it before each
// frame they count.
Painted g_painted;
void record_canvas(i64 x, i64 y, i64 w, i64 h, void* env) {
    static_cast<Painted*>(env)->calls.push_back({x, y, w, h});
}
void build_thirteen(void*) {
    const u64 row = zel::add_box(zel::content_root());
    for (u32 k = 1; k <= 13; ++k)
        zel::add_canvas_node(row, k, 10, 8, {record_canvas, &g_painted});
}

// The window's canvas table holds 12 entries. The thirteenth node still gets its id, its 10 x 8
// box and the node painter, but has no entry to call, so 12 calls are recorded.
TEST_F(Build, TheThirteenthCanvasNodeIsLaidOutButNeverPainted) {
    g_painted = {};
    open(build_thirteen);
    frame();
    ASSERT_EQ(12u, g_painted.calls.size());
    const u64 last = zel::find_node(13);
    ASSERT_NE(zel::NONE, last);
    EXPECT_EQ(10, zel::node_w(last));
    EXPECT_EQ(8, zel::node_h(last));
    EXPECT_EQ(&zel::paint_canvas_node, node(last)->node_painter);
    // Each painter gets its own node's box.
    const u64 first = zel::find_node(1);
    EXPECT_EQ((std::vector<i64>{zel::node_x(first), zel::node_y(first), 10, 8}), g_painted.calls[0]);
    // A rebuild empties the table: the same nodes are painted again, no more.
    g_painted = {};
    zel::rebuild();
    frame();
    EXPECT_EQ(12u, g_painted.calls.size());
}

// The node's box is overwritten after frame(), since a later layout would replace the values.
// Fractions are cut, not rounded: 3.9 gives 3 and 10.7 gives 10. A negative position answers
// OFF_CANVAS.
TEST_F(Build, GeometryInWholePixelsAndOffCanvasPositions) {
    open([](void*) { zel::add_button(zel::content_root(), "Far", 4); });
    frame();
    const u64 n = zel::find_node(4);
    scene::SceneNode* sn = scene::node_at(zel::scene(), n);
    sn->x = -5;
    sn->y = 3.9;
    sn->w = 10.7;
    sn->h = 7.2;
    EXPECT_EQ(zel::OFF_CANVAS, zel::node_x(n));
    EXPECT_EQ(i64(1) << 40, zel::node_x(n));
    EXPECT_EQ(3, zel::node_y(n));
    EXPECT_EQ(10, zel::node_w(n));
    EXPECT_EQ(7, zel::node_h(n));
    // The packed form holds x, y, width and height in 16 bits each, from the top down. OFF_CANVAS,
    // 1 << 40, would not fit such a field, so the x of -5 is packed as 0.
    EXPECT_EQ(u64(0) << 48 | u64(3) << 32 | u64(10) << 16 | 7, zel::node_rect_packed(4));
    sn->x = 300;
    sn->y = -0.5;
    EXPECT_EQ(u64(300) << 48 | u64(0) << 32 | u64(10) << 16 | 7, zel::node_rect_packed(4));
    // An unknown key gives an all-zero rectangle, not an error value.
    EXPECT_EQ(0u, zel::node_rect_packed(99));
    EXPECT_EQ(zel::NONE, zel::find_node(99));
    // Key 0 finds the first node without a key: the root.
    EXPECT_EQ(zel::content_root(), zel::find_node(0));
}

// Key 0 means "no focus" in both directions: focused_key answers it when nothing is focused, and
// focus_key(0) clears the focus, although find_node(0) would find the root.
TEST_F(Build, FocusByKeyAndNoFocusForKeyZero) {
    open([](void*) {
        zel::add_button(zel::content_root(), "A", 21);
        zel::add_button(zel::content_root(), "B", 22);
    });
    EXPECT_EQ(0u, zel::focused_key());
    zel::focus_key(22);
    EXPECT_EQ(22u, zel::focused_key());
    EXPECT_TRUE(element::is_focused(elem(zel::find_node(22))));
    EXPECT_TRUE(runner::wants_redraw(zel::runner()));
    zel::focus_key(99); // no such key: the focus stays
    EXPECT_EQ(22u, zel::focused_key());
    zel::focus_key(0);
    EXPECT_EQ(0u, zel::focused_key());
    // The focus is kept in the controller and as a flag on the element; clearing must reach both.
    EXPECT_EQ(widget::NO_ELEMENT, widget::focused_index(&zel::runner()->controller));
    EXPECT_FALSE(element::is_focused(elem(zel::find_node(22))));
}

// Six keys have a code from 1 to 6; the other keys tried answer 0.
TEST_F(Build, NavigationCodes) {
    const std::pair<u64, u32> cases[] = {{9, 1},   {13, 2},  {257, 3}, {258, 4}, {259, 5},
                                         {260, 6}, {267, 0}, {27, 0},  {32, 0},  {261, 0}};
    for (auto [key, code] : cases)
        EXPECT_EQ(code, zel::nav_code(key)) << key;
}

TEST_F(Build, ListUnderAPointEndsBeforeTheRightEdge) {
    open([](void*) { zel::add_button(zel::content_root(), "List", 3); });
    frame();
    const u64 n = zel::find_node(3);
    scene::SceneNode* sn = scene::node_at(zel::scene(), n);
    // Set by hand after the frame. The box covers x 20 to 69 and y 10 to 39, since the right and
    // bottom edges, 70 and 40, are outside.
    sn->x = 20, sn->y = 10, sn->w = 50, sn->h = 30;
    zel::ListTable& lists = zel::live().lists;
    EXPECT_EQ(zel::NONE, zel::list_at(25, 15)); // no list placed
    // Two entries share one node, so the lower index, 2, must win until its entry stops being
    // usable.
    lists.node[2] = n;
    lists.node[5] = n;
    EXPECT_EQ(2u, zel::list_at(20, 10));
    EXPECT_EQ(2u, zel::list_at(69, 39));
    EXPECT_EQ(zel::NONE, zel::list_at(70, 15)); // the right edge is outside
    EXPECT_EQ(zel::NONE, zel::list_at(30, 40));
    EXPECT_EQ(zel::NONE, zel::list_at(19, 15));
    lists.node[2] = 4000; // beyond the scene: skipped
    EXPECT_EQ(5u, zel::list_at(30, 15));
}

// The item lies 200 pixels below its anchor and the viewport shows 50, so bringing it into view
// needs a scroll. That happens only for an enabled area, and only when the node differs from the
// one last synced.
TEST_F(Build, ScrollAreasFollowTheFocusedNodeOnce) {
    open([](void*) {
        const u64 area = zel::add_box(zel::content_root());
        zel::add_button(area, "Deep", 31);
    });
    frame();
    const u64 item = zel::find_node(31);
    const u64 anchor = scene::parent(zel::scene(), item);
    scene::node_at(zel::scene(), anchor)->y = 10;
    scene::node_at(zel::scene(), item)->y = 210;
    scene::node_at(zel::scene(), item)->h = 20;
    zel::State& s = zel::state();
    scroll::ScrollState* st = zel::scroll_area_state(1);
    ASSERT_NE(nullptr, st);
    // Index 2 is past the last scroll area.
    EXPECT_EQ(nullptr, zel::scroll_area_state(2));
    scroll::set_viewport(st, 0, 0, 100, 50);
    scroll::set_content_size(st, 100, 400);
    s.area_anchor[1] = anchor;
    zel::sync_scroll_areas(item); // not enabled: nothing
    EXPECT_EQ(0.0, scroll::offset_y(st));
    s.area_enabled[1] = true;
    // Cleared first, so that the redraw request checked below can only come from the sync.
    zel::live().runner.redraw = 0;
    zel::sync_scroll_areas(item);
    EXPECT_EQ(item, s.area_synced[1]);
    EXPECT_GT(scroll::offset_y(st), 0.0);
    EXPECT_TRUE(runner::wants_redraw(zel::runner()));
    // Synced once: the same node does not scroll the area back.
    scroll::set_offset(st, 0, 0);
    zel::sync_scroll_areas(item);
    EXPECT_EQ(0.0, scroll::offset_y(st));
    // Neither no node nor an id beyond the scene may replace the remembered node.
    zel::sync_scroll_areas(zel::NONE);
    zel::sync_scroll_areas(5000);
    EXPECT_EQ(item, s.area_synced[1]);
}

} // namespace

// ---- two toolkit windows on the simulated server ----

#include "app_fixture.h"

namespace {

using BuildWindows = apptest::App;

// Calls from both windows in one list: the letter tells which painter ran, the number which
// button's value it received.
std::vector<std::pair<char, u64>> g_tiles;
void tile_a(u64 value, i64, i64, i64, i64, u32, void*) {
    g_tiles.push_back({'a', value});
}
void tile_b(u64 value, i64, i64, i64, i64, u32, void*) {
    g_tiles.push_back({'b', value});
}

// Both windows use key 1 and the same button class, so rules or a painter shared between them
// would show up as a wrong rule count or a wrong letter.
TEST_F(BuildWindows, EveryWindowHasItsOwnCustomRulesAndPainter) {
    apptest::Build bar{[] {
        zel::add_custom_button(zel::content_root(), 1, "A1", 40, 30, false, 11, {tile_a, nullptr});
        zel::add_custom_button(zel::content_root(), 2, "A2", 40, 30, false, 12, {tile_a, nullptr});
    }};
    apptest::Build popup{[] {
        zel::add_custom_button(zel::content_root(), 1, "B1", 40, 30, true, 21, {tile_b, nullptr});
    }};
    g_tiles.clear();
    ASSERT_TRUE(open_first(&bar, 400, 60));
    const u64 slot = open_popup(&popup, 200, 120);
    ASSERT_NE(zel::NONE, slot);
    // Each call builds and paints one window, so the bar's tiles come before the popup's in
    // g_tiles.
    zel::run_window(0);
    zel::run_window(slot);
    // Both built once: equal rebuild counts, three rules each.
    for (u64 i : {u64(0), slot}) {
        ASSERT_TRUE(zel::select_window(i));
        EXPECT_EQ(1u, zel::rebuilds()) << i;
        EXPECT_EQ(3u, stylesheet::rule_count(zel::stylesheet())) << i;
    }
    // The loop left the popup selected; the repaint request further down is meant for the bar.
    ASSERT_TRUE(zel::select_window(0));
    const std::vector<std::pair<char, u64>> painted = {{'a', 11}, {'a', 12}, {'b', 21}};
    EXPECT_EQ(painted, g_tiles);
    // A repaint of the bar after the popup's paint still uses the bar's painter.
    g_tiles.clear();
    zel::request_repaint();
    zel::run_window(0);
    EXPECT_EQ((std::vector<std::pair<char, u64>>{{'a', 11}, {'a', 12}}), g_tiles);
}

} // namespace
