// The animation engine: easing curves against references computed apart
// from the code (a 60-digit bisection, a long-double bisection, a
// Runge-Kutta integration of the spring), colour mixing against Björn
// Ottosson's published OKLab values, and the Animator on a fake clock.
#include "zel/scene/anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "ui_fixture.h"
#include "zel/scene/runner.h"
#include "zel/scene/scene.h"

namespace {

using anim::Easing;

// The helper hands back a copy, taken through the returned pointer while the local is still alive,
// so callers can keep the curve.
Easing preset(std::int32_t kind) {
    Easing e;
    return *anim::easing_preset(&e, kind);
}
Easing implicit_curve() {
    Easing e;
    return *anim::easing_implicit(&e);
}

// ---- easing ----

// y at t = 0.25, 0.5, 0.75 of each curve by a 60-digit decimal bisection
// (Python's decimal module, 200 halvings), to 15 places; "ease" is the CSS
// keyword's curve (0.25, 0.1, 0.25, 1).
TEST(Easing, CubicCurvesMatchAHighPrecisionBisection) {
    // x1, y1, x2, y2 are the two inner control points; the end points are 0,0 and 1,1. The rows
    // for ease-in and ease-out mirror each other, which cross-checks the table: 1 -
    // 0.906535349281175 = 0.093464650718825.
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        double y[3];
    };
    const Case cases[] = {
        {"ease-out", 0, 0, 0.58, 1, {0.378138130825110, 0.684643187427461, 0.906535349281175}},
        {"ease-in", 0.42, 0, 1, 1, {0.093464650718825, 0.315356812572539, 0.621861869174890}},
        {"ease-in-out", 0.42, 0, 0.58, 1, {0.129161931047320, 0.5, 0.870838068952680}},
        {"implicit", 0, 0, 0, 1, {0.690550788976150, 0.889881574842310, 0.976445436670970}},
        {"css ease", 0.25, 0.1, 0.25, 1, {0.408510591355396, 0.802403387584857, 0.960458978348974}},
    };
    for (const Case& c : cases) {
        Easing e;
        anim::easing_cubic(&e, 9, c.x1, c.y1, c.x2, c.y2); // a kind beyond the named ones is a Bezier too
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.y[i], anim::ease(&e, 0.25 * (i + 1)), 1e-8) << c.name << " at " << 0.25 * (i + 1);
    }
    // The presets and the implicit curve are those curves.
    const double t = 0.25;
    const Easing out = preset(anim::ease_out), in = preset(anim::ease_in), in_out = preset(anim::ease_in_out);
    // Compared with the same table rows as above, so a preset whose control points differ from the
    // named curve shows up here even if the solver is right.
    EXPECT_NEAR(cases[0].y[0], anim::ease(&out, t), 1e-9);
    EXPECT_NEAR(cases[1].y[0], anim::ease(&in, t), 1e-9);
    EXPECT_NEAR(cases[2].y[0], anim::ease(&in_out, t), 1e-9);
    const Easing imp = implicit_curve();
    EXPECT_EQ(anim::ease_out, imp.kind);
    EXPECT_NEAR(cases[3].y[0], anim::ease(&imp, t), 1e-9);
    // An unknown number is read differently by the two builders: easing_cubic with kind 9 above
    // still gives a Bezier, while easing_preset with 7 falls back to linear and returns 0.3 for
    // 0.3 exactly.
    const Easing other = preset(7);
    EXPECT_EQ(anim::ease_linear, other.kind) << "an unknown preset is linear";
    EXPECT_EQ(0.3, anim::ease(&other, 0.3));
}

// One coordinate of a cubic Bezier from 0 to 1 at parameter s; the term of the start point is 0
// and drops out. The test below calls it with the x control values to find s for a time, then with
// the y values to read the curve there.
long double bezier_ld(long double a, long double b, long double s) {
    const long double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

TEST(Easing, RandomCurvesAgreeWithALongDoubleBisection) {
    // A fixed seed repeats the same number sequence on each run, so a failing curve can be
    // reproduced.
    std::mt19937_64 rng(20240611);
    // Control x values within 0..1 keep x from running backwards along the curve, so each time has
    // one y. The y values may leave that range, which gives curves that dip below 0 or overshoot
    // 1.
    std::uniform_real_distribution<double> unit(0.0, 1.0), wide(-0.5, 1.5);
    double worst = 0;
    for (int i = 0; i < 100000; ++i) {
        const double x1 = unit(rng), y1 = wide(rng), x2 = unit(rng), y2 = wide(rng), t = unit(rng);
        Easing e;
        anim::easing_cubic(&e, anim::ease_in_out, x1, y1, x2, y2);
        long double lo = 0, hi = 1;
        // Keeps the wanted parameter between lo and hi: if x at the middle is still below t, the
        // lower bound moves up, otherwise the upper one moves down. 70 halvings bring the bracket
        // to 2^-70 or to the limit of the type's precision, far below the 1e-7 allowed.
        for (int k = 0; k < 70; ++k) {
            const long double m = (lo + hi) / 2;
            (bezier_ld(x1, x2, m) < t ? lo : hi) = m;
        }
        const long double want = bezier_ld(y1, y2, (lo + hi) / 2);
        const double err = double(std::fabs(want - (long double)anim::ease(&e, t)));
        if (err > worst) worst = err;
        // ASSERT ends the test at the first curve that is off, so its inputs are printed once and
        // not up to 100000 times.
        ASSERT_LE(err, 1e-7) << x1 << " " << y1 << " " << x2 << " " << y2 << " at " << t;
    }
    // The error is turned into text first because RecordProperty takes a string or an int; as an
    // int, a value this small would be 0.
    char worst_text[32];
    std::snprintf(worst_text, sizeof worst_text, "%.3g", worst);
    RecordProperty("worst", worst_text);
}

TEST(Easing, EndsStepsAndOutOfRangeTimes) {
    // Entries 0 to 3 are presets; 4 and 5 are set up by hand because steps and springs are chosen
    // through the kind field after easing_init, which returns the record it was given.
    Easing kinds[6];
    for (std::int32_t k = 0; k < 4; ++k)
        anim::easing_preset(&kinds[k], k);
    anim::easing_init(&kinds[4])->kind = anim::ease_steps;
    kinds[4].steps = 4;
    anim::easing_init(&kinds[5])->kind = anim::ease_spring;
    for (const Easing& e : kinds) {
        EXPECT_EQ(0.0, anim::ease(&e, -0.5)) << e.kind;
        EXPECT_EQ(0.0, anim::ease(&e, 0)) << e.kind;
        // A spring is not forced to 1 at the end: with the default damping of 10 it stands at
        // about 1.0022 at time 1. What it must do is hold that value for later times, as times
        // beyond 1 are limited to 1.
        if (e.kind != anim::ease_spring) {
            EXPECT_EQ(1.0, anim::ease(&e, 2)) << e.kind;
            EXPECT_EQ(1.0, anim::ease(&e, 1)) << e.kind << ": a curve ends exactly at 1";
        } else {
            EXPECT_EQ(anim::ease(&e, 1), anim::ease(&e, 2));
        }
    }
    const Easing& st = kinds[4];
    // Steps round down: 0.3 * 4 = 1.2 gives 1 of 4 steps, 0.25, and 0.99 * 4 = 3.96 gives 3 of 4,
    // 0.75. The last step is reached at time 1 itself.
    EXPECT_EQ(0.25, anim::ease(&st, 0.3));
    EXPECT_EQ(0.75, anim::ease(&st, 0.99));
    EXPECT_EQ(1.0, anim::ease(&st, 1));
    Easing none = st;
    none.steps = 0; // read as one step
    EXPECT_EQ(0.0, anim::ease(&none, 0.99));
    EXPECT_EQ(1.0, anim::ease(&none, 1));
    // A flat start makes Newton give up; the bisection still finds it.
    EXPECT_NEAR(0.5, anim::bezier_solve(0.5, 0.5, anim::bezier(0.5, 0.5, 0.5)), 1e-12);
}

// The spring's closed form against its equation, m x'' + d x' + k x = k
// from rest at 0, integrated with classic Runge-Kutta steps.
double spring_rk4(double m, double k, double d, double t_end) {
    // The step count is fixed, so the step length follows t_end: for t_end = 1 it is 0.00005,
    // small enough for a fourth-order method to serve as a reference at 1e-9.
    const int n = 20000;
    const double h = t_end / n;
    double x = 0, v = 0;
    // The equation solved for x'': the pull towards 1 minus the damping, divided by the mass.
    auto acc = [&](double xx, double vv) { return (k * (1 - xx) - d * vv) / m; };
    for (int i = 0; i < n; ++i) {
        // Four slopes are sampled per step: at the start, twice in the middle, and at the end. All
        // of them are built on the old x and v, so neither may be advanced before the fourth is
        // known; the middle two then count double.
        const double k1x = v, k1v = acc(x, v);
        const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return x;
}

TEST(Easing, SpringsFollowTheirEquation) {
    struct Case {
        // The damping values lie on both sides of the critical one, 2 * sqrt(mass * stiffness) = 2
        // * sqrt(1 * 100) = 20, because the closed form differs between swinging, critical and
        // over-damped springs.
        double damping, t, about; // about: the value to four places
    };
    const Case cases[] = {
        {10, 0.1, 0.3403}, {10, 0.2, 0.8494}, {10, 0.3, 1.1244}, {10, 0.5, 1.0746},
        {10, 1, 1.0022},   {20, 0.1, 0.2642}, {20, 0.5, 0.9596}, {20, 1, 0.9995}, // critical
        {40, 0.1, 0.1777}, {40, 0.5, 0.7178}, {40, 1, 0.9261},                    // over-damped
    };
    for (const Case& c : cases) {
        Easing e;
        anim::easing_init(&e)->kind = anim::ease_spring;
        e.damping = c.damping;
        const double v = anim::ease(&e, c.t);
        // Mass 1 and stiffness 100 are passed by hand and have to equal the defaults easing_init
        // leaves in the record; only the damping is changed above. The table value is a second,
        // coarser check: 5e-5 is half a unit in its fourth place.
        EXPECT_NEAR(spring_rk4(1, 100, c.damping, c.t), v, 1e-9) << c.damping << " at " << c.t;
        EXPECT_NEAR(c.about, v, 5e-5) << c.damping << " at " << c.t;
    }
    Easing e;
    anim::easing_init(&e)->kind = anim::ease_spring;
    // 2 stands for "not yet past 1". It is above any sampled time, so only the first crossing is
    // stored, and a spring that never crosses fails the check below.
    double peak = 0, first_past_one = 2;
    for (int i = 0; i <= 10000; ++i) {
        const double v = anim::ease(&e, i / 10000.0);
        if (v > peak) peak = v;
        if (v > 1 && first_past_one > 1) first_past_one = i / 10000.0;
    }
    // The peak follows from the damping ratio 10 / 20 = 0.5: 1 + exp(-pi * 0.5 / sqrt(1 - 0.25))
    // is about 1.163.
    EXPECT_NEAR(1.163, peak, 1e-3) << "the defaults overshoot";
    EXPECT_LT(first_past_one, 0.3);
    // A mass or stiffness of 0 reads as 1.
    EXPECT_EQ(anim::spring_at(1, 1, 2, 0.5), anim::spring_at(0, -3, 2, 0.5));
}

// ---- colours ----

TEST(Colour, OklabMatchesThePublishedValues) {
    // White is L 1 with no hue; sRGB red is (0.627955, 0.224863, 0.125846).
    const anim::Triple w = anim::rgb_to_oklab(1, 1, 1);
    EXPECT_NEAR(1.0, w.x, 1e-5);
    EXPECT_NEAR(0.0, w.y, 1e-5);
    EXPECT_NEAR(0.0, w.z, 1e-5);
    const anim::Triple r = anim::rgb_to_oklab(1, 0, 0);
    EXPECT_NEAR(0.627955, r.x, 1e-5);
    EXPECT_NEAR(0.224863, r.y, 1e-5);
    EXPECT_NEAR(0.125846, r.z, 1e-5);
    // And back.
    const anim::Triple back = anim::oklab_to_rgb(r.x, r.y, r.z);
    // The way back starts from the computed triple, not from the six published digits, so the
    // bound can be tighter than the 1e-5 used above.
    EXPECT_NEAR(1.0, back.x, 1e-6);
    EXPECT_NEAR(0.0, back.y, 1e-6);
    EXPECT_NEAR(0.0, back.z, 1e-6);
    EXPECT_EQ(-2.0, anim::cbrt(-8.0));
    EXPECT_EQ(0.0, anim::cbrt(0.0));
    EXPECT_NEAR(0.5, anim::linear_to_srgb(anim::srgb_to_linear(0.5)), 1e-12);
}

TEST(Colour, MixingCases) {
    // An oklab of 0 means that the row makes no claim about that mix, and the loop skips it.
    struct Case {
        std::uint32_t c0, c1;
        double t;
        std::uint32_t premul, oklab;
    };
    // Black to white shows the difference between the mixes: premultiplied, half of 255 rounds to
    // 0x80; in OKLab, lightness 0.5 is 0.125 in linear light, about 0.389 in sRGB, which is 0x63.
    // In the third row blue is weighted by its alpha, then divided by the mixed alpha, so it stays
    // 0xFF at half opacity.
    const Case cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0.5, 0xFF808080, 0xFF636363},
        {0xFFFF0000, 0xFF0000FF, 0.5, 0xFF800080, 0xFF8C53A2},
        {0xFF0000FF, 0x00FF0000, 0.5, 0x800000FF, 0},         // a transparent end lends no colour
        {0x00123456, 0x00654321, 0.5, 0x00000000, 0},         // two transparent colours
        {0xFF102030, 0xFF405060, -1, 0xFF102030, 0xFF102030}, // t limited to 0..1
        {0xFF102030, 0xFF405060, 9, 0xFF405060, 0xFF405060},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.premul, anim::lerp_premul(c.c0, c.c1, c.t)) << std::hex << c.c0 << " " << c.c1;
        if (c.oklab != 0) {
            EXPECT_EQ(c.oklab, anim::lerp_oklab(c.c0, c.c1, c.t)) << std::hex << c.c0 << " " << c.c1;
        }
    }
    EXPECT_EQ(0x80u, anim::lerp_oklab(0xFF000000, 0x00000000, 0.5) >> 24) << "OKLab alpha is straight";
    // Channels outside 0..1 are limited before the conversion, and NaN becomes 0. Inside the range
    // the value is rounded: 0.002 * 255 = 0.51 gives the low byte 1 in the packed word below.
    EXPECT_EQ(0u, anim::to_byte(-3));
    EXPECT_EQ(255u, anim::to_byte(7));
    EXPECT_EQ(0u, anim::to_byte(std::nan("")));
    EXPECT_EQ(0x80FF0001u, anim::pack_argb(0.5, 1, 0, 0.002));
}

// ---- the Animator ----

constexpr std::uint32_t BUTTON = element::button;

// Gives each test an Animator of its own, attached to a small Ui whose clock the test sets by
// hand. A test that changes the settings calls start() again; that also empties the transition
// table, so earlier elements no longer hold slots.
class Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        a = std::make_unique<anim::Animator>();
        set = anim::default_settings();
        start();
    }
    // Runs before the members are destroyed, so the context is not left attached to an Animator
    // that is gone.
    void TearDown() override { anim::detach(&ui.ctx, nullptr); }
    void start() { anim::setup(a.get(), &set, &ui.ctx, nullptr); }
    // One paint of the element at a time: the hook, as the generic paint runs it.
    bool paint(element::Element* e, std::int64_t now) {
        ui.ctx.time_ms = std::uint64_t(now);
        return uictx::prepaint(&ui.ctx, e) != 0;
    }
    element::Element button(std::uint32_t key = 0) {
        element::Element e = uitest::make(BUTTON, 10, 10, 80, 30);
        element::set_key(&e, key);
        return e;
    }
    // The look the engine aims at for a state, where the tests pass 0 for rest, 1 for hover and 2
    // for pressed. It is read before the first paint, while the style is still the element's own.
    anim::Targets at(const element::Element& e, std::uint32_t state) {
        return anim::targets_for(&ui.ctx, &e, state);
    }
    static std::uint32_t bg(const element::Element& e) { return e.style.background; }
    static double ease_out(double t) {
        Easing c;
        return anim::ease(anim::easing_preset(&c, anim::ease_out), t);
    }
    // The expected background at eased progress p. The mix runs on the full words, and alpha is
    // masked off afterwards because backgrounds are compared as 24-bit values.
    static std::uint32_t mid(std::uint32_t from, std::uint32_t to, double p) {
        return anim::lerp_premul(from, to, p) & 0xFFFFFF;
    }

    uitest::Ui ui{4, 4};
    std::unique_ptr<anim::Animator> a;
    anim::Settings set{};
};

TEST_F(Engine, HoverMovesColourAndRadiusOverTheDurationAndLeavingReversesFromHalfWay) {
    element::Element e = button(7);
    const anim::Targets rest = at(e, 0), hover = at(e, 1);
    // Without these two differences the checks below could pass with nothing moving.
    ASSERT_NE(rest.colour, hover.colour);
    ASSERT_EQ(rest.radius + 2, hover.radius);
    const std::uint32_t c0 = rest.colour & 0xFFFFFF, c1 = hover.colour & 0xFFFFFF;

    // The first paint shows the state at once.
    EXPECT_FALSE(paint(&e, 1000));
    EXPECT_EQ(c0, bg(e));
    EXPECT_EQ(rest.radius, e.style.radius);
    EXPECT_EQ(255, e.style.opacity);

    element::set_hover(&e, 1);
    struct Step {
        std::int64_t ms;
        double p; // progress
    };
    // The default duration is 150 ms, so 1040 is 40 / 150 of the way, 1075 is half and 1150 is the
    // end. The paint at 1000 notices the hover and starts the run, hence progress 0.
    for (const Step& s :
         {Step{1000, 0}, Step{1040, ease_out(40 / 150.0)}, Step{1075, ease_out(0.5)}, Step{1150, 1}}) {
        EXPECT_TRUE(paint(&e, s.ms)) << s.ms;
        EXPECT_EQ(mid(rest.colour, hover.colour, s.p), bg(e)) << s.ms;
        // The radius is rounded to a whole number by adding 0.5 and cutting off: half-way in time
        // ease-out gives 0.6846, the radius grows by 1.369, and 1.869 is cut to 1.
        EXPECT_EQ(std::uint16_t(rest.radius + 2 * s.p + 0.5), e.style.radius) << s.ms;
    }
    EXPECT_EQ(c1, bg(e));
    EXPECT_FALSE(paint(&e, 1200)) << "at rest nothing moves";
    EXPECT_EQ(c1, bg(e));

    // Hover again and leave half-way: the way back starts where it was.
    element::set_hover(&e, 0);
    // The first paint starts the way back and the second, 150 ms later, ends it, so the hover at
    // 3000 begins from the full rest look.
    paint(&e, 2000);
    paint(&e, 2150);
    element::set_hover(&e, 1);
    paint(&e, 3000);
    paint(&e, 3075);
    const std::uint32_t half = bg(e);
    EXPECT_EQ(mid(rest.colour, hover.colour, ease_out(0.5)), half);
    element::set_hover(&e, 0);
    // Painted at the same millisecond as the frame before: the new run has no time behind it, so
    // the colour must be the one already on screen.
    EXPECT_TRUE(paint(&e, 3075));
    EXPECT_EQ(half, bg(e)) << "no jump back to the hover colour's start";
    paint(&e, 3150);
    // Two nested mixes: the inner one is the colour at the moment of leaving, the outer one takes
    // it half of a fresh 150 ms towards rest. The turn does not shorten the duration, so rest is
    // reached at 3225.
    EXPECT_EQ(mid(anim::lerp_premul(rest.colour, hover.colour, ease_out(0.5)), rest.colour, ease_out(0.5)),
              bg(e));
    paint(&e, 3225);
    EXPECT_EQ(c0, bg(e));
}

TEST_F(Engine, HeadStartOnlyFromRestAndStatesOfTheirOwnDuration) {
    set.head_start = 40;
    set.state_durations[element::state_pressed] = 300;
    start();
    element::Element e = button();
    const anim::Targets rest = at(e, 0), hover = at(e, 1), pressed = at(e, 2);
    paint(&e, 0);
    element::set_hover(&e, 1);
    EXPECT_TRUE(paint(&e, 500));
    EXPECT_EQ(mid(rest.colour, hover.colour, ease_out(40 / 150.0)), bg(e)) << "40 ms advanced from rest";
    // 60 ms have passed since 500, and the 40 ms head start still counts: 100 of 150 ms.
    paint(&e, 560); // interrupted while running: no head start
    const std::uint32_t now_colour = anim::lerp_premul(rest.colour, hover.colour, ease_out(100 / 150.0));
    element::set_pressed(&e, 1);
    EXPECT_TRUE(paint(&e, 560));
    EXPECT_EQ(now_colour & 0xFFFFFF, bg(e));
    // The new run began at 560 without a head start, so 150 ms of 300 have passed here and it ends
    // at 860.
    paint(&e, 710); // half of the pressed state's 300 ms
    EXPECT_EQ(mid(now_colour, pressed.colour, ease_out(0.5)), bg(e));
    paint(&e, 860);
    EXPECT_EQ(pressed.colour & 0xFFFFFF, bg(e));
}

TEST_F(Engine, DurationZeroSpringAndOklabSettings) {
    set.duration = 0; // counts as 1 ms
    set.oklab = true;
    start();
    element::Element e = button();
    const anim::Targets rest = at(e, 0), hover = at(e, 1);
    paint(&e, 0);
    element::set_hover(&e, 1);
    // With a duration of 1 ms the paint that starts the run still shows the old look and reports
    // movement; the one a millisecond later is already at the target.
    EXPECT_TRUE(paint(&e, 10));
    EXPECT_TRUE(paint(&e, 11));
    EXPECT_EQ(hover.colour & 0xFFFFFF, bg(e));

    // OKLab mixes palette words (red in the low byte) as the colours they show.
    set.duration = 100;
    // Resets the curve to the default of easing_init, which gives 0.5 at half time, so the colour
    // at 50 ms is the exact middle of the mix.
    anim::easing_init(&set.easing);
    start();
    element::Element f = button();
    style::with_background(&f.style, &f.style, palette::ref_rgb(0x0000FF)); // red as shown
    style::StyleState blue;
    style::state_init(&blue);
    style::state_with_background(&blue, &blue, palette::ref_rgb(0xFF0000));
    style::set_state_override(&f.style, element::state_hover, &blue);
    paint(&f, 0);
    element::set_hover(&f, 1);
    paint(&f, 0);
    paint(&f, 50);
    // This is the red to blue result of MixingCases, 0x8C53A2, with its red and blue bytes
    // swapped. Mixing the words without regard to their order would weigh the channels wrongly.
    EXPECT_EQ(0xA2538Cu, bg(f)) << "OKLab half-way from red to blue, in the palette's order";
    EXPECT_EQ(bg(f), style::background_for_state(&f.style, element::state_hover, 0))
        << "the painter sees the moving colour, not the state's own";
    paint(&f, 100);
    EXPECT_EQ(0xFF0000u, bg(f)) << "the state's own background is still the target";

    // A spring overshoots the hover radius and settles.
    set.duration = 200;
    set.oklab = false;
    anim::easing_init(&set.easing)->kind = anim::ease_spring;
    start();
    element::Element g = button();
    paint(&g, 0);
    element::set_hover(&g, 1);
    paint(&g, 0);
    paint(&g, 60); // t 0.3: past 1
    // The radius alone could not show the overshoot: spring progress 1.1244 adds 2.249, which
    // rounds to the same 2 as the target. So the progress in the slot is checked too; it is slot 0
    // because start() emptied the table.
    EXPECT_GT(a->transitions[0].progress, 1.1);
    EXPECT_EQ(std::uint16_t(rest.radius + 2 * anim::spring_at(1, 100, 10, 0.3) + 0.5), g.style.radius);
    paint(&g, 200);
    EXPECT_EQ(hover.radius, g.style.radius) << "settled";
}

TEST_F(Engine, SlotsFollowUserKeysAndProgramChangesBecomeTheBase) {
    element::Element e = button(5);
    const anim::Targets hover = at(e, 1);
    paint(&e, 0);
    element::set_hover(&e, 1);
    paint(&e, 0);
    paint(&e, 75);
    // A rebuild gives the node a fresh record (here: another one) with the
    // same key: the running transition goes on, without a jump.
    element::Element again = button(5);
    element::set_hover(&again, 1);
    const std::uint32_t before = bg(e);
    EXPECT_TRUE(paint(&again, 75 + 1)) << "still moving";
    EXPECT_EQ(1u, a->transition_count);
    // One more millisecond of 150 may change the low byte by 1 at most; a restarted run would show
    // the rest colour again.
    EXPECT_NEAR(double(before & 0xFF), double(bg(again) & 0xFF), 1.0);
    paint(&again, 200);
    EXPECT_EQ(hover.colour & 0xFFFFFF, bg(again));
    EXPECT_EQ(hover.radius, again.style.radius);

    // The program gives the animated element a background of its own: it
    // shows (moving there), and the radius does not drift.
    style::with_background(&again.style, &again.style, palette::ref_rgb(0x123456));
    // The new background differs from the one the engine last wrote, so it becomes the target of
    // another 150 ms run, from 300 to 450.
    EXPECT_TRUE(paint(&again, 300));
    paint(&again, 450);
    EXPECT_EQ(0x123456u, bg(again));
    // The engine writes its result into the same style it reads. If it took its own radius for one
    // set by the program, the hover's extra 2 would be added again on each change.
    EXPECT_EQ(hover.radius, again.style.radius);
    EXPECT_FALSE(paint(&again, 500));
    EXPECT_EQ(0x123456u, bg(again));

    // Without the mapping, records are their own keys.
    set.map = nullptr;
    start();
    // Both records carry key 5, yet each gets a slot once the mapping is off. The count is 2 and
    // not 3 because start() dropped the slot used before.
    element::Element one = button(5), two = button(5);
    paint(&one, 0);
    paint(&two, 0);
    EXPECT_EQ(2u, a->transition_count);
}

TEST_F(Engine, The33rdElementWaitsForASlotIdleOver2000Ms) {
    std::vector<element::Element> es(33);
    for (std::uint32_t i = 0; i < 33; ++i)
        es[i] = button(i + 1);
    // Fills all 32 slots at time 0, element i in slot i.
    for (std::uint32_t i = 0; i < 32; ++i)
        paint(&es[i], 0);
    element::Element& late = es[32];
    // A full copy of the style, so that memcmp notices a change to any field when the element is
    // painted without a slot.
    const style::Style fresh = late.style;
    paint(&late, 0);
    EXPECT_EQ(0, std::memcmp(&fresh, &late.style, sizeof fresh)) << "painted with its own style";
    for (std::uint32_t i = 0; i < 16; ++i)
        paint(&es[i], 1500); // the first 16 stay in use
    paint(&late, 2000);
    EXPECT_EQ(0, std::memcmp(&fresh, &late.style, sizeof fresh)) << "idle exactly 2000 ms is not enough";
    // The fake clock steps back here: slots 16 to 30 are last used at 1 and slot 31 at 0. At 2002
    // they have been idle for 2001 and 2002 ms, so all of them may be taken and the choice must
    // fall on the oldest.
    for (std::uint32_t i = 16; i < 31; ++i)
        paint(&es[i], 1); // idle too, but not as long as slot 31
    paint(&late, 2002);
    EXPECT_NE(0, std::memcmp(&fresh, &late.style, sizeof fresh));
    EXPECT_NE(0u, late.style.set_flags & style::flag::background);
    EXPECT_EQ(anim::map_user_key(nullptr, &late), a->transition_keys[31]) << "the slot idle longest";
    EXPECT_EQ(32u, a->transition_count);
    // Kinds without transitions are left alone.
    element::Element label = uitest::make(element::label, 0, 0, 10, 10);
    const style::Style own = label.style;
    EXPECT_FALSE(paint(&label, 3000));
    EXPECT_EQ(0, std::memcmp(&own, &label.style, sizeof own));
}

TEST_F(Engine, ImplicitValuesAndColours) {
    element::Element e = button(3);
    ui.ctx.time_ms = 1000;
    EXPECT_EQ(1.0, anim::value(&ui.ctx, &e, 1, 150, 1.0)) << "first sight: no animation";
    EXPECT_FALSE(anim::is_active(a.get()));
    // A new target starts a run at the current millisecond, so this call still returns the old
    // value, but the animator now counts as active.
    EXPECT_EQ(1.0, anim::value(&ui.ctx, &e, 1, 150, 0.0));
    EXPECT_TRUE(anim::is_active(a.get()));
    const Easing curve = implicit_curve();
    double last = 1;
    for (std::int64_t t = 1; t < 150; ++t) {
        ui.ctx.time_ms = std::uint64_t(1000 + t);
        // Clears the active flag, so is_active below tells only what this frame's value() call
        // found.
        anim::begin_frame(a.get());
        const double v = anim::value(&ui.ctx, &e, 1, 150, 0.0);
        const double eased = anim::ease(&curve, t / 150.0);
        // The target is kept back until the time is up: a curve that rounds to 1 early counts as
        // 0.999999, which is why the value stays at or above 0.000001 before 150 ms.
        EXPECT_DOUBLE_EQ(1 - (eased >= 1 ? 0.999999 : eased), v) << t;
        EXPECT_GE(v, 0.000001) << t;
        EXPECT_LE(v, last) << t;
        EXPECT_TRUE(anim::is_active(a.get())) << t;
        last = v;
    }
    // Unlike a transition, whose last paint still reports movement, an implicit value is already
    // inactive in the frame that reaches its target.
    for (std::int64_t t : {150, 151, 400}) {
        ui.ctx.time_ms = std::uint64_t(1000 + t);
        anim::begin_frame(a.get());
        EXPECT_EQ(0.0, anim::value(&ui.ctx, &e, 1, 150, 0.0)) << t;
        EXPECT_FALSE(anim::is_active(a.get())) << t << ": stopped running";
    }
    // Duration 0 jumps; another property of the element is a slot of its own.
    EXPECT_EQ(5.0, anim::value(&ui.ctx, &e, 2, 0, 5.0));
    EXPECT_EQ(-2.0, anim::value(&ui.ctx, &e, 2, 0, -2.0));
    EXPECT_EQ(0.0, anim::value(&ui.ctx, &e, 1, 150, 0.0));

    // Colours move premultiplied and end on the target word.
    ui.ctx.time_ms = 0;
    EXPECT_EQ(0xFF000000u, anim::colour(&ui.ctx, &e, 3, 0xFF000000, 100));
    EXPECT_EQ(0xFF000000u, anim::colour(&ui.ctx, &e, 3, 0x00FFFFFF, 100));
    ui.ctx.time_ms = 50;
    EXPECT_EQ(anim::lerp_premul(0xFF000000, 0x00FFFFFF, anim::ease(&curve, 0.5)),
              anim::colour(&ui.ctx, &e, 3, 0x00FFFFFF, 100));
    ui.ctx.time_ms = 100;
    // The end is the target word itself, not a mix: at alpha 0 a premultiplied mix has no colour
    // left and would give 0x00000000.
    EXPECT_EQ(0x00FFFFFFu, anim::colour(&ui.ctx, &e, 3, 0x00FFFFFF, 100));
}

TEST_F(Engine, TheImplicitTableReusesOnlyIdleSlots) {
    std::vector<element::Element> es(49);
    for (std::uint32_t i = 0; i < 49; ++i)
        es[i] = button(i + 1);
    ui.ctx.time_ms = 0;
    // 48 elements take the whole implicit table, so the 49th finds no slot, and none has been idle
    // long enough to be reused.
    for (std::uint32_t i = 0; i < 48; ++i)
        anim::value(&ui.ctx, &es[i], 1, 100, 1.0);
    anim::value(&ui.ctx, &es[48], 1, 100, 1.0);
    EXPECT_EQ(7.0, anim::value(&ui.ctx, &es[48], 1, 100, 7.0)) << "no slot: the target at once";
    ui.ctx.time_ms = 2001;
    // After 2001 ms the old slots may be reused. This call only takes one and stores 1.0 as the
    // start; the next one, at the same millisecond, sets out for 7.0 and so still returns 1.0.
    anim::value(&ui.ctx, &es[48], 1, 100, 1.0);
    EXPECT_EQ(1.0, anim::value(&ui.ctx, &es[48], 1, 100, 7.0)) << "a slot now: the value moves";
}

TEST(EngineAbsent, WithoutAnAnimatorEveryValueIsItsTarget) {
    uitest::Ui ui(4, 4);
    anim::Animator a;
    const anim::Settings set = anim::default_settings();
    anim::setup(&a, &set, nullptr, nullptr); // the engine is there, this context has none
    element::Element e = uitest::make(BUTTON, 0, 0, 10, 10);
    // The call must not reach the animator set up above, as that one is not attached to this
    // context; its paint_valid stays 0.
    anim::set_paint_rect(&ui.ctx, 0, 0, 10, 10);
    EXPECT_EQ(0u, a.paint_valid);
    EXPECT_EQ(0.5, anim::value(&ui.ctx, &e, 1, 150, 0.5));
    // A second, different target for the same property: with an animator attached this would
    // return 0.5 and start a run.
    EXPECT_EQ(0.25, anim::value(&ui.ctx, &e, 1, 150, 0.25));
    EXPECT_EQ(0x12345678u, anim::colour(&ui.ctx, &e, 2, 0x12345678, 150));
    const style::Style own = e.style;
    EXPECT_EQ(0, uictx::prepaint(&ui.ctx, &e));
    EXPECT_EQ(0, std::memcmp(&own, &e.style, sizeof own));
    EXPECT_EQ(0u, a.implicit_count);
    anim::detach(nullptr, nullptr);
}

// The runner starts the Animator's frame before a paint and takes what
// moved after it: the rectangles of running values, else the whole window.
TEST_F(Engine, DirtyRectanglesReachTheRunner) {
    scene::Scene s;
    scene::init(&s);
    runner::SceneRunner r;
    runner::init(&r, &s, &ui.ctx);
    anim::setup(a.get(), &set, &ui.ctx, &r);
    element::Element e = button(1), f = button(2);

    // One frame as the runner drives it. before_paint sets the clock and clears the flags, the
    // body paints, and frame_end collects what moved, so the checks on r.dirty come after the
    // call.
    auto paint_frame = [&](std::uint64_t now, auto body) {
        runner::before_paint(&r, now);
        EXPECT_EQ(now, ui.ctx.time_ms);
        EXPECT_FALSE(anim::is_active(a.get())) << "flags describe one frame";
        body();
        runner::frame_end(&r);
    };
    paint_frame(100, [&] {
        anim::set_paint_rect(&ui.ctx, 0, 0, 10, 10);
        anim::value(&ui.ctx, &e, 1, 100, 1.0);
        anim::clear_paint_rect(&ui.ctx);
    });
    EXPECT_FALSE(runner::wants_redraw(&r)) << "first sight moves nothing";
    paint_frame(200, [&] {
        anim::set_paint_rect(&ui.ctx, 0, 0, 10, 10);
        anim::value(&ui.ctx, &e, 1, 100, 0.0);
        anim::clear_paint_rect(&ui.ctx);
        // The arguments are two corners, not a corner and a size: 40 is the right edge, which the
        // check on x1[1] below relies on.
        anim::set_paint_rect(&ui.ctx, 30, 0, 40, 10);
        anim::value(&ui.ctx, &f, 1, 100, 1.0);
        anim::value(&ui.ctx, &f, 1, 100, 0.0);
        anim::clear_paint_rect(&ui.ctx);
    });
    EXPECT_TRUE(runner::wants_redraw(&r));
    ASSERT_FALSE(r.dirty.full);
    // The rectangles are kept in the order of the calls: the first starts at 0 and the second ends
    // at 40.
    ASSERT_EQ(2u, r.dirty.count);
    EXPECT_EQ(0.0, r.dirty.x0[0]);
    EXPECT_EQ(40.0, r.dirty.x1[1]);
    // A running value outside any paint area, or a transition, repaints all.
    paint_frame(250, [&] { anim::value(&ui.ctx, &e, 1, 100, 0.0); });
    EXPECT_TRUE(r.dirty.full);
    // The run that began at 200 has used its 100 ms, so this frame draws the target and asks for
    // no other.
    paint_frame(300, [&] { anim::value(&ui.ctx, &e, 1, 100, 0.0); });
    EXPECT_FALSE(runner::wants_redraw(&r)) << "ended in the frame before";
    element::Element g = button(3);
    paint_frame(400, [&] { uictx::prepaint(&ui.ctx, &g); });
    EXPECT_FALSE(runner::wants_redraw(&r));
    element::set_hover(&g, 1);
    paint_frame(410, [&] {
        // A paint area is set on purpose: it narrows the repaint for implicit values, but a
        // transition still marks the whole window.
        anim::set_paint_rect(&ui.ctx, 0, 0, 10, 10);
        uictx::prepaint(&ui.ctx, &g);
    });
    EXPECT_TRUE(runner::wants_redraw(&r));
    EXPECT_TRUE(r.dirty.full) << "a transition asks for the whole window";
    // Detaches from both sides while context and runner still exist; the runner's pointer to the
    // Animator must be null afterwards, before the scene is released.
    anim::detach(&ui.ctx, &r);
    EXPECT_EQ(nullptr, r.animator);
    scene::release(&s);
}

} // namespace
