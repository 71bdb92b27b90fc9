// The bridge and the frosted glass, through the shared side-by-side harness
// (ratio = peer time / our time, above 1 we are faster): a whole 1920 x 48
// bar band of the window library's primitives through the bridge, beside
// the window library's own software painter drawing the same band and one
// memset writing the band's pixels (the floor); and the frost of a 240 x 80
// card and an 800 x 600 panel, cold (a new context), with its rim field
// rebuilt (warm buffers), recomputed (caches warm, backdrop taken as
// changed) and reused (backdrop unchanged: one hash and one composite),
// each beside a memory copy of the frosted rectangle's pixels.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "best_time.h"
#include "compare.h"
#include "host/host.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/app/bridge.h"
#include "zel/draw/canvas.h"
#include "zel/draw/effect_frost.h"

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

volatile u32 g_sink;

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
    // The screen is the stand-in's: its call handlers first, as a program's
    // start installs them.
    if (!host::install()) return;
    host::screen::set_size(BAND_W, 1080);
    if (!screen::init(false) || screen::strip_rows() < BAND_H) {
        std::printf("no strip\n");
        return;
    }
    screen::set_strip_origin_row(0);
    screen::set_clip(0, 0, BAND_W, BAND_H);
    const std::size_t bytes = std::size_t(BAND_W) * BAND_H * 4;
    auto memset_band = [bytes] {
        std::memset(screen::strip_pixels(), 0x5A, bytes);
        g_sink = g_sink + screen::strip_pixels()[bytes / 2];
    };
    bridge::install();
    bridge::ensure_ready();
    // The window library keeps one table: each side installs its own.
    static const wlib::Bridge toolkit = wlib::bridge();
    benchcmp::Table t("Bar band 1920x48 of primitives", {"through the bridge", "software painter", "memset"});
    t.row("whole band", benchcmp::compare({[] {
                                               wlib::set_bridge(&toolkit);
                                               band(wlib::bridge());
                                           },
                                           [] {
                                               wlib::set_bridge(nullptr);
                                               band(wlib::bridge());
                                           },
                                           memset_band}));
    wlib::set_bridge(nullptr);
    t.print();
}

// ---- frost ------------------------------------------------------------------

void free_context(effect::FrostContext* c) {
    for (effect::ByteBuf* b : {&c->mask, &c->rim_colour, &c->offsets, &c->spans, &c->result, &c->band_a,
                               &c->band_b, &c->big_band, &c->column_sums, &c->row_lanes, &c->column_table})
        effect::bytebuf_free(b);
}

void frost_section() {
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
    } looks[] = {{"card", 0, 2}, {"refracting", 2, 2}};
    benchcmp::Table t("Frost over a busy 1280x800 backdrop (target and source apart)",
                      {"ours", "memory copy"});
    for (const Look& look : looks) {
        effect::FrostParams p = effect::frost_params(look.kind, look.level, false);
        for (const Size& s : sizes) {
            effect::FrostContext c;
            auto run = [&](effect::FrostContext* ctx, std::uint64_t hint) {
                effect::frost_rect(ctx, &target, &source, 100, 60, s.w, s.h, 12, &p, hint);
            };
            // The rectangle's pixels copied row by row: the least any frost
            // of it must do.
            auto copy = [&] {
                for (int y = 0; y < s.h; ++y)
                    std::memcpy(target.pixels + (std::size_t(60 + y) * CW + 100) * 4,
                                source.pixels + (std::size_t(60 + y) * CW + 100) * 4, std::size_t(s.w) * 4);
                g_sink = g_sink + target.pixels[(std::size_t(60) * CW + 100) * 4];
            };
            char label[96];
            auto name = [&](const char* phase) {
                std::snprintf(label, sizeof label, "%s %dx%d, %s", look.name, s.w, s.h, phase);
                return std::string(label);
            };
            // Cold: the first call on a new context (its buffers mapped and
            // first touched, the rim field built); freeing is not timed.
            bool live = false;
            const int reps = benchcmp::quick() ? 1 : 7;
            t.row(name("cold"),
                  benchcmp::compare_prepared({[&] {
                                                  if (live) free_context(&c);
                                                  effect::frost_context_init(&c);
                                                  live = true;
                                              },
                                              [] {}},
                                             {[&] { run(&c, effect::FROST_HINT_COMPARE); }, copy}, reps));
            if (live) free_context(&c);
            effect::frost_context_init(&c);
            // The rim field built again on a context whose buffers are warm:
            // what cold costs beyond first touching fresh memory.
            t.row(name("rim rebuilt"), benchcmp::compare({[&] {
                                                              c.rim_valid = 0;
                                                              run(&c, 2);
                                                          },
                                                          copy}));
            t.row(name("recomputed"), benchcmp::compare({[&] { run(&c, 2); }, copy}));
            t.row(name("reused"), benchcmp::compare({[&] { run(&c, effect::FROST_HINT_COMPARE); }, copy}));
            free_context(&c);
        }
    }
    t.print();
    canvas::free(&source);
    canvas::free(&target);
}

} // namespace

// With arguments, only the sections named (band, frost) run.
int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    if (benchtime::wanted(argc, argv, "band")) band_section();
    if (benchtime::wanted(argc, argv, "frost")) frost_section();
    return 0;
}
