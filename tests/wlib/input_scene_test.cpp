// A window driven through the simulated window server by a scenario:
// clicks, a drag, wheel turns, typed text, Tab traversal and a screen
// reader's actions, run by the frame loop on the virtual clock until the
// scenario quits. The window is a small drawing pad: a canvas that shows
// presses as dots, drags as strokes and the wheel as a level bar, a line
// with the text typed into the canvas, and two buttons, "Clear" (clears the
// text) and "Count" (counts its presses), that show the focus. The trace
// (build/wlib-input.log) and the screenshot (build/wlib-input.png) show
// the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/png_read.h"
#include "core_fixture.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "sys/screen.h"

namespace {

using namespace wlibtest;

// Runs a small window program against the simulated server and checks it by its final state, its
// trace and the pixels of a screenshot. A scenario text schedules the input; run_frame delivers
// it, and the test's loop drains the canvas events into g_demo, which changes pixels and text. The
// widgets hold raw pointers into g_demo, so a change shows only after the loop invalidates the
// widget concerned, and g_demo must be reset before the widgets are made. Clicks on the two
// buttons come back as the result of run_frame instead. The checks run after the scenario's quit
// has closed the window.
constexpr int SHOT_W = 640, SHOT_H = 400;
// The sizes depend on each other: the width is 8 + 384 + 8 = 400 and the height 8 + 160 + 8 + 24 +
// 8 + 32 + 8 = 248. The test asserts the height against the real layout, so change these together.
constexpr u64 WIN_X = 100, WIN_Y = 60, WIN_W = 400, WIN_H = 248;
constexpr u64 PAD = 8, PAD_W = 384, PAD_H = 160, LINE_H = 24, BUTTON_W = 120, BUTTON_H = 32;
constexpr u32 PAD_BG = 0xF4F4F0, PRIMARY_DOT = 0x2060C0, SECONDARY_DOT = 0xC03030, STROKE = 0x208040,
              LEVEL = 0xE0A020;
constexpr int DOT = 4, LEVEL_X = 360, LEVEL_W = 16, LEVEL_STEP = 12;

// The demo's state: its pixels, the typed text and the count.
struct Demo {
    // Row by row, PAD_W pixels to a row. The canvas is given the address of these pixels, so the
    // vector must not be resized or replaced while the window lives.
    std::vector<u32> px = std::vector<u32>(PAD_W * PAD_H, PAD_BG);
    // Holds at most 63 bytes and the terminator. The label reads it in place on each paint.
    char text[64] = {};
    char count_caption[24] = "Count 0";
    int count = 0, level = 0;
    // The end of the stroke so far. A last_x of -1 means that no press is being followed; last_y
    // has no meaning then.
    int last_x = -1, last_y = -1;
    std::string log;

    // Drops points outside the pad, so the shapes below may overlap its edges without checks of
    // their own.
    void put(int x, int y, u32 c) {
        if (x >= 0 && y >= 0 && x < int(PAD_W) && y < int(PAD_H))
            px[std::size_t(y) * PAD_W + std::size_t(x)] = c;
    }
    // Covers 2r + 1 pixels each way: 9 x 9 for a DOT of 4, 3 x 3 for the strokes.
    void square(int cx, int cy, int r, u32 c) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                put(x, y, c);
    }
    // Steps along the longer axis, so neighbouring squares are at most a pixel apart and the
    // stroke has no gaps. From (70, 110) to (110, 100) n is 40, and step 20 lands on (90, 105).
    // When both points are the same, n is 0 and max(n, 1) keeps the division valid; one square is
    // drawn.
    void line(int x0, int y0, int x1, int y1) {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i)
            square(x0 + (x1 - x0) * i / std::max(n, 1), y0 + (y1 - y0) * i / std::max(n, 1), 1, STROKE);
    }
    // Repaints the whole column, background included, so that a falling level erases the old top.
    // At level 4 the bar is 48 rows high, from row 112 to row 159.
    void draw_level() {
        for (int y = 0; y < int(PAD_H); ++y)
            for (int x = LEVEL_X; x < LEVEL_X + LEVEL_W; ++x)
                put(x, y, int(PAD_H) - y <= level * LEVEL_STEP ? LEVEL : PAD_BG);
    }
    // The copy in log lets the test search the demo's own lines apart from the library's trace.
    void note(const char* what, u64 a, u64 b) {
        char line[96];
        std::snprintf(line, sizeof line, "demo: %s %llu %llu\n", what, (unsigned long long)a,
                      (unsigned long long)b);
        log += line;
        std::fputs(line, stdout);
        std::fflush(stdout); // in line with the library's own writes
    }
    // One canvas event.
    void take(const wlib::CanvasEvent& e) {
        // Pointer events pack the position as x << 16 | y, so 2621480 is (40, 40). For a key the
        // value is the key itself and x and y go unused.
        const int x = int(e.value >> 16), y = int(e.value & 0xFFFF);
        switch (e.type) {
        case wlib::CE_PRESS:
            square(x, y, DOT, e.flags & wlib::PTR_SECONDARY ? SECONDARY_DOT : PRIMARY_DOT);
            last_x = x;
            last_y = y;
            note("press", e.value, e.flags);
            break;
        case wlib::CE_MOTION:
            // Needs both the held primary button and an earlier press. Each motion moves the
            // stored point on, so the segments of a drag join up.
            if ((e.flags & wlib::PTR_PRIMARY) && last_x >= 0) {
                line(last_x, last_y, x, y);
                last_x = x;
                last_y = y;
            }
            break;
        case wlib::CE_RELEASE:
            last_x = -1;
            note("release", e.value, 0);
            break;
        case wlib::CE_WHEEL:
            // The turn arrives as 16 bits in flags, so 65535 has to pass through int16_t to become
            // -1. The level stays within 0 and 160 / 12 = 13, the steps that fit the pad's height.
            // The note logs the flags as they came, next to the new level.
            level = std::clamp(level + int(std::int16_t(std::uint16_t(e.flags))), 0, int(PAD_H) / LEVEL_STEP);
            draw_level();
            note("wheel", e.flags, u64(level));
            break;
        case wlib::CE_KEY: {
            std::size_t n = std::strlen(text);
            // Either delete key takes one byte off the end. A text byte is stored only while its
            // terminator still fits, so further typing is dropped at 63 bytes. The length is
            // counted again for the note, which therefore shows the result of the key.
            if ((e.value == wlib::KEY_BACKSPACE || e.value == wlib::KEY_DEL) && n > 0)
                text[n - 1] = 0;
            else if (wlib::is_text_byte(e.value) && n + 1 < sizeof text)
                text[n] = char(e.value), text[n + 1] = 0;
            note("key", e.value, std::strlen(text));
            break;
        }
        default:
            break;
        }
    }
} g_demo;

// Painter for the label. It follows D_DATA to the text at every paint, so new text needs no call
// but an invalidate.
void paint_line(u64 id) {
    const u64 x = wlib::wd_get(id, wlib::D_X), y = wlib::wd_get(id, wlib::D_Y);
    const u64 w = wlib::wd_get(id, wlib::D_W), h = wlib::wd_get(id, wlib::D_H);
    wlib::draw_panel(x, y, w, h, wlib::RADIUS_INPUT, 0, u32(theme::colour(theme::WINDOW_BG)),
                     u32(theme::colour(theme::BORDER)));
    const char* t = reinterpret_cast<const char*>(wlib::wd_get(id, wlib::D_DATA));
    // Centres the ascent in the box rather than the whole line: an ascent of 12 in a height of 24
    // puts the baseline 17 below the top.
    const u64 base = y + (h + wlib::text_ascent_sized(theme::TEXT_BODY)) / 2 - 1;
    wlib::draw_text_sized(x + 6, base, t, std::strlen(t), u32(theme::colour(theme::WINDOW_TEXT)),
                          theme::TEXT_BODY);
}

// Shows the focus by the colours of face and caption instead of a ring, so both must change
// together to stay readable.
void paint_button(u64 id) {
    const u64 x = wlib::wd_get(id, wlib::D_X), y = wlib::wd_get(id, wlib::D_Y);
    const u64 w = wlib::wd_get(id, wlib::D_W), h = wlib::wd_get(id, wlib::D_H);
    const bool focused = wlib::focused_widget() == id;
    const u32 face = u32(theme::colour(focused ? theme::ACCENT : theme::BUTTON_FACE));
    const u32 ink = focused ? u32(theme::text_on_select()) : u32(theme::colour(theme::WINDOW_TEXT));
    wlib::draw_panel(x, y, w, h, wlib::RADIUS_BUTTON, 0, face, u32(theme::colour(theme::BORDER)));
    const char* t = reinterpret_cast<const char*>(wlib::wd_get(id, wlib::D_DATA));
    const u64 n = std::strlen(t), tw = wlib::text_width_sized(t, n, theme::TEXT_BODY);
    const u64 base = y + (h + wlib::text_ascent_sized(theme::TEXT_BODY)) / 2 - 1;
    // The widths are unsigned: without the test, a caption wider than the button would wrap to a
    // huge offset. Such a caption starts at the left edge.
    wlib::draw_text_sized(x + (w > tw ? (w - tw) / 2 : 0), base, t, n, ink, theme::TEXT_BODY);
}

class InputScene : public Core {
  protected:
    // Painters are set for a kind, not for one window, so they are taken out here before the base
    // class cleans up; otherwise later tests would paint with them.
    void TearDown() override {
        wlib::set_widget_painter(wlib::K_LABEL, nullptr);
        wlib::set_widget_painter(wlib::K_BUTTON, nullptr);
        Core::TearDown();
    }
};

TEST_F(InputScene, ClicksKeysAndWheelThroughTheServer) {
    for (u64 id : ws::own_windows()) // what earlier tests of this program left
        ws::close(id);
    host::screen::set_size(SHOT_W, SHOT_H);
    // The real font is used only when the service can provide it and the demo's font file exists.
    // The checks below must hold with either font, so they count ink and compare no glyph shapes.
    host::fontsvc::set_synthetic(!host::fontsvc::real_available() ||
                                 !std::filesystem::exists(std::string(TEST_DEMO_ROOT) + "/lib/sans.ttf"));
    const std::string shot = std::string(TEST_BINARY_DIR) + "/wlib-input.png";
    // A picture left by an earlier run must not pass for this one's.
    std::filesystem::remove(shot);
    // Screen positions of the canvas's points: the window's frame puts the
    // client area 2 right and 22 down.
    const int cx = int(WIN_X + PAD) + ws::CLIENT_X, cy = int(WIN_Y + PAD) + ws::CLIENT_Y;
    // Turns a canvas point into the scenario's screen coordinates: cx is 100 + 8 + 2 = 110 and cy
    // is 60 + 8 + 22 = 90, so at(40, 40) gives "150 130".
    auto at = [&](int x, int y) { return std::to_string(cx + x) + " " + std::to_string(cy + y); };
    // "hello" is wiped by the action on widget 2 before "wlib okk" is typed, and Backspace takes
    // the extra k, which leaves "wlib ok". That typing needs the focus back on the canvas, hence
    // the Tab before it. The screenshot follows the last input and precedes the quit, so it shows
    // the final state.
    const std::string scenario = "flag 12 1\n"
                                 "at 100ms click " +
                                 at(40, 40) +
                                 "\n"
                                 "at 200ms click " +
                                 at(90, 50) +
                                 " secondary\n"
                                 "at 300ms press " +
                                 at(70, 110) +
                                 "\n"
                                 "at 320ms move " +
                                 at(110, 100) +
                                 "\n"
                                 "at 340ms move " +
                                 at(150, 120) +
                                 "\n"
                                 "at 360ms move " +
                                 at(190, 110) +
                                 "\n"
                                 "at 380ms release " +
                                 at(190, 110) +
                                 "\n"
                                 "at 500ms wheel " +
                                 at(140, 60) +
                                 " 3\n"
                                 "at 600ms wheel " +
                                 at(140, 60) +
                                 " 2\n"
                                 "at 650ms wheel " +
                                 at(140, 60) +
                                 " -1\n"
                                 "at 700ms type hello\n"
                                 "at 800ms a11y-action own 2\n" // the reader presses Clear
                                 "at 900ms key Tab\n"
                                 "at 1000ms key Tab\n"
                                 "at 1100ms a11y-action own 3\n" // and Count
                                 "at 1200ms key Tab\n"           // back round to the canvas
                                 "at 1300ms type wlib okk\n"
                                 "at 1400ms key Backspace\n"
                                 "at 1500ms screenshot " +
                                 shot +
                                 "\n"
                                 "at 2s quit\n";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("input.scenario", scenario, &err)) << err;

    capture();
    start({"/etc/uitrace"});
    // This replaces the pixel vector, so it has to come before canvas_create takes its address.
    g_demo = Demo{};
    const u64 win = wlib::window_create(WIN_X, WIN_Y, WIN_W, WIN_H, "Input demo", wlib::WIN_ORDINARY);
    ASSERT_LT(win, wlib::MAXWIN);
    wlib::window_set_takes_keys(win, true);
    wlib::region_create_column(win, 0, 0, WIN_W, WIN_H, PAD, PAD);
    wlib::set_next_widget_size(PAD_W, PAD_H);
    const u64 canvas = wlib::canvas_create(g_demo.px.data(), PAD_W, PAD_H);
    const u64 line =
        wlib::widget_create(wlib::K_LABEL, reinterpret_cast<u64>(g_demo.text), PAD_W, LINE_H, false);
    // The row starts at 8 + 160 + 8 + 24 + 8 = 208, just below the line; the buttons end at 240,
    // which leaves the bottom padding.
    wlib::region_create(win, wlib::REGION_ROW, PAD, PAD + PAD_H + PAD + LINE_H + PAD, PAD_W, BUTTON_H, 0, PAD,
                        0);
    const u64 clear =
        wlib::widget_create(wlib::K_BUTTON, reinterpret_cast<u64>("Clear"), BUTTON_W, BUTTON_H, true);
    const u64 count = wlib::widget_create(wlib::K_BUTTON, reinterpret_cast<u64>(g_demo.count_caption),
                                          BUTTON_W, BUTTON_H, true);
    wlib::region_clear_current();
    // The scenario names widgets 2 and 3 and the trace checks look for ids 0, 2 and 3, all as
    // fixed text, so the order of creation matters.
    ASSERT_EQ((std::vector<u64>{0, 1, 2, 3}), (std::vector<u64>{canvas, line, clear, count}));
    ASSERT_EQ(WIN_H, wlib::wd_get(count, wlib::D_Y) + BUTTON_H + PAD);
    // This window draws its label and button its own way.
    wlib::set_widget_painter(wlib::K_LABEL, nullptr);
    wlib::set_widget_painter(wlib::K_BUTTON, nullptr);
    ASSERT_TRUE(wlib::set_widget_painter(wlib::K_LABEL, paint_line));
    ASSERT_TRUE(wlib::set_widget_painter(wlib::K_BUTTON, paint_button));

    // The app's loop: a frame, its result, the canvas's events.
    wlib::set_idle_sleep(true);
    std::vector<kabi::A11yNode> tree;
    int frames = 0;
    // The frame limit ends the loop if the quit never comes; the window is then still alive and
    // the check after the loop fails.
    while (wlib::windows_alive() && frames < 100000) {
        ++frames;
        const u64 r = wlib::run_frame();
        // The scenario never points at the buttons: the reader's actions arrive here as ordinary
        // clicks.
        if (r == clear && wlib::result_kind() == wlib::RESULT_CLICKED) {
            g_demo.text[0] = 0;
            wlib::invalidate_widget(line);
        } else if (r == count && wlib::result_kind() == wlib::RESULT_CLICKED) {
            std::snprintf(g_demo.count_caption, sizeof g_demo.count_caption, "Count %d", ++g_demo.count);
            wlib::invalidate_widget(count);
        }
        wlib::CanvasEvent e{};
        bool drawn = false;
        // Takes all waiting events before the canvas is repainted once. A key also changes the
        // typed text, which is another widget and needs its own invalidate.
        while (wlib::event_pop(canvas, &e)) {
            g_demo.take(e);
            drawn = true;
            if (e.type == wlib::CE_KEY) wlib::invalidate_widget(line);
        }
        if (drawn) wlib::invalidate_widget(canvas);
        // Copied while the window is alive, so after the quit the last exported tree remains for
        // the checks. The data is counted in whole nodes.
        if (wlib::windows_alive()) {
            const auto& t = host::programs::a11y_tree();
            tree.assign(t.size() / sizeof(kabi::A11yNode), {});
            if (!tree.empty())
                std::memcpy(tree.data(), t.data(),
                            t.size() / sizeof(kabi::A11yNode) * sizeof(kabi::A11yNode));
        }
    }
    const std::string trace = captured();
    {
        // Written before the first check, so that the trace is there to read when one fails.
        std::ofstream log(std::string(TEST_BINARY_DIR) + "/wlib-input.log");
        log << trace;
    }
    ASSERT_FALSE(wlib::windows_alive()) << "the scenario's quit ended the loop";
    EXPECT_STREQ("wlib ok", g_demo.text);
    EXPECT_EQ(1, g_demo.count);
    EXPECT_EQ(4, g_demo.level);

    // The trace: the presses and wheel turns as the canvas got them, and
    // the focus going round by Tab.
    EXPECT_NE(std::string::npos, g_demo.log.find("demo: press 2621480 1\n")) << g_demo.log; // 40 << 16 | 40
    EXPECT_NE(std::string::npos, g_demo.log.find("demo: press 5898290 2\n")); // 90 << 16 | 50, secondary
    EXPECT_NE(std::string::npos, g_demo.log.find("demo: wheel 65535 4\n"));   // -1 as sent
    const std::size_t f2 = trace.find("wlib: focus id=2 kind=2 pid=");
    const std::size_t f3 = trace.find("wlib: focus id=3 kind=2 pid=");
    // Searching from f3 proves the order. If f3 was not found, this search fails too, so the check
    // on f0 covers both.
    const std::size_t f0 = trace.find("wlib: focus id=0 kind=15 pid=", f3);
    EXPECT_NE(std::string::npos, f2) << trace;
    EXPECT_LT(f2, f3);
    EXPECT_NE(std::string::npos, f0);
    EXPECT_EQ(canvas, wlib::focused_widget());

    // What the reader was told last: the window, the line with its text
    // and the two buttons; the canvas is not exported.
    ASSERT_EQ(4u, tree.size());
    EXPECT_STREQ("Input demo", tree[0].name);
    EXPECT_STREQ("wlib ok", tree[1].name);
    EXPECT_STREQ("Clear", tree[2].name);
    EXPECT_STREQ("Count 1", tree[3].name);

    // The screenshot.
    std::vector<u32> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testsupport::read_png(shot, &px, &w, &h));
    ASSERT_EQ(SHOT_W, w);
    // Takes canvas coordinates, like at(), and drops the top byte so that the colours compare as
    // plain RGB.
    auto shot_at = [&](int x, int y) {
        return px[std::size_t(cy + y) * std::size_t(w) + std::size_t(cx + x)] & 0xFFFFFF;
    };
    EXPECT_EQ(PRIMARY_DOT, shot_at(40, 40));
    EXPECT_EQ(SECONDARY_DOT, shot_at(90, 50));
    EXPECT_EQ(STROKE, shot_at(130, 110)); // between the drag's second and third points
    EXPECT_EQ(PAD_BG, shot_at(20, 140));
    // Level 4 starts at row 160 - 48 = 112: row 114 is inside the bar and row 110 just above it.
    EXPECT_EQ(LEVEL, shot_at(LEVEL_X + 4, int(PAD_H) - 4 * LEVEL_STEP + 2));
    EXPECT_EQ(PAD_BG, shot_at(LEVEL_X + 4, int(PAD_H) - 4 * LEVEL_STEP - 2));
    // The line shows its text: ink on its background.
    const u32 line_bg = u32(theme::colour(theme::WINDOW_BG));
    int ink = 0;
    // Leaves out 4 pixels at the top, bottom and left, so the border does not count as ink. The
    // line begins 168 rows below the canvas's top.
    for (int y = 4; y < int(LINE_H) - 4; ++y)
        for (int x = 4; x < 120; ++x)
            ink += shot_at(x, int(PAD_H + PAD) + y) != line_bg;
    EXPECT_GT(ink, 20);
}

} // namespace
