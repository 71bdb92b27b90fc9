// The bar's settings file: the reader's cases, the pins' cleaning, what
// stands in the file's place, the writer's text and the round trip. The
// writers' tables (links, permissions, refusals, writers taking turns)
// have their own file, conf_writers_test.cpp.
#include "host/host.h"
#include "host/screen.h"
#include "runtime/files.h"
#include "runtime/lx.h"
#include "sys/screen.h"
#include "sys/setfile.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "tests/support/temp_root.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "conf_fixture.h"

namespace {

using namespace conftest;

struct ReadCase {
    std::string text;
    int scale;
    u64 TaskbarConfig::*field;
    u64 want;
};

TEST_F(Conf, ReaderAppliesWhatItKnowsAndLimitsEveryValue) {
    using C = TaskbarConfig;
    const std::string big = "99999999999999999999"; // past 64 bits
    const ReadCase cases[] = {
        {"edge=top\n", 1, &C::edge, 1},
        {"edge=Top\n", 1, &C::edge, 0},
        {"edge= top\n", 1, &C::edge, 0},
        {"edge=top=left\n", 1, &C::edge, 0},
        {"edge=right\r\n", 1, &C::edge, 3},
        {std::string("edge=top\0left\n", 14), 1, &C::edge, 0}, // a NUL hides nothing
        {"EDGE=top\n", 1, &C::edge, 0},
        {" edge=top\n", 1, &C::edge, 0},
        {"# edge=top\n", 1, &C::edge, 0},
        {"junk line\nedge=left", 1, &C::edge, 2},    // no LF at the end
        {"edge=top\nedge=bottom\n", 1, &C::edge, 0}, // the last wins
        {"height=30\n", 2, &C::height, 60},
        {"height=10\n", 2, &C::height, 40},
        {"height=x\n", 1, &C::height, 30},
        {"height=" + big + "\n", 3, &C::height, 144},
        {"width=200\n", 1, &C::width, 128},
        {"width=1a2\n", 1, &C::width, 56},
        {"width=" + big + "\n", 1, &C::width, 128},
        {"width=18446744073709551616\n", 1, &C::width, 128},       // 2^64 does not wrap to 0
        {"width=000000000000000000000000100\n", 1, &C::width, 56}, // only 23 characters count
        {"autohide=1\nautohide=2\n", 1, &C::autohide, 0},
        {"autohide=3\n", 1, &C::autohide, 1},
        {"hide_missing=100000000000000000000\n", 1, &C::hide_missing, 0}, // even, past 64 bits
        {"ontop=x\n", 1, &C::ontop, 1},
        {"clock_lines=5\n", 1, &C::clock_lines, 1},
        {"clock_lines=2\n", 1, &C::clock_lines, 2},
        {"clock_lines=2\nclock_lines=two\n", 1, &C::clock_lines, 2},
        {"align=centre\n", 1, &C::align, 1},
        {"align=c\n", 1, &C::align, 1},
        {"align=c\nalign=\n", 1, &C::align, 0},
        {"labels=never\n", 1, &C::labels, 0},
        {"labels=always\n", 1, &C::labels, 1},
        {"labels=never\nlabels=when_full\n", 1, &C::labels, 2},
        {"labels=Never\n", 1, &C::labels, 2},
        {std::string("labels=never\0x\n", 15), 1, &C::labels, 2},
        {"tray_demo=150\n", 1, &C::tray_demo, 101},
        {"tray_demochg=3\n", 1, &C::tray_demochg, 1},
        {"badges=12\n", 1, &C::badges, 9},
        {"clock_seconds=1\r\nclock_date=1\r\n", 1, &C::clock_date, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        at_scale(c.scale);
        root_.put(CONF, c.text);
        EXPECT_TRUE(taskbar::config_read());
        EXPECT_EQ(c.want, taskbar::config().*c.field);
    }
}

TEST_F(Conf, PinsAreCleanedCutAndCounted) {
    struct {
        const char* line;
        const char* want;
    } cases[] = {
        {"pins= alpha , ,beta,,gamma\n", "alpha,beta,gamma"},
        {"pins=my app\n", "myapp"},
        {"pins=\ta\t,b\r\n", "a,b"},
        {"pins=a,b,c,d,,e,f,g,h,i,j,k,l\n", "a,b,c,d,e,f,g,h,i,j"},
        {"pins=abcdefghijklmnopqrstuvwxyz1234,z\n", "abcdefghijklmnopqrstuvw,z"},
        {"pins=x\npins=\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        taskbar::config_defaults();
        root_.put(CONF, c.line);
        ASSERT_TRUE(taskbar::config_read());
        EXPECT_EQ(c.want, pins(taskbar::config()));
    }
}

TEST_F(Conf, PinsThatCouldLeaveTheirFolderAreDroppedAndTraced) {
    root_.put("/etc/uitrace", "");
    taskbar::trace_init(nullptr);
    ASSERT_TRUE(taskbar::trace_on());
    root_.put(CONF, "pins=..,../etc,.hidden,a/b,ok,x..y,t\x01\x1b[2J,v1.2_a-b,\xc3\xa9\n");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(taskbar::config_read());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("ok,v1.2_a-b", pins(taskbar::config()));
    EXPECT_EQ("taskbar: pin refused name=..\n"
              "taskbar: pin refused name=../etc\n"
              "taskbar: pin refused name=.hidden\n"
              "taskbar: pin refused name=a/b\n"
              "taskbar: pin refused name=x..y\n"
              "taskbar: pin refused name=t\\x01\\x1b[2J\n" // no raw control byte
              "taskbar: pin refused name=\xc3\xa9\n",
              out);
    EXPECT_EQ(std::string::npos, out.find('\x1b'));
}

TEST_F(Conf, PinsStayWhileAPinDragIsPending) {
    root_.put(CONF, "pins=a,b\n");
    ASSERT_TRUE(taskbar::config_read());
    taskbar::set_pins_held([] { return true; });
    root_.put(CONF, "pins=c\nedge=top\n");
    ASSERT_TRUE(taskbar::config_read());
    EXPECT_EQ("a,b", pins(taskbar::config()));
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge);
}

// What the bar wrote it has seen: a re-read of its own text is no edit,
// and the next text of another program is one again.
TEST_F(Conf, ARereadOfTheBarsOwnWriteFindsNoChange) {
    root_.put(CONF, "pins=a,b\n");
    ASSERT_TRUE(taskbar::config_read());
    taskbar::config().edge = taskbar::EDGE_TOP;
    ASSERT_TRUE(taskbar::config_write());
    EXPECT_EQ(0u, taskbar::config_reread());
    root_.put(CONF, "edge=top\npins=a,b\n");
    EXPECT_EQ(taskbar::REREAD_NEW_TEXT, taskbar::config_reread());
}

TEST_F(Conf, ALongFileIsReadToByte1023AndALineCutThereTakesItsValueToTheCut) {
    const std::string head = "edge=left\n#";
    const std::string line = "width=11";
    std::string text = head + std::string(1023 - head.size() - line.size() - 1, 'x') + "\n" + line;
    ASSERT_EQ(1023u, text.size());
    root_.put(CONF, text + "9\nedge=top\n");
    ASSERT_TRUE(taskbar::config_read());
    EXPECT_EQ(taskbar::EDGE_LEFT, taskbar::config().edge);
    EXPECT_EQ(56u, taskbar::config().width); // 11, not 119
}

TEST_F(Conf, CrLfReadsAsLf) {
    const std::string lf = "edge=right\nwidth=90\nlabels=always\nalign=center\npins=a,b\nclock_12h=1\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    root_.put(CONF, lf);
    ASSERT_TRUE(taskbar::config_read());
    std::string want = dump(taskbar::config());
    taskbar::config_defaults();
    root_.put(CONF, crlf);
    ASSERT_TRUE(taskbar::config_read());
    EXPECT_EQ(want, dump(taskbar::config()));
    EXPECT_EQ(90u, taskbar::config().width);
}

TEST_F(Conf, NothingReadableChangesNothing) {
    taskbar::config().edge = taskbar::EDGE_TOP;
    const std::string before = dump(taskbar::config());
    EXPECT_FALSE(taskbar::config_read()); // missing
    root_.put(CONF, "");
    EXPECT_FALSE(taskbar::config_read()); // empty
    root_.put(CONF, "edge=left\n");
    lx::fail_next(lx::Op::Read, lx::E_IO);
    EXPECT_FALSE(taskbar::config_read()); // a read error
    root_.remove(CONF);
    std::filesystem::create_directory(root_.dir() + CONF);
    EXPECT_FALSE(taskbar::config_read()); // a folder
    std::filesystem::remove(root_.dir() + CONF);
    ASSERT_EQ(0, mkfifo((root_.dir() + CONF).c_str(), 0600));
    EXPECT_FALSE(taskbar::config_read()); // a FIFO without a writer: no wait
    EXPECT_EQ(before, dump(taskbar::config()));
}

// The writer replaces only a file whose settings it knows whole: one it
// cannot read (refused by the runtime's gate, as a mode-000 file is for
// a user; tests here run as root, who reads it anyway) or one longer than
// the bar reads is left as it is, and the write is reported failed. A
// missing file is written.
TEST_F(Conf, WriterKeepsAFileItCouldNotReadWhole) {
    const std::string tail = "pins=mail,editor\n";
    const std::string long_text = "# " + std::string(taskbar::CONF_BYTES, 'x') + "\nedge=left\n" + tail;
    root_.put(CONF, long_text);
    EXPECT_TRUE(taskbar::config_read());
    taskbar::config().edge = taskbar::EDGE_TOP;
    EXPECT_FALSE(taskbar::config_write());
    EXPECT_EQ(long_text, written());

    root_.put(CONF, "edge=left\n" + tail);
    lx::fail_next(lx::Op::Open, lx::E_ACCES);
    EXPECT_FALSE(taskbar::config_write());
    EXPECT_EQ("edge=left\n" + tail, written());
    EXPECT_EQ(0u, taskbar::config_writes());

    root_.remove(CONF);
    EXPECT_TRUE(taskbar::config_write());
    EXPECT_NE(std::string::npos, written().find("\nedge=top\n"));
}

// A change the file could not take (a drag, with the file too long to be
// replaced) stays in force: a re-read of the unchanged file does not undo
// it, and standard error says once why it was not saved. A change of the
// file is applied again.
TEST_F(Conf, ARefusedWriteKeepsTheChangeUntilTheFileChanges) {
    const std::string long_text = "edge=left\npins=a,b\n# " + std::string(taskbar::CONF_BYTES, 'x') + "\n";
    root_.put(CONF, long_text);
    ASSERT_TRUE(taskbar::config_read());
    taskbar::config().edge = taskbar::EDGE_TOP;
    std::swap(taskbar::config().pins[0], taskbar::config().pins[1]);
    std::string told;
    for (int i = 0; i < 3; ++i) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(taskbar::config_write());
        told += testing::internal::GetCapturedStderr();
        taskbar::config_read();
        EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge) << i;
        EXPECT_EQ("b,a", pins(taskbar::config())) << i;
    }
    EXPECT_EQ("taskbar: /etc/taskbar.conf: the change could not be saved, it is longer than the bar reads\n",
              told);
    EXPECT_EQ(long_text, written());
    root_.put(CONF, "edge=right\n");
    ASSERT_TRUE(taskbar::config_read());
    EXPECT_EQ(taskbar::EDGE_RIGHT, taskbar::config().edge);
    EXPECT_EQ("b,a", pins(taskbar::config())); // no pins line: the pins stay
}

// The reader takes 1023 bytes: a file of 1024 whose last byte is the final
// LF was read whole, so nothing is said to be left out and the writer may
// replace it; any other byte there is a setting past the read.
TEST_F(Conf, AFileWhoseOnlyUnreadByteIsItsFinalLfWasReadWhole) {
    const std::string head = "edge=left\n#";
    for (const char* last : {"\n", "x", "\nx"}) {
        const std::string text =
            head + std::string(taskbar::CONF_BYTES - 1 - head.size() - 1, 'x') + "\n" + std::string(last);
        ASSERT_EQ(taskbar::CONF_BYTES - 1 + std::strlen(last), text.size());
        root_.put(CONF, text);
        taskbar::config_defaults();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(taskbar::config_read());
        const std::string told = testing::internal::GetCapturedStderr();
        const bool whole = std::string(last) == "\n";
        EXPECT_EQ(whole, told.empty()) << told;
        taskbar::config().edge = taskbar::EDGE_TOP;
        testing::internal::CaptureStderr();
        EXPECT_EQ(whole, taskbar::config_write()) << last;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(whole, ("\n" + written()).find("\nedge=top\n") != std::string::npos) << last;
    }
}

// A file the bar cannot use, or only in part, is named on standard error
// with the reason, once per change of the file; a refused pin is traced
// once per change too, not at every re-read.
TEST_F(Conf, UnusableFileIsToldOncePerChange) {
    taskbar::g.trace.on = true;
    struct Step {
        const char* put; // nullptr: as it is
        long fail;       // an open failure the runtime answers, 0 none
        const char* told;
    } steps[] = {
        {nullptr, 0, "missing, the defaults are in use"},
        {nullptr, 0, ""},
        {nullptr, lx::E_ACCES, "cannot be read, the defaults are in use"},
        {nullptr, lx::E_ACCES, ""},
        {"pins=mail,../x\n", 0, "values refused, those settings keep their defaults"},
        {"pins=mail,../x\n", 0, ""},
        {"edge=top\n", 0, ""},
        // Once a text was applied, the bar keeps the settings in force.
        {"", 0, "empty, the settings in force are kept"},
    };
    std::string traced;
    for (const Step& s : steps) {
        if (s.put) root_.put(CONF, s.put);
        if (s.fail) lx::fail_next(lx::Op::Open, s.fail);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        taskbar::config_read();
        traced += testing::internal::GetCapturedStdout();
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(*s.told ? std::string("taskbar: /etc/taskbar.conf: ") + s.told + "\n" : "", told)
            << (s.put ? s.put : "(as it is)");
    }
    EXPECT_EQ("taskbar: pin refused name=../x\n", traced);
    root_.remove(CONF);
    std::filesystem::create_directory(root_.dir() + CONF);
    testing::internal::CaptureStderr();
    taskbar::config_read();
    EXPECT_EQ("taskbar: /etc/taskbar.conf: not a regular file, the settings in force are kept\n",
              testing::internal::GetCapturedStderr());
    std::filesystem::remove(root_.dir() + CONF);
    root_.put(CONF, "edge=top\nwidth=60\n");
    ASSERT_TRUE(taskbar::config_read());
    root_.remove(CONF); // deleted while the bar runs
    testing::internal::CaptureStderr();
    taskbar::config_read();
    EXPECT_EQ("taskbar: /etc/taskbar.conf: missing, the settings in force are kept\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge);
    taskbar::g = {};
}

TEST_F(Conf, WriterGolden) {
    TaskbarConfig& c = taskbar::config();
    c.height = 28;
    c.tray_demo = 7; // not written
    c.tray_demochg = 1;
    std::snprintf(c.pins[0], taskbar::PIN_BYTES, "alpha");
    std::snprintf(c.pins[1], taskbar::PIN_BYTES, "beta");
    c.pin_count = 2;
    // A missing file is written whole; a save into an existing one
    // changes the keys it changed.
    ASSERT_TRUE(taskbar::config_write());
    EXPECT_EQ("# taskbar.conf -- written by /bin/taskbar and /bin/settings\n"
              "edge=bottom\nheight=28\nwidth=104\nautohide=0\nontop=1\nalign=left\nlabels=room\n"
              "clock_date=0\nclock_weekday=0\nclock_lines=1\nclock_seconds=0\ntray_language=0\n"
              "clock_year4=0\nclock_12h=0\nhide_missing=1\ntaskview=0\ntray_chevron=0\ntray_group=0\n"
              "badges=0\npins=alpha,beta\n",
              written());
    EXPECT_EQ(1u, taskbar::config_writes());
    // No pins: no pins line; every word and flag the other way.
    c = TaskbarConfig{};
    c.edge = taskbar::EDGE_RIGHT, c.height = 48, c.width = 56, c.autohide = 1, c.ontop = 0;
    c.align = taskbar::ALIGN_CENTER, c.labels = taskbar::LABELS_NEVER, c.clock_date = 1;
    c.clock_weekday = 1, c.clock_lines = 2, c.clock_seconds = 1, c.tray_language = 1, c.clock_year4 = 1;
    c.clock_12h = 1, c.hide_missing = 0, c.taskview = 1, c.tray_chevron = 1, c.tray_group = 1, c.badges = 9;
    ASSERT_TRUE(taskbar::config_write());
    EXPECT_EQ("# taskbar.conf -- written by /bin/taskbar and /bin/settings\n"
              "edge=right\nheight=48\nwidth=56\nautohide=1\nontop=0\nalign=center\nlabels=never\n"
              "clock_date=1\nclock_weekday=1\nclock_lines=2\nclock_seconds=1\ntray_language=1\n"
              "clock_year4=1\nclock_12h=1\nhide_missing=0\ntaskview=1\ntray_chevron=1\ntray_group=1\n"
              "badges=9\n",
              written());
    EXPECT_EQ(2u, taskbar::config_writes());
    // Only the file is left in the folder: the writer's temporary is gone.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(root_.dir() + "/etc"))
        entries += e.path().filename() == "taskbar.conf" ? 0 : 1;
    EXPECT_EQ(0, entries);
}

TEST_F(Conf, WrittenTextReadsBackAsTheSameRecordAtEveryScale) {
    for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        at_scale(s);
        root_.put(CONF, "edge=left\nheight=30\nwidth=77\nautohide=1\nalign=c\nlabels=always\nclock_lines=2\n"
                        "clock_12h=1\ntaskview=1\nbadges=4\npins=a,b-c,d.e,f_g,h,i,j,k,l,m\n");
        ASSERT_TRUE(taskbar::config_read());
        EXPECT_EQ(30u * u64(s), taskbar::config().height);
        const std::string want = dump(taskbar::config());
        ASSERT_TRUE(taskbar::config_write());
        EXPECT_NE(std::string::npos, written().find("\nheight=30\n"));
        taskbar::config_defaults();
        ASSERT_TRUE(taskbar::config_read());
        EXPECT_EQ(want, dump(taskbar::config()));
    }
}

TEST_F(Conf, AFailedWriteKeepsTheOldFileAndIsNotCounted) {
    root_.put(CONF, "edge=top\n");
    taskbar::config().badges = 2;
    lx::fail_next(lx::Op::Rename, lx::E_IO);
    EXPECT_FALSE(taskbar::config_write());
    EXPECT_EQ("edge=top\n", written());
    lx::short_write_next(10);
    EXPECT_TRUE(taskbar::config_write()); // a short write is carried on
    EXPECT_EQ(1u, taskbar::config_writes());
    EXPECT_EQ("edge=top\nbadges=2\n", written());
}

TEST_F(Conf, ARefusedTopLayerNeverReachesTheFile) {
    taskbar::config_refuse_ontop();
    EXPECT_EQ(0u, taskbar::ontop_in_effect());
    EXPECT_EQ(1u, taskbar::config().ontop);
    ASSERT_TRUE(taskbar::config_write());
    EXPECT_NE(std::string::npos, written().find("\nontop=1\n"));
    // A re-read of the same file is no change of the setting.
    ASSERT_TRUE(taskbar::config_read());
    EXPECT_EQ(1u, taskbar::config().ontop);
    EXPECT_EQ(0u, taskbar::ontop_in_effect());
}

TEST_F(Conf, TraceLineOnlyWhileTracingIsOn) {
    testing::internal::CaptureStdout();
    taskbar::trace_conf();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    root_.put("/etc/uitrace", "");
    taskbar::trace_init(nullptr);
    root_.put(CONF, "edge=top\n");
    taskbar::config().from_file = taskbar::config_read();
    taskbar::config_refuse_ontop();
    testing::internal::CaptureStdout();
    taskbar::trace_conf();
    EXPECT_EQ("taskbar: conf edge=1 ename=top height=30 width=104 autohide=0 ontop=0 align=left src=file\n",
              testing::internal::GetCapturedStdout());
}

TEST(ConfNames, NameCheck) {
    struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"files", true},     {"v1.2_a-B", true}, {"a.", true},    {".", false},   {"..", false},
        {".hidden", false},  {"a..b", false},    {"a/b", false},  {"a b", false}, {"", false},
        {"\xc3\xa9", false}, {"a\nb", false},    {"a\\b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ok, taskbar::name_ok(c.name, std::strlen(c.name))) << c.name;
    EXPECT_FALSE(taskbar::name_ok("ab\0c", 4));
    EXPECT_FALSE(taskbar::name_ok(nullptr, 0));
}

TEST(ConfWords, ParsersAndNames) {
    EXPECT_EQ(taskbar::LABELS_ROOM, taskbar::parse_labels("when_full"));
    EXPECT_EQ(taskbar::LABELS_NONE, taskbar::parse_labels("room "));
    EXPECT_EQ(taskbar::LABELS_NONE, taskbar::parse_labels(""));
    EXPECT_STREQ("room", taskbar::labels_name(7));
    EXPECT_STREQ("left", taskbar::align_name(7));
    EXPECT_EQ(taskbar::ALIGN_LEFT, taskbar::parse_align("Center"));
    EXPECT_TRUE(taskbar::key_is("edgex", 4, "edge"));
    EXPECT_FALSE(taskbar::key_is("edg", 3, "edge"));
    // A line that does not fit is not written, and says so.
    char buf[16] = "x\n";
    EXPECT_EQ(10u, taskbar::put_key_num(buf, sizeof buf, 1, "abc", 1234));
    EXPECT_EQ("x\nabc=1234\n", std::string(buf, 11));
    EXPECT_EQ(sizeof buf, taskbar::put_key_str(buf, sizeof buf, 10, "key", "long"));
    EXPECT_EQ(0, buf[11]);
    EXPECT_EQ(15u, taskbar::put_key_str(buf, sizeof buf, 10, "k", "12"));
}

} // namespace
