/*
 * Checks the screen layer against a simulated host: tests set sizes, scales, monitors and pointer
 * state there, or make one system call answer wrongly, then read the result back through screen.
 * The central subject is the strip, a pixel block of at most 1 MiB that covers part of the
 * screen's rows from an origin row down. init() makes it, requery() refits it to a changed size,
 * and present_rect() sends parts of it to a window. Before init() there is no strip, and sizes
 * read as 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/gateway.h"
#include "host/screen.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/screen.h"

namespace {

// One screen size and what init() must make of it; rows is 0 where ok is false, since a refused
// size leaves no strip.
struct StripCase {
    int w, h;
    bool ok;
    std::int64_t rows;
};

// googletest finds this by argument-dependent lookup, so it must stay in StripCase's namespace;
// without it a failure prints the raw bytes of the struct.
void PrintTo(const StripCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h;
}

class StripSize : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripSize, RowsFromWidthAndHeightWithinOneMiB) {
    const StripCase c = GetParam();
    host::screen::set_size(c.w, c.h);
    ASSERT_EQ(c.ok, screen::init(false));
    if (!c.ok) {
        EXPECT_FALSE(screen::initialised());
        EXPECT_EQ(nullptr, screen::strip_pixels());
        EXPECT_EQ(0, screen::strip_rows());
        return;
    }
    EXPECT_EQ(c.rows, screen::strip_rows());
    // The stride counts pixels, not bytes; the factor 4 in the next check turns pixels into bytes.
    EXPECT_EQ(c.w, screen::strip_stride());
    EXPECT_EQ(c.w * c.rows * 4, screen::strip_capacity());
    EXPECT_LE(screen::strip_capacity(), 1048576);
    EXPECT_EQ(0, screen::strip_origin_row());
    // The whole block is writable memory.
    screen::strip_pixels()[c.w * c.rows - 1] = 0x123456;
}

// Rows are the smaller of the height and 1048576 / (width * 4), rounded down: 1920 wide gives
// 1048576 / 7680 = 136, while 1920x100 stops at its height. 8193 is refused for its width, not for
// lack of room, since 31 rows of it would fit.
INSTANTIATE_TEST_SUITE_P(Screens, StripSize,
                         ::testing::Values(StripCase{1920, 1080, true, 136}, StripCase{3840, 2160, true, 68},
                                           StripCase{8192, 4000, true, 32}, StripCase{8193, 1000, false, 0},
                                           StripCase{1920, 100, true, 100}, StripCase{1, 1, true, 1}),
                         [](const ::testing::TestParamInfo<StripCase>& i) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite, hence the "x" and no two cases of the same
                             // size.
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

TEST(Screen, InitFailsOnBadAnswersAndChangesNothing) {
    host::gateway::inject(1805, -5, 1, 0, 1); // width fails once
    EXPECT_FALSE(screen::init(false));
    // The width is answered properly this time, so the zero stride below shows that half an answer
    // is not stored.
    host::gateway::inject(1805, 0, 1, 1, 1); // height 0 once
    EXPECT_FALSE(screen::init(false));
    EXPECT_EQ(0, screen::strip_stride());
    lx::fail_next(lx::Op::Mmap, lx::E_NOMEM);
    EXPECT_FALSE(screen::init(false));
    EXPECT_EQ(nullptr, screen::strip_pixels());
    // Each failure above was set for one call, so this init() gets good answers and must succeed:
    // a failed one may be tried again.
    EXPECT_TRUE(screen::init(false));
}

TEST(Screen, SecondInitKeepsServicesOn) {
    ASSERT_TRUE(screen::init(false));
    // A repeated init() reports success but ignores its argument; the first call decides whether
    // services are off.
    EXPECT_TRUE(screen::init(true));
    EXPECT_FALSE(screen::services_off());
}

TEST(Screen, ServicesOffWhenAskedFirst) {
    ASSERT_TRUE(screen::init(true));
    EXPECT_TRUE(screen::services_off());
}

TEST(Screen, UiScaleAskedOnceAndBadAnswersGiveOne) {
    host::screen::set_ui_scale(3);
    // The host would answer 3, so the 1 below can come only from refusing the 5.
    host::gateway::inject(1805, 5, 1, 6, 1);
    EXPECT_EQ(1, screen::ui_scale());
    host::screen::set_ui_scale(2);
    EXPECT_EQ(1, screen::ui_scale()); // cached for the life of the process
    EXPECT_EQ(15, screen::ui_font_px());
    EXPECT_EQ(16, screen::icon_size_px());
}

TEST(Screen, UiScaleErrorGivesOneAndGoodScaleMultiplies) {
    host::screen::set_ui_scale(3);
    EXPECT_EQ(3, screen::ui_scale());
    // The base sizes are 15 and 16 pixels, multiplied by the scale: 15 * 3 = 45 and 16 * 3 = 48.
    EXPECT_EQ(45, screen::ui_font_px());
    EXPECT_EQ(48, screen::icon_px());
}

TEST(Screen, UiScaleErrorGivesOne) {
    host::gateway::inject(1805, -22, 1, 6, 1);
    EXPECT_EQ(1, screen::ui_scale());
}

TEST(Screen, SizeBeforeInitIsStoredAndAfterInitFollowsTheSystem) {
    EXPECT_EQ(0, screen::width()); // nothing asked before init
    ASSERT_TRUE(screen::init(false));
    EXPECT_EQ(1920, screen::width());
    host::screen::set_size(1280, 1024);
    // No requery() is called here: asking for the height is enough to pick up the new size, and
    // the strip's stride has followed by the next line.
    EXPECT_EQ(1024, screen::height());
    EXPECT_EQ(1280, screen::strip_stride());
}

TEST(Screen, WiderScreenGetsANewBlockAndKeepsTheOld) {
    host::screen::set_size(1920, 100);
    ASSERT_TRUE(screen::init(false));
    std::uint32_t* old = screen::strip_pixels();
    EXPECT_EQ(1920 * 100 * 4, screen::strip_capacity());
    // Moved off 0 so that the check after the resize can tell that a new block starts again at row
    // 0.
    screen::set_strip_origin_row(40);
    host::screen::set_size(2560, 1440);
    EXPECT_EQ(1, screen::requery());
    EXPECT_EQ(0, screen::requery()); // unchanged
    EXPECT_NE(old, screen::strip_pixels());
    // The grown block is the full 1 MiB although 102 rows of 2560 need 1044480 bytes. The spare
    // room matters below: 327 rows of 800 take 1046400 bytes and still fit.
    EXPECT_EQ(1048576, screen::strip_capacity());
    EXPECT_EQ(102, screen::strip_rows());
    EXPECT_EQ(2560, screen::strip_stride());
    EXPECT_EQ(0, screen::strip_origin_row());
    old[1920 * 100 - 1] = 1; // views over the old block stay valid
    // A narrower screen fits the block it has.
    std::uint32_t* big = screen::strip_pixels();
    host::screen::set_size(800, 600);
    EXPECT_EQ(1, screen::requery());
    EXPECT_EQ(big, screen::strip_pixels());
    EXPECT_EQ(327, screen::strip_rows());
}

TEST(Screen, FailedResizeKeepsTheStripButTakesTheSize) {
    host::screen::set_size(1920, 100);
    ASSERT_TRUE(screen::init(false));
    std::uint32_t* old = screen::strip_pixels();
    host::screen::set_size(1920, 1080);
    lx::fail_next(lx::Op::Mmap, lx::E_NOMEM);
    // The answer 1 means the size changed, not that the strip grew. 136 rows need a larger block
    // than the 100-row one, and that mapping fails, so height and strip rows now disagree: drawing
    // must go by strip_rows().
    EXPECT_EQ(1, screen::requery());
    EXPECT_EQ(old, screen::strip_pixels());
    EXPECT_EQ(100, screen::strip_rows());
    EXPECT_EQ(1080, screen::height());
}

TEST(Screen, RequeryIgnoresErrorsAndZero) {
    ASSERT_TRUE(screen::init(false));
    host::gateway::inject(1805, -5, 1, 0, 1);
    EXPECT_EQ(0, screen::requery());
    host::gateway::inject(1805, 0, 1, 1, 1);
    EXPECT_EQ(0, screen::requery());
    EXPECT_EQ(1920, screen::strip_stride());
}

TEST(Screen, WorkingScreenOverride) {
    ASSERT_TRUE(screen::init(false));
    // An override counts only when its width and height are both above 0; with either at 0 the
    // system's size is used, as the last call here shows for the height.
    screen::set_override(1920, 0, 0, 1080);
    EXPECT_EQ(1920, screen::effective_width());
    screen::set_override(1920, 10, 1280, 1024);
    EXPECT_EQ(1280, screen::effective_width());
    EXPECT_EQ(1024, screen::effective_height());
    EXPECT_EQ(1920, screen::override_x());
    EXPECT_EQ(10, screen::override_y());
    screen::set_override(0, 0, 1280, 0);
    EXPECT_EQ(1080, screen::effective_height());
}

TEST(Screen, Monitors) {
    EXPECT_EQ(1, screen::monitor_count()); // the default monitor
    EXPECT_TRUE(screen::monitor_connected(0));
    EXPECT_EQ(1920, screen::monitor_field(0, 2));
    // Unlike the count and the connected state, a field passes the system's error on, so callers
    // must expect negative values.
    EXPECT_EQ(-22, screen::monitor_field(1, 0));
    EXPECT_FALSE(screen::monitor_connected(1));
    host::gateway::inject(1805, 2, 1, 8, 1); // an answer other than 1
    EXPECT_FALSE(screen::monitor_connected(0));
    host::gateway::inject(1805, 0, 1, 7, 1);
    EXPECT_EQ(1, screen::monitor_count());
    host::gateway::inject(1805, -5, 1, 7, 1);
    EXPECT_EQ(1, screen::monitor_count());
    // The first monitor added takes the place of the default one, which is why two additions give
    // a count of 2 and not 3.
    ASSERT_TRUE(host::screen::add_monitor(0, 0, 1920, 1080));
    ASSERT_TRUE(host::screen::add_monitor(1920, 0, 1280, 1024));
    EXPECT_EQ(2, screen::monitor_count());
    EXPECT_EQ(1920, screen::monitor_field(1, 0));
    EXPECT_EQ(1024, screen::monitor_field(1, 3));
    host::screen::set_monitor_connected(1, false);
    EXPECT_FALSE(screen::monitor_connected(1));
    screen::monitor_activate(1);
    EXPECT_EQ(1, host::screen::active_monitor());
}

TEST(Screen, PointerAndCursor) {
    host::screen::set_pointer(300, 40);
    host::screen::set_pointer_buttons(1);
    EXPECT_EQ(300, screen::pointer_x());
    EXPECT_EQ(40, screen::pointer_y());
    EXPECT_EQ(1, screen::pointer_buttons());
    EXPECT_EQ(-1, host::screen::cursor_shape());
    screen::cursor_set(screen::CURSOR_HAND);
    EXPECT_EQ(2, host::screen::cursor_shape());
    EXPECT_FALSE(screen::cursor_locked());
    screen::cursor_lock();
    EXPECT_TRUE(screen::cursor_locked());
}

// The blit calls present_rect sent, from the call log.
std::vector<host::gateway::LoggedCall> blits() {
    // Entries are copied out, so a result held by a test does not change as later calls are
    // logged.
    std::vector<host::gateway::LoggedCall> v;
    for (std::size_t i = 0; i < host::gateway::log_size(); ++i)
        if (host::gateway::log_at(i)->number == 1800) v.push_back(*host::gateway::log_at(i));
    return v;
}

TEST(Screen, PresentRectCutsToTheStripsRowsAndWidth) {
    ASSERT_TRUE(screen::init(false));
    ASSERT_EQ(136, screen::strip_rows());
    host::gateway::log_enable(true);
    screen::set_strip_origin_row(100);
    // The strip covers screen rows 100 to 235, so 20 rows from 230 are cut to 6. Position and size
    // are each packed as high and low 16 bits, and the pixel address starts at strip row 230 - 100
    // = 130, column 10.
    std::int64_t r = screen::present_rect(0x4242, 10, 230, 50, 20);
    auto v = blits();
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(r, v[0].result);
    EXPECT_EQ(0x4242u, v[0].a[0]);
    EXPECT_EQ(10u << 16 | 230u, v[0].a[1]);
    EXPECT_EQ(50u << 16 | 6u, v[0].a[2]); // rows 230..235 are the strip's last
    EXPECT_EQ(kcall::ptr(screen::strip_pixels() + 130 * 1920 + 10), v[0].a[3]);
    EXPECT_EQ(1920u, v[0].a[4]);

    // Rows 100 to 108 of this rectangle lie in the strip, yet it is refused whole: a start above
    // the origin is not cut to fit.
    EXPECT_EQ(0, screen::present_rect(0x4242, 0, 99, 10, 10));  // above the origin
    EXPECT_EQ(0, screen::present_rect(0x4242, 0, 236, 10, 10)); // past the rows
    EXPECT_EQ(0, screen::present_rect(0x4242, 0, 120, 0, 10));
    EXPECT_EQ(0, screen::present_rect(0x4242, 1920, 120, 10, 10)); // past the width
    EXPECT_EQ(1u, blits().size());

    // Never reads past the strip's right edge.
    screen::present_rect(0x4242, 1900, 100, 100, 1);
    v = blits();
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ(1900u << 16 | 100u, v[1].a[1]);
    // 1920 - 1900 leaves 20 columns of the 100 asked for.
    EXPECT_EQ(20u << 16 | 1u, v[1].a[2]);
}

TEST(Screen, PresentRectWithoutStripSendsNothing) {
    host::gateway::log_enable(true);
    EXPECT_EQ(0, screen::present_rect(0x4242, 0, 0, 10, 10));
    EXPECT_EQ(0u, host::gateway::log_count(1800));
}

} // namespace
