// The calendar's date helpers against the standard library's calendar,
// its grid and its placement against the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "bar_fixture.h"
#include "host/clock.h"
#include "taskbar/popups/calpop.h"

namespace {

namespace chr = std::chrono;

// Starts one year below YEAR_MIN because the January grid of the first year still shows days of
// the December before it, so the helpers must hold there too.
TEST(Calpop, DateHelpersAgreeWithTheStandardCalendarEveryMonth) {
    for (unsigned y = calpop::YEAR_MIN - 1; y <= calpop::YEAR_MAX; ++y) {
        EXPECT_EQ(chr::year(int(y)).is_leap(), calpop::is_leap_year(y)) << y;
        for (unsigned m = 1; m <= 12; ++m) {
            const chr::year_month_day_last last{chr::year(int(y)), chr::month_day_last{chr::month(m)}};
            ASSERT_EQ(unsigned(last.day()), calpop::days_in_month(y, m)) << y << "-" << m;
            // The first and last day catch a wrong month offset or length; the ASSERTs stop at the
            // first mismatch instead of repeating it for centuries.
            for (unsigned d : {1u, 15u, unsigned(last.day())}) {
                const chr::weekday w{chr::sys_days{chr::year(int(y)) / chr::month(m) / chr::day(d)}};
                // iso_encoding counts Monday as 1 to Sunday as 7, while weekday counts from Monday
                // as 0 to Sunday as 6.
                ASSERT_EQ(w.iso_encoding() - 1, calpop::weekday(y, m, d)) << y << "-" << m << "-" << d;
            }
        }
    }
}

// Year, month and day are each put out of range in turn. 0 is also the answer for a real Monday,
// so callers can't tell a bad date by the result.
TEST(Calpop, BadDatesGiveMonday) {
    EXPECT_EQ(0u, calpop::weekday(0, 1, 1));
    EXPECT_EQ(0u, calpop::weekday(2026, 0, 1));
    EXPECT_EQ(0u, calpop::weekday(2026, 13, 1));
    EXPECT_EQ(0u, calpop::weekday(2026, 1, 0));
}

// Cells run from 0 in weeks that start on Monday, so the 1st stands at the cell of its own
// weekday. 1 March 2026 is a Sunday, weekday 6: cell 6 is the 1st, cell 0 is six days earlier, 23
// February, and cell 37 is 1 April. The February rows cover leap years and 2100, which is not one.
TEST(Calpop, GridSpillsIntoTheNeighbouringMonths) {
    struct Case {
        unsigned y, m, cell;
        calpop::Date want;
    };
    const Case cases[] = {
        {2026, 3, 0, {2026, 2, 23}},  {2026, 3, 5, {2026, 2, 28}},  {2026, 3, 6, {2026, 3, 1}},
        {2026, 3, 36, {2026, 3, 31}}, {2026, 3, 37, {2026, 4, 1}},  {2026, 3, 41, {2026, 4, 5}},
        {2024, 2, 3, {2024, 2, 1}},   {2024, 2, 31, {2024, 2, 29}}, {2024, 2, 32, {2024, 3, 1}},
        {2100, 2, 27, {2100, 2, 28}}, {2100, 2, 28, {2100, 3, 1}},  {2000, 2, 29, {2000, 2, 29}},
        {2000, 2, 30, {2000, 3, 1}},  {2027, 1, 0, {2026, 12, 28}}, {2026, 12, 41, {2027, 1, 10}},
    };
    for (const Case& c : cases) {
        const calpop::Date d = calpop::cell_date_of(c.y, c.m, c.cell);
        EXPECT_EQ(c.want.y, d.y) << c.y << "-" << c.m << " cell " << c.cell;
        EXPECT_EQ(c.want.m, d.m) << c.y << "-" << c.m << " cell " << c.cell;
        EXPECT_EQ(c.want.d, d.d) << c.y << "-" << c.m << " cell " << c.cell;
    }
}

TEST(Calpop, PickFieldCutsAListAtItsBars) {
    char buf[64];
    EXPECT_TRUE(calpop::pick_field("Jan|Feb|Mar", 1, buf));
    EXPECT_STREQ("Feb", buf);
    EXPECT_TRUE(calpop::pick_field("Jan|Feb|Mar", 2, buf));
    EXPECT_STREQ("Mar", buf);
    // An index past the last field and an empty field both count as not found, while a text
    // without bars is a list of one field.
    EXPECT_FALSE(calpop::pick_field("Jan|Feb|Mar", 3, buf));
    EXPECT_FALSE(calpop::pick_field("Jan||Mar", 1, buf));
    EXPECT_TRUE(calpop::pick_field("cal.months", 0, buf));
    EXPECT_STREQ("cal.months", buf);
    const std::string longer(80, 'x');
    EXPECT_TRUE(calpop::pick_field(longer.c_str(), 0, buf));
    // A field is cut to 46 bytes, well inside the 64-byte buffer.
    EXPECT_EQ(46u, std::string(buf).size());
    // A character that does not fit whole stays out.
    const std::string wide = std::string(45, 'x') + "\xC3\xA9|next";
    // 45 bytes and a two-byte character make 47, one too many, so the whole character is dropped
    // rather than split.
    EXPECT_TRUE(calpop::pick_field(wide.c_str(), 0, buf));
    EXPECT_EQ(std::string(45, 'x'), buf);
    // 44 bytes and the same character make exactly 46, so nothing is cut.
    const std::string fits = std::string(44, 'x') + "\xC3\xA9";
    EXPECT_TRUE(calpop::pick_field(fits.c_str(), 0, buf));
    EXPECT_EQ(fits, buf);
}

// The popup on a bottom bar of a 1920 x 1080 screen, opened at a clock
// field by the screen's lower right corner.
class Calendar : public bartest::Bar {
  protected:
    static constexpr calpop::i64 AX = 1800, AY = 1042, AW = 100, AH = 36;

    void SetUp() override {
        Bar::SetUp();
        ASSERT_TRUE(open_bar());
        ASSERT_TRUE(calpop::init());
    }
    void TearDown() override {
        // Lets the button go even when a test stopped between its press and its release.
        host::wserver::release(0, 0, 1);
        Bar::TearDown();
    }
    // The clock is set first because the popup opens on the current month. The popup must be shut
    // beforehand, as toggle would otherwise close it. A failed ASSERT here leaves only this
    // helper, not the calling test.
    static void open_on(int y, int m, int d) {
        host::clock::set_wall_civil({y, m, d, 12, 0, 0, 0});
        calpop::toggle(AX, AY, AW, AH);
        ASSERT_TRUE(calpop::is_open());
    }
    static void expect_shown(unsigned y, unsigned m) {
        EXPECT_EQ(y, calpop::shown().y);
        EXPECT_EQ(m, calpop::shown().m);
    }
    // A few turns of the popup; true when one of them shut it.
    static bool polls_shut_it() {
        // Four turns of 10 ms each; false means that the popup stayed open through all of them.
        for (int i = 0; i < 4; ++i) {
            host::clock::advance_ns(10'000'000);
            calpop::poll();
            if (!calpop::is_open()) return true;
        }
        return false;
    }
};

// At either limit a click is still taken, but the grid stays and a spill cell beyond the limit
// picks nothing.
TEST_F(Calendar, ArrowsAndSpillCellsStopAtTheYearLimits) {
    struct Case {
        int y, m;
        calpop::u64 key;
        unsigned want_y, want_m;
    };
    const Case cases[] = {
        {1972, 1, calpop::KEY_PREV, 1971, 12},
        {1971, 1, calpop::KEY_PREV, 1971, 1},
        {2998, 12, calpop::KEY_NEXT, 2999, 1},
        {2999, 12, calpop::KEY_NEXT, 2999, 12},
        {1971, 1, calpop::KEY_CELL, 1971, 1},                       // 28 December 1970
        {2999, 12, calpop::KEY_CELL + calpop::CELLS - 1, 2999, 12}, // 10 January 3000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + " key " + std::to_string(c.key));
        open_on(c.y, c.m, 10);
        EXPECT_TRUE(calpop::on_click(c.key));
        expect_shown(c.want_y, c.want_m);
        // Year 0 stands for no picked day.
        EXPECT_EQ(0u, calpop::picked().y);
        // Shut here so that the toggle in the next case opens the popup again.
        calpop::shut_toggle();
    }
}

// With 1 March in cell 6, cell 24 is day 24 - 6 + 1 = 19, and cell 38 is day 33, which is 2 April.
TEST_F(Calendar, PicksRingADayAndSpillCellsMoveTheGrid) {
    testing::internal::CaptureStdout();
    open_on(2026, 3, 14);
    EXPECT_TRUE(calpop::on_click(calpop::KEY_CELL + 24)); // 19 March: the grid stays
    expect_shown(2026, 3);
    EXPECT_EQ(19u, calpop::picked().d);
    EXPECT_TRUE(calpop::on_click(calpop::KEY_CELL + 38)); // 2 April, in the spill cells
    expect_shown(2026, 4);
    EXPECT_EQ(4u, calpop::picked().m);
    EXPECT_EQ(2u, calpop::picked().d);
    EXPECT_TRUE(calpop::on_click(calpop::KEY_NEXT));
    EXPECT_TRUE(calpop::on_click(calpop::KEY_TODAY));
    expect_shown(2026, 3);
    EXPECT_EQ(14u, calpop::picked().d);
    // The heading is no button, so its click is not taken.
    EXPECT_FALSE(calpop::on_click(calpop::KEY_HEAD));
    EXPECT_TRUE(calpop::is_open()); // a pick does not close it
    calpop::shut_toggle();
    open_on(2026, 3, 14);
    EXPECT_EQ(0u, calpop::picked().y); // forgotten at every open
    const std::string out = testing::internal::GetCapturedStdout();
    std::string seen;
    std::istringstream in(out);
    // Keeps the pick and month lines and drops their eight-character prefix.
    for (std::string l; std::getline(in, l);)
        if (l.rfind("calpop: pick ", 0) == 0 || l.rfind("calpop: month ", 0) == 0) seen += l.substr(8) + "\n";
    // Opening logs the month, and so does each move of the grid; a pick that leaves the shown
    // month logs its day first. The last line comes from the second opening.
    EXPECT_EQ("month 2026-3\npick 2026-3-19\npick 2026-4-2\nmonth 2026-4\nmonth 2026-5\n"
              "pick 2026-3-14\nmonth 2026-3\nmonth 2026-3\n",
              seen);
}

TEST_F(Calendar, ClosesOnToggleEscapeAndAFreshPressOutsideItAndItsClock) {
    testing::internal::CaptureStdout();
    // The press that opened it is still held: it stays open.
    host::wserver::press(int(AX + 10), int(AY + 10), 1);
    open_on(2026, 3, 14);
    EXPECT_FALSE(polls_shut_it());
    host::wserver::release(int(AX + 10), int(AY + 10), 1);
    EXPECT_FALSE(polls_shut_it());
    // A fresh press on the clock is the clock's: the bar toggles it.
    host::wserver::press(int(AX + 10), int(AY + 10), 1);
    EXPECT_FALSE(polls_shut_it());
    host::wserver::release(int(AX + 10), int(AY + 10), 1);
    // Had the press already shut the popup, this toggle would open it again and the next check
    // would fail.
    calpop::toggle(AX, AY, AW, AH);
    EXPECT_FALSE(calpop::is_open());
    // A fresh press elsewhere shuts it.
    open_on(2026, 3, 14);
    host::wserver::press(100, 100, 1);
    EXPECT_TRUE(polls_shut_it());
    // Released before the next opening, so that the Escape case starts with no button held.
    host::wserver::release(100, 100, 1);
    // Escape, with no click before it.
    open_on(2026, 3, 14);
    host::wserver::key_bytes("\x1b");
    EXPECT_TRUE(polls_shut_it());
    // Each way of closing logs a reason of its own, which shows that the popup shut for the
    // expected cause.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("calpop: shut toggle\n")) << out;
    EXPECT_NE(std::string::npos, out.find("calpop: shut outside\n")) << out;
    EXPECT_NE(std::string::npos, out.find("calpop: shut esc\n")) << out;
}

} // namespace
