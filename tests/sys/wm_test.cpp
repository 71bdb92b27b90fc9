/*
 * Checks the window calls from both ends: the raw argument words, read back from the gateway's
 * call log, and the state the host window server holds afterwards. The decoration tests publish
 * colours and metrics from a source of functions, first a fake one whose numbers show where each
 * value came from, then the system theme. The log, the fake's values, the installed source and the
 * theme state are all global. A test therefore sets what it needs before it publishes, and clears
 * the log between two publishes whose calls it wants to tell apart.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/temp_root.h"
#include "host/gateway.h"
#include "host/wserver.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"
#include "sys/wm.h"

namespace {

using host::gateway::LoggedCall;

// Copies the logged calls with this number, in the order they were made, so a test can go on using
// them after the log is cleared.
std::vector<LoggedCall> calls(std::uint64_t number) {
    std::vector<LoggedCall> v;
    for (std::size_t i = 0; i < host::gateway::log_size(); ++i)
        if (host::gateway::log_at(i)->number == number) v.push_back(*host::gateway::log_at(i));
    return v;
}

// pack puts its first value in the high 16 bits and its second in the low 16, while pack32 puts
// the first in the low 32 bits and the second in the high 32. Swapping the two helpers would
// therefore also swap the coordinates.
TEST(Wm, PackingMasksEachHalf) {
    struct Case {
        std::int64_t a, b;
        std::uint64_t packed;
    } cases[] = {
        {3, 4, 3u << 16 | 4u},
        {-1, 5, 0xFFFF0005u},            // a negative x stays in its half
        {5, -1, 0x0005FFFFu},            // and a negative y in its
        {0x12345, 0x10002, 0x23450002u}, // oversized values are cut, not spilled
        {65535, 65535, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.packed, wm::pack(c.a, c.b)) << c.a << "," << c.b;
        // The largest word, 0xFFFFFFFF, has to stay a positive 64-bit number. Sign-extended from
        // 32 bits it would be -1 and could be taken for an error code.
        EXPECT_FALSE(kcall::is_error(std::int64_t(wm::pack(c.a, c.b))));
    }
    EXPECT_EQ(0x00000005FFFFFFFFu, wm::pack32(-1, 5));
    EXPECT_EQ(10u | 20ull << 32, wm::pack32(10, 20));
    // Only the low 32 bits of each value survive: 0x300000002 leaves 2 in the low half and
    // 0x500000001 leaves 1 in the high half.
    EXPECT_EQ(0x0000000100000002u, wm::pack32(0x300000002ll, 0x500000001ll));
}

// Only the logged words matter here, so the results of the three calls are ignored. The geometry
// call takes pack32 words, while the commit and the move take pack words.
TEST(Wm, WrappersSendThePackedWords) {
    host::gateway::log_enable(true);
    wm::surface_commit(0x1001, 3, 4, 100, 50);
    wm::set_geometry(0x50001, -1, 5, 10, 20);
    wm::move(0x1001, -2, 7);
    auto c = calls(2141);
    ASSERT_EQ(1u, c.size());
    EXPECT_EQ(3u << 16 | 4u, c[0].a[1]);
    EXPECT_EQ(100u << 16 | 50u, c[0].a[2]);
    c = calls(2127);
    ASSERT_EQ(1u, c.size());
    EXPECT_EQ(0x50001u, c[0].a[0]);
    EXPECT_EQ(0x00000005FFFFFFFFu, c[0].a[1]);
    EXPECT_EQ(10u | 20ull << 32, c[0].a[2]);
    c = calls(2106);
    ASSERT_EQ(1u, c.size());
    // -2 is cut to 0xFFFE in the high half, and 7 fills the low half without a borrow from the
    // negative x.
    EXPECT_EQ(0xFFFE0007u, c[0].a[1]);
}

TEST(Wm, EdgeNamesAndParsing) {
    const char* names[] = {"bottom", "top", "left", "right"};
    for (std::uint64_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(names[i], wm::edge_name(i));
        EXPECT_EQ(i, wm::edge_parse(names[i]));
    }
    // 4 is one past the last edge and doubles as the parser's answer for no match, so its name is
    // the empty string, which parses back to 4.
    EXPECT_STREQ("", wm::edge_name(4));
    EXPECT_STREQ("", wm::edge_name(~0ull));
    // The match is on the whole string and on case: a prefix, a longer word or a stray space is no
    // edge.
    for (const char* bad : {"Left", "LEFT", "lef", "leftx", "left ", "", " left"})
        EXPECT_EQ(4u, wm::edge_parse(bad)) << '"' << bad << '"';
    EXPECT_EQ(4u, wm::edge_parse(nullptr));
}

TEST(Wm, StrutReservedOnlyAfterSuccess) {
    // The second argument carries the size, 100 by 40, packed as wm::pack does it.
    std::uint64_t win = std::uint64_t(kcall::call(2100, 0, 100u << 16 | 40u, 0, 0, 0));
    ASSERT_FALSE(kcall::is_error(std::int64_t(win)));
    EXPECT_FALSE(wm::strut_reserved());
    // The refused call has to come before the good one. Once the flag is true, a refusal that
    // wrongly set it could not be noticed.
    EXPECT_TRUE(kcall::is_error(wm::set_strut(win, 7, 40))); // no such edge
    EXPECT_FALSE(wm::strut_reserved());
    EXPECT_EQ(0, wm::set_strut(win, wm::EDGE_BOTTOM, 40));
    EXPECT_TRUE(wm::strut_reserved());
}

// A bare window as the bar's drag outline makes one: no buffer, one colour,
// frameless on the top layer, hidden until shown; gone when destroyed.
TEST(Wm, BareWindowFilledShownAndDestroyed) {
    host::gateway::log_enable(true);
    std::int64_t id = wm::sys_window_create(40, 1000, 300, 3, "preview", 0, 0);
    ASSERT_FALSE(kcall::is_error(id));
    ASSERT_NE(0, id);
    const std::uint64_t win = std::uint64_t(id);
    EXPECT_EQ(0, wm::set_attr(win, wm::ATTR_FRAME, 0));
    EXPECT_EQ(0, wm::set_attr(win, wm::ATTR_LAYER, wm::LAYER_TOP));
    EXPECT_EQ(0, wm::set_attr(win, wm::ATTR_HIDDEN, 1));
    // The fill is made while the window is still hidden, and the pixels are read after the show,
    // so the colour has to outlast the change.
    EXPECT_EQ(0, wm::sys_window_fill(win, 300, 3, 0x3399FF));
    EXPECT_TRUE(host::wserver::info(win).hidden);
    EXPECT_EQ(0, wm::sys_window_show(win));
    host::wserver::Info i = host::wserver::info(win);
    EXPECT_FALSE(i.hidden);
    EXPECT_FALSE(i.frame);
    EXPECT_EQ(40, i.x);
    EXPECT_EQ(1000, i.y);
    // The samples include the last column, 299, and the last row, 2, so a fill one pixel short in
    // either direction is noticed.
    for (int x : {0, 150, 299})
        for (int y : {0, 2})
            EXPECT_EQ(0x3399FFu, host::wserver::pixel(win, x, y)) << x << "," << y;
    // The log is read before the window is destroyed, because the fill tried afterwards could be
    // logged too and spoil the count of one.
    auto fill = calls(kabi::SYS_WINDOW_FILL);
    ASSERT_EQ(1u, fill.size());
    EXPECT_EQ(0u, fill[0].a[1]);
    EXPECT_EQ(300u << 16 | 3u, fill[0].a[2]);
    EXPECT_EQ(0u, fill[0].a[4]);
    // A window that is gone: the server's error, passed through.
    EXPECT_EQ(0, wm::sys_window_destroy(win));
    EXPECT_TRUE(kcall::is_error(wm::sys_window_fill(win, 300, 3, 0)));
    EXPECT_TRUE(kcall::is_error(wm::sys_window_show(win)));
}
// The count includes the dot entries and the descriptor opendir itself holds. That surplus is the
// same on each call, so only the difference between two counts means anything.
int open_fds() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d))
        ++n;
    closedir(d);
    return n;
}

// Makes each of the three steps behind a buffer fail in turn: creating the memory file, sizing it
// and mapping it. In the last two cases a descriptor is already open and has to be closed again on
// the way out.
TEST(Wm, SurfaceBufferFailuresLeaveNothingOpen) {
    EXPECT_EQ(0u, wm::surface_buffer_new(0));
    int before = open_fds();
    lx::fail_next(lx::Op::Memfd, lx::E_NOMEM);
    EXPECT_EQ(0u, wm::surface_buffer_new(4096));
    lx::fail_next(lx::Op::Ftruncate, lx::E_NOSPC);
    EXPECT_EQ(0u, wm::surface_buffer_new(4096));
    lx::fail_next(lx::Op::Mmap, lx::E_NOMEM);
    EXPECT_EQ(0u, wm::surface_buffer_new(4096));
    EXPECT_EQ(before, open_fds());
    // A failed attempt leaves -1 here, so a caller can't pick up a descriptor that belongs to no
    // buffer.
    EXPECT_EQ(-1, wm::last_buffer_fd());

    std::uint64_t p = wm::surface_buffer_new(4096);
    ASSERT_NE(0u, p);
    EXPECT_EQ(before + 1, open_fds()); // the caller closes it after handing it over
    // 4096 bytes hold 1024 words of four bytes, so index 1023 writes the last one and shows that
    // the mapping is writable to its end.
    reinterpret_cast<std::uint32_t*>(p)[1023] = 7;
    EXPECT_GE(wm::last_buffer_fd(), 0);
    // The descriptor and the mapping are released separately, since closing a file does not unmap
    // it.
    lx::close(int(wm::last_buffer_fd()));
    lx::munmap(reinterpret_cast<void*>(p), 4096);
}

TEST(Wm, WindowEntryReadersStopAtTheError) {
    wm::WindowListEntry e{};
    // Index 0 is already past the end, which holds only while the server has no windows.
    EXPECT_TRUE(kcall::is_error(wm::window_entry(0, &e)));    // empty list
    EXPECT_EQ(-22, kcall::call(2110, 0, kcall::ptr(&e), 64)); // short record
}

// A theme stand-in for the decoration values.
struct FakeTheme {
    static inline std::int64_t metrics[36];
    static inline bool shadows = true;
    static inline int mode = 0;
    static inline std::int64_t lift = 0, blur = 0, blur_tint = 0, blur_noise = 0;
    static std::uint32_t colour(const char* slot) {
        // A distinct colour per slot name: its length and first letters.
        return std::uint32_t(std::strlen(slot)) << 16 | std::uint32_t(std::uint8_t(slot[0])) << 8 |
               std::uint8_t(slot[1]);
    }
    // An index outside the table reads as 0 instead of running past the array.
    static std::int64_t metric(int i) { return i >= 0 && i < 36 ? metrics[i] : 0; }
    static std::uint32_t best_text(std::uint32_t bg) { return bg ^ 0xFFFFFF; }
    static bool shadows_on() { return shadows; }
    static int transparency() { return mode; }
    // A style number is stored as its value plus one, so 0 means the style sets nothing and 1
    // means it sets 0. Unknown names answer 0 and so count as unset.
    static std::int64_t style(const char* n) {
        std::string s = n;
        if (s == "lift") return lift;
        if (s == "blur") return blur;
        if (s == "blur_tint") return blur_tint;
        if (s == "blur_noise") return blur_noise;
        return 0;
    }
    // Resets every field before handing the functions over, because the static members keep what
    // an earlier test wrote. Metric i becomes 100 + i, so a published 121 can be traced to metric
    // 21.
    static void install() {
        shadows = true;
        mode = 0;
        lift = blur = blur_tint = blur_noise = 0;
        for (int i = 0; i < 36; ++i)
            metrics[i] = 100 + i;
        wm::set_deco_source({colour, metric, best_text, shadows_on, transparency, style});
    }
};

// Tests that publish from the fake source put the theme back as the source.
class FakeDeco : public ::testing::Test {
  protected:
    // Done in TearDown so that it also happens when an ASSERT ends the test early.
    void TearDown() override { wm::set_deco_source({}); }
};

// Reduces the logged calls to pairs of key and value, the first two arguments, in sending order.
std::vector<std::pair<std::uint64_t, std::uint64_t>> sent(std::uint64_t number) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> v;
    for (const auto& c : calls(number))
        v.push_back({c.a[0], c.a[1]});
    return v;
}

TEST_F(FakeDeco, DecoColoursInKeyOrderByTone) {
    FakeTheme::install();
    using C = FakeTheme;
    host::gateway::log_enable(true);
    FakeTheme::metrics[19] = 100; // tone
    // The result is the number of keys the server accepted, here all eleven.
    EXPECT_EQ(11, wm::publish_deco_colours());
    // The server holds what it was sent (an unset key reads -1).
    EXPECT_EQ(std::int64_t(C::colour("window-text")), host::wserver::deco_colour(9));
    EXPECT_EQ(std::int64_t(C::colour("input-bg")), host::wserver::deco_colour(10));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> want = {{0, C::colour("window-frame")},
                                                                 {1, C::colour("titlebar-off-bg")},
                                                                 {2, C::colour("titlebar-off-text")},
                                                                 {3, C::colour("accent")},
                                                                 {4, C::colour("titlebar-bg")},
                                                                 {5, C::colour("titlebar-text")},
                                                                 {6, C::colour("danger")},
                                                                 {7, C::colour("danger") ^ 0xFFFFFF},
                                                                 {8, C::colour("desktop-bottom")},
                                                                 {9, C::colour("window-text")},
                                                                 {10, C::colour("input-bg")}};
    EXPECT_EQ(want, sent(2114));
    // Without this the second list would hold both publishes, 22 entries, and the indexes below
    // would read the first one.
    host::gateway::log_clear();
    // A tone of 49 switches keys 0 to 5 to the plainer slots, so key 3 goes from the accent to the
    // border colour. Key 6 stays the danger colour at either tone.
    FakeTheme::metrics[19] = 49;
    EXPECT_EQ(11, wm::publish_deco_colours());
    auto got = sent(2114);
    ASSERT_EQ(11u, got.size());
    EXPECT_EQ(C::colour("border"), got[0].second);
    EXPECT_EQ(C::colour("window-bg"), got[1].second);
    EXPECT_EQ(C::colour("text-muted"), got[2].second);
    EXPECT_EQ(C::colour("border"), got[3].second);
    EXPECT_EQ(C::colour("panel-bg"), got[4].second);
    EXPECT_EQ(C::colour("window-text"), got[5].second);
    EXPECT_EQ(C::colour("danger"), got[6].second);
    // The server's stored values are what it was sent last.
}

std::vector<std::uint64_t> keys(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& v) {
    std::vector<std::uint64_t> k;
    for (auto& p : v)
        k.push_back(p.first);
    return k;
}

// Returns the first match, so the list should come from a single publish. A missing key gives all
// ones rather than 0, since 0 is a value several checks expect.
std::uint64_t value(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& v, std::uint64_t key) {
    for (auto& p : v)
        if (p.first == key) return p.second;
    return ~0ull;
}

TEST_F(FakeDeco, DecoMetricsOrderAndTransparencyModes) {
    FakeTheme::install();
    host::gateway::log_enable(true);
    FakeTheme::mode = 0;
    EXPECT_EQ(21, wm::publish_deco_metrics());
    auto off = sent(2115);
    // The order is part of the check: 18 to 20 follow 7, 21 comes between 14 and 15, and key 8 is
    // not sent.
    std::vector<std::uint64_t> order = {0, 1,  2,  3,  4,  5,  6,  7,  18, 19, 20,
                                        9, 10, 11, 12, 13, 14, 21, 15, 16, 17};
    EXPECT_EQ(order, keys(off));
    EXPECT_EQ(100u, value(off, 0));
    EXPECT_EQ(110u, value(off, 1));
    EXPECT_EQ(111u, value(off, 2));
    EXPECT_EQ(FakeTheme::colour("shadow"), value(off, 3));
    EXPECT_EQ(120u, value(off, 4));
    EXPECT_EQ(121u, value(off, 5));
    EXPECT_EQ(118u, value(off, 6));
    EXPECT_EQ(122u, value(off, 7));
    EXPECT_EQ(133u, value(off, 18));
    EXPECT_EQ(135u, value(off, 20));
    EXPECT_EQ(125u, value(off, 9));
    EXPECT_EQ(127u, value(off, 11));
    for (std::uint64_t k : {12, 13, 14, 21})
        EXPECT_EQ(0u, value(off, k)) << k;
    EXPECT_EQ(100u, value(off, 15));
    EXPECT_EQ(100u, value(off, 16));
    EXPECT_EQ(FakeTheme::colour("panel-bg"), value(off, 17));

    host::gateway::log_clear();
    FakeTheme::mode = 1;
    wm::publish_deco_metrics();
    auto subtle = sent(2115);
    // In this mode the values are fixed numbers and not the theme's: the fake's metrics start at
    // 100, so 12, 58, 28 and 82 can't have come from them.
    EXPECT_EQ(12u, value(subtle, 12));
    EXPECT_EQ(58u, value(subtle, 13));
    EXPECT_EQ(0u, value(subtle, 14));
    EXPECT_EQ(28u, value(subtle, 21));
    EXPECT_EQ(82u, value(subtle, 15));
    EXPECT_EQ(100u, value(subtle, 16));

    host::gateway::log_clear();
    FakeTheme::mode = 2;
    FakeTheme::blur = 31; // stored as value + 1
    FakeTheme::metrics[31] = 5;
    // 500 lies above the range and is published under key 16 as 100, just as the 5 above is raised
    // to 20 under key 15.
    FakeTheme::metrics[32] = 500;
    wm::publish_deco_metrics();
    auto strong = sent(2115);
    EXPECT_EQ(30u, value(strong, 12));
    EXPECT_EQ(129u, value(strong, 13));
    EXPECT_EQ(130u, value(strong, 14));
    EXPECT_EQ(0u, value(strong, 21));
    EXPECT_EQ(20u, value(strong, 15)); // clamped to 20..100
    EXPECT_EQ(100u, value(strong, 16));
}

TEST_F(FakeDeco, DecoMetricsShadowsOffAndStoredZeroStyle) {
    FakeTheme::install();
    FakeTheme::shadows = false;
    FakeTheme::lift = 1; // a style lift of 0
    host::gateway::log_enable(true);
    // One key refused: the others are still sent and counted.
    host::gateway::inject(2115, -22, 1, 3, 1);
    EXPECT_EQ(20, wm::publish_deco_metrics());
    auto v = sent(2115);
    // The refused call is still in the log, so 21 were sent although only 20 were counted.
    EXPECT_EQ(21u, v.size());
    // With shadows off, keys 1 and 4 become 0, while keys 2 and 5 still carry metrics 11 and 21.
    EXPECT_EQ(0u, value(v, 1));
    EXPECT_EQ(0u, value(v, 4));
    EXPECT_EQ(111u, value(v, 2));
    EXPECT_EQ(121u, value(v, 5));
    EXPECT_EQ(0u, value(v, 9)); // not replaced by the shape metric
    // A stored 1 means a style value of 0 and wins over the metric. A stored 0 means unset and
    // falls back to metric 25, which the fake holds as 125.
    EXPECT_EQ(0, wm::style_or_metric(1, 25));
    EXPECT_EQ(125, wm::style_or_metric(0, 25));
}

// Without a source of its own the window server gets the theme's colours:
// the ones the theme files set, read back from the server.
TEST(Decoration, DefaultSourceIsTheSystemTheme) {
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("wm-roots", {"/etc/schemas", "/etc/shapes"}));
    root.put("/etc/theme.conf", "mode=dark\n");
    root.put("/etc/theme", "window-text=123456\ninput-bg=abcdef\ndanger=c01020\n");
    // The state is emptied first so that no colour loaded earlier can stand in for one the files
    // should supply. It is emptied again at the end, so this theme does not reach later tests.
    theme::detail::g = theme::detail::State{};
    theme::load_default();
    EXPECT_EQ(11, wm::publish_deco_colours());
    EXPECT_EQ(0x123456, host::wserver::deco_colour(9));
    EXPECT_EQ(0xABCDEF, host::wserver::deco_colour(10));
    EXPECT_EQ(0xC01020, host::wserver::deco_colour(6));
    EXPECT_EQ(21, wm::publish_deco_metrics());
    theme::detail::g = theme::detail::State{};
}

// A paint pass pins the light bank; the switch to dark lands in the other
// bank, and the server must get those newest colours.
TEST(Decoration, PublishSendsTheNewestBankNotThePinnedOne) {
    theme::load_default();
    theme::set_scheme(theme::MODE_LIGHT);
    theme::palette_use_begin();
    theme::set_scheme(theme::MODE_DARK);
    // Reads the newest bank whatever is pinned. The mask keeps the 24 colour bits, the form in
    // which the server's values are compared.
    auto newest = [](const char* name) {
        return std::int64_t(theme::scheme_colour(theme::slot_of_name(name, std::strlen(name))) & 0xFFFFFF);
    };
    // If the pinned and the newest colour were equal, the checks below would pass whichever bank
    // was published.
    ASSERT_NE(newest("window-text"), std::int64_t(theme::colour(theme::slot_of_name("window-text", 11))));
    EXPECT_EQ(11, wm::publish_deco_colours());
    EXPECT_EQ(newest("window-text"), host::wserver::deco_colour(9));
    EXPECT_EQ(newest("input-bg"), host::wserver::deco_colour(10));
    EXPECT_EQ(21, wm::publish_deco_metrics());
    // Metric keys 3 and 17 carry colours, so they have to come from the newest bank as well.
    EXPECT_EQ(newest("shadow"), host::wserver::deco_metric(3));
    EXPECT_EQ(newest("panel-bg"), host::wserver::deco_metric(17));
    theme::palette_use_end();
    theme::load_default();
}

} // namespace
