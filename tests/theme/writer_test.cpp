// The writer of the style file's mode line.
#include <string>

#include "fixture.h"

namespace {

using namespace theme;
using themetest::Root;

class ModeWriter : public Root {};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(ModeWriter, ReplacesOnlyModeLines) {
    struct {
        const char* before;  // nullptr: no file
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
        {"a\n\nb\n", MODE_AUTO, "a\n\nb\nmode=auto\n"},
        {"", MODE_LIGHT, "mode=light\n"},
        {nullptr, MODE_LIGHT, "mode=light\n"},
        {nullptr, MODE_DARK, "mode=dark\n"},
    };
    for (auto& r : rows) {
        if (r.before) put("/etc/theme.conf", r.before);
        else remove("/etc/theme.conf");
        EXPECT_TRUE(conf_set_mode(r.mode)) << (r.before ? r.before : "(none)");
        EXPECT_EQ(r.after, get("/etc/theme.conf")) << (r.before ? r.before : "(none)");
        EXPECT_FALSE(exists("/etc/theme.conf.new"));
    }
}

TEST_F(ModeWriter, FileLargerThanTheBufferIsCutAtItsEnd) {
    // Only the first 4095 bytes are read, and the new text is cut to 4095.
    put("/etc/theme.conf", "mode=auto\n" + std::string(5000, 'x') + "\nscheme=lost\n");
    EXPECT_TRUE(conf_set_mode(MODE_DARK));
    EXPECT_EQ("mode=dark\n" + std::string(4085, 'x'), get("/etc/theme.conf"));

    // Replacing lines makes the text longer than the buffer.
    put("/etc/theme.conf", repeat("mode=\n", 700));
    EXPECT_TRUE(conf_set_mode(MODE_LIGHT));
    EXPECT_EQ(repeat("mode=light\n", 372) + "mod", get("/etc/theme.conf"));
    EXPECT_EQ(4095u, get("/etc/theme.conf").size());
}

TEST_F(ModeWriter, FailedWritesLeaveTheOldFileWhole) {
    const std::string old = "scheme=ocean\nmode=light\n";
    struct {
        lx::Op op;
        long err;
    } faults[] = {{lx::Op::Write, lx::E_NOSPC}, {lx::Op::Rename, lx::E_IO}, {lx::Op::Open, lx::E_ACCES},
                  {lx::Op::Read, lx::E_IO}};
    for (auto& f : faults) {
        put("/etc/theme.conf", old);
        lx::fail_next(f.op, f.err);
        EXPECT_FALSE(conf_set_mode(MODE_DARK)) << int(f.op);
        EXPECT_EQ(old, get("/etc/theme.conf")) << int(f.op);
        EXPECT_FALSE(exists("/etc/theme.conf.new")) << int(f.op);
        lx::fail_next(f.op, 0, 0);
    }
    // A write cut short is carried on until the whole text is out.
    lx::short_write_next(4);
    EXPECT_TRUE(conf_set_mode(MODE_DARK));
    EXPECT_EQ("scheme=ocean\nmode=dark\n", get("/etc/theme.conf"));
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

} // namespace
