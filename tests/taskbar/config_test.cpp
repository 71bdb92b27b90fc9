// The bar's settings file: the reader's cases, the pins' cleaning, what
// stands in the file's place, the writer's text and the round trip.
// One file, though long: the reader's and the writer's cases share the
// fixture that installs a scratch root and a machine, and the writers'
// tables (links, permissions, refusals) run the bar's writer and the theme's
// mode writer side by side, since they share one refusal rule.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

namespace {

using taskbar::TaskbarConfig;
using taskbar::u64;

constexpr const char* CONF = "/etc/taskbar.conf";

// The theme as a fresh process has it, loaded from a root without theme
// files: the default theme.
void fresh_theme() {
    theme::detail::g = theme::detail::State{};
    setfile::forget();
}

// Every field of the record in one text, so that a failed comparison says
// which field differs.
std::string dump(const TaskbarConfig& c) {
    std::string s;
    auto num = [&](const char* k, u64 v) { s += std::string(k) + "=" + std::to_string(v) + " "; };
    num("edge", c.edge), num("height", c.height), num("width", c.width), num("autohide", c.autohide);
    num("ontop", c.ontop), num("align", c.align), num("labels", c.labels), num("sec", c.clock_seconds);
    num("date", c.clock_date), num("wday", c.clock_weekday), num("y4", c.clock_year4),
        num("12h", c.clock_12h);
    num("lines", c.clock_lines), num("hide", c.hide_missing), num("lang", c.tray_language);
    num("tv", c.taskview), num("chev", c.tray_chevron), num("group", c.tray_group), num("demo", c.tray_demo);
    num("demochg", c.tray_demochg), num("badges", c.badges);
    s += "pins=";
    for (u64 i = 0; i < c.pin_count && i < taskbar::MAX_PINS; ++i)
        s += std::string(i ? "," : "") + c.pins[i];
    return s;
}

std::string pins(const TaskbarConfig& c) {
    return dump(c).substr(dump(c).find("pins=") + 5);
}

class Conf : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.make("taskbar-roots", {"/etc"}));
        at_scale(1);
    }
    void TearDown() override { fresh_theme(); }

    // The machine at this UI scale, with the start-up defaults.
    void at_scale(int s) {
        host::screen::set_ui_scale(s);
        screen::reset();
        fresh_theme();
        theme::load(false);
        taskbar::config_defaults();
    }
    std::string written() const { return root_.get(CONF); }

    testsupport::TempRoot root_;
};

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

// A settings file kept elsewhere through a link (a dotfiles folder) is
// written where it lies: the link stays, its target gets the new text.
TEST_F(Conf, WriterWritesThroughALink) {
    std::filesystem::create_directories(root_.dir() + "/home/dot");
    root_.put("/home/dot/taskbar.conf", "edge=left\n");
    for (const char* link : {"../home/dot/taskbar.conf", "/home/dot/taskbar.conf"}) {
        std::filesystem::remove(root_.dir() + CONF);
        std::filesystem::create_symlink(link, root_.dir() + CONF);
        taskbar::config().edge = taskbar::EDGE_RIGHT;
        ASSERT_TRUE(taskbar::config_write()) << link;
        EXPECT_TRUE(std::filesystem::is_symlink(root_.dir() + CONF)) << link;
        EXPECT_NE(std::string::npos, root_.get("/home/dot/taskbar.conf").find("\nedge=right\n")) << link;
        root_.put("/home/dot/taskbar.conf", "edge=left\n");
        setfile::forget(); // a new bar: the hand edit is not one made while this bar ran
    }
}

// Every file, folder and link under the given folders, a link by its
// target: what a writer left, to compare byte for byte.
std::map<std::string, std::string> tree(std::initializer_list<std::string> dirs) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const std::string& d : dirs)
        for (const auto& e : fs::recursive_directory_iterator(d)) {
            const std::string p = e.path().string();
            if (e.is_symlink())
                out[p] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_directory())
                out[p] = "<folder>";
            else {
                std::ifstream f(p, std::ios::binary);
                out[p] = std::string(std::istreambuf_iterator<char>(f), {});
            }
        }
    return out;
}

// One writer of the system's settings, as the user reaches it: the bar's
// settings after a drag to the top, the theme's mode after the dark tile.
struct SettingsWriter {
    const char* file; // its name in /etc
    const char* text; // what the user keeps in it
    bool (*write)();
    bool (*read_it)();                               // the text was read: its settings are in force
    std::string (*want)(const std::string& old);     // what the new text says, from the old
    std::string (*says)(const std::string& written); // what a written text says
    bool tells; // a refused write is said on standard error, with the reason
};

// What the bar now reads from a written taskbar.conf, in the words of
// SettingsWriter::want.
std::string bar_reads_back(const std::string& text) {
    const std::string e = text.find("\nedge=top\n") != std::string::npos ? "edge=top" : "edge=?";
    const std::string h = text.find("\nheight=40\n") != std::string::npos   ? " height=40"
                          : text.find("\nheight=30\n") != std::string::npos ? " height=30"
                                                                            : " height=?";
    const std::string p = text.find("\npins=mail,files\n") != std::string::npos ? " pins=mail,files" : "";
    return e + h + p;
}

const SettingsWriter WRITERS[] = {
    {"taskbar.conf", "height=40\nedge=left\npins=mail,files\n",
     [] {
         taskbar::config_defaults();
         taskbar::config_read();
         taskbar::config().edge = taskbar::EDGE_TOP;
         return taskbar::config_write();
     },
     [] {
         taskbar::g.config = taskbar::ConfigState{}; // as a new process has it
         setfile::forget();
         taskbar::config_defaults();
         taskbar::config_read();
         return taskbar::config().height == 40;
     },
     [](const std::string& old) {
         // Every setting the old file held, and the new edge.
         return std::string(old.empty() ? "edge=top height=30" : "edge=top height=40 pins=mail,files");
     },
     bar_reads_back, true},
    {"theme.conf", "scheme=ocean\nmode=light\n",
     [] {
         fresh_theme();
         return theme::conf_set_mode(theme::MODE_DARK);
     },
     [] {
         return theme::conf_read("/etc/theme.conf") > 0 &&
                std::string(theme::conf_buffer()).find("ocean") == 7;
     },
     [](const std::string& old) { return std::string(old.empty() ? "" : "scheme=ocean\n") + "mode=dark\n"; },
     [](const std::string& written) { return written; }, true},
};

// A settings file kept elsewhere through a link: whatever the link, the
// file a writer replaces is the file its reader opened, or nothing is
// written and every file stays byte for byte as it was. A link out of the
// system's root is read, never written, and said so.
TEST_F(Conf, BothWritersWriteTheFileTheyReadOrNothingWhateverTheLink) {
    namespace fs = std::filesystem;
    struct Row {
        const char* kind;
        std::vector<std::pair<const char*, std::string>>
            links;           // /etc name -> target; $F the file, $OUT out of the root
        const char* written; // the file (under the root) that gets the new text, or null
        bool read;           // the reader sees the user's text
        const char* told;    // what the bar says on standard error, when refused
    };
    auto chain = [](int links) {
        std::vector<std::pair<const char*, std::string>> l;
        static const char* names[] = {"$F", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
        for (int i = 0; i + 1 < links; ++i)
            l.push_back({names[i], names[i + 1]});
        l.push_back({names[links - 1], "../home/dot/$F"});
        return l;
    };
    const Row rows[] = {
        {"relative", {{"$F", "../home/dot/$F"}}, "/home/dot/$F", true, nullptr},
        {"absolute inside the root", {{"$F", "/home/dot/$F"}}, "/home/dot/$F", true, nullptr},
        {"absolute out of the root", {{"$F", "$OUT/$F"}}, nullptr, true, "out of the system's root"},
        {"climbing out of the root",
         {{"$F", "../../$OUTNAME/$F"}},
         nullptr,
         true,
         "out of the system's root"},
        {"to a folder", {{"$F", "/home/dot"}}, nullptr, false, "not a regular file"},
        {"dangling", {{"$F", "/home/dot/none"}}, "/home/dot/none", false, nullptr},
        {"a loop", {{"$F", "c1"}, {"c1", "$F"}}, nullptr, false, "loop"},
        {"a chain of 8", chain(8), "/home/dot/$F", true, nullptr},
        {"a chain of 9", chain(9), nullptr, false, "loop"},
    };
    for (const SettingsWriter& w : WRITERS)
        for (const Row& r : rows) {
            const std::string what = std::string(w.file) + ", " + r.kind;
            testsupport::TempRoot root;
            ASSERT_TRUE(root.make("taskbar-roots", {"/etc", "/home/dot"}));
            const std::string out = root.dir() + "-out";
            fs::create_directories(out);
            auto fill = [&](std::string t) {
                const std::pair<std::string, std::string> marks[] = {
                    {"$F", w.file}, {"$OUTNAME", fs::path(out).filename().string()}, {"$OUT", out}};
                for (const auto& [from, to] : marks)
                    for (std::size_t at; (at = t.find(from)) != std::string::npos;)
                        t.replace(at, from.size(), to);
                return t;
            };
            root.put(fill("/home/dot/$F"), w.text);
            std::ofstream(out + "/" + w.file) << w.text;
            for (const auto& [name, target] : r.links)
                fs::create_symlink(fill(target), root.dir() + "/etc/" + fill(name));
            const auto before = tree({root.dir(), out});

            EXPECT_EQ(r.read, w.read_it()) << what;
            testing::internal::CaptureStderr();
            const bool wrote = w.write();
            const std::string told = testing::internal::GetCapturedStderr();
            auto after = tree({root.dir(), out});
            EXPECT_EQ(r.written != nullptr, wrote) << what;
            if (r.written) {
                const std::string file = root.dir() + fill(r.written);
                const std::string old = before.count(file) ? before.at(file) : "";
                const std::string now = after.count(file) ? after.at(file) : "";
                EXPECT_EQ(w.want(old), w.says(now)) << what;
                // The reader of the path now reads what was written.
                char back[taskbar::CONF_BYTES] = {};
                const long n = files::read_all((std::string("/etc/") + w.file).c_str(), back, sizeof back);
                EXPECT_EQ(now, std::string(back, n > 0 ? std::size_t(n) : 0)) << what;
                after.erase(file);
                auto rest = before;
                rest.erase(file);
                EXPECT_EQ(rest, after) << what; // the links stay links, nothing else moved
            } else {
                EXPECT_EQ(before, after) << what;
                if (w.tells && r.told) {
                    EXPECT_NE(std::string::npos, told.find(r.told)) << what << ": " << told;
                }
            }
            fs::remove_all(out);
        }
}

// What the user may not write, or what a writer could not read whole, is
// left byte for byte as it was, and the writer says why in exactly one
// line on standard error; a file whose only byte past the read is its
// final line end was read whole, and is written without a word. The
// table runs for an ordinary user (the machine's user 1000, who owns what
// this process makes, whatever user runs the test) and for the
// administrator. A written file keeps its owner and group; what the kernel
// would let the user do is done (a folder writable through one of the
// user's other groups, a folder the user may write but not list).
TEST_F(Conf, BothWritersKeepWhatTheUserMayNotWriteAndSayWhyInOneLine) {
    namespace fs = std::filesystem;
    struct Writer {
        const char* file;
        const char* text;  // what the user keeps in it
        std::size_t limit; // the bytes its writer reads
        void (*prepare)(); // the settings in force, read from the file
        bool (*write)();   // the user's change, saved
        const char* says;  // how its refusals begin
    };
    const Writer writers[] = {
        {"taskbar.conf", "# mine\nheight=40\nedge=left\npins=mail,files\n", taskbar::CONF_BYTES - 1,
         [] {
             taskbar::g.config = taskbar::ConfigState{};
             setfile::forget();
             taskbar::config_defaults();
             taskbar::config_read();
         },
         [] {
             taskbar::config().edge = taskbar::EDGE_TOP;
             return taskbar::config_write();
         },
         "taskbar: /etc/taskbar.conf: the change could not be saved, "},
        {"theme.conf", "# mine\nscheme=ocean\nmode=light\n", theme::CONF_CAP - 1, fresh_theme,
         [] { return theme::conf_set_mode(theme::MODE_DARK); },
         "theme: /etc/theme.conf: the change could not be saved, "},
    };
    // A row shapes the machine: its root, the file's real path, the file's
    // text as it stands and the writer's limit.
    using Shape = std::function<void(const std::string& root, const std::string& file,
                                     const std::string& text, std::size_t limit)>;
    auto pad = [](const std::string& text, std::size_t limit, std::size_t extra) {
        // The text, then a comment that ends `extra` bytes past the limit.
        return text + "#" + std::string(limit + extra - text.size() - 2, 'x') + "\n";
    };
    const bool admin = ::geteuid() == 0; // only the administrator can give a file away
    constexpr uid_t OTHER_USER = 4321;
    constexpr gid_t OTHER_GROUP = 4322; // a group the user is in besides its own
    std::vector<gid_t> groups(std::size_t(std::max(0, ::getgroups(0, nullptr))));
    groups.resize(std::size_t(std::max(0, ::getgroups(int(groups.size()), groups.data()))));
    const char* PERM = "it is another user's, and a new file could not stay theirs";
    struct Row {
        const char* kind;
        Shape shape;
        const char* why;      // the reason said to an ordinary user; null: written
        const char* root_why; // the same for the administrator
        bool needs_admin;     // the test gives files away or joins groups
    };
    const Row rows[] = {
        {"mode 0444", [](auto&, auto& f, auto&, auto) { fs::permissions(f, fs::perms(0444)); },
         "access denied", nullptr, false},
        // An ordinary user running the test cannot even read it.
        {"mode 000", [](auto&, auto& f, auto&, auto) { fs::permissions(f, fs::perms::none); },
         admin ? "access denied" : "it cannot be read", admin ? nullptr : "it cannot be read", false},
        {"another owner's file",
         [&](auto&, auto& f, auto&, auto) { ASSERT_EQ(0, ::chown(f.c_str(), OTHER_USER, OTHER_USER)); },
         "access denied", nullptr, true},
        {"another owner's file of mode 0600",
         [&](auto&, auto& f, auto&, auto) {
             ASSERT_EQ(0, ::chown(f.c_str(), OTHER_USER, OTHER_USER));
             fs::permissions(f, fs::perms(0600));
         },
         "access denied", nullptr, true},
        // Shared with the user through the user's own group.
        {"another owner's group-writable file",
         [&](auto&, auto& f, auto&, auto) {
             ASSERT_EQ(0, ::chown(f.c_str(), OTHER_USER, ::getegid()));
             fs::permissions(f, fs::perms(0660));
         },
         PERM, nullptr, true},
        {"a locked folder", [](auto& r, auto&, auto&, auto) { fs::permissions(r + "/etc", fs::perms(0555)); },
         "access denied", nullptr, false},
        {"another owner's folder",
         [&](auto& r, auto&, auto&, auto) {
             ASSERT_EQ(0, ::chown((r + "/etc").c_str(), OTHER_USER, OTHER_USER));
         },
         "access denied", nullptr, true},
        {"a folder writable through another group of the user",
         [&](auto& r, auto&, auto&, auto) {
             ASSERT_EQ(0, ::chown((r + "/etc").c_str(), OTHER_USER, OTHER_GROUP));
             fs::permissions(r + "/etc", fs::perms(0775));
             const gid_t in[] = {OTHER_GROUP};
             ASSERT_EQ(0, ::setgroups(1, in));
         },
         nullptr, nullptr, true},
        // The rename is done; the folder cannot be opened for its sync.
        {"a folder of mode 0333",
         [](auto& r, auto&, auto&, auto) { fs::permissions(r + "/etc", fs::perms(0333)); }, nullptr, nullptr,
         false},
        {"a read-only file system",
         [](auto&, auto&, auto&, auto) { lx::fail_next(lx::Op::Access, lx::E_ROFS); },
         "the file system is read-only", "the file system is read-only", false},
        {"a loop",
         [](auto&, auto& f, auto&, auto) {
             fs::remove(f);
             fs::create_symlink("c1", f);
             fs::create_symlink(fs::path(f).filename(), fs::path(f).parent_path() / "c1");
         },
         "its links run in a loop or are too many", "its links run in a loop or are too many", false},
        {"a chain of 9",
         [](auto& r, auto& f, auto& t, auto) {
             fs::create_directories(r + "/home/dot");
             std::ofstream(r + "/home/dot/x") << t;
             fs::remove(f);
             const fs::path etc = fs::path(f).parent_path();
             fs::create_symlink("c1", f);
             for (int i = 1; i < 8; ++i)
                 fs::create_symlink("c" + std::to_string(i + 1), etc / ("c" + std::to_string(i)));
             fs::create_symlink("../home/dot/x", etc / "c8");
         },
         "its links run in a loop or are too many", "its links run in a loop or are too many", false},
        {"a link to a folder",
         [](auto& r, auto& f, auto&, auto) {
             fs::create_directories(r + "/home/dot");
             fs::remove(f);
             fs::create_symlink("/home/dot", f);
         },
         "it is not a regular file", "it is not a regular file", false},
        {"a missing folder", [](auto& r, auto&, auto&, auto) { fs::remove_all(r + "/etc"); },
         "its folder is missing", "its folder is missing", false},
        {"longer than the writer reads",
         [&](auto&, auto& f, auto& t, auto limit) { std::ofstream(f, std::ios::binary) << pad(t, limit, 2); },
         "it is longer than the ", "it is longer than the ", false},
        {"only the final line end past the limit",
         [&](auto&, auto& f, auto& t, auto limit) { std::ofstream(f, std::ios::binary) << pad(t, limit, 1); },
         nullptr, nullptr, false},
    };
    for (const long user : {1000L, 0L})
        for (const Writer& w : writers)
            for (const Row& r : rows) {
                const std::string what = std::string(w.file) + ", " + r.kind +
                                         (user ? ", an ordinary user" : ", the administrator");
                if (!admin && (r.needs_admin || user == 0)) { // the kernel judges the real user
                    std::printf("skipped (needs the test run by the administrator): %s\n", what.c_str());
                    continue;
                }
                host::set_machine_uid(user);
                testsupport::TempRoot root;
                ASSERT_TRUE(root.make("taskbar-roots", {"/etc"}));
                const std::string file = root.dir() + "/etc/" + w.file;
                root.put(std::string("/etc/") + w.file, w.text);
                r.shape(root.dir(), file, w.text, w.limit);
                w.prepare();
                struct ::stat owner_before {
                }, owner_after{};
                const bool had_file = ::stat(file.c_str(), &owner_before) == 0;
                const auto before = tree({root.dir()});
                testing::internal::CaptureStderr();
                const bool wrote = w.write();
                const std::string told = testing::internal::GetCapturedStderr();
                // What the row changed of this process and the folder, undone.
                lx::fail_next(lx::Op::Access, 0, 0);
                if (admin) ::setgroups(groups.size(), groups.data());
                std::error_code gone; // the row without /etc
                fs::permissions(root.dir() + "/etc", fs::perms(0755), fs::perm_options::replace, gone);
                const auto after = tree({root.dir()});
                const char* why = user ? r.why : r.root_why;
                EXPECT_EQ(why == nullptr, wrote) << what;
                if (why) {
                    EXPECT_EQ(before, after) << what; // byte for byte, and nothing new beside it
                    EXPECT_EQ(0u, told.find(w.says)) << what << ": " << told;
                    EXPECT_NE(std::string::npos, told.find(why)) << what << ": " << told;
                    EXPECT_EQ(1, std::count(told.begin(), told.end(), '\n')) << what << ": " << told;
                } else {
                    EXPECT_NE(before, after) << what;
                    EXPECT_EQ("", told) << what;
                    EXPECT_EQ(0, ::stat(file.c_str(), &owner_after)) << what;
                    if (had_file) {
                        EXPECT_EQ(owner_before.st_uid, owner_after.st_uid) << what;
                        EXPECT_EQ(owner_before.st_gid, owner_after.st_gid) << what;
                    }
                }
            }
    host::set_machine_uid(1000);
}

// Two bars (one on each screen) save one file at the same moment, each its
// own change, both made to the file as both bars read it: the file ends
// with both changes, whichever saves first, and the other keys as they
// were.
TEST_F(Conf, TwoBarsSavingOneFileAtOnceKeepBothChanges) {
    constexpr int RUNS = 40;
    const std::string start = "height=40\nedge=left\npins=mail,files,alpha\n";
    for (int run = 0; run < RUNS; ++run) {
        root_.put(CONF, start);
        int go[2];
        ASSERT_EQ(0, ::pipe(go));
        pid_t bars[2];
        for (int bar = 0; bar < 2; ++bar) {
            bars[bar] = ::fork();
            ASSERT_GE(bars[bar], 0);
            if (bars[bar] > 0) continue;
            ::close(go[1]);
            taskbar::g.config = taskbar::ConfigState{};
            setfile::forget();
            taskbar::config_defaults();
            const bool read = taskbar::config_read();
            char byte;
            (void)!::read(go[0], &byte, 1); // both start when the pipe closes
            TaskbarConfig& c = taskbar::config();
            if (bar == 0)
                c.edge = taskbar::EDGE_TOP; // an edge drag
            else
                std::swap(c.pins[0], c.pins[2]); // a pin drag
            ::_exit(read && taskbar::config_write() ? 0 : 1);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (pid_t bar : bars) {
            int status = 0;
            ASSERT_EQ(bar, ::waitpid(bar, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run;
        }
        taskbar::config_defaults();
        ASSERT_TRUE(taskbar::config_read());
        EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge) << run << ": " << written();
        EXPECT_EQ("alpha,files,mail", pins(taskbar::config())) << run << ": " << written();
        EXPECT_EQ(40u, taskbar::config().height) << run;
    }
}

// A writer stopped while it holds the turn stalls the bar a moment only:
// the save goes on alone after the wait.
TEST_F(Conf, AWriterHoldingTheTurnForGoodStallsTheSaveAMomentOnly) {
    root_.put(CONF, "edge=left\npins=a,b\n");
    ASSERT_TRUE(taskbar::config_read());
    const int held = ::open((root_.dir() + "/etc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));
    taskbar::config().edge = taskbar::EDGE_TOP;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(taskbar::config_write());
    const auto waited = std::chrono::steady_clock::now() - start;
    ::close(held);
    EXPECT_LT(waited, std::chrono::seconds(2));
    taskbar::config_defaults();
    ASSERT_TRUE(taskbar::config_read());
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge);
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
        EXPECT_EQ(whole, written().find("\nedge=top\n") != std::string::npos) << last;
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
    root_.put(CONF, "# old\nunknown=1\ntray_demo=8\n");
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
    lx::fail_next(lx::Op::Rename, lx::E_IO);
    EXPECT_FALSE(taskbar::config_write());
    EXPECT_EQ("edge=top\n", written());
    lx::short_write_next(10);
    EXPECT_TRUE(taskbar::config_write()); // a short write is carried on
    EXPECT_EQ(1u, taskbar::config_writes());
    EXPECT_NE(std::string::npos, written().find("\nbadges=0\n"));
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
