// The settings files' writers, the bar's and the theme's mode writer side
// by side, since they share one rule: what they write through links, what
// they keep that the user may not write (and the one line that says why),
// and two writers of one file taking turns.
#include "abi/services.h"
#include "host/host.h"
#include "host/screen.h"
#include "runtime/files.h"
#include "runtime/lx.h"
#include "sys/net.h"
#include "sys/screen.h"
#include "sys/setfile.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "tests/support/kept_beside.h"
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
#include <linux/fs.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "conf_fixture.h"

namespace {

using namespace conftest;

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
        EXPECT_EQ("edge=right\n", root_.get("/home/dot/taskbar.conf")) << link;
        root_.put("/home/dot/taskbar.conf", "edge=left\n");
        setfile::forget(); // a new bar: the hand edit is not one made while this bar ran
    }
}

// Every file, folder and link under the given folders, a link by its
// target: what a writer left, to compare byte for byte.
std::map<std::string, std::string> tree(std::initializer_list<std::string> dirs) {
    std::map<std::string, std::string> out;
    for (const std::string& d : dirs)
        out.merge(testsupport::listing(d));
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
std::string bar_reads_back(const std::string& written) {
    const std::string text = "\n" + written;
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

// The ordinary user the writers' tables run their rows as. A test run by
// the administrator runs each of them in a child process that has given
// up its ids for this user's (and its groups for the row's), so that the
// kernel judges the row as it judges any user's save; a test run by an
// ordinary user is that user.
constexpr uid_t ORDINARY_USER = 65534;
constexpr gid_t ORDINARY_GROUP = 65534;

// What a writer did: told written or not, what it said on standard error,
// and why the row could not run at all ("" when it ran).
struct Outcome {
    bool wrote = false;
    std::string told;
    std::string failed;
};

// The settings read (prepare) and the user's change saved (write), here,
// or, with as_user, in a child run as the ordinary user in the groups
// given, which the administrator alone can start.
Outcome run_writer(bool as_user, const std::vector<gid_t>& groups, void (*prepare)(), bool (*write)()) {
    auto here = [&] {
        prepare();
        Outcome o;
        testing::internal::CaptureStderr();
        o.wrote = write();
        o.told = testing::internal::GetCapturedStderr();
        return o;
    };
    if (!as_user) return here();
    int out[2];
    if (::pipe(out) != 0) return {false, "", "no pipe"};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {false, "", "no child process"};
    }
    if (child == 0) {
        ::close(out[0]);
        std::string said = "!";
        if (::setgroups(groups.size(), groups.data()) == 0 &&
            ::setresgid(ORDINARY_GROUP, ORDINARY_GROUP, ORDINARY_GROUP) == 0 &&
            ::setresuid(ORDINARY_USER, ORDINARY_USER, ORDINARY_USER) == 0 && ::geteuid() == ORDINARY_USER) {
            const Outcome o = here();
            said = (o.wrote ? "1" : "0") + o.told;
        }
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(out[1], said.data() + at, said.size() - at);
            if (n <= 0) break;
            at += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (said.empty() || !WIFEXITED(status)) return {false, "", "the child process failed"};
    if (said[0] == '!') return {false, "", "the child could not become the ordinary user"};
    return {said[0] == '1', said.substr(1), ""};
}

// The row's root made the user's: what it holds, the root itself and its
// folders, as the user would have made them.
void give_to(const std::string& root, uid_t user, gid_t group) {
    namespace fs = std::filesystem;
    ::lchown(root.c_str(), user, group);
    for (const auto& e : fs::recursive_directory_iterator(root))
        ::lchown(e.path().c_str(), user, group);
}

// The bar's settings as a new bar reads them from its file, and the user's
// drag of the bar to the top, saved: one writer of the writers' tables.
void bar_as_read() {
    taskbar::g.config = taskbar::ConfigState{};
    setfile::forget();
    taskbar::config_defaults();
    taskbar::config_read();
}
bool bar_to_top() {
    taskbar::config().edge = taskbar::EDGE_TOP;
    return taskbar::config_write();
}

// What the user may not write, or what a writer could not read whole, is
// left byte for byte as it was, and the writer says why in exactly one
// line on standard error; a file whose only byte past the read is its
// final line end was read whole, and is written without a word. The
// table runs for an ordinary user (the machine's user 1000, really the
// ordinary user the tables run as, who owns the row's root) and for the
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
         bar_as_read, bar_to_top, "taskbar: /etc/taskbar.conf: the change could not be saved, "},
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
    gid_t my_group = 0;                 // the group of the row's user
    std::vector<gid_t> joined;          // the ordinary user's other groups, for the row
    const char* OTHERS = "it is another user's, and this user may not write it";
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
        // An ordinary user cannot even read it.
        {"mode 000", [](auto&, auto& f, auto&, auto) { fs::permissions(f, fs::perms::none); },
         "it cannot be read", nullptr, false},
        {"another owner's file",
         [&](auto&, auto& f, auto&, auto) { ASSERT_EQ(0, ::chown(f.c_str(), OTHER_USER, OTHER_USER)); },
         OTHERS, nullptr, true},
        {"another owner's file of mode 0600",
         [&](auto&, auto& f, auto&, auto) {
             ASSERT_EQ(0, ::chown(f.c_str(), OTHER_USER, OTHER_USER));
             fs::permissions(f, fs::perms(0600));
         },
         "it cannot be read", nullptr, true}, // nor can the user read it
        // Shared with the user through the user's own group: written where
        // it lies, since a new file could not be that owner's.
        {"another owner's group-writable file",
         [&](auto&, auto& f, auto&, auto) {
             ASSERT_EQ(0, ::chown(f.c_str(), OTHER_USER, my_group));
             fs::permissions(f, fs::perms(0660));
         },
         nullptr, nullptr, true},
        // The user's own writable file: written where it lies.
        {"a locked folder", [](auto& r, auto&, auto&, auto) { fs::permissions(r + "/etc", fs::perms(0555)); },
         nullptr, nullptr, false},
        {"another owner's folder",
         [&](auto& r, auto&, auto&, auto) {
             ASSERT_EQ(0, ::chown((r + "/etc").c_str(), OTHER_USER, OTHER_USER));
         },
         nullptr, nullptr, true},
        {"a folder writable through another group of the user",
         [&](auto& r, auto&, auto&, auto) {
             ASSERT_EQ(0, ::chown((r + "/etc").c_str(), OTHER_USER, OTHER_GROUP));
             fs::permissions(r + "/etc", fs::perms(0775));
             joined = {OTHER_GROUP};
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
                const bool as_user = admin && user != 0; // run in a child as the ordinary user
                my_group = as_user ? ORDINARY_GROUP : ::getegid();
                joined.clear();
                host::set_machine_uid(user);
                testsupport::TempRoot root;
                ASSERT_TRUE(root.make("taskbar-roots", {"/etc"}));
                const std::string file = root.dir() + "/etc/" + w.file;
                root.put(std::string("/etc/") + w.file, w.text);
                if (as_user) give_to(root.dir(), ORDINARY_USER, ORDINARY_GROUP);
                r.shape(root.dir(), file, w.text, w.limit);
                struct ::stat owner_before {
                }, owner_after{};
                const bool had_file = ::stat(file.c_str(), &owner_before) == 0;
                const auto before = tree({root.dir()});
                const Outcome done = run_writer(as_user, joined, w.prepare, w.write);
                const bool wrote = done.wrote;
                const std::string& told = done.told;
                // What the row changed of this process and the folder, undone.
                lx::fail_next(lx::Op::Access, 0, 0);
                ASSERT_EQ("", done.failed) << what;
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

// The bar's merge splits lines as its reader does: whatever line ends
// another writer's text has (LF, CR LF, a lone CR, none at the end), in
// every order, the bar's saved edge is read back, and every other key
// keeps the other writer's value (a lone CR ending the comment, before
// any "=", joins the next line to it, so its height is no setting).
TEST_F(Conf, TheMergeSplitsLinesAsTheReaderDoesWhateverTheLineEnds) {
    const char* const ends[] = {"\n", "\r\n", "\r"};
    const std::string lines[] = {"edge=bottom", "clock_seconds=1", "# theirs", "height=40"};
    constexpr int LINES = 4, KINDS = 3;
    for (int code = 0; code < 81; ++code) { // 3^4: each line's end
        std::string text;
        for (int i = 0, c = code; i < LINES; ++i, c /= KINDS)
            text += lines[i] + ends[c % KINDS];
        for (const bool last_cut : {false, true}) { // the last line without its end
            const std::string now = last_cut ? text.substr(0, text.size() - (code / 27 == 1 ? 2 : 1)) : text;
            taskbar::g.config = taskbar::ConfigState{};
            setfile::forget();
            root_.put(CONF, "edge=left\nclock_seconds=0\nheight=30\n");
            taskbar::config_defaults();
            ASSERT_TRUE(taskbar::config_read());
            root_.put(CONF, now); // another writer's save
            taskbar::config().edge = taskbar::EDGE_TOP;
            ASSERT_TRUE(taskbar::config_write());
            taskbar::g.config = taskbar::ConfigState{};
            setfile::forget();
            taskbar::config_defaults();
            ASSERT_TRUE(taskbar::config_read());
            const TaskbarConfig& c = taskbar::config();
            const std::string what = testing::PrintToString(now) + " -> " + testing::PrintToString(written());
            EXPECT_EQ(taskbar::EDGE_TOP, c.edge) << what;
            EXPECT_EQ(1u, c.clock_seconds) << what;
            const bool height_in_comment = (code / 9) % KINDS == 2;
            const auto height = c.height;
            if (height_in_comment) {
                taskbar::g.config = taskbar::ConfigState{};
                taskbar::config_defaults();
            }
            EXPECT_EQ(height_in_comment ? taskbar::config().height : 40u, height) << what;
        }
    }
}

// The flags that protect a file or folder from changes (chattr +i, +a),
// set for one row and taken off again before its root is removed.
class Protect {
  public:
    // Sets the flag; false when the file system or the user cannot.
    bool set(const std::string& path, int flag) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags |= flag;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        if (ok) paths_.push_back(path);
        return ok;
    }
    ~Protect() {
        for (const std::string& p : paths_) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
    }

  private:
    std::vector<std::string> paths_;
};

// A file's access ACL as its extended attribute holds it ("" for none).
std::string acl_of(const std::string& path) {
    char buf[4096];
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", buf, sizeof buf);
    return n > 0 ? std::string(buf, std::size_t(n)) : "";
}

// Every writer of the system's settings files, netview's among them, keeps
// what the old file had: its owner, group, permissions, ACL and other
// names, writing the file where it lies where a new file could not carry
// them. A file or folder protected from changes is refused with that
// reason in one line, and nothing is left beside it. For an ordinary user
// and for the administrator.
TEST_F(Conf, EveryWriterKeepsWhatTheOldFileHadOrSaysItIsProtected) {
    namespace fs = std::filesystem;
    struct Writer {
        const char* file;
        const char* text;  // what the user keeps in it
        void (*prepare)(); // the settings in force, read from the file
        bool (*write)();   // the user's change, saved
        const char* wrote; // a line the new text has
        const char* says;  // how its refusals begin
    };
    const Writer writers[] = {
        {"taskbar.conf", "# mine\nheight=40\nedge=left\npins=mail,files\n", bar_as_read, bar_to_top,
         "\nedge=top\n", "taskbar: /etc/taskbar.conf: the change could not be saved, "},
        {"theme.conf", "# mine\nscheme=ocean\nmode=light\n", fresh_theme,
         [] { return theme::conf_set_mode(theme::MODE_DARK); }, "\nmode=dark\n",
         "theme: /etc/theme.conf: the change could not be saved, "},
        {"netview.conf", "# mine\nfallback=off\n", [] { setfile::forget(); },
         [] { return net::write_fallback_conf(kabi::net::FALLBACK_ALWAYS); }, "\nfallback=always\n",
         "net: /etc/netview.conf: the change could not be saved, "},
    };
    const bool admin = ::geteuid() == 0;
    constexpr uid_t OTHER_USER = 4321;
    constexpr gid_t FOREIGN_GROUP = 4323; // a group the user is not in
    uid_t me = 0;                         // the row's user and its group
    gid_t my_group = 0;
    const bool has_setfacl = std::system("setfacl --version >/dev/null 2>&1") == 0;
    const char* PROTECTED = "it is protected from changes";
    // A row shapes the file (f) and its folder (d), or says why it cannot
    // here; p protects what it must.
    using Shape = std::function<std::string(const std::string& f, const std::string& d, Protect& p)>;
    auto protect = [](const char* which, int flag) -> Shape {
        return [which, flag](auto& f, auto& d, Protect& p) {
            return p.set(std::string(which) == "file" ? f : d, flag)
                       ? ""
                       : "the file system here or this user cannot protect a " + std::string(which);
        };
    };
    struct Row {
        const char* kind;
        Shape shape;
        const char* why;  // the reason said; null: written
        bool needs_admin; // the test gives files away or protects them
    };
    const Row rows[] = {
        // What `chown user file` leaves: the user's own, its group one the
        // user is not in. The new file could not keep that group.
        {"the user's own file of a foreign group",
         [&](auto& f, auto&, auto&) {
             EXPECT_EQ(0, ::chown(f.c_str(), me, FOREIGN_GROUP));
             return std::string();
         },
         nullptr, true},
        {"another owner's group-writable file",
         [&](auto& f, auto&, auto&) {
             EXPECT_EQ(0, ::chown(f.c_str(), OTHER_USER, my_group));
             fs::permissions(f, fs::perms(0660));
             return std::string();
         },
         nullptr, true},
        // 0600 with a named user's entry: the mode shows the ACL's mask.
        {"a named user's ACL",
         [&](auto& f, auto&, auto&) {
             fs::permissions(f, fs::perms(0600));
             if (!has_setfacl) return std::string("setfacl is missing (Debian package acl)");
             if (std::system(("setfacl -m u:1234:rw '" + f + "' 2>/dev/null").c_str()) != 0)
                 return std::string("the file system here has no ACLs");
             return std::string();
         },
         nullptr, false},
        // The folder's default ACL: a new file made there takes it, the old
        // file has none, and neither has the file written.
        {"a folder's default ACL",
         [&](auto&, auto& d, auto&) {
             if (!has_setfacl) return std::string("setfacl is missing (Debian package acl)");
             if (std::system(("setfacl -d -m u:1234:rwx '" + d + "' 2>/dev/null").c_str()) != 0)
                 return std::string("the file system here has no ACLs");
             return std::string();
         },
         nullptr, false},
        {"a hard link",
         [&](auto& f, auto& d, auto&) {
             fs::create_directories(d + "/../home");
             fs::create_hard_link(f, d + "/../home/other-name");
             return std::string();
         },
         nullptr, false},
        {"an immutable file", protect("file", FS_IMMUTABLE_FL), PROTECTED, true},
        {"an append-only file", protect("file", FS_APPEND_FL), PROTECTED, true},
        {"an immutable folder", protect("folder", FS_IMMUTABLE_FL), PROTECTED, true},
        {"an append-only folder", protect("folder", FS_APPEND_FL), PROTECTED, true},
        // The user's own writable file in a folder that takes no new name:
        // written where it lies.
        {"a folder the user may not write",
         [](auto&, auto& d, auto&) {
             fs::permissions(d, fs::perms(0555));
             return std::string();
         },
         nullptr, false},
        // A folder the user may write but not read still shows its flag.
        {"an append-only folder of mode 0333",
         [&](auto& f, auto& d, Protect& p) {
             fs::permissions(d, fs::perms(0333)); // a protected folder's mode cannot change
             return protect("folder", FS_APPEND_FL)(f, d, p);
         },
         PROTECTED, true},
        {"a full disk",
         [](auto&, auto&, auto&) {
             lx::fail_next(lx::Op::Write, lx::E_NOSPC);
             return std::string();
         },
         "no room left", false},
    };
    for (const long user : {1000L, 0L})
        for (const Writer& w : writers)
            for (const Row& r : rows) {
                const std::string what = std::string(w.file) + ", " + r.kind +
                                         (user ? ", an ordinary user" : ", the administrator");
                if (!admin && (r.needs_admin || user == 0)) {
                    std::printf("skipped (needs the test run by the administrator): %s\n", what.c_str());
                    continue;
                }
                const bool as_user = admin && user != 0; // run in a child as the ordinary user
                me = as_user ? ORDINARY_USER : ::geteuid();
                my_group = as_user ? ORDINARY_GROUP : ::getegid();
                host::set_machine_uid(user);
                testsupport::TempRoot root;
                ASSERT_TRUE(root.make("taskbar-roots", {"/etc"}));
                const std::string file = root.dir() + "/etc/" + w.file, dir = root.dir() + "/etc";
                root.put(std::string("/etc/") + w.file, w.text);
                if (as_user) give_to(root.dir(), ORDINARY_USER, ORDINARY_GROUP);
                Protect guard; // after the root: taken off before the root goes
                const std::string cannot = r.shape(file, dir, guard);
                if (!cannot.empty()) {
                    std::printf("skipped (%s): %s\n", cannot.c_str(), what.c_str());
                    continue;
                }
                struct ::stat before_st {
                }, after_st{};
                ASSERT_EQ(0, ::stat(file.c_str(), &before_st)) << what;
                const std::string acl_before = acl_of(file);
                const auto before = tree({root.dir()});
                const Outcome done = run_writer(as_user, {}, w.prepare, w.write);
                const bool wrote = done.wrote;
                const std::string& told = done.told;
                lx::fail_next(lx::Op::Write, 0, 0);
                ASSERT_EQ("", done.failed) << what;
                std::error_code kept_mode; // a protected folder keeps its mode
                fs::permissions(dir, fs::perms(0755), kept_mode);
                const auto after = tree({root.dir()});
                EXPECT_EQ(r.why == nullptr, wrote) << what << ": " << told;
                for (const auto& [path, text] : after)
                    EXPECT_EQ(std::string::npos, path.find(".saving-")) << what << ": " << path;
                if (r.why) {
                    EXPECT_EQ(before, after) << what; // byte for byte, and nothing new beside it
                    EXPECT_EQ(0u, told.find(w.says)) << what << ": " << told;
                    EXPECT_NE(std::string::npos, told.find(r.why)) << what << ": " << told;
                    EXPECT_EQ(1, std::count(told.begin(), told.end(), '\n')) << what << ": " << told;
                    continue;
                }
                EXPECT_EQ("", told) << what;
                const std::string now = root.get(std::string("/etc/") + w.file);
                EXPECT_NE(std::string::npos, ("\n" + now).find(w.wrote)) << what << ": " << now;
                ASSERT_EQ(0, ::stat(file.c_str(), &after_st)) << what;
                EXPECT_EQ(before_st.st_uid, after_st.st_uid) << what;
                EXPECT_EQ(before_st.st_gid, after_st.st_gid) << what;
                EXPECT_EQ(before_st.st_mode, after_st.st_mode) << what;
                EXPECT_EQ(before_st.st_nlink, after_st.st_nlink) << what;
                EXPECT_EQ(acl_before, acl_of(file)) << what;
                if (before_st.st_nlink > 1) {
                    EXPECT_EQ(before_st.st_ino, after_st.st_ino) << what;
                    EXPECT_EQ(now, root.get("/home/other-name")) << what; // both names see the new text
                }
            }
    host::set_machine_uid(1000);
}

} // namespace
