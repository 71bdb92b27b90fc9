// Widget painters: the dispatch by kind and what each painter writes into
// its element's style, part elements and side labels, painting through a
// transform, the value controls' geometry (indicators, slider, progress,
// toggle knob), the scroll thumb, and the box-like kinds, probed pixel by
// pixel on small canvases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui_fixture.h"
#include "zel/draw/rect.h"
#include "zel/draw/xform.h"
#include "zel/scene/anim.h"
#include "zel/scene/style.h"
#include "zel/scene/widget.h"

namespace {

using namespace element;
using palette::ref_role;
using uitest::Px;
using uitest::Ui;
namespace flag = style::flag;

// Most tests here follow one path: build a Ui canvas, ground it in one palette colour, make an
// element, set its value and flags, paint it, then compare chosen pixels with palette roles. The
// geometry tests skip the canvas and check the rectangles directly, and the pixel tests pick their
// probe points from the same arithmetic. Painters write into the style of the element they are
// given, so an element that is painted twice carries the first paint's style into the second. The
// hook counter, the animator record and the installed animator functions are global, so the tests
// that use them reset them.
constexpr std::uint32_t BG = flag::background, BORDER = flag::border_colour, RADIUS = flag::radius;

// ---- dispatch ----

// What each kind's painter leaves set in its style: the mark of which
// painter ran. The scene's entry adds the list boxes, panels and badges;
// plain dispatch sends them to the default painter, which writes nothing.
TEST(WidgetPaint, DispatchByKind) {
    // A zero means only that the painter left the style alone, not that nothing was drawn: button
    // and toggle both draw and both expect zero. Where the two columns differ, as for list_box and
    // badge, the style is written by paint_any alone.
    struct Case {
        std::uint32_t kind;
        std::uint32_t by_scene, by_paint; // set-flags after paint_any and after paint
    } cases[] = {
        {plain, 0, 0},
        {label, 0, 0},
        {button, 0, 0},
        {toggle, 0, 0},
        {check_box, 0, 0},
        {radio, 0, 0},
        {text_field, 0, 0},
        {slider, 0, 0},
        {progress_bar, 0, 0},
        {dropdown, BORDER | flag::border_width, BORDER | flag::border_width},
        {list_box, BG | BORDER | flag::border_width | RADIUS, 0},
        {tab, BG, BG},
        {ruled_band, 0, 0},
        {card, BORDER | flag::border_width, BORDER | flag::border_width},
        {scroll_bar, 0, 0},
        {separator, 0, 0},
        {group_box, BG | BORDER | flag::border_width, BG | BORDER | flag::border_width},
        {input_box, BG | BORDER | flag::border_width | RADIUS, 0},
        {input_box_b, BG | BORDER | flag::border_width | RADIUS, 0},
        {flat_button, 0, 0},
        {titled_panel, BG | BORDER | flag::border_width | RADIUS, 0},
        {badge, BG | RADIUS, 0},
        {frosted_chip, BG | BORDER | flag::border_width | RADIUS, BG | BORDER | flag::border_width | RADIUS},
        {23, 0, 0},
    };
    // Elements of 120 by 40 at (10, 10) have their middle at (70, 30), the point that the face
    // probes below read.
    Ui u(140, 60);
    for (const Case& c : cases) {
        Element a = uitest::make(c.kind, 10, 10, 120, 40);
        // The copy is taken before any painting. If b were copied after paint_any, it would
        // already hold the flags that the scene's entry wrote, and the second expectation would no
        // longer tell the two entries apart.
        Element b = a;
        widget::paint_any(&u.ctx, &a);
        widget::paint(&u.ctx, &b);
        EXPECT_EQ(c.by_scene, a.style.set_flags) << c.kind;
        EXPECT_EQ(c.by_paint, b.style.set_flags) << c.kind;
    }
    // The kinds that draw a box by default show it in the middle.
    struct Face {
        std::uint32_t kind;
        std::uint32_t role;
    } faces[] = {{button, palette::control_bg}, {text_field, palette::input_bg},
                 {list_box, palette::input_bg}, {ruled_band, palette::panel_bg},
                 {separator, palette::divider}, {badge, palette::control_bg}};
    for (const Face& f : faces) {
        // Grounding again for each kind keeps a face left by the previous one from passing for the
        // face of this one.
        u.ground(palette::window_bg);
        Element e = uitest::make(f.kind, 10, 10, 120, 40);
        widget::paint_any(&u.ctx, &e);
        EXPECT_EQ(u.role_px(f.role), u.get(70, 30)) << f.kind;
    }
    // A style set before painting wins over what a painter would write.
    Element lb = uitest::make(list_box, 10, 10, 120, 40);
    // Input and output are the same style, so the background is set in place. The expectations
    // below show that defaults are filled in property by property: the accent background stays,
    // while the border colour and the radius of 4, which were not set, still come from the
    // painter.
    style::with_background(&lb.style, &lb.style, ref_role(palette::accent));
    widget::paint_any(&u.ctx, &lb);
    EXPECT_EQ(u.role_px(palette::accent), u.get(70, 30));
    EXPECT_EQ(ref_role(palette::accent), lb.style.background);
    EXPECT_EQ(ref_role(palette::border), lb.style.border_colour);
    EXPECT_EQ(4, lb.style.radius);
}

// The hook is a plain function pointer with no captured state, so its count has to live in a
// global.
std::int64_t g_hooks;
std::int64_t count_hook(uictx::Animator*, uictx::UiContext*, const Element*, std::uint64_t, void*) {
    ++g_hooks;
    return 0;
}

TEST(WidgetPaint, DefaultPainterRunsThePrepaintHookExceptForLabels) {
    Ui u(60, 40);
    uictx::Animator* fake = reinterpret_cast<uictx::Animator*>(&u); // never read
    u.ctx.animator = fake;
    u.ctx.prepaint_hook = count_hook;
    // The list includes list_box, titled_panel and badge because plain dispatch hands these to the
    // default painter too; through paint_any they are painted by the scene's own painters.
    for (std::uint32_t kind :
         {plain, label, button, text_field, list_box, flat_button, titled_panel, badge}) {
        g_hooks = 0;
        Element e = uitest::make(kind, 0, 0, 60, 40);
        widget::paint(&u.ctx, &e);
        // The hook has to run exactly once for each paint, so a painter that called it twice would
        // fail here as well as one that left it out.
        EXPECT_EQ(kind == label ? 0 : 1, g_hooks) << kind;
    }
}

TEST(WidgetPaint, StateFlagsAndPartElements) {
    Ui u(8, 8);
    Element e = uitest::make(check_box, 0, 0, 8, 8);
    // 0x3F sets the six lowest bits. Five of them come back as 0x1F, so bit 5 can be set on an
    // element without counting as a state.
    set_flags(&e, 0x3F);
    EXPECT_EQ(0x1Fu, widget::state_flags(&e)) << "the masked bit is not a state";
    // The owner is both focused and disabled so that the test can tell which flags reach a part:
    // disabled is handed down and focus is not, otherwise a slider's thumb would show a focus mark
    // of its own.
    Element d = uitest::make(slider, 0, 0, 8, 8);
    set_focused(&d, 1);
    set_disabled(&d, 1);
    Element part;
    // The last five numbers are x, y, width, height and radius, which is why the part's width is
    // checked against 3 and its radius against 7.
    widget::part_element(&part, &u.ctx, &d, plain, ref_role(palette::accent), true, 1, 2, 3, 4, 7);
    EXPECT_EQ(std::uint32_t(bit::disabled), part.flags);
    EXPECT_EQ(std::uint32_t(state_disabled), visual_state(&part));
    EXPECT_EQ(BG | RADIUS, part.style.set_flags);
    EXPECT_EQ(7, part.style.radius);
    EXPECT_EQ(3.0, part.w);
    // The same part is filled again, this time with the rounding switch off. The radius of 7 is
    // still passed but must not be set, and the radius flag from the first call must be gone, so
    // the call replaces the old style rather than adding to it.
    widget::part_element(&part, &u.ctx, &d, plain, ref_role(palette::accent), false, 1, 2, 3, 4, 7);
    EXPECT_EQ(BG, part.style.set_flags);
}

TEST(WidgetPaint, SideLabelWithNeitherTextNorContentDrawsNothing) {
    Ui u(60, 30);
    // With the whole canvas in one colour, a single pixel of another colour is enough to show that
    // the label drew something.
    u.ground(palette::window_bg);
    Element e = uitest::make(check_box, 0, 0, 60, 30);
    widget::side_label(&u.ctx, &e, 0, 60);
    EXPECT_FALSE(uitest::ink(u, u.role_px(palette::window_bg)).any());
}

// Through the identity transform: the border ring and the focus band are
// laid inside the box with the face filled back over them.
TEST(WidgetPaint, TransformedBoxBorderAndFocusBand) {
    xform::XformStack xf;
    xform::stack_new(&xf);
    // The box covers x 10 to 89 and y 5 to 34, so row 20 is its middle and column 10 its left
    // edge. Columns 10, 11 and 12 together tell a 1-pixel border from a 2-pixel focus band: with
    // the band, 10 and 11 are accent and 12 is the face again.
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool no_background;
        std::uint32_t edge, inner; // roles at the box's left edge and one pixel in, middle row
    } cases[] = {
        {"resting: a 1-pixel border", 0, false, palette::border, palette::control_bg},
        {"focused: a band of the focus width", bit::focused, false, palette::accent, palette::accent},
        {"focused and disabled: no band", bit::focused | bit::disabled, false, palette::border,
         palette::control_bg},
        {"no background: neither border nor band", bit::focused, true, palette::window_bg,
         palette::window_bg},
    };
    for (const auto& c : cases) {
        Ui u(100, 40);
        u.ground(palette::window_bg);
        Element e = uitest::make(button, 10, 5, 80, 30);
        set_flags(&e, c.flags);
        // An explicit reference to no colour differs from a background that was never set: the
        // unset one gets the button's default face, while this one removes the face and, with it,
        // the border and the focus band.
        if (c.no_background) style::with_background(&e.style, &e.style, palette::ref_none());
        widget::paint_element_node(&u.ctx, &e, &xf);
        EXPECT_EQ(u.role_px(c.edge), u.get(10, 20)) << c.name;
        EXPECT_EQ(u.role_px(c.inner), u.get(11, 20)) << c.name;
        EXPECT_EQ(u.role_px(c.no_background ? palette::window_bg : palette::control_bg), u.get(12, 20))
            << c.name;
    }
    // Kinds that cannot be transformed take the plain path.
    EXPECT_TRUE(widget::kind_transformable_ext(titled_panel));
    EXPECT_TRUE(widget::kind_transformable_ext(badge));
    // A badge is accepted by the extended check but not by the basic one, so the two functions are
    // not interchangeable.
    EXPECT_FALSE(widget::kind_transformable(badge));
    EXPECT_FALSE(widget::kind_transformable_ext(check_box));
    Ui u(100, 40);
    Element lb = uitest::make(list_box, 10, 5, 80, 30);
    widget::paint_element_node(&u.ctx, &lb, &xf);
    // These are the flags that paint_any leaves on a list box. Plain paint leaves none, so this
    // path has to end in the scene's list box painter and not in plain dispatch.
    EXPECT_EQ(BG | BORDER | flag::border_width | RADIUS, lb.style.set_flags);
}

// ---- value controls ----

TEST(WidgetPaint, IndicatorSizes) {
    // The size is 20 logical pixels, cut to the height less 2 and never below 8: height 14 gives
    // 12, and height 5 would give 3 but is raised to 8. At height 2 nothing remains after the cut,
    // and the full 20 is kept. The 2 is not scaled: at scale 2 a height of 40 gives 38.
    struct Case {
        std::uint64_t scale;
        double h, d;
    } cases[] = {{1000, 14, 12}, {1000, 8, 8}, {1000, 40, 20}, {1000, 2, 20}, {1000, 5, 8}, {2000, 40, 38}};
    for (const auto& c : cases) {
        Ui u(4, 4, false, c.scale);
        Element e = uitest::make(check_box, 0, 0, 100, c.h);
        EXPECT_EQ(c.d, widget::indicator_size(&u.ctx, &e)) << c.h << " at " << c.scale;
    }
}

TEST(WidgetPaint, SliderGeometry) {
    // The thumb is a square as wide as the slider's shorter side, and it travels the length less
    // its own size. For value 500, x is 10 + (200 - 20) * 0.5 = 100. Values are held to 0 to 1000,
    // so 5000 ends at 10 + 180 = 190 and -3 at 10. The track is 4 thick and centred: 20 + (20 - 4)
    // / 2 = 28. The longer side decides the direction, and a vertical slider has value 0 at the
    // top.
    struct Case {
        double x, y, w, h;
        std::int64_t value;
        rect::Rect track, thumb;
    } cases[] = {
        {10, 20, 200, 20, 500, {10, 28, 200, 4}, {100, 20, 20, 20}},
        {10, 20, 200, 20, 0, {10, 28, 200, 4}, {10, 20, 20, 20}},
        {10, 20, 200, 20, 5000, {10, 28, 200, 4}, {190, 20, 20, 20}},
        {10, 20, 200, 21, -3, {10, 28, 200, 4}, {10, 20, 21, 21}}, // 28.5 truncates
        {10, 20, 20, 200, 0, {18, 20, 4, 200}, {10, 20, 20, 20}},
        {10, 20, 20, 200, 1000, {18, 20, 4, 200}, {10, 200, 20, 20}},
        {10.7, 20, 20, 200, 333, {18, 20, 4, 200}, {10, 79, 20, 20}}, // 20 + 180 * 0.333
    };
    // Nothing is painted here; the Ui only supplies the context with its scale, so a canvas of 4
    // by 4 will do.
    Ui u(4, 4);
    for (const auto& c : cases) {
        Element e = uitest::make(slider, c.x, c.y, c.w, c.h);
        set_value(&e, c.value);
        rect::Rect t, k;
        widget::slider_track_rect(&t, &u.ctx, &e);
        widget::slider_thumb_rect(&k, &u.ctx, &e);
        const auto same = [](const rect::Rect& a, const rect::Rect& b) {
            return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
        };
        EXPECT_TRUE(same(c.track, t)) << c.value << ": " << t.x << "," << t.y << "," << t.w << "," << t.h;
        EXPECT_TRUE(same(c.thumb, k)) << c.value << ": " << k.x << "," << k.y << "," << k.w << "," << k.h;
    }
}

TEST(WidgetPaint, SliderFillRunsToTheThumbCentre) {
    Ui u(240, 240);
    u.ground(palette::window_bg);
    // At value 500 the thumb covers x 100 to 119 with its centre at 110. The fill therefore ends
    // at 110, which puts x 60 on the fill and x 160 on the bare track.
    Element h = uitest::make(slider, 10, 10, 200, 20);
    set_value(&h, 500);
    widget::paint(&u.ctx, &h);
    EXPECT_EQ(u.role_px(palette::accent), u.get(60, 20)) << "fill";
    EXPECT_EQ(u.role_px(palette::input_bg), u.get(160, 20)) << "track";
    EXPECT_EQ(u.role_px(palette::accent), u.get(110, 20)) << "the dot";
    // Row 13 lies inside the thumb, which covers rows 10 to 29, but outside the smaller dot at its
    // centre, so the face shows there.
    EXPECT_EQ(u.role_px(palette::card_bg), u.get(110, 13)) << "the thumb's face";

    u.ground(palette::window_bg);
    Element v = uitest::make(slider, 10, 10, 20, 200);
    widget::paint(&u.ctx, &v);
    EXPECT_EQ(u.role_px(palette::input_bg), u.get(20, 100)) << "value 0 draws no fill";
    // At 1000 the thumb starts at 10 + 180 = 190 and its centre is at 200. The fill now passes y
    // 100, where the paint before showed the track, and the dot sits at y 200.
    set_value(&v, 1000);
    set_disabled(&v, 1);
    widget::paint(&u.ctx, &v);
    EXPECT_EQ(u.role_px(palette::divider), u.get(20, 100)) << "a disabled fill";
    EXPECT_EQ(u.role_px(palette::text_disabled), u.get(20, 200)) << "a disabled dot";
}

TEST(WidgetPaint, ProgressFillNeverThinnerThanTheBar) {
    // The bar starts at x 10 and is 300 long. Value 1 would fill 0.3 pixels, which is raised to
    // the bar's height of 4, so the fill covers 10 to 13 and the track shows at 15. Value 500
    // fills 150 pixels, up to x 160. A first_track of -1 skips the track probe, because at 1000 no
    // track is left.
    struct Case {
        std::int64_t value;
        int last_fill, first_track;
    } cases[] = {{1, 12, 15}, {500, 158, 161}, {1000, 307, -1}};
    for (const auto& c : cases) {
        Ui u(320, 20);
        u.ground(palette::window_bg);
        Element e = uitest::make(progress_bar, 10, 0, 300, 20);
        set_value(&e, c.value);
        widget::paint(&u.ctx, &e);
        EXPECT_EQ(u.role_px(palette::accent), u.get(c.last_fill, 10)) << c.value;
        if (c.first_track > 0) {
            EXPECT_EQ(u.role_px(palette::divider), u.get(c.first_track, 10)) << c.value;
        }
        // The bar covers rows 8 to 11 of the 20, so row 4 must still show the ground.
        EXPECT_EQ(u.role_px(palette::window_bg), u.get(100, 4)) << "the bar is 4 high, centred";
    }
    Ui u(320, 20);
    u.ground(palette::window_bg);
    Element e = uitest::make(progress_bar, 10, 0, 300, 20);
    widget::paint(&u.ctx, &e);
    EXPECT_EQ(u.role_px(palette::divider), u.get(12, 10)) << "value 0: the track alone";
}

// A 100 x 40 check box: a 20-pixel square at (0, 10).
TEST(WidgetPaint, CheckBoxMarksByValue) {
    // Value 2 draws the dash, while 1 and 5 both draw the check, so other non-zero values count as
    // on. The two mark probes lie where the marks do not overlap, so each row also shows that the
    // other mark is absent. Disabled, the face falls back to the input colour and only the mark
    // tells the value.
    struct Case {
        std::int64_t value;
        bool disabled;
        std::uint32_t face, dash, stroke; // square face, a point on the dash, one on the check's short stroke
    } cases[] = {
        {0, false, palette::input_bg, palette::input_bg, palette::input_bg},
        {1, false, palette::accent, palette::accent, palette::on_accent},
        {5, false, palette::accent, palette::accent, palette::on_accent},
        {2, false, palette::accent, palette::on_accent, palette::accent}, // the dash
        {2, true, palette::input_bg, palette::text_disabled, palette::input_bg},
        {1, true, palette::input_bg, palette::input_bg, palette::text_disabled},
    };
    for (const auto& c : cases) {
        Ui u(100, 40);
        u.ground(palette::window_bg);
        Element e = uitest::make(check_box, 0, 0, 100, 40);
        set_value(&e, c.value);
        set_disabled(&e, c.disabled);
        widget::paint(&u.ctx, &e);
        EXPECT_EQ(u.role_px(c.face), u.get(3, 13)) << c.value << " disabled " << c.disabled;
        EXPECT_EQ(u.role_px(c.dash), u.get(7, 19)) << c.value << " disabled " << c.disabled;
        EXPECT_EQ(u.role_px(c.stroke), u.get(6, 22)) << c.value << " disabled " << c.disabled;
        // The border shows off and disabled; an enabled box that is on has none.
        const bool bordered = c.value == 0 || c.disabled;
        EXPECT_EQ(u.role_px(bordered ? palette::border : c.face), u.get(10, 10)) << c.value;
    }
}

TEST(WidgetPaint, CheckBoxFocusRingAtScaleTwo) {
    Ui u(120, 80, false, 2000);
    u.ground(palette::window_bg);
    // The 60 high box leaves the square at its full size of 20 * 2 = 40, centred at y 10 + (60 -
    // 40) / 2 = 20.
    Element e = uitest::make(check_box, 10, 10, 100, 60);
    widget::paint(&u.ctx, &e);
    // The square: 40 pixels at (10, 20), radius 8.
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(11, 21)) << "the square's rounded corner";
    EXPECT_EQ(u.role_px(palette::border), u.get(30, 20));
    EXPECT_EQ(u.role_px(palette::input_bg), u.get(14, 30));
    // The ring: 4 pixels outside the square, 4 wide, radius 12.
    set_focused(&e, 1);
    // The ring's outer edge is at x 10 - 4 = 6 and y 20 - 4 = 16. Four pixels of width fill
    // columns 6 to 9, right up to the square, so column 5 must still be ground.
    widget::paint(&u.ctx, &e);
    EXPECT_EQ(u.role_px(palette::accent), u.get(6, 40));
    EXPECT_EQ(u.role_px(palette::accent), u.get(9, 40));
    EXPECT_EQ(u.role_px(palette::accent), u.get(30, 16));
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(5, 40));
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(7, 17)) << "the ring's rounded corner";
    set_disabled(&e, 1);
    // The ring lies outside the square, where a later paint without a ring does not cover it.
    // Without this new ground the accent pixels of the focused paint would still be there.
    u.ground(palette::window_bg);
    widget::paint(&u.ctx, &e);
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(7, 40)) << "no ring when disabled";
}

// A 100 x 40 toggle: d = 20, the track (0, 10, 40, 20).
TEST(WidgetPaint, ToggleKnob) {
    // On a track 40 wide and 20 high the knob's centre is at 10 when off and at 30 when on. A knob
    // 12 wide about 30 spans 24 to 36; the probes at 25 and 34 stay one pixel inside, clear of the
    // soft edge. Hovering widens it to 14, from 23 to 37, and moves both probes out by one.
    struct Case {
        const char* name;
        std::int64_t value;
        std::uint32_t flags;
        int knob_left, knob_right; // first and last pixel wholly in the knob, middle row
        std::uint32_t knob, track;
    } cases[] = {
        {"on: 12 wide about 30", 1, 0, 25, 34, palette::on_accent, palette::accent},
        {"on, hovered: 14 wide", 1, bit::hover, 24, 35, palette::on_accent, palette::accent},
        {"off: about 10", 0, 0, 5, 14, palette::text_secondary, palette::input_bg},
        {"on, disabled", 1, bit::disabled, 25, 34, palette::text_disabled, palette::input_bg},
    };
    for (const auto& c : cases) {
        Ui u(100, 40);
        u.ground(palette::window_bg);
        Element e = uitest::make(toggle, 0, 0, 100, 40);
        set_value(&e, c.value);
        set_flags(&e, c.flags);
        widget::paint(&u.ctx, &e);
        EXPECT_EQ(u.role_px(c.knob), u.get(c.knob_left, 20)) << c.name;
        EXPECT_EQ(u.role_px(c.knob), u.get(c.knob_right, 20)) << c.name;
        // The probe stands two pixels further out, at 23 for a knob that starts at 24. It lies
        // just past the edge and so catches a knob that is too wide.
        EXPECT_NE(u.role_px(c.knob), u.get(c.knob_left - 2, 20)) << c.name;
        EXPECT_NE(u.role_px(c.knob), u.get(c.knob_right + 2, 20)) << c.name;
        // On: no border at the track's top edge; off: the border.
        EXPECT_EQ(u.role_px(c.value ? c.track : palette::border), u.get(20, 10)) << c.name;
    }
}

// The value controls tell an animator which area they repaint and ask it
// for their properties; without one each value is its target.
struct Asked {
    // Properties and durations are appended by the same calls, so equal positions in the two lists
    // belong to one request.
    std::vector<std::uint32_t> properties;
    std::vector<std::uint64_t> durations;
    int areas = 0, cleared = 0;
    double left = 0;
};
Asked g_asked;
// Returning the target at once makes the toggle paint as it would with no animation, so the
// recorder does not disturb the drawing.
double ask_value(uictx::UiContext*, const Element*, std::uint32_t p, std::uint64_t ms, double target) {
    g_asked.properties.push_back(p);
    g_asked.durations.push_back(ms);
    return target;
}
std::uint32_t ask_colour(uictx::UiContext*, const Element*, std::uint32_t p, std::uint32_t c,
                         std::uint64_t ms) {
    g_asked.properties.push_back(p);
    g_asked.durations.push_back(ms);
    // The top byte of the colour is its alpha, and 0xFF means fully opaque.
    EXPECT_EQ(0xFFu, c >> 24) << "palette colours move as opaque colours";
    return c;
}
void ask_area(uictx::UiContext*, double l, double, double, double) {
    ++g_asked.areas;
    g_asked.left = l;
}
void ask_clear(uictx::UiContext*) {
    ++g_asked.cleared;
}

TEST(WidgetPaint, AnimatedPropertiesOfTheToggle) {
    // The four functions are given in the order of the table's fields: value, colour, area, clear.
    const anim::Ops ops = {ask_value, ask_colour, ask_area, ask_clear};
    anim::install(&ops);
    Ui u(100, 40);
    Element e = uitest::make(toggle, 10, 0, 80, 40);
    set_value(&e, 1);
    // The record outlives a test, so it is emptied before the first paint; otherwise the check for
    // an empty list could see older requests.
    g_asked = {};
    widget::paint(&u.ctx, &e);
    EXPECT_TRUE(g_asked.properties.empty()) << "no animator in the context: the engine is not asked";
    // The pointer only has to be non-null, as the sign that an animator is present. The recording
    // functions do not look at their context, so nothing reads through it.
    u.ctx.animator = reinterpret_cast<uictx::Animator*>(&u);
    widget::paint(&u.ctx, &e);
    // Both the order of the requests and their number are fixed here. A painter that asks for the
    // same properties in another order fails, and so does one that asks twice.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4}), g_asked.properties);
    EXPECT_EQ((std::vector<std::uint64_t>{167, 167, 83, 167}), g_asked.durations);
    EXPECT_EQ(1, g_asked.areas);
    EXPECT_EQ(1, g_asked.cleared);
    EXPECT_EQ(6.0, g_asked.left); // 4 logical pixels around the box
    // Removing the table keeps later tests from painting through these recorders.
    anim::install(nullptr);
}

// ---- scroll bar ----

TEST(WidgetPaint, ScrollThumbGeometry) {
    // The thumb runs along the bar less 2 at each end: 200 leaves 196, and a fraction of 250 in
    // 1000 gives 49. At value 1000 it starts at 2 + 196 - 49 = 149. A fraction of 50 gives 9.8,
    // which is raised to 24, and value 500 then puts it at 2 + (196 - 24) / 2 = 88. The minimum
    // yields to the space there is: a bar of 20 leaves only 16. Across the bar the thumb is
    // centred, 2 thick at rest and 6 when wide, but no thicker than the bar.
    struct Case {
        const char* name;
        double w, h, fraction;
        std::int64_t value;
        std::uint32_t flags;
        double x, y, tw, th;
    } cases[] = {
        {"vertical, a quarter", 10, 200, 250, 0, 0, 4, 2, 2, 49},
        {"at the end", 10, 200, 250, 1000, 0, 4, 149, 2, 49},
        {"beyond the end", 10, 200, 250, 3000, 0, 4, 149, 2, 49},
        {"hovered: wide", 10, 200, 250, 0, bit::hover, 2, 2, 6, 49},
        {"pressed: wide", 10, 200, 250, 0, bit::pressed, 2, 2, 6, 49},
        {"disabled and hovered: thin", 10, 200, 250, 0, bit::hover | bit::disabled, 4, 2, 2, 49},
        {"no fraction: a third", 10, 200, 0, 0, 0, 4, 2, 2, 196 * 0.333},
        {"fraction beyond 1000: a third", 10, 200, 1500, 0, 0, 4, 2, 2, 196 * 0.333},
        {"short thumbs grow to 24", 10, 200, 50, 500, 0, 4, 2 + 86, 2, 24},
        {"a short bar: the whole length", 10, 20, 100, 0, 0, 4, 2, 2, 16},
        {"thicker than the bar", 4, 200, 250, 0, bit::hover, 0, 2, 4, 49},
        {"horizontal", 200, 10, 500, 500, 0, 2 + 49, 4, 98, 2},
    };
    Ui u(4, 4);
    for (const auto& c : cases) {
        Element e = uitest::make(scroll_bar, 0, 0, c.w, c.h);
        // The fraction goes into the extent of the bar's own direction and the other one stays 0,
        // so a thumb measured along the wrong axis would show up as the fallback third.
        set_extent(&e, c.w > c.h ? c.fraction : 0, c.w > c.h ? 0 : c.fraction);
        set_value(&e, c.value);
        set_flags(&e, c.flags);
        double x, y, w, h;
        widget::scroll_thumb_geometry(&u.ctx, &e, &x, &y, &w, &h);
        EXPECT_NEAR(c.x, x, 1e-9) << c.name;
        EXPECT_NEAR(c.y, y, 1e-9) << c.name;
        EXPECT_NEAR(c.tw, w, 1e-9) << c.name;
        EXPECT_NEAR(c.th, h, 1e-9) << c.name;
    }
    Element e = uitest::make(scroll_bar, 0.4, 0, 10, 200);
    // With both extents at 0 the length falls back to a third, 196 * 0.333 = 65.268, which gives
    // the rectangle a fraction to round.
    set_extent(&e, 0, 0);
    rect::Rect r;
    widget::scroll_thumb_rect(&r, &u.ctx, &e);
    EXPECT_EQ(4, r.x);  // 4.4 rounds down
    EXPECT_EQ(65, r.h); // 65.268 rounds down
}

TEST(WidgetPaint, ScrollBarTrackOnlyUnderThePointer) {
    for (std::uint32_t flags : {0u, std::uint32_t(bit::hover), std::uint32_t(bit::pressed)}) {
        Ui u(20, 210);
        u.ground(palette::window_bg);
        Element e = uitest::make(scroll_bar, 5, 5, 10, 200);
        set_extent(&e, 0, 250);
        set_flags(&e, flags);
        widget::paint(&u.ctx, &e);
        // The thumb starts at y 5 + 2 = 7 and is 49 long, so it ends at 56. Row 150 is well below
        // it and can only show the track or the ground.
        EXPECT_EQ(u.role_px(flags ? palette::panel_bg : palette::window_bg), u.get(6, 150)) << flags;
        // Even the thin resting thumb, at x 5 + 4 = 9 and 2 wide, covers column 10, so one probe
        // serves all three states.
        EXPECT_EQ(u.role_px(flags == bit::pressed ? palette::text_primary : palette::text_secondary),
                  u.get(10, 30))
            << flags;
    }
}

// ---- box-like kinds ----

TEST(WidgetPaint, DropdownGetsAndKeepsABorderAndAChevron) {
    Ui u(200, 40);
    u.ground(palette::window_bg);
    Element e = uitest::make(dropdown, 0, 0, 200, 40);
    widget::paint(&u.ctx, &e);
    EXPECT_EQ(BORDER | flag::border_width, e.style.set_flags);
    EXPECT_EQ(u.role_px(palette::border), u.get(100, 0));
    // The chevron: 12 wide, 6 rows, its top row at (172, 17).
    EXPECT_EQ(u.role_px(palette::text_primary), u.get(172, 17));
    // The chevron narrows to its tip: five rows below the top row, at y 22, the ink is at x 172 +
    // 5 = 177. The next two probes find bare face beside the tip and below it.
    EXPECT_EQ(u.role_px(palette::text_primary), u.get(177, 22));
    EXPECT_EQ(u.role_px(palette::control_bg), u.get(172, 22));
    EXPECT_EQ(u.role_px(palette::control_bg), u.get(177, 23));
    set_disabled(&e, 1);
    // The second paint meets the border that the first one wrote into the style. Only the
    // chevron's colour has to change with the disabled state.
    widget::paint(&u.ctx, &e);
    EXPECT_EQ(u.role_px(palette::text_disabled), u.get(172, 17));
}

TEST(WidgetPaint, Tabs) {
    // The bar lies along the tab's bottom edge, so row 39 meets it and row 30 does not. Unselected
    // tabs expect the same colour in both, which means no bar. A disabled selected tab keeps its
    // face, and only the bar turns to the divider colour.
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint32_t face, bar; // the face above the bar, the bar
    } cases[] = {
        {"unselected: no face", 0, palette::window_bg, palette::window_bg},
        {"unselected, hovered", bit::hover, palette::control_hover, palette::control_hover},
        {"selected", bit::selected, palette::card_bg, palette::accent},
        {"selected, disabled", bit::selected | bit::disabled, palette::card_bg, palette::divider},
    };
    for (const auto& c : cases) {
        Ui u(100, 40);
        u.ground(palette::window_bg);
        Element e = uitest::make(tab, 0, 0, 100, 40);
        set_flags(&e, c.flags);
        widget::paint(&u.ctx, &e);
        EXPECT_EQ(u.role_px(c.face), u.get(50, 30)) << c.name;
        EXPECT_EQ(u.role_px(c.bar), u.get(50, 39)) << c.name;
        EXPECT_EQ(u.role_px(c.face), u.get(4, 39)) << c.name << ": the bar keeps a gap at the ends";
    }
    // The hover face is written as an override and kept.
    Element e = uitest::make(tab, 0, 0, 100, 40);
    Ui u(100, 40);
    // This tab is painted at rest, yet the hover override must already be in its style. The
    // resting background is an explicit no colour, which lets the ground show through.
    widget::paint(&u.ctx, &e);
    EXPECT_EQ(palette::ref_none(), e.style.background);
    const style::StyleState* hover = style::state_override(&e.style, state_hover);
    EXPECT_EQ(ref_role(palette::control_hover), hover->background);
    // The mask names background alone, so on hover the other properties still come from the base
    // style.
    EXPECT_EQ(style::mask::background, hover->mask);
}

TEST(WidgetPaint, BandCardSeparator) {
    Ui u(100, 60);
    u.ground(palette::window_bg);
    Element band = uitest::make(ruled_band, 0, 0, 100, 20);
    widget::paint(&u.ctx, &band);
    EXPECT_EQ(u.role_px(palette::panel_bg), u.get(50, 18));
    EXPECT_EQ(u.role_px(palette::divider), u.get(50, 19));
    // A rounded corner would let the ground through at column 0, so this probe shows that the rule
    // reaches the very edge.
    EXPECT_EQ(u.role_px(palette::divider), u.get(0, 19)) << "a square rule";
    Element sep = uitest::make(separator, 0, 30, 100, 1);
    widget::paint(&u.ctx, &sep);
    EXPECT_EQ(u.role_px(palette::divider), u.get(0, 30));
    // The card covers y 36 to 55, clear of the band and the separator on the same canvas. Row 57
    // is outside the box, so a change of colour there can only come from the shadow.
    Element c = uitest::make(card, 20, 36, 60, 20);
    widget::paint(&u.ctx, &c);
    EXPECT_EQ(u.role_px(palette::border), u.get(50, 36));
    EXPECT_EQ(u.role_px(palette::card_bg), u.get(50, 46));
    EXPECT_NE(u.role_px(palette::window_bg), u.get(50, 57)) << "the elevation shadow below";
}

TEST(WidgetPaint, ChipFrostedOnlyWhenEffectsAreOn) {
    for (std::int64_t level : {0, 1}) {
        Ui u(100, 60);
        u.ground(palette::window_bg);
        // The level is set before painting, because the painter chooses between the frosted and
        // the plain face when it paints.
        u.pal.metrics[palette::effects_level] = level;
        Element e = uitest::make(frosted_chip, 10, 10, 80, 30);
        widget::paint(&u.ctx, &e);
        if (level == 0) {
            EXPECT_EQ(u.role_px(palette::card_bg), u.get(50, 25)) << "a plain box";
        } else {
            EXPECT_NE(u.role_px(palette::card_bg), u.get(50, 25)) << "the frosted backdrop";
        }
        EXPECT_EQ(u.role_px(palette::border), u.get(50, 10)) << level;
        // A region far larger than the canvas is refused: the plain box.
        u.ground(palette::window_bg);
        // This chip spans x -150 to 249 and y -150 to 209. It covers the whole canvas, so the same
        // probe at (50, 25) lies well inside its face at both levels.
        Element big = uitest::make(frosted_chip, -150, -150, 400, 360);
        widget::paint(&u.ctx, &big);
        EXPECT_EQ(u.role_px(palette::card_bg), u.get(50, 25)) << level;
    }
}

TEST(WidgetPaint, BadgesAndTitledPanels) {
    // Tone 7 stands for a tone without a colour of its own. Its background falls back to that of
    // tone 0, but its text does not: in this table only tone 0 has text_primary, and every other
    // tone has on_accent.
    struct Case {
        std::int64_t tone;
        std::uint32_t face, text;
    } cases[] = {
        {0, palette::control_bg, palette::text_primary}, {1, palette::accent, palette::on_accent},
        {2, palette::danger, palette::on_accent},        {3, palette::warning, palette::on_accent},
        {4, palette::success, palette::on_accent},       {7, palette::control_bg, palette::on_accent}};
    for (const auto& c : cases) {
        EXPECT_EQ(ref_role(c.face), widget::badge_background(c.tone)) << c.tone;
        EXPECT_EQ(ref_role(c.text), widget::badge_text_colour(c.tone)) << c.tone;
        Ui u(60, 30);
        u.ground(palette::window_bg);
        Element e = uitest::make(badge, 0, 0, 60, 30);
        set_value(&e, c.tone);
        // The badge is focused on purpose, so that a focus mark would show on its top row if the
        // painter drew one.
        set_focused(&e, 1);
        widget::paint_any(&u.ctx, &e);
        EXPECT_EQ(u.role_px(c.face), u.get(30, 15)) << c.tone;
        EXPECT_EQ(u.role_px(c.face), u.get(30, 0)) << c.tone << ": no border and no focus mark";
    }
    Ui u(100, 60);
    u.ground(palette::window_bg);
    Element p = uitest::make(titled_panel, 10, 10, 80, 40);
    set_focused(&p, 1);
    widget::paint_any(&u.ctx, &p);
    EXPECT_EQ(u.role_px(palette::card_bg), u.get(50, 30));
    // The panel's top edge is at y 10. Row 11 would be face behind a 1-pixel border, so accent
    // there shows that the ring reaches further in than the border does.
    EXPECT_EQ(u.role_px(palette::accent), u.get(50, 11)) << "the focus ring over the border";
    EXPECT_EQ(8, p.style.radius);
}

} // namespace
