// The bar's layout: cases worked out by hand on the default theme at scale
// 1 (gap_small 2, gap 6, button 26, start button 84, icon box 24, line 16,
// synthetic text 9 px a character), and an oracle over thousands of random
// bars: every shown element inside the bar, no two overlapping, in the
// order the bar shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bar_fixture.h"
#include "button_rows.h"
#include "sys/wm.h"

namespace {

using bartest::i64;
using bartest::u64;
using taskbar::Box;

struct Want {
    u64 x, y, w, h;
};

std::string str(u64 x, u64 y, u64 w, u64 h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
}

::testing::AssertionResult at(const Want& want, u64 x, u64 y, u64 w, u64 h) {
    if (want.x == x && want.y == y && want.w == w && want.h == h) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "want " << str(want.x, want.y, want.w, want.h) << " got " << str(x, y, w, h);
}
::testing::AssertionResult at(const Want& want, const Box& b) {
    return at(want, b.x, b.y, b.w, b.h);
}
::testing::AssertionResult field_at(const Want& want, std::size_t i) {
    const taskbar::TrayField& f = *taskbar::tray_field(i);
    return at(want, u64(f.x), u64(f.y), u64(f.w), u64(f.h));
}
::testing::AssertionResult button_at(const Want& want, std::size_t i) {
    const taskbar::TaskButton& b = *taskbar::task_button(i);
    return at(want, b.x, b.y, b.w, b.h);
}
::testing::AssertionResult plug_at(const Want& want, std::size_t i) {
    const taskbar::TrayPlug& p = *taskbar::tray_plug(i);
    return at(want, p.x, p.y, p.w, p.h);
}
::testing::AssertionResult pin_at(const Want& want, std::size_t i) {
    const taskbar::Pin& p = *taskbar::pin(i);
    return at(want, p.x, p.y, p.w, p.h);
}

class Layout : public bartest::Bar {
  protected:
    // A bottom bar w pixels wide (its own screen of w x 1080).
    static void bar_width(i64 w) {
        taskbar::set_head_rect({0, 0, w, 1080});
        bar_at(taskbar::EDGE_BOTTOM);
    }
};

TEST_F(Layout, OneButtonAndTheClock) {
    buttons({"editor"});
    field(taskbar::FIELD_CLOCK, "12:30");
    taskbar::layout();
    EXPECT_TRUE(at({2, 2, 84, 26}, taskbar::start_rect()));
    // The clock: 45 + 2 x 6, on the 4-pixel grid, at the right margin.
    EXPECT_TRUE(field_at({1858, 2, 60, 26}, taskbar::FIELD_CLOCK));
    EXPECT_EQ(1u, taskbar::tray_field(taskbar::FIELD_CLOCK)->line_count);
    // The widest slot, with the title fitted to it.
    EXPECT_TRUE(button_at({92, 2, 132, 26}, 0));
    EXPECT_STREQ("editor window", taskbar::task_button(0)->fitted);
    for (std::size_t i : {0, 1, 2, 4, 5, 6})
        EXPECT_EQ(0, taskbar::tray_field(i)->w) << i;
    EXPECT_EQ(0u, taskbar::taskview_rect().w);
    EXPECT_EQ(0u, taskbar::chevron_rect().w);
    EXPECT_EQ(0u, taskbar::quick_area().w);
}

TEST_F(Layout, ButtonWidthsByLabelsSetting) {
    // The clock ("xx": 18 + 12 -> 32, and its gap) and the margin take 40
    // pixels; the row starts after the start button and a gap: the room
    // for the buttons is the bar's width - 48 - the start button's width.
    struct Case {
        const char* what;
        u64 labels;
        u64 room, n;
        u64 start_w, w; // the start button's and each shown button's width
        u64 shown;      // the first this many are shown, the others not
        bool titled;
        bool tv = false;        // the task view shows before the buttons
        bool tv_setting = true; // the task view's setting, when it shows
        bool clock = true;      // the clock keeps its place
    };
    // Below the narrowest button (12) the task view shows (26 + 8 and its
    // gap), and as many as fit at the narrowest share the rest of the room.
    constexpr u64 TV = 26 + 8 + 6;
    const Case cases[] = {
        {"never: bs + 8", taskbar::LABELS_NEVER, 1800, 3, 34, 34, 3, false},
        {"never, shared by many", taskbar::LABELS_NEVER, 3 * 20 + 2 * 6, 3, 34, 20, 3, false},
        {"always, share 40", taskbar::LABELS_ALWAYS, 3 * 40 + 2 * 6, 3, 84, 40, 3, false},
        {"always, share 10: two of 18", taskbar::LABELS_ALWAYS, TV + 3 * 10 + 2 * 6, 3, 84, 18, 2, false,
         true},
        {"always, share 3: one of 12", taskbar::LABELS_ALWAYS, TV + 12, 3, 84, 12, 1, false, true},
        // No room even for the task view: the clock gives way to it.
        {"always, no room", taskbar::LABELS_ALWAYS, 11, 3, 84, 0, 0, false, true, true, false},
        {"room, share 40", taskbar::LABELS_ROOM, 3 * 40 + 2 * 6, 3, 84, 34, 3, false},
        {"room, share 10: two of 18", taskbar::LABELS_ROOM, TV + 3 * 10 + 2 * 6, 3, 84, 18, 2, false, true},
        // The task view off: six in 100 would be below 12, so it shows
        // anyway, and three of 16 share the 60 left.
        {"always, six in 100", taskbar::LABELS_ALWAYS, 100, 6, 84, 16, 3, false, true, false},
        {"room, share 200", taskbar::LABELS_ROOM, 3 * 200 + 2 * 6, 3, 84, 132, 3, true},
        {"room, share 48", taskbar::LABELS_ROOM, 2 * 48 + 6, 2, 84, 48, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        taskbar::config().labels = c.labels;
        taskbar::config().taskview = c.tv && c.tv_setting;
        buttons({"a", "b", "c", "d", "e", "f"});
        taskbar::g.tasks.count = c.n;
        bar_width(i64(c.room + c.start_w + 48));
        field(taskbar::FIELD_CLOCK, "xx");
        taskbar::layout();
        const taskbar::TrayField& clock = *taskbar::tray_field(taskbar::FIELD_CLOCK);
        ASSERT_EQ(c.clock ? 32 : 0, clock.w);
        EXPECT_EQ(c.start_w, taskbar::start_rect().w);
        const u64 first = 2 + c.start_w + 6 + (c.tv ? TV : 0);
        EXPECT_EQ(c.tv, taskbar::taskview_rect().w != 0);
        for (u64 i = 0; i < c.n; ++i) {
            const taskbar::TaskButton& b = *taskbar::task_button(i);
            EXPECT_EQ(i < c.shown ? c.w : 0, b.w) << i;
            if (i < c.shown) {
                EXPECT_EQ(first + i * (c.w + 6), b.x) << i;
            }
            EXPECT_EQ(c.titled && i < c.shown, b.fitted[0] != '\0') << i;
            if (b.w && c.clock) {
                EXPECT_LE(b.x + b.w, u64(clock.x)) << i;
            }
        }
    }
}

TEST_F(Layout, CentreAlignment) {
    taskbar::config().align = taskbar::ALIGN_CENTER;
    // No buttons: the start button in the middle of the free span (1922).
    taskbar::layout();
    EXPECT_TRUE(at({921, 2, 84, 26}, taskbar::start_rect()));
    // With task view, both together.
    taskbar::config().taskview = 1;
    taskbar::layout();
    EXPECT_TRUE(at({901, 2, 84, 26}, taskbar::start_rect()));
    EXPECT_TRUE(at({991, 2, 34, 26}, taskbar::taskview_rect()));
    // Two labelled buttons: the whole row, 84 + 6 + 40 + 2 x 132 + 6.
    buttons({"a", "b"});
    taskbar::layout();
    EXPECT_TRUE(at({763, 2, 84, 26}, taskbar::start_rect()));
    EXPECT_TRUE(at({853, 2, 34, 26}, taskbar::taskview_rect()));
    EXPECT_TRUE(button_at({893, 2, 132, 26}, 0));
    EXPECT_TRUE(button_at({1031, 2, 132, 26}, 1));
    // Buttons too narrow for labels: only start and task view count.
    taskbar::config().labels = taskbar::LABELS_NEVER;
    taskbar::layout();
    EXPECT_TRUE(at({2 + (1922 - 34 - 40) / 2, 2, 34, 26}, taskbar::start_rect()));
    // Ten pins and sixteen of them: centred alone, the start button would
    // push the last buttons off the bar; it stops where the row still ends
    // at the bar's end: 34 + 6 + 34 + 6 + 10 x 32 + 16 x 40 - 6 = 1034.
    pins({"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"});
    buttons({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"});
    taskbar::layout();
    EXPECT_TRUE(at({1920 - 1034, 2, 34, 26}, taskbar::start_rect()));
    EXPECT_TRUE(button_at({1920 - 34, 2, 34, 26}, 15));
}

TEST_F(Layout, PinsTakeTheirRunningApps) {
    pins({"browser", "editor", "editor"});
    buttons({"editor", "mail", "browser"});
    taskbar::layout();
    EXPECT_EQ(2u, taskbar::pin(0)->running);
    EXPECT_EQ(0u, taskbar::pin(1)->running);
    EXPECT_EQ(0u, taskbar::pin(2)->running); // pinned twice: the first pin shows it
    EXPECT_TRUE(pin_at({92, 2, 26, 26}, 0));
    EXPECT_TRUE(pin_at({124, 2, 26, 26}, 1));
    EXPECT_TRUE(pin_at({156, 2, 26, 26}, 2));
    // Merged buttons: no width, the pin's place.
    EXPECT_TRUE(button_at({124, 2, 0, 26}, 0));
    EXPECT_TRUE(button_at({92, 2, 0, 26}, 2));
    // The other follows the pins, alone in what they leave (the merged
    // buttons take none): 1918 - 92 - 3 x 32 -> the widest slot.
    EXPECT_TRUE(button_at({188, 2, 132, 26}, 1));
    // An app that runs no more: the pin stands alone.
    buttons({"mail"});
    taskbar::layout();
    EXPECT_EQ(taskbar::MAX_BUTTONS, taskbar::pin(0)->running);
    EXPECT_TRUE(button_at({188, 2, 132, 26}, 0));
}

// Pins share the row with the task buttons: on the screens and scales
// people use, every window keeps a button of its own (or the pin of its
// app), no narrower (on a side bar no lower) than the narrowest button,
// ending before the tray, on every edge; past what even the narrowest
// buttons hold, the task view stands on the bar.
TEST_F(Layout, EveryWindowKeepsItsButton) {
    for (const buttonrows::Row& c : buttonrows::ROWS) {
        SCOPED_TRACE(buttonrows::name(c));
        machine(c.w, c.h, c.scale);
        buttonrows::load(c);
        bar_at(c.edge);
        taskbar::layout();

        const bool vert = taskbar::vertical();
        const i64 tray = buttonrows::tray_start();
        const u64 least = 12 * u64(c.scale);
        std::string missing, into_tray, too_small, overlap;
        u64 end = 0;
        for (u64 i = 0; i < c.windows; ++i) {
            const taskbar::TaskButton& b = *taskbar::task_button(i);
            u64 x = b.x, y = b.y, w = b.w, h = b.h;
            if (!vert && c.pins_run && i < c.pins) { // the pin stands for the window
                EXPECT_EQ(0u, b.w) << i;
                const taskbar::Pin& pin = *taskbar::pin(i);
                x = pin.x, y = pin.y, w = pin.w, h = pin.h;
            }
            if (w == 0) {
                missing += " " + std::to_string(i);
                continue;
            }
            if (i64(vert ? y + h : x + w) > tray) into_tray += " " + std::to_string(i);
            if ((vert ? h : w) < least) too_small += " " + std::to_string(i);
            if ((vert ? y : x) < end) overlap += " " + std::to_string(i);
            end = vert ? y + h : x + w;
        }
        EXPECT_EQ("", into_tray) << "buttons that run into the tray";
        EXPECT_EQ("", too_small) << "buttons below the narrowest";
        if (c.narrowest) {
            EXPECT_LT(vert ? taskbar::task_button(0)->h : taskbar::task_button(0)->w, least + least / 3)
                << "the row does not reach the narrowest button";
        }
        EXPECT_EQ("", overlap) << "buttons over the one before";
        if (!c.beyond) {
            EXPECT_EQ("", missing) << "windows without a button";
            EXPECT_NE(0u, taskbar::task_button(c.windows - 1)->w) << "the focused window's button";
            continue;
        }
        // The windows left without a button are reached through the task
        // view, which stands after the start button, before the first button.
        const Box tv = taskbar::taskview_rect();
        EXPECT_NE(0u, tv.w) << "no task view";
        const Box st = taskbar::start_rect();
        EXPECT_GE(vert ? tv.y : tv.x, vert ? st.y + st.h : st.x + st.w);
        EXPECT_LE(vert ? tv.y + tv.h : tv.x + tv.w,
                  vert ? taskbar::task_button(0)->y : taskbar::task_button(0)->x);
    }
}

TEST_F(Layout, GroupedTrayChevronAndPlugs) {
    taskbar::config().tray_group = 1;
    taskbar::config().tray_chevron = 1;
    field(taskbar::FIELD_NETWORK, "Online");
    field(taskbar::FIELD_VOLUME, "50%");
    field(taskbar::FIELD_BATTERY, "80%");
    field(taskbar::FIELD_CLOCK, "12:30");
    plug(0, "VPN");
    plug(1, "Sync");
    // Closed: network and volume are bare symbols, no plug, the chevron.
    taskbar::layout();
    EXPECT_TRUE(field_at({1858, 2, 60, 26}, taskbar::FIELD_CLOCK));
    EXPECT_TRUE(field_at({1792, 2, 60, 26}, taskbar::FIELD_BATTERY)); // 27 + 10 + symbol 20
    EXPECT_TRUE(field_at({1762, 2, 24, 26}, taskbar::FIELD_VOLUME));
    EXPECT_TRUE(field_at({1732, 2, 24, 26}, taskbar::FIELD_NETWORK));
    EXPECT_EQ(0u, taskbar::tray_field(taskbar::FIELD_VOLUME)->line_count);
    EXPECT_TRUE(at({1732, 2, 120, 26}, taskbar::quick_area()));
    EXPECT_EQ(0u, taskbar::tray_plug(0)->w);
    EXPECT_EQ(0u, taskbar::tray_plug(1)->w);
    EXPECT_TRUE(at({1702, 2, 24, 26}, taskbar::chevron_rect()));
    // The free room (the hover text's) ends a gap before the chevron.
    EXPECT_EQ(1702u - 6, taskbar::tray_start());
    // Open: texts and plugs again, 8 pixels between the tray and the plugs.
    taskbar::set_chevron_open(true);
    taskbar::layout();
    EXPECT_TRUE(field_at({1726, 2, 60, 26}, taskbar::FIELD_VOLUME));
    EXPECT_TRUE(field_at({1688, 2, 32, 26}, taskbar::FIELD_NETWORK)); // no text lines: 10 + 20
    EXPECT_TRUE(at({1688, 2, 164, 26}, taskbar::quick_area()));
    EXPECT_TRUE(plug_at({1640, 2, 40, 26}, 0));
    EXPECT_TRUE(plug_at({1586, 2, 48, 26}, 1));
    EXPECT_TRUE(at({1556, 2, 24, 26}, taskbar::chevron_rect()));
    EXPECT_EQ(1556u - 6, taskbar::tray_start());
    // Without grouping there is no quick area.
    taskbar::config().tray_group = 0;
    taskbar::layout();
    EXPECT_EQ(0u, taskbar::quick_area().w);
}

TEST_F(Layout, PlugsThatDoNotFitAreLeftOutOneByOne) {
    bar_width(500);
    field(taskbar::FIELD_CLOCK, "12:30");
    const std::string wide(30, 'W'); // 280: a third of the bar, 166
    plug(0, wide.c_str());
    plug(1, wide.c_str());
    plug(2, "Net");
    taskbar::layout();
    EXPECT_TRUE(field_at({438, 2, 60, 26}, taskbar::FIELD_CLOCK));
    EXPECT_TRUE(plug_at({264, 2, 166, 26}, 0));
    EXPECT_EQ(0u, taskbar::tray_plug(1)->w);
    EXPECT_TRUE(plug_at({218, 2, 40, 26}, 2));
}

TEST_F(Layout, ABar200PixelsWide) {
    bar_width(200);
    taskbar::config().tray_chevron = 1;
    taskbar::set_chevron_open(true);
    buttons({"editor"});
    field(taskbar::FIELD_NETWORK, "x");
    field(taskbar::FIELD_VOLUME, "50%");
    field(taskbar::FIELD_BATTERY, "80%");
    field(taskbar::FIELD_CLOCK, "12:30");
    plug(0, "VPN");
    taskbar::layout();
    // The clock fits; the battery would pass the start button, so it and
    // every field after it are left out.
    EXPECT_TRUE(at({2, 2, 84, 26}, taskbar::start_rect()));
    EXPECT_TRUE(field_at({138, 2, 60, 26}, taskbar::FIELD_CLOCK));
    for (std::size_t i : {0, 1, 2, 4, 5, 6})
        EXPECT_EQ(0, taskbar::tray_field(i)->w) << i;
    // No room for the plug (40), and none for the button beside the
    // chevron: the window is reached through the task view, which comes
    // before the chevron.
    EXPECT_EQ(0u, taskbar::tray_plug(0)->w);
    EXPECT_TRUE(at({92, 2, 34, 26}, taskbar::taskview_rect()));
    EXPECT_EQ(0u, taskbar::chevron_rect().w);
    EXPECT_EQ(0u, taskbar::task_button(0)->w);
    // Without the chevron the button gets the room, too little for a label.
    taskbar::config().tray_chevron = 0;
    taskbar::layout();
    EXPECT_EQ(0u, taskbar::chevron_rect().w);
    EXPECT_TRUE(button_at({92, 2, 34, 26}, 0));
    EXPECT_STREQ("", taskbar::task_button(0)->fitted);
}

TEST_F(Layout, RowElementsStopWhereTheTrayBegins) {
    // Ten pins, and thirteen labelled buttons that share what the pins
    // leave: all shown, none running into the clock.
    pins({"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"});
    buttons({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"});
    field(taskbar::FIELD_CLOCK, "12:30");
    taskbar::layout();
    const i64 clock_x = taskbar::tray_field(taskbar::FIELD_CLOCK)->x;
    u64 shown = 0;
    for (u64 i = 0; i < taskbar::task_count(); ++i) {
        const taskbar::TaskButton& b = *taskbar::task_button(i);
        if (b.w == 0) continue;
        ++shown;
        EXPECT_LE(i64(b.x + b.w), clock_x) << i;
    }
    EXPECT_EQ(13u, shown); // (1852 - 92 - 320 - 12 x 6) / 13 = 105 each
}

TEST_F(Layout, VerticalBar) {
    bar_at(taskbar::EDGE_LEFT);
    taskbar::config().taskview = 1;
    taskbar::config().tray_chevron = 1;
    pins({"editor"});
    buttons({"editor", "mail", "browser"});
    field(taskbar::FIELD_NETWORK, "x");
    field(taskbar::FIELD_VOLUME, "50%");
    field(taskbar::FIELD_BATTERY, "80%");
    field(taskbar::FIELD_CLOCK, "12:30");
    plug(0, "VPN");
    taskbar::layout();
    EXPECT_TRUE(at({2, 2, 100, 26}, taskbar::start_rect()));
    // Fields from the bottom: one line of 16 and 4; the network field, with
    // no text lines, as high as its 16-pixel symbol and 4.
    EXPECT_TRUE(field_at({2, 1058, 100, 20}, taskbar::FIELD_CLOCK));
    EXPECT_TRUE(field_at({2, 1032, 100, 20}, taskbar::FIELD_BATTERY));
    EXPECT_TRUE(field_at({2, 1006, 100, 20}, taskbar::FIELD_VOLUME));
    EXPECT_TRUE(field_at({2, 980, 100, 20}, taskbar::FIELD_NETWORK));
    // Buttons under the start button; none merged into a pin.
    EXPECT_TRUE(button_at({2, 34, 100, 26}, 0));
    EXPECT_TRUE(button_at({2, 66, 100, 26}, 1));
    EXPECT_TRUE(button_at({2, 98, 100, 26}, 2));
    // The title cut to the column: 100 less its 10 of room.
    const std::string fitted = taskbar::task_button(0)->fitted;
    EXPECT_FALSE(fitted.empty());
    EXPECT_EQ(0u, std::string("editor window").find(fitted));
    EXPECT_LE(taskbar::text_width(fitted.c_str()) + 10, 100u);
    // No pins, task view, chevron, plugs or quick area.
    EXPECT_EQ(0u, taskbar::pin(0)->w);
    EXPECT_EQ(0u, taskbar::taskview_rect().w);
    EXPECT_EQ(0u, taskbar::chevron_rect().w);
    EXPECT_EQ(0u, taskbar::tray_plug(0)->w);
    EXPECT_EQ(0u, taskbar::quick_area().w);

    // Centred between the top margin and the lowest field: 26 + 6 + 3 x 26 + 2 x 6.
    taskbar::config().align = taskbar::ALIGN_CENTER;
    taskbar::layout();
    EXPECT_TRUE(at({2, 430, 100, 26}, taskbar::start_rect()));
    EXPECT_TRUE(button_at({2, 462, 100, 26}, 0));
    EXPECT_TRUE(button_at({2, 526, 100, 26}, 2));

    // A short bar: the buttons share the 60 pixels between the start button
    // and the lowest field; four would be lower than the narrowest (12), so
    // the task view stands under the start button and one button of the
    // 28 left is shown, the others reached through the task view.
    taskbar::config().align = taskbar::ALIGN_LEFT;
    taskbar::set_head_rect({0, 0, 1920, 200});
    bar_at(taskbar::EDGE_LEFT);
    buttons({"a", "b", "c", "d"});
    taskbar::layout();
    EXPECT_TRUE(field_at({2, 100, 100, 20}, taskbar::FIELD_NETWORK));
    EXPECT_TRUE(at({2, 34, 100, 26}, taskbar::taskview_rect()));
    EXPECT_TRUE(button_at({2, 66, 100, 26}, 0));
    for (u64 i : {1, 2, 3})
        EXPECT_EQ(0u, taskbar::task_button(i)->w) << i;
    // Three share it at 16 each, without the task view.
    buttons({"a", "b", "c"});
    taskbar::layout();
    EXPECT_EQ(0u, taskbar::taskview_rect().w);
    EXPECT_TRUE(button_at({2, 34, 100, 16}, 0));
    EXPECT_TRUE(button_at({2, 78, 100, 16}, 2));
}

// At every scale the widest slot grows with the scale, so that a label
// keeps the characters it has at scale 1, and a vertical bar's network
// field (no text lines, only its symbol) is as tall as its 16 x scale
// symbol and its pad.
TEST_F(Layout, SlotCapAndSymbolFieldsFollowTheScale) {
    for (int scale = 1; scale <= 3; ++scale) {
        SCOPED_TRACE(scale);
        machine(1920 * scale, 1080 * scale, scale);
        buttons({"editor"});
        field(taskbar::FIELD_CLOCK, "12:30");
        taskbar::layout();
        EXPECT_EQ(u64(132 * scale), taskbar::task_button(0)->w);
        EXPECT_STREQ("editor window", taskbar::task_button(0)->fitted);

        bar_at(taskbar::EDGE_LEFT);
        field(taskbar::FIELD_NETWORK, "x");
        field(taskbar::FIELD_VOLUME, "50%");
        taskbar::layout();
        for (std::size_t i : {taskbar::FIELD_NETWORK, taskbar::FIELD_VOLUME})
            EXPECT_LE(16 * scale + 4, taskbar::tray_field(i)->h) << i;
        const taskbar::TrayField& net = *taskbar::tray_field(taskbar::FIELD_NETWORK);
        const taskbar::TrayField& vol = *taskbar::tray_field(taskbar::FIELD_VOLUME);
        EXPECT_LE(net.y + net.h, vol.y) << "the network field ends above the volume field";
    }
}

TEST_F(Layout, NetworkImagesWidenTheNetworkField) {
    // No symbol font: the network image's ink (16 columns at scale 1 when
    // it has none) and the faking image beside it.
    static const std::uint8_t no_ink[12 + 4 * 4 * 4] = {'Z', 'I', 'M', 'G', 4, 0, 0, 0, 4, 0, 0, 0};
    taskbar::set_network_images(
        [] {
            return taskbar::Image{no_ink, sizeof no_ink};
        },
        [] {
            return taskbar::Image{no_ink, sizeof no_ink};
        });
    field(taskbar::FIELD_NETWORK, "x");
    taskbar::layout();
    const u64 glyphs_w = u64(taskbar::tray_field(taskbar::FIELD_NETWORK)->w);
    // With the symbol font the image is not used: 20 + 10 + the faking 14.
    EXPECT_EQ(44u, glyphs_w);
    EXPECT_FALSE(taskbar::net_image());
    EXPECT_TRUE(taskbar::faking_image());
}

// ---- The oracle -----------------------------------------------------------

struct Elem {
    std::string what;
    u64 x, y, w, h;
};

// The shown elements in the order the bar shows them: left to right on a
// horizontal bar, top to bottom on a vertical one.
std::vector<Elem> shown_in_order(bool vertical) {
    std::vector<Elem> out;
    auto add = [&](const std::string& what, u64 x, u64 y, u64 w, u64 h) {
        if (w != 0) out.push_back({what, x, y, w, h});
    };
    const Box s = taskbar::start_rect();
    add("start", s.x, s.y, s.w, s.h);
    const Box t = taskbar::taskview_rect();
    add("taskview", t.x, t.y, t.w, t.h);
    for (u64 p = 0; p < taskbar::pin_count(); ++p) {
        const taskbar::Pin& pin = *taskbar::pin(p);
        add("pin" + std::to_string(p), pin.x, pin.y, pin.w, pin.h);
    }
    for (u64 i = 0; i < taskbar::task_count(); ++i) {
        const taskbar::TaskButton& b = *taskbar::task_button(i);
        add("button" + std::to_string(i), b.x, b.y, b.w, b.h);
    }
    const Box c = taskbar::chevron_rect();
    add("chevron", c.x, c.y, c.w, c.h);
    for (std::size_t i = taskbar::PLUG_SLOTS; i-- > 0;) {
        const taskbar::TrayPlug& p = *taskbar::tray_plug(i);
        add("plug" + std::to_string(i), p.x, p.y, p.w, p.h);
    }
    for (std::size_t i : {6, 4, 5, 0, 1, 2, 3}) {
        const taskbar::TrayField& f = *taskbar::tray_field(i);
        if (f.w < 0 || f.x < 0 || f.y < 0 || f.h < 0) {
            out.push_back({"negative field" + std::to_string(i), 0, 0, 1, 1});
            continue;
        }
        add("field" + std::to_string(i), u64(f.x), u64(f.y), u64(f.w), u64(f.h));
    }
    (void)vertical;
    return out;
}

std::string random_text(std::mt19937& rng, std::size_t max_len) {
    static const char* const words[] = {
        "12:30", "Mo 14:05 05.01.26",  "50%",  "80% charging", "DE", "3", "Remote",
        "x",     "Benachrichtigungen", "a.b c"};
    std::uniform_int_distribution<int> pick(0, 12);
    const int k = pick(rng);
    std::string s = k < 10 ? words[k] : k == 10 ? "" : std::string(std::size_t(rng() % max_len), 'm');
    return s.substr(0, max_len);
}

TEST_F(Layout, OracleOverRandomBars) {
    std::mt19937 rng(20240611);
    static const char* const apps[] = {"editor", "mail", "browser", "files", "term", "music"};
    const i64 widths[] = {200, 320, 640, 1024, 1280, 1366, 1920, 2560, 3840};
    // How often each kind of element was shown: the oracle must see them all.
    std::map<std::string, int> seen;
    for (int round = 0; round < 3000; ++round) {
        if (round % 750 == 0) machine(3840, 2160, 1 + round / 750);
        taskbar::TaskbarConfig& c = taskbar::config();
        const u64 edge = rng() % 4;
        c.height =
            taskbar::min_thickness() + rng() % (taskbar::max_thickness() - taskbar::min_thickness() + 1);
        c.width = taskbar::WIDTH_MIN + rng() % (taskbar::WIDTH_MAX - taskbar::WIDTH_MIN + 1);
        c.labels = rng() % 3;
        c.align = rng() % 2;
        c.taskview = rng() % 2;
        c.tray_chevron = rng() % 2;
        c.tray_group = rng() % 2;
        taskbar::set_chevron_open(rng() % 2);
        c.pin_count = rng() % (taskbar::MAX_PINS + 1);
        for (u64 p = 0; p < c.pin_count; ++p)
            std::strcpy(c.pins[p], apps[rng() % 6]);
        const u64 n = rng() % (taskbar::MAX_BUTTONS + 1);
        taskbar::g.tasks.count = n;
        for (u64 i = 0; i < n; ++i) {
            taskbar::TaskButton& b = taskbar::g.tasks.button[i];
            b = taskbar::TaskButton{};
            std::strcpy(b.app, apps[rng() % 6]);
            const std::string title = random_text(rng, 31);
            std::strcpy(b.title, title.c_str());
        }
        for (std::size_t i = 0; i < taskbar::TRAY_FIELDS; ++i)
            field(i, random_text(rng, 31).c_str());
        for (std::size_t i = 0; i < taskbar::PLUG_SLOTS; ++i)
            plug(i, rng() % 3 ? "" : random_text(rng, 31).c_str());
        const i64 len = edge >= taskbar::EDGE_LEFT ? 200 + i64(rng() % 1900) : widths[rng() % 9];
        taskbar::set_head_rect(edge >= taskbar::EDGE_LEFT ? taskbar::Rect{0, 0, 1920, len}
                                                          : taskbar::Rect{0, 0, len, 1080});
        bar_at(edge);
        taskbar::layout();

        const taskbar::Rect bar = taskbar::window_rect();
        const bool vert = taskbar::vertical();
        const std::vector<Elem> e = shown_in_order(vert);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_FALSE(e.empty());
        ASSERT_EQ("start", e[0].what);
        for (std::size_t k = 0; k < e.size(); ++k) {
            ASSERT_LE(e[k].x + e[k].w, u64(bar.w)) << e[k].what;
            ASSERT_LE(e[k].y + e[k].h, u64(bar.h)) << e[k].what;
            if (k == 0) continue;
            // Each follows the one before it without overlapping.
            const Elem& a = e[k - 1];
            if (vert)
                ASSERT_LE(a.y + a.h, e[k].y) << a.what << " / " << e[k].what;
            else
                ASSERT_LE(a.x + a.w, e[k].x) << a.what << " / " << e[k].what;
        }
        // The quick area covers exactly the shown network, volume and battery.
        const Box q = taskbar::quick_area();
        if (q.w) {
            ASSERT_FALSE(vert);
            ASSERT_TRUE(c.tray_group);
            for (std::size_t i : {0, 1, 2}) {
                const taskbar::TrayField& f = *taskbar::tray_field(i);
                if (f.w) {
                    ASSERT_TRUE(u64(f.x) >= q.x && u64(f.x + f.w) <= q.x + q.w);
                }
            }
        }
        // A pin shows the first button of its app; that button is merged.
        if (!vert) {
            for (u64 p = 0; p < taskbar::pin_count(); ++p) {
                const taskbar::Pin& pin = *taskbar::pin(p);
                u64 first = taskbar::MAX_BUTTONS;
                for (u64 i = n; i-- > 0;)
                    if (std::strcmp(taskbar::task_button(i)->app, pin.name) == 0) first = i;
                ASSERT_EQ(first, pin.running);
                if (first < n) {
                    ASSERT_EQ(0u, taskbar::task_button(first)->w);
                }
            }
        }
        for (const Elem& el : e)
            ++seen[el.what.substr(0, el.what.find_first_of("0123456789"))];
        seen[vert ? "vertical bar" : "horizontal bar"] += 1;
        seen["merged"] += !vert && taskbar::pin_count() && taskbar::pin(0)->running < n;
    }
    for (const char* kind : {"taskview", "pin", "button", "chevron", "plug", "field", "vertical bar",
                             "horizontal bar", "merged"})
        EXPECT_GT(seen[kind], 100) << kind;
}

// ---- Every window reachable, over a generated grid ------------------------

// A listed window the bar shows: its id, app and focus.
struct Listed {
    u64 id;
    std::string app;
    bool focused;
};

std::vector<Listed> listed_windows() {
    std::vector<Listed> out;
    for (u64 slot = 0; slot < wm::LIST_SLOTS; ++slot) {
        wm::WindowListEntry e{};
        if (wm::window_entry(slot, &e) != 1 || !taskbar::bar_window(e.kind, e.id)) continue;
        out.push_back({e.id, std::string(e.app, strnlen(e.app, sizeof e.app)), e.focused != 0});
    }
    return out;
}

// The element that stands for a window on the bar, when it is shown: its
// app's task button, or the pin the button is merged into.
bool window_shown(const Listed& win) {
    for (u64 i = 0; i < taskbar::task_count(); ++i) {
        const taskbar::TaskButton& b = *taskbar::task_button(i);
        if (!taskbar::app_eq(b.app, win.app.c_str())) continue;
        if (b.w != 0) return true;
        for (u64 p = 0; p < taskbar::pin_count(); ++p)
            if (taskbar::pin(p)->running == i && taskbar::pin(p)->w != 0) return true;
        return false;
    }
    return false;
}

// The rules of a bar, each failure counted by its kind: every window has a
// button (or its running pin) or the task view is shown; the focused
// window's button is shown whenever any window's is; the shown elements lie
// inside the bar, in their order, none over another or past the tray; and
// the keys mode reaches the task view where it is shown.
TEST_F(Layout, EveryWindowIsReachedOverAGrid) {
    constexpr u64 PER_EDGE = 48; // cases for each screen, scale and edge
    const std::vector<buttonrows::Grid> cases = buttonrows::grid(PER_EDGE, 20260920);
    std::map<std::string, int> fails;
    std::map<std::string, std::string> first;
    auto fail = [&](const std::string& kind, const buttonrows::Grid& c) {
        if (fails[kind]++ == 0) first[kind] = buttonrows::name(c);
    };
    int prev_w = 0, prev_h = 0, prev_scale = 0;
    u64 with_taskview = 0, past_cap = 0;
    for (const buttonrows::Grid& c : cases) {
        if (c.w != prev_w || c.h != prev_h || c.scale != prev_scale) {
            machine(c.w, c.h, c.scale);
            prev_w = c.w, prev_h = c.h, prev_scale = c.scale;
        }
        buttonrows::load(c);
        bar_at(c.edge);
        taskbar::layout();
        const bool vert = taskbar::vertical();
        const Box tv = taskbar::taskview_rect();
        with_taskview += tv.w != 0;
        past_cap += c.apps > taskbar::MAX_BUTTONS && c.windows > taskbar::MAX_BUTTONS;

        const std::vector<Listed> wins = listed_windows();
        bool any_missing = false, any_shown = false, focus_shown = true;
        for (const Listed& win : wins) {
            const bool shown = window_shown(win);
            any_missing = any_missing || !shown;
            any_shown = any_shown || shown;
            if (win.focused) focus_shown = shown;
        }
        // Logical screens of at most 512 x 300 are the small ones.
        const bool small = c.w / c.scale <= 512 || c.h / c.scale <= 300;
        if (any_missing && tv.w == 0) {
            fail(small                           ? "task view missing, small screen"
                 : c.apps > taskbar::MAX_BUTTONS ? "task view missing, past the cap"
                                                 : "task view missing",
                 c);
        }
        if (any_shown && !focus_shown) fail("focused window's button not shown", c);

        const taskbar::Rect bar = taskbar::window_rect();
        const std::vector<Elem> e = shown_in_order(vert);
        for (std::size_t k = 0; k < e.size(); ++k) {
            if (e[k].x + e[k].w > u64(bar.w) || e[k].y + e[k].h > u64(bar.h)) fail("outside the bar", c);
            if (k == 0) continue;
            const Elem& a = e[k - 1];
            if (vert ? a.y + a.h > e[k].y : a.x + a.w > e[k].x) fail("overlap or past the tray", c);
        }
        if (tv.w != 0) {
            taskbar::a11y_collect();
            bool reached = false;
            for (u64 k = 0; k < taskbar::a11y_count(); ++k) {
                const taskbar::A11yElement& el = *taskbar::a11y_at(k);
                if (el.id != taskbar::A11Y_TASKVIEW) continue;
                // Next after the start button in the keys' order, where it stands.
                reached = k == 1 && el.x == tv.x && el.y == tv.y && el.w == tv.w && el.h == tv.h;
            }
            if (!reached) fail("keys mode misses the task view", c);
        }
    }
    for (const auto& [kind, n] : fails)
        ADD_FAILURE() << n << " of " << cases.size() << " cases: " << kind << ", first " << first[kind];
    // The grid reaches the cases it is for.
    EXPECT_GT(with_taskview, cases.size() / 4);
    EXPECT_GT(past_cap, cases.size() / 10);
}

} // namespace
