// The code editor end to end on the simulated server, driven only by a
// scenario: a toolkit window with an editor view of a 300-line file, and a
// window-library window with an editor widget. In each, a click places the
// caret, a drag selects, typed text replaces the selection, Ctrl+Z takes
// the last word back, the caret blinks with a 500 ms period and a press on
// the vertical scroll bar scrolls (the view) or places the caret (the
// widget, which has no scroll-bar hit test); a screenshot follows each step
// (editor-view-N.png, editor-widget-N.png in the build directory).
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "host/screen.h"
#include "sys/theme.h"
#include "zel/app/editor.h"
#include "zel/app/editor_doc.h"
#include "zel/app/editor_syntax.h"

namespace {

using namespace e2e;

constexpr int SHOT_W = 800, SHOT_H = 480;
constexpr i64 WIN_X = 40, WIN_Y = 30, WIN_W = 600, WIN_H = 400;
constexpr u32 K_EDITOR = 70;
constexpr int LINES = 300;

std::string file_text() {
    std::string s;
    for (int i = 0; i < LINES; ++i)
        s += "let value_" + std::to_string(i) + " = " + std::to_string(i * 7) + "; // line" +
             (i + 1 < LINES ? "\n" : "");
    return s;
}

std::string doc_text(u64 d) {
    std::string s(editor::text_size(d) + 1, '\0');
    s.resize(editor::flatten(d, s.data(), s.size()));
    return s;
}

// The expected text: the original with lines 3 to 5 (from column 2 to
// column 6) replaced by "ab".
std::string after_edit() {
    std::vector<std::string> lines;
    const std::string t = file_text();
    for (std::size_t at = 0;;) {
        const std::size_t nl = t.find('\n', at);
        lines.push_back(t.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    lines[3] = lines[3].substr(0, 2) + "ab" + lines[5].substr(6);
    lines.erase(lines.begin() + 4, lines.begin() + 6);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    return out;
}

class EditorEndToEnd : public Run {
  protected:
    void SetUp() override {
        Run::SetUp();
        host::screen::set_size(SHOT_W, SHOT_H);
    }
    void TearDown() override {
        editor::reset();
        Run::TearDown();
    }
    static std::string shot(const char* kind, int n) {
        return std::string(TEST_BINARY_DIR) + "/editor-" + kind + "-" + std::to_string(n) + ".png";
    }
    // The scenario's timeline; the points are screen coordinates of text
    // cells (line, column) of a box whose text starts at tx, top at ty.
    static std::string timeline(const char* kind, i64 tx, i64 ty, i64 cw, i64 lh, i64 bar_x, i64 bar_bottom) {
        auto cell = [&](i64 line, i64 col) {
            return std::to_string(tx + col * cw + 1) + " " + std::to_string(ty + line * lh + lh / 2);
        };
        std::string s;
        auto at = [&](int ms, const std::string& what) {
            s += "at " + std::to_string(ms) + "ms " + what + "\n";
        };
        int n = 0;
        auto snap = [&](int ms) { at(ms, "screenshot " + shot(kind, ++n)); };
        at(100, "click " + cell(1, 3));
        snap(150);
        at(200, "press " + cell(3, 2));
        at(250, "move " + cell(4, 4));
        at(270, "move " + cell(5, 6));
        at(300, "release " + cell(5, 6));
        snap(350);
        at(400, "type ab cd");
        snap(450);
        at(600, "key Ctrl+Z");
        snap(850);  // shown
        snap(1350); // hidden: 500 ms after the key
        snap(1850); // shown again
        at(2000, "press " + std::to_string(bar_x) + " " + std::to_string(bar_bottom));
        at(2050, "release " + std::to_string(bar_x) + " " + std::to_string(bar_bottom));
        at(2100, "move " + std::to_string(bar_x) + " " + std::to_string(bar_bottom - 100));
        snap(2150);
        at(2300, "quit");
        return s;
    }
    static void remove_shots(const char* kind) {
        for (int i = 1; i <= 7; ++i)
            std::filesystem::remove(shot(kind, i));
    }
};

TEST_F(EditorEndToEnd, AViewInAToolkitWindow) {
    remove_shots("view");
    const std::string text = file_text();
    editor::view_set_text(0, text.data(), text.size());
    editor::view_doc_set(0, editor::W_LANGUAGE, editor::LANG_ONE);
    ASSERT_TRUE(zel::open_layer_window(
        WIN_X, WIN_Y, WIN_W, WIN_H, "editor", kabi::LAYER_TOP,
        {[](void*) { editor::add_view(zel::content_root(), 0, K_EDITOR, 560, 360); }, nullptr}));
    zel::set_keys_accepted(true);
    settle();
    const Box b = box_of(0, K_EDITOR);
    ASSERT_GT(b.w, 0);
    const i64 cw = i64(editor::char_width()), lh = i64(editor::view_line_height());
    const i64 tx = WIN_X + b.x + i64(editor::view_gutter_width(0)) + 2, ty = WIN_Y + b.y + 2;
    const i64 bar = i64(editor::view_bar_width());
    const i64 bar_x = WIN_X + b.x + b.w - bar / 2, bar_bottom = WIN_Y + b.y + b.h - bar - 1;
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("editor-view.scenario",
                                          timeline("view", tx, ty, cw, lh, bar_x, bar_bottom), &err))
        << err;
    run_until_quit();

    // The text: the selection from (3, 2) to (5, 6) became "ab"; " cd" was
    // taken back; the caret after "ab"; the scroll bar's bottom scrolled to
    // the end and the move after it changed nothing.
    EXPECT_EQ(after_edit(), doc_text(editor::VIEW_DOC));
    EXPECT_EQ(3u, editor::view_doc_get(0, editor::W_CARET_LINE));
    EXPECT_EQ(4u, editor::view_doc_get(0, editor::W_CARET_COL));
    const u64 rows = editor::view_rows(0);
    EXPECT_EQ(LINES - 2 - rows, editor::view_doc_get(0, editor::W_FIRST_LINE));

    // The screenshots: the caret after the click, the selection band, the
    // caret blinking, the thumb at the track's bottom.
    auto rgb = [](u32 role) {
        const u32 c = palette::role_colour(app::palette(), role);
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    };
    auto caret_at = [&](const Shot& s, i64 line, i64 col) {
        return s.at(tx + col * cw, ty + line * lh + lh / 2) == rgb(palette::accent);
    };
    std::vector<Shot> shots(7);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(shots[std::size_t(i)].read(shot("view", i + 1))) << i + 1;
    EXPECT_TRUE(caret_at(shots[0], 1, 3));
    EXPECT_EQ(rgb(palette::selection_bg), shots[1].at(tx + cw + cw / 2, ty + 4 * lh + 1))
        << "line 4 selected";
    EXPECT_TRUE(caret_at(shots[1], 5, 6));
    EXPECT_TRUE(caret_at(shots[2], 3, 7)) << "after ab cd";
    EXPECT_TRUE(caret_at(shots[3], 3, 4)) << "after ab, shown";
    EXPECT_FALSE(caret_at(shots[4], 3, 4)) << "hidden 500 ms after the key";
    EXPECT_TRUE(caret_at(shots[5], 3, 4)) << "shown again";
    EXPECT_EQ(rgb(palette::text_secondary), shots[6].at(bar_x, bar_bottom - 6)) << "the thumb at the bottom";
}

TEST_F(EditorEndToEnd, AWidgetInAWindowLibraryWindow) {
    remove_shots("widget");
    const u64 slot = wlib::window_open_layered(WIN_X, WIN_Y, WIN_W, WIN_H, "editor widget", 2);
    ASSERT_LT(slot, wlib::MAXWIN);
    wlib::region_create_column(slot, 0, 0, WIN_W, WIN_H, 20, 0);
    const std::string text = file_text();
    const u64 widget = editor::widget_create(0, text.data(), text.size(), WIN_W - 40, WIN_H - 40);
    wlib::region_clear_current();
    ASSERT_LT(widget, wlib::MAXWD);
    editor::widget_doc_set(0, editor::W_LANGUAGE, editor::LANG_ONE);
    wlib::window_set_takes_keys(slot, true);
    wlib::paint_all_now();

    const i64 x = WIN_X + i64(wlib::wd_get(widget, wlib::D_X)),
              y = WIN_Y + i64(wlib::wd_get(widget, wlib::D_Y));
    const i64 w = i64(wlib::wd_get(widget, wlib::D_W));
    const i64 cw = i64(editor::char_width()), lh = i64(editor::widget_line_height());
    const i64 tx = x + i64(editor::widget_gutter_width(0)) + 2, ty = y + 2;
    const i64 bar = i64(wlib::scrollbar_width());
    // The press lands on the bar beside the last whole row.
    const i64 bar_x = x + w - 1 - bar / 2,
              bar_bottom = ty + (i64(editor::widget_rows(widget)) - 2) * lh + lh / 2;
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("editor-widget.scenario",
                                          timeline("widget", tx, ty, cw, lh, bar_x, bar_bottom), &err))
        << err;
    for (int turns = 0; wlib::windows_alive() && turns < MAX_TURNS; ++turns) {
        wlib::run_frame();
        lx::nanosleep(TURN_NS);
    }
    ASSERT_FALSE(wlib::windows_alive()) << "the scenario's quit closed the window";

    EXPECT_EQ(after_edit(), doc_text(editor::WIDGET_DOC));
    // The press on the scroll bar placed the caret on the row under it.
    const u64 row = u64(bar_bottom - ty) / u64(lh);
    EXPECT_EQ(row, editor::widget_doc_get(0, editor::W_CARET_LINE));
    EXPECT_EQ(0u, editor::widget_doc_get(0, editor::W_FIRST_LINE));

    const u32 accent = u32(theme::colour(theme::ACCENT)), select = u32(theme::colour(theme::SELECT_BG));
    auto caret_at = [&](const Shot& s, i64 line, i64 col) {
        return s.at(tx + col * cw, ty + line * lh + lh / 2) == accent;
    };
    std::vector<Shot> shots(7);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(shots[std::size_t(i)].read(shot("widget", i + 1))) << i + 1;
    EXPECT_TRUE(caret_at(shots[0], 1, 3));
    EXPECT_EQ(select, shots[1].at(tx + cw + cw / 2, ty + 4 * lh + 1)) << "line 4 selected";
    EXPECT_TRUE(caret_at(shots[2], 3, 7)) << "after ab cd";
    EXPECT_TRUE(caret_at(shots[3], 3, 4)) << "after ab, shown";
    EXPECT_FALSE(caret_at(shots[4], 3, 4)) << "hidden 500 ms after the key";
    EXPECT_TRUE(caret_at(shots[5], 3, 4)) << "shown again";
    EXPECT_TRUE(caret_at(shots[6], i64(row), i64(editor::widget_doc_get(0, editor::W_CARET_COL))));
}

} // namespace
