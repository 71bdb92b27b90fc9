// Text fields and the snapshot in toolkit windows on the simulated server,
// driven through the frame: keys reaching a focused field, Enter's result,
// a select-all that a focus move ends; the snapshot of two windows, the
// reader's actions reaching their window's next frame.
#include <cstring>
#include <vector>

#include "app_fixture.h"
#include "wlib/a11y.h"
#include "wlib/keys.h"
#include "zel/app/snapshot.h"
#include "zel/scene/element.h"
#include "zel/scene/runner.h"
#include "zel/scene/widget_input.h"

namespace {

using namespace apptest;

// No key is 0, because run_window returns 0 when a frame has no result.
constexpr u32 K_NAME = 42, K_CITY = 43, K_OK = 7, K_TICK = 8, K_VOLUME = 9;
constexpr u64 SELECT_ALL = 1, BACK_TAB = 267;

// A text field node bound to the field of the key (created empty once).
u64 field_node(u32 key) {
    // The text is set only when the key has no field yet; setting it on each call would wipe what
    // a test has typed if the window were built again.
    if (zel::field_by_key(key) == zel::NONE) zel::set_field_text(key, "");
    const u64 n = zel::add_button(zel::content_root(), "", key);
    // The node starts as a button and is turned into a text field; the table below, indexed by
    // field and not by key, then ties the field to its node.
    scene::set_element_kind(zel::scene(), n, element::text_field);
    zel::set_size(n, 200, 32);
    zel::live().field_node[zel::field_by_key(key)] = n;
    return n;
}

// A window with two text fields and an OK button, its first field focused before each test starts.
class FieldFrame : public App {
  protected:
    Build b{[] {
        field_node(K_NAME);
        field_node(K_CITY);
        zel::add_button(zel::content_root(), "OK", K_OK);
    }};
    void SetUp() override {
        App::SetUp();
        ASSERT_TRUE(open_first(&b, 640, 200));
        zel::run_window(0);
        zel::run_window(0);
        // The focus is set by node, so the window must have been built before the key can be
        // looked up.
        focus(K_NAME);
    }
    void TearDown() override {
        app::disarm_edit();
        App::TearDown();
    }
    static void focus(u32 k) { widget::set_focus(&zel::live().runner.controller, zel::find_node(k)); }
    static void type(const char* s) {
        // Without the cast a byte above 127 could be negative as a char and turn into a huge key
        // code.
        for (; *s; ++s)
            key(u64(static_cast<unsigned char>(*s)));
    }
    static const char* text(u32 k) { return zel::field_text(zel::field_by_key(k)); }
};

TEST_F(FieldFrame, TypedKeysEditTheFocusedFieldAndEnterReturnsItsKey) {
    type("Ann");
    key(wlib::KEY_ENTER);
    // One frame takes all the keys sent before it; Enter makes it return the focused field's key.
    EXPECT_EQ(K_NAME, zel::run_window(0));
    EXPECT_STREQ("Ann", text(K_NAME));
    EXPECT_STREQ("", text(K_CITY));
    EXPECT_EQ(1, zel::live().caret_visible);
}

TEST_F(FieldFrame, SelectAllThenAByteReplaces) {
    type("Ann");
    key(SELECT_ALL);
    // The B replaces the selected "Ann" and ends the selection, so the o is added after it.
    type("Bo");
    zel::run_window(0);
    EXPECT_STREQ("Bo", text(K_NAME));
}

TEST_F(FieldFrame, AFocusMoveEndsASelectAll) {
    zel::set_field_text(K_NAME, "Ann");
    key(SELECT_ALL);
    key(wlib::KEY_TAB); // to the second field
    key(BACK_TAB);      // and back
    zel::run_window(0);
    ASSERT_EQ(K_NAME, zel::focused_key());
    // Had the selection survived the trip to the second field and back, this would leave "e" and
    // not "Anne".
    key('e');
    zel::run_window(0);
    EXPECT_STREQ("Anne", text(K_NAME));
    // A press anywhere ends it as well.
    key(SELECT_ALL);
    zel::run_window(0);
    click(cx(K_OK), cy(K_OK));
    zel::run_window(0);
    focus(K_NAME);
    key('!');
    zel::run_window(0);
    EXPECT_STREQ("Anne!", text(K_NAME));
}

TEST_F(FieldFrame, APressReachesTheFieldUnderIt) {
    // This root has no fonts: every text measures 0, so the caret goes to 0.
    zel::set_field_text(K_CITY, "Oslo");
    // Cleared first, so that the 1 checked at the end must come from the press on the field.
    zel::live().caret_visible = 0;
    click(cx(K_OK), cy(K_OK));
    zel::run_window(0);
    // The press on OK leaves this caret at the end of "Oslo", 4 bytes in; only the press on the
    // field itself moves it.
    EXPECT_EQ(4u, zel::live().field_caret[zel::field_by_key(K_CITY)]);
    click(cx(K_CITY), cy(K_CITY));
    zel::run_window(0);
    EXPECT_EQ(0u, zel::live().field_caret[zel::field_by_key(K_CITY)]);
    EXPECT_EQ(1, zel::live().caret_visible);
}

// Two windows: the bar in slot 0 and a popup in slot 1 with a check box
// and a slider.
class TwoWindows : public App {
  protected:
    Build bar{[] { buttons({K_OK}); }};
    Build popup{[] {
        const u64 tick = zel::add_button(zel::content_root(), "Tick", K_TICK);
        scene::set_element_kind(zel::scene(), tick, element::check_box);
        zel::bind_value(tick, K_TICK, 0);
        zel::add_slider(zel::content_root(), K_VOLUME, 100, 300);
    }};
    u64 slot = 0;
    void SetUp() override {
        App::SetUp();
        // The bar must open first: the tests count on it having slot 0 and the popup slot 1.
        ASSERT_TRUE(open_first(&bar));
        slot = open_popup(&popup);
        ASSERT_EQ(1u, slot);
        zel::run_window(0);
        zel::run_window(slot);
    }
    // The buffer is made as large as the room and then cut to the number of nodes that were
    // written.
    static std::vector<kabi::A11yNode> fill(u64 room = 32) {
        std::vector<kabi::A11yNode> out(room);
        out.resize(snapshot::fill(out.data(), 0, room, nullptr));
        return out;
    }
    // The head packs several values: the node's id from bit 48 up, its window in bits 16 to 23,
    // and in the low byte the number that is 16 for the slider.
    static u64 id(const kabi::A11yNode& n) { return n.head >> 48; }
    static u64 window(const kabi::A11yNode& n) { return n.head >> 16 & 0xFF; }
    // Keys are looked up in the selected window, so the popup is selected for the search and slot
    // 0 afterwards, which callers rely on.
    u64 node_in_popup(u32 key) {
        zel::select_window(slot);
        const u64 n = zel::find_node(key);
        zel::select_window(0);
        return n;
    }
};

TEST_F(TwoWindows, EveryWindowIsExportedInSlotOrder) {
    u64 bar_window = 0, popup_window = 0;
    zel::select_window(slot);
    popup_window = app::window_id();
    zel::select_window(0);
    bar_window = app::window_id();
    ASSERT_NE(bar_window, popup_window);
    const std::vector<kabi::A11yNode> all = fill();
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(snapshot::ID_BASE + zel::find_node(K_OK), id(all[0]));
    EXPECT_EQ(bar_window, window(all[0]));
    // An id is ID_BASE + 256 * slot + node index, so nodes of the popup in slot 1 start 256 above
    // those of the bar.
    EXPECT_EQ(snapshot::ID_BASE + 256 + node_in_popup(K_TICK), id(all[1]));
    EXPECT_EQ(popup_window, window(all[1]));
    EXPECT_EQ(16u, all[2].head & 0xFF);
    EXPECT_EQ(300u, all[2].value);
    EXPECT_EQ(0u, zel::current_slot());
    // A suspended window is left out; the room ends the export.
    zel::select_window(slot);
    // The flag belongs to the selected window, hence the switch to the popup. Its two nodes drop
    // out and only the bar's button is left.
    zel::live().suspended = 1;
    zel::select_window(0);
    EXPECT_EQ(1u, fill().size());
    EXPECT_EQ(0u, zel::current_slot());
}

TEST_F(TwoWindows, TheWindowLibraryPublishesTheToolkitNodes) {
    const u64 n = wlib::a11y_build();
    const kabi::A11yNode* nodes = wlib::a11y_nodes();
    u64 host = 0;
    for (u64 i = 0; i < n; ++i)
        host += id(nodes[i]) >= snapshot::ID_BASE;
    EXPECT_EQ(3u, host);
}

TEST_F(TwoWindows, ACheckBoxActionReturnsItsKeyOnTheNextFrame) {
    // The action names a node of the popup while slot 0 is selected; it must leave the selection
    // alone and ask for a frame of the popup.
    snapshot::action(snapshot::ID_BASE + 256 + node_in_popup(K_TICK), nullptr);
    EXPECT_EQ(0u, zel::current_slot());
    EXPECT_TRUE(zel::needs_frame(slot));
    EXPECT_EQ(K_TICK, zel::run_window(slot));
    // The first frame used the action up, so a second one returns nothing.
    EXPECT_EQ(0u, zel::run_window(slot));
    zel::select_window(slot);
    EXPECT_EQ(1u, zel::value_of(K_TICK));
    zel::select_window(0);
    // Through the window library, as a reader's action arrives.
    wlib::a11y_action(0, snapshot::ID_BASE + 256 + node_in_popup(K_TICK));
    EXPECT_EQ(K_TICK, zel::run_window(slot));
    zel::select_window(slot);
    // The second action turns the box from 1 back to 0.
    EXPECT_EQ(0u, zel::value_of(K_TICK));
}

TEST_F(TwoWindows, ASliderActionReturnsNoKey) {
    snapshot::action(snapshot::ID_BASE + 256 + node_in_popup(K_VOLUME), nullptr);
    EXPECT_EQ(0u, zel::run_window(slot));
    zel::select_window(slot);
    // The value is still the 300 the slider had when it was exported.
    EXPECT_EQ(300u, zel::value_of(K_VOLUME));
}

TEST_F(TwoWindows, AnActionReachesNode255OfItsSlot) {
    zel::select_window(slot);
    scene::Scene* s = zel::scene();
    // Fills the scene up to index 255, the last one a slot's block of 256 ids can name; one more
    // would be the first id of the next slot.
    while (scene::node_count(s) < 256)
        scene::add_node(s, zel::content_root(), scene::kind_text);
    scene::set_element_kind(s, 255, element::button);
    scene::set_key(s, 255, 77);
    // The loop made this a text node, so its kind is changed to let it stand as a button.
    scene::node_at(s, 255)->kind = scene::kind_element;
    zel::select_window(0);
    snapshot::action(snapshot::ID_BASE + 256 + 255, nullptr);
    zel::select_window(slot);
    // No frame has run since the action, so the key still waits, and it waits in the popup only.
    EXPECT_EQ(77u, zel::live().pending_action);
    zel::select_window(0);
    EXPECT_EQ(0u, zel::live().pending_action);
}

} // namespace
