// Hashes what the list widget paints and the cell texts it reads, so that
// speed work on the text source can show old == new: run it from the old
// and the new code and compare the line it prints.
//   - lists from a fixed seed: text sources of up to 3,000 lines with 0 to
//     8 cells a line (empty cells and lines, cells past the 198-byte cut,
//     UTF-8 and stray bytes, with or without a last newline), 1 to 6
//     columns, header or not, headerless text or not, fitted text or
//     labels, two-line rows, and row counts below and beyond the lines;
//   - each list painted at scroll positions from the top to past the end,
//     going down and back up, every pixel of the window hashed;
//   - cell texts asked in random order (header titles included).
// Every picture starts from empty text caches.
// Usage: list_hash [--large] [root]   (--large: four times the lists; root:
// a system root with fonts in lib/, so that the texts are drawn)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "abi/wserver.h"
#include "hash_corpus.h"
#include "host/host.h"
#include "host/screen.h"
#include "runtime/lx.h"
#include "zel/app/app.h"
#include "zel/app/list.h"
#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/scene.h"
#include "zel/text/textcache.h"

namespace {

using hashcorpus::Hash;
using hashcorpus::Rng;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr int SCREEN_W = 1920, SCREEN_H = 1080;
constexpr i64 WIN_W = 900, WIN_H = 560, LIST_W = 860, LIST_H = 2 + 28 + 14 * 28;
constexpr u64 KEY = 70, LISTS = 60, POSITIONS = 12, QUERIES = 400;

u64 g_node = zel::NONE;

// One cell: words of ASCII, two- and three-byte characters, now and then
// a stray continuation byte, a carriage return or a very long run.
std::string cell(Rng& rng) {
    static const char* pieces[] = {"a",  "Doc", "42", " ",          "\xC3\xA9", "\xE2\x82\xAC", "\x80",
                                   "\r", "_",   "KB", "ab\xC3\xA9", "2026-",    "x y z"};
    std::string s;
    const u64 n = rng.below(8) == 0 ? 0 : rng.below(12) == 0 ? 120 : rng.below(10);
    for (u64 i = 0; i < n; ++i)
        s += pieces[rng.below(sizeof pieces / sizeof *pieces)];
    return s;
}

std::string source(Rng& rng, u64 lines) {
    std::string t;
    for (u64 l = 0; l < lines; ++l) {
        const u64 cells = rng.below(9);
        for (u64 c = 0; c < cells; ++c) {
            if (c) t += '\t';
            t += cell(rng);
        }
        if (l + 1 < lines || rng.below(2)) t += '\n';
    }
    return t;
}

bool set_up() {
    if (!host::install()) return false;
    host::screen::set_size(SCREEN_W, SCREEN_H);
    if (!zel::init_once()) return false;
    if (!zel::open_layer_window(
            0, 0, WIN_W, WIN_H, "list", kabi::LAYER_TOP,
            {[](void*) { g_node = list::add_node(zel::content_root(), 0, LIST_W, LIST_H); }, nullptr}))
        return false;
    zel::ListTable& t = zel::live().lists;
    t.count = 1;
    t.key[0] = KEY;
    t.rows[0] = 1;
    zel::request_relayout();
    zel::run_window(0);
    return g_node != zel::NONE;
}

void paint(Hash& h) {
    std::uint32_t* px = zel::surface_pixels();
    std::memset(px, 0, std::size_t(WIN_W) * WIN_H * 4);
    // Each picture on fresh text caches, as a program's first paint has
    // them: what the caches keep from earlier pictures can change a later
    // picture's pixels, and the hash is of the painting, not of that history.
    textcache::reset();
    list::paint(0, app::ui_context(), scene::element_at(zel::scene(), g_node), nullptr);
    h.bytes(px, std::size_t(WIN_W) * WIN_H * 4);
    ++h.items;
}

} // namespace

int main(int argc, char** argv) {
    bool large = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0)
            large = true;
        else
            lx::set_root(argv[i]);
    }
    if (!set_up()) {
        std::printf("list_hash: no window\n");
        return 1;
    }
    Hash pixels, texts;
    pixels.wide = true;
    Rng rng{0x1157};
    zel::ListTable& t = zel::live().lists;
    const u64 lists = large ? 4 * LISTS : LISTS;
    for (u64 k = 0; k < lists; ++k) {
        const u64 lines = rng.below(4) == 0 ? rng.below(8) : rng.below(3000);
        const std::string text = source(rng, lines);
        t.text_source[0] = text.c_str();
        t.columns[0] = 1 + rng.below(6);
        t.header[0] = rng.below(2);
        t.headerless_text[0] = rng.below(2);
        t.fitted_text[0] = rng.below(3) != 0;
        t.two_line[0] = rng.below(5) == 0;
        t.row_height[0] = t.two_line[0] ? 56 : 28;
        t.rows[0] = lines + rng.below(20) - (lines > 10 ? 10 : 0);
        const u64 rows = t.rows[0];
        t.selected[0] = rng.below(std::uint32_t(rows + 1));
        for (u64 c = 0; c < zel::LIST_COLUMNS; ++c)
            t.column_width[0][c] = 0;
        const u64 visible = list::visible_rows(0, LIST_H);
        const u64 last = t.rows[0] > visible ? t.rows[0] - visible : 0;
        for (u64 p = 0; p < POSITIONS; ++p) {
            // Down from the top to the end, then back up, then anywhere.
            const u64 top = p < 5   ? last * p / 4
                            : p < 8 ? last * (8 - p) / 4
                                    : rng.below(std::uint32_t(last + 3));
            t.top_row[0] = top;
            paint(pixels);
        }
        for (u64 q = 0; q < QUERIES; ++q) {
            const u64 row = rng.below(16) == 0 ? zel::NONE : rng.below(std::uint32_t(lines + 3));
            const char* s = list::cell_text(0, row, rng.below(8));
            texts.piece(s, std::strlen(s));
        }
        t.text_source[0] = nullptr;
    }
    std::printf("list paint %016llx over %llu pictures; cell texts %016llx over %llu cells\n",
                static_cast<unsigned long long>(pixels.h), static_cast<unsigned long long>(pixels.items),
                static_cast<unsigned long long>(texts.h), static_cast<unsigned long long>(texts.items));
    return 0;
}
