// The network wrappers and the fallback mode's settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/temp_root.h"
#include "abi/errors.h"
#include "host/gateway.h"
#include "host/services.h"
#include "runtime/lx.h"
#include "sys/net.h"

namespace {

namespace gw = host::gateway;

// The expected bytes are spelled out here, 56 with the newline. The file sizes checked below are
// this plus the "fallback=" line, so a change of the text changes them too.
const std::string HEADER = "# brel, round NETVIEW: the systemwide network fallback.\n";

class NetConf : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tr_.make("net-roots", {"/etc"}));
        root_ = tr_.dir();
    }
    std::string conf() const { return slurp(root_ + "/etc/netview.conf"); }
    // Any name in /etc but the settings file: a writer's temporary left behind.
    bool left_over() const {
        // The fixture makes /etc empty, so any other name in it comes from the writer under test.
        for (const auto& e : std::filesystem::directory_iterator(root_ + "/etc"))
            if (e.path().filename() != "netview.conf") return true;
        return false;
    }
    // A file that cannot be opened reads as empty text, so a missing settings file fails the
    // comparisons instead of stopping the test.
    static std::string slurp(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    testsupport::TempRoot tr_;
    std::string root_;
};

TEST_F(NetConf, EnableWritesModeAndFile) {
    EXPECT_EQ(0, net::fallback_enable(true));
    EXPECT_EQ(2, host::net::state().fallback);
    EXPECT_TRUE(net::fallback_on());
    EXPECT_EQ(HEADER + "fallback=always\n", conf());
    EXPECT_EQ(72u, conf().size());

    // "off" makes a file three bytes shorter than "always" did, so old bytes left at the end would
    // show in the text and the size.
    EXPECT_EQ(0, net::fallback_enable(false));
    EXPECT_EQ(0, host::net::state().fallback);
    EXPECT_FALSE(net::fallback_on());
    EXPECT_EQ(HEADER + "fallback=off\n", conf()); // the longer file is gone whole
    EXPECT_EQ(69u, conf().size());
}

TEST_F(NetConf, ModeNames) {
    struct Case {
        std::int64_t mode;
        // A mode outside 0 to 2 is named and written as "off", whereas set_fallback_mode() refuses
        // such a mode with E_INVAL.
        const char* name;
        std::size_t file;
    } cases[] = {{0, "off", 69}, {1, "when-offline", 78}, {2, "always", 72}, {7, "off", 69}, {-1, "off", 69}};
    for (const auto& c : cases) {
        char buf[16];
        EXPECT_EQ(std::strlen(c.name), net::fallback_mode_name(c.mode, buf, sizeof buf));
        EXPECT_STREQ(c.name, buf);
        ASSERT_TRUE(net::write_fallback_conf(c.mode));
        EXPECT_EQ(HEADER + "fallback=" + c.name + "\n", conf());
        EXPECT_EQ(c.file, conf().size());
    }
    // The name has 12 letters and needs 13 bytes. A buffer too small gives 0, not a shortened
    // name.
    char small[12];
    EXPECT_EQ(0u, net::fallback_mode_name(1, small, sizeof small)); // "when-offline" and its NUL do not fit
}

TEST_F(NetConf, RefusedModeLeavesTheFileAlone) {
    ASSERT_TRUE(net::write_fallback_conf(1));
    // The error injected into the service comes back unchanged from fallback_enable(). The mode is
    // set before the file is written, so a refusal must leave "when-offline" on disk.
    gw::inject(1313, -1, 0, 0, 1);
    EXPECT_EQ(-1, net::fallback_enable(true));
    gw::inject(1313, -13, 0, 0, 1);
    EXPECT_EQ(-13, net::fallback_enable(true));
    EXPECT_EQ(HEADER + "fallback=when-offline\n", conf());
    EXPECT_EQ(kabi::E_INVAL, net::set_fallback_mode(3));
}

TEST_F(NetConf, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(net::write_fallback_conf(1));
    const std::string old = conf();

    // The service keeps the new mode; the file keeps the old one, whole.
    lx::fail_next(lx::Op::Write, lx::E_NOSPC);
    EXPECT_EQ(-1, net::fallback_enable(true));
    EXPECT_EQ(2, host::net::state().fallback);
    EXPECT_EQ(old, conf());
    EXPECT_FALSE(left_over());

    // The rename comes after the new text is written to a temporary, so a failure here must also
    // remove that temporary.
    lx::fail_next(lx::Op::Rename, lx::E_IO);
    EXPECT_FALSE(net::write_fallback_conf(0));
    EXPECT_EQ(old, conf());
    EXPECT_FALSE(left_over());

    lx::fail_next(lx::Op::Open, lx::E_ACCES);
    EXPECT_FALSE(net::write_fallback_conf(0));
    EXPECT_EQ(old, conf());

    // A write cut short is finished, never taken for the whole file.
    lx::short_write_next(10);
    EXPECT_TRUE(net::write_fallback_conf(2));
    EXPECT_EQ(HEADER + "fallback=always\n", conf());
}

TEST(Net, QueriesAndConfiguration) {
    EXPECT_EQ(0xC0A80114, net::ipv4_address());
    EXPECT_EQ(0xFFFFFF00, net::ipv4_netmask());
    EXPECT_EQ(0xC0A80101, net::ipv4_gateway());
    EXPECT_EQ(3, host::net::connection());

    // Clearing the address also takes the connection state from 3 to 1, and configuring one brings
    // it back to 3.
    EXPECT_EQ(0, net::ipv4_clear());
    EXPECT_EQ(0, net::ipv4_address());
    EXPECT_EQ(1, host::net::connection());
    EXPECT_EQ(0, net::ipv4_configure(0x0A000002, 0xFF000000, 0x0A000001));
    EXPECT_EQ(0x0A000002, net::ipv4_address());
    EXPECT_EQ(3, host::net::connection());

    gw::inject(1300, -5);
    EXPECT_EQ(-5, net::ipv4_address()); // errors pass through
    // Unlike the address query, fallback_mode() does not hand on the error: a failed query reads
    // as 0, the mode named "off".
    gw::inject(1310, -5);
    EXPECT_EQ(0, net::fallback_mode());
    EXPECT_FALSE(net::fallback_on());
}

} // namespace
