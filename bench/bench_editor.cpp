// The editor's document core on a full document: a text of about 1 MB in
// 9,999 lines (the most a document holds) is set, takes one insert in its
// middle line, an undo snapshot, is flattened, copied whole and scrolled to
// its end. The peer is a plain vector of strings doing the same edits by the
// same rules (a snapshot ring of 16 strings, a copy gathered into 64 KB):
// time per step and for the whole sequence, and the resident memory the whole sequence leaves behind,
// measured in a fresh child process per round. Then one full paint of the
// editor view of that text (gutter, current line, a selection, tokens,
// caret, both scroll bars) beside its peer: the same visible lines drawn as
// plain text, one text call per line, which is what the view stands on.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compare.h"
#include "sys/screen.h"
#include "wlib/lib.h"
#include "wlib/wlib.h"
#include "zel/app/editor.h"
#include "zel/app/editor_doc.h"
#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/uictx.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"

namespace {

using u64 = std::uint64_t;
constexpr u64 D = editor::VIEW_DOC;
constexpr u64 LINES = editor::MAX_LINES;
constexpr u64 TEXT_BYTES = 1 << 20;
constexpr u64 MIDDLE = LINES / 2, MIDDLE_COL = 40;
constexpr u64 VISIBLE_ROWS = 40, VISIBLE_COLS = 100;
const std::string TYPED = "inserted(words, here);";

// About 1 MB of program-like lines, 9,999 of them, of varied lengths.
std::string make_text() {
    std::mt19937 rng(5);
    const char* words[] = {"let", "value", "=", "count", "+", "1;", "if", "(ready)", "{", "}", "return", "x"};
    const u64 per_line = TEXT_BYTES / LINES - 1;
    std::string t;
    for (u64 i = 0; i < LINES; ++i) {
        const u64 want = per_line / 2 + rng() % per_line;
        std::string l(i % 4 * 4, ' ');
        while (l.size() < want)
            l += std::string(words[rng() % 12]) + " ";
        t += l.substr(0, want);
        if (i + 1 < LINES) t += "\n";
    }
    return t;
}

// The peer: the same edits on a vector of strings.
struct Oracle {
    std::vector<std::string> lines;
    std::vector<std::string> undo = std::vector<std::string>(editor::UNDO_SLOTS);
    u64 undo_pos = 0, caret_line = 0, caret_col = 0, first_line = 0;
    std::string gather, flat;

    void set_text(const std::string& t) {
        lines.clear();
        std::size_t seg = 0;
        for (std::size_t i = 0; i <= t.size(); ++i) {
            if (i < t.size() && t[i] != '\n') continue;
            if (lines.size() == LINES) break;
            std::size_t n = i - seg;
            if (n && t[seg + n - 1] == '\r') --n;
            lines.emplace_back(t, seg, n);
            seg = i + 1;
        }
        caret_line = caret_col = first_line = 0;
    }
    void insert(const std::string& s) {
        lines[caret_line].insert(caret_col, s);
        caret_col += s.size();
    }
    // Into a string kept between calls, as the snapshot slots are.
    void flatten(std::string& out) const {
        u64 size = 0;
        for (const std::string& l : lines)
            size += l.size() + 1;
        out.clear();
        out.reserve(size);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i) out += '\n';
            out += lines[i];
        }
    }
    void undo_push() {
        if (undo_pos == undo.size()) {
            std::rotate(undo.begin(), undo.begin() + 1, undo.end());
            --undo_pos;
        }
        flatten(undo[undo_pos++]);
    }
    void copy_all() {
        gather.clear();
        gather.reserve(editor::GATHER_BYTES);
        for (std::size_t i = 0; i < lines.size() && gather.size() < editor::GATHER_BYTES; ++i) {
            gather.append(lines[i], 0, editor::GATHER_BYTES - gather.size());
            if (i + 1 < lines.size() && gather.size() < editor::GATHER_BYTES) gather += '\n';
        }
        wlib::clipboard_write(gather.data(), gather.size());
    }
    void scroll_to_end() {
        caret_line = lines.size() - 1;
        caret_col = lines.back().size();
        first_line = std::max<u64>(first_line, caret_line + 1 - std::min<u64>(VISIBLE_ROWS, caret_line + 1));
    }
};

void ours_set(const std::string& t) {
    editor::set_text(D, t.data(), t.size());
}
void ours_insert() {
    editor::doc_set(D, editor::W_CARET_LINE, MIDDLE);
    editor::doc_set(D, editor::W_CARET_COL, MIDDLE_COL);
    editor::collapse_selection(D);
    editor::insert_text(D, TYPED.data(), TYPED.size());
}
void ours_copy_all() {
    editor::doc_set(D, editor::W_ANCHOR_LINE, 0);
    editor::doc_set(D, editor::W_ANCHOR_COL, 0);
    const u64 last = editor::doc_get(D, editor::W_LINE_COUNT) - 1;
    editor::doc_set(D, editor::W_CARET_LINE, last);
    editor::doc_set(D, editor::W_CARET_COL, editor::line_get(D, last, editor::L_LENGTH));
    editor::copy(D);
}
void ours_scroll_to_end() {
    const u64 last = editor::doc_get(D, editor::W_LINE_COUNT) - 1;
    editor::doc_set(D, editor::W_CARET_LINE, last);
    editor::doc_set(D, editor::W_CARET_COL, editor::line_get(D, last, editor::L_LENGTH));
    editor::collapse_selection(D);
    editor::scroll_to_caret(D);
}

// Our flattened text, in a buffer kept between calls.
std::string g_flat;
void ours_flatten() {
    g_flat.resize(editor::text_size(D));
    g_flat.resize(editor::flatten(D, g_flat.data(), g_flat.size()));
}

// Every buffer released, the view's size set again.
void fresh_document() {
    editor::reset();
    editor::doc_set(D, editor::W_VISIBLE_ROWS, VISIBLE_ROWS);
    editor::doc_set(D, editor::W_VISIBLE_COLS, VISIBLE_COLS);
}

// The whole sequence once, for one side.
void sequence(bool ours, const std::string& text, Oracle& o) {
    if (ours) {
        ours_set(text);
        ours_insert();
        editor::undo_push(D);
        ours_flatten();
        ours_copy_all();
        ours_scroll_to_end();
    } else {
        o.set_text(text);
        o.caret_line = MIDDLE, o.caret_col = MIDDLE_COL;
        o.insert(TYPED);
        o.undo_push();
        o.flatten(o.flat);
        o.copy_all();
        o.scroll_to_end();
    }
}

u64 resident_kb() {
    std::ifstream f("/proc/self/statm");
    u64 size = 0, resident = 0;
    f >> size >> resident;
    return resident * u64(sysconf(_SC_PAGESIZE)) / 1024;
}

// Resident kilobytes the sequence adds, in a child forked for the purpose
// so that neither side finds pages the other or an earlier round touched.
double resident_added_kb(bool ours, const std::string& text) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Oracle o;
        const u64 before = resident_kb();
        sequence(ours, text, o);
        const u64 added = resident_kb() - before;
        const ssize_t w = write(fds[1], &added, sizeof added);
        _exit(w == sizeof added ? 0 : 1);
    }
    close(fds[1]);
    u64 added = 0;
    const ssize_t r = read(fds[0], &added, sizeof added);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r == sizeof added && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? double(added) : -1;
}

// One full paint of the view of the text, beside the same visible lines
// drawn as plain text.
constexpr std::int64_t PAINT_W = 1200, PAINT_H = 900;

int paint_view(const std::string& text) {
    if (!glyph::install()) {
        std::printf("bench_editor: no fonts for the view's paint (run scripts/link-fonts)\n");
        return 1;
    }
    canvas::Canvas c;
    canvas::clear_record(&c);
    painter::Painter p;
    painter::clear_record(&p);
    if (!canvas::init(&c, PAINT_W, PAINT_H) || !painter::init(&p, &c, PAINT_W + 64, PAINT_H + 64)) return 1;
    painter::set_font(&p, glyph::font_for_style(glyph::STYLE_SANS));
    palette::Palette pal;
    palette::init(&pal, 0);
    uictx::UiContext ui;
    uictx::init(&ui, &pal, &p);

    fresh_document();
    ours_set(text);
    editor::doc_set(D, editor::W_LANGUAGE, 1);
    editor::view_set_viewport(0, PAINT_W, PAINT_H);
    const u64 rows = editor::view_rows(0);
    // The caret in the middle line, a selection over the lines above it.
    editor::doc_set(D, editor::W_ANCHOR_LINE, MIDDLE - 3);
    editor::doc_set(D, editor::W_ANCHOR_COL, 5);
    editor::doc_set(D, editor::W_CARET_LINE, MIDDLE);
    editor::doc_set(D, editor::W_CARET_COL, MIDDLE_COL);
    editor::scroll_to_caret(D);
    const u64 first = editor::doc_get(D, editor::W_FIRST_LINE);
    const double size = double(screen::icon_px()), lh = double(editor::view_line_height());
    const double ascent = double(wlib::text_ascent(wlib::FONT_MONO, u64(screen::icon_px())));
    ttf::FontFace* mono = glyph::font_for_style(glyph::STYLE_MONO);
    auto plain_lines = [&] {
        if (mono) painter::set_font(&p, mono);
        for (u64 i = 0; i < rows; ++i) {
            const auto* b = reinterpret_cast<const char*>(editor::line_get(D, first + i, editor::L_BYTES));
            const u64 n = editor::line_get(D, first + i, editor::L_LENGTH);
            if (b && n)
                text::plain_draw(&p, 0xFF202020u, b, n, text::ALIGN_LEFT, 40, 2 + double(i) * lh + ascent,
                                 double(PAINT_W - 60), size);
        }
    };
    benchcmp::Table t("Editor view, one full paint of the 1 MB text", {"ours", "plain lines"});
    t.row("full paint, " + std::to_string(rows) + " rows",
          benchcmp::compare(
              {[&] { editor::view_paint_on(&ui, 0, 0, 0, PAINT_W, PAINT_H, true, true); }, plain_lines}));
    t.print();
    canvas::free(&c);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    const std::string text = make_text();
    std::printf("text: %zu bytes in %llu lines\n", text.size(), static_cast<unsigned long long>(LINES));

    // Memory first, before this process has touched the document tables.
    std::vector<double> mem[2];
    for (int r = 0; r < benchcmp::options().rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            const bool ours = (k + r) % 2 == 0;
            mem[ours ? 0 : 1].push_back(resident_added_kb(ours, text));
        }
    const benchcmp::Figure m0 = benchcmp::figure(mem[0]), m1 = benchcmp::figure(mem[1]);
    std::printf("\nResident memory the sequence adds, KB (median of %d fresh processes, [lowest..highest])\n",
                benchcmp::options().rounds);
    std::printf("ours %.0f [%.0f..%.0f]   vector of strings %.0f [%.0f..%.0f]   ratio %.2f\n", m0.median,
                m0.lo, m0.hi, m1.median, m1.lo, m1.hi, m0.median > 0 ? m1.median / m0.median : 0.0);

    // Both sides make the same text of the same edits.
    fresh_document();
    Oracle o;
    sequence(true, text, o);
    sequence(false, text, o);
    if (g_flat != o.flat || g_flat.size() != text.size() + TYPED.size()) {
        std::printf("the sides' texts differ\n");
        return 1;
    }
    benchcmp::Table t("Editor document, 1 MB in 9,999 lines", {"ours", "vector of strings"});
    // The first sixteen snapshots each take a fresh megabyte; later ones
    // reuse the buffer of the one they drop. Both kinds are shown.
    t.row("sequence, fresh document",
          benchcmp::compare_prepared({[] { fresh_document(); }, [&] { o = Oracle{}; }},
                                     {[&] { sequence(true, text, o); }, [&] { sequence(false, text, o); }},
                                     3));
    for (u64 i = 0; i < editor::UNDO_SLOTS; ++i) {
        editor::undo_push(D);
        o.undo_push();
    }
    t.row("sequence, undo ring full",
          benchcmp::compare({[&] { sequence(true, text, o); }, [&] { sequence(false, text, o); }}));
    t.row("set text", benchcmp::compare({[&] { ours_set(text); }, [&] { o.set_text(text); }}));
    // One insert into a freshly set text; the setting is not timed.
    t.row("insert in the middle",
          benchcmp::compare_prepared({[&] { ours_set(text); }, [&] { o.set_text(text); }},
                                     {[] { ours_insert(); },
                                      [&] {
                                          o.caret_line = MIDDLE, o.caret_col = MIDDLE_COL;
                                          o.insert(TYPED);
                                      }},
                                     5));
    ours_set(text);
    o.set_text(text);
    t.row("undo push", benchcmp::compare({[] { editor::undo_push(D); }, [&] { o.undo_push(); }}));
    t.row("flatten", benchcmp::compare({[] { ours_flatten(); }, [&] { o.flatten(o.flat); }}));
    t.row("copy all", benchcmp::compare({[] { ours_copy_all(); }, [&] { o.copy_all(); }}));
    t.row("scroll to the end", benchcmp::compare({[] { ours_scroll_to_end(); }, [&] { o.scroll_to_end(); }}));
    t.print();
    const int painted = paint_view(text);
    editor::reset();
    return painted;
}
