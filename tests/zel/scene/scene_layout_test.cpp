// Measure and layout passes: fixed and style sizes at UI scales, wrapped
// texts and their re-runs, the child limit, bases and limits, the root's
// rounding, deep trees, and a randomised check that the layout cache
// changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scene_fixture.h"
#include "zel/scene/widget.h"

namespace {

using namespace scene;
using scenetest::SceneUi;

const char LONG_TEXT[] = "The quick brown fox jumps over the lazy dog and keeps running far away";

class SceneLayout : public SceneUi {};

// Each row of the table runs the style and measure passes on one text node. A fixed_w or style_w
// of 0 means that source gives no width, so the next one in the title's order decides.
TEST_F(SceneLayout, FixedSizesWinOverStyleSizesOverNaturalOnes) {
    struct Case {
        std::uint64_t scale;
        double fixed_w;
        // A zero here also skips adding the rule at all, so the text then matches nothing in the
        // sheet.
        std::uint16_t style_w; // 0: none
        double expected;
    };
    const Case cases[] = {
        {2000, 100, 0, 200}, // whatever the text
        {1000, 0, 50, 50},   // the style's width over the natural one
        {2000, 0, 50, 100},  // scaled
        {1000, 70, 50, 70},  // fixed over style
        {1500, 16.5, 0, 25}, // scaled, then rounded: 24.75
        {3000, 16.5, 0, 50}, // 49.5 rounds up
    };
    for (const Case& c : cases) {
        palette::set_scale(&ui->pal, c.scale);
        // Both stores are cleared for every case. A rule left from an earlier case would still
        // match key 1 and give the new text a width its own row does not name.
        reset(s);
        stylesheet::init(sheet);
        const std::uint64_t root = add_node(s, NONE, kind_box);
        const std::uint64_t t = text(root, LONG_TEXT);
        set_key(s, t, 1);
        set_fixed_size(s, t, c.fixed_w, 0);
        if (c.style_w != 0) {
            style::Style st;
            style::init(&st);
            st.fixed_width = c.style_w;
            // The value alone does not count: the bit in set_flags marks the width as given by
            // this style.
            st.set_flags |= style::flag::fixed_width;
            const stylesheet::Selector sel = stylesheet::selector_key(1);
            stylesheet::add_rule(sheet, &sel, &st);
        }
        // The style pass has to come first, since the measure pass reads the width that the
        // matching rule has left on the element.
        style_pass(s, sheet);
        measure_pass(s, ctx());
        // The outcome is kept twice, on the node and as the element's extent, and both must carry
        // the rounded device size. For 16.5 at scale 1500 that is 24.75, so 25.
        EXPECT_EQ(c.expected, at(t)->measured_w) << c.scale << " " << c.fixed_w << " " << c.style_w;
        EXPECT_EQ(c.expected, scene::element(s, t)->extent_w);
        EXPECT_EQ(pass_measure, s->pass);
    }
}

TEST_F(SceneLayout, LogicalLengthsScaleBeforeRounding) {
    // Whole logical sizes come out as the palette scales them...
    for (std::uint64_t scale : {1000u, 1250u, 1500u, 2000u, 3000u}) {
        palette::set_scale(&ui->pal, scale);
        for (std::uint64_t v = 1; v <= 300; ++v)
            ASSERT_EQ(double(palette::scale(&ui->pal, v)), scale_len(ctx(), double(v)))
                << v << " at " << scale;
    }
    // ...and a device size given back in logical units returns to itself.
    for (std::uint64_t scale : {2000u, 3000u}) {
        palette::set_scale(&ui->pal, scale);
        // At scale 3000 a size of 7 pixels is 2.333... logical units, which no double holds
        // exactly. The scaled product may fall a hair beside 7, and only the rounding in scale_len
        // brings it back to a whole pixel.
        for (int px = 1; px <= 300; ++px)
            ASSERT_EQ(double(px), scale_len(ctx(), px * 1000.0 / double(scale))) << px << " at " << scale;
    }
    // Lengths that make no sense, negative or not a number, count as zero and do not travel on
    // into the layout's sums.
    EXPECT_EQ(0.0, scale_len(ctx(), -3));
    EXPECT_EQ(0.0, scale_len(ctx(), std::nan("")));
}

// The row has room for 100: two boxes take 80 and a third would need 120, so a new line starts
// after every second box.
TEST_F(SceneLayout, AWrappingRowWithAFixedWidthIsAsTallAsItsLines) {
    const std::uint64_t root = add_box(s, NONE, 0, flex::column, 0, flex::align_start);
    const std::uint64_t row = add_box(s, root, 0, flex::row, 0, flex::align_start);
    at(row)->flex_settings.wrap = flex::wrap_lines;
    set_gaps(s, row, 0, 4);
    // The height of 0 leaves that side open, so the measure pass has to work it out from the
    // wrapped lines.
    set_fixed_size(s, row, 100, 0);
    for (int i = 0; i < 5; ++i)
        sized(row, kind_box, 40, 20);
    frame();
    EXPECT_EQ(100.0, at(row)->measured_w);
    EXPECT_EQ(3 * 20 + 2 * 4, at(row)->measured_h); // lines of 2, 2 and 1
    // Ids are handed out in the order of adding, so row + 1 is the first child. row + 2 is the
    // second box of the first line, and row + 3 opens the second line at 20 + 4 = 24.
    EXPECT_EQ(40.0, node_x(s, row + 2));
    EXPECT_EQ(24.0, node_y(s, row + 3));
}

// Children past the first 64 are still stored and measured, but get an empty rectangle at the
// origin, and so does whatever hangs below them.
TEST_F(SceneLayout, OnlySixtyFourChildrenAreLaidOut) {
    const std::uint64_t root = add_box(s, NONE, 0, flex::row, 0, flex::align_start);
    std::uint64_t kids[70];
    for (auto& k : kids)
        k = sized(root, kind_box, 2, 3);
    const std::uint64_t grandchild = sized(kids[69], kind_box, 1, 1);
    frame();
    // The counter goes up once for the row, not once for each of the six children left over.
    EXPECT_EQ(1u, s->flex_overflow);
    // The last child that is placed has 63 boxes of width 2 before it, which puts it at 126.
    EXPECT_EQ(126.0, node_x(s, kids[63]));
    EXPECT_EQ(2.0, node_w(s, kids[63]));
    for (std::uint64_t k : {kids[64], kids[69], grandchild}) {
        EXPECT_EQ(0.0, node_w(s, k));
        EXPECT_EQ(0.0, node_x(s, k));
    }
    EXPECT_EQ(2.0, at(kids[69])->measured_w) << "measured all the same";
}

TEST_F(SceneLayout, AWrappingTextTakesItsColumnsInnerWidth) {
    const std::uint64_t root = add_box(s, NONE, 0, flex::column, 0, flex::align_stretch);
    set_padding(s, root, 10, 5, 10, 5);
    const std::uint64_t t = text(root, LONG_TEXT);
    at(t)->wrap_lines = 4;
    frame(300, 200);
    // The frame is 300 wide and the column's padding takes 10 on the left and 10 on the right.
    EXPECT_EQ(280.0, at(t)->wrap_width);
    EXPECT_EQ(280.0, at(t)->measured_w);
    EXPECT_GT(at(t)->line_count, 1u);
    EXPECT_EQ(at(t)->line_count, scene::element(s, t)->text_lines);
    double h = 0;
    // Asks the widget code directly for the height at 280 with the same limit of 4 lines. The
    // scene's line count and node height must agree with it, or text would be cut off or leave a
    // hole.
    const std::uint64_t lines = widget::height_for_width(ctx(), scene::element(s, t), 4, &h, 280);
    EXPECT_EQ(lines, at(t)->line_count);
    EXPECT_EQ(h, node_h(s, t));
    // The column's inner width is known only after a layout. The first round therefore finds a new
    // wrap width, and measure and layout run once more with it.
    EXPECT_EQ(1u, s->layout_reruns);
    // The next frame, and a rebuild of the same scene, start at that width.
    frame(300, 200);
    EXPECT_EQ(0u, s->layout_reruns);
}

// A fake scroll view whose content grows a little at every layout, so the
// wrap width of a text inside never settles.
struct Growing {
    // The scene holds this object through a ScrollState pointer, and the callbacks of GROWING_OPS
    // turn the pointer back before they touch a field. content_w is the width offered to the
    // content, w and h are the view's own size.
    double x, y, w, h, content_w;
};
// Drops the const as well, because one helper serves both the getters, which are handed a const
// pointer, and the callback that places the view.
Growing* grown(const scroll::ScrollState* st) {
    return reinterpret_cast<Growing*>(const_cast<scroll::ScrollState*>(st));
}
// The entries are matched to the table by position alone, so their order must follow the
// declaration of ScrollOps. Several share a signature, and swapping two of those would still
// compile.
const ScrollOps GROWING_OPS = {
    [](const scroll::ScrollState* st) { return grown(st)->w; },
    [](const scroll::ScrollState* st) { return grown(st)->h; },
    [](scroll::ScrollState* st, double x, double y, double w, double h) {
        Growing* g = grown(st);
        g->x = x, g->y = y, g->w = w, g->h = h;
        // This line keeps the wrap width from settling: each time the view is placed the content
        // is 10 wider than the width the text was last wrapped to.
        g->content_w += 10;
    },
    [](const scroll::ScrollState* st) { return grown(st)->x; },
    [](const scroll::ScrollState* st) { return grown(st)->y; },
    [](const scroll::ScrollState* st) { return grown(st)->content_w; },
    [](const scroll::ScrollState* st) { return grown(st)->h; },
    [](uictx::UiContext*, scroll::ScrollState*) -> std::uint64_t { return 1; },
    [](uictx::UiContext*, scroll::ScrollState*) {},
    [](uictx::UiContext*, scroll::ScrollState*) {},
    [](const scroll::ScrollState*, double* cx, double* cy, double px, double py) {
        *cx = px, *cy = py;
        return true;
    },
};

// Traced from 100: the first layout makes the content 110, and the check after it asks for a
// re-run at that width. The re-runs bring 120, 130 and 140. The third check still stores 130, but
// after the third re-run the loop gives up, so the text is wrapped for 130 and placed in 140.
TEST_F(SceneLayout, AWrapWidthThatKeepsChangingStopsAfterThreeReruns) {
    Growing view{0, 0, 0, 0, 100};
    set_scroll_ops(&GROWING_OPS);
    const std::uint64_t root = add_box(s, NONE, 0, flex::row, 0, flex::align_stretch);
    at(root)->kind = kind_scroll;
    at(root)->scroller = reinterpret_cast<scroll::ScrollState*>(&view);
    const std::uint64_t t = text(root, LONG_TEXT);
    at(t)->wrap_lines = 3;
    // Growing and shrinking at full share make the text take exactly the content width, so node_w
    // shows which layout was the last.
    set_grow_shrink(s, t, 1000, 1000);
    frame(200, 100);
    EXPECT_EQ(3u, s->layout_reruns);
    EXPECT_EQ(130.0, at(t)->wrap_width) << "set by the third check";
    EXPECT_EQ(140.0, node_w(s, t)) << "the last layout's content width";
    // Only the content grows; the view itself keeps the width of the frame.
    EXPECT_EQ(200.0, view.w);
    // With an incomplete scroll view table the same node is a plain row.
    const ScrollOps none{};
    set_scroll_ops(&none);
    frame(200, 100);
    EXPECT_EQ(200.0, node_w(s, t));
}

TEST_F(SceneLayout, ASubstituteTextIsMeasuredButNotPainted) {
    const std::uint64_t root = add_box(s, NONE, 0, flex::row, 0, flex::align_start);
    const std::uint64_t t = text(root, "i");
    // The substitute and its length replace the real text for measuring only. The element goes on
    // holding the "i", which is what the painters are given.
    at(t)->measure_text = "WWWWWWWW";
    at(t)->measure_text_len = 8;
    // A control with the wide text as its real one. Both sit in the same row under the same style,
    // so equal widths mean that the substitute was measured.
    const std::uint64_t u = text(root, "WWWWWWWW");
    frame();
    EXPECT_EQ(node_w(s, u), node_w(s, t));
    EXPECT_EQ(1u, scene::element(s, t)->text_len);
    EXPECT_EQ('i', scene::element(s, t)->text_ptr[0]);
}

// Two equal boxes with a basis of 0, of which only b has a limit. Without one, the measured 40
// acts as a floor and the basis has no effect.
TEST_F(SceneLayout, ABasisOfZeroNeedsALimitToApply) {
    const std::uint64_t root = add_box(s, NONE, 0, flex::row, 0, flex::align_start);
    const std::uint64_t a = sized(root, kind_box, 40, 10);
    const std::uint64_t b = sized(root, kind_box, 40, 10);
    set_basis(s, a, 0);
    set_basis(s, b, 0);
    // The limit of 100 is never reached. Its presence is what matters, as it lets b go below its
    // measured width, down to 0.
    at(b)->max_main = 100;
    frame();
    EXPECT_EQ(40.0, node_w(s, a)) << "its minimum is its measured size";
    EXPECT_EQ(0.0, node_w(s, b));
    // The empty b still has its place in the row, right behind the 40 that a keeps.
    EXPECT_EQ(40.0, node_x(s, b));
}

TEST_F(SceneLayout, TheRootsRectangleIsTruncatedForItsChildren) {
    const std::uint64_t root = add_box(s, NONE, 0, flex::column, 0, flex::align_stretch);
    // With no width of its own the child is stretched, so it shows the width the column really
    // hands down.
    const std::uint64_t c = sized(root, kind_box, 0, 10);
    style_pass(s, sheet);
    measure_pass(s, ctx());
    // Called directly to pass a fractional origin and width. The root keeps 0.7 and 100.9 as
    // given, while the child gets 0 and 100; rounding to the nearest would have made that 1 and
    // 101.
    layout_pass(s, ctx(), 0.7, 0, 100.9, 50);
    EXPECT_EQ(0.7, node_x(s, root));
    EXPECT_EQ(100.9, node_w(s, root));
    EXPECT_EQ(0.0, node_x(s, c));
    EXPECT_EQ(100.0, node_w(s, c));
    EXPECT_EQ(pass_layout, s->pass);
    EXPECT_EQ(100.0, scene::element(s, c)->w) << "the element follows its node";
}

TEST_F(SceneLayout, AChainOfFourThousandNestedNodesRunsAWholeFrame) {
    set_culling(s, true);
    std::uint64_t id = add_box(s, NONE, 0, flex::column, 0, flex::align_stretch);
    while (node_count(s) < MAX_NODES) {
        id = add_box(s, id, 0, flex::column, 0, flex::align_stretch);
        // Stretching carries the width down the chain, but the height of empty boxes would be 0.
        // Growing hands the full height on to each level, and without it the hit test at (3, 3)
        // would not find the deepest node.
        set_grow_shrink(s, id, 1000, 1000);
    }
    sized(id, kind_box, 5, 5); // refused: the store is full
    frame();
    EXPECT_EQ(1u, s->depth_overflow);
    EXPECT_EQ(double(W), node_w(s, id)) << "the layout reached the deepest node";
    // Had the 5 by 5 box been stored after all, it would cover this point and be found in place of
    // id.
    EXPECT_EQ(id, hit(s, 3, 3));
    EXPECT_EQ(pass_paint, s->pass);
}

// ---- the cache changes nothing ----

// A random scene, built the same for the same seed.
struct RandomScene {
    // The generator is the only state, and build and disturb take their choices from it or from
    // the caller. Two objects with the same seed stay equal only as long as both draw equally
    // often and in the same order.
    std::mt19937 rng;
    explicit RandomScene(unsigned seed) : rng(seed) {}
    // Yields 0 to n - 1; n must be above zero, as it is the divisor.
    int pick(int n) { return int(rng() % unsigned(n)); }

    void build(Scene* s, stylesheet::Stylesheet* sheet) {
        static const char* const texts[] = {"OK", "Cancel", "Wi-Fi network settings", LONG_TEXT, "12:45"};
        reset(s);
        stylesheet::init(sheet);
        // Between 40 and 159 nodes, so some rows and columns grow long and some chains deep.
        const std::uint64_t n = 40 + std::uint64_t(pick(120));
        add_box(s, NONE, 0, std::uint32_t(pick(4)), std::uint32_t(pick(6)), std::uint32_t(1 + pick(4)));
        for (std::uint64_t i = 1; i < n; ++i) {
            // Any earlier node may be the parent, which gives trees of every shape and guarantees
            // that the parent already exists.
            const std::uint64_t parent = std::uint64_t(pick(int(i)));
            // A draw of 3 is turned into kind_element below; the other four numbers go to add_node
            // as they are.
            const std::uint32_t k = std::uint32_t(1 + pick(5));
            const std::uint64_t id = add_node(s, parent, k == 3 ? kind_element : k);
            SceneNode* nd = node_at(s, id);
            set_flex(s, id, std::uint32_t(pick(4)), std::uint32_t(pick(6)), std::uint32_t(pick(6)));
            nd->flex_settings.wrap = std::uint32_t(pick(3));
            set_gaps(s, id, pick(6), pick(6));
            set_padding(s, id, pick(8), pick(8), pick(8), pick(8));
            // The widths are 0, 13.5, 27 or 40.5 and the heights 0, 7.25 or 14.5. The fractions
            // bring in rounding, and a 0 leaves that side to be measured.
            if (pick(3) == 0) set_fixed_size(s, id, pick(4) * 13.5, pick(3) * 7.25);
            if (pick(4) == 0)
                set_grow_shrink(s, id, std::uint64_t(pick(3)) * 500, std::uint64_t(pick(3)) * 500);
            if (pick(6) == 0) set_basis(s, id, pick(40));
            if (pick(8) == 0) nd->max_main = std::uint64_t(20 + pick(40));
            nd->align_self = std::uint32_t(pick(6));
            if (nd->kind == kind_text || nd->kind == kind_element) {
                const char* t = texts[pick(5)];
                set_text(s, id, t, std::strlen(t));
                if (pick(2) == 0) nd->wrap_lines = std::uint64_t(1 + pick(3));
            }
            if (nd->kind == kind_element) set_element_kind(s, id, std::uint32_t(pick(23)));
            add_class(s, id, std::uint32_t(1 + pick(4)));
            // About a third of the nodes get a key of their own from 101 up, the range the key
            // selectors below pick from; the rest keep 0.
            set_key(s, id, std::uint32_t(pick(3) == 0 ? 100 + i : 0));
        }
        for (int r = 0; r < 12; ++r) {
            stylesheet::Selector sel = pick(2) ? stylesheet::selector_class(std::uint32_t(1 + pick(4)))
                                               : stylesheet::selector_key(std::uint32_t(100 + pick(int(n))));
            // State 1 is the hover state, so a hover set by disturb can change which of these
            // rules match.
            if (pick(4) == 0) sel.state = std::uint32_t(pick(2));
            // With an ancestor condition a node's style hangs on nodes above it, the case in which
            // a style kept from the last frame is easily out of date.
            if (pick(4) == 0) sel.has_ancestor = 1, sel.anc_class = std::uint32_t(1 + pick(4));
            style::Style st;
            style::init(&st);
            if (pick(2)) style::with_padding(&st, &st, std::uint16_t(pick(12)), std::uint16_t(pick(8)));
            if (pick(2)) style::with_font(&st, &st, 0, std::uint16_t(9 + pick(12)));
            if (pick(3) == 0)
                st.fixed_width = std::uint16_t(20 + pick(60)), st.set_flags |= style::flag::fixed_width;
            if (pick(2)) style::with_text_colour(&st, &st, palette::ref_rgb(std::uint32_t(rng())));
            stylesheet::add_rule(sheet, &sel, &st);
        }
    }
    // A change between two frames: nothing, a hover, another text, a
    // rebuild of the same scene.
    void disturb(Scene* s, int what, int node) {
        // The number drawn may be up to 999 and is folded into the store's range. Both scenes hold
        // equally many nodes, so the same one is hit in each.
        if (what == 1) element::set_hover(element_at(s, std::uint64_t(node) % node_count(s)), 1);
        if (what == 2) set_text(s, std::uint64_t(node) % node_count(s), "changed text", 12);
    }
};

struct Snapshot {
    std::vector<double> geometry;
    std::vector<std::uint64_t> counts;
    std::vector<std::uint8_t> styles;
};

// Collects what the passes leave on every node, then the scene's own counters. The cache's hit
// counts stay out, as they exist for one of the two scenes only.
Snapshot snap(const Scene* s) {
    Snapshot out;
    for (std::uint64_t i = 0; i < node_count(s); ++i) {
        const SceneNode* n = node(s, i);
        for (double v : {n->x, n->y, n->w, n->h, n->measured_w, n->measured_h, n->wrap_width, n->elem.x,
                         n->elem.w, n->elem.extent_w, n->elem.extent_h})
            out.geometry.push_back(v);
        out.counts.push_back(n->line_count);
        out.counts.push_back(n->elem.text_lines);
        // Styles are taken as raw bytes, so the comparison covers every field of StyleBase without
        // naming one.
        const auto* b = reinterpret_cast<const std::uint8_t*>(&n->elem.style);
        out.styles.insert(out.styles.end(), b, b + sizeof(style::StyleBase));
    }
    // Comparing the re-runs too means that a cached layout has to take the same number of rounds,
    // not merely end at the same place.
    out.counts.push_back(s->layout_reruns);
    out.counts.push_back(s->flex_overflow);
    out.counts.push_back(s->depth_overflow);
    return out;
}

// The fixture's scene runs without a cache and a second one with it. Both get the same build, the
// same frames and the same changes, and every frame their snapshots must be equal.
TEST_F(SceneLayout, TheLayoutCacheChangesNoResult) {
    scenetest::Parts cached;
    ASSERT_TRUE(attach_cache(&cached.s));
    std::uint64_t style_hits = 0, layout_hits = 0, leaf_hits = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        RandomScene plain(seed), kept(seed);
        plain.build(s, sheet);
        kept.build(&cached.s, &cached.sheet);
        // The origins are 0, 3, 6.5, 9, 12 and 15.5, and the width drops from 300 to 257 at the
        // fourth frame. Kept results thus meet a pure move, a fractional move and a new size.
        for (int f = 0; f < 6; ++f) {
            // Frames at whole and fractional origins, and two widths.
            const double x = f * 3 + (f % 3 == 2 ? 0.5 : 0), w = f < 3 ? 300 : 257;
            for (auto [sc, sh] : {std::pair{s, sheet}, std::pair{&cached.s, &cached.sheet}}) {
                style_pass(sc, sh);
                measure_pass(sc, ctx());
                layout_pass(sc, ctx(), x, 2, w, 200);
            }
            const Snapshot a = snap(s), b = snap(&cached.s);
            ASSERT_EQ(a.geometry, b.geometry) << "seed " << seed << " frame " << f;
            ASSERT_EQ(a.counts, b.counts) << "seed " << seed << " frame " << f;
            ASSERT_EQ(a.styles, b.styles) << "seed " << seed << " frame " << f;
            const int what = plain.pick(4), which = plain.pick(1000);
            // These values are thrown away. They are drawn to keep the second generator in step;
            // otherwise the next rebuild would give the two stores different scenes.
            kept.pick(4), kept.pick(1000);
            if (what == 3) {
                // The generators go on from where they stand, so this builds a fresh random scene,
                // the same in both stores.
                plain.build(s, sheet);
                kept.build(&cached.s, &cached.sheet);
            } else {
                plain.disturb(s, what, which);
                kept.disturb(&cached.s, what, which);
            }
        }
        style_hits += cached.s.cache->style_hits;
        layout_hits += cached.s.cache->layout_hits;
        leaf_hits += cached.s.cache->leaf_hits;
    }
    // Equal snapshots would prove nothing if the cache had never answered, so each of its three
    // kinds of hit must have occurred.
    EXPECT_GT(style_hits, 0u);
    EXPECT_GT(layout_hits, 0u);
    EXPECT_GT(leaf_hits, 0u);
}

} // namespace

TEST_F(SceneLayout, AKeptStyleFollowsWhatItsAncestorsBecome) {
    ASSERT_TRUE(attach_cache(s));
    const std::uint64_t box = add_box(s, NONE, 1, flex::column, 0, flex::align_stretch);
    const std::uint64_t label = text(box, "OK");
    style::Style st;
    style::init(&st);
    style::with_text_colour(&st, &st, palette::ref_rgb(0x00AA00));
    const stylesheet::Selector hover = stylesheet::selector_with_state(stylesheet::selector_class(1), 1);
    stylesheet::add_rule(sheet, &hover, &st);
    // The first pass fills the cache; the second finds nothing changed and can take the kept
    // styles.
    for (int f = 0; f < 2; ++f)
        style_pass(s, sheet);
    EXPECT_GT(s->cache->style_hits, 0u);
    EXPECT_EQ(0u, scene::element(s, label)->style.set_flags & style::flag::text_colour);
    // Only the box changed; the label inherits its new colour all the same.
    element::set_hover(element_at(s, box), 1);
    style_pass(s, sheet);
    EXPECT_EQ(palette::ref_rgb(0x00AA00), scene::element(s, label)->style.text_colour);
    // The way back matters as well: the inherited colour must go again, flag included, and not
    // linger in the label's kept style.
    element::set_hover(element_at(s, box), 0);
    style_pass(s, sheet);
    EXPECT_EQ(0u, scene::element(s, label)->style.set_flags & style::flag::text_colour);
}
