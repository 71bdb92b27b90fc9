// The in-window menu and dialog of a toolkit window, driven through its
// frames: the menu's rows and events (motion, presses, keys, what each
// repaints), its accent bar; the dialog's keys by kind, presses on and
// between its buttons, its geometry on wide and narrow canvases, its
// progress bar, its prompt and the prompt's caret blink.
#include <cstring>
#include <string>
#include <vector>

#include "components_fixture.h"
#include "zel/app/dialog.h"
#include "zel/app/menu.h"
#include "zel/scene/uictx.h"

namespace {

using namespace comptest;

constexpr u32 K_BUTTON = 5;
// The labels lie back to back, each ended by a NUL, the last by the literal's own. strlen would
// stop after "Open", so the count of 3 is passed beside the pointer. A label that began with a
// digit from 0 to 7 would be swallowed by the octal escape before it.
constexpr const char* ITEMS = "Open\0Rename\0Delete";
// With three rows the menu covers x 20 to 219 and y 30 to 121. MY stays unscaled in the scale 2
// checks.
constexpr i64 MX = 20, MY = 30, MW = 200;

// Opens a window whose scene holds one button. The menu and dialog tests press at that button's
// centre to show that the press does not reach it while a menu or dialog is open.
class Menu : public Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        ASSERT_TRUE(open([] { zel::add_button(zel::content_root(), "Scene button", K_BUTTON); }));
    }
    // ASSERT_TRUE returns from this helper alone, so a failed open is reported but the calling
    // test runs on.
    static void open_menu(u64 highlighted = 0) { ASSERT_TRUE(menu::open(MX, MY, MW, ITEMS, 3, highlighted)); }
    // The centre of the scene's button.
    static i64 cx() { return box_of(0, K_BUTTON).cx(); }
    static i64 cy() { return box_of(0, K_BUTTON).cy(); }
};

// The height is a margin of 4, three rows of 28 and another margin of 4: 4 + 84 + 4 = 92. Row n
// therefore starts at 4 + 28n, which puts row 2 at 60 to 87.
TEST_F(Menu, ThreeRowsAre92HighRowTwoSpans60To88) {
    open_menu();
    EXPECT_EQ(92, menu::list_height(3));
    struct Case {
        i64 x, y;
        u64 row;
    };
    // The pairs sit on both sides of each edge, and the spans are half open: MX is inside and MX +
    // MW is not. The 4-pixel strips above and below the rows belong to no row.
    for (const Case& c :
         {Case{100, MY + 3, zel::NONE}, Case{100, MY + 4, 0}, Case{100, MY + 31, 0}, Case{100, MY + 32, 1},
          Case{100, MY + 59, 1}, Case{100, MY + 60, 2}, Case{100, MY + 87, 2}, Case{100, MY + 88, zel::NONE},
          Case{MX - 1, MY + 10, zel::NONE}, Case{MX, MY + 10, 0}, Case{MX + MW - 1, MY + 10, 0},
          Case{MX + MW, MY + 10, zel::NONE}})
        EXPECT_EQ(c.row, menu::row_at(c.x, c.y)) << c.x << "," << c.y;
    EXPECT_STREQ("Rename", menu::item_text(1));
    // An index past the last item yields an empty string, not a null pointer.
    EXPECT_STREQ("", menu::item_text(3));
    // At scale 2 every length doubles.
    zel::live().scale = 2;
    EXPECT_EQ(184, menu::list_height(3));
    // The margin is now 8 and a row 56, so row 0 starts at 8, row 2 at 8 + 112 = 120, and the rows
    // end at 8 + 168 = 176.
    EXPECT_EQ(zel::NONE, menu::row_at(100, MY + 7));
    EXPECT_EQ(0u, menu::row_at(100, MY + 8));
    EXPECT_EQ(2u, menu::row_at(100, MY + 8 + 2 * 56));
    EXPECT_EQ(zel::NONE, menu::row_at(100, MY + 8 + 3 * 56));
    zel::live().scale = 1;
    menu::close();
    // The same height lay in row 0 while the menu was open, so NONE here comes from the closing.
    EXPECT_EQ(zel::NONE, menu::row_at(100, MY + 10)) << "a closed menu has no rows";
}

TEST_F(Menu, EventsThroughTheFrame) {
    // frame_result is what the frame after the events returns; result is the chosen row counted
    // from 1, with 0 for no choice. highlighted is read even after the menu has closed, so it must
    // outlive the closing.
    struct Case {
        const char* name;
        std::function<void()> events;
        u64 frame_result, result;
        bool open;
        u64 highlighted;
    };
    const u64 PICK = zel::RESULT_MENU_ROW;
    // A press at MY + 60 hits row 2 and so gives 3, yet leaves the highlight on 0: motion and the
    // arrow keys move it, a press does not. A press outside the rows closes the menu with no
    // answer, and over the scene's button the frame still returns 0, so the button is not
    // activated by the same press.
    const std::vector<Case> cases = {
        {"Enter on row 0", [] { key(wlib::KEY_ENTER); }, PICK, 1, false, 0},
        {"a press above the first row", [] { press(100, MY + 3); }, 0, 0, false, 0},
        {"a press on row 2", [] { press(100, MY + 60); }, PICK, 3, false, 0},
        {"a press just below the rows", [] { press(100, MY + 88); }, 0, 0, false, 0},
        {"a secondary press on row 1", [] { press(100, MY + 40, 2); }, PICK, 2, false, 0},
        {"a press on the scene's button under no row", [] { press(cx(), cy()); }, 0, 0, false, 0},
        {"Down past the last row",
         [] {
             // One more Down than there are steps: the highlight goes 1, 2, 2 and does not wrap
             // round to 0.
             for (int i = 0; i < 3; ++i)
                 key(wlib::KEY_DOWN);
         },
         0, 0, true, 2},
        {"Down, Down, Up, Enter",
         [] {
             // The highlight goes 0, 1, 2, 1, so Enter picks row 1 and the result is 2.
             key(wlib::KEY_DOWN);
             key(wlib::KEY_DOWN);
             key(wlib::KEY_UP);
             key(wlib::KEY_ENTER);
         },
         PICK, 2, false, 1},
        {"Up on row 0", [] { key(wlib::KEY_UP); }, 0, 0, true, 0},
        {"motion over row 1", [] { move(100, MY + 40); }, 0, 0, true, 1},
        {"motion outside the rows", [] { move(500, 300); }, 0, 0, true, 0},
        {"Escape", [] { key(wlib::KEY_ESCAPE); }, 0, 0, false, 0},
        {"another key", [] { key('a'); }, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        open_menu();
        frame();
        c.events();
        // This frame takes in the events, so it has to run before the three checks below, which
        // read the state it leaves.
        EXPECT_EQ(c.frame_result, frame()) << c.name;
        EXPECT_EQ(c.result, menu::result()) << c.name;
        EXPECT_EQ(c.open, menu::is_open()) << c.name;
        EXPECT_EQ(c.highlighted, zel::live().menu.highlighted) << c.name;
        // Needed for the cases that leave the menu open, so that the next one starts without it.
        menu::close();
        frame();
    }
}

TEST_F(Menu, EveryChangeRepaintsNothingElseDoes) {
    open_menu();
    // Paints the freshly opened menu, so that its own repaint is not counted against the first
    // step.
    frame();
    struct Step {
        const char* name;
        std::function<void()> event;
        bool repaints;
    };
    // The steps share one menu and depend on their order: the highlight goes 0, 1, 0, 0, 2, 2 and
    // then the menu closes. MY + 70 and MY + 72 both fall in row 2, as (70 - 4) / 28 and (72 - 4)
    // / 28 are both 2, so the second motion changes nothing.
    const std::vector<Step> steps = {
        {"Down", [] { key(wlib::KEY_DOWN); }, true},
        {"Up", [] { key(wlib::KEY_UP); }, true},
        {"Up on row 0", [] { key(wlib::KEY_UP); }, false},
        {"motion onto row 2", [] { move(100, MY + 70); }, true},
        {"motion within row 2", [] { move(120, MY + 72); }, false},
        {"Escape", [] { key(wlib::KEY_ESCAPE); }, true},
    };
    for (const Step& s : steps) {
        const u64 painted = zel::frames_painted();
        s.event();
        frame();
        // A change costs exactly one painted frame; an event without effect leaves the counter
        // where it was, although frame() ran.
        EXPECT_EQ(s.repaints ? painted + 1 : painted, zel::frames_painted()) << s.name;
    }
}

TEST_F(Menu, TheLitRowHasTheSelectionAndTheAccentBar) {
    open_menu(1);
    zel::request_repaint();
    frame();
    // Row 1 starts at y 30 + 4 + 28 = 62. Its highlight is drawn from x MX + 4 = 24, so the bar
    // covers 25 to 27 and is sampled at 26. row_at is wider than the drawing and accepts x from MX
    // on.
    const i64 row1 = MY + 4 + 28;
    EXPECT_EQ(role_rgb(palette::accent), px(MX + 4 + 2, row1 + 14)) << "the bar, 3 wide from the row's x + 1";
    EXPECT_EQ(role_rgb(palette::selection_bg), px(MX + 4 + 6, row1 + 14));
    EXPECT_EQ(role_rgb(palette::selection_bg), px(MX + MW - 10, row1 + 2));
    EXPECT_EQ(role_rgb(palette::card_bg), px(MX + MW - 10, row1 - 10)) << "row 0 is not lit";
    EXPECT_EQ(role_rgb(palette::card_bg), px(MX + MW - 10, MY + 2)) << "the card above the rows";
}

// The bar is 8 shorter than its row and at most 16 high: 20 gives 12, 40 gives 16 rather than 32,
// and 8 gives nothing. The bars are drawn 20 pixels apart so that one cannot be counted for
// another.
TEST_F(Menu, AccentBarOfShortRowsAndWithoutContrast) {
    painter::Painter* p = app::ui_context()->painter;
    // Rows of the bar's middle column the bar drew on (the ground is one colour).
    const u32 ground = px(300, 90);
    auto bar_rows = [ground](i64 x, i64 y, i64 h) {
        int n = 0;
        for (i64 row = y; row < y + h; ++row)
            n += px(x + 2, row) != ground;
        return n;
    };
    menu::draw_accent_bar(p, 300, 100, 20);
    EXPECT_EQ(12, bar_rows(300, 100, 20)) << "a 20-pixel row: 20 - 8";
    menu::draw_accent_bar(p, 320, 100, 40);
    EXPECT_EQ(16, bar_rows(320, 100, 40));
    menu::draw_accent_bar(p, 340, 100, 8);
    EXPECT_EQ(0, bar_rows(340, 100, 8)) << "no room for a bar";
    palette::Palette* pal = app::palette();
    // The palette is changed in place, so the old colour is kept and put back before the check,
    // whose outcome then cannot leave the change behind.
    const u32 keep = pal->colours[palette::selection_bg];
    pal->colours[palette::selection_bg] = pal->colours[palette::accent];
    menu::draw_accent_bar(p, 360, 100, 40);
    pal->colours[palette::selection_bg] = keep;
    EXPECT_EQ(0, bar_rows(360, 100, 40)) << "selection and accent alike: no bar";
}

TEST_F(Menu, OpeningCopiesWholeItemsOnly) {
    // An empty list and a null list are both refused.
    EXPECT_FALSE(menu::open(0, 0, 100, ITEMS, 0, 0));
    EXPECT_FALSE(menu::open(0, 0, 100, nullptr, 2, 0));
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "Item " + std::to_string(i) + '\0';
    // The items take 1690 bytes with their NULs, more than the menu keeps. Opening still succeeds
    // with fewer rows, and the first row of 500 is brought down to the last one kept.
    ASSERT_TRUE(menu::open(0, 0, 100, many.data(), 200, 500));
    const zel::WindowMenu& m = zel::live().menu;
    EXPECT_LT(m.rows, 200u);
    EXPECT_EQ(m.rows - 1, m.highlighted) << "a first row past the items is the last";
    // The last kept item is the one that a cut in mid-text would damage, so its full text is
    // compared.
    EXPECT_EQ("Item " + std::to_string(m.rows - 1), menu::item_text(m.rows - 1));
}

// ---- dialog ----

class Dialog : public Menu {};

TEST_F(Dialog, ANewWindowsDialogIsClosedWithTwoButtonsAndNoBar) {
    const zel::Dialog& d = zel::live().dialog;
    EXPECT_EQ(0, d.open);
    EXPECT_EQ(dialog::KIND_MESSAGE, d.kind);
    EXPECT_EQ(2u, d.button_count);
    EXPECT_EQ(dialog::NO_PROGRESS, d.progress);
}

TEST_F(Dialog, KeysByKind) {
    const char* three = "Save\0Discard\0Cancel";
    // Fields left out take the defaults of Request; a request without a second label gets one
    // button.
    const dialog::Request prompt2{.kind = dialog::KIND_PROMPT, .first = "OK", .second = "Cancel"};
    const dialog::Request prompt1{.kind = dialog::KIND_PROMPT, .first = "OK"};
    const dialog::Request message2{.kind = dialog::KIND_MESSAGE, .first = "Yes", .second = "No"};
    const dialog::Request message1{.kind = dialog::KIND_MESSAGE, .first = "OK"};
    // This kind takes its buttons from a NUL-separated list and a count instead of first and
    // second.
    const dialog::Request list3{.kind = dialog::KIND_BUTTONS, .labels = three, .count = 3};
    const dialog::Request list0{.kind = dialog::KIND_BUTTONS, .count = 0};
    const dialog::Request busy{.kind = dialog::KIND_BUSY, .progress = 40};
    using K = std::vector<u64>;
    const u64 TAB = wlib::KEY_TAB, ENTER = wlib::KEY_ENTER, ESC = wlib::KEY_ESCAPE;
    const u64 LEFT = wlib::KEY_LEFT, RIGHT = wlib::KEY_RIGHT, ANSWER = zel::RESULT_DIALOG;
    struct Case {
        const char* name;
        dialog::Request r;
        K keys;
        u64 frame_result, result;
        bool open, cancelled;
        u64 focused;
    };
    // Answers count buttons from 1. Enter in a message or list answers the focused button, focused
    // + 1, but in a prompt it answers 1 even after Tab has moved the focus. Escape in a list
    // answers the last button and also sets the cancelled flag, which stays clear when a prompt is
    // escaped. With an empty list there is no last button, so Escape sets the flag and leaves the
    // dialog open.
    const std::vector<Case> cases = {
        {"prompt: Enter answers 1 after Tab", prompt2, K{TAB, ENTER}, ANSWER, 1, false, false, 1},
        {"prompt: Escape answers 2", prompt2, K{ESC}, ANSWER, 2, false, false, 0},
        {"prompt of one button: Escape answers 1", prompt1, K{ESC}, ANSWER, 1, false, false, 0},
        {"prompt: Left and Right edit, not focus", prompt2, K{RIGHT, LEFT}, 0, 0, true, false, 0},
        {"message: Right then Enter", message2, K{RIGHT, ENTER}, ANSWER, 2, false, false, 1},
        {"message: Left moves on too", message2, K{LEFT}, 0, 0, true, false, 1},
        {"message: Tab wraps", message2, K{TAB, TAB}, 0, 0, true, false, 0},
        {"message of one button: Tab stays", message1, K{TAB, ENTER}, ANSWER, 1, false, false, 0},
        {"message: a letter does nothing", message2, K{'x'}, 0, 0, true, false, 0},
        {"list: Left on 0 goes to 2", list3, K{LEFT}, 0, 0, true, false, 2},
        {"list: Right on 2 goes to 0", list3, K{LEFT, RIGHT}, 0, 0, true, false, 0},
        {"list: Right, Enter", list3, K{RIGHT, ENTER}, ANSWER, 2, false, false, 1},
        {"list: Escape answers the last", list3, K{ESC}, ANSWER, 3, false, true, 0},
        {"empty list: Escape only cancels", list0, K{ESC}, 0, 0, true, true, 0},
        {"empty list: Enter answers 1", list0, K{ENTER}, ANSWER, 1, false, false, 0},
        {"busy: Enter and Escape do nothing", busy, K{ENTER, ESC}, 0, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        // The result, focus and cancelled flag of the case before must be gone by now: the empty
        // list is cancelled in one case and expected not to be in the next.
        dialog::open(c.r);
        frame();
        // The whole sequence is sent before a single frame, which must handle the keys in order.
        for (u64 k : c.keys)
            key(k);
        EXPECT_EQ(c.frame_result, frame()) << c.name;
        EXPECT_EQ(c.result, dialog::result()) << c.name;
        EXPECT_EQ(c.open, dialog::is_open()) << c.name;
        EXPECT_EQ(c.cancelled, dialog::cancelled()) << c.name;
        EXPECT_EQ(c.focused, zel::live().dialog.focused) << c.name;
        dialog::close();
        frame();
    }
}

TEST_F(Dialog, PressesChooseButtonsNotGaps) {
    dialog::open({.kind = dialog::KIND_BUTTONS, .labels = "A\0B\0C", .count = 3});
    // 424 wide at (108, 126); buttons 120 wide from 124, 16 apart, in the
    // row 222 to 258.
    ASSERT_EQ(424, dialog::width());
    ASSERT_EQ(108, dialog::x());
    ASSERT_EQ(120, dialog::button_width());
    ASSERT_EQ(222, dialog::buttons_y());
    EXPECT_EQ(260, dialog::button_x(1));
    struct Case {
        i64 x, y;
        u64 answer;
    };
    // Button 1 covers x 124 to 243, so 244 to 259 is a gap, and 515 is the last pixel of the
    // third. Unlike the menu, the dialog stays open after a press that hits no button.
    for (const Case& c : {Case{123, 230, 0}, Case{124, 230, 1}, Case{243, 230, 1}, Case{244, 230, 0},
                          Case{259, 230, 0}, Case{260, 230, 2}, Case{515, 230, 3}, Case{516, 230, 0},
                          Case{130, 221, 0}, Case{130, 257, 1}, Case{130, 258, 0}, Case{cx(), cy(), 0}}) {
        // Opened afresh for each press, since a hit closes the dialog.
        dialog::open({.kind = dialog::KIND_BUTTONS, .labels = "A\0B\0C", .count = 3});
        frame();
        press(c.x, c.y, 1);
        EXPECT_EQ(c.answer ? zel::RESULT_DIALOG : 0u, frame()) << c.x << "," << c.y;
        EXPECT_EQ(c.answer, dialog::result()) << c.x << "," << c.y;
        EXPECT_EQ(c.answer == 0, dialog::is_open()) << c.x << "," << c.y;
        // Ends the press, so that the next case does not start with the button held.
        release(c.x, c.y);
        dialog::close();
        frame();
    }
    // No buttons, or a busy dialog: presses choose nothing.
    for (const dialog::Request& r : {dialog::Request{.kind = dialog::KIND_BUTTONS, .count = 0},
                                     dialog::Request{.kind = dialog::KIND_BUSY}}) {
        dialog::open(r);
        // The point where a first button would be, 16 in from the dialog's left edge.
        press(dialog::x() + 20, dialog::buttons_y() + 10);
        EXPECT_EQ(0u, frame());
        EXPECT_TRUE(dialog::is_open());
        dialog::close();
    }
}

TEST_F(Dialog, GeometryOnWideAndNarrowCanvases) {
    struct Case {
        const char* name;
        i64 cw, ch;
        dialog::Request r;
        i64 w, h, x, y, bw;
    };
    // Lists ask for 120 per button, 16 between and 32 for the sides; the others ask for 320. The
    // width is cut to the canvas less 24, so 300 gives 276 and 20 gives 0, not -4. With no buttons
    // the sum is 0 - 16 + 32 = 16. A progress of 0 is still a bar and adds 28 to the height, 148
    // to 176.
    const std::vector<Case> cases = {
        {"prompt", 640, 400, {.kind = dialog::KIND_PROMPT, .first = "OK"}, 320, 200, 160, 100, 288},
        {"busy", 640, 400, {.kind = dialog::KIND_BUSY}, 320, 116, 160, 142, 0},
        {"message", 640, 400, {.first = "OK", .second = "No"}, 320, 148, 160, 126, 136},
        {"message with a bar", 640, 400, {.first = "OK", .progress = 0}, 320, 176, 160, 112, 288},
        {"three buttons",
         640,
         400,
         {.kind = dialog::KIND_BUTTONS, .labels = "A\0B\0C", .count = 3},
         424,
         148,
         108,
         126,
         120},
        {"no buttons", 640, 400, {.kind = dialog::KIND_BUTTONS, .count = 0}, 16, 148, 312, 126, 0},
        {"300 wide: a prompt",
         300,
         400,
         {.kind = dialog::KIND_PROMPT, .first = "OK"},
         276,
         200,
         12,
         100,
         244},
        {"300 wide: three buttons",
         300,
         400,
         {.kind = dialog::KIND_BUTTONS, .labels = "A\0B\0C", .count = 3},
         276,
         148,
         12,
         126,
         70},
        {"20 wide", 20, 400, {.first = "OK", .second = "No"}, 0, 148, 10, 126, 0},
        {"50 high", 640, 50, {.kind = dialog::KIND_PROMPT, .first = "OK"}, 320, 200, 160, 0, 288},
        {"a million buttons",
         640,
         400,
         {.kind = dialog::KIND_BUTTONS, .labels = "A", .count = u64(1) << 40},
         616,
         148,
         12,
         126,
         0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(zel::resize_window(u64(c.cw), u64(c.ch))) << c.name;
        frame(); // the canvas follows the window
        ASSERT_EQ(u64(c.cw), app::width()) << c.name;
        dialog::open(c.r);
        EXPECT_EQ(c.w, dialog::width()) << c.name;
        EXPECT_EQ(c.h, dialog::height()) << c.name;
        EXPECT_EQ(c.x, dialog::x()) << c.name;
        // Centred, (400 - 148) / 2 = 126, but not above the canvas: a prompt of 200 on a height of
        // 50 starts at 0, not -75.
        EXPECT_EQ(c.y, dialog::y()) << c.name;
        // The buttons share what the sides and gaps leave: (276 - 32 - 32) / 3 = 70, rounded down.
        // It is 0 when there are no buttons or no room for them.
        EXPECT_EQ(c.bw, dialog::button_width()) << c.name;
        frame(); // paints without a fault, whatever the sizes
        dialog::close();
    }
}

TEST_F(Dialog, ProgressBar) {
    // A message dialog with a bar: 320 x 176 at (160, 112); the track from
    // (176, 196), 288 x 12.
    const i64 left = 176, mid = 196 + 6;
    struct Case {
        u64 progress;
        i64 filled_to; // the track's pixels from left in the accent
    };
    // The fill is 288 * progress / 100, so 50 gives 144, and 150 is held at the full 288. At 1 the
    // share would be under 3 pixels, but 12 are filled, as much as the track is high; 0 fills
    // nothing.
    for (const Case& c : {Case{150, 288}, Case{100, 288}, Case{50, 144}, Case{1, 12}, Case{0, 0}}) {
        dialog::open({.message = "Copying", .first = "Stop", .progress = c.progress});
        ASSERT_EQ(176, dialog::height());
        zel::request_repaint();
        frame();
        if (c.filled_to > 0) {
            EXPECT_EQ(role_rgb(palette::accent), px(left + 6, mid)) << c.progress;
            EXPECT_EQ(role_rgb(palette::accent), px(left + c.filled_to - 3, mid)) << c.progress;
        }
        if (c.filled_to < 288) {
            EXPECT_EQ(role_rgb(palette::input_bg), px(left + c.filled_to + 4, mid)) << c.progress;
        }
        dialog::close();
    }
    dialog::open({.message = "Copying", .first = "Stop"});
    zel::request_repaint();
    frame();
    EXPECT_EQ(148, dialog::height());
    // Without a bar the dialog is 148 high and starts at 126; this is where the middle of a track
    // would be, 84 + 6 below its top.
    EXPECT_EQ(role_rgb(palette::card_bg), px(left + 20, dialog::y() + 84 + 6)) << "no bar";
    // Setting a progress on an open dialog adds the bar, and the height follows at once, before
    // another frame.
    dialog::set_progress(30);
    EXPECT_EQ(176, dialog::height());
}

TEST_F(Dialog, ThePromptEditsThroughTheLineEditor) {
    dialog::open({.kind = dialog::KIND_PROMPT, .first = "OK", .second = "Cancel", .prompt = "ab"});
    // The caret starts after the given text: "abc", then 8 deletes back to "ab", Left puts the
    // caret before the b, and X goes in there.
    for (u64 k : {u64('c'), u64(8), u64(wlib::KEY_LEFT), u64('X')})
        key(k);
    EXPECT_EQ(0u, frame());
    EXPECT_STREQ("aXb", dialog::prompt());
    key(wlib::KEY_ENTER);
    EXPECT_EQ(zel::RESULT_DIALOG, frame());
    EXPECT_EQ(1u, dialog::result());
    EXPECT_STREQ("aXb", dialog::prompt()) << "kept after closing";
    // 256 bytes fit and no more.
    const std::string long_text(300, 'a');
    dialog::open({.kind = dialog::KIND_PROMPT, .first = "OK", .prompt = long_text.c_str()});
    EXPECT_EQ(256u, std::strlen(dialog::prompt()));
    // The prompt is full, so this key must be dropped without pushing out or overwriting a byte.
    key('b');
    frame();
    EXPECT_EQ(std::string(256, 'a'), dialog::prompt());
}

TEST_F(Dialog, ThePromptsCaretBlinksEvery500ms) {
    dialog::open({.kind = dialog::KIND_PROMPT, .first = "OK"});
    frame();
    const zel::WindowState& w = zel::live();
    EXPECT_EQ(1, w.caret_visible);
    advance_ms(499);
    frame();
    EXPECT_EQ(1, w.caret_visible);
    advance_ms(1);
    // Read after the clock has moved but before the frame, so the count shows that hiding the
    // caret costs one repaint.
    const u64 painted = zel::frames_painted();
    frame();
    EXPECT_EQ(0, w.caret_visible);
    EXPECT_EQ(painted + 1, zel::frames_painted());
    // The key comes 300 ms into the hidden half. Had it not restarted the period, the next flip
    // would come 200 ms later, within the 499 ms waited below.
    advance_ms(300);
    key('q'); // a key shows the caret and restarts the period
    frame();
    EXPECT_EQ(1, w.caret_visible);
    advance_ms(499);
    frame();
    EXPECT_EQ(1, w.caret_visible);
    advance_ms(1);
    frame();
    EXPECT_EQ(0, w.caret_visible);
    // Other kinds do not blink.
    dialog::close();
    dialog::open({.first = "OK"});
    frame();
    // Longer than one blink period, so a caret that blinked here would be hidden.
    advance_ms(600);
    frame();
    EXPECT_EQ(1, w.caret_visible);
}

} // namespace
