// The animation engine's arithmetic: nanoseconds per evaluation of each
// easing kind (over 1,000 times spread across 0..1, so that every branch
// of the Bezier solver and the spring is taken), per colour mix, and per
// look-up of a transition and an implicit value in full slot tables. No
// library here offers the same curves, so the figures stand alone.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "best_time.h"
#include "zel/draw/palette.h"
#include "zel/scene/anim.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"

namespace {

// Both the number of evaluations in one timed pass and the length of the input tables; the two
// must stay equal for the division in per_point to hold.
constexpr int POINTS = 1000;
// Results are stored in volatile variables because the optimiser could otherwise drop a loop whose
// sum nobody reads.
volatile double g_sink;
volatile std::uint32_t g_sink_colour;

// Turns the time of a whole pass into time per evaluation, so `fn` must do exactly POINTS of them.
// The loop and the final store are part of the figure.
double per_point(const std::function<void()>& fn) {
    return benchtime::best_ns(fn) / POINTS;
}

} // namespace

// Times the easings and colour mixes first, which need no context, then builds a context with an
// animator and fills its tables for the look-up figures.
int main() {
    std::vector<double> ts(POINTS);
    // Takes the middle of each of the 1,000 intervals, 0.0005 to 0.9995, so the exact ends 0 and 1
    // are never passed in.
    for (int i = 0; i < POINTS; ++i)
        ts[std::size_t(i)] = (i + 0.5) / POINTS;

    struct Kind {
        const char* name;
        anim::Easing e;
    };
    std::vector<Kind> kinds;
    // Initialises the easing before `make` runs, so each entry below sets only what differs from
    // the defaults; the empty one for linear measures the defaults themselves.
    auto add = [&](const char* name, auto make) {
        anim::Easing e;
        anim::easing_init(&e);
        make(&e);
        kinds.push_back({name, e});
    };
    add("linear", [](anim::Easing*) {});
    add("ease-in", [](anim::Easing* e) { anim::easing_preset(e, anim::ease_in); });
    add("ease-out", [](anim::Easing* e) { anim::easing_preset(e, anim::ease_out); });
    add("ease-in-out", [](anim::Easing* e) { anim::easing_preset(e, anim::ease_in_out); });
    add("implicit", [](anim::Easing* e) { anim::easing_implicit(e); });
    add("steps (4)", [](anim::Easing* e) {
        e->kind = anim::ease_steps;
        e->steps = 4;
    });
    // The three springs differ only in damping: the default here, then 20 and 40. Critical damping
    // is 2 * sqrt(stiffness * mass), so these labels depend on the other spring values easing_init
    // leaves.
    add("spring under-damped", [](anim::Easing* e) { e->kind = anim::ease_spring; });
    add("spring critical", [](anim::Easing* e) {
        e->kind = anim::ease_spring;
        e->damping = 20;
    });
    add("spring over-damped", [](anim::Easing* e) {
        e->kind = anim::ease_spring;
        e->damping = 40;
    });

    std::printf("%-24s %10s\n", "easing", "ns/eval");
    for (const Kind& k : kinds) {
        const double ns = per_point([&] {
            double s = 0;
            for (double t : ts)
                s += anim::ease(&k.e, t);
            g_sink = s;
        });
        std::printf("%-24s %10.1f\n", k.name, ns);
    }
    // Random curves: the solver's Newton steps, and its bisection where they fail.
    std::mt19937_64 rng(7);
    // Control points stay within 0..1; an x outside that range could make the curve double back in
    // time. The fixed seed gives each run of the same build the same curves.
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<anim::Easing> curves(POINTS);
    for (anim::Easing& c : curves)
        anim::easing_cubic(&c, anim::ease_in_out, unit(rng), unit(rng), unit(rng), unit(rng));
    std::printf("%-24s %10.1f\n", "random cubic", per_point([&] {
                    double s = 0;
                    // Pairs curve i with time i, so a pass solves 1,000 different curves once
                    // each, not one curve at 1,000 times.
                    for (int i = 0; i < POINTS; ++i)
                        s += anim::ease(&curves[std::size_t(i)], ts[std::size_t(i)]);
                    g_sink = s;
                }));

    std::printf("\n%-24s %10s\n", "colour mix", "ns/mix");
    std::printf("%-24s %10.1f\n", "premultiplied", per_point([&] {
                    std::uint32_t x = 0;
                    for (double t : ts)
                        x ^= anim::lerp_premul(0xFF0067C0, 0x80EEEEEE, t);
                    g_sink_colour = x;
                }));
    std::printf("%-24s %10.1f\n", "OKLab", per_point([&] {
                    std::uint32_t x = 0;
                    for (double t : ts)
                        x ^= anim::lerp_oklab(0xFF0067C0, 0x80EEEEEE, t);
                    g_sink_colour = x;
                }));

    // Full tables: every look-up walks them.
    palette::Palette pal{};
    palette::init(&pal, 0);
    uictx::UiContext ctx;
    uictx::init(&ctx, &pal, nullptr);
    auto animator = std::make_unique<anim::Animator>();
    const anim::Settings set = anim::default_settings();
    anim::setup(animator.get(), &set, &ctx, nullptr);
    std::vector<element::Element> es(anim::IMPLICIT_SLOTS);
    // Keys run from 1 and the rectangles sit side by side, so no two elements share an identity:
    // element 3 has key 4 and starts at x = 30.
    for (std::size_t i = 0; i < es.size(); ++i) {
        element::init(&es[i], element::button);
        element::set_rect(&es[i], double(i) * 10, 0, 10, 10);
        element::set_key(&es[i], std::uint32_t(i + 1));
    }
    // An untimed pass that introduces every element to the animator, so the measurements below
    // start with entries already made.
    for (element::Element& e : es) {
        uictx::prepaint(&ctx, &e);
        anim::value(&ctx, &e, 1, 150, 0);
    }
    std::printf("\n%-24s %10s\n", "Animator (full tables)", "ns/call");
    std::uint64_t now = 0;
    // Indexes `es` up to TRANSITION_SLOTS although it holds IMPLICIT_SLOTS elements, so the first
    // must not exceed the second. The clock moves on 1 ms per pass.
    std::printf("%-24s %10.1f\n", "transition hook", benchtime::best_ns([&] {
                                                         ctx.time_ms = ++now;
                                                         for (std::size_t i = 0; i < anim::TRANSITION_SLOTS;
                                                              ++i)
                                                             uictx::prepaint(&ctx, &es[i]);
                                                     }) / double(anim::TRANSITION_SLOTS));
    // The target `now & 1` flips between 0 and 1 on each pass (7 gives 1, 8 gives 0), so every
    // call meets a changed target and not a settled value.
    std::printf("%-24s %10.1f\n", "implicit value", benchtime::best_ns([&] {
                                                        ctx.time_ms = ++now;
                                                        double s = 0;
                                                        for (element::Element& e : es)
                                                            s += anim::value(&ctx, &e, 1, 150,
                                                                             double(now & 1));
                                                        g_sink = s;
                                                    }) / double(es.size()));
    // Runs while both objects still exist: `animator` was declared after `ctx` and is therefore
    // destroyed first.
    anim::detach(&ctx, nullptr);
    return 0;
}
