// Three toolkit windows in one process on the simulated server, built only
// through the node builders: a bar (the first window, on a layer), a
// settings popup with two sliders, a name field and two buttons, and a
// list popup whose rows sit in a scroll box. A scenario clicks in all
// three, drags a slider, types into the field, turns the wheel over the
// list and clicks the row that scrolled under the pointer, then moves on
// to a button by Tab and presses it by Enter; the app's loop collects what
// the frames return. The screenshot (toolkit-windows.png in
// the build directory) shows the three windows as the scenario left them.
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "host/screen.h"
#include "zel/scene/scroll.h"

namespace {

using namespace e2e;

constexpr int SHOT_W = 800, SHOT_H = 480;
constexpr i64 BAR_X = 0, BAR_Y = 432, BAR_W = 800, BAR_H = 48;
constexpr i64 SET_X = 24, SET_Y = 24, SET_W = 320, SET_H = 300;
constexpr i64 LIST_X = 400, LIST_Y = 24, LIST_W = 280, LIST_H = 280;

enum Keys : u32 {
    K_START = 1,
    K_SETTINGS = 2,
    K_VOLUME = 20,
    K_BRIGHT = 21,
    K_APPLY = 22,
    K_CANCEL = 23,
    K_NAME = 24,
    K_ROW0 = 100,
};
constexpr u64 VOLUME_START = 500, BRIGHT_START = 200;
constexpr int ROWS = 12;
constexpr i64 ROW_W = 220, ROW_H = 28, ROW_GAP = 8, VIEW_W = 240, VIEW_H = 140, BAR_THICKNESS = 8;
constexpr i64 PITCH = ROW_H + ROW_GAP;

// The list's scroll view: the app's own, kept across rebuilds.
scroll::ScrollState g_view;

void build_bar(void*) {
    const u64 row = zel::add_box(zel::content_root());
    zel::set_gap(row, 8);
    zel::add_button(row, "Start", K_START);
    zel::add_icon_button(row, 0xE0A0, "Settings", K_SETTINGS);
    zel::add_label(row, "Three toolkit windows");
}

void build_settings(void*) {
    const u64 panel = zel::add_panel(zel::content_root());
    zel::add_label(panel, "Volume");
    zel::add_slider(panel, K_VOLUME, 240, VOLUME_START);
    zel::add_label(panel, "Brightness");
    zel::add_slider(panel, K_BRIGHT, 240, BRIGHT_START);
    zel::add_label(panel, "Name");
    add_field(panel, K_NAME, 240, 32);
    const u64 row = zel::add_box(panel);
    zel::set_gap(row, 8);
    zel::add_button(row, "Apply", K_APPLY);
    zel::add_button(row, "Cancel", K_CANCEL);
}

void build_list(void*) {
    const u64 panel = zel::add_panel(zel::content_root());
    zel::add_label(panel, "Recent files");
    scene::Scene* s = zel::scene();
    const u64 box = scene::add_node(s, panel, scene::kind_scroll);
    scene::node_at(s, box)->scroller = &g_view;
    scene::set_flex(s, box, flex::column, 0, flex::align_start);
    zel::set_gap(box, ROW_GAP);
    zel::set_size(box, VIEW_W, VIEW_H);
    scroll::set_content_size(&g_view, double(VIEW_W - BAR_THICKNESS), double(ROWS * PITCH - ROW_GAP));
    for (int i = 0; i < ROWS; ++i) {
        const std::string text = "Row " + std::to_string(i);
        zel::set_size(zel::add_button(box, text.c_str(), K_ROW0 + u32(i)), ROW_W, ROW_H);
    }
    zel::add_separator(panel);
    zel::add_secondary_label(panel, "12 files");
}

class ToolkitWindows : public Run {};

TEST_F(ToolkitWindows, ClicksTypingSliderAndWheelThroughTheServer) {
    host::screen::set_size(SHOT_W, SHOT_H);
    const std::string shot = std::string(TEST_BINARY_DIR) + "/toolkit-windows.png";
    std::filesystem::remove(shot);
    g_view = scroll::ScrollState{};
    g_view.bar_thickness = BAR_THICKNESS;

    ASSERT_TRUE(
        zel::open_layer_window(BAR_X, BAR_Y, BAR_W, BAR_H, "bar", kabi::LAYER_TOP, {build_bar, nullptr}));
    const u64 settings =
        zel::open_popup(SET_X, SET_Y, SET_W, SET_H, "settings", kabi::LAYER_TOP, {build_settings, nullptr});
    const u64 list =
        zel::open_popup(LIST_X, LIST_Y, LIST_W, LIST_H, "list", kabi::LAYER_TOP, {build_list, nullptr});
    ASSERT_EQ(1u, settings);
    ASSERT_EQ(2u, list);
    ASSERT_EQ(3u, zel::slot_count());
    ASSERT_EQ(0u, zel::current_slot());
    // The settings popup takes the keyboard: typed text goes to it.
    in_slot(settings, [] {
        zel::set_field_text(K_NAME, "");
        zel::set_keys_accepted(true);
        return 0;
    });

    settle();
    for (u64 i = 0; i < 3; ++i)
        EXPECT_GT(in_slot(i, [] { return zel::frames_painted(); }), 0u) << "slot " << i;

    // Where the scenario points, from the first layout.
    const Box start = box_of(0, K_START), gear = box_of(0, K_SETTINGS);
    const Box volume = box_of(settings, K_VOLUME), bright = box_of(settings, K_BRIGHT);
    const Box name = box_of(settings, K_NAME), apply = box_of(settings, K_APPLY);
    const Box row0 = box_of(list, K_ROW0), row1 = box_of(list, K_ROW0 + 1);
    ASSERT_GT(start.w, 0);
    ASSERT_GT(volume.w, 200);
    ASSERT_GT(name.w, 0);
    ASSERT_EQ(PITCH, row1.y - row0.y) << "rows one pitch apart";
    const i64 drag_to = slider_x(volume, 800);
    const u64 volume_end = slider_value(volume, drag_to);
    auto bar_at = [&](i64 x, i64 y) { return at(BAR_X, BAR_Y, x, y); };
    auto set_at = [&](i64 x, i64 y) { return at(SET_X, SET_Y, x, y); };
    auto list_at = [&](i64 x, i64 y) { return at(LIST_X, LIST_Y, x, y); };
    const std::string scenario =
        "flag 12 1\n"
        "at 100ms click " +
        bar_at(start.cx(), start.cy()) + "\n" + "at 200ms click " + bar_at(gear.cx(), gear.cy()) + "\n" +
        "at 300ms press " + set_at(slider_x(volume, 300), volume.cy()) + "\n" + "at 350ms move " +
        set_at(slider_x(volume, 550), volume.cy()) + "\n" + "at 400ms move " + set_at(drag_to, volume.cy()) +
        "\n" + "at 450ms release " + set_at(drag_to, volume.cy()) + "\n" + "at 700ms click " +
        set_at(name.x + 20, name.cy()) + "\n" +
        "at 800ms type hello\n"
        "at 850ms key Backspace\n"
        "at 900ms type o zel\n"
        "at 950ms key Enter\n"
        "at 1100ms wheel " +
        list_at(row0.cx(), row0.cy()) + " -2\n" + "at 1300ms click " + list_at(row0.cx(), row0.cy()) + "\n" +
        "at 1500ms click " + set_at(apply.cx(), apply.cy()) + "\n" +
        "at 1600ms key Tab\n"   // from Apply to Cancel
        "at 1650ms key Enter\n" // and presses it
        "at 1800ms screenshot " +
        shot + "\n" + "at 2s quit\n";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("windows.scenario", scenario, &err)) << err;

    run_until_quit();

    // Each window reported its own keys, in the order of the scenario; the
    // slider's key came while it was dragged, the field's key on Enter, and
    // the row under the pointer after two wheel notches (72 pixels each)
    // is the fifth, and Tab and Enter reach the button after the one
    // clicked.
    const std::vector<Result> want = {{0, K_START},        {0, K_SETTINGS},    {settings, K_VOLUME},
                                      {settings, K_NAME},  {list, K_ROW0 + 4}, {settings, K_APPLY},
                                      {settings, K_CANCEL}};
    EXPECT_EQ(want, distinct_results());
    EXPECT_EQ(volume_end, in_slot(settings, [] { return zel::value_of(K_VOLUME); }));
    EXPECT_EQ(BRIGHT_START, in_slot(settings, [] { return zel::value_of(K_BRIGHT); }));
    EXPECT_EQ(0u, in_slot(list, [] { return zel::value_of(K_VOLUME); })) << "values belong to their window";
    EXPECT_EQ("hello zel",
              in_slot(settings, [] { return std::string(zel::field_text(zel::field_by_key(K_NAME))); }));
    EXPECT_EQ(2.0 * 72, scroll::offset_y(&g_view));
    EXPECT_EQ(u32(K_CANCEL), in_slot(settings, [] { return zel::focused_key(); }));
    EXPECT_EQ(0u, zel::current_slot());

    // The reader saw the settings popup's slider with its value.
    const kabi::A11yNode* vol =
        exported(settings, in_slot(settings, [] { return zel::find_node(K_VOLUME); }));
    ASSERT_NE(nullptr, vol) << tree_.size() << " records";
    EXPECT_EQ(16u, vol->head & 0xFF);
    EXPECT_EQ(volume_end, vol->value);
    // And the list's fifth row where the first was before the wheel.
    const kabi::A11yNode* fifth = exported(list, in_slot(list, [] { return zel::find_node(K_ROW0 + 4); }));
    ASSERT_NE(nullptr, fifth);
    EXPECT_STREQ("Row 4", fifth->name);
    EXPECT_EQ(u64(row0.y), fifth->box >> 16 & 0xFFFF);

    // The screenshot: every window's canvas where it was opened, the
    // volume slider filled further than the brightness slider, the field's
    // text inked.
    Shot s;
    ASSERT_TRUE(s.read(shot));
    ASSERT_EQ(SHOT_W, s.w);
    ASSERT_EQ(SHOT_H, s.h);
    const u32 desktop = host::screen::DESKTOP;
    EXPECT_NE(desktop, s.at(BAR_X + BAR_W - 4, BAR_Y + 4));
    EXPECT_NE(desktop, s.at(SET_X + 4, SET_Y + 4));
    EXPECT_NE(desktop, s.at(LIST_X + 4, LIST_Y + 4));
    EXPECT_EQ(desktop, s.at(SET_X + SET_W + 8, SET_Y + 4)) << "between the popups";
    auto track = [&](const Box& b, int percent) {
        return s.at(SET_X + b.x + b.h / 2 + (b.w - b.h) * percent / 100, SET_Y + b.cy());
    };
    EXPECT_EQ(track(volume, 8), track(bright, 8)) << "both filled near the start";
    EXPECT_EQ(track(volume, 8), track(volume, 50)) << "volume filled past the middle";
    EXPECT_NE(track(bright, 8), track(bright, 50)) << "brightness not";
    const u32 field_bg = s.at(SET_X + name.x + name.w - 6, SET_Y + name.cy());
    const int area = 80 * int(name.h - 8);
    EXPECT_GT(area - s.count_near(SET_X + name.x + 4, SET_Y + name.y + 4, 80, name.h - 8, field_bg, 8), 40)
        << "the field shows its text";
}

// A press in the bar, which takes no keys, leaves the popup's focus alone:
// what is typed into the popup before, with and after the click arrives.
TEST_F(ToolkitWindows, AClickOnTheBarKeepsThePopupsKeys) {
    host::screen::set_size(SHOT_W, SHOT_H);
    ASSERT_TRUE(
        zel::open_layer_window(BAR_X, BAR_Y, BAR_W, BAR_H, "bar", kabi::LAYER_TOP, {build_bar, nullptr}));
    const u64 settings =
        zel::open_popup(SET_X, SET_Y, SET_W, SET_H, "settings", kabi::LAYER_TOP, {build_settings, nullptr});
    ASSERT_EQ(1u, settings);
    in_slot(settings, [] {
        zel::set_field_text(K_NAME, "");
        zel::set_keys_accepted(true);
        return 0;
    });
    settle();
    const Box start = box_of(0, K_START), name = box_of(settings, K_NAME);
    ASSERT_GT(start.w, 0);
    ASSERT_GT(name.w, 0);
    // At 300 ms the keys and the press reach the server at one instant: the
    // frame reads the bar's press before the popup's keys.
    const std::string scenario = "at 100ms click " + at(SET_X, SET_Y, name.x + 20, name.cy()) + "\n" +
                                 "at 200ms type ab\n"
                                 "at 300ms type cd\n"
                                 "at 300ms click " +
                                 at(BAR_X, BAR_Y, start.cx(), start.cy()) + "\n" +
                                 "at 500ms type ef\n"
                                 "at 700ms quit\n";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("focus.scenario", scenario, &err)) << err;

    run_until_quit();

    EXPECT_EQ((std::vector<Result>{{0, K_START}}), distinct_results()) << "the bar took its click";
    EXPECT_EQ("abcdef",
              in_slot(settings, [] { return std::string(zel::field_text(zel::field_by_key(K_NAME))); }));
    EXPECT_EQ(u32(K_NAME), in_slot(settings, [] { return zel::focused_key(); }));
}

// Two fields in a popup that takes the keyboard; the scenario types 64
// bytes into one and 200 into the other, each burst at one instant, so
// that the server holds more events for the window than one frame reads.
constexpr u32 K_SHORT = 30, K_LONG = 31;

void build_burst(void*) {
    const u64 panel = zel::add_panel(zel::content_root());
    add_field(panel, K_SHORT, 280, 32);
    add_field(panel, K_LONG, 280, 32);
}

// Printable bytes without a space (the scenario's words join with one).
std::string burst(std::size_t n) {
    static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += ALPHABET[(i * 7) % (sizeof ALPHABET - 1)];
    return s;
}

TEST_F(ToolkitWindows, EveryByteOfABurstOfTypingArrives) {
    host::screen::set_size(SHOT_W, SHOT_H);
    ASSERT_TRUE(
        zel::open_layer_window(BAR_X, BAR_Y, BAR_W, BAR_H, "bar", kabi::LAYER_TOP, {build_bar, nullptr}));
    const u64 popup =
        zel::open_popup(SET_X, SET_Y, SET_W, SET_H, "burst", kabi::LAYER_TOP, {build_burst, nullptr});
    ASSERT_EQ(1u, popup);
    in_slot(popup, [] {
        zel::set_field_text(K_SHORT, "");
        zel::set_field_text(K_LONG, "");
        zel::set_keys_accepted(true);
        return 0;
    });
    settle();
    const Box a = box_of(popup, K_SHORT), b = box_of(popup, K_LONG);
    ASSERT_GT(a.w, 0);
    ASSERT_GT(b.w, 0);
    const std::string short_text = burst(64), long_text = burst(200);
    const std::string scenario = "at 100ms click " + at(SET_X, SET_Y, a.cx(), a.cy()) + "\n" +
                                 "at 200ms type " + short_text + "\n" + "at 400ms click " +
                                 at(SET_X, SET_Y, b.cx(), b.cy()) + "\n" + "at 500ms type " + long_text +
                                 "\n" + "at 1s quit\n";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("burst.scenario", scenario, &err)) << err;

    run_until_quit();

    auto text_of = [&](u32 key) {
        return in_slot(popup, [key] { return std::string(zel::field_text(zel::field_by_key(key))); });
    };
    EXPECT_EQ(short_text, text_of(K_SHORT));
    EXPECT_EQ(long_text, text_of(K_LONG));
}

} // namespace
