/*
 * Drives the simulated window server from both sides and checks what comes out. Tests act as a
 * client through kcall and the wm wrappers, play user input or other programs' windows through ws
 * calls and scenario text, then read back composed pixels, queued events or the server's own
 * record of a window. The fixture resets the server, screen, timeline, clock and gateway around
 * each test because they share one process. Windows carry two ids, a client id for most calls and
 * a global id for requests and geometry, and the tests depend on using the right one. The last
 * test runs the taskbar binary as a child process and judges its screenshot and request log.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "../support/png_read.h"
#include "host/clock.h"
#include "host/fontsvc.h"
#include "host/gateway.h"
#include "host/host.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/screen.h"
#include "sys/wm.h"

namespace wm {
// Googletest finds this printer by argument-dependent lookup, so it must live in the namespace of
// InputEvent. A failed comparison then shows the unpacked fields instead of raw bytes.
void PrintTo(const InputEvent& e, std::ostream* os) {
    *os << "{type " << e.type << " a " << event_a(e) << " b " << event_b(e) << " c " << event_c(e) << "}";
}
} // namespace wm

namespace {

namespace ws = host::wserver;

// Each test starts on a fresh machine and leaves one behind: no windows,
// the boot screen, an empty timeline.
class WindowServer : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { fresh(); }
    // Runs before and after each test, since the state it clears is reached through free functions
    // and would otherwise carry over. Logging is switched off as well as emptied, so a test that
    // needs the log has to enable it itself.
    static void fresh() {
        ws::reset();
        host::screen::reset();
        host::scenario::clear();
        host::clock::reset();
        host::gateway::log_enable(false);
        host::gateway::log_clear();
        host::gateway::clear_injections();
    }
};

// The buffer descriptor travels as fd + 1, so that 0 can mean no buffer while descriptor 0 stays
// expressible. A failed create is reported by a non-fatal check and the test goes on, with a
// negative result turned into a huge unsigned id.
std::uint64_t create(int x, int y, int w, int h, std::uint64_t fd_plus_1 = 0, const char* title = "t") {
    std::int64_t id =
        kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(x, y), wm::pack(w, h), kcall::ptr(title), 0, fd_plus_1);
    EXPECT_GT(id, 0);
    return std::uint64_t(id);
}

// A bare window: no frame, so client and screen coordinates differ by x, y.
std::uint64_t bare(int x, int y, int w, int h, std::uint64_t layer = 1) {
    std::uint64_t id = create(x, y, w, h);
    // Windows are framed when created, so the frame has to be taken off explicitly before client
    // pixel (0, 0) lands on screen position (x, y).
    EXPECT_EQ(0, wm::set_attr(id, wm::ATTR_FRAME, 0));
    if (layer != 1) {
        EXPECT_EQ(0, wm::set_attr(id, wm::ATTR_LAYER, layer));
    }
    return id;
}

// Composes the whole screen at its current size. Read the result before changing the screen size,
// because the lookup helper takes its row length from the live screen and not from the vector.
std::vector<std::uint32_t> shot() {
    std::vector<std::uint32_t> px(std::size_t(host::screen::width()) * std::size_t(host::screen::height()));
    host::screen::compose(px.data(), host::screen::width(), host::screen::height());
    return px;
}

std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    return px[std::size_t(y) * std::size_t(host::screen::width()) + std::size_t(x)];
}

// Takes the queued events in order and removes them, so a second call sees only what arrived in
// between. The loop ends on any result other than 1, which means an empty queue and a refused id
// both give an empty vector.
std::vector<wm::InputEvent> drain(std::uint64_t id) {
    std::vector<wm::InputEvent> v;
    wm::InputEvent e{};
    while (kcall::call(wm::SYS_WINDOW_POLL_EVENT, id, kcall::ptr(&e)) == 1)
        v.push_back(e);
    return v;
}

// Builds the expected form of an event, with the three values packed into one payload word as the
// server packs them, so whole vectors can be compared at once.
wm::InputEvent ev(std::uint64_t type, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return {type, wm::event_payload(a, b, c)};
}

TEST_F(WindowServer, SharedBufferShowsExactlyTheCommittedPixels) {
    host::screen::set_size(640, 480);
    const int W = 64, H = 32;
    // Four bytes per pixel: 64 x 32 x 4 = 8192 bytes, exactly what a window of this size needs for
    // its buffer to be accepted.
    std::uint64_t buf = wm::surface_buffer_new(W * H * 4);
    ASSERT_NE(0u, buf);
    // The descriptor is that of the most recent buffer, so it has to be fetched before another
    // buffer is made.
    int fd = int(wm::last_buffer_fd());
    std::uint64_t id = create(100, 50, W, H, std::uint64_t(fd) + 1);
    lx::close(fd); // the server keeps its own mapping
    ASSERT_EQ(0, wm::set_attr(id, wm::ATTR_FRAME, 0));
    EXPECT_EQ(1, wm::surface_accepted(id));
    // The client id and the global id of one window are different numbers; code that mixes them up
    // would otherwise go unnoticed.
    EXPECT_NE(id, std::uint64_t(wm::query(id, wm::Q_GLOBAL_ID)));

    auto* px = reinterpret_cast<std::uint32_t*>(buf);
    // Each pixel holds its own index, which makes a shifted or wrongly strided copy visible. Pixel
    // (10, 4) holds 4 * 64 + 10 = 266, and the 0xAA on top must be gone when it is shown.
    for (int i = 0; i < W * H; ++i)
        px[i] = 0xAA000000u | std::uint32_t(i); // the top byte is no alpha
    auto before = shot();
    EXPECT_EQ(ws::WINDOW_BG, at(before, 100, 50)); // nothing committed yet
    // Only columns 10 to 17 and rows 4 to 6 are committed. The rest of the buffer is already
    // painted too, so any of it appearing on screen would mean the server showed more than the
    // committed rectangle.
    ASSERT_EQ(0, wm::surface_commit(id, 10, 4, 8, 3));
    auto after = shot();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool in = x >= 10 && x < 18 && y >= 4 && y < 7;
            std::uint32_t want = in ? std::uint32_t(y * W + x) : ws::WINDOW_BG;
            ASSERT_EQ(want, at(after, 100 + x, 50 + y)) << x << "," << y;
        }
    EXPECT_EQ(host::screen::DESKTOP, at(after, 99, 50));
    // The screenshot file holds the same picture.
    std::string path = std::string(TEST_BINARY_DIR) + "/wserver-commit.png";
    ASSERT_TRUE(host::screenshot(path.c_str()));
    std::vector<std::uint32_t> file;
    int fw, fh;
    ASSERT_TRUE(testsupport::read_png(path, &file, &fw, &fh));
    // The composed picture and the decoded file are compared as whole vectors, so pixel format and
    // row order have to agree as well as the colours.
    EXPECT_TRUE(file == after);

    // Clipped to the window and the surface; what lies outside is not read.
    ASSERT_EQ(0, wm::surface_commit(id, 60, 30, 100, 100));
    // The request reaches far past the edge, but the last real pixel still arrives: 31 * 64 + 63 =
    // 2047. The mask leaves the top byte out of the comparison.
    EXPECT_EQ(std::uint32_t(31 * W + 63), ws::pixel(id, 63, 31) & 0xFFFFFF);
    // Column 59 is just left of the committed area, so clipping must not have moved its left edge.
    EXPECT_EQ(ws::WINDOW_BG, ws::pixel(id, 59, 31));
    // The client's mapping is separate from the server's and is released here with the same length
    // it was made with.
    lx::munmap(px, W * H * 4);
}

TEST_F(WindowServer, BufferOfTheWrongSizeIsRefused) {
    // One pixel short: 8188 bytes where 64 x 32 needs 8192.
    std::uint64_t buf = wm::surface_buffer_new(64 * 32 * 4 - 4);
    ASSERT_NE(0u, buf);
    int fd = int(wm::last_buffer_fd());
    // Creation itself succeeds in spite of the bad buffer; only the surface is turned down. A
    // client therefore has to ask whether it was accepted instead of relying on the window id.
    std::uint64_t id = create(0, 0, 64, 32, std::uint64_t(fd) + 1);
    lx::close(fd);
    EXPECT_EQ(0, wm::surface_accepted(id));
    // Without an accepted surface even a commit of a single pixel inside the window is an error.
    EXPECT_TRUE(kcall::is_error(wm::surface_commit(id, 0, 0, 1, 1)));
    // A later attach of the right size is taken.
    std::uint64_t buf2 = wm::surface_buffer_new(64 * 32 * 4);
    int fd2 = int(wm::last_buffer_fd());
    // Attach answers 1 when the buffer is taken, and the descriptor can be closed straight
    // afterwards because the surface stays accepted.
    EXPECT_EQ(1, wm::surface_attach(id, fd2));
    lx::close(fd2);
    EXPECT_EQ(1, wm::surface_accepted(id));
    lx::munmap(reinterpret_cast<void*>(buf), 64 * 32 * 4 - 4);
    lx::munmap(reinterpret_cast<void*>(buf2), 64 * 32 * 4);
}

TEST_F(WindowServer, StripPresentShowsThePaintedBand) {
    host::screen::set_size(800, 600);
    ASSERT_TRUE(screen::init(false));
    std::uint64_t id = bare(200, 300, 100, 40);
    // Paint window rows 20..29 as one band.
    screen::set_strip_origin_row(20);
    // The strip holds only a band of the window, so with an origin of 20 its row r stands for
    // window row 20 + r. The origin has to be set before presenting, as it decides which strip row
    // is read.
    std::uint32_t* s = screen::strip_pixels();
    for (int r = 0; r < 10; ++r)
        for (int x = 0; x < 100; ++x)
            s[r * screen::strip_stride() + x] = 0x01000000u | std::uint32_t(r << 8 | x);
    // The rectangle is in window coordinates. Rows 22 to 25 come from strip rows 2 to 5, so window
    // pixel (5, 22) must show 2 << 8 | 5 = 0x205; an offset error of one row would change the
    // second byte.
    EXPECT_EQ(0, screen::present_rect(id, 5, 22, 50, 4));
    auto px = shot();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            bool in = x >= 5 && x < 55 && y >= 22 && y < 26;
            std::uint32_t want = in ? std::uint32_t((y - 20) << 8 | x) : ws::WINDOW_BG;
            ASSERT_EQ(want, at(px, 200 + x, 300 + y)) << x << "," << y;
        }
}

TEST_F(WindowServer, BlitIsClippedToTheWindowAndChecksItsStride) {
    // The window is 10 x 4 and sits at the screen origin, smaller than the reach of the blit, so
    // the copy has to be cut on the right and at the bottom.
    std::uint64_t id = bare(0, 0, 10, 4);
    std::vector<std::uint32_t> src(8 * 3);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = 0x100 + std::uint32_t(i);
    // 8 x 3 at (6, 2): only 4 x 2 of it lies inside the window.
    ASSERT_EQ(0, kcall::call(1800, id, wm::pack(6, 2), wm::pack(8, 3), kcall::ptr(src.data()), 8));
    EXPECT_EQ(0x100u, ws::pixel(id, 6, 2));
    // The last visible pixel is source column 3 of row 1. Its value 0x100 + 8 + 3 proves that rows
    // advance by the full stride of 8 and not by the clipped width of 4.
    EXPECT_EQ(0x100u + 8 + 3, ws::pixel(id, 9, 3));
    EXPECT_EQ(ws::WINDOW_BG, ws::pixel(id, 5, 2));
    // The stride counts pixels and may not be smaller than the width: 7 is refused for rows of 8.
    // A null source gets a different error from a bad stride, and an id that names no window is
    // refused like a bad argument.
    EXPECT_EQ(-22, kcall::call(1800, id, wm::pack(0, 0), wm::pack(8, 3), kcall::ptr(src.data()), 7));
    EXPECT_EQ(-14, kcall::call(1800, id, wm::pack(0, 0), wm::pack(8, 3), 0, 8));
    EXPECT_EQ(-22, kcall::call(1800, id + 1, wm::pack(0, 0), wm::pack(8, 3), kcall::ptr(src.data()), 8));
}

TEST_F(WindowServer, FullQueueDropsTheOldestEvents) {
    std::uint64_t id = bare(0, 0, 10, 10);
    // Every event carries its own number, so the survivors show which end was dropped. Numbers 0
    // to 4 are gone and the queue runs from 5 to QUEUE_CAP + 4.
    for (std::uint64_t i = 0; i < ws::QUEUE_CAP + 5; ++i)
        ws::a11y_action(id, i);
    auto v = drain(id);
    ASSERT_EQ(ws::QUEUE_CAP, v.size());
    EXPECT_EQ(5u, wm::event_a(v.front()));
    EXPECT_EQ(ws::QUEUE_CAP + 4, wm::event_a(v.back()));
}

TEST_F(WindowServer, CreateRulesAndDestroy) {
    // A zero width, a zero height and a width of 65535 are each refused with the same error,
    // before any window exists.
    EXPECT_EQ(-22, kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(0, 0), wm::pack(0, 10), 0, 0, 0));
    EXPECT_EQ(-22, kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(0, 0), wm::pack(10, 0), 0, 0, 0));
    EXPECT_EQ(-22, kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(0, 0), wm::pack(65535, 10), 0, 0, 0));
    std::uint64_t id = create(5, 6, 30, 20);
    // Taken while the window is alive, because queries on the client id are refused once it is
    // destroyed.
    std::uint64_t gid = std::uint64_t(wm::query(id, wm::Q_GLOBAL_ID));
    EXPECT_EQ(5, wm::query(id, wm::Q_X));
    EXPECT_EQ(6, wm::query(id, wm::Q_Y));
    EXPECT_EQ(ws::CLIENT_X, wm::query(id, wm::Q_CLIENT_X)); // framed by default
    EXPECT_EQ(ws::CLIENT_Y, wm::query(id, wm::Q_CLIENT_Y));
    wm::set_attr(id, wm::ATTR_FRAME, 0);
    EXPECT_EQ(0, wm::query(id, wm::Q_CLIENT_X));
    EXPECT_EQ(0, wm::query(id, wm::Q_CLIENT_Y));
    // Selector 5 for a query and attribute 3 for a setting are not known to the server and must be
    // refused, not ignored.
    EXPECT_EQ(-22, wm::query(id, 5));
    EXPECT_EQ(-22, wm::set_attr(id, 3, 1));
    // Ids of the two kinds do not stand in for each other.
    EXPECT_EQ(-22, wm::query(gid, wm::Q_X));
    // Window requests want the global id, so the client id is an error here even though it names a
    // live window.
    EXPECT_TRUE(kcall::is_error(wm::window_request(id, wm::REQ_RAISE)));
    EXPECT_EQ(0, wm::set_attr(id, wm::ATTR_CARET, wm::pack32(7, 9)));
    EXPECT_EQ(wm::pack32(7, 9), ws::info(id).caret);
    // Geometry is also addressed by global id, and a negative x has to survive the packing as -4.
    // The info call, unlike the client calls, finds the window by either id.
    EXPECT_EQ(0, wm::set_geometry(gid, -4, 3, 50, 20));
    auto in = ws::info(gid);
    EXPECT_TRUE(in.geometry_set);
    EXPECT_EQ(-4, in.geometry[0]);
    EXPECT_EQ(20, in.geometry[3]);

    ASSERT_EQ(0, kcall::call(wm::SYS_WINDOW_DESTROY, id));
    EXPECT_TRUE(drain(id).empty()); // no close event
    EXPECT_EQ(-22, wm::query(id, wm::Q_X));
    EXPECT_EQ(-22, wm::move(id, 1, 1));
    // A second destroy is refused. This differs from a window closed by the user, which still
    // accepts one destroy from its client.
    EXPECT_EQ(-22, kcall::call(wm::SYS_WINDOW_DESTROY, id));
}

// A window takes the memory of one released before it (or before a reset)
// when the sizes match: every pixel must still be the new window's own
// colour, not what the old one showed.
TEST_F(WindowServer, ReusedImageMemoryStartsInTheNewColour) {
    constexpr int W = 37, H = 23; // odd sizes: the fill doubles in uneven steps
    constexpr std::uint32_t OLD = 0x123456, OTHER = 0xc0c0c0;
    // Stops at the first wrong pixel. Checking the full area matters because leftover colour may
    // show in only part of a reused image.
    auto every_pixel = [](std::uint64_t id, std::uint32_t colour) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (ws::pixel(id, x, y) != colour) return false;
        return true;
    };
    // Makes a window, fills it with the old colour, confirms the fill and leaves the window open,
    // so the caller chooses how its memory is released: by destroy or by a server reset.
    auto painted = [&] {
        const std::uint64_t id = create(0, 0, W, H);
        EXPECT_EQ(0, wm::sys_window_fill(id, W, H, OLD));
        EXPECT_TRUE(every_pixel(id, OLD));
        return id;
    };
    ASSERT_EQ(0, kcall::call(wm::SYS_WINDOW_DESTROY, painted()));
    EXPECT_TRUE(every_pixel(create(0, 0, W, H), ws::WINDOW_BG));
    painted();
    ws::reset();
    EXPECT_TRUE(every_pixel(create(0, 0, W, H), ws::WINDOW_BG));
    ws::reset();
    // Other programs' windows go through a different opening path and bring their own colour, so
    // the same guarantee is checked there too.
    ws::Other o;
    o.w = W, o.h = H, o.colour = OTHER;
    EXPECT_TRUE(every_pixel(ws::open_other(o), OTHER));
}

TEST_F(WindowServer, TestSwitches) {
    // Zero is a third outcome besides an id and an error code, so callers that test only for
    // errors need a way to meet it.
    ws::switches().create_zero = true;
    EXPECT_EQ(0, kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(0, 0), wm::pack(10, 10), 0, 0, 0));
    ws::switches().create_zero = false;
    ws::switches().create_fails = true;
    EXPECT_TRUE(
        kcall::is_error(kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(0, 0), wm::pack(10, 10), 0, 0, 0)));
    ws::switches().create_fails = false;
    std::uint64_t id = create(0, 0, 10, 10);
    // The refusal covers only the top layer; setting the normal layer keeps working, which lets a
    // caller's fallback be tested.
    ws::switches().layer2_refused = true;
    EXPECT_TRUE(kcall::is_error(wm::set_attr(id, wm::ATTR_LAYER, wm::LAYER_TOP)));
    EXPECT_EQ(0, wm::set_attr(id, wm::ATTR_LAYER, wm::LAYER_NORMAL));
    // This switch holds the number of the attribute that is to fail, so the others still succeed.
    ws::switches().attr_fails = wm::ATTR_FRAME;
    EXPECT_TRUE(kcall::is_error(wm::set_attr(id, wm::ATTR_FRAME, 0)));
    EXPECT_EQ(0, wm::set_attr(id, wm::ATTR_HIDDEN, 0));
    std::string err;
    // Switch lines take effect when the text is loaded, without the clock having to move. An
    // unknown switch name makes the load fail, so a misspelt scenario cannot pass silently.
    ASSERT_TRUE(
        host::scenario::load_text("s", "window-server commit-fails\nwindow-server surface-refused\n", &err))
        << err;
    EXPECT_TRUE(ws::switches().commit_fails);
    EXPECT_TRUE(ws::switches().surface_refused);
    EXPECT_FALSE(host::scenario::load_text("s", "window-server nonsense\n", &err));
    ws::switches() = {}; // the program's later tests run without them
    kcall::call(wm::SYS_WINDOW_DESTROY, id);
}

TEST_F(WindowServer, PointerEventsPackingAndImplicitGrab) {
    std::uint64_t id = bare(100, 100, 200, 100);
    // Positions given to the server are screen positions, while events carry client ones: (150,
    // 120) in a window at (100, 100) arrives as (50, 20).
    ws::pointer_move(150, 120);
    ws::press(150, 120, wm::PTR_PRIMARY | wm::PTR_SHIFT);
    // The x value is not limited to the window width: 400 - 100 = 300 is delivered though the
    // window is 200 wide. Only the negative y, 90 - 100 = -10, is raised to 0.
    ws::pointer_move(400, 90); // outside: the grab keeps it, clamped at 0
    ws::release(400, 90, wm::PTR_PRIMARY);
    ws::pointer_move(410, 90);                             // no grab now, nobody here
    ws::press(120, 110, wm::PTR_SECONDARY | wm::PTR_CTRL); // moves there first
    ws::release(120, 110, wm::PTR_SECONDARY);
    // The wheel step travels in 16 bits, so -3 arrives as 0xFFFD. The first step is preceded by a
    // motion because the pointer has to get there; the second is at the same spot and brings none.
    // The flag selects the second wheel axis.
    ws::wheel(130, 115, -3, false);
    ws::wheel(130, 115, 120, true);
    std::vector<wm::InputEvent> want = {
        ev(wm::EV_MOTION, 50, 20, 0),
        ev(wm::EV_PRESS, 50, 20, wm::PTR_PRIMARY | wm::PTR_SHIFT),
        ev(wm::EV_MOTION, 300, 0, wm::PTR_PRIMARY | wm::PTR_SHIFT),
        ev(wm::EV_RELEASE, 300, 0, 0),
        ev(wm::EV_MOTION, 20, 10, 0),
        ev(wm::EV_PRESS, 20, 10, wm::PTR_SECONDARY | wm::PTR_CTRL),
        ev(wm::EV_RELEASE, 20, 10, 0),
        ev(wm::EV_MOTION, 30, 15, 0),
        ev(wm::EV_WHEEL, 30, 15, 0xFFFD),
        ev(wm::EV_WHEEL2, 30, 15, 120),
    };
    EXPECT_EQ(want, drain(id));
    // Starts with values that are no real event, then polls the drained queue: the answer must be
    // 0, not an error.
    wm::InputEvent e{9, 9};
    EXPECT_EQ(0, kcall::call(wm::SYS_WINDOW_POLL_EVENT, id, kcall::ptr(&e)));
    EXPECT_EQ(0, host::screen::pointer_buttons());
}

TEST_F(WindowServer, PressOutsideOurWindowsGrabsNothingOfOurs) {
    std::uint64_t id = bare(100, 100, 50, 50);
    // A press on the desktop still counts as a held button and starts a grab, which keeps the
    // motion and the release over our window from reaching it.
    ws::press(10, 10, wm::PTR_PRIMARY);
    EXPECT_EQ(1u, host::screen::pointer_buttons());
    ws::pointer_move(120, 120); // over our window, but the grab is elsewhere
    ws::release(120, 120, wm::PTR_PRIMARY);
    EXPECT_TRUE(drain(id).empty());
    ws::pointer_move(121, 120);
    // Once the button is up the grab is over and the next motion is delivered normally.
    EXPECT_EQ(1u, drain(id).size());
}

TEST_F(WindowServer, StackingByLayerAndRaise) {
    host::screen::set_size(400, 300);
    // The three windows overlap on purpose. Point (70, 70) lies in all of them, (110, 110) only in
    // the two normal ones and (55, 110) only in the older of those, so three samples settle the
    // whole order.
    std::uint64_t top = bare(0, 0, 100, 100, wm::LAYER_TOP);
    wm::set_attr(top, wm::ATTR_HIDDEN, 0);
    kcall::call(wm::SYS_WINDOW_FILL, top, 0, wm::pack(100, 100), 0xFF0000, 0);
    std::uint64_t a = bare(50, 50, 100, 100);
    kcall::call(wm::SYS_WINDOW_FILL, a, 0, wm::pack(100, 100), 0x00FF00, 0);
    std::uint64_t b = bare(60, 60, 100, 100);
    kcall::call(wm::SYS_WINDOW_FILL, b, 0, wm::pack(100, 100), 0x0000FF, 0);
    auto px = shot();
    EXPECT_EQ(0xFF0000u, at(px, 70, 70));   // layer 2 over newer layer-1 windows
    EXPECT_EQ(0x0000FFu, at(px, 110, 110)); // newest on top within a layer
    EXPECT_EQ(0x00FF00u, at(px, 55, 110));
    wm::window_request(std::uint64_t(wm::query(a, wm::Q_GLOBAL_ID)), wm::REQ_RAISE);
    px = shot();
    EXPECT_EQ(0x00FF00u, at(px, 110, 110));
    // Raising lifts a window within its own layer only, so the top layer still covers it here.
    EXPECT_EQ(0xFF0000u, at(px, 70, 70));
    // The press goes to the topmost window there.
    ws::press(110, 110, wm::PTR_PRIMARY);
    ws::release(110, 110, wm::PTR_PRIMARY);
    EXPECT_FALSE(drain(a).empty());
    EXPECT_TRUE(drain(b).empty());
    ws::press(70, 70, wm::PTR_PRIMARY);
    EXPECT_EQ(2u, drain(top).size()); // motion, press
    // Hidden windows are neither shown nor hit.
    wm::set_attr(a, wm::ATTR_HIDDEN, 1);
    // With the raised window hidden, the one beneath it shows again at the same point.
    px = shot();
    EXPECT_EQ(0x0000FFu, at(px, 110, 110));
}

TEST_F(WindowServer, KeysGoToTheActiveWindow) {
    std::uint64_t bar = bare(0, 0, 100, 30, wm::LAYER_TOP);
    std::uint64_t bar_g = std::uint64_t(wm::query(bar, wm::Q_GLOBAL_ID));
    ws::key_bytes("x");
    EXPECT_TRUE(drain(bar).empty()); // nothing is active yet
    wm::window_request(bar_g, wm::REQ_RAISE);
    EXPECT_EQ(1, wm::query(bar, wm::Q_ACTIVE));
    // Keys arrive as one event per byte, not per key. Up is the three bytes 27, '[' and 'A', and
    // Enter adds 13, so two keys make four events.
    ws::key_bytes(ws::key_sequence("Up") + ws::key_sequence("Enter"));
    std::vector<wm::InputEvent> want = {ev(1, 27, 0, 0), ev(1, '[', 0, 0), ev(1, 'A', 0, 0), ev(1, 13, 0, 0)};
    EXPECT_EQ(want, drain(bar));

    // A focusable popup that shows itself on layer 4 or above takes over.
    std::uint64_t menu = bare(10, 10, 60, 40, wm::LAYER_MENU);
    ws::key_bytes("a");
    EXPECT_EQ(1u, drain(bar).size()); // not focusable yet
    wm::set_attr(menu, wm::ATTR_TAKES_KEYS, 1);
    // Asking for keys moves activity at once, with no raise request from the popup.
    EXPECT_EQ(0, wm::query(bar, wm::Q_ACTIVE));
    ws::key_bytes("b");
    EXPECT_EQ(std::vector<wm::InputEvent>{ev(1, 'b', 0, 0)}, drain(menu));
    // Destroying it hands activity back.
    kcall::call(wm::SYS_WINDOW_DESTROY, menu);
    ws::key_bytes("c");
    EXPECT_EQ(std::vector<wm::InputEvent>{ev(1, 'c', 0, 0)}, drain(bar));
    EXPECT_EQ(bar_g, ws::active_global());
}

// The bar's keyboard mode: on layer 2 it only asks for keys and never
// raises itself, while another program's window is focused.
TEST_F(WindowServer, KeyboardModeReachesABarThatAskedForKeys) {
    ws::Other app;
    app.app = "editor";
    // The other program starts with the focus, so the bar can receive keys only by asking for
    // them.
    app.focus = true;
    std::uint64_t app_g = ws::open_other(app);
    ASSERT_NE(0u, app_g);
    std::uint64_t bar = bare(0, 1000, 400, 48, wm::LAYER_TOP);
    ws::key_bytes("\t");
    EXPECT_TRUE(drain(bar).empty()); // the focused program has the keys
    // The bar stays on its layer and is never raised; the attribute alone makes it active and
    // diverts the keys from the focused program.
    ASSERT_EQ(0, wm::set_attr(bar, wm::ATTR_TAKES_KEYS, 1));
    EXPECT_EQ(1, wm::query(bar, wm::Q_ACTIVE));
    ws::key_bytes(ws::key_sequence("Tab") + ws::key_sequence("Enter") + ws::key_sequence("Escape"));
    std::vector<wm::InputEvent> want = {ev(1, 9, 0, 0), ev(1, 13, 0, 0), ev(1, 27, 0, 0)};
    EXPECT_EQ(want, drain(bar));

    // A popup that asks later wins; when it goes the bar has the keys again.
    std::uint64_t pop = bare(0, 600, 300, 300, wm::LAYER_POPUP);
    ASSERT_EQ(0, wm::set_attr(pop, wm::ATTR_TAKES_KEYS, 1));
    ws::key_bytes("a");
    EXPECT_EQ(std::vector<wm::InputEvent>{ev(1, 'a', 0, 0)}, drain(pop));
    EXPECT_TRUE(drain(bar).empty());
    // Hiding is enough to give up the keys. The popup's request is kept, though: showing it again
    // takes them back without setting the attribute a second time.
    ASSERT_EQ(0, wm::set_attr(pop, wm::ATTR_HIDDEN, 1));
    ws::key_bytes("b");
    EXPECT_EQ(std::vector<wm::InputEvent>{ev(1, 'b', 0, 0)}, drain(bar));
    // Asking again while the popup is shown once more: the newest request wins.
    ASSERT_EQ(0, wm::set_attr(pop, wm::ATTR_HIDDEN, 0));
    ws::key_bytes("c");
    EXPECT_EQ(1u, drain(pop).size());
    // Setting the attribute to a value it already has is not a no-op, because it renews the
    // request and puts the bar ahead of the popup.
    ASSERT_EQ(0, wm::set_attr(bar, wm::ATTR_TAKES_KEYS, 1));
    ws::key_bytes("d");
    EXPECT_EQ(std::vector<wm::InputEvent>{ev(1, 'd', 0, 0)}, drain(bar));
    // Leaving keyboard mode gives the keys back.
    kcall::call(wm::SYS_WINDOW_DESTROY, pop);
    // The popup is destroyed first, so when the bar withdraws its request no own window is left
    // asking and the bar is no longer active.
    ASSERT_EQ(0, wm::set_attr(bar, wm::ATTR_TAKES_KEYS, 0));
    ws::key_bytes("e");
    EXPECT_TRUE(drain(bar).empty());
    EXPECT_EQ(0, wm::query(bar, wm::Q_ACTIVE));
    kcall::call(wm::SYS_WINDOW_DESTROY, bar);
    ws::close_other(app_g);
}

TEST_F(WindowServer, KeyNames) {
    // Modifiers are sent as a number after a semicolon: 1, plus 1 for Shift, plus 4 for Ctrl, so
    // Ctrl+Shift gives 6. Keys ending in a letter gain a leading 1, as in 1;6F, while keys ending
    // in a tilde keep their own number, as in 3;2~. Ctrl with a letter is a single control byte
    // instead.
    struct {
        const char* name;
        const char* bytes;
    } cases[] = {{"Up", "\x1b[A"},
                 {"Down", "\x1b[B"},
                 {"Right", "\x1b[C"},
                 {"Left", "\x1b[D"},
                 {"Home", "\x1b[H"},
                 {"End", "\x1b[F"},
                 {"Delete", "\x1b[3~"},
                 {"F1", "\x1b[11~"},
                 {"F6", "\x1b[17~"},
                 {"F10", "\x1b[21~"},
                 {"BackTab", "\x1b[Z"},
                 {"Enter", "\r"},
                 {"Escape", "\x1b"},
                 {"Tab", "\t"},
                 {"Ctrl+c", "\x03"},
                 {"q", "q"},
                 {"Shift+Left", "\x1b[1;2D"},
                 {"Ctrl+Down", "\x1b[1;5B"},
                 {"Ctrl+Shift+End", "\x1b[1;6F"},
                 {"Shift+Delete", "\x1b[3;2~"},
                 {"Ctrl+PageDown", "\x1b[6;5~"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, ws::key_sequence(c.name)) << c.name;
    // An unknown name or a combination with no encoding gives an empty string, so sending the
    // result directly would deliver no keys.
    EXPECT_EQ("", ws::key_sequence("Hyper"));
    EXPECT_EQ("", ws::key_sequence("Ctrl+1"));
    EXPECT_EQ("", ws::key_sequence("Shift+Tab")) << "only keys of an escape sequence take modifiers";
}

TEST_F(WindowServer, WorkAreaAfterStruts) {
    host::screen::set_size(1920, 1080);
    std::uint64_t bar = bare(0, 1032, 1920, 48);
    std::uint64_t side = bare(0, 0, 64, 1032);
    int x, y, w, h;
    // Windows lying along the edges reserve nothing by themselves; the full height is still free
    // until a strut is set.
    ws::work_area(&x, &y, &w, &h);
    EXPECT_EQ(1080, h);
    ASSERT_EQ(0, wm::set_strut(bar, wm::EDGE_BOTTOM, 48));
    ASSERT_EQ(0, wm::set_strut(side, wm::EDGE_LEFT, 64));
    // The area belongs to the screen and not to the window asking: both struts count whichever
    // window is queried. The width is 1920 - 64 = 1856 and the height 1080 - 48 = 1032.
    EXPECT_EQ(64, wm::work_x(bar));
    EXPECT_EQ(0, wm::work_y(bar));
    EXPECT_EQ(1856, wm::work_w(bar));
    EXPECT_EQ(1032, wm::work_h(side));
    ASSERT_EQ(0, wm::set_strut(bar, wm::EDGE_TOP, 30)); // a window keeps one strut
    EXPECT_EQ(30, wm::work_y(bar));
    // Setting the top edge replaced the bottom strut, so the height is 1080 - 30 = 1050 and not
    // 1002.
    EXPECT_EQ(1050, wm::work_h(bar));
    // A strut lives as long as its window; destroying the side window returns its 64 columns.
    kcall::call(wm::SYS_WINDOW_DESTROY, side);
    EXPECT_EQ(0, wm::work_x(bar));
    EXPECT_EQ(1920, wm::work_w(bar));
    EXPECT_EQ(-22, wm::set_strut(bar, 4, 10));
}

TEST_F(WindowServer, WindowListWithOtherProgramsWindows) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s",
                                          "window files 100 100 400 300 mark=2 Documents folder\n"
                                          "window mail 200 150 500 350 min focus\n"
                                          "window launcher 0 0 300 400 kind=3 Start\n"
                                          "tray-plug updater\n",
                                          &err))
        << err;
    std::uint64_t own = create(0, 0, 40, 20, 0, "bar");
    std::vector<wm::WindowListEntry> got;
    // Three answers are possible for a slot: 1 fills the entry, 0 marks a slot that is empty but
    // inside the list, and an error means the list has ended. Stopping at the first 0 would lose
    // the windows behind a closed one.
    for (std::uint64_t slot = 0; slot < wm::LIST_SLOTS; ++slot) {
        wm::WindowListEntry e{};
        std::int64_t r = wm::window_entry(slot, &e);
        if (kcall::is_error(r)) break;
        if (r == 1) got.push_back(e);
    }
    // Three scenario windows and our own, in the order they were opened. The tray plug is not a
    // window and must not appear.
    ASSERT_EQ(4u, got.size());
    EXPECT_STREQ("Documents folder", got[0].title);
    EXPECT_STREQ("files", got[0].app);
    EXPECT_EQ(1u, got[0].kind);
    EXPECT_EQ(2u, got[0].net_mark);
    EXPECT_EQ(0u, got[0].flags);
    EXPECT_STREQ("mail", got[1].title); // the app names an untitled window
    EXPECT_EQ(wm::FLAG_MINIMISED, got[1].flags);
    EXPECT_EQ(0u, got[1].focused); // minimised windows are not active
    EXPECT_EQ(3u, got[2].kind);
    EXPECT_NE(1u, got[3].kind); // our own window is no application window
    EXPECT_EQ(std::uint64_t(wm::query(own, wm::Q_GLOBAL_ID)), got[3].id);
    EXPECT_STREQ("bar", got[3].title);

    // Requests on the list's windows.
    std::uint64_t mail = got[1].id;
    // Toggle depends on the present state: a minimised window is restored and made active, and the
    // same request on the active window minimises it.
    EXPECT_EQ(0, wm::window_request(mail, wm::REQ_TOGGLE)); // restores and activates
    EXPECT_FALSE(ws::info(mail).minimised);
    EXPECT_EQ(mail, ws::active_global());
    EXPECT_EQ(0, wm::window_request(mail, wm::REQ_TOGGLE)); // active: minimises
    EXPECT_TRUE(ws::info(mail).minimised);
    EXPECT_EQ(0, wm::window_request(got[0].id, wm::REQ_MINIMISE));
    EXPECT_TRUE(ws::info(got[0].id).minimised);
    EXPECT_EQ(-22, wm::window_request(mail, 3));
    EXPECT_TRUE(kcall::is_error(wm::window_request(0x50000 + 999, wm::REQ_RAISE)));

    // A closed window leaves an empty slot; the list ends after the last.
    ASSERT_TRUE(host::scenario::load_text("s", "at 10ms close-window mail\n", &err)) << err;
    host::scenario::run_all();
    wm::WindowListEntry e{};
    EXPECT_EQ(1, wm::window_entry(0, &e));
    // Slots are not moved up after a close: slot 1 reads empty while our own window stays in slot
    // 3. Loading another scenario text leaves the windows already open in place.
    EXPECT_EQ(0, wm::window_entry(1, &e));
    EXPECT_EQ(1, wm::window_entry(3, &e));
    EXPECT_TRUE(kcall::is_error(wm::window_entry(4, &e)));

    // Zero-filled and one byte longer than the largest length passed below, so the name is
    // terminated whether or not the call writes an ending.
    char name[32] = {};
    EXPECT_EQ(1, kcall::call(wm::SYS_TRAY_PLUG_COUNT, 0, 1));
    EXPECT_EQ(7, kcall::call(wm::SYS_TRAY_PLUG_NAME, 0, kcall::ptr(name), 31, 0));
    EXPECT_STREQ("updater", name);
    // The result is the number of bytes written, so a room of 3 cuts the 7-byte name and answers
    // 3.
    EXPECT_EQ(3, kcall::call(wm::SYS_TRAY_PLUG_NAME, 0, kcall::ptr(name), 3, 0));
    EXPECT_TRUE(kcall::is_error(kcall::call(wm::SYS_TRAY_PLUG_NAME, 1, kcall::ptr(name), 31, 0)));
}

TEST_F(WindowServer, LongTitlesAreCutToTheirFields) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text(
        "s", "window averyveryverylongappname 0 0 10 10 a title that is longer than thirty-two bytes\n",
        &err));
    wm::WindowListEntry e{};
    ASSERT_EQ(1, wm::window_entry(0, &e));
    // Compared by length and not as a string, since a title filling all 32 bytes leaves no room
    // for a terminator. The application name is exactly 24 characters long and is checked the same
    // way.
    EXPECT_EQ(0, std::memcmp(e.title, "a title that is longer than thir", 32));
    EXPECT_EQ(0, std::memcmp(e.app, "averyveryverylongappname", 24));
}

TEST_F(WindowServer, ScenarioInputClickHoldsTheButton) {
    std::uint64_t id = bare(0, 0, 300, 200);
    wm::window_request(std::uint64_t(wm::query(id, wm::Q_GLOBAL_ID)), wm::REQ_RAISE);
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s",
                                          "at 100ms click 10 20 shift\n"
                                          "at 300ms click 30 40 secondary hold=200\n"
                                          "at 1s wheel 5 5 -120\n"
                                          "at 1s key Down Enter\n"
                                          "at 1s type hi there\n"
                                          "at 2s resize own 320 240\n"
                                          "at 2s a11y-action own 32770\n",
                                          &err))
        << err;
    // Advances add up, so the checks fall at 140, 160 and 460 ms. A click without a hold time is
    // released between the first two, while the second press, made at 300 ms with hold=200, lasts
    // until 500 ms.
    host::clock::advance_ns(140000000); // 140 ms: pressed, not yet released
    EXPECT_EQ(1u, host::screen::pointer_buttons());
    host::clock::advance_ns(20000000); // 160 ms
    EXPECT_EQ(0u, host::screen::pointer_buttons());
    host::clock::advance_ns(300000000); // 460 ms: the second click is held 200 ms
    EXPECT_EQ(2u, host::screen::pointer_buttons());
    host::scenario::run_all();
    EXPECT_EQ(320, ws::info(id).w);
    // Each click is a motion, a press and a release, giving indexes 0 to 5. The move to the wheel
    // position is 6 and the wheel itself 7, where -120 reads as 0xFF88. The key bytes start at 8.
    auto v = drain(id);
    ASSERT_GE(v.size(), 8u);
    EXPECT_EQ(ev(wm::EV_PRESS, 10, 20, wm::PTR_PRIMARY | wm::PTR_SHIFT), v[1]);
    EXPECT_EQ(ev(wm::EV_RELEASE, 10, 20, 0), v[2]);
    EXPECT_EQ(ev(wm::EV_PRESS, 30, 40, wm::PTR_SECONDARY), v[4]);
    EXPECT_EQ(ev(wm::EV_WHEEL, 5, 5, 0xFF88), v[7]);
    std::string keys;
    std::size_t i = 8;
    for (; i < v.size() && v[i].type == wm::EV_KEY; ++i)
        keys += char(wm::event_a(v[i]));
    // Down gives three bytes, Enter one and the typed text eight, in the order of the scenario
    // lines although all share the same second.
    EXPECT_EQ("\x1b[B\rhi there", keys);
    // Exactly two events may follow the keys, the resize and the accessibility action, so a stray
    // extra event fails here.
    ASSERT_EQ(i + 2, v.size());
    EXPECT_EQ(ev(wm::EV_RESIZED, 320, 240, 0), v[i]);
    EXPECT_EQ(ev(wm::EV_A11Y, 32770, 0, 0), v[i + 1]);
    EXPECT_FALSE(host::scenario::load_text("s", "at 1s key Hyper\n", &err));
    EXPECT_FALSE(host::scenario::load_text("s", "at 1s click 1\n", &err));
}

// The program polls the buttons (BUTTONS) once a turn and sleeps between
// turns. A press released before any poll saw it reads as held through the
// turn that first polls it and up after that turn's sleep; a press a poll
// saw is up at the next poll. What is held stays the bare state.
TEST_F(WindowServer, ClientResizeEchoesNothing) {
    std::uint64_t id = bare(0, 0, 50, 50);
    ASSERT_EQ(0, kcall::call(wm::SYS_WINDOW_RESIZE, id, wm::pack(80, 60)));
    EXPECT_EQ(80, ws::info(id).w);
    // The client knows the size it asked for, so no resize event is queued. A resize coming from
    // the scenario does queue one.
    EXPECT_TRUE(drain(id).empty());
    EXPECT_EQ(-22, kcall::call(wm::SYS_WINDOW_RESIZE, id, wm::pack(0, 60)));
}

TEST_F(WindowServer, QuitClosesEveryOwnWindow) {
    std::uint64_t a = create(0, 0, 10, 10), b = create(20, 0, 10, 10);
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s", "at 1s quit\n", &err));
    host::scenario::run_all();
    // Closing leaves the window's queue readable: the client can still fetch the single close
    // event after the server has marked the window closed. Queries are refused by then, but the
    // client's destroy is still accepted.
    EXPECT_EQ(std::vector<wm::InputEvent>{ev(wm::EV_CLOSED, 0, 0, 0)}, drain(a));
    EXPECT_EQ(std::vector<wm::InputEvent>{ev(wm::EV_CLOSED, 0, 0, 0)}, drain(b));
    EXPECT_TRUE(ws::info(a).closed);
    EXPECT_EQ(-22, wm::query(a, wm::Q_X));
    EXPECT_EQ(0, kcall::call(wm::SYS_WINDOW_DESTROY, a));
}

TEST_F(WindowServer, DecorationValuesAreStored) {
    // A colour that was never set reads as -1, which no 24-bit colour can be.
    EXPECT_EQ(-1, ws::deco_colour(3));
    EXPECT_EQ(1, wm::set_deco_colour(3, 0x123456));
    // These calls answer 1 when the value is stored and 0 when the key is refused, unlike the
    // window calls, where 0 means success. Colour key 11 and metric key 22 are refused.
    EXPECT_EQ(0, wm::set_deco_colour(11, 0));
    EXPECT_EQ(1, wm::set_deco_metric(21, 28));
    EXPECT_EQ(0, wm::set_deco_metric(22, 1));
    EXPECT_EQ(0x123456, ws::deco_colour(3));
    EXPECT_EQ(28, ws::deco_metric(21));
}

TEST_F(WindowServer, MonitorsFromTheTimeline) {
    std::string err;
    ASSERT_TRUE(
        host::scenario::load_text("s",
                                  "monitor 0 0 1920 1080\nmonitor 1920 0 1280 1024\n"
                                  "at 1s monitor-disconnect 1\nat 2s monitor-connect 2 3200 0 800 600\n",
                                  &err))
        << err;
    // Monitor lines without a time apply at load, before the clock moves.
    EXPECT_EQ(2, screen::monitor_count());
    EXPECT_TRUE(screen::monitor_connected(1));
    // Stops at 1.5 s, between the two timed events, to see the disconnect alone.
    host::clock::advance_ns(1500000000);
    EXPECT_FALSE(screen::monitor_connected(1));
    host::scenario::run_all();
    // The count includes the disconnected monitor, so indexes stay put and the new one is found at
    // 2. Field 0 is its x position.
    EXPECT_EQ(3, screen::monitor_count());
    EXPECT_EQ(3200, screen::monitor_field(2, 0));
}

// Title bars show their titles: with the synthetic face every glyph is a
// box 6 x 9 advancing 8 pixels, set from 6 pixels into the bar on a
// baseline 14 pixels below its top; ink is light on a dark bar and dark on
// a light one, and stays inside the bar's padded inside.
TEST_F(WindowServer, TitleBarsShowTheirTitlesClippedToTheBar) {
    // The face setting is shared by the process, so the earlier value is kept and put back at the
    // end.
    const bool was_synthetic = host::fontsvc::synthetic();
    host::fontsvc::set_synthetic(true);
    host::screen::set_size(640, 480);
    ws::Other a;
    a.title = "Notes";
    a.x = 100, a.y = 100, a.w = 200, a.h = 100;
    ws::Other b;
    // Holds a byte that is never valid in UTF-8 and a control character, so drawing has to cope
    // with both. The client width of 30 leaves 30 - 2 * 6 = 18 pixels for text.
    b.title = "A long title \xff\x01 cut at the bar's end";
    b.x = 400, b.y = 100, b.w = 30, b.h = 50;
    ASSERT_NE(0u, ws::open_other(a));
    ASSERT_NE(0u, ws::open_other(b));
    // The frame is CLIENT_X thick on each side, top included, so the bar begins that far below the
    // window's top edge. A baseline at 14 with glyphs 9 high puts their top 5 pixels into the bar.
    const int bar_top = 100 + ws::CLIENT_X, glyph_top = bar_top + 14 - 9;
    // The second pass sets a light bar colour through the decoration call, which must recolour the
    // bar and also turn the ink dark.
    for (const std::uint32_t bar : {ws::TITLE_COLOUR, 0xf0f0f0u}) {
        if (bar != ws::TITLE_COLOUR) {
            ASSERT_EQ(0, kcall::call(kabi::SYS_DECO_SET_COLOUR, kabi::DECO_COLOUR_TITLE_BAR, bar));
        }
        const std::uint32_t ink = bar == ws::TITLE_COLOUR ? ws::TITLE_INK_ON_DARK : ws::TITLE_INK_ON_LIGHT;
        SCOPED_TRACE(bar);
        auto px = shot();
        const int pen = 100 + ws::CLIENT_X + 6;
        for (int i = 0; i < 5; ++i) { // each glyph's inside, and the gap after it
            // Offset 3 is inside a glyph 6 wide, and offset 7 falls in the 2-pixel gap before the
            // next one.
            EXPECT_EQ(ink, at(px, pen + 8 * i + 3, glyph_top + 4)) << i;
            EXPECT_EQ(bar, at(px, pen + 8 * i + 7, glyph_top + 4)) << i;
        }
        EXPECT_EQ(bar, at(px, pen + 8 * 5 + 3, glyph_top + 4)); // after "Notes"
        EXPECT_EQ(bar, at(px, pen + 3, bar_top + 1));           // above the glyphs
        // The narrow window: ink before its padding, none in it or on the frame.
        const int b_bar = 400 + ws::CLIENT_X;
        EXPECT_EQ(ink, at(px, b_bar + 6 + 3, glyph_top + 4));
        // The third glyph would cover bar columns 22 to 27, but the text area ends at 24. Finding
        // only bar colour from 24 to 29 therefore proves that a glyph is cut partway and not
        // merely left out at the end.
        for (int x = b_bar + 30 - 6; x < b_bar + 30; ++x)
            for (int y = bar_top; y < bar_top + ws::CLIENT_Y - 2 * ws::CLIENT_X; ++y)
                ASSERT_EQ(bar, at(px, x, y)) << x << "," << y;
        EXPECT_EQ(ws::FRAME_COLOUR, at(px, b_bar + 30, glyph_top + 4));
    }
    host::fontsvc::set_synthetic(was_synthetic);
}

TEST_F(WindowServer, TaskbarRunsAScenarioWithOtherProgramsWindows) {
    std::string dir = std::string(TEST_BINARY_DIR) + "/wserver_cli";
    // The directory is emptied first, so a screenshot left by an earlier run cannot satisfy the
    // checks. The quotes keep paths with spaces whole, and the request log and scenario are passed
    // through the environment.
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir +
                      "' && TASKBAR_REQUEST_LOG=requests.log TASKBAR_SCENARIO='" + TEST_SOURCE_DIR +
                      "/tests/host/other_windows.scenario' '" + TEST_BINARY_DIR + "/taskbar' 2>stderr.txt";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    // The frames take the decoration colours the taskbar published (the
    // stand-in's own until then).
    std::uint32_t frame = ws::FRAME_COLOUR, title = ws::TITLE_COLOUR;
    std::ifstream log(dir + "/requests.log");
    for (std::string l; std::getline(log, l);) {
        const std::size_t at = l.find(" colour=#");
        if (at == std::string::npos) continue;
        // The searched text is 9 characters long, so the six hex digits start right after it.
        // Later lines overwrite earlier ones, leaving the colour published last.
        const std::uint32_t c = std::uint32_t(std::stoul(l.substr(at + 9, 6), nullptr, 16));
        // The space after the key number keeps longer numbers with the same first digit from
        // matching.
        if (l.find("deco-colour key=0 ") != std::string::npos) frame = c;
        if (l.find("deco-colour key=4 ") != std::string::npos) title = c;
    }
    std::vector<std::uint32_t> px;
    int w, h;
    ASSERT_TRUE(testsupport::read_png(dir + "/windows.png", &px, &w, &h));
    ASSERT_EQ(1024, w);
    ASSERT_EQ(768, h);
    // Uses the width of the file just read, since the picture comes from the child process and
    // this process's screen may have another size.
    auto p = [&](int x, int y) { return px[std::size_t(y) * 1024 + std::size_t(x)]; };
    EXPECT_EQ(host::screen::DESKTOP, p(5, 5));
    EXPECT_EQ(frame, p(100, 100)); // the editor's frame corner
    EXPECT_EQ(title, p(450, 110)); // its title bar past the title
    // The title "Notes - editor" is set in the real face from the bar's
    // left: ink in its first 100 pixels, none in the rest of the bar.
    int ink = 0;
    // The scan stays within the bar. The exact shapes depend on the real font, so the title's part
    // is only counted and must exceed 100 inked pixels, while from column 202 on each pixel must
    // be plain bar colour.
    for (int y = 102; y < 120; ++y)
        for (int x = 102; x < 498; ++x) {
            if (x >= 202) {
                ASSERT_EQ(title, p(x, y)) << x << "," << y;
            } else if (p(x, y) != title) {
                ++ink;
            }
        }
    EXPECT_GT(ink, 100);
    EXPECT_EQ(0xe0e0d0u, p(100 + ws::CLIENT_X, 100 + ws::CLIENT_Y)); // its client area
    EXPECT_EQ(0x3060a0u, p(450, 350));                               // the browser opened later, on top
    EXPECT_EQ(0xe0e0d0u, p(300, 300));
    EXPECT_EQ(host::screen::DESKTOP, p(700, 120)); // minimised: not shown
    EXPECT_EQ(host::screen::DESKTOP, p(950, 60));  // closed before the screenshot
}

} // namespace
