// The UI snapshot: a window built through the node builders, laid out, and
// exported as 96-byte accessibility records decoded byte by byte (roles,
// states, values, names, descriptions, ids, boxes); descriptions kept per
// window; and readers' actions carried into the window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "zel/app/snapshot.h"
#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/element.h"
#include "zel/scene/runner.h"
#include "zel/scene/widget_input.h"

namespace {

using buildtest::u32;
using buildtest::u64;

// K_NAME and K_PIN serve twice, as the keys of nodes and as the keys of text fields: SetUp sets a
// text under them, and build looks the same keys up to tie each field to its node.
enum Key : u32 {
    K_OK = 10,
    K_OFF = 11,
    K_WIFI = 12,
    K_VOLUME = 20,
    K_TAB = 30,
    K_NAME = 40,
    K_PIN = 41,
    K_CHOICE = 50,
};

// A record read back from its bytes, little-endian.
struct Decoded {
    // window and window2 are two bytes expected to hold the same value, and zero_a and zero_b are
    // bytes 4 and 5, expected to be zero.
    unsigned role, state, window, window2, zero_a, zero_b;
    unsigned id;
    unsigned x, y, w, h;
    u64 value;
    std::string name, description;
    bool name_padded, description_padded; // zero after the text
};

unsigned le16(const std::uint8_t* b) {
    return unsigned(b[0]) | unsigned(b[1]) << 8;
}

// Copies the record to plain bytes and reads it by offset, so a change of the struct's layout
// fails the tests even if its members keep their names. The parts cover the record: the box ends
// at 16, the value at 24, the name at 24 + 40 = 64 and the description at 64 + 32 = 96.
Decoded decode(const kabi::A11yNode& n) {
    std::uint8_t b[96];
    static_assert(sizeof n == sizeof b);
    std::memcpy(b, &n, sizeof b);
    Decoded d{};
    d.role = b[0];
    d.state = b[1];
    d.window = b[2];
    d.window2 = b[3];
    d.zero_a = b[4];
    d.zero_b = b[5];
    d.id = le16(b + 6);
    d.x = le16(b + 8);
    d.y = le16(b + 10);
    d.w = le16(b + 12);
    d.h = le16(b + 14);
    // Runs from the highest byte down. The slider's 500 is stored as F4 01 and six zeros, and the
    // last two turns give 1 << 8 | 0xF4 = 500.
    for (int i = 7; i >= 0; --i)
        d.value = d.value << 8 | b[16 + i];
    // Reads up to the NUL or the field's end. A text that fills its field leaves no room for a NUL
    // and counts as not padded.
    auto text = [&](int at, int size, std::string* out, bool* padded) {
        int i = 0;
        while (i < size && b[at + i] != 0)
            out->push_back(char(b[at + i++]));
        *padded = i < size;
        // Starts at the NUL itself, so one stray byte anywhere after the text clears the flag.
        for (; i < size; ++i)
            *padded = *padded && b[at + i] == 0;
    };
    text(24, 40, &d.name, &d.name_padded);
    text(64, 32, &d.description, &d.description_padded);
    return d;
}

// Handles from the latest run of build. They are compared with the exported ids, so they mean
// something only once the window has been opened.
struct Nodes {
    u64 label, ok, off, wifi, volume, keyless_tab, tab, separator, name, pin, choice, list, custom;
};
Nodes g_nodes;

// Goes through add_button whatever the kind, so text and key are set the same way, and changes the
// kind afterwards.
u64 element_node(u64 parent, const char* text, u32 key, u32 kind) {
    const u64 n = zel::add_button(parent, text, key);
    scene::set_element_kind(zel::scene(), n, kind);
    return n;
}

// The order of the calls matters: the table of roles and states expects the records in node order,
// so a new exported node needs a row at the same place there.
void build(void*) {
    const u64 root = zel::content_root();
    Nodes& n = g_nodes;
    n.label = zel::add_label(root, "Volume\nlevel");
    n.ok = zel::add_button(root, "OK", K_OK);
    n.off = zel::add_button(root, "Off", K_OFF);
    zel::set_enabled(n.off, false);
    n.wifi = element_node(root, "Wi-Fi", K_WIFI, element::check_box);
    zel::bind_value(n.wifi, K_WIFI, 1);
    n.volume = zel::add_slider(root, K_VOLUME, 100, 500);
    n.keyless_tab = element_node(root, "Keyless", 0, element::tab);
    n.tab = element_node(root, "Tab", K_TAB, element::tab);
    element::set_selected(scene::element_at(zel::scene(), n.tab), 1);
    n.separator = zel::add_separator(root);
    n.name = element_node(root, "", K_NAME, element::text_field);
    n.pin = element_node(root, "", K_PIN, element::text_field);
    n.choice = element_node(root, "Mode", K_CHOICE, element::dropdown);
    n.list = element_node(root, "", 0, element::list_box);
    n.custom = element_node(root, "Plain", 60, element::card); // not a kind that is exported
    // The two text fields began as buttons, so they are tied by hand to the field entries whose
    // texts SetUp wrote. The name "Alice" expected later comes from that text, cut at its tab.
    zel::WindowState& w = zel::live();
    w.field_node[zel::field_by_key(K_NAME)] = n.name;
    w.field_node[zel::field_by_key(K_PIN)] = n.pin;
}

class Snapshot : public buildtest::Window {
  protected:
    // A fatal failure in the base SetUp returns from that function alone, hence the check before
    // going on. The field texts and the secret mark come before open, because build looks the
    // fields up by key.
    void SetUp() override {
        buildtest::Window::SetUp();
        if (HasFatalFailure()) return;
        zel::set_field_text(K_NAME, "Alice\tSmith");
        zel::set_field_text(K_PIN, "1234");
        // This mark is what sets the two text fields apart: the marked one is expected with role 6
        // and state bit 0x40, the other with role 5.
        zel::live().field_secret[zel::field_by_key(K_PIN)] = 1;
        open(build);
        frame();
    }
    // Exports up to room records and decodes them. The array has one record more than fill is told
    // of, so nodes[n] can be examined even when n equals room: with room 3 it is the fourth
    // record, and its 0xEE bytes must survive.
    std::vector<Decoded> export_all(u64 room = 64) {
        std::vector<kabi::A11yNode> nodes(room + 1);
        std::memset(nodes.data(), 0xEE, nodes.size() * sizeof nodes[0]);
        const u64 n = snapshot::fill(nodes.data(), 0, room, nullptr);
        std::vector<Decoded> out;
        for (u64 i = 0; i < n; ++i)
            out.push_back(decode(nodes[i]));
        // Nothing is written past the records counted.
        const std::uint8_t* after = reinterpret_cast<const std::uint8_t*>(&nodes[n]);
        for (std::size_t i = 0; i < sizeof(kabi::A11yNode); ++i)
            EXPECT_EQ(0xEE, after[i]) << i;
        return out;
    }
    // Returns a pointer into the caller's vector, or null for a node that was not exported. The id
    // is a 16-bit number in the record, so base plus node must fit in it.
    static const Decoded* find(const std::vector<Decoded>& all, u64 node) {
        for (const Decoded& d : all)
            if (d.id == snapshot::ID_BASE + node) return &d;
        return nullptr;
    }
};

// The states add up from bits. An enabled button has 0x03 and a disabled one 0x00; the label and
// the separator have 0x01 alone; a tick adds 0x20 (0x23), a selected tab 0x08 (0x0B) and a
// password field 0x40 (0x43).
TEST_F(Snapshot, RolesStatesAndValuesOfTheExportedNodes) {
    snapshot::set_description(K_OK, "Confirms the change");
    const std::vector<Decoded> all = export_all();
    struct Want {
        const char* what;
        u64 node;
        unsigned role, state;
        u64 value;
        const char* name;
    };
    const Nodes& n = g_nodes;
    const Want want[] = {
        {"text", n.label, 2, 0x01, 0, "Volume"},
        {"button", n.ok, 3, 0x03, 0, "OK"},
        {"disabled button", n.off, 3, 0x00, 0, "Off"},
        {"ticked check box", n.wifi, 4, 0x23, 1, "Wi-Fi"},
        {"slider", n.volume, 16, 0x03, 500, ""},
        {"selected tab", n.tab, 9, 0x0B, 1, "Tab"},
        {"separator", n.separator, 12, 0x01, 0, ""},
        {"text field", n.name, 5, 0x03, 0, "Alice"},
        {"password field", n.pin, 6, 0x43, 0, "Password"},
        {"choice", n.choice, 11, 0x03, 0, "Mode"},
        {"list", n.list, 7, 0x03, 0, ""},
    };
    // Fatal, since the loop indexes want by the record's number. The count also shows that the
    // keyless tab and the card are left out: 13 handles, 11 rows.
    ASSERT_EQ(std::size(want), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(want[i].what);
        const Decoded& d = all[i];
        EXPECT_EQ(snapshot::ID_BASE + want[i].node, d.id); // node order
        EXPECT_EQ(want[i].role, d.role);
        EXPECT_EQ(want[i].state, d.state);
        EXPECT_EQ(want[i].value, d.value);
        EXPECT_EQ(want[i].name, d.name);
        EXPECT_TRUE(d.name_padded);
        EXPECT_TRUE(d.description_padded);
        EXPECT_EQ(0u, d.zero_a);
        EXPECT_EQ(0u, d.zero_b);
        // Just the low byte of the window's id fits here.
        EXPECT_EQ(app::window_id() & 0xFF, d.window);
        EXPECT_EQ(d.window, d.window2);
        EXPECT_EQ(u64(zel::node_x(want[i].node)), d.x);
        EXPECT_EQ(u64(zel::node_y(want[i].node)), d.y);
        EXPECT_EQ(u64(zel::node_w(want[i].node)), d.w);
        EXPECT_EQ(u64(zel::node_h(want[i].node)), d.h);
    }
    EXPECT_EQ("Confirms the change", find(all, n.ok)->description);
    EXPECT_NE(0u, find(all, n.ok)->w);
}

// Focus adds 0x04 to the button's 0x03. The dropdown is read as well, to show that the bit stays
// with the one node.
TEST_F(Snapshot, TheFocusedNodeIsMarked) {
    widget::set_focus(&zel::runner()->controller, g_nodes.ok);
    ASSERT_EQ(g_nodes.ok, runner::focused_node(zel::runner()));
    const std::vector<Decoded> all = export_all();
    EXPECT_EQ(0x07u, find(all, g_nodes.ok)->state);
    EXPECT_EQ(0x03u, find(all, g_nodes.choice)->state);
}

// With a description set, it takes the place of the word "Password" as the name, and the
// description field is left empty rather than repeating it. The text "1234" appears in neither.
TEST_F(Snapshot, APasswordFieldNeverShowsItsText) {
    snapshot::set_description(K_PIN, "Wi-Fi key");
    const std::vector<Decoded> all = export_all();
    const Decoded* d = find(all, g_nodes.pin);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(6u, d->role);
    EXPECT_EQ("Wi-Fi key", d->name); // the description names it
    EXPECT_EQ("", d->description);
    EXPECT_EQ(0x40u, d->state & 0x40);
}

// The field has 32 bytes, the last for the NUL, so 31 bytes of text remain.
TEST_F(Snapshot, DescriptionsAreCopiedAndCut) {
    std::string text = "A description that runs well past its thirty-one bytes";
    snapshot::set_description(K_WIFI, text.c_str());
    // The same length is assigned, so the string's own storage is overwritten, and a kept pointer
    // would now show a row of x.
    text.assign(text.size(), 'x'); // the caller's text may change at once
    const std::vector<Decoded> all = export_all();
    const Decoded* d = find(all, g_nodes.wifi);
    EXPECT_EQ("A description that runs well pa", d->description);
    EXPECT_EQ(31u, d->description.size());
    EXPECT_STREQ("A description that runs well pa", snapshot::description(K_WIFI));
    // Replaced by key; a cut never splits a character.
    snapshot::set_description(K_WIFI, "Wireless networks, all of thos\xC3\xA9");
    EXPECT_STREQ("Wireless networks, all of thos", snapshot::description(K_WIFI));
    EXPECT_EQ(nullptr, snapshot::description(K_OFF));
}

// Fills the table with keys from 101 up. A new key then finds no room and is dropped, while a key
// already there can still be replaced. The count after the rebuild shows that nothing was added or
// lost.
TEST_F(Snapshot, SixteenDescriptionsAreKeptAcrossRebuilds) {
    for (u32 k = 1; k <= zel::DESCRIPTIONS; ++k)
        snapshot::set_description(100 + k, "d");
    snapshot::set_description(K_OK, "one too many");
    EXPECT_EQ(nullptr, snapshot::description(K_OK));
    snapshot::set_description(101, "changed");
    EXPECT_STREQ("changed", snapshot::description(101));
    zel::rebuild();
    EXPECT_STREQ("changed", snapshot::description(101));
    EXPECT_EQ(zel::DESCRIPTIONS, zel::live().description_count);
}

// The field's size includes the NUL. In 4 bytes there is room for 3 of text, so the two-byte
// character after "ab" is dropped whole; in 5 bytes it fits.
TEST(SnapshotCopy, StopsAtTheFieldNulTabOrNewline) {
    struct Case {
        std::string src;
        u64 field;
        const char* want;
    } cases[] = {
        {"line one\nline two", 40, "line one"},
        {"cell\tnext", 40, "cell"},
        {std::string("nul\0after", 9), 40, "nul"},
        {"abcdefgh", 5, "abcd"},
        {"ab\xC3\xA9", 4, "ab"}, // the character would not fit whole
        {"ab\xC3\xA9", 5, "ab\xC3\xA9"},
        {"", 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        char out[64];
        // Filled with z, so the ending NUL has to come from copy_text and not from zeros left in
        // the array.
        std::memset(out, 'z', sizeof out);
        snapshot::copy_text(out, c.src.data(), c.src.size(), c.field);
        EXPECT_STREQ(c.want, out);
    }
    char out[8] = "zzzzzzz";
    snapshot::copy_text(out, "abcdef", 3, sizeof out); // the source's length bounds it
    EXPECT_STREQ("abc", out);
    snapshot::copy_text(out, nullptr, 5, sizeof out);
    EXPECT_STREQ("", out);
}

TEST_F(Snapshot, RoomEndsTheExport) {
    EXPECT_EQ(3u, export_all(3).size());
    EXPECT_EQ(0u, export_all(0).size());
}

// Adds text nodes until number 300 exists. Room for 400 records is more than the 301 nodes, so
// what ends the export at 255 is the limit per window and not the room.
TEST_F(Snapshot, OnlyTheFirst256NodesAreExported) {
    scene::Scene* s = zel::scene();
    while (scene::node_count(s) < 301)
        scene::add_node(s, zel::content_root(), scene::kind_text);
    scene::set_element_kind(s, 300, element::button);
    const std::vector<Decoded> all = export_all(400);
    for (const Decoded& d : all)
        EXPECT_LT(d.id, snapshot::ID_BASE + snapshot::NODES_PER_WINDOW);
    EXPECT_NE(nullptr, find(all, 255));
    EXPECT_EQ(nullptr, find(all, 256));
}

// Role 0 stands for a node that is not exported. The last call asks for the number just past the
// last node and gets 0 too.
TEST_F(Snapshot, ARoleByKind) {
    EXPECT_EQ(2u, snapshot::role(g_nodes.label));
    EXPECT_EQ(0u, snapshot::role(g_nodes.keyless_tab));
    EXPECT_EQ(0u, snapshot::role(g_nodes.custom));
    EXPECT_EQ(0u, snapshot::role(zel::content_root())); // a box
    EXPECT_EQ(0u, snapshot::role(scene::node_count(zel::scene())));
}

// The action leaves the node's key in pending_action. No frame runs here to take it, so the test
// clears it between actions.
TEST_F(Snapshot, ButtonActionsWaitForTheNextFrame) {
    snapshot::action(snapshot::ID_BASE + g_nodes.ok, nullptr);
    EXPECT_EQ(K_OK, zel::live().pending_action);
    zel::live().pending_action = 0;
    snapshot::action(snapshot::ID_BASE + g_nodes.choice, nullptr);
    EXPECT_EQ(K_CHOICE, zel::live().pending_action);
    zel::live().pending_action = 0;
    snapshot::action(snapshot::ID_BASE + g_nodes.tab, nullptr);
    EXPECT_EQ(K_TAB, zel::live().pending_action);
}

TEST_F(Snapshot, ACheckBoxActionTogglesItsValue) {
    snapshot::action(snapshot::ID_BASE + g_nodes.wifi, nullptr);
    EXPECT_EQ(0u, zel::value_of(K_WIFI));
    EXPECT_EQ(K_WIFI, zel::live().pending_action);
    snapshot::action(snapshot::ID_BASE + g_nodes.wifi, nullptr);
    EXPECT_EQ(1u, zel::value_of(K_WIFI));
}

// redraw is cleared first, so a wish to redraw afterwards can only come from the action.
TEST_F(Snapshot, ASliderActionOnlyRepaints) {
    zel::runner()->redraw = 0;
    snapshot::action(snapshot::ID_BASE + g_nodes.volume, nullptr);
    EXPECT_EQ(0u, zel::live().pending_action);
    EXPECT_EQ(500u, zel::value_of(K_VOLUME));
    EXPECT_TRUE(runner::wants_redraw(zel::runner()));
}

// Ids are given out in blocks of NODES_PER_WINDOW, one per slot, so adding one block to the OK
// button's id names the same node in slot 1. Neither a pending key nor a redraw may result, and
// the selected slot must still be 0 at the end.
TEST_F(Snapshot, ActionsThatDoNothing) {
    zel::runner()->redraw = 0;
    const u64 base = snapshot::ID_BASE;
    const u64 ids[] = {
        base + g_nodes.off,                             // disabled
        base + g_nodes.keyless_tab,                     // no key
        base + g_nodes.label,                           // no key
        base + scene::node_count(zel::scene()),         // no such node
        base + snapshot::NODES_PER_WINDOW + g_nodes.ok, // no window in slot 1
        base - 1,
    };
    for (u64 id : ids) {
        snapshot::action(id, nullptr);
        EXPECT_EQ(0u, zel::live().pending_action) << id;
    }
    EXPECT_FALSE(runner::wants_redraw(zel::runner()));
    EXPECT_EQ(0u, zel::current_slot());
}

} // namespace
