// The list widget of a toolkit window against the least work that could
// put its pixels there: writing the list node's bytes once (memset). The
// list is 884 x 422 at scale 1 (a header and 14 rows of 28), six columns of
// fitted text with an icon column and progress bars, 10,000 rows from one
// text source, as a program shows a folder.
//  - paint, top / end: the list node's painter alone, scrolled to the first
//    rows and to the last (a text source is scanned from its start for
//    every cell, so the end costs the most);
//  - wheel step: one wheel event through the window's frame (the scroll
//    and the window's repaint), alternately down and up in the middle.
// ratio = memset time / our time (below 1: we do more than the bytes).
//
// Instructions come from callgrind over a fixed count of each (after one
// untimed paint of each, so the caches hold what a running list holds):
//     valgrind --tool=callgrind --collect-atstart=no bench_list --count
// the program then prints the paints and wheel steps counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "abi/wserver.h"
#include "compare.h"
#include "host/host.h"
#include "host/screen.h"
#include "wlib/event.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/list.h"
#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/scene.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr int SCREEN_W = 1920, SCREEN_H = 1080;
constexpr i64 WIN_W = 900, WIN_H = 560, LIST_W = 860, LIST_H = 2 + 28 + 14 * 28;
constexpr u64 ROWS = 10000, COLUMNS = 6, KEY = 70, MIDDLE_ROW = 5000;
// Paints at the top, at the end and wheel steps counted by --count.
constexpr int COUNTED = 20;
volatile std::uint32_t g_sink;

std::string g_text;
std::vector<u64> g_icons;
u64 g_node = zel::NONE;

void make_rows() {
    static const char* kinds[] = {"Text", "Picture", "Archive", "Sound", "Folder"};
    g_text = "Name\tKind\tSize\tModified\tOwner\tProgress\n";
    char line[160];
    for (u64 r = 0; r < ROWS; ++r) {
        std::snprintf(line, sizeof line,
                      "Document %05llu with a long name.txt\t%s\t%llu KB\t2026-%02llu-%02llu\tada\t\n",
                      static_cast<unsigned long long>(r), kinds[r % 5],
                      static_cast<unsigned long long>(r * 37 % 9000 + 1),
                      static_cast<unsigned long long>(r % 12 + 1),
                      static_cast<unsigned long long>(r % 28 + 1));
        g_text += line;
        g_icons.push_back(r % 5 == 4 ? 1ull << 63 | 0xE010 : 0x2B5FD0);
    }
}

bool set_up() {
    if (!host::install()) return false;
    host::screen::set_size(SCREEN_W, SCREEN_H);
    if (!zel::init_once()) return false;
    make_rows();
    if (!zel::open_layer_window(
            0, 0, WIN_W, WIN_H, "list", kabi::LAYER_TOP,
            {[](void*) { g_node = list::add_node(zel::content_root(), 0, LIST_W, LIST_H); }, nullptr}))
        return false;
    zel::ListTable& t = zel::live().lists;
    t.count = 1;
    t.key[0] = KEY;
    t.rows[0] = ROWS;
    t.columns[0] = COLUMNS;
    t.header[0] = 1;
    t.row_height[0] = 28;
    t.selected[0] = 3;
    t.fitted_text[0] = 1;
    t.hover_rows[0] = 1;
    t.right_aligned[0] = 1u << 2;
    t.icons[0] = g_icons.data();
    t.text_source[0] = g_text.c_str();
    list::set_progress(KEY, 5, 99, true);
    for (u64 r = 0; r < 64; ++r)
        list::set_row_progress(r, 0, r * 97 % 1002);
    zel::request_relayout();
    zel::run_window(0);
    return g_node != zel::NONE && zel::node_h(g_node) == LIST_H;
}

void paint_list() {
    list::paint(0, app::ui_context(), scene::element_at(zel::scene(), g_node), nullptr);
    g_sink = g_sink + zel::surface_pixels()[100 * WIN_W + 100];
}

void wheel_step() {
    static bool down = true;
    const i64 x = zel::node_x(g_node) + 100, y = zel::node_y(g_node) + 100;
    wlib::event_push(app::canvas_widget(), wlib::CE_WHEEL, u64(x) << 16 | u64(y),
                     u64(down ? -1 : 1) & 0xFFFF);
    down = !down;
    zel::run_window(0);
    g_sink = g_sink + zel::surface_pixels()[100 * WIN_W + 100];
}

// A step run COUNTED times, callgrind collecting only while it runs.
template <class Step> void counted(Step step) {
    for (int i = 0; i < COUNTED; ++i) {
        CALLGRIND_TOGGLE_COLLECT;
        step();
        CALLGRIND_TOGGLE_COLLECT;
    }
}

// COUNTED paints at the top, at the end and wheel steps.
int count_paints() {
    zel::ListTable& t = zel::live().lists;
    const u64 tops[2] = {0, ROWS - list::visible_rows(0, LIST_H)};
    for (const u64 top : tops) {
        t.top_row[0] = top;
        paint_list();
        counted(paint_list);
    }
    t.top_row[0] = MIDDLE_ROW;
    wheel_step();
    counted(wheel_step);
    std::printf("list paints %d wheel %d\n", 2 * COUNTED, COUNTED);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    if (!set_up()) {
        std::printf("bench_list: no window\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--count") == 0) return count_paints();
    zel::ListTable& t = zel::live().lists;
    // The column stretches the node across the window.
    const i64 w = zel::node_w(g_node), h = zel::node_h(g_node);
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    const auto memset_list = [bytes] {
        std::memset(zel::surface_pixels(), 0x5A, bytes);
        g_sink = g_sink + zel::surface_pixels()[bytes / 8];
    };
    std::printf("list %lldx%lld, %llu rows, %llu visible, %llu columns\n", static_cast<long long>(w),
                static_cast<long long>(h), static_cast<unsigned long long>(ROWS),
                static_cast<unsigned long long>(list::visible_rows(0, LIST_H)),
                static_cast<unsigned long long>(COLUMNS));
    benchcmp::Table table("List 884x422, 10,000 rows of 6 columns from a text source", {"list", "memset"});
    t.top_row[0] = 0;
    const std::vector<benchcmp::Series> top = benchcmp::compare({paint_list, memset_list});
    t.top_row[0] = ROWS - list::visible_rows(0, LIST_H);
    const std::vector<benchcmp::Series> end = benchcmp::compare({paint_list, memset_list});
    t.top_row[0] = MIDDLE_ROW;
    const std::vector<benchcmp::Series> wheel = benchcmp::compare({wheel_step, memset_list});
    table.row("paint, top", top);
    table.row("paint, end", end);
    table.row("wheel step", wheel);
    table.print();
    for (const auto& [name, s] :
         {std::pair{"paint, top", top}, std::pair{"paint, end", end}, std::pair{"wheel step", wheel}}) {
        const benchcmp::Figure r = benchcmp::ratio(s[0], s[1]);
        std::printf("%-11s ratio memset / list %.3g [%.3g..%.3g]\n", name, r.median, r.lo, r.hi);
    }
    return 0;
}
