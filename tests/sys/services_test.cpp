// Program starts, flags, clipboard, drag state, notifications, hot keys and
// the raw service wrappers, against the host's services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/errors.h"
#include "host/clock.h"
#include "host/gateway.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "host/services.h"
#include "sys/kernel.h"
#include "sys/screen.h"
#include "sys/sys.h"

namespace {

namespace gw = host::gateway;

// The letters repeat every 23 bytes, so a shorter text is the head of a longer one with the same
// seed, and texts with different seeds differ from their first byte.
std::string text(std::size_t n, char seed) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char(seed + i % 23);
    return s;
}

// ---- Programs ----

TEST(Programs, AdministrationTools) {
    // The name is what follows a leading /apps/ or /bin/, without .apb, and must match a tool's
    // name whole: taskmgr2 and task both fail. The prefix must open the path, so /usr/bin/taskmgr
    // is no tool.
    struct Case {
        const char* path;
        bool admin;
    } cases[] = {
        {"/bin/taskmgr", true},
        {"/apps/taskmgr.apb/start", true},
        {"/apps/installer", true},
        {"/bin/store", true},
        {"/bin/diskctl", true},
        {"/apps/taskmgr2.apb/start", false},
        {"/usr/bin/taskmgr", false},
        {"taskmgr", false},
        {"/bin/task", false},
        {"/apps/.taskmgr", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.admin, sys::is_admin_tool(c.path)) << (c.path ? c.path : "null");

    char name[32];
    EXPECT_FALSE(sys::app_name_of_path("/apps/.x", name));
    // A refused path still writes the buffer, leaving an empty string rather than an earlier name.
    EXPECT_STREQ("", name);
    EXPECT_TRUE(sys::app_name_of_path("/bin/clock/extra", name));
    EXPECT_STREQ("clock", name);
    std::string long_path = "/apps/" + std::string(40, 'a') + ".apb";
    EXPECT_TRUE(sys::app_name_of_path(long_path.c_str(), name));
    // The buffer holds 32 bytes: 31 characters and the closing NUL, so the 40 letters are cut.
    EXPECT_EQ(31u, std::strlen(name));
}

TEST(Programs, ElevatedStartGetsEightEntries) {
    host::programs::set_policy(8, 1);
    // Ten entries are more than an elevated start can carry. /bin/elevate takes the first of eight
    // places, the tool's own argv fills the other seven, and a7 to a9 are dropped.
    const char* argv[10] = {"/bin/taskmgr", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
    std::int64_t pid = sys::launch("/bin/taskmgr", argv, 10);
    ASSERT_FALSE(kabi::E_NOSYS == pid);
    const auto& starts = host::programs::starts();
    ASSERT_EQ(1u, starts.size());
    const auto& s = starts[0];
    EXPECT_EQ(pid, s.pid);
    EXPECT_EQ(1005u, s.call);
    EXPECT_EQ("/bin/elevate", s.path);
    EXPECT_EQ(0x10000u, s.flags);
    std::vector<std::string> want = {"/bin/elevate", "/bin/taskmgr", "a1", "a2", "a3", "a4", "a5", "a6"};
    EXPECT_EQ(want, s.args);

    // A tool started with no arguments: elevate and the tool's path.
    sys::launch("/apps/taskmgr.apb/start", nullptr, 0);
    // With no argv the tool's path is supplied as an entry, since elevate learns from its
    // arguments what to start.
    std::vector<std::string> two = {"/bin/elevate", "/apps/taskmgr.apb/start"};
    EXPECT_EQ(two, host::programs::starts().back().args);

    // Other programs start directly.
    sys::launch("/bin/settings", argv, 2);
    EXPECT_EQ("/bin/settings", host::programs::starts().back().path);
    EXPECT_EQ(0u, host::programs::starts().back().flags);
}

TEST(Programs, PolicyOffOrFailingStartsToolsDirectly) {
    const char* argv[2] = {"/bin/taskmgr", "--x"};
    sys::launch("/bin/taskmgr", argv, 2); // policy 0
    // Without a count the injected failure is not limited to one call, unlike those that end in 1.
    gw::inject(1870, -5);                 // a failing policy counts as 0
    sys::launch("/bin/taskmgr", argv, 2);
    for (const auto& s : host::programs::starts()) {
        EXPECT_EQ("/bin/taskmgr", s.path);
        EXPECT_EQ((std::vector<std::string>{"/bin/taskmgr", "--x"}), s.args);
        EXPECT_EQ(0u, s.flags);
    }
    // Guards the loop above, which would pass without checking anything if no start had been
    // recorded.
    EXPECT_EQ(2u, host::programs::starts().size());
}

TEST(Programs, OlderKernelFallbackTakesThePlainCount) {
    // With call 1005 missing the start goes through 1001. The elevation itself is kept, path and
    // both entries, but the 0x10000 flag belongs to 1005 and must not reach the older call.
    host::programs::set_spawn_ex_missing(true);
    host::programs::set_policy(8, 1);
    sys::launch("/bin/diskctl", nullptr, 0);
    ASSERT_EQ(1u, host::programs::starts().size());
    const auto& s = host::programs::starts()[0];
    EXPECT_EQ(1001u, s.call);
    EXPECT_EQ("/bin/elevate", s.path);
    EXPECT_EQ(2u, s.args.size());
    EXPECT_EQ(0u, s.flags);
}

TEST(Programs, OtherStartErrorsAreReturnedWithoutFallback) {
    gw::log_enable(true);
    // The fallback is for a kernel that lacks the call. A refusal such as -13 must come back as it
    // is, or a start that was denied would be tried a second time by another route.
    gw::inject(1005, -13);
    EXPECT_EQ(-13, sys::spawn("/bin/launcher", nullptr, 0));
    EXPECT_EQ(0u, gw::log_count(1001));
    EXPECT_TRUE(host::programs::starts().empty());
}

TEST(Flags, HighContrastAndListenerAreExactlyOne) {
    // flag_query() hands the raw answer on, while the two yes/no helpers compare it with 1. A test
    // for nonzero would take 2, and even the error-like -1, as on.
    struct Case {
        std::int64_t answer;
        bool on;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        host::programs::set_flag(7, c.answer);
        host::programs::set_flag(12, c.answer);
        EXPECT_EQ(c.answer, sys::flag_query(7));
        EXPECT_EQ(c.on, sys::high_contrast()) << c.answer;
        EXPECT_EQ(c.on, sys::a11y_listening()) << c.answer;
    }
    // The stored flag is on, so the false below can come only from the failing call.
    host::programs::set_flag(7, 1);
    gw::inject(1914, -38);
    EXPECT_FALSE(sys::high_contrast());
}

TEST(Flags, AccessibilityTreeIsKeptWhenComplete) {
    // Forty nodes of 96 bytes are more than the 32 that one call takes, so the tree has to be sent
    // in two parts.
    std::vector<std::uint8_t> nodes(40 * 96);
    // The pattern makes neighbouring nodes differ: the first begins with 0, the second with 96 * 7
    // mod 256 = 160.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = std::uint8_t(i * 7);
    EXPECT_TRUE(kabi::E_INVAL == sys::a11y_send_nodes(nodes.data(), 1)); // no tree begun
    ASSERT_EQ(0, sys::a11y_begin());
    EXPECT_EQ(32, sys::a11y_send_nodes(nodes.data(), 32));
    // A batch that is too large is refused whole. The finished tree equals the 40 nodes exactly,
    // so none of these 33 were added.
    EXPECT_EQ(kabi::E_INVAL, sys::a11y_send_nodes(nodes.data(), 33));
    EXPECT_EQ(8, sys::a11y_send_nodes(nodes.data() + 32 * 96, 8));
    EXPECT_TRUE(host::programs::a11y_tree().empty()); // not complete yet
    ASSERT_EQ(0, sys::a11y_end());
    EXPECT_EQ(1u, host::programs::a11y_trees());
    EXPECT_EQ(nodes, host::programs::a11y_tree());
}

// ---- Clipboard ----

TEST(Clipboard, WritesBySize) {
    std::string t = text(5000, 'a');
    // Up to 192 bytes go to the small slot alone. From 193 on, the large slot takes the text up to
    // 4096 bytes and the small slot keeps its first 192, which a reader later uses to tell whether
    // the two belong together.
    EXPECT_EQ(192, sys::clipboard_write(t.data(), 192));
    EXPECT_EQ(t.substr(0, 192), host::clipboard::small());
    EXPECT_EQ("", host::clipboard::large());

    EXPECT_EQ(193, sys::clipboard_write(t.data(), 193));
    EXPECT_EQ(t.substr(0, 193), host::clipboard::large());
    EXPECT_EQ(t.substr(0, 192), host::clipboard::small());

    // The result is the number of bytes kept, so a caller sees from 4096 that its 5000 were cut.
    EXPECT_EQ(4096, sys::clipboard_write(t.data(), 5000));
    EXPECT_EQ(t.substr(0, 4096), host::clipboard::large());
}

TEST(Clipboard, WriteFallbacks) {
    std::string t = text(300, 'A');
    // A refused small write goes to the large slot, whose answer is returned.
    gw::inject(1960, -5, 1, 10, 1);
    EXPECT_EQ(50, sys::clipboard_write(t.data(), 50));
    EXPECT_EQ(t.substr(0, 50), host::clipboard::large());
    // Both slots refuse now, and the error returned is the large slot's -28, not the small slot's
    // -5.
    gw::inject(1960, -5, 1, 10, 1);
    gw::inject(1803, -28, 0, 0, 1);
    EXPECT_EQ(-28, sys::clipboard_write(t.data(), 50));
    // A failed large write of a long text still reports the small slot's part.
    gw::inject(1803, -28, 0, 0, 1);
    EXPECT_EQ(192, sys::clipboard_write(t.data(), 300));
    EXPECT_EQ(t.substr(0, 192), host::clipboard::small());
    // A large slot that claims more than it was given is not believed.
    gw::inject(1803, 9999, 0, 0, 1);
    // The answer is limited to the 300 bytes passed in, so a caller cannot take 9999 as a length
    // of its own text.
    EXPECT_EQ(300, sys::clipboard_write(t.data(), 300));
}

TEST(Clipboard, ReadsTheLongTextOnlyWhenItsHeadMatches) {
    std::string t = text(300, 'a');
    ASSERT_EQ(300, sys::clipboard_write(t.data(), t.size()));
    gw::log_enable(true);
    char buf[4096];

    // Capacity 192: the small slot's prefix, the large slot not asked.
    EXPECT_EQ(192, sys::clipboard_read(buf, 192));
    EXPECT_EQ(t.substr(0, 192), std::string(buf, 192));
    EXPECT_EQ(0u, gw::log_count(1804));

    // A full small slot and a larger buffer make the reader fetch the large slot and compare its
    // first 192 bytes with the small slot's before it takes the 300.
    EXPECT_EQ(300, sys::clipboard_read(buf, sizeof buf));
    EXPECT_EQ(t, std::string(buf, 300));

    // A stale large slot: the small slot's bytes, the head put back.
    host::clipboard::set_large(text(300, 'K'));
    EXPECT_EQ(192, sys::clipboard_read(buf, sizeof buf));
    EXPECT_EQ(t.substr(0, 192), std::string(buf, 192));

    // Selector 1 never looks at the large slot.
    host::clipboard::set_large(t);
    EXPECT_EQ(192, sys::clipboard_get(1, buf, sizeof buf));

    // A small text is read as it is.
    sys::clipboard_write("hi", 2);
    // Two bytes do not fill the small slot, so they are the whole text, and the 300 bytes still in
    // the large slot are left alone.
    EXPECT_EQ(2, sys::clipboard_read(buf, sizeof buf));
}

TEST(Clipboard, FailedSmallReadFallsBackForSelectorZeroOnly) {
    std::string t = text(300, 'a');
    sys::clipboard_write(t.data(), t.size());
    char buf[512];
    // This failure has no count, so it also holds for the selector 1 read below.
    gw::inject(1960, -5, 1, 11);
    EXPECT_EQ(300, sys::clipboard_get(0, buf, sizeof buf));
    EXPECT_EQ(t, std::string(buf, 300));
    // Selector 1 has no second slot to turn to, and a failed read gives 0, not the error, so
    // callers can use the result as a length.
    EXPECT_EQ(0, sys::clipboard_get(1, buf, sizeof buf));
    // Now both slots fail, and selector 0 gives 0 as well.
    gw::inject(1804, -5);
    EXPECT_EQ(0, sys::clipboard_get(0, buf, sizeof buf));
}

TEST(Clipboard, AnswersAreNeverTrustedPastTheCapacity) {
    char buf[300];
    // A small slot claiming more than the buffer holds.
    gw::inject(1960, 250, 1, 11, 1);
    EXPECT_EQ(100, sys::clipboard_read(buf, 100));
    // A large slot claiming more than the buffer holds after a full small read.
    std::string t = text(400, 'a');
    sys::clipboard_write(t.data(), t.size());
    // The small slot is full, so the large one is asked; its 100000 must be cut to the 300 bytes
    // of buf before it serves as a length.
    gw::inject(1804, 100000, 0, 0, 1);
    EXPECT_EQ(300, sys::clipboard_read(buf, sizeof buf));
    // The same limit on the other path, where the small read fails and the large slot's answer is
    // the one that counts.
    gw::inject(1960, -5, 1, 11, 1);
    gw::inject(1804, 100000, 0, 0, 1);
    EXPECT_EQ(300, sys::clipboard_read(buf, sizeof buf));
}

TEST(Clipboard, ServicesOffMakeNoCall) {
    // Shows that the write works while services are on, so the zeros below come from the switch.
    EXPECT_EQ(3, sys::clipboard_write("abc", 3));
    ASSERT_TRUE(screen::init(true));
    // Logging starts after init(), whose own calls would otherwise spoil the check that nothing
    // was sent.
    gw::log_enable(true);
    char buf[16];
    EXPECT_EQ(0, sys::clipboard_write("abc", 3));
    EXPECT_EQ(0, sys::clipboard_read(buf, sizeof buf));
    EXPECT_EQ(0u, gw::log_size());
}

// ---- Drag state ----

TEST(Drag, ActiveOnlyForExactlyOne) {
    // Anything but 1 counts as no drag: the 2 and the -5 below are injected while the host's drag
    // is still on.
    EXPECT_FALSE(sys::drag_active());
    host::drag::set_active(true);
    EXPECT_TRUE(sys::drag_active());
    gw::inject(1960, 2, 1, 18, 1);
    EXPECT_FALSE(sys::drag_active());
    gw::inject(1960, -5, 1, 18, 1);
    EXPECT_FALSE(sys::drag_active());
    EXPECT_EQ(0, sys::drag_end());
    EXPECT_FALSE(host::drag::active());
    EXPECT_EQ(1, host::drag::ends());
}

// ---- Notifications ----

TEST(Notifications, StoreNewestFirst) {
    EXPECT_EQ(0, sys::notify_count());
    // The starting serial is not assumed, so later checks count from it.
    std::int64_t s0 = sys::notify_serial();
    ASSERT_EQ(0, sys::notify_post(1, "first", 5));
    ASSERT_EQ(0, sys::notify_post(2, "second\0", 7)); // the trailing NUL is dropped
    // Posted on the host's side, not through the wrapper, yet it joins the same list and moves the
    // serial.
    host::notify::post(1, "third");
    EXPECT_EQ(3, sys::notify_count());
    EXPECT_EQ(3, sys::notify_state());
    EXPECT_EQ(s0 + 3, sys::notify_serial());
    // Index 0 is the newest, so 1 is "second", which was posted with level 2.
    EXPECT_EQ(2, sys::notify_level(1));

    char buf[32];
    EXPECT_EQ(6, sys::notify_text(1, buf, sizeof buf));
    EXPECT_EQ("second", std::string(buf, 6));
    EXPECT_EQ(3, sys::notify_text(0, buf, 3)); // cut at the capacity
    EXPECT_EQ("thi", std::string(buf, 3));

    char zero[8] = {};
    EXPECT_EQ(0, sys::notify_dismiss(0, zero, 1));
    EXPECT_EQ(2, sys::notify_count());
    // A dismissal moves the serial too, so a watcher notices a change even though the count goes
    // down.
    EXPECT_EQ(s0 + 4, sys::notify_serial());
    EXPECT_EQ(6, sys::notify_text(0, buf, sizeof buf)); // the older ones moved down
    EXPECT_EQ("second", std::string(buf, 6));
    // "first" was at index 2 and is now at 1: an index is good only until the next post or
    // dismissal.
    EXPECT_EQ(1, sys::notify_level(1));
}

TEST(Notifications, QueriesAnswerZeroOnError) {
    sys::notify_post(2, "x", 1);
    char buf[8];
    // One notification is stored, so index 5 is past the end. Level and text give 0 there, as does
    // dismissing it.
    EXPECT_EQ(0, sys::notify_level(5));
    EXPECT_EQ(0, sys::notify_text(5, buf, sizeof buf));
    EXPECT_EQ(0, sys::notify_dismiss(5, buf, 1));
    // Without a selector given, this fails every kind of 1960 request, which is why the queries
    // and the post below all meet it.
    gw::inject(1960, -38);
    EXPECT_EQ(0, sys::notify_count());
    EXPECT_EQ(0, sys::notify_state());
    EXPECT_EQ(0, sys::notify_level(0));
    EXPECT_EQ(0, sys::notify_serial());
    EXPECT_EQ(0, sys::notify_text(0, buf, sizeof buf));
    EXPECT_EQ(-38, sys::notify_post(1, "y", 1)); // posts pass errors on
    // The lasting -38 must go first, or it could answer the text query in place of the 5000.
    gw::clear_injections();
    gw::inject(1960, 5000, 1, 23, 1); // a length past the buffer is cut
    EXPECT_EQ(8, sys::notify_text(0, buf, sizeof buf));
}

// ---- Hot keys ----

TEST(Hotkeys, LatchAnswersZeroOnError) {
    EXPECT_EQ(0, sys::hotkey_serial());
    // Moves the clock on before the press, so the time recorded is that of the press and not of
    // the test's start.
    host::clock::advance_ns(5000000);
    host::hotkey::press(336);
    EXPECT_EQ(1, sys::hotkey_serial());
    EXPECT_EQ(336, sys::hotkey_key());
    // The comparison relies on the host's clock standing still between the press and this line.
    EXPECT_EQ(host::clock::monotonic_ns(), sys::hotkey_time());
    // Zero from any of the three may mean a failed call as well as no press, so a zero serial must
    // not be read as proof that nothing was pressed.
    gw::inject(1314, -5);
    EXPECT_EQ(0, sys::hotkey_serial());
    EXPECT_EQ(0, sys::hotkey_key());
    EXPECT_EQ(0, sys::hotkey_time());
}

// ---- Raw services ----

TEST(RawServices, PowerAudioAndFriends) {
    EXPECT_EQ(1, sys::sys_power_present());
    EXPECT_EQ(0, sys::sys_power_set_profile(2));
    EXPECT_EQ(2, sys::sys_power_profile());
    EXPECT_EQ(kabi::E_INVAL, sys::sys_power_set_profile(3));
    EXPECT_EQ(0, sys::sys_power_events());
    host::power::set_external(true);
    // Events gather until asked for, and asking clears them. Two readers would take events from
    // each other.
    EXPECT_EQ(0xC, sys::sys_power_events());
    EXPECT_EQ(0, sys::sys_power_events()); // cleared by the ask
    EXPECT_EQ(2, sys::sys_battery_flags());
    EXPECT_EQ(1, sys::sys_power_query(34));

    // The raw wrappers pass refusals on as they are. Of the values tried, 19 and 201 lie outside
    // the range and 200 is its upper end.
    EXPECT_EQ(kabi::E_INVAL, sys::sys_display_set_brightness(19));
    EXPECT_EQ(kabi::E_INVAL, sys::sys_display_set_brightness(201));
    EXPECT_EQ(0, sys::sys_display_set_brightness(200));
    EXPECT_EQ(200, sys::sys_display_brightness());

    EXPECT_EQ(0, sys::sys_tile_switch_query());
    EXPECT_EQ(0, sys::sys_tile_switch_toggle());
    EXPECT_EQ(1, sys::sys_tile_switch_query());

    EXPECT_EQ(0, sys::sys_audio_set_volume(70));
    EXPECT_EQ(70, sys::sys_audio_volume());
    EXPECT_EQ(kabi::E_INVAL, sys::sys_audio_set_volume(101));
    EXPECT_EQ(0, sys::sys_audio_set_mute(1));
    EXPECT_EQ(1, sys::sys_audio_muted());
    EXPECT_EQ(0, sys::sys_mic_set_mute(1));
    EXPECT_EQ(1, sys::sys_mic_muted());
    EXPECT_EQ(1, sys::sys_audio_present());
    EXPECT_EQ(1, sys::sys_mic_present());
    EXPECT_EQ(0, sys::sys_mic_users());
    EXPECT_EQ(kabi::E_INVAL, sys::sys_audio_query(5));
}

TEST(RawServices, ProcessNamesArePackedLittleEndian) {
    host::programs::set_process_name(77, "notepad-plus");
    // Fields 10 and 11 each carry eight bytes of the name, the first byte in the lowest bits. Here
    // they are "notepad-" and "plus" followed by four zero bytes.
    std::int64_t lo = sys::sys_process_info(77, 10), hi = sys::sys_process_info(77, 11);
    // Sixteen name bytes and one more that stays 0, so a name that fills both fields would still
    // be ended.
    char name[17] = {};
    for (int i = 0; i < 8; ++i) {
        // The unsigned cast keeps the shift free of the sign when a name's eighth byte has its top
        // bit set.
        name[i] = char(std::uint64_t(lo) >> (8 * i));
        name[8 + i] = char(std::uint64_t(hi) >> (8 * i));
    }
    EXPECT_STREQ("notepad-plus", name);
    EXPECT_EQ('n', lo & 0xFF);
    // The two failures differ: -3 for a process that has no name set, E_INVAL for a field that
    // does not exist.
    EXPECT_EQ(-3, sys::sys_process_info(78, 10));
    EXPECT_EQ(kabi::E_INVAL, sys::sys_process_info(77, 12));
}

TEST(RawServices, ClockFields) {
    host::clock::set_wall_civil({2026, 12, 14, 14, 30, 0, 0});
    EXPECT_EQ(2026, sys::sys_clock_year());
    EXPECT_EQ(12, sys::sys_clock_month());
    EXPECT_EQ(14, sys::sys_clock_day());
    // Both sides read the host's clock, one through the system call, so they agree only while that
    // clock does not run on by itself.
    EXPECT_EQ(host::clock::ticks(), sys::sys_clock_ticks());
    EXPECT_EQ(host::clock::wall_ms(), sys::sys_clock_wall_ms());
}

// ---- A scenario drives the services; the wrappers read them back ----

TEST(ServiceScenario, TimelineDrivesTheServices) {
    std::string err;
    // Lines without "at" take effect during loading; those with "at" wait for run_all(). The
    // checks between the two calls see the set-up alone.
    ASSERT_TRUE(host::scenario::load_text("svc", R"(
battery 30
volume 40
remote off
notify 1 Backup finished
at 100ms notify 2 Disk almost full
at 200ms hotkey start
at 300ms hotkey x
at 400ms battery-drain 12
at 500ms remote start
at 600ms volume 65
at 700ms drag start
at 800ms network down
)",
                                          &err))
        << err;
    EXPECT_EQ(1, sys::notify_count());
    EXPECT_EQ(30, sys::sys_battery_level());
    EXPECT_EQ(0, sys::sys_remote_query(0, 8));
    // Reading also clears the set-up's event. Without this line the 0x4 after the run could be
    // left over from "battery 30" and would not prove that the drain raised one.
    EXPECT_EQ(0x4, sys::sys_power_events()); // the set-up's own change

    host::scenario::run_all();

    EXPECT_EQ(2, sys::notify_count());
    EXPECT_EQ(2, sys::notify_level(0));
    char buf[64];
    std::int64_t n = sys::notify_text(0, buf, sizeof buf);
    EXPECT_EQ("Disk almost full", std::string(buf, std::size_t(n)));
    // Both key presses are counted, but the latch holds just the last key, x; "start" can no
    // longer be read.
    EXPECT_EQ(2, sys::hotkey_serial());
    EXPECT_EQ('x', sys::hotkey_key());
    // The drain is taken off the set-up level: 30 - 12 = 18.
    EXPECT_EQ(18, sys::sys_battery_level());
    EXPECT_EQ(0x4, sys::sys_power_events());
    EXPECT_EQ(1, sys::sys_remote_query(0, 8));
    EXPECT_EQ(65, sys::sys_audio_volume());
    EXPECT_TRUE(sys::drag_active());
    EXPECT_EQ(0, sys::sys_net_query(8));
}

TEST(ServiceScenario, BadLinesAreRejected) {
    std::string err;
    // Loading must refuse a value out of range at once, also on a timed line, so a mistake shows
    // before the run and not halfway through it.
    EXPECT_FALSE(host::scenario::load_text("s", "battery 101\n", &err));
    EXPECT_FALSE(host::scenario::load_text("s", "at 1s brightness 10\n", &err));
    EXPECT_FALSE(host::scenario::load_text("s", "at 1s hotkey -4\n", &err));
    EXPECT_FALSE(host::scenario::load_text("s", "network up 1.2.3\n", &err));
    EXPECT_FALSE(host::scenario::load_text("s", "flag 64 1\n", &err));
    // One good text with three kinds of line, to show that the refusals above come from the values
    // and not from the form.
    EXPECT_TRUE(host::scenario::load_text("s", "flag 7 1\nprocess 5 editor\npolicy 8 1\n", &err)) << err;
    // No run_all() is needed, since these lines have no time and were applied by the load.
    EXPECT_TRUE(sys::high_contrast());
    EXPECT_EQ(1, sys::policy_elevate());
}

} // namespace
