// The tray fields against the stand-in's services: the clock and its offset
// file and not-set marker, the battery warnings, the status texts, the demo
// setting, the language code, the remote-control notice and the change hash.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_root.h"
#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "host/clock.h"
#include "host/gateway.h"
#include "host/services.h"
#include "sys/i18n.h"
#include "sys/sys.h"
#include "sys/theme.h"
#include "taskbar/battery.h"
#include "taskbar/taskbar.h"

namespace {

using taskbar::u64;

class TrayFields : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.make("tray-roots", {"/etc", "/system"}));
        taskbar::config() = taskbar::TaskbarConfig{};
        at(2026, 1, 5, 14, 5, 9); // a Monday
    }
    void TearDown() override {
        taskbar::config() = taskbar::TaskbarConfig{};
        // Some tests leave a failure armed when they end, the missing icon font for one; clearing
        // here keeps it from reaching the next test.
        host::gateway::clear_injections();
    }

    // The milliseconds are set to 0, so a test knows exactly where in a 2-second or 5-second
    // bucket it stands.
    static void at(int y, int mo, int d, int h, int mi, int s) {
        host::clock::set_wall_civil(host::clock::Civil{y, mo, d, h, mi, s, 0});
    }
    // Moves the wall clock on by whole seconds.
    static void later(int seconds) {
        // The product is computed in int, so seconds has to stay below about 2.1 million; the
        // calls here pass at most 60.
        host::clock::set_wall_ms(host::clock::wall_ms() + seconds * 1000);
    }
    static std::string text(std::size_t field) { return taskbar::field_text(field); }
    static std::string clock() { return text(taskbar::FIELD_CLOCK); }

    // The notifications posted since the last call, oldest first.
    std::vector<host::notify::Entry> posted() {
        std::vector<host::notify::Entry> out;
        const std::uint64_t serial = host::notify::serial();
        // at(0) is the newest entry, so the loop counts down to get the oldest first. With serial
        // 5 and seen_ 3 it takes at(1), then at(0). The result is dereferenced unchecked, so the
        // entries since the last call must still be held by the service.
        for (std::uint64_t k = serial - seen_; k > 0; --k)
            out.push_back(*host::notify::at(std::size_t(k - 1)));
        // Moving the mark on makes each notification show up in one call only; a second call with
        // nothing posted in between returns an empty list.
        seen_ = serial;
        return out;
    }

    testsupport::TempRoot root_;
    // The service's serial at the last posted() call. It starts at 0, so the first call returns
    // everything the serial has counted.
    std::uint64_t seen_ = 0;
};

// ---- Clock -----------------------------------------------------------------

struct ClockCase {
    const char* what;
    // The kernel clock's time, before any offset from the file is added.
    host::clock::Civil now;
    const char* time_conf; // nullptr: no file
    bool local;            // the kernel clock runs in local time
    // Copied one to one into the clock_ settings. With lines at 2 the date moves to the second
    // line whether or not date is set, and year4 picks 2026 over 26.
    u64 weekday, date, seconds, h12, lines, year4;
    const char* line1;
    const char* line2; // nullptr: one line
};

// Runs the whole path from kernel clock, offset file and settings to the finished text. The offset
// must carry into day, month, year and weekday: 23:30 on 31.12.2025 plus 60 minutes is 00:30 on
// 01.01.2026, a Thursday, hence "Do". 2100 is divisible by 100 but not by 400, so 28 February
// 23:30 plus 45 minutes lands on 1 March.
TEST_F(TrayFields, ClockTexts) {
    const host::clock::Civil monday{2026, 1, 5, 14, 5, 9, 0};
    const ClockCase cases[] = {
        {"plain", monday, nullptr, false, 0, 0, 0, 0, 1, 0, "14:05", nullptr},
        {"weekday and date", monday, nullptr, false, 1, 1, 0, 0, 1, 0, "Mo 14:05 05.01.26", nullptr},
        {"12-hour with seconds", monday, nullptr, false, 0, 0, 1, 1, 1, 0, "2:05:09 PM", nullptr},
        {"two lines", monday, nullptr, false, 1, 0, 0, 0, 2, 1, "14:05", "Mo, 05.01.2026"},
        {"two lines without clock_date", monday, nullptr, false, 0, 0, 0, 0, 2, 0, "14:05", "05.01.26"},
        {"date with the century", monday, nullptr, false, 0, 1, 0, 0, 1, 1, "14:05 05.01.2026", nullptr},
        {"offset across the year end", {2025, 12, 31, 23, 30, 0, 0}, "offset=60\n", false, 1, 1, 0, 0, 1, 1,
         "Do 00:30 01.01.2026", nullptr},
        {"offset across the year end, two lines", {2025, 12, 31, 23, 30, 0, 0}, "offset=60\n", false, 1, 0, 0, 0,
         2, 0, "00:30", "Do, 01.01.26"},
        {"a whole day of offset", monday, "offset=1440\n", false, 0, 1, 0, 0, 1, 0, "14:05 06.01.26", nullptr},
        {"leap day", {2024, 2, 28, 23, 30, 0, 0}, "offset=45\n", false, 0, 1, 0, 0, 1, 0, "00:15 29.02.24", nullptr},
        {"no leap day in 2100", {2100, 2, 28, 23, 30, 0, 0}, "offset=45\n", false, 0, 1, 0, 0, 1, 1,
         "00:15 01.03.2100", nullptr},
        {"end of a 30-day month", {2026, 4, 30, 22, 0, 0, 0}, "offset=120\n", false, 0, 1, 0, 0, 1, 0,
         "00:00 01.05.26", nullptr},
        {"kernel clock in local time", monday, "offset=60\n", true, 0, 0, 0, 0, 1, 0, "14:05", nullptr},
        {"12-hour just after midnight", {2026, 1, 5, 0, 5, 0, 0}, nullptr, false, 0, 0, 0, 1, 1, 0, "12:05 AM",
         nullptr},
        {"12-hour at noon", {2026, 1, 5, 12, 0, 0, 0}, nullptr, false, 0, 0, 0, 1, 1, 0, "12:00 PM", nullptr},
        {"12-hour, offset to midnight", {2026, 1, 5, 22, 59, 0, 0}, "offset=61\n", false, 1, 0, 0, 1, 1, 0,
         "Di 12:00 AM", nullptr},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this an offset would leak from one case to the next, because a missing file
        // keeps the last offset and several cases share the same clock time, hence the same
        // 2-second bucket.
        taskbar::reset();
        if (c.time_conf)
            root_.put("/etc/time.conf", c.time_conf);
        else
            root_.remove("/etc/time.conf");
        host::clock::set_wall_civil(c.now);
        // In local time the file's offset must not be added: 14:05 with offset=60 stays 14:05
        // rather than becoming 15:05.
        host::clock::set_local_time(c.local);
        taskbar::TaskbarConfig& conf = taskbar::config();
        // All six settings are written for each case, so none is inherited from the case before.
        conf.clock_weekday = c.weekday;
        conf.clock_date = c.date;
        conf.clock_seconds = c.seconds;
        conf.clock_12h = c.h12;
        conf.clock_lines = c.lines;
        conf.clock_year4 = c.year4;
        taskbar::tray_update();
        EXPECT_EQ(c.line1, clock());
        EXPECT_EQ(c.line2 != nullptr, taskbar::clock_two_lines());
        // A null expected text would make EXPECT_STREQ demand a null pointer, so the second line
        // is compared only where a case has one.
        if (c.line2) {
            EXPECT_STREQ(c.line2, taskbar::clock_line2());
        }
    }
    // TearDown() doesn't touch the clock's mode, so it is put back here for later tests.
    host::clock::set_local_time(false);
}

// weekday() counts from 0 for Sunday to 6 for Saturday, whereas the clock's texts use the
// two-letter names.
TEST_F(TrayFields, CalendarHelpers) {
    EXPECT_EQ(1u, taskbar::weekday(2026, 1, 5));  // Monday
    EXPECT_EQ(4u, taskbar::weekday(2026, 1, 1));  // Thursday
    EXPECT_EQ(0u, taskbar::weekday(2000, 1, 2));  // Sunday
    EXPECT_EQ(4u, taskbar::weekday(2024, 2, 29)); // Thursday
    EXPECT_EQ(6u, taskbar::weekday(1, 1, 6));     // year 1 exists (Saturday)
    // A zero year, month or day and month 13 give 0, the same value as Sunday, so a caller can't
    // tell a bad date by the result. The first element spells out its type so that the other lists
    // are taken as vectors too.
    for (auto bad : {std::vector<u64>{0, 1, 1}, {2026, 0, 1}, {2026, 13, 1}, {2026, 1, 0}})
        EXPECT_EQ(0u, taskbar::weekday(bad[0], bad[1], bad[2]));
    // The century rule: 2000 is divisible by 400 and has a 29 February, 1900 is not and has none.
    EXPECT_EQ(29u, taskbar::days_in_month(2000, 2));
    EXPECT_EQ(28u, taskbar::days_in_month(1900, 2));
    EXPECT_EQ(29u, taskbar::days_in_month(2024, 2));
    EXPECT_EQ(28u, taskbar::days_in_month(2026, 2));
    EXPECT_EQ(30u, taskbar::days_in_month(2026, 11));
    EXPECT_EQ(31u, taskbar::days_in_month(2026, 12));
    // A month outside 1 to 12 gives 31 rather than an error.
    EXPECT_EQ(31u, taskbar::days_in_month(2026, 0));
    EXPECT_EQ(31u, taskbar::days_in_month(2026, 13));
}

// The offset file is read at most once per 2-second bucket; each step
// writes the file (or removes it), moves the clock and reads.
TEST_F(TrayFields, OffsetFile) {
    const std::string header(70, '#');
    // The steps build on each other: a refused value must leave the offset of the step before.
    // 1440 minutes is the largest value taken. 18446744073709551676 is 2^64 + 60, so a parser that
    // wrapped would yield 60 instead of keeping 20. In the cut line, 1014 signs, a line feed and
    // "offset=1" make 1023 bytes; taking that piece as complete would give 1.
    struct Step {
        const char* what;
        // "-" is kept apart from an empty string, which writes a file of no bytes.
        std::string file; // "-": no file
        u64 offset;       // after the step
    } steps[] = {
        {"no file", "-", 0},
        {"a plain line", "offset=60\n", 60},
        {"too big keeps the offset", "offset=1441\n", 60},
        {"a whole day", "offset=1440", 1440},
        {"after other keys", "rule=eu\noffset=90\n", 90},
        {"negative keeps the offset", "offset=-30\n", 90},
        {"not a number", "offset=1h\n", 90},
        {"empty value", "offset=\n", 90},
        {"a blank before the value", "offset= 30\n", 90},
        {"digits of another key", "zone=UTC+5\nrule=eu2\n", 90},
        {"another key ending in offset", "myoffset=15\n", 90},
        {"comment and CR LF", "offset=45 # summer\r\n", 45},
        {"comment lines in front", header + "\nzone=UTC\nrule=none\noffset=120\n", 120},
        {"the last good line wins", "offset=10\noffset=x\noffset=20\n", 20},
        {"a number past 64 bits", "offset=18446744073709551676\n", 20},
        // The read ends after "offset=1" of "offset=12".
        {"a line cut by the read's end", std::string(1014, '#') + "\noffset=12\n", 20},
        {"empty file", "", 20},
        {"zero", "offset=0\n", 0},
        {"set again", "offset=300\n", 300},
        {"file removed keeps the offset", "-", 300},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.file == "-")
            root_.remove("/etc/time.conf");
        else
            root_.put("/etc/time.conf", s.file);
        // Two seconds reach the next bucket from any starting point, so tz_read() really looks at
        // the file again.
        later(2);
        taskbar::tz_read();
        EXPECT_EQ(s.offset, taskbar::tray_status().tz_offset);
    }
    // Within one 2-second bucket the file is not read again.
    root_.put("/etc/time.conf", "offset=5\n");
    // An even second with no milliseconds is the start of a bucket. 1999 ms later is still inside
    // it, so the old 5 stays; one more second stands at 2999 ms, in the next bucket, and the 6 is
    // read.
    at(2026, 1, 5, 14, 6, 0);
    taskbar::tz_read();
    EXPECT_EQ(5u, taskbar::tray_status().tz_offset);
    root_.put("/etc/time.conf", "offset=6\n");
    host::clock::set_wall_ms(host::clock::wall_ms() + 1999);
    taskbar::tz_read();
    EXPECT_EQ(5u, taskbar::tray_status().tz_offset);
    later(1);
    taskbar::tz_read();
    EXPECT_EQ(6u, taskbar::tray_status().tz_offset);
    // A folder in the file's place reads as no file.
    root_.remove("/etc/time.conf");
    // The file has to be gone first, since a directory can't be created under a name in use.
    std::filesystem::create_directory(root_.dir() + "/etc/time.conf");
    later(2);
    taskbar::tz_read();
    EXPECT_EQ(6u, taskbar::tray_status().tz_offset);
}

// The marker file is looked at once per 5-second bucket, so a change shows after at most five
// seconds. Seconds 1 and 4 share a bucket and second 5 opens the next.
TEST_F(TrayFields, NotSetMarkerWithinFiveSeconds) {
    at(2026, 1, 5, 10, 0, 1);
    taskbar::tray_update();
    EXPECT_EQ("10:00", clock());
    root_.put("/system/clock.stand", "F");
    at(2026, 1, 5, 10, 0, 4); // the same 5-second bucket: not looked at
    taskbar::tray_update();
    EXPECT_EQ("10:00", clock());
    at(2026, 1, 5, 10, 0, 5);
    taskbar::tray_update();
    EXPECT_EQ("10:00 ?", clock());
    EXPECT_EQ(1u, taskbar::tray_status().clock_unset);
    taskbar::config().clock_date = 1;
    taskbar::config().clock_weekday = 1;
    taskbar::config().clock_seconds = 1;
    taskbar::config().clock_12h = 1;
    taskbar::config().clock_year4 = 1;
    // The clock hasn't moved, so the marker comes from the remembered state while the new settings
    // take effect at once. The resulting text is 27 characters long.
    taskbar::tray_update();
    EXPECT_EQ("Mo 10:00:05 AM 05.01.2026 ?", clock()); // the longest clock text fits the field
    taskbar::config() = taskbar::TaskbarConfig{};
    root_.remove("/system/clock.stand");
    // Second 9 is still in the bucket that began at 5, so the removed file isn't noticed until
    // second 10.
    at(2026, 1, 5, 10, 0, 9);
    taskbar::tray_update();
    EXPECT_EQ("10:00 ?", clock());
    at(2026, 1, 5, 10, 0, 10);
    taskbar::tray_update();
    EXPECT_EQ("10:00", clock());
    // Only an "F" first marks the clock as not set.
    for (const char* content : {"T", "", "fALSE", "\nF"}) {
        root_.put("/system/clock.stand", content);
        // Five seconds lead into a new bucket from any second, so each content is really read.
        later(5);
        taskbar::tray_update();
        EXPECT_EQ(0u, taskbar::tray_status().clock_unset) << content;
    }
    root_.put("/system/clock.stand", "FALSE");
    later(5);
    taskbar::tray_update();
    EXPECT_EQ(1u, taskbar::tray_status().clock_unset);
}

// ---- Battery ---------------------------------------------------------------

TEST_F(TrayFields, LowBatteryWarnings) {
    // Follows one battery through falling levels and charging. The first warning is due at 20 %
    // and the urgent one at 10 %, each posted once until charging or a level above 20 % re-arms
    // them. A battery first seen at 9 % gets the urgent warning alone.
    host::power::State& p = host::power::state();
    p.external = false;
    struct Step {
        std::int64_t level;
        bool external;
        std::vector<std::pair<std::int64_t, std::string>> posted;
        // The highest warning already given: 0 for none, 1 for the one at 20 %, 2 for the one at
        // 10 %.
        u64 warned;
        // Class and look have separate limits. The class is low from 20 % down and critical from 7
        // %, but the warning colour starts at 19 %, and the danger colour and the other glyph at 9
        // %. So 20 % is low in normal colour, and 9 % is low in danger colour.
        battery::BatteryClass cls;
        std::uint32_t glyph;
        int colour;
    } steps[] = {
        {21, false, {}, 0, battery::CLASS_DISCHARGING, 0xE022, theme::WINDOW_TEXT},
        {20, false, {{1, "Akku schwach -- noch 20%"}}, 1, battery::CLASS_LOW, 0xE022, theme::WINDOW_TEXT},
        {20, false, {}, 1, battery::CLASS_LOW, 0xE022, theme::WINDOW_TEXT},
        {19, false, {}, 1, battery::CLASS_LOW, 0xE022, theme::WARNING},
        {10, false, {{2, "Akku fast leer -- bitte anstecken, noch 10%"}}, 2, battery::CLASS_LOW, 0xE022,
         theme::WARNING},
        {7, false, {}, 2, battery::CLASS_CRITICAL, 0xE023, theme::DANGER},
        {12, true, {}, 0, battery::CLASS_CHARGING, 0xE024, theme::WINDOW_TEXT}, // the charger re-arms both
        {15, false, {{1, "Akku schwach -- noch 15%"}}, 1, battery::CLASS_LOW, 0xE022, theme::WARNING},
        {25, false, {}, 0, battery::CLASS_DISCHARGING, 0xE022, theme::WINDOW_TEXT}, // above 20 % re-arms too
        {9, false, {{2, "Akku fast leer -- bitte anstecken, noch 9%"}}, 2, battery::CLASS_LOW, 0xE023,
         theme::DANGER},
        // Full on external power: no longer charging, nothing to warn about.
        {100, true, {}, 0, battery::CLASS_EXTERNAL, 0xE028, theme::WINDOW_TEXT},
        {67, false, {}, 0, battery::CLASS_DISCHARGING, 0xE020, theme::WINDOW_TEXT},
    };
    // The order of the steps matters, because the warned state carries over from one to the next.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        p.level = s.level;
        p.external = s.external;
        taskbar::tray_update();
        const taskbar::TrayStatus& t = taskbar::tray_status();
        std::vector<std::pair<std::int64_t, std::string>> got;
        // Entries are reduced to level and text so that they compare directly with the table.
        for (const host::notify::Entry& e : posted())
            got.emplace_back(e.level, e.text);
        EXPECT_EQ(s.posted, got);
        EXPECT_EQ(s.warned, t.battery_warned);
        EXPECT_EQ(u64(s.level), t.battery_level);
        // At 100 % external power no longer counts as charging, which is why the class there is
        // external and not charging.
        EXPECT_EQ(s.external && s.level < 100 ? 1u : 0u, t.charging);
        EXPECT_EQ(s.cls, battery::state_class(t.battery_present, t.battery_level, t.charging, t.on_ac));
        EXPECT_EQ(s.glyph, taskbar::battery_glyph(t.battery_present, t.battery_level, t.charging, t.on_ac));
        EXPECT_EQ(s.colour, taskbar::battery_colour(t.battery_present, t.battery_level, t.charging, t.on_ac));
        const std::string shown = text(taskbar::FIELD_BATTERY);
        // Only the tail is compared, since the text has a word in front when there is no icon
        // font.
        EXPECT_EQ(std::to_string(s.level) + "%", shown.substr(shown.size() - std::to_string(s.level).size() - 1));
    }
}

// External power without charging (a full battery) neither warns nor
// re-arms by itself: only charging does.
TEST_F(TrayFields, ExternalPowerWithoutChargingStillWarns) {
    // The status is filled by hand and battery_warn() called alone; tray_update() would overwrite
    // these values from the power service.
    taskbar::TrayStatus& t = taskbar::tray_status();
    t.battery_present = 1;
    t.on_ac = 1;
    t.battery_level = 15;
    taskbar::battery_warn();
    EXPECT_EQ(1u, t.battery_warned);
    ASSERT_EQ(1u, posted().size());
    t.charging = 1;
    taskbar::battery_warn();
    EXPECT_EQ(0u, t.battery_warned);
    t.charging = 0;
    t.battery_present = 0;
    // A battery that is gone also clears the warned state, so the next one starts with both
    // warnings armed.
    t.battery_warned = 2;
    taskbar::battery_warn();
    EXPECT_EQ(0u, t.battery_warned);
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrayFields, BatteryAndNetworkTexts) {
    host::power::State& p = host::power::state();
    host::net::State& n = host::net::state();
    n.link = true;
    // The address is written out from the highest byte down: C0 is 192, A8 is 168, 01 is 1 and 0A
    // is 10.
    n.address = 0xC0A8010Au; // 192.168.1.10
    taskbar::tray_update();
    EXPECT_EQ("192.168.1.10", text(taskbar::FIELD_NETWORK));
    EXPECT_EQ(3u, taskbar::tray_status().net_state);
    // With the top bit set, the first number must still come out as 255 and not as a negative one.
    n.address = 0xFF000001u;
    taskbar::tray_update();
    EXPECT_EQ("255.0.0.1", text(taskbar::FIELD_NETWORK));
    n.link = false;
    taskbar::tray_update();
    EXPECT_EQ("no network", text(taskbar::FIELD_NETWORK));
    EXPECT_EQ(0u, taskbar::tray_status().net_state);
    // A failed state query: hidden with hide_missing, else "no network".
    host::gateway::inject(kabi::SYS_NET_QUERY, kabi::E_IO, 1, kabi::net::Q_CONNECTION);
    taskbar::tray_update();
    // hide_missing is on in the default settings, which is why the field is empty here before the
    // test turns it off.
    EXPECT_EQ("", text(taskbar::FIELD_NETWORK));
    EXPECT_EQ(0u, taskbar::tray_status().net_ok);
    taskbar::config().hide_missing = 0;
    taskbar::tray_update();
    EXPECT_EQ("no network", text(taskbar::FIELD_NETWORK));
    host::gateway::clear_injections();
    taskbar::tray_update();
    EXPECT_EQ(1u, taskbar::tray_status().net_ok);

    // No battery: the catalogue's text unless hidden.
    p.battery = false;
    taskbar::tray_update();
    EXPECT_EQ("no battery", text(taskbar::FIELD_BATTERY));
    EXPECT_EQ(0u, taskbar::tray_status().battery_present);
    taskbar::config().hide_missing = 1;
    taskbar::tray_update();
    EXPECT_EQ("", text(taskbar::FIELD_BATTERY));
    // A level that cannot be read.
    p.battery = true;
    // Only the level key fails, so the battery still counts as present. The text says there is
    // none even though hide_missing is on, because hiding applies to a battery that is absent.
    host::gateway::inject(kabi::SYS_POWER_QUERY, kabi::E_IO, 1, kabi::power::BATTERY_LEVEL);
    taskbar::tray_update();
    EXPECT_EQ("no battery", text(taskbar::FIELD_BATTERY));
    EXPECT_EQ(1u, taskbar::tray_status().battery_present);
    host::gateway::clear_injections();

    // Volume: a failed volume query keeps the last volume.
    host::audio::state().volume = 35;
    taskbar::tray_update();
    EXPECT_EQ("35%", text(taskbar::FIELD_VOLUME));
    host::gateway::inject(kabi::SYS_AUDIO_QUERY, kabi::E_IO, 1, kabi::audio::VOLUME);
    host::audio::state().volume = 70;
    taskbar::tray_update();
    EXPECT_EQ("35%", text(taskbar::FIELD_VOLUME));
    host::gateway::clear_injections();
    host::audio::state().muted = true;
    taskbar::tray_update();
    EXPECT_EQ(1u, taskbar::tray_status().muted);
    host::audio::state().muted = false;
    // Mute and output change before the same update. With no output the mute state isn't taken
    // over, so the status keeps its earlier 1.
    host::audio::state().present = false;
    taskbar::tray_update();
    EXPECT_EQ("", text(taskbar::FIELD_VOLUME));
    EXPECT_EQ(1u, taskbar::tray_status().muted); // kept while there is no output

    // Notifications.
    host::notify::post(0, "one");
    host::notify::post(0, "two");
    taskbar::tray_update();
    EXPECT_EQ("Meldg 2", text(taskbar::FIELD_NOTIFY));
    EXPECT_EQ(2u, taskbar::tray_status().notify_count);
}

struct StatusCase {
    bool present;
    u64 percent;
    bool charging, on_ac;
    // The capacity includes the closing NUL: 10 bytes hold the nine characters of "Akku 57 %", and
    // 1 byte holds the NUL alone.
    std::size_t cap;
    const char* text;
};

// Charging outranks a critical level, so 5 % on the charger reads "wird geladen", and a percentage
// above 100 is shown as 100.
TEST(BatteryStatus, Texts) {
    const StatusCase cases[] = {
        {true, 57, false, false, 64, "Akku 57 %, im Akkubetrieb"},
        {true, 100, false, true, 64, "Akku 100 %, Netzteil angeschlossen"},
        {true, 5, false, false, 64, "Akku 5 %, Akku kritisch!"},
        {true, 7, false, false, 64, "Akku 7 %, Akku kritisch!"},
        {true, 8, false, false, 64, "Akku 8 %, Akku fast leer"},
        {true, 20, false, false, 64, "Akku 20 %, Akku fast leer"},
        {true, 21, false, false, 64, "Akku 21 %, im Akkubetrieb"},
        {true, 5, true, true, 64, "Akku 5 %, wird geladen"},
        {true, 105, false, false, 64, "Akku 100 %, im Akkubetrieb"},
        {true, 0, false, false, 64, "Akku 0 %, Akku kritisch!"},
        {false, 57, true, true, 64, "Kein Akku"},
        {true, 57, false, false, 10, "Akku 57 %"},
        {false, 0, false, false, 4, "Kei"},
        {true, 57, false, false, 1, ""},
    };
    for (const StatusCase& c : cases) {
        // One byte more than the largest capacity, so that buf[c.cap] exists in each case and can
        // serve as the guard byte.
        char buf[65];
        std::memset(buf, 'x', sizeof buf);
        std::size_t n = battery::status_text(c.present, c.percent, c.charging, c.on_ac, buf, c.cap);
        EXPECT_STREQ(c.text, buf) << c.percent << " cap " << c.cap;
        // The returned length is that of the text after cutting, without the NUL.
        EXPECT_EQ(std::strlen(c.text), n);
        EXPECT_EQ('x', buf[c.cap]) << "wrote past the capacity";
    }
    char untouched = 'x';
    // With capacity 0 not even the NUL may be written.
    EXPECT_EQ(0u, battery::status_text(true, 57, false, false, &untouched, 0));
    EXPECT_EQ('x', untouched);
}

// The conditions are checked in order: no battery, charging, external power, and only then the
// level. That is why 5 % gives three different classes before the limits at 7 and 20 matter.
TEST(BatteryStatus, Classes) {
    using namespace battery;
    EXPECT_EQ(CLASS_NONE, state_class(false, 5, true, true));
    EXPECT_EQ(CLASS_CHARGING, state_class(true, 5, true, true));
    EXPECT_EQ(CLASS_EXTERNAL, state_class(true, 5, false, true));
    EXPECT_EQ(CLASS_CRITICAL, state_class(true, 7, false, false));
    EXPECT_EQ(CLASS_LOW, state_class(true, 8, false, false));
    EXPECT_EQ(CLASS_LOW, state_class(true, 20, false, false));
    EXPECT_EQ(CLASS_DISCHARGING, state_class(true, 21, false, false));
}

// ---- Demo, language, remote ------------------------------------------------

TEST_F(TrayFields, DemoSetting) {
    // The setting holds the percentage plus one, so 58 shows 57 % and 0 is left to mean off. It
    // replaces both the volume and the battery level.
    taskbar::config().tray_demo = 58;
    taskbar::tray_update();
    EXPECT_EQ("57%", text(taskbar::FIELD_VOLUME));
    const std::string battery = text(taskbar::FIELD_BATTERY);
    EXPECT_EQ(taskbar::have_glyphs() ? "57%" : "Battery 57%", battery);
    EXPECT_EQ(0u, taskbar::tray_status().muted);
    // Other keys still go to the service.
    EXPECT_EQ(kabi::power::PROFILE_BALANCED, taskbar::power_query(kabi::power::PROFILE));
    EXPECT_EQ(host::audio::state().mic ? 1 : 0, taskbar::audio_query(kabi::audio::MIC_PRESENT));

    // Charging on external power: 5 % posts no warning.
    taskbar::config().tray_demo = 6;
    taskbar::config().tray_demochg = 1;
    // The service is muted, yet the demo has to report sound on, so the status must stay 0.
    host::audio::state().muted = true;
    taskbar::tray_update();
    EXPECT_EQ(1u, taskbar::tray_status().charging);
    EXPECT_EQ(1u, taskbar::tray_status().on_ac);
    EXPECT_EQ(0u, taskbar::tray_status().muted);
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(2, taskbar::power_query(kabi::power::BATTERY_FLAGS));
    // Off: the service's own values.
    taskbar::config() = taskbar::TaskbarConfig{};
    host::power::state().level = 44;
    taskbar::tray_update();
    EXPECT_EQ(44u, taskbar::tray_status().battery_level);
    EXPECT_EQ(0u, taskbar::tray_status().charging);
}

// Without the icon font the battery text carries its prefix.
TEST_F(TrayFields, WithoutGlyphsTheBatteryTextHasItsPrefix) {
    // Set before have_glyphs() and the updates, so that all of them meet the failing font service.
    host::gateway::inject(kabi::SYS_FONT_GLYPH, kabi::E_NOENT); // the font service has no glyphs
    const bool glyphs = taskbar::have_glyphs();
    taskbar::config().tray_demo = 58;
    taskbar::tray_update();
    const std::string demo = text(taskbar::FIELD_BATTERY);
    taskbar::config().tray_demo = 0;
    taskbar::tray_update();
    const std::string real = text(taskbar::FIELD_BATTERY);
    // If glyphs were available the prefix wouldn't be expected, and the two comparisons below
    // would mean nothing.
    ASSERT_FALSE(glyphs);
    EXPECT_EQ("Battery 57%", demo);
    EXPECT_EQ("Battery 80%", real);
}

class TrayCatalogue : public TrayFields {
  protected:
    // The file is removed before init() so that nothing is loaded again, and the base class cleans
    // up last.
    void TearDown() override {
        // The catalogue as a new process has it: English, no keys.
        i18n::load_language("en");
        root_.remove("/usr/share/locale/en/messages");
        i18n::init();
        TrayFields::TearDown();
    }
    // The text is a list of key=value lines, one translation to a line. Directories that already
    // exist are fine here.
    void catalogue(const std::string& code, const std::string& text) {
        std::filesystem::create_directories(root_.dir() + "/usr/share/locale/" + code);
        root_.put("/usr/share/locale/" + code + "/messages", text);
    }
};

TEST_F(TrayCatalogue, LanguageCode) {
    catalogue("en", "taskbar.start=Start\n");
    // A result above 0 confirms that the catalogue was loaded; otherwise the test would run on the
    // built-in texts.
    ASSERT_GT(i18n::init(), 0);
    taskbar::tray_update();
    EXPECT_EQ("", text(taskbar::FIELD_LANGUAGE)); // tray_language 0
    taskbar::config().tray_language = 1;
    // The code is shown in capitals and cut to two letters, so "fil" becomes "FI" and "x" stays a
    // single "X". Only "en" gets a catalogue here, so the field follows the chosen code rather
    // than a loaded file.
    for (auto [code, shown] : {std::pair{"pt", "PT"}, {"de", "DE"}, {"en", "EN"}, {"x", "X"}, {"fil", "FI"}}) {
        i18n::load_language(code);
        taskbar::tray_update();
        EXPECT_EQ(shown, text(taskbar::FIELD_LANGUAGE)) << code;
    }
}

// Translations longer than a field are cut at a character's end.
TEST_F(TrayCatalogue, LongTranslationsAreCut) {
    // The word is 32 bytes, and a field holds 31 and a NUL. Byte 31 would be the first half of the
    // two-byte letter, so the text must end after the 30 a's. The 31 b's of the battery word show
    // that plain letters fill the field.
    const std::string long_word = std::string(30, 'a') + "\xc3\xa9"; // the cut falls inside the last letter
    catalogue("en", "taskbar.no_network=" + long_word + "\ntaskbar.remote=" + long_word +
                        "\ntaskbar.battery=" + std::string(150, 'b') + "\ntaskbar.remote_toast=" +
                        std::string(180, 't') + "\n");
    ASSERT_GT(i18n::init(), 0);
    host::net::state().link = false;
    host::power::state().remote = true;
    taskbar::tray_update();
    EXPECT_EQ(std::string(30, 'a'), text(taskbar::FIELD_NETWORK));
    EXPECT_EQ(std::string(30, 'a'), text(taskbar::FIELD_REMOTE));
    const std::string battery = text(taskbar::FIELD_BATTERY);
    EXPECT_EQ(taskbar::have_glyphs() ? "80%" : std::string(31, 'b'), battery);
    const std::vector<host::notify::Entry> p = posted();
    ASSERT_EQ(1u, p.size());
    // The notice isn't bound by the field's length: all 180 characters arrive.
    EXPECT_EQ(std::string(180, 't'), p[0].text);
}

// remote_shown remembers that the notice was posted. It is cleared when the session ends, so the
// next session posts again while further updates of the same one don't.
TEST_F(TrayFields, RemoteNoticeOncePerSession) {
    host::power::State& p = host::power::state();
    taskbar::tray_update();
    EXPECT_EQ("", text(taskbar::FIELD_REMOTE));
    EXPECT_TRUE(posted().empty());
    p.remote = true;
    taskbar::tray_update();
    EXPECT_EQ("ORVEKA", text(taskbar::FIELD_REMOTE));
    std::vector<host::notify::Entry> got = posted();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(2, got[0].level);
    // Posted with its NUL, stored without it.
    EXPECT_EQ("ORVEKA is controlling this computer", got[0].text);
    char buf[64] = {};
    // 35 is the length of the text without its NUL.
    EXPECT_EQ(35, sys::notify_text(0, buf, sizeof buf));
    taskbar::tray_update();
    EXPECT_TRUE(posted().empty());
    p.remote = false;
    taskbar::tray_update();
    EXPECT_EQ("", text(taskbar::FIELD_REMOTE));
    EXPECT_EQ(0u, taskbar::tray_status().remote_shown);
    p.remote = true;
    taskbar::tray_update();
    EXPECT_EQ(1u, posted().size());
    // The count is read before the notice is posted: it shows at the next update.
    EXPECT_EQ("Meldg 1", text(taskbar::FIELD_NOTIFY));
    // This update reports a change although nothing happened since the last one, because only now
    // does the count include the second notice.
    EXPECT_TRUE(taskbar::tray_update());
    EXPECT_EQ("Meldg 2", text(taskbar::FIELD_NOTIFY));
}

// ---- Change hash -------------------------------------------------------------

TEST_F(TrayFields, HashChangesExactlyWithWhatIsShown) {
    // tray_update() returns whether the hash of the shown state differs from the one before. The
    // steps run on one another's state: muting leaves the volume text as it is and isn't reported,
    // and a second counts only once clock_seconds is on.
    host::power::State& p = host::power::state();
    host::audio::State& a = host::audio::state();
    host::net::State& n = host::net::state();
    EXPECT_TRUE(taskbar::tray_update()); // the first update
    EXPECT_FALSE(taskbar::tray_update());
    struct Step {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*change)();
        bool reported;
    };
    // Lambdas without captures can use static variables, so the services are reached through
    // these. They are assigned separately to be set on each run of the test, not just the first.
    static host::power::State* pp;
    static host::audio::State* ap;
    static host::net::State* np;
    pp = &p;
    ap = &a;
    np = &n;
    const Step steps[] = {
        {"mute, text unchanged", [] { ap->muted = true; }, false},
        {"volume", [] { ap->volume = 51; }, true},
        {"the same volume again", [] { ap->volume = 51; }, false},
        {"battery level", [] { pp->level = 79; }, true},
        {"fallback mode", [] { np->fallback = 2; }, true},
        {"the clock's minute", [] { later(60); }, true},
        {"the clock's second, not shown", [] { later(1); }, false},
        {"seconds shown", [] { taskbar::config().clock_seconds = 1; }, true},
        {"network down", [] { np->link = false; }, true},
        {"a notification", [] { host::notify::post(0, "x"); }, true},
        {"external power", [] { pp->external = true; }, true},
        {"audio gone, no volume text", [] { ap->present = false; }, true},
        {"mute while no audio", [] { ap->muted = false; }, false},
        {"battery gone, hidden", [] { pp->battery = false; }, true},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(s.reported, taskbar::tray_update()) << s.what;
        EXPECT_FALSE(taskbar::tray_update()) << s.what << ": nothing changed since";
    }
}

} // namespace
