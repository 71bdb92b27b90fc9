// What a blinking caret, a hover change and an idle frame cost in a large
// toolkit window, against a whole repaint of it: a 1600 x 900 window of
// cards, buttons and a text field, run frame by frame over 10 virtual
// seconds at 60 frames a second. Each phase prints its wall time and the
// FNV-1a hash of the window's bytes after every frame, so two builds that
// print the same hashes showed the same pixels frame by frame.
//
// Each phase also counts the frames that changed the window's bytes (for
// the full phase, every frame repaints though nothing changes). scripts/bench
// turns the counts into instructions per change and per whole repaint.
//
// Instruction counts come from callgrind, one phase at a time:
//     valgrind --tool=callgrind --collect-atstart=no bench_blink --phase=blink
// (phases: idle, blink, hover, full; without --phase all run, uncounted).
// --check repaints the window whole after every frame and reports pixels
// that differ; --rows=n sets the rows of cards (8).
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/host.h"
#include "host/screen.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/element.h"
#include "zel/scene/runner.h"
#include "zel/scene/scene.h"
#include "zel/scene/widget_input.h"

namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

constexpr u64 SCREEN_W = 1920, SCREEN_H = 1080, WIN_W = 1600, WIN_H = 900;
constexpr u64 CARDS_PER_ROW = 8;
u64 g_rows = 8; // --rows=n; with 12 the field lies below the window
constexpr u32 K_FIELD = 900, K_FIRST_BUTTON = 100;
constexpr std::int64_t FRAME_NS = 16'000'000; // about 60 frames a second
constexpr u64 RUN_FRAMES = 625;               // 10 virtual seconds
constexpr u64 FULL_PAINTS = 20;

const char* const TEXTS[] = {"Wi-Fi", "Bluetooth", "Battery 87%", "12:45", "Volume", "Night light"};

void build() {
    const u64 root = zel::content_root();
    zel::add_label(root, "Settings: every card below is a label and a button");
    for (u64 r = 0; r < g_rows; ++r) {
        const u64 row = zel::add_box(root);
        zel::set_gap(row, 6);
        for (u64 c = 0; c < CARDS_PER_ROW; ++c) {
            const u64 card = zel::add_panel(row);
            zel::set_padding(card, 6);
            zel::add_label(card, TEXTS[(r * CARDS_PER_ROW + c) % 6]);
            zel::add_button(card, "On", u32(K_FIRST_BUTTON + r * CARDS_PER_ROW + c));
        }
    }
    if (zel::field_by_key(K_FIELD) == zel::NONE) zel::set_field_text(K_FIELD, "The caret blinks after this");
    const u64 n = zel::add_button(zel::add_box(root), "", K_FIELD);
    scene::set_element_kind(zel::scene(), n, element::text_field);
    scene::set_painter(zel::scene(), n, 0, zel::paint_text_field, nullptr);
    zel::set_size(n, 420, 32);
    zel::live().field_node[zel::field_by_key(K_FIELD)] = n;
}

struct Hash {
    u64 h = 1469598103934665603ull;
    void bytes(const void* p, u64 n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (u64 i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
};

Hash g_frames;           // every frame's window bytes, in order
std::vector<u32> g_last; // the window after the previous frame
bool g_check = false;

// After a frame: a whole repaint must leave every byte as it was.
void check_against_full(const char* phase, u64 i) {
    const u64 n = app::width() * app::height();
    std::vector<u32> before(app::pixels(), app::pixels() + n);
    zel::request_repaint();
    (void)zel::run_window(0);
    u64 diff = 0, first = n, last = 0;
    for (u64 k = 0; k < n; ++k)
        if (before[k] != app::pixels()[k]) {
            ++diff;
            if (first == n) first = k;
            last = k;
        }
    if (diff)
        std::printf("%s frame %llu: %llu pixels differ, first (%llu, %llu) last (%llu, %llu)\n", phase,
                    static_cast<unsigned long long>(i), static_cast<unsigned long long>(diff),
                    static_cast<unsigned long long>(first % app::width()),
                    static_cast<unsigned long long>(first / app::width()),
                    static_cast<unsigned long long>(last % app::width()),
                    static_cast<unsigned long long>(last / app::width()));
}

void frame() {
    host::clock::advance_ns(FRAME_NS);
    (void)zel::run_window(0);
}

void hash_window() {
    g_frames.bytes(app::pixels(), app::width() * app::height() * 4);
}

struct Phase {
    const char* name;
    void (*set_up)();
    void (*step)(u64 i);
    u64 frames;
};

void focus_field() {
    widget::set_focus(&zel::live().runner.controller, zel::find_node(K_FIELD));
    zel::request_repaint();
    frame();
}
void unfocus() {
    widget::set_focus(&zel::live().runner.controller, widget::NO_ELEMENT);
    zel::request_repaint();
    frame();
}
void plain_frame(u64) {
    frame();
}
// The pointer moves between two buttons every 8th frame.
void hover_step(u64 i) {
    if (i % 8 == 0) {
        const u64 n = zel::find_node(u32(K_FIRST_BUTTON + (i / 8) % 2 * 9));
        const double x = double(zel::node_x(n) + 4), y = double(zel::node_y(n) + 4);
        (void)runner::apply_flags(&zel::live().runner,
                                  widget::pointer_move(&zel::live().runner.controller, x, y));
    }
    frame();
}
void full_step(u64) {
    zel::request_repaint();
    frame();
}

const Phase PHASES[] = {
    {"idle", unfocus, plain_frame, RUN_FRAMES},
    {"blink", focus_field, plain_frame, RUN_FRAMES},
    {"hover", unfocus, hover_step, RUN_FRAMES},
    {"full", unfocus, full_step, FULL_PAINTS},
};

} // namespace

int main(int argc, char** argv) {
    std::string only;
    bool hashing = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--phase=", 8) == 0) only = argv[i] + 8;
        if (std::strcmp(argv[i], "--no-hash") == 0) hashing = false;
        if (std::strcmp(argv[i], "--check") == 0) g_check = true;
        if (std::strncmp(argv[i], "--rows=", 7) == 0) g_rows = std::strtoull(argv[i] + 7, nullptr, 10);
    }
    if (!host::install()) return 1;
    host::screen::set_size(SCREEN_W, SCREEN_H);
    if (!zel::init_once()) return 1;
    static zel::SceneBuilder builder{[](void*) { build(); }, nullptr};
    if (!zel::open_layer_window(100, 60, WIN_W, WIN_H, "blink", 2, builder)) {
        std::printf("bench_blink: no window\n");
        return 1;
    }
    frame();
    frame();
    std::printf("caret blinking %s\n", wlib::caret_blink_enabled() ? "on" : "off");
    std::printf("%-6s %8s %8s %12s   %s\n", "phase", "frames", "changed", "wall us",
                "hash of the window after every frame");
    for (const Phase& p : PHASES) {
        if (!only.empty() && only != p.name) continue;
        p.set_up();
        g_frames = Hash{};
        const u64 n = app::width() * app::height();
        g_last.assign(app::pixels(), app::pixels() + n);
        u64 changed = 0;
        const auto t0 = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        for (u64 i = 0; i < p.frames; ++i) {
            p.step(i);
            if (g_check) check_against_full(p.name, i);
            CALLGRIND_TOGGLE_COLLECT;
            if (std::memcmp(g_last.data(), app::pixels(), n * sizeof(u32)) != 0) {
                ++changed;
                std::memcpy(g_last.data(), app::pixels(), n * sizeof(u32));
            }
            if (hashing) hash_window();
            CALLGRIND_TOGGLE_COLLECT;
        }
        CALLGRIND_TOGGLE_COLLECT;
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-6s %8llu %8llu %12.0f   %016llx\n", p.name, static_cast<unsigned long long>(p.frames),
                    static_cast<unsigned long long>(changed), us,
                    static_cast<unsigned long long>(g_frames.h));
    }
    return 0;
}
