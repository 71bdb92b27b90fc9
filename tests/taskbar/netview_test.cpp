// The network images of /etc/netview/ (loaded once, used only as whole
// sets, a broken one never drawn) and the hover text with the hovered field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/temp_root.h"
#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "host/gateway.h"
#include "host/screen.h"
#include "sys/net.h"
#include "sys/screen.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "zel/text/text.h"

namespace {

using taskbar::u64;

// A symbol bitmap of w x h pixels of one colour; cut to len bytes when given.
std::string image(std::uint32_t w, std::uint32_t h, std::size_t len = 0) {
    std::string s = "ZIMG";
    s.append(reinterpret_cast<const char*>(&w), 4);
    s.append(reinterpret_cast<const char*>(&h), 4);
    for (std::uint32_t i = 0; i < w * h; ++i)
        s.append("\x10\x20\x30\xFF", 4);
    return len ? s.substr(0, len) : s;
}

class Netview : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(root_.make("netview-roots", {"/etc/netview"})); }
    void all(const char* skip = "") {
        for (const char* n : {"state-nocarrier", "state-noip", "state-noroute", "state-online"})
            if (std::strcmp(n, skip) != 0) root_.put(std::string("/etc/netview/") + n, image(16, 16));
        for (const char* n : {"mark-filtered", "mark-faked", "mark-none", "sys-faking"})
            if (std::strcmp(n, skip) != 0) root_.put(std::string("/etc/netview/") + n, image(12, 12));
    }
    testsupport::TempRoot root_;
};

TEST_F(Netview, LoadsEveryImageOnceAndCountsThem) {
    all();
    taskbar::netview_load_all();
    const taskbar::NetviewCounts& c = taskbar::netview_counts();
    EXPECT_EQ(4u, c.states);
    EXPECT_EQ(3u, c.marks);
    EXPECT_EQ(1u, c.faking);
    EXPECT_EQ(8u, c.files);
    EXPECT_EQ(12u + 12 * 12 * 4, c.smallest);
    for (u64 s = 0; s < 4; ++s)
        EXPECT_TRUE(taskbar::net_state_image(s)) << s;
    EXPECT_FALSE(taskbar::net_state_image(4));
    EXPECT_FALSE(taskbar::mark_image(0));
    EXPECT_TRUE(taskbar::mark_image(3));
    EXPECT_FALSE(taskbar::mark_image(4));
    // The faking image only while the fallback answers.
    EXPECT_FALSE(taskbar::fallback_image());
    taskbar::tray_status().fallback_active = 1;
    EXPECT_TRUE(taskbar::fallback_image());
    EXPECT_TRUE(taskbar::faking_image()) << "installed for the layout";
    // Never read again: a file removed later changes nothing.
    root_.remove("/etc/netview/mark-none");
    EXPECT_TRUE(taskbar::mark_image(3));
}

TEST_F(Netview, WholeSetsOnly) {
    all("state-online");
    root_.put("/etc/netview/mark-faked", image(12, 12).substr(0, 12)); // exactly the header
    taskbar::netview_load_all();
    EXPECT_EQ(3u, taskbar::netview_counts().states);
    EXPECT_FALSE(taskbar::net_state_image(0)) << "no state image without all four";
    EXPECT_EQ(2u, taskbar::netview_counts().marks) << "12 bytes is no image";
    EXPECT_FALSE(taskbar::mark_image(1));
}

TEST_F(Netview, BrokenImageIsTracedAndNeverDrawn) {
    all();
    // The header claims 16 x 16, the bytes hold half of it.
    root_.put("/etc/netview/state-noip", image(16, 16, 12 + 16 * 8 * 4));
    // Larger than its buffer: cut by the single read.
    root_.put("/etc/netview/mark-filtered", image(32, 32));
    taskbar::g.trace.on = true;
    testing::internal::CaptureStdout();
    taskbar::netview_load_all();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("taskbar: netview broken name=state-noip bytes=524\n")) << out;
    EXPECT_NE(std::string::npos, out.find("taskbar: netview broken name=mark-filtered bytes=640\n")) << out;
    EXPECT_EQ(4u, taskbar::netview_counts().states) << "counted as read";
    EXPECT_FALSE(taskbar::net_state_image(1));
    EXPECT_TRUE(taskbar::net_state_image(3));
    EXPECT_FALSE(taskbar::mark_image(1));
    EXPECT_TRUE(taskbar::mark_image(2));
}

TEST_F(Netview, NetworkDescription) {
    net::ipv4_configure(0xC0A80117, 0xFFFFFF00, 0xC0A80101);
    taskbar::TrayStatus& s = taskbar::tray_status();
    s.net_state = taskbar::NET_ONLINE;
    taskbar::net_tip();
    EXPECT_TRUE(taskbar::hover_on());
    EXPECT_STREQ("taskbar.tip.online  192.168.1.23  Maske 255.255.255.0  gw 192.168.1.1",
                 taskbar::hover_text());
    // A failed query leaves its number out and keeps its label.
    host::gateway::inject(kabi::SYS_NET_QUERY, kabi::E_IO, 1, kabi::net::Q_GATEWAY);
    taskbar::net_tip();
    host::gateway::clear_injections();
    EXPECT_STREQ("taskbar.tip.online  192.168.1.23  Maske 255.255.255.0  gw ", taskbar::hover_text());
    s.net_state = taskbar::NET_NO_ADDRESS;
    taskbar::net_tip();
    EXPECT_STREQ("taskbar.tip.noip", taskbar::hover_text());
    s.net_state = taskbar::NET_NO_CARRIER;
    s.fallback_active = 1;
    s.fallback_mode = 2;
    taskbar::net_tip();
    EXPECT_STREQ("taskbar.tip.nocarriertaskbar.tip.fakingtaskbar.tip.fb_always", taskbar::hover_text());

    char buf[32] = {};
    EXPECT_EQ(3u, taskbar::put_ipv4(buf, 3, -22)) << "an error writes nothing";
    EXPECT_EQ(7u, taskbar::put_ipv4(buf, 0, 0));
    EXPECT_STREQ("0.0.0.0", buf);
}

TEST_F(Netview, HoverTextNeverOverflows) {
    std::string long_text(400, 'x');
    taskbar::tip_set(long_text.c_str());
    EXPECT_EQ(94u, std::strlen(taskbar::hover_text()));
    std::size_t p = std::strlen(taskbar::hover_text());
    for (int i = 0; i < 4; ++i)
        p = taskbar::tip_append(p, long_text.c_str());
    EXPECT_EQ(222u, std::strlen(taskbar::hover_text()));
    // A cut never splits a character, and one through a joined word ends
    // in a joiner, which takes its bytes from the letters kept.
    taskbar::tip_clear();
    std::string arabic;
    for (int i = 0; i < 60; ++i)
        arabic += "\xd9\x85";
    taskbar::tip_set(arabic.c_str());
    EXPECT_EQ(arabic.substr(0, 90) + text::JOINER, taskbar::hover_text());
}

TEST_F(Netview, HoverFollowsThePointerAndReportsChangesOnce) {
    all();
    taskbar::netview_load_all();
    host::screen::set_size(1280, 800);
    ASSERT_TRUE(screen::init(false));
    taskbar::config_defaults();
    taskbar::geometry_update();
    taskbar::visible_rect();
    const taskbar::Rect bar = taskbar::bar_rect();
    taskbar::TrayField& net = *taskbar::tray_field(taskbar::FIELD_NETWORK);
    net.x = 700;
    net.y = 0;
    net.w = 30;
    net.h = bar.h;
    taskbar::TaskButton& b = taskbar::g.tasks.button[0];
    b = taskbar::TaskButton{};
    b.x = 100;
    b.w = 120;
    b.h = u64(bar.h);
    taskbar::g.tasks.count = 1;

    host::screen::set_pointer(int(bar.x + 710), int(bar.y + 5));
    EXPECT_TRUE(taskbar::hover_tips());
    EXPECT_EQ(taskbar::FIELD_NETWORK, taskbar::hover_field());
    EXPECT_TRUE(taskbar::hover_on());
    EXPECT_FALSE(taskbar::hover_tips()) << "nothing changed";

    // A button without a mark: no text; with mark 3: its text.
    host::screen::set_pointer(int(bar.x + 150), int(bar.y + 5));
    EXPECT_TRUE(taskbar::hover_tips());
    EXPECT_FALSE(taskbar::hover_on());
    b.net_mark = 3;
    EXPECT_TRUE(taskbar::hover_tips());
    EXPECT_STREQ("taskbar.tip.none", taskbar::hover_text());

    // Leaving the bar: one change, then none.
    host::screen::set_pointer(int(bar.x + 150), int(bar.y) - 50);
    EXPECT_TRUE(taskbar::hover_tips());
    EXPECT_EQ(taskbar::NO_FIELD, taskbar::hover_field());
    EXPECT_FALSE(taskbar::hover_tips());
}

} // namespace
