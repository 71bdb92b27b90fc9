// The bridge and the frosted glass: a whole 1920 x 48 bar band of the
// window library's primitives through the bridge (and through the software
// painter), each as a ratio to writing the band's pixels once with memset;
// and the frost of a 240 x 80 card and an 800 x 600 panel, cold (a new
// context), with its rim field rebuilt (warm buffers), recomputed (caches
// warm, backdrop taken as changed) and reused (backdrop unchanged: one hash
// and one composite). Best of several runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "best_time.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/draw/bridge.h"
#include "zel/draw/canvas.h"
#include "zel/draw/effect_frost.h"

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

using benchtime::best_ns;

// ---- band -------------------------------------------------------------------

constexpr int BAND_W = 1920, BAND_H = 48;

u32 slot(int s) {
    return u32(theme::colour(s));
}

// What a bar band holds: background and top rule, start button with its
// shadow, search field, twelve task buttons with icons and running pills,
// separators, and the tray's pills, rings and bevel.
void band(const wlib::Bridge& b) {
    b.fill_panel_square(0, 0, BAND_W, BAND_H, slot(theme::TASKBAR_BG));
    b.hline(0, 0, BAND_W, slot(theme::BORDER));
    b.soft_shadow(8, 8, 32, 32, 8, 40, 3, slot(theme::SHADOW));
    b.fill_panel(8, 8, 32, 32, 8, slot(theme::ACCENT), 0, 0);
    b.framed_round_rect(52, 9, 220, 30, 15, 1, slot(theme::INPUT_BORDER), slot(theme::INPUT_BG));
    for (u64 i = 0; i < 12; ++i) {
        u64 x = 290 + i * 112;
        b.fill_panel(x, 6, 104, 36, 6, slot(i == 3 ? theme::BUTTON_PRESSED : theme::BUTTON_FACE),
                     slot(theme::BORDER), 1);
        b.fill_round_rect(x + 8, 14, 20, 20, 5, slot(theme::ACCENT));
        b.fill_panel(x + 42, 39, i == 3 ? 20 : 8, 3, 1, slot(theme::ACCENT), 0, 0);
    }
    b.vline(1640, 10, 28, slot(theme::BORDER));
    for (u64 i = 0; i < 6; ++i) {
        u64 x = 1656 + i * 36;
        b.fill_panel(x, 12, 24, 24, 12, slot(theme::BUTTON_FACE), 0, 0);
        b.stroke_round_rect(x, 12, 24, 24, 12, 2, slot(theme::ACCENT));
    }
    b.bevel(1876, 12, 12, 24, 0xFFFFFF, slot(theme::BORDER), false);
}

void band_section() {
    std::printf("\n== bar band %dx%d of primitives, against one memset of its pixels\n", BAND_W, BAND_H);
    host::screen::set_size(BAND_W, 1080);
    if (!screen::init(false) || screen::strip_rows() < BAND_H) {
        std::printf("no strip\n");
        return;
    }
    screen::set_strip_origin_row(0);
    screen::set_clip(0, 0, BAND_W, BAND_H);
    std::vector<u32> out(std::size_t(BAND_W) * BAND_H);
    const double memset_ns = best_ns([&] {
        std::memset(screen::strip_pixels(), 0x5A, out.size() * 4);
        benchmark::DoNotOptimize(screen::strip_pixels());
    });
    bridge::install();
    bridge::ensure_ready();
    const double bridge_ns = best_ns([] { band(wlib::bridge()); });
    wlib::set_bridge(nullptr);
    const double soft_ns = best_ns([] { band(wlib::bridge()); });
    const double px = double(BAND_W) * BAND_H;
    std::printf("%-34s %9.1f us  %7.3f ns/px\n", "memset of the band", memset_ns / 1e3, memset_ns / px);
    std::printf("%-34s %9.1f us  %7.3f ns/px   ratio %6.2f\n", "through the bridge", bridge_ns / 1e3,
                bridge_ns / px, bridge_ns / memset_ns);
    std::printf("%-34s %9.1f us  %7.3f ns/px   ratio %6.2f\n", "through the software painter", soft_ns / 1e3,
                soft_ns / px, soft_ns / memset_ns);
}

// ---- frost ------------------------------------------------------------------

void free_context(effect::FrostContext* c) {
    for (effect::ByteBuf* b : {&c->mask, &c->rim_colour, &c->offsets, &c->spans, &c->result, &c->band_a,
                               &c->band_b, &c->big_band, &c->column_sums, &c->row_lanes, &c->column_table})
        effect::bytebuf_free(b);
}

void frost_section() {
    std::printf("\n== frost over a busy 1280x800 backdrop (target and source apart)\n");
    constexpr int CW = 1280, CH = 800;
    canvas::Canvas source, target;
    canvas::clear_record(&source);
    canvas::clear_record(&target);
    if (!canvas::init(&source, CW, CH) || !canvas::init(&target, CW, CH)) return;
    std::mt19937 rng(7);
    auto* sp = reinterpret_cast<u32*>(source.pixels);
    for (int i = 0; i < CW * CH; ++i)
        sp[i] = rng() | 0xFF000000u;
    struct Size {
        int w, h;
    } sizes[] = {{240, 80}, {800, 600}};
    struct Look {
        const char* name;
        std::int64_t kind, level;
    } looks[] = {{"card (kind 0, level 2)", 0, 2}, {"refracting (kind 2, level 2)", 2, 2}};
    for (const Look& look : looks) {
        effect::FrostParams p = effect::frost_params(look.kind, look.level, false);
        for (const Size& s : sizes) {
            const double px = double(s.w) * s.h;
            effect::FrostContext c;
            auto run = [&](effect::FrostContext* ctx, std::uint64_t hint) {
                effect::frost_rect(ctx, &target, &source, 100, 60, s.w, s.h, 12, &p, hint);
            };
            // Cold: the first call on a new context (its buffers mapped and
            // first touched, the rim field built); freeing is not timed.
            double cold = 1e300;
            for (int i = 0; i < 12; ++i) {
                effect::frost_context_init(&c);
                auto t0 = std::chrono::steady_clock::now();
                run(&c, effect::FROST_HINT_COMPARE);
                auto t1 = std::chrono::steady_clock::now();
                cold = std::min(cold, std::chrono::duration<double, std::nano>(t1 - t0).count());
                free_context(&c);
            }
            effect::frost_context_init(&c);
            // The rim field built again on a context whose buffers are warm:
            // what cold costs beyond first touching fresh memory.
            const double rebuilt = best_ns([&] {
                c.rim_valid = 0;
                run(&c, 2);
            });
            const double recomputed = best_ns([&] { run(&c, 2); });
            const double reused = best_ns([&] { run(&c, effect::FROST_HINT_COMPARE); });
            free_context(&c);
            std::printf("%-29s %4dx%-4d cold %8.1f us  rim rebuilt %7.1f us  recomputed %7.1f us  "
                        "reused %6.1f us   ns/px %.2f / %.2f / %.2f / %.2f\n",
                        look.name, s.w, s.h, cold / 1e3, rebuilt / 1e3, recomputed / 1e3, reused / 1e3,
                        cold / px, rebuilt / px, recomputed / px, reused / px);
        }
    }
    canvas::free(&source);
    canvas::free(&target);
}

} // namespace

// With arguments, only the sections named (band, frost) run.
int main(int argc, char** argv) {
    if (benchtime::wanted(argc, argv, "band")) band_section();
    if (benchtime::wanted(argc, argv, "frost")) frost_section();
    return 0;
}
