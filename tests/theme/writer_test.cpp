// The writer of the style file's mode line.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "fixture.h"
#include "runtime/lx.h"

namespace {

using namespace theme;
using themetest::Root;

class ModeWriter : public Root {
  protected:
    // Names in /etc besides the fixture's folders: the style file, and any
    // temporary a writer left behind.
    std::set<std::string> etc_files() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_.dir() + "/etc"))
            if (!e.is_directory()) names.insert(e.path().filename().string());
        return names;
    }
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST_F(ModeWriter, ReplacesOnlyModeLines) {
    struct {
        const char* before; // nullptr: no file
        std::uint64_t mode;
        const char* after;
    } rows[] = {
        {"scheme=ocean\nmode=auto\nshape=soft\n", MODE_DARK, "scheme=ocean\nmode=dark\nshape=soft\n"},
        {"mode=dark\nx=1\nmode=auto\n", MODE_LIGHT, "mode=light\nx=1\nmode=light\n"},
        {"moder=1\n mode=dark\nmode\n", MODE_DARK, "moder=1\n mode=dark\nmode\nmode=dark\n"},
        {"mode=\n", MODE_DARK, "mode=dark\n"},
        {"mode=light # day\n", 7, "mode=auto\n"},
        {"scheme=ocean", MODE_LIGHT, "scheme=ocean\nmode=light\n"},
        {"mode=dark\r\nscheme=a\r\n", MODE_LIGHT, "mode=light\nscheme=a\r\n"},
        {"mode=light\rscheme=a\rshape=soft\r", MODE_DARK, "mode=dark\rscheme=a\rshape=soft\r"},
        {"scheme=a\rmode=auto", MODE_LIGHT, "scheme=a\rmode=light\n"},
        {"# note \r", MODE_DARK, "# note \rmode=dark\n"},
        {"a\n\nb\n", MODE_AUTO, "a\n\nb\nmode=auto\n"},
        {"", MODE_LIGHT, "mode=light\n"},
        {nullptr, MODE_LIGHT, "mode=light\n"},
        {nullptr, MODE_DARK, "mode=dark\n"},
    };
    for (auto& r : rows) {
        if (r.before)
            put("/etc/theme.conf", r.before);
        else
            remove("/etc/theme.conf");
        EXPECT_TRUE(conf_set_mode(r.mode)) << (r.before ? r.before : "(none)");
        EXPECT_EQ(r.after, get("/etc/theme.conf")) << (r.before ? r.before : "(none)");
        EXPECT_EQ(std::set<std::string>{"theme.conf"}, etc_files()) << (r.before ? r.before : "(none)");
        // The reader splits the lines as the writer did: it reads back the
        // mode written.
        load(false);
        EXPECT_EQ(r.mode > MODE_AUTO ? MODE_AUTO : r.mode, mode()) << (r.before ? r.before : "(none)");
    }
}

// A theme.conf kept elsewhere through a link is written where it lies:
// the link stays a link and its target holds the new mode.
TEST_F(ModeWriter, WritesThroughALink) {
    std::filesystem::create_directories(root_.dir() + "/home/dot");
    put("/home/dot/theme.conf", "scheme=ocean\nmode=light\n");
    std::filesystem::create_symlink("../home/dot/theme.conf", root_.dir() + "/etc/theme.conf");
    ASSERT_TRUE(conf_set_mode(MODE_DARK));
    EXPECT_TRUE(std::filesystem::is_symlink(root_.dir() + "/etc/theme.conf"));
    EXPECT_EQ("scheme=ocean\nmode=dark\n", get("/home/dot/theme.conf"));
}

// The module buffer's reader and writer by their own names.
TEST_F(ModeWriter, ConfReadAndWriteThroughTheModuleBuffer) {
    EXPECT_EQ(lx::E_NOENT, conf_read("/etc/nothing.conf"));
    put("/etc/other.conf", "scheme=a\nmode=dark\n");
    ASSERT_EQ(19, conf_read("/etc/other.conf"));
    char* buf = conf_buffer();
    EXPECT_EQ(std::string("scheme=a\nmode=dark\n"), std::string(buf));
    buf[7] = 'b';
    EXPECT_TRUE(conf_write("/etc/other.conf", 9));
    EXPECT_EQ("scheme=b\n", get("/etc/other.conf"));
    // A file longer than the buffer: its first CONF_CAP - 1 bytes, a NUL after.
    put("/etc/big.conf", std::string(5000, 'x'));
    EXPECT_EQ(long(CONF_CAP - 1), conf_read("/etc/big.conf"));
    EXPECT_EQ(0, conf_buffer()[CONF_CAP - 1]);
}

TEST_F(ModeWriter, TextThatDoesNotFitTheBufferIsLeftWhole) {
    // Rewriting from the first 4095 bytes would lose the rest of the file:
    // the writer reports failure and the file keeps every byte.
    const std::string big = "mode=auto\n" + std::string(5000, 'x') + "\nscheme=kept\n";
    put("/etc/theme.conf", big);
    EXPECT_FALSE(conf_set_mode(MODE_DARK));
    EXPECT_EQ(big, get("/etc/theme.conf"));

    // Replacing lines would make the text longer than the buffer.
    const std::string many = repeat("mode=\n", 680);
    put("/etc/theme.conf", many);
    EXPECT_FALSE(conf_set_mode(MODE_LIGHT));
    EXPECT_EQ(many, get("/etc/theme.conf"));
    EXPECT_EQ(std::set<std::string>{"theme.conf"}, etc_files());

    // Exactly 4095 bytes of result still fit.
    const std::string fits = std::string(4084, 'y') + "\nmode=dark\n";
    ASSERT_EQ(4095u, fits.size());
    put("/etc/theme.conf", fits);
    EXPECT_TRUE(conf_set_mode(MODE_AUTO));
    EXPECT_EQ(std::string(4084, 'y') + "\nmode=auto\n", get("/etc/theme.conf"));
}

TEST_F(ModeWriter, FailedWritesLeaveTheOldFileWhole) {
    const std::string old = "scheme=ocean\nmode=light\n";
    struct {
        lx::Op op;
        long err;
    } faults[] = {{lx::Op::Write, lx::E_NOSPC},
                  {lx::Op::Rename, lx::E_IO},
                  {lx::Op::Open, lx::E_ACCES},
                  {lx::Op::Read, lx::E_IO}};
    for (auto& f : faults) {
        put("/etc/theme.conf", old);
        // Chosen first (the writer reads the file at the choice), the
        // fault then meets the save.
        keep_mode(MODE_DARK);
        lx::fail_next(f.op, f.err);
        EXPECT_FALSE(save_pending()) << int(f.op); // a refusal ends the wait
        EXPECT_EQ(NO_MODE, mode_pending()) << int(f.op);
        EXPECT_EQ(old, get("/etc/theme.conf")) << int(f.op);
        EXPECT_EQ(std::set<std::string>{"theme.conf"}, etc_files()) << int(f.op);
        lx::fail_next(f.op, 0, 0);
    }
    // A write cut short is carried on until the whole text is out.
    lx::short_write_next(4);
    EXPECT_TRUE(conf_set_mode(MODE_DARK));
    EXPECT_EQ("scheme=ocean\nmode=dark\n", get("/etc/theme.conf"));
}

TEST_F(ModeWriter, TwoWritersAtOnceLeaveOneWholeVersion) {
    // Two processes flip the mode as fast as they can while this one reads:
    // each read must find one writer's whole text, never a mix of both.
    const std::string dark = "scheme=ocean\nmode=dark\n", light = "scheme=ocean\nmode=light\n";
    put("/etc/theme.conf", dark);
    constexpr int WRITES = 1000;
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            for (int i = 0; i < WRITES; ++i)
                conf_set_mode(k == 0 ? MODE_DARK : MODE_LIGHT);
            _exit(0);
        }
    }
    int reads = 0, torn = 0;
    std::string example;
    for (int running = 2; running > 0;) {
        std::string text = get("/etc/theme.conf");
        ++reads;
        if (text != dark && text != light) {
            ++torn;
            example = text;
        }
        for (pid_t& kid : kids) {
            int status = 0;
            if (kid > 0 && waitpid(kid, &status, WNOHANG) == kid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                kid = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(0, torn) << "of " << reads << " reads, e.g. \"" << example << "\"";
    const std::string last = get("/etc/theme.conf");
    EXPECT_TRUE(last == dark || last == light) << last;
    EXPECT_EQ(std::set<std::string>{"theme.conf"}, etc_files());
}

TEST_F(ModeWriter, NextPollLoadsTheWrittenMode) {
    put("/etc/theme.conf", "scheme=none\nmode=light\n");
    load_default();
    EXPECT_FALSE(poll());
    set_scheme(MODE_DARK);
    ASSERT_TRUE(conf_set_mode(MODE_DARK));
    host::clock::advance_ns(500'000'000);
    poll();
    EXPECT_EQ(MODE_DARK, mode());
    EXPECT_TRUE(dark_active());
}

// The dark tile's mode waits behind another program's hold on /etc; then
// another program changes the style file. A mode it chose after the
// user's click stays, and the theme loads it; another key it changed (the
// mode as it was) leaves the user's dark to go in beside it. The order is
// the users' on the wall clock; the oracle the file's bytes.
TEST_F(ModeWriter, AModeAnotherProgramChoseAfterTheClickStaysAndIsLoaded) {
    struct Row {
        const char* what;
        const char* theirs; // the other program's text, written after the click
        const char* file;   // the file once the save ended
        u64 shown;          // the mode the theme then loads
    };
    const Row rows[] = {
        {"their later mode", "scheme=none\nmode=auto\n", "scheme=none\nmode=auto\n", MODE_AUTO},
        {"their other key", "scheme=none\nmode=light\nshadow=on\n", "scheme=none\nmode=dark\nshadow=on\n",
         MODE_DARK},
    };
    for (const Row& r : rows) {
        themetest::fresh_theme();
        put("/etc/theme.conf", "scheme=none\nmode=light\n");
        load_default();
        const int held = ::open((root_.dir() + "/etc").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(0, ::flock(held, LOCK_EX));
        testing::internal::CaptureStderr();
        set_scheme(MODE_DARK);
        keep_mode(MODE_DARK);                  // the click
        EXPECT_TRUE(save_pending()) << r.what; // kept out by the hold
        put("/etc/theme.conf", r.theirs);
        ::close(held);
        host::clock::advance_ns(500'000'000);
        EXPECT_FALSE(save_pending()) << r.what; // done
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.file, get("/etc/theme.conf")) << r.what;
        poll();
        EXPECT_EQ(r.shown, mode()) << r.what;
    }
}

} // namespace
