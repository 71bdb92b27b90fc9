// The tray popup: the /etc/tray.items reader (a table of files), items kept
// across openings, placement above the anchor, the list and menu views with
// their controls, Escape, presses outside, the sound and microphone lines
// and a popup without a window. Without a catalogue every text reads as its
// key ("tray.mute").
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <tuple>
#include <vector>

#include "bar_fixture.h"
#include "host/programs.h"
#include "host/services.h"
#include "taskbar/popups/traymodel.h"
#include "taskbar/popups/traypop.h"
#include "taskbar/popups/traypop_internal.h"

namespace {

using traypop::g;
using traypop::i64;
using traypop::u32;
using traypop::u64;
using Item = std::tuple<std::string, u64, std::string>; // owner, kind, tip

// Drives the popup from outside: an items file in the test root, presses and keys through the
// host's window server, then turns of poll(). Results are read from g, from the window server and
// from the log on standard output.
class TrayPopup : public bartest::Bar {
  protected:
    void SetUp() override {
        Bar::SetUp();
        traypop::reset();
    }
    void TearDown() override {
        traypop::reset();
        Bar::TearDown();
    }

    // Replaces the whole file. The popup sees the new text when it next reads the file, at the
    // start of the model or at an opening.
    void items_file(const std::string& text) { root_.put(traypop::ITEMS_PATH, text); }

    // The listed items in order.
    static std::vector<Item> listed() {
        std::vector<Item> out;
        // Id 0 marks the end of the area, so no item can have it.
        for (u64 n = 0; u64 id = traymodel::area_nth(g.model, traymodel::AREA_LISTED, n); ++n)
            out.emplace_back(traymodel::item_owner(g.model, id), traymodel::item_kind(g.model, id),
                             traymodel::item_tip(g.model, id));
        return out;
    }

    // The bar's window and the popup's, hidden.
    void make_popup() {
        // The bar's window comes first, then the popup's. A failed ASSERT leaves this helper but
        // not the test that called it.
        ASSERT_TRUE(open_bar());
        ASSERT_TRUE(traypop::init());
    }
    // Opens from the chevron at (1800, 1040, 24, 40); what it logged.
    static std::string open_popup() {
        // Googletest allows one capture of standard output at a time, so this helper, polls() and
        // those built on it must not be called while a test is capturing.
        testing::internal::CaptureStdout();
        traypop::toggle(1800, 1040, 24, 40, true, 3);
        return testing::internal::GetCapturedStdout();
    }

    // The screen centre of the node with a key in the popup.
    static void centre_of(u32 key, int* x, int* y) {
        // Nodes are looked up in the selected window, so the popup's is selected for the lookup
        // and window 0 again afterwards.
        zel::select_window(g.slot);
        const u64 n = zel::find_node(key);
        ASSERT_NE(zel::NONE, n) << key;
        const i64 nx = zel::node_x(n), ny = zel::node_y(n), nw = zel::node_w(n), nh = zel::node_h(n);
        zel::select_window(0);
        const host::wserver::Info in = host::wserver::info(g.handle);
        // Node positions count from the client area. In a window with a frame that area starts
        // further in, and the offset is added to reach screen coordinates.
        const int cx = in.frame ? host::wserver::CLIENT_X : 0, cy = in.frame ? host::wserver::CLIENT_Y : 0;
        *x = in.x + cx + int(nx + nw / 2);
        *y = in.y + cy + int(ny + nh / 2);
    }
    // Polls a few turns; whether any acted, and what was logged.
    static bool polls(std::string* log = nullptr, int turns = 4) {
        testing::internal::CaptureStdout();
        bool acted = false;
        // poll() stands on the left of the "or" so that it runs on each turn, also after an
        // earlier turn has acted.
        for (int i = 0; i < turns; ++i)
            acted = traypop::poll() || acted;
        const std::string out = testing::internal::GetCapturedStdout();
        if (log) *log += out;
        return acted;
    }
    // One turn runs between press and release, so the popup sees the button down before it is up.
    // The log grows over both steps, and the result is true if either acted.
    static bool click(u32 key, std::string* log = nullptr) {
        int x = 0, y = 0;
        centre_of(key, &x, &y);
        host::wserver::press(x, y, kabi::PTR_PRIMARY);
        bool acted = polls(log, 1);
        host::wserver::release(x, y, kabi::PTR_PRIMARY);
        return polls(log) || acted;
    }
    // Sends the key to the window server rather than to the popup, so it also tests that the popup
    // receives the keyboard.
    static bool escape(std::string* log) {
        host::wserver::key_bytes(host::wserver::key_sequence("Escape"));
        return polls(log);
    }
};

TEST_F(TrayPopup, TheItemsFileTable) {
    // An owner may have at most 22 bytes; the line with 23 is dropped whole, not shortened.
    const std::string owner23(23, 'o'), owner22(22, 'p');
    // 61 bytes and a two-byte character: the tip's 62 bytes would end inside it.
    const std::string tip61(61, 't'), accented = tip61 + "\xc3\xa9" + "z";
    // These 40 lines take 310 bytes, well within what is read, so it is the number of items that
    // stops the list at 29. With the three system items that makes 32 in the model.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "p" + std::to_string(i) + "|5|x\n";
    std::vector<Item> first29;
    for (int i = 0; i < 29; ++i)
        first29.emplace_back("p" + std::to_string(i), 5, "x");
    // A file of 1023 bytes ends with the line "z|", one of 1024 with "zz|":
    // its bar lies past what is read.
    const std::string pad = "#" + std::string(1023 - 1 - 3, '-') + "\n";
    // What one file leaves in the model and in g. A line needs a bar and an owner to become an
    // item. The kind keeps just its digits ("1a2" gives 12), and the tip runs to the end of the
    // line, further bars and a carriage return included. A mic line sets the users and the mute
    // state instead, "stats" alone turns the gallery on, and the owner "system" is refused.
    struct Case {
        std::string file;
        std::vector<Item> items;
        bool gallery;
        u64 mic_users, mic_muted;
        bool mic_from_file;
    } cases[] = {
        {"mail|7|New mail\n", {{"mail", 7, "New mail"}}, false, 0, 0, false},
        {"mic|1|0", {}, false, 1, 0, true},
        {"mic|1|1\n", {}, false, 1, 1, true},
        {"mic|2", {}, false, 2, 0, true},
        {"stats", {}, true, 0, 0, false},
        {"stats|1|x\nstats\n", {{"stats", 1, "x"}}, true, 0, 0, false},
        {"|3|x\nx\n" + owner23 + "|1|t\n", {}, false, 0, 0, false},
        {owner22 + "|1|t", {{owner22, 1, "t"}}, false, 0, 0, false},
        {"a|", {{"a", 0, ""}}, false, 0, 0, false},
        // Only the exact owners "mic" and line "stats" are special.
        {"mpd|1a2|Music|x\nsound\nstatsx\nmicro|3|m\n",
         {{"mpd", 12, "Music|x"}, {"micro", 3, "m"}},
         false,
         0,
         0,
         false},
        {"cr|1|tip\r\n\nsystem|1|x\n", {{"cr", 1, "tip\r"}}, false, 0, 0, false},
        {"long|1|" + accented, {{"long", 1, tip61}}, false, 0, 0, false},
        {"", {}, false, 0, 0, false},
        {many, first29, false, 0, 0, false},
        {pad + "z|", {{"z", 0, ""}}, false, 0, 0, false},
        {pad + "zz|", {}, false, 0, 0, false},
    };
    // Items stay in the model when a file is read again, so without the reset each row would also
    // list the items of the rows before it.
    for (const Case& c : cases) {
        traypop::reset();
        items_file(c.file);
        traypop::start_model();
        EXPECT_EQ(c.items, listed()) << c.file;
        EXPECT_EQ(c.gallery, g.gallery) << c.file;
        EXPECT_EQ(c.mic_users, g.mic_users) << c.file;
        EXPECT_EQ(c.mic_muted, g.mic_muted) << c.file;
        EXPECT_EQ(c.mic_from_file, g.mic_from_file) << c.file;
        EXPECT_EQ(3u, traymodel::area_count(g.model, traymodel::AREA_SYSTEM));
        for (u64 n = 0; u64 id = traymodel::area_nth(g.model, traymodel::AREA_LISTED, n); ++n)
            EXPECT_EQ(3u, traymodel::menu_count(g.model, id)) << "the default menu";
    }
}

TEST_F(TrayPopup, AFolderOrPipeCountsAsMissing) {
    ASSERT_EQ(0, mkdir((root_.dir() + traypop::ITEMS_PATH).c_str(), 0755));
    traypop::start_model();
    EXPECT_TRUE(listed().empty());
    // The folder has to go before a pipe can be made at the same path.
    ASSERT_EQ(0, rmdir((root_.dir() + traypop::ITEMS_PATH).c_str()));
    ASSERT_EQ(0, mkfifo((root_.dir() + traypop::ITEMS_PATH).c_str(), 0644));
    traypop::load_items_file(); // would block on a pipe without a writer
    EXPECT_TRUE(listed().empty());
    root_.remove(traypop::ITEMS_PATH);
}

TEST_F(TrayPopup, ItemsPersistAcrossOpenings) {
    items_file("mail|7|New mail\nbackup|3|Done\n");
    make_popup();
    EXPECT_EQ(2u, listed().size());
    std::string out = open_popup();
    EXPECT_NE(std::string::npos, out.find("traypop: open n=2 ")) << out;
    // The three system items hold the ids 1 to 3, so the first item of the file gets 4, backup 5
    // and news 6. Other tests rely on this numbering.
    EXPECT_NE(std::string::npos, out.find("traypop: item 0 id=4 owner=mail tip=New mail\n")) << out;
    traypop::shut_toggle();
    items_file("mail|7|Other tip\nnews|1|\x1b[2Jx\n"); // backup's line removed, news added
    out = open_popup();
    // Reading again only adds: mail keeps its first tip, backup stays without its line, and news
    // joins at the end.
    EXPECT_EQ((std::vector<Item>{{"mail", 7, "New mail"}, {"backup", 3, "Done"}, {"news", 1, "\x1b[2Jx"}}),
              listed());
    EXPECT_NE(std::string::npos, out.find("id=6 owner=news tip=\\x1b[2Jx\n")) << "escaped in the log only";
    traypop::shut_toggle();
    root_.remove(traypop::ITEMS_PATH);
    open_popup();
    EXPECT_EQ(3u, listed().size()) << "a missing file changes nothing";
}

TEST_F(TrayPopup, PlacementBesideTheBar) {
    items_file("mail|7|New mail\n");
    make_popup();
    // The menu view of the default menu is 40 x (3 + 4) + 20 = 300 high.
    g.view = traypop::VIEW_MENU;
    // Id 4 is mail. View and item are set by hand to give layout() a known height without opening
    // the popup.
    g.menu_item = 4;
    ASSERT_EQ(300u, traypop::content_height());
    constexpr u64 BOTTOM = kabi::EDGE_BOTTOM, TOP = kabi::EDGE_TOP;
    // The edge, the anchor, the scale and the expected rectangle. At the bottom the right edges
    // align and a gap of 8 stays free: x = 1800 + 24 - 380 = 1444, y = 1040 - 8 - 300 = 732. At
    // scale 2 the gap and the size double: y = 1000 - 16 - 600 = 384. On the right edge x = 1920 -
    // 104 - 380 = 1436, and y = 900 + 26 - 300 = 626.
    struct Case {
        u64 edge;
        i64 ax, ay, aw, ah;
        int scale;
        i64 x, y, w, h;
    } cases[] = {
        {BOTTOM, 1800, 1040, 24, 40, 1, 1444, 732, 380, 300},
        {BOTTOM, 1900, 1040, 40, 40, 1, 1540, 732, 380, 300}, // kept on the screen
        {BOTTOM, 10, 1040, 24, 40, 1, 0, 732, 380, 300},      // from the left edge
        {BOTTOM, 1800, 308, 24, 40, 1, 1444, 0, 380, 300},    // no room above: the top
        {BOTTOM, 1800, 1000, 24, 40, 2, 1064, 384, 760, 600},
        // A top bar: below the chevron and the gap, clear of the bar.
        {TOP, 1800, 2, 24, 26, 1, 1444, 36, 380, 300},
        {TOP, 1800, 4, 48, 52, 2, 1088, 72, 760, 600},
        // Side bars, 104 wide: beside the bar, the bottoms aligned.
        {kabi::EDGE_LEFT, 40, 900, 24, 26, 1, 104, 626, 380, 300},
        {kabi::EDGE_RIGHT, 1856, 900, 24, 26, 1, 1436, 626, 380, 300},
    };
    for (const Case& c : cases) {
        // Edge and scale come first, then the screen is set up again and the bar's geometry
        // recomputed. layout() builds on both, so a step left out would place the popup by the
        // previous row's values.
        taskbar::config().edge = c.edge;
        host::screen::set_ui_scale(c.scale);
        screen::reset();
        ASSERT_TRUE(screen::init(false));
        taskbar::geometry_update();
        g.ax = c.ax, g.ay = c.ay, g.aw = c.aw, g.ah = c.ah;
        traypop::layout();
        EXPECT_EQ((std::vector<i64>{c.x, c.y, c.w, c.h}), (std::vector<i64>{g.x, g.y, g.w, g.h})) << c.ax;
        const host::wserver::Info in = host::wserver::info(g.handle);
        // layout() has to move the real window as well as fill in g, even while the popup is
        // hidden.
        EXPECT_EQ((std::vector<i64>{c.x, c.y, c.w, c.h}), (std::vector<i64>{in.x, in.y, in.w, in.h}));
    }
    // Puts the bar back at the bottom, since the configuration is shared and not part of the
    // popup's own state.
    taskbar::config().edge = kabi::EDGE_BOTTOM;
    taskbar::geometry_update();
}

TEST_F(TrayPopup, NineItemsShowEightAndTheHeightIsCapped) {
    std::string file = "stats\n";
    for (int i = 0; i < 9; ++i)
        file += "i" + std::to_string(i) + "|5|tip " + std::to_string(i) + "\n";
    items_file(file);
    make_popup();
    // The gallery makes the content higher than the cap of 560, and the scroll bar widens the
    // popup from 380 to 386. Hence x = 1824 - 386 = 1438 and y = 1040 - 8 - 560 = 472. The ninth
    // item stays in the model but gets neither a log line nor a node.
    const std::string out = open_popup();
    // Capped, it scrolls up and down, its scroll bar beside the items.
    EXPECT_NE(std::string::npos, out.find("traypop: open n=8 x=1438 y=472 w=386 h=560\n")) << out;
    EXPECT_NE(std::string::npos, out.find("traypop: item 7 id=11 owner=i7")) << out;
    EXPECT_EQ(std::string::npos, out.find("owner=i8")) << out;
    zel::select_window(g.slot);
    EXPECT_NE(zel::NONE, zel::find_node(traypop::KEY_ITEM + 7));
    EXPECT_EQ(zel::NONE, zel::find_node(traypop::KEY_ITEM + 8));
    EXPECT_NE(zel::NONE, zel::find_node(traypop::ICON_GALLERY));
    zel::select_window(0);
}

TEST_F(TrayPopup, AnItemClickAndAMenuPickShutThePopup) {
    items_file("mail|7|New mail\n");
    make_popup();
    open_popup();
    EXPECT_EQ(0, host::wserver::info(g.handle).hidden);
    std::string log;
    ASSERT_TRUE(click(traypop::KEY_ITEM, &log));
    EXPECT_EQ("traypop: click id=4 owner=mail\ntraypop: shut click\n", log);
    EXPECT_TRUE(host::wserver::info(g.handle).hidden);

    open_popup();
    log.clear();
    // The options button belongs to the item; it changes the view and keeps the popup open, so no
    // "shut" is logged.
    ASSERT_TRUE(click(traypop::KEY_OPTIONS, &log));
    EXPECT_EQ("traypop: menu id=4\n", log);
    EXPECT_EQ(300, g.h) << "three entries";
    log.clear();
    // The key counts entries by position while the log names the entry's action, so the second
    // entry logs action 3.
    ASSERT_TRUE(click(traypop::KEY_ENTRY + 1, &log));
    EXPECT_EQ("traypop: pick id=4 action=3\ntraypop: shut pick\n", log);
    EXPECT_FALSE(traypop::is_open());
}

TEST_F(TrayPopup, UpAndHideInTheItemMenu) {
    items_file("a|5|\nb|5|\nc|5|\n");
    make_popup();
    open_popup();
    traypop::open_menu(4);
    EXPECT_TRUE(traypop::on_click(traypop::KEY_UP));
    EXPECT_EQ(traypop::VIEW_LIST, g.view) << "the first item stays first";
    EXPECT_EQ("a", std::get<0>(listed()[0]));
    // Id 6 is c. Moving up swaps it with b and returns to the list, just as the move without
    // effect did for the first item.
    traypop::open_menu(6);
    EXPECT_TRUE(traypop::on_click(traypop::KEY_UP));
    EXPECT_EQ((std::vector<Item>{{"a", 5, ""}, {"c", 5, ""}, {"b", 5, ""}}), listed());
    traypop::open_menu(4);
    EXPECT_TRUE(traypop::on_click(traypop::KEY_HIDE));
    EXPECT_EQ(2u, listed().size());
    traypop::shut_toggle();
    // Opening reads the file again, and it still names a. The hidden item must not come back
    // through that.
    const std::string out = open_popup();
    EXPECT_NE(std::string::npos, out.find("open n=2 ")) << "hidden for the rest of the process";
    EXPECT_FALSE(traypop::on_click(999));
}

TEST_F(TrayPopup, EscapeLeavesTheMenuThenShuts) {
    items_file("mail|7|New mail\n");
    make_popup();
    open_popup();
    // Opening makes the popup the active window. Keys go to the active window, so Escape would not
    // arrive otherwise.
    EXPECT_EQ(host::wserver::info(g.handle).global_id, host::wserver::active_global());
    // Escape works at once, without a click in the popup first.
    std::string log;
    EXPECT_TRUE(escape(&log));
    EXPECT_EQ("traypop: shut esc\n", log);

    open_popup();
    ASSERT_TRUE(click(traypop::KEY_OPTIONS));
    ASSERT_EQ(traypop::VIEW_MENU, g.view);
    log.clear();
    // In the menu view Escape only goes back to the list and logs nothing, so after the second
    // Escape the log holds a single line.
    EXPECT_TRUE(escape(&log));
    EXPECT_EQ(traypop::VIEW_LIST, g.view);
    EXPECT_TRUE(traypop::is_open());
    EXPECT_TRUE(escape(&log));
    EXPECT_EQ("traypop: shut esc\n", log);
}

TEST_F(TrayPopup, PressesOutsideShutButNotOnTheAnchor) {
    make_popup();
    open_popup();
    EXPECT_TRUE(traypop::contains(1500, 1000));
    EXPECT_FALSE(traypop::contains(1000, 1000));
    // The press lies outside the popup but inside the anchor. If it shut the popup, the toggle
    // from the chevron's own click would open it again at once.
    host::wserver::press(1810, 1060, kabi::PTR_PRIMARY); // the chevron
    std::string log;
    EXPECT_FALSE(polls(&log));
    host::wserver::release(1810, 1060, kabi::PTR_PRIMARY);
    EXPECT_TRUE(traypop::is_open());
    testing::internal::CaptureStdout();
    traypop::toggle(1800, 1040, 24, 40, true, 3); // the chevron's own click
    EXPECT_EQ("traypop: shut toggle\n", testing::internal::GetCapturedStdout());

    open_popup();
    // Outside both the popup and the anchor, so the press alone shuts it, before any release.
    host::wserver::press(400, 300, kabi::PTR_PRIMARY);
    log.clear();
    EXPECT_TRUE(polls(&log));
    EXPECT_EQ("traypop: shut outside\n", log);
    host::wserver::release(400, 300, kabi::PTR_PRIMARY);
    EXPECT_FALSE(traypop::poll()) << "closed";
}

TEST_F(TrayPopup, SoundControls) {
    host::audio::State& a = host::audio::state();
    a.volume = 39;
    make_popup();
    open_popup();
    // The opening read the volume from the host. 39 is the highest volume that still counts as
    // level 1.
    EXPECT_EQ(39u, g.volume);
    EXPECT_EQ(1u, traypop::volume_level());
    std::string log;
    ASSERT_TRUE(click(traypop::KEY_MUTE, &log));
    EXPECT_EQ("traypop: mute 1 rc=0\n", log);
    EXPECT_TRUE(a.muted);
    EXPECT_EQ(1u, g.muted);
    // The slider moved to 35 while muted: the volume, and sound back on.
    zel::select_window(g.slot);
    // The slider counts in tenths of a percent, so 350 is volume 35. The value is set in the
    // popup's window, which must be selected for it.
    zel::set_value(traypop::KEY_VOLUME, 350);
    zel::select_window(0);
    testing::internal::CaptureStdout();
    // Moving the slider also ends the mute. Both the host's state and the copy in g have to
    // change, or the icon would show the old state.
    EXPECT_TRUE(traypop::on_click(traypop::KEY_VOLUME));
    EXPECT_EQ("traypop: vol 35 rc=0\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(35, a.volume);
    EXPECT_FALSE(a.muted);
    EXPECT_EQ(0u, g.muted);

    a.present = false;
    traypop::shut_toggle();
    open_popup();
    // With no output there is nothing to read, so g keeps the last volume, and the mute button is
    // not built.
    EXPECT_EQ(35u, g.volume) << "kept while the output is absent";
    zel::select_window(g.slot);
    EXPECT_EQ(zel::NONE, zel::find_node(traypop::KEY_MUTE));
    zel::select_window(0);
}

TEST_F(TrayPopup, MicrophoneLineAndMute) {
    host::audio::State& a = host::audio::state();
    a.mic = true;
    a.mic_users = 1;
    a.mic_pid = 42;
    host::programs::set_process_name(42, "recorder-program");
    make_popup();
    open_popup();
    // The program's name is added for a single user whose process can be found. The rows further
    // down take away one condition at a time, and each time the bare count remains.
    EXPECT_STREQ("tray.mic.use 1 (recorder-program)", traypop::mic_text());
    std::string log;
    ASSERT_TRUE(click(traypop::KEY_MIC_MUTE, &log));
    EXPECT_EQ("traypop: micmute 1 rc=0\n", log);
    EXPECT_TRUE(a.mic_muted);
    EXPECT_STREQ("tray.mic.muted", traypop::mic_text());

    struct Case {
        u64 users, pid;
        bool from_file;
        const char* text;
    } cases[] = {
        {2, 42, false, "tray.mic.use 2"},
        {1, 0, false, "tray.mic.use 1"},
        {1, 42, true, "tray.mic.use 1"},
        {1, 77, false, "tray.mic.use 1"}, // no such process
    };
    for (const Case& c : cases) {
        // Written straight into g, without a new reading. The mute flag is cleared because the
        // click above set it, and the muted text takes the place of the user count.
        g.mic_muted = 0, g.mic_users = c.users, g.mic_pid = c.pid, g.mic_from_file = c.from_file;
        EXPECT_STREQ(c.text, traypop::mic_text()) << c.users << " " << c.pid;
    }
}

// The microphone line follows the current reading: a microphone gone
// takes its line, users and all, with it.
TEST_F(TrayPopup, AMicrophoneGoneTakesItsLine) {
    host::audio::State& a = host::audio::state();
    a.mic = true;
    a.mic_users = 2;
    a.mic_pid = 42;
    make_popup();
    open_popup();
    EXPECT_STREQ("tray.mic.use 2", traypop::mic_text());
    traypop::shut_toggle();
    // The change is made while the popup is shut, so the next opening has to notice it and clear
    // the two users read before.
    a.mic = false;
    open_popup();
    EXPECT_FALSE(traypop::mic_known());
    EXPECT_EQ(0u, g.mic_users);
    zel::select_window(g.slot);
    EXPECT_EQ(zel::NONE, zel::find_node(traypop::ICON_MIC));
    zel::select_window(0);
}

TEST_F(TrayPopup, TheFilesMicrophoneStopsTheQuestions) {
    host::audio::state().mic = true;
    items_file("mic|1|0\n");
    make_popup();
    open_popup();
    // The host does have a microphone, but the file's mic line takes its place. The line is shown
    // with the file's numbers and without a mute button.
    EXPECT_FALSE(g.mic_present) << "never counts as present";
    EXPECT_TRUE(traypop::mic_known());
    zel::select_window(g.slot);
    EXPECT_NE(zel::NONE, zel::find_node(traypop::ICON_MIC));
    EXPECT_EQ(zel::NONE, zel::find_node(traypop::KEY_MIC_MUTE));
    zel::select_window(0);
    traypop::shut_toggle();
    // Unlike an item's tip, the mic line is taken over anew at each reading, and zero users
    // without mute make the microphone unknown.
    items_file("mic|0|0\n");
    host::audio::state().mic = true;
    open_popup();
    EXPECT_FALSE(traypop::mic_known()) << "mic|0|0 hides the line";
}

TEST_F(TrayPopup, WithoutAWindowNothingOpens) {
    ASSERT_TRUE(open_bar());
    // Set after the bar is open, so that just the popup's window fails. From then on toggle() and
    // poll() must do nothing and log nothing.
    host::wserver::switches().create_fails = true;
    EXPECT_FALSE(traypop::init());
    testing::internal::CaptureStdout();
    traypop::toggle(1800, 1040, 24, 40, true, 3);
    EXPECT_FALSE(traypop::poll());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(traypop::is_open());
}

} // namespace
