// The accessibility export: nodes of windows, widgets and the host, chunks
// of 32, unchanged lists not sent again, reader detection, reader actions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/errors.h"
#include "abi/services.h"
#include "core_fixture.h"
#include "host/programs.h"

namespace {

using namespace wlibtest;

// Runs the accessibility export against a simulated host and checks both directions. Going out,
// windows, widgets and host nodes are built into one list and sent in chunks; publishes() shows
// the calls made and received() the nodes that arrived. Coming back, a11y_action turns a reader's
// request into a frame result or a call of the host's hook. publishes() empties the log, so each
// check sees only the calls since the one before. a11y_publish sends nothing until the reader flag
// is on and has been noticed.
class A11y : public Core {
  protected:
    void SetUp() override {
        Core::SetUp();
        start();
        // Logging begins after start(), so calls made while starting up are not counted.
        host::gateway::log_enable(true);
        host::gateway::log_clear();
    }
    void TearDown() override {
        // The hooks are taken out so that no later test calls into this one's provider or action
        // function.
        wlib::a11y_set_hooks(nullptr, nullptr, nullptr, nullptr);
        Core::TearDown();
    }
    static void reader(bool on) { host::programs::set_flag(kabi::flag::A11Y_LISTENING, on ? 1 : 0); }
    // The publish calls since the log was cleared: 'b' begin, 'e' end, else
    // the chunk's node count.
    static std::vector<u64> publishes() {
        std::vector<u64> out;
        for (std::size_t i = 0; i < host::gateway::log_size(); ++i) {
            const host::gateway::LoggedCall* c = host::gateway::log_at(i);
            if (c->number != kabi::SYS_A11Y_PUBLISH) continue;
            // With a first argument of 0 the call is a begin or an end, told apart by the second;
            // otherwise the second is the node count. Counts stop at 32, so they can't be mistaken
            // for 'b' (98) or 'e' (101).
            if (c->a[0] != 0)
                out.push_back(c->a[1]);
            else
                out.push_back(c->a[1] == kabi::A11Y_BEGIN ? 'b' : 'e');
        }
        host::gateway::log_clear();
        return out;
    }
    static std::vector<kabi::A11yNode> received() {
        const std::vector<std::uint8_t>& t = host::programs::a11y_tree();
        std::vector<kabi::A11yNode> out(t.size() / sizeof(kabi::A11yNode));
        // The tree is kept as plain bytes, so it is copied into real nodes. An empty vector's
        // data() may be null, hence the test.
        if (!out.empty()) std::memcpy(out.data(), t.data(), out.size() * sizeof(kabi::A11yNode));
        return out;
    }
    // The head packs the role in bits 0 to 7, the state in 8 to 15, two window bytes in 16 to 31
    // and the node's id from 48 up.
    static u64 role(const kabi::A11yNode& n) { return n.head & 0xFF; }
    static u64 state(const kabi::A11yNode& n) { return n.head >> 8 & 0xFF; }
    static u64 id(const kabi::A11yNode& n) { return n.head >> 48; }
    // Makes a window with one column filling it. Widgets created afterwards go into this window
    // until another is made or chosen.
    u64 window(const char* title, u64 type = wlib::WIN_ORDINARY) {
        u64 slot = wlib::window_create(10, 10, 300, 200, title, type);
        wlib::region_create_column(slot, 0, 0, 300, 200, 0, 0);
        return slot;
    }
    // Returns the widget's number, which is also its node id in the exported list.
    static u64 widget(u64 kind, const char* text, bool focusable = false) {
        return wlib::widget_create(kind, reinterpret_cast<u64>(text), 100, 24, focusable);
    }
};

// A provider that adds g_host_nodes host nodes, never more than the room.
u64 g_host_nodes = 0, g_host_index = 0;
// Fills nodes from first on; index is the place of the first host node in the whole list and room
// is how many still fit. The index is recorded for the test to check.
u64 add_host_nodes(kabi::A11yNode* first, u64 index, u64 room, void*) {
    g_host_index = index;
    const u64 n = g_host_nodes < room ? g_host_nodes : room;
    for (u64 i = 0; i < n; ++i)
        first[i] = {u64(0x8000 + i) << 48 | 2, 0, i, "host", ""};
    return n;
}

TEST_F(A11y, WindowsThenWidgetsThenHostNodesInChunksOf32) {
    wlib::a11y_set_hooks(add_host_nodes, nullptr, nullptr, nullptr);
    g_host_nodes = 10;
    reader(true);
    const u64 a = window("one"), b = window("two"), menu = window("Menu", wlib::WIN_MENU);
    wlib::set_current_window(a);
    wlib::set_current_region(0);
    wlib::canvas_create(nullptr, 300, 200); // canvases are not exported
    wlib::a11y_publish(true);
    // 3 windows and 10 host nodes. The list was already sent by a11y_publish, so this call returns
    // its length without sending, and the log shows one round only.
    EXPECT_EQ(13u, wlib::a11y_send());
    EXPECT_EQ((std::vector<u64>{'b', 13, 'e'}), publishes());
    // The host nodes start right after the three window nodes.
    EXPECT_EQ(3u, g_host_index);

    // What the stand-in received describes the windows.
    const std::vector<kabi::A11yNode> got = received();
    ASSERT_EQ(13u, got.size());
    const char* titles[] = {"one", "two", "Menu"};
    const u64 slots[] = {a, b, menu};
    for (int i = 0; i < 3; ++i) {
        const ws::Info info = ws::info(wlib::window_server_id(slots[i]));
        EXPECT_EQ(i == 2 ? wlib::A11Y_MENU_WINDOW : wlib::A11Y_WINDOW, role(got[i]));
        EXPECT_EQ(wlib::A11Y_ENABLED, state(got[i]));
        EXPECT_EQ(slots[i], got[i].head >> 16 & 0xFF);
        EXPECT_EQ(0u, got[i].head >> 24 & 0xFF);
        EXPECT_EQ(0u, id(got[i]));
        // The box holds x, y, width and height in 16 bits each, from the low end. A window's own x
        // and y are exported as 0.
        EXPECT_EQ(u64(info.w) << 32 | u64(info.h) << 48, got[i].box);
        EXPECT_EQ(info.global_id, got[i].value);
        EXPECT_STREQ(titles[i], got[i].name);
    }
    EXPECT_EQ(0x8000u, id(got[3]));

    // 70 nodes: 32, 32 and 6.
    g_host_nodes = 67;
    EXPECT_EQ(70u, wlib::a11y_send());
    EXPECT_EQ((std::vector<u64>{'b', 32, 32, 6, 'e'}), publishes());
    EXPECT_EQ(70u, received().size());
    // More than the table holds: the provider gets only the room left.
    g_host_nodes = 1000;
    EXPECT_EQ(wlib::A11Y_NODES, wlib::a11y_send());
    EXPECT_EQ(wlib::A11Y_NODES, received().size());
}

TEST_F(A11y, UnchangedListsAreNotSentAgain) {
    reader(true);
    window("w");
    const u64 check = widget(wlib::K_CHECK, "Wi-Fi", true);
    wlib::a11y_publish(true);
    EXPECT_EQ((std::vector<u64>{'b', 2, 'e'}), publishes());
    // Returns the list's length even when nothing goes out, so the log is what shows that the call
    // was skipped.
    EXPECT_EQ(2u, wlib::a11y_send());
    EXPECT_TRUE(publishes().empty());
    // One changed value sends the whole list again, not just the changed node.
    wlib::wd_set(check, wlib::D_VALUE, 1);
    EXPECT_EQ(2u, wlib::a11y_send());
    EXPECT_EQ((std::vector<u64>{'b', 2, 'e'}), publishes());
    // The check box is the only focusable widget here, and it has the focus without being given
    // it.
    EXPECT_EQ(wlib::A11Y_TICKED | wlib::A11Y_ENABLED | wlib::A11Y_FOCUSABLE | wlib::A11Y_FOCUSED,
              state(received()[1]));
    // A refused begin drops the attempt; the next one goes out.
    wlib::wd_set(check, wlib::D_VALUE, 0);
    // Makes the next begin fail. The list must not be remembered as sent, or the second a11y_send
    // would find it unchanged and the reader would miss the new value.
    host::gateway::inject(kabi::SYS_A11Y_PUBLISH, kabi::E_IO, 2, kabi::A11Y_BEGIN, 1);
    EXPECT_EQ(0u, wlib::a11y_send());
    EXPECT_EQ(2u, wlib::a11y_send());
    // The first 'b' is the refused begin, with no chunk and no end after it; the rest is the full
    // second attempt.
    EXPECT_EQ((std::vector<u64>{'b', 'b', 2, 'e'}), publishes());
}

TEST_F(A11y, ReaderDetectionAndQuietFrames) {
    window("w");
    widget(wlib::K_LABEL, "Hello");
    // No reader: nothing is built or sent, whatever happens.
    for (int i = 0; i < 20; ++i)
        wlib::a11y_publish(true);
    EXPECT_TRUE(publishes().empty());
    // A reader is noticed within 4 frames (the check of frame 21); quiet
    // frames publish every 16th frame, so the list goes out at frame 32.
    reader(true);
    // Frame 21, counting the 20 above. The frame count matters throughout this test, so an extra
    // a11y_publish call would shift every later expectation.
    wlib::a11y_publish(false);
    EXPECT_TRUE(wlib::a11y_reader_active());
    // Frames 22 to 31 are quiet and send nothing; the call after the loop is frame 32, a multiple
    // of 16.
    for (int i = 22; i < 32; ++i)
        wlib::a11y_publish(false);
    EXPECT_TRUE(publishes().empty());
    wlib::a11y_publish(false);
    EXPECT_EQ((std::vector<u64>{'b', 2, 'e'}), publishes());
    for (int i = 0; i < 40; ++i)
        wlib::a11y_publish(true);
    EXPECT_TRUE(publishes().empty()); // unchanged
    // The reader stops: noticed within 4 frames, and nothing more goes out.
    reader(false);
    for (int i = 0; i < 4; ++i)
        wlib::a11y_publish(true);
    EXPECT_FALSE(wlib::a11y_reader_active());
    // Empties the log, so that the last check sees only what follows the reader's return.
    publishes();
    // It listens again: the same list is sent in full.
    reader(true);
    // When a reader leaves, the last list sent is forgotten. A new reader has nothing yet, so it
    // gets even an unchanged list in full.
    for (int i = 0; i < 4; ++i)
        wlib::a11y_publish(true);
    EXPECT_EQ((std::vector<u64>{'b', 2, 'e'}), publishes());
}

TEST_F(A11y, WidgetNodes) {
    reader(true);
    const u64 slot = window("w");
    const std::string long_label(60, 'L');
    const u64 label = widget(wlib::K_LABEL, long_label.c_str());
    // Only the part before the tab becomes the name; the shortcut is left out.
    const u64 tabbed = widget(wlib::K_BUTTON, "Open\tCtrl+O", true);
    const u64 secret = widget(wlib::K_TEXT_FIELD, "hunter2", true);
    wlib::wd_set(secret, wlib::D_FLAGS, wlib::wd_get(secret, wlib::D_FLAGS) | wlib::F_SECRET);
    const u64 list = widget(wlib::K_LIST, "a\nb\nc", true);
    wlib::wd_set(list, wlib::D_VALUE, 2);
    const u64 slider = widget(wlib::K_SLIDER, "Volume");
    wlib::wd_set(slider, wlib::D_VALUE, 40);
    const u64 off = widget(wlib::K_BUTTON, nullptr, true);
    wlib::wd_set(off, wlib::D_FLAGS, wlib::wd_get(off, wlib::D_FLAGS) | wlib::F_DISABLED);
    widget(wlib::K_CHART, "not exported");
    // One window and six widgets, without the chart. The assertion guards the fixed indexes used
    // below, which follow the order of creation.
    ASSERT_EQ(7u, wlib::a11y_build());
    const kabi::A11yNode* n = wlib::a11y_nodes();
    EXPECT_EQ(wlib::A11Y_TEXT, role(n[1]));
    EXPECT_EQ(label, id(n[1]));
    // A widget carries its window's slot in both bytes, whereas a window node has 0 in the upper
    // one.
    EXPECT_EQ(slot | slot << 8, n[1].head >> 16 & 0xFFFF);
    // 60 letters are cut to 39.
    EXPECT_EQ(std::string(39, 'L'), n[1].name);
    EXPECT_EQ(wlib::wd_get(label, wlib::D_Y) << 16 | u64(100) << 32 | u64(24) << 48, n[1].box);
    EXPECT_STREQ("Open", n[2].name);
    // The first focusable widget has the focus; the list further down is merely focusable.
    EXPECT_EQ(wlib::A11Y_ENABLED | wlib::A11Y_FOCUSABLE | wlib::A11Y_FOCUSED, state(n[2]));
    EXPECT_EQ(wlib::A11Y_ENABLED | wlib::A11Y_FOCUSABLE, state(n[4]));
    EXPECT_EQ(tabbed, id(n[2]));
    EXPECT_EQ(wlib::A11Y_PASSWORD, role(n[3]));
    // A secret field is exported as protected, with neither its text nor a value, so "hunter2"
    // never reaches the reader.
    EXPECT_EQ(wlib::A11Y_PROTECTED, state(n[3]) & wlib::A11Y_PROTECTED);
    EXPECT_STREQ("", n[3].name);
    EXPECT_EQ(0u, n[3].value);
    EXPECT_EQ(wlib::A11Y_LIST, role(n[4]));
    // The rows "a", "b" and "c" are not used as a name; the value tells which row is chosen.
    EXPECT_STREQ("", n[4].name);
    EXPECT_EQ(2u, n[4].value);
    EXPECT_EQ(wlib::A11Y_SLIDER, role(n[5]));
    EXPECT_EQ(40u, n[5].value);
    EXPECT_STREQ("Volume", n[5].name);
    // Disabled is shown by the missing enabled bit. This button also has null text, which becomes
    // an empty name.
    EXPECT_EQ(0u, state(n[6]) & wlib::A11Y_ENABLED);
    EXPECT_STREQ("", n[6].name);
    // A destroyed window's widgets go with it.
    wlib::window_destroy(slot);
    EXPECT_EQ(0u, wlib::a11y_build());
}

// The host's action hook.
std::vector<u64> g_host_actions;
void host_action(u64 id, void* closure) {
    // The added million shows that the closure arrived together with the id.
    g_host_actions.push_back(id + (closure ? 1000000 : 0));
}

TEST_F(A11y, ActionsReachOnlyEnabledLiveWidgetsOfTheirWindow) {
    const u64 a = window("a");
    const u64 check = widget(wlib::K_CHECK, "Check", true);
    const u64 button = widget(wlib::K_BUTTON, "Go", true);
    const u64 tile = widget(wlib::K_TILE, "Tile");
    const u64 off = widget(wlib::K_BUTTON, "Off", true);
    wlib::wd_set(off, wlib::D_FLAGS, wlib::wd_get(off, wlib::D_FLAGS) | wlib::F_DISABLED);
    const u64 label = widget(wlib::K_LABEL, "Label");
    const u64 b = window("b");
    const u64 other = widget(wlib::K_BUTTON, "Other", true);
    // One request from a reader: the window it names, the node in it, and the result kind and
    // value expected.
    struct Case {
        u64 slot, node, kind, value;
    } cases[] = {
        {a, check, wlib::RESULT_TOGGLED, 1},  {a, check, wlib::RESULT_TOGGLED, 0},
        {a, button, wlib::RESULT_CLICKED, 0}, {a, tile, wlib::RESULT_TILE, 0},
        {a, off, wlib::RESULT_NONE, 0},       {a, label, wlib::RESULT_NONE, 0},
        {a, other, wlib::RESULT_NONE, 0}, // another window's widget
        {b, other, wlib::RESULT_CLICKED, 0},  {a, 500, wlib::RESULT_NONE, 0},
    };
    // The order counts: the check box is toggled twice, to 1 and back to 0.
    for (const Case& c : cases) {
        // Clears the last result, so that a refused action reads as RESULT_NONE and not as the
        // kind left by the previous case.
        wlib::result_reset();
        wlib::a11y_action(c.slot, c.node);
        EXPECT_EQ(c.kind, wlib::result_kind()) << c.slot << "/" << c.node;
        if (c.kind == wlib::RESULT_NONE) continue;
        // The widget is stored one higher than its number, so node 0 would read 1.
        EXPECT_EQ(c.node + 1, wlib::frame_result().widget_plus_1);
        EXPECT_EQ(c.value, wlib::frame_result().value);
        EXPECT_EQ(c.slot, wlib::frame_result().window);
    }
    // A toggled check box shows ticked in the next list.
    wlib::a11y_action(a, check);
    wlib::a11y_build();
    EXPECT_EQ(wlib::A11Y_TICKED, state(wlib::a11y_nodes()[2]) & wlib::A11Y_TICKED);
    // Host nodes go to the hook, from any window; without one nothing happens.
    g_host_actions.clear();
    wlib::result_reset();
    // No hook is set yet, so this action must vanish; the list checked below holds only the second
    // one.
    wlib::a11y_action(a, 0x8000 + 5);
    wlib::a11y_set_hooks(nullptr, nullptr, host_action, &g_host_actions);
    // An offset above 255 shows that the id reaches the hook whole and not cut to a byte.
    wlib::a11y_action(b, 0x8000 + 256 + 7);
    EXPECT_EQ((std::vector<u64>{1000000 + 0x8000 + 256 + 7}), g_host_actions);
    EXPECT_EQ(wlib::RESULT_NONE, wlib::result_kind());
}

TEST_F(A11y, CopyText) {
    char name[wlib::A11Y_NAME];
    struct Case {
        const char* text;
        std::string want;
    } cases[] = {{"Wi-Fi\tOn", "Wi-Fi"}, {"one\ntwo", "one"}, {nullptr, ""}, {"", ""}, {"abcd\t", "abcd"}};
    // The text ends at the first tab or newline, and null counts as empty.
    for (const Case& c : cases) {
        // Filled with 'x' first, so that any byte the copy leaves untouched shows up.
        std::memset(name, 'x', sizeof name);
        wlib::a11y_copy_text(name, c.text);
        EXPECT_EQ(c.want, std::string(name));
        // The whole rest must be zero, not just one NUL, so equal texts always give equal bytes in
        // a node.
        for (std::size_t i = c.want.size(); i < sizeof name; ++i)
            EXPECT_EQ(0, name[i]);
    }
}

} // namespace
