// Quick settings on the simulated machine: the tiles' states and actions
// against the services (a refused call leaves the real state showing),
// the slider arithmetic, the status icons, label wrapping and ellipsis,
// the panel's size, its place for each bar edge, the layout dump, and the
// poll: hot key with the first-serial rule, Escape, presses outside,
// inside and held, the bar's toggle, and the new colours after a theme
// change. A catalogue of short texts (the synthetic font draws n
// characters 9n pixels wide at scale 1) keeps the labels on one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bar_fixture.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/services.h"
#include "runtime/kcall.h"
#include "sys/i18n.h"
#include "taskbar/popups/qs.h"
#include "taskbar/popups/qs_internal.h"

namespace {

using bartest::i64;
using bartest::u64;

const char* const SHORT_CATALOGUE = "qs.net = Net\nqs.dark = Dark\nqs.power = Power\nqs.tile = Tiles\n"
                                    "qs.dnd = Quiet\nqs.na = n/a\nqs.prof.save = Save\nqs.prof.mid = Mid\n"
                                    "qs.prof.max = Max\nqs.nobattery = No battery\nqs.media = Media\n"
                                    "qs.nomedia = Nothing\nqs.taskmgr = Tasks\nqs.settings = Settings\n";
constexpr const char* CATALOGUE = "/usr/share/locale/en/messages";

class Qs : public bartest::Bar {
  protected:
    void SetUp() override {
        Bar::SetUp();
        qs::reset();
        catalogue(SHORT_CATALOGUE);
        ASSERT_TRUE(open_bar());
    }
    void TearDown() override {
        qs::reset();
        Bar::TearDown();
    }
    void catalogue(const std::string& text) {
        std::filesystem::create_directories(root_.dir() + "/usr/share/locale/en");
        root_.put(CATALOGUE, text);
        i18n::reset();
        i18n::init();
    }
    // The panel made and its anchor as a bottom bar's on a 1920 x 1080 screen.
    void make(bool traced = false) {
        if (traced) root_.put("/etc/uitrace", "");
        ASSERT_TRUE(qs::init());
        qs::set_anchor(0, 0, 0, 1920, 1040);
    }
    // Sets a slider as a drag would and hands its key on.
    static void slide(qs::u32 key, u64 value) {
        qs::select_window();
        zel::set_value(key, value);
        qs::select_bar();
        qs::on_click(key);
    }
    static u64 slider(qs::u32 key) {
        qs::select_window();
        const u64 v = zel::value_of(key);
        qs::select_bar();
        return v;
    }
    static std::vector<std::string> lines(const std::string& out, const std::string& prefix) {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0) v.push_back(l);
        return v;
    }
};

// ---- tiles ----

TEST_F(Qs, NetworkTileRestoresExactlyWhatItTookDown) {
    host::net::State& n = host::net::state();
    n.address = 0;
    EXPECT_FALSE(qs::tile_state(qs::TILE_NET));
    EXPECT_EQ(0xE001u, qs::tile_icon(qs::TILE_NET));
    EXPECT_EQ(-1, qs::tile_action(qs::TILE_NET)) << "nothing remembered";
    EXPECT_EQ(0u, n.address);

    n = {true, 0x0A00020Fu, 0xFFFFFF00u, 0x0A000202u, 0};
    EXPECT_TRUE(qs::tile_state(qs::TILE_NET));
    EXPECT_FALSE(kcall::is_error(qs::tile_action(qs::TILE_NET)));
    EXPECT_EQ(0u, n.address);
    EXPECT_FALSE(qs::tile_state(qs::TILE_NET));
    EXPECT_FALSE(kcall::is_error(qs::tile_action(qs::TILE_NET)));
    EXPECT_EQ(0x0A00020Fu, n.address);
    EXPECT_EQ(0xFFFFFF00u, n.netmask);
    EXPECT_EQ(0x0A000202u, n.gateway);
}

TEST_F(Qs, PowerTileCyclesThroughThreeProfiles) {
    host::power::State& p = host::power::state();
    p.profiles = true;
    const struct { i64 from, to; } cases[] = {{0, 1}, {1, 2}, {2, 0}, {7, 0}};
    for (const auto& c : cases) {
        p.profile = c.from;
        EXPECT_FALSE(kcall::is_error(qs::tile_action(qs::TILE_POWER)));
        EXPECT_EQ(c.to, p.profile) << "from " << c.from;
        EXPECT_EQ(c.to != 0, qs::tile_state(qs::TILE_POWER));
    }
    p.profile = 1;
    EXPECT_STREQ("Power: Mid", qs::tile_text(qs::TILE_POWER));
    p.profiles = false;
    EXPECT_STREQ("Power: n/a", qs::tile_text(qs::TILE_POWER));
    EXPECT_FALSE(qs::tile_state(qs::TILE_POWER));
    EXPECT_EQ(-1, qs::tile_action(qs::TILE_POWER));
    EXPECT_EQ(1, p.profile);
}

// A refused call: the trace and the rebuilt tile show the state read back.
TEST_F(Qs, ARefusedTileShowsTheRealState) {
    make(true);
    host::power::state().profiles = true;
    host::power::state().profile = 0;
    host::gateway::inject(kabi::SYS_POWER_SET_PROFILE, kabi::E_IO);
    host::gateway::inject(kabi::SYS_TILE_SWITCH_TOGGLE, kabi::E_IO);
    testing::internal::CaptureStdout();
    qs::on_click(qs::KEY_TILE0 + 2);
    qs::on_click(qs::KEY_TILE0 + 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, lines(out, "qs: tile n=4 to=0 rc=" + std::to_string(kabi::E_IO)).size()) << out;
    EXPECT_EQ(1u, lines(out, "qs: tile n=5 to=0 rc=").size()) << out;
    const std::vector<std::string> power = lines(out, "qs: kachel n=4 platz=2 ");
    ASSERT_EQ(2u, power.size()) << "one dump after each click";
    EXPECT_NE(std::string::npos, power[0].find(" an=0")) << out;
}

TEST_F(Qs, TileSwitchAndDoNotDisturb) {
    host::power::state().tile = false;
    EXPECT_FALSE(qs::tile_state(qs::TILE_SWITCH));
    qs::tile_action(qs::TILE_SWITCH);
    EXPECT_TRUE(host::power::state().tile);
    EXPECT_TRUE(qs::tile_state(qs::TILE_SWITCH));

    EXPECT_FALSE(qs::dnd_active()) << "off after every start";
    EXPECT_EQ(0, qs::tile_action(qs::TILE_DND));
    EXPECT_TRUE(qs::dnd_active());
    EXPECT_TRUE(qs::tile_state(qs::TILE_DND));
    qs::tile_action(qs::TILE_DND);
    EXPECT_FALSE(qs::dnd_active());
}

// The dark tile switches the scheme at once and rewrites only the mode line.
TEST_F(Qs, DarkTileRewritesOnlyTheModeLine) {
    const std::string before = "accent=#3366cc\r\n# my comment\nmode=light\nfont = 15\n";
    root_.put("/etc/theme.conf", before);
    theme::load(true);
    ASSERT_FALSE(theme::dark_active());
    EXPECT_EQ(0, qs::tile_action(qs::TILE_DARK));
    EXPECT_TRUE(theme::dark_active());
    EXPECT_EQ(before, root_.get("/etc/theme.conf")); // saved after the paint that shows it
    EXPECT_FALSE(theme::save_pending());
    EXPECT_EQ("accent=#3366cc\r\n# my comment\nmode=dark\nfont = 15\n", root_.get("/etc/theme.conf"));
    EXPECT_EQ(0, qs::tile_action(qs::TILE_DARK));
    EXPECT_FALSE(theme::dark_active());
    EXPECT_FALSE(theme::save_pending());
    EXPECT_EQ(before, root_.get("/etc/theme.conf"));
}

// Another program's write after a dark-tile click that puts back the text
// the theme last loaded is loaded too: the theme shows what the file says,
// wherever in the half second between two looks at the file it lands.
TEST_F(Qs, AWriteAfterTheDarkTileThatRestoresTheOldTextIsLoaded) {
    const std::string light = "mode=light\nradius=4\n";
    root_.put("/etc/theme.conf", light);
    theme::load(true);
    constexpr std::int64_t MS = 1'000'000, LOOK_MS = 600; // the theme looks at most every 500 ms
    for (std::int64_t after : {0, 10, 120, 250, 490, 510}) {
        theme::poll(); // the last look before the click
        ASSERT_FALSE(theme::dark_active()) << after;
        ASSERT_EQ(0, qs::tile_action(qs::TILE_DARK));
        ASSERT_TRUE(theme::dark_active());
        ASSERT_FALSE(theme::save_pending());
        host::clock::advance_ns(after * MS);
        root_.put("/etc/theme.conf", light);
        host::clock::advance_ns(LOOK_MS * MS);
        theme::poll();
        EXPECT_FALSE(theme::dark_active()) << "a write " << after << " ms after the click";
    }
}

// A dark-tile click whose save other writers keep out of the file (each
// puts its own text back right after the theme's rename): the theme keeps
// showing dark, through the polls that load their edits, and saves the
// mode again at its next turns; once they stop, the file says dark and
// keeps their last edit.
TEST_F(Qs, ADarkTileOtherWritersKeepOutStaysOnScreenAndReachesTheFile) {
    root_.put("/etc/theme.conf", "mode=light\nradius=4\n");
    theme::load(true);
    struct Other {
        std::string path;
        int syncs = 0;
    } other{root_.dir() + "/etc/theme.conf"};
    host::set_disk_sync_hook(
        [](void* ctx) {
            Other& o = *static_cast<Other*>(ctx);
            if (++o.syncs % 2 == 1) return; // after the rename, at the folder's sync
            std::ofstream(o.path + ".other") << "mode=light\nradius=" << o.syncs << "\n";
            std::rename((o.path + ".other").c_str(), o.path.c_str());
        },
        &other);
    constexpr std::int64_t LOOK_NS = 600'000'000; // the theme looks at most every 500 ms
    qs::tile_action(qs::TILE_DARK);
    EXPECT_TRUE(theme::dark_active());
    EXPECT_TRUE(theme::save_pending());
    for (int turn = 0; turn < 3; ++turn) {
        host::clock::advance_ns(LOOK_NS);
        theme::poll();
        theme::save_pending();
        EXPECT_TRUE(theme::dark_active()) << "turn " << turn << ": " << root_.get("/etc/theme.conf");
    }
    host::set_disk_sync_hook(nullptr, nullptr);
    const std::string last = root_.get("/etc/theme.conf");
    for (int turn = 0; turn < 2; ++turn) {
        host::clock::advance_ns(LOOK_NS);
        theme::poll();
        theme::save_pending();
        EXPECT_TRUE(theme::dark_active());
    }
    std::string want = last;
    want.replace(want.find("mode=light"), 10, "mode=dark");
    EXPECT_EQ(want, root_.get("/etc/theme.conf"));
    EXPECT_EQ(theme::NO_MODE, theme::mode_pending());
}

// ---- sliders and icons ----

TEST_F(Qs, SliderArithmetic) {
    make();
    qs::open(0);
    host::power::State& p = host::power::state();
    const struct {
        i64 level;
        u64 slider;
        qs::u32 icon;
    } shown[] = {{250, 1000, 0xE026}, {10, 0, 0xE027}, {110, 500, 0xE026}, {109, 494, 0xE027}};
    for (const auto& c : shown) {
        p.brightness = c.level;
        EXPECT_EQ(c.slider, qs::brightness_slider_value()) << c.level;
        EXPECT_EQ(c.icon, qs::brightness_icon()) << c.level;
    }
    slide(qs::KEY_BRIGHT, 500);
    EXPECT_EQ(110, p.brightness);
    slide(qs::KEY_BRIGHT, 1000);
    EXPECT_EQ(200, p.brightness);

    host::audio::State& a = host::audio::state();
    a = {true, 40, true, false, 0, false, 0};
    for (u64 v = 0; v < 10; ++v) {
        slide(qs::KEY_VOLUME, v);
        EXPECT_EQ(0, a.volume);
        EXPECT_TRUE(a.muted) << "volume 0 never unmutes";
    }
    slide(qs::KEY_VOLUME, 10);
    EXPECT_EQ(1, a.volume);
    EXPECT_FALSE(a.muted);
    qs::on_click(qs::KEY_MUTE);
    EXPECT_TRUE(a.muted);
    EXPECT_EQ(0xE013u, qs::volume_icon());
    // Without audio the controls do nothing.
    a.present = false;
    slide(qs::KEY_VOLUME, 800);
    qs::on_click(qs::KEY_MUTE);
    EXPECT_EQ(1, a.volume);
    EXPECT_TRUE(a.muted);
}

TEST_F(Qs, ARefusedBrightnessPutsTheSliderBack) {
    make();
    qs::open(0);
    host::power::state().brightness = 110;
    host::gateway::inject(kabi::SYS_DISPLAY_SET_BRIGHTNESS, kabi::E_IO);
    slide(qs::KEY_BRIGHT, 1000);
    EXPECT_EQ(110, host::power::state().brightness);
    EXPECT_EQ(500u, slider(qs::KEY_BRIGHT));
}

TEST_F(Qs, StatusIcons) {
    host::power::State& p = host::power::state();
    p.battery = true;
    p.external = false;
    const struct {
        i64 level;
        qs::u32 icon;
    } battery[] = {{14, 0xE023}, {15, 0xE022}, {39, 0xE022}, {40, 0xE021}, {79, 0xE021}, {80, 0xE020}};
    for (const auto& c : battery) {
        p.level = c.level;
        EXPECT_EQ(c.icon, qs::battery_icon()) << c.level;
    }
    EXPECT_STREQ("80 %", qs::battery_text());
    p.external = true;
    p.level = 3;
    EXPECT_EQ(0xE024u, qs::battery_icon()) << "charging at any level";
    p.battery = false;
    EXPECT_EQ(0xE025u, qs::battery_icon());
    EXPECT_STREQ("No battery", qs::battery_text());

    host::audio::State& a = host::audio::state();
    const struct {
        bool present, muted;
        i64 volume;
        qs::u32 icon;
    } volume[] = {{false, false, 60, 0xE013}, {true, true, 60, 0xE013},  {true, false, 0, 0xE012},
                  {true, false, 49, 0xE011},  {true, false, 50, 0xE010}, {true, false, 250, 0xE010}};
    for (const auto& c : volume) {
        a.present = c.present;
        a.muted = c.muted;
        a.volume = c.volume;
        EXPECT_EQ(c.icon, qs::volume_icon()) << c.volume;
    }
    EXPECT_EQ(1000u, qs::volume_slider_value()) << "volume clamped to 100";
}

// ---- labels and size ----

TEST_F(Qs, LabelWrapAndEllipsis) {
    // Room 96: ten characters of 9 pixels fit, eleven do not.
    qs::wrap_label("Quiet hours please", 96);
    EXPECT_STREQ("Quiet", qs::label_line(0));
    EXPECT_STREQ("hours p...", qs::label_line(1)) << "seven characters and the dots fill the room";
    qs::wrap_label("Bluetoothdevices", 96);
    EXPECT_STREQ("Bluetoothd", qs::label_line(0)) << "no space: the bytes that fit";
    EXPECT_STREQ("evices", qs::label_line(1));
    qs::wrap_label(" Bluetoothdevices", 96);
    EXPECT_STREQ(" Bluetooth", qs::label_line(0)) << "a leading space is no break";
    qs::wrap_label("Net", 96);
    EXPECT_STREQ("Net", qs::label_line(0));
    EXPECT_STREQ("", qs::label_line(1));
    // A second line never keeps more than 59 bytes before the dots, and a
    // cut never splits a character.
    const std::string longer(200, 'x');
    EXPECT_EQ(std::string(59, 'x') + "...", qs::ellipsize(longer.c_str(), 900));
    EXPECT_STREQ("...", qs::ellipsize("abcdef", 20)) << "room for the dots only";
    qs::wrap_label("\xd8\xb4\xd8\xa8\xd9\x83\xd8\xa9\xd8\xa9\xd8\xa9\xd8\xa9\xd8\xa9\xd8\xa9\xd8\xa9\xd8\xa9",
                   96);
    EXPECT_EQ(0u, std::string(qs::label_line(0)).size() % 2) << "whole two-byte characters";
}

TEST_F(Qs, PanelSizeFollowsTheLabelLines) {
    EXPECT_EQ(1, qs::label_lines());
    EXPECT_EQ(72, qs::tile_height());
    EXPECT_EQ(356, qs::panel_width_logical());
    EXPECT_EQ(393, qs::panel_height_logical());
    catalogue(std::string(SHORT_CATALOGUE) + "qs.dnd = Do not disturb\n");
    EXPECT_EQ(2, qs::label_lines());
    EXPECT_EQ(90, qs::tile_height());
    EXPECT_EQ(429, qs::panel_height_logical());
    machine(1920, 1080, 2);
    EXPECT_EQ(712, qs::panel_width());
    EXPECT_EQ(862, qs::panel_height()) << "the line height rounds at scale 2";
}

// ---- window ----

TEST_F(Qs, PlacementForEachEdge) {
    make();
    const struct {
        u64 edge;
        i64 x, y, w, h, want_x, want_y;
    } cases[] = {
        {0, 0, 0, 1920, 1040, 1560, 643}, {1, 0, 40, 1920, 1040, 1560, 44}, {2, 48, 0, 1872, 1080, 52, 683},
        {3, 0, 0, 1872, 1080, 1512, 683}, {0, 10, 0, 300, 200, 10, 0},
    };
    for (const auto& c : cases) {
        qs::set_anchor(c.edge, c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.want_x, qs::panel_x()) << "edge " << c.edge;
        EXPECT_EQ(c.want_y, qs::panel_y()) << "edge " << c.edge;
    }
    // The bar's geometry hands its work area over.
    taskbar::geometry_apply();
    EXPECT_EQ(taskbar::work_area().x + taskbar::work_area().w - 356 - 4, qs::panel_x());
}

// A work area too short for the panel (356 x 393 here, its media row 56
// high with a gap of 12): the media row goes, then the labels keep one
// line, then the window is cut; the window takes the size and stays in
// the area, and the panel is whole again in a larger one.
TEST_F(Qs, GivesWayToAShortWorkArea) {
    make();
    qs::toggle();
    ASSERT_TRUE(qs::is_open());
    const struct {
        i64 w, h;
        u64 squeeze;
        i64 x, y, pw, ph;
    } cases[] = {
        {1920, 1040, qs::SQUEEZE_NONE, 1560, 643, 356, 393},
        {640, 370, qs::SQUEEZE_NO_MEDIA, 280, 41, 356, 325},
        // Cut in height: its scroll bar beside the tiles, the panel wider by it.
        {640, 300, qs::SQUEEZE_ONE_LINE, 274, 0, 362, 300},
        {300, 300, qs::SQUEEZE_ONE_LINE, 0, 0, 300, 300},
        {1920, 1040, qs::SQUEEZE_NONE, 1560, 643, 356, 393},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        qs::set_anchor(0, 0, 0, c.w, c.h);
        EXPECT_EQ(c.squeeze, qs::squeeze());
        EXPECT_EQ(c.x, qs::panel_x());
        EXPECT_EQ(c.y, qs::panel_y());
        EXPECT_EQ(c.pw, qs::panel_width());
        EXPECT_EQ(c.ph, qs::panel_height());
        const host::wserver::Info info = host::wserver::info(u64(qs::window_sysid()));
        EXPECT_EQ((std::vector<i64>{c.x, c.y, c.pw, c.ph}),
                  (std::vector<i64>{info.x, info.y, info.w, info.h}));
        qs::select_window();
        EXPECT_EQ(c.squeeze == qs::SQUEEZE_NONE, zel::find_node(qs::KEY_MEDIA) != zel::NONE);
        qs::select_bar();
    }
}

TEST_F(Qs, OpenTracesTheLayout) {
    make(true);
    host::power::state().profiles = true;
    testing::internal::CaptureStdout();
    qs::toggle();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(qs::is_open());
    EXPECT_EQ(1u, lines(out, "qs: open x=1560 y=643 w=356 h=393 edge=0 up=").size()) << out;
    EXPECT_EQ(5u, lines(out, "qs: kachel n=").size()) << out;
    EXPECT_EQ(1u, lines(out, "qs: kachel n=1 platz=0 x=16 y=16 w=100 h=72 an=1").size()) << out;
    EXPECT_EQ(1u, lines(out, "qs: platte n=6 x=").size());
    EXPECT_NE(std::string::npos, lines(out, "qs: platte n=6 ")[0].find(" w=100 h=48")) << out;
    EXPECT_EQ(1u, lines(out, "qs: label n=3 x=128 y=68 w=100 h=18").size()) << out;
    EXPECT_EQ(1u, lines(out, "qs: sym n=1 x=1616 y=673 to=1").size()) << out;
    EXPECT_NE(std::string::npos, out.find(" [Power: Mid]\n")) << out;
    EXPECT_EQ(2u, lines(out, "qs: fussb n=").size()) << out;
    EXPECT_NE(std::string::npos, lines(out, "qs: fussb n=1 ")[0].find(" w=32 h=32 z=0")) << out;
    EXPECT_EQ(1u, lines(out, "qs: regler vol x=").size()) << out;
    EXPECT_EQ(1u, lines(out, "qs: hell ist=").size()) << out;
    // The panel's window is shown where the trace says, on the popup layer.
    const host::wserver::Info info = host::wserver::info(u64(qs::window_sysid()));
    EXPECT_EQ(1560, info.x);
    EXPECT_EQ(643, info.y);
    EXPECT_FALSE(info.hidden);
}

TEST_F(Qs, HotKeyFollowsTheFirstSerialRule) {
    host::hotkey::press('a');
    host::hotkey::press('a'); // two presses before start: ignored
    make();
    EXPECT_FALSE(qs::poll());
    EXPECT_FALSE(qs::is_open());
    host::hotkey::press('b');
    EXPECT_FALSE(qs::poll());
    host::hotkey::press('a');
    EXPECT_TRUE(qs::poll());
    EXPECT_TRUE(qs::is_open());
    EXPECT_FALSE(qs::poll()) << "open is no action";
    host::hotkey::press('a');
    EXPECT_TRUE(qs::poll());
    EXPECT_FALSE(qs::is_open());
}

TEST_F(Qs, TheFirstHotKeyPressOpens) {
    make();
    host::hotkey::press('a');
    EXPECT_TRUE(qs::poll());
    EXPECT_TRUE(qs::is_open());
}

TEST_F(Qs, EscapeAndPressesClose) {
    make(true);
    testing::internal::CaptureStdout();
    // A press held from the opening click does not close; the next one outside does.
    host::wserver::press(1700, 1060, kabi::PTR_PRIMARY);
    qs::toggle();
    EXPECT_FALSE(qs::poll());
    host::wserver::release(1700, 1060, kabi::PTR_PRIMARY);
    EXPECT_FALSE(qs::poll());
    host::wserver::press(1565, 648, kabi::PTR_PRIMARY); // inside the panel's padding
    qs::poll();
    EXPECT_TRUE(qs::is_open());
    host::wserver::release(1565, 648, kabi::PTR_PRIMARY);
    qs::poll();
    host::wserver::press(200, 200, kabi::PTR_PRIMARY);
    EXPECT_TRUE(qs::poll());
    EXPECT_FALSE(qs::is_open());
    host::wserver::release(200, 200, kabi::PTR_PRIMARY);
    // Escape without a click first: the panel has the keyboard.
    qs::toggle();
    host::wserver::key_bytes("\x1b");
    EXPECT_TRUE(qs::poll());
    EXPECT_FALSE(qs::is_open());
    // The bar's toggle closes it too.
    qs::toggle();
    qs::toggle();
    EXPECT_FALSE(qs::is_open());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        (std::vector<std::string>{"qs: closed by outside", "qs: closed by escape", "qs: closed by hotkey"}),
        lines(out, "qs: closed by "))
        << out;
    EXPECT_EQ(1u, lines(out, "qs: keyd=27").size()) << out;
}

TEST_F(Qs, ProgramButtonsStartAndClose) {
    make(true);
    qs::toggle();
    testing::internal::CaptureStdout();
    qs::on_click(qs::KEY_SETTINGS);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(qs::is_open());
    EXPECT_EQ(1u, lines(out, "qs: settings pid=").size()) << out;
    EXPECT_EQ(1u, lines(out, "qs: closed by outside").size()) << out;
}

TEST_F(Qs, WithoutAWindowNothingOpens) {
    host::wserver::switches().create_fails = true;
    EXPECT_FALSE(qs::init());
    host::hotkey::press('a');
    EXPECT_FALSE(qs::poll());
    qs::toggle();
    EXPECT_FALSE(qs::is_open());
    EXPECT_FALSE(qs::retheme());
}

TEST_F(Qs, RethemeRepaintsTheOpenPanel) {
    make();
    EXPECT_FALSE(qs::retheme()) << "closed: nothing drawn";
    qs::toggle();
    auto plate = [] {
        // A pixel of the do-not-disturb tile's plate (off), beside its icon.
        return host::wserver::pixel(u64(qs::window_sysid()), 16 + 100 + 12 + 6, 16 + 72 + 12 + 6) & 0xFFFFFF;
    };
    const qs::u32 light = plate();
    EXPECT_EQ(qs::u32(theme::colour(theme::BUTTON_FACE)), light);
    qs::tile_action(qs::TILE_DARK);
    EXPECT_TRUE(qs::retheme());
    EXPECT_EQ(qs::u32(theme::colour(theme::BUTTON_FACE)), plate());
    EXPECT_NE(light, plate());
}

} // namespace
