// A replace stopped between any two of its steps, temporaries left by
// writers that are gone and what a user keeps beside the file (which no
// save removes), the writer's last look before its rename, and the wait
// for a writer's turn. Each writer that is stopped is a child process
// ended between two of its file calls; the oracle is the file's bytes (and
// the folder's names) as another program finds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../support/kept_beside.h"
#include "../support/temp_root.h"
#include "host/host.h"
#include "runtime/files.h"
#include "runtime/lx.h"

namespace {

namespace fs = std::filesystem;

// The exit status of a writer ended between two steps.
constexpr int STOPPED = 77;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// The names in the folder that look like a writer's temporary of any file.
std::vector<std::string> temporaries_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& name : names_in(dir))
        if (name.find(".saving-") != std::string::npos) out.push_back(name);
    return out;
}

// The name of a temporary of a.conf, as the writer's promise words it.
bool a_conf_temporary(const std::string& name) {
    static const std::regex form("\\.a\\.conf\\.saving-[0-9]{1,20}-[a-p]{32}");
    return std::regex_match(name, form);
}

// Whether the bytes read as the settings text: the text itself, or the
// text followed by blank lines only (which the settings readers skip).
bool reads_as(const std::string& bytes, const std::string& text) {
    if (bytes.compare(0, text.size(), text) != 0 || bytes.size() < text.size()) return false;
    return bytes.find_first_not_of('\n', text.size()) == std::string::npos;
}

void stop_here(void*) {
    ::_exit(STOPPED);
}

// Runs the replace in a child process that ends in place of its calls-th
// file call: the child's exit status (STOPPED when it was stopped, 0 when
// the replace was done before). Traded: the rename trades names with the
// old file, which the writer then looks at and removes.
int replace_stopped_at(int calls, const std::string& path, const std::string& text, bool traded = false) {
    const pid_t child = ::fork();
    if (child == 0) {
        lx::at_call(calls, stop_here, nullptr);
        char found[64];
        files::Replaced was{found, sizeof found, 0, false};
        const long r = files::replace(path.c_str(), text.data(), text.size(), traded ? &was : nullptr);
        ::_exit(r == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ReplaceSteps : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(root_.make("runtime-steps", {"/etc"})); }
    void TearDown() override {
        lx::at_call(0, nullptr, nullptr);
        lx::random_next(nullptr, 0, 0);
        host::set_disk_sync_hook(nullptr, nullptr);
        host::set_disk_sync_ms(0);
        for (int op = 0; op < int(lx::Op::Count); ++op)
            lx::fail_next(lx::Op(op), 0, 0);
        // A folder made read-only by a case is the test's to remove.
        fs::permissions(etc(), fs::perms(0755));
    }
    std::string etc() const { return root_.dir() + "/etc"; }
    std::string file() const { return etc() + "/a.conf"; }
    testsupport::TempRoot root_;
};

// The ways a file is written: renamed over (the names traded, or not), and
// written where it lies (a file with another name; the user's own file in
// a folder that takes no new name). Each stopped after every step in turn, for new texts
// shorter, as long and longer than the old: the file then reads as the old
// settings or as the new ones, its other name reads as it does, and the
// next save leaves no temporary beside it.
TEST_F(ReplaceSteps, AWriterStoppedAtAnyStepLeavesTheOldSettingsOrTheNew) {
    const std::string old_text = "# the user's\nedge=bottom\npins=mail,files\n";
    const std::string as_long = "# the user's\nedge=right\npins=";
    const std::string texts[] = {
        "edge=top\n",                                                                             // shorter
        as_long + std::string(old_text.size() - as_long.size() - 1, 'x') + "\n",                  // as long
        "# the user's\nedge=left\npins=mail,files\nautohide=yes\n" + std::string(60, 'y') + "\n", // longer
    };
    ASSERT_EQ(old_text.size(), texts[1].size());
    enum Way { RENAMED, TRADED, LINKED, LOCKED_FOLDER };
    const char* way_names[] = {"renamed", "renamed, the names traded", "a hard-linked file",
                               "a folder that takes no new name"};
    constexpr int MOST_CALLS = 80; // more than a replace makes
    for (const Way way : {RENAMED, TRADED, LINKED, LOCKED_FOLDER})
        for (const std::string& text : texts) {
            int stops = 0;
            bool done = false;
            for (int calls = 0; calls < MOST_CALLS && !done; ++calls) {
                const std::string what = std::string(way_names[way]) + ", " + std::to_string(text.size()) +
                                         " bytes over " + std::to_string(old_text.size()) +
                                         ", stopped at call " + std::to_string(calls);
                fs::permissions(etc(), fs::perms(0755));
                for (const auto& name : names_in(etc()))
                    fs::remove(etc() + "/" + name);
                root_.put("/etc/a.conf", old_text);
                if (way == LINKED) fs::create_hard_link(file(), etc() + "/b.conf");
                if (way == LOCKED_FOLDER) fs::permissions(etc(), fs::perms(0555));
                const int status = replace_stopped_at(calls, "/etc/a.conf", text, way == TRADED);
                ASSERT_TRUE(status == STOPPED || status == 0) << what << ": status " << status;
                done = status == 0;
                stops += status == STOPPED;
                const std::string now = slurp(file());
                EXPECT_TRUE(reads_as(now, old_text) || reads_as(now, text))
                    << what << ": the file holds \"" << now << "\"";
                if (done) {
                    EXPECT_EQ(text, now) << what;
                }
                if (way == LINKED) {
                    EXPECT_EQ(now, slurp(etc() + "/b.conf")) << what;
                }
                if (way != RENAMED && way != TRADED) continue;
                // What the stopped writer left is of the temporaries' form;
                // the next save (this process's) leaves only the file.
                for (const std::string& name : temporaries_in(etc()))
                    EXPECT_TRUE(a_conf_temporary(name)) << what << ": " << name;
                const std::string next = "edge=left\n";
                EXPECT_EQ(0, files::replace("/etc/a.conf", next.data(), next.size())) << what;
                EXPECT_EQ(next, slurp(file())) << what;
                EXPECT_EQ(std::set<std::string>{"a.conf"}, names_in(etc())) << what;
            }
            EXPECT_TRUE(done) << way_names[way] << ", " << text.size() << " bytes";
            EXPECT_GT(stops, 3) << way_names[way];
        }
}

// Failures met inside a write in place, where the file lies: the old text
// comes back whole; a put-back that fails too is told (its own error), and
// the file then still reads as the new settings.
TEST_F(ReplaceSteps, AWriteInPlaceThatFailsPutsTheOldTextBackOrSaysItCouldNot) {
    const std::string old_text = "edge=bottom\npins=mail,files\n";
    struct {
        const char* what;
        std::string text;
        lx::Op op;
        long err;
        int skip;
        long put_back_err; // 0: the put-back works
        bool old_after;
    } rows[] = {
        {"a shorter text, the sync fails", "edge=top\n", lx::Op::Fsync, lx::E_IO, 0, 0, true},
        {"a longer text, no room past the end", old_text + "autohide=yes\n", lx::Op::Write, lx::E_NOSPC, 0, 0,
         true},
        {"a longer text, the sync fails", old_text + "autohide=yes\n", lx::Op::Fsync, lx::E_IO, 0, 0, true},
        {"a shorter text, the cut fails", "edge=top\n", lx::Op::Ftruncate, lx::E_IO, 0, 0, true},
        {"a shorter text, the sync and the put-back fail", "edge=top\n", lx::Op::Fsync, lx::E_IO, 0,
         lx::E_NOSPC, false},
    };
    for (const auto& row : rows) {
        for (const auto& name : names_in(etc()))
            fs::remove(etc() + "/" + name);
        root_.put("/etc/a.conf", old_text);
        fs::create_hard_link(file(), etc() + "/b.conf");
        lx::fail_next(row.op, row.err);
        // The put-back is the write after the one that wrote the text.
        if (row.put_back_err) lx::fail_next(lx::Op::Write, row.put_back_err, 1, 1);
        const long r = files::replace("/etc/a.conf", row.text.data(), row.text.size());
        for (int op = 0; op < int(lx::Op::Count); ++op)
            lx::fail_next(lx::Op(op), 0, 0);
        const std::string now = slurp(file());
        EXPECT_EQ(row.put_back_err ? row.put_back_err : row.err, r) << row.what;
        if (row.old_after) {
            EXPECT_EQ(old_text, now) << row.what;
        } else {
            EXPECT_TRUE(reads_as(now, row.text)) << row.what << ": \"" << now << "\"";
        }
        EXPECT_EQ(now, slurp(etc() + "/b.conf")) << row.what;
    }
}

// A writer of /etc/a.conf (a copy of this process) stopped at the sync of
// its data, its temporary left; with bits, its mark is drawn from them.
// True when it was stopped there.
bool writer_stopped_at_sync(const void* bits = nullptr, std::size_t n = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        lx::random_next(bits, n);
        host::set_disk_sync_hook(stop_here, nullptr);
        files::replace("/etc/a.conf", "edge=left\n", 10);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == STOPPED;
}

// A writer stopped before its rename leaves its temporary; the next save
// into the folder removes it, and so it does 150 more of that form.
TEST_F(ReplaceSteps, ADeadWritersTemporariesGoAtTheNextSave) {
    root_.put("/etc/a.conf", "edge=bottom\n");
    ASSERT_TRUE(writer_stopped_at_sync());
    const auto left = temporaries_in(etc());
    ASSERT_EQ(1u, left.size());
    EXPECT_TRUE(a_conf_temporary(left[0])) << left[0];
    EXPECT_EQ("edge=bottom\n", slurp(file()));

    constexpr int LEFTOVERS = 150;
    constexpr int MARK_LETTERS = 32, LETTERS = 16; // a mark: 32 letters from 'a' to 'p'
    std::mt19937 draw(7);
    for (int i = 0; i < LEFTOVERS; ++i) {
        std::string mark;
        for (int k = 0; k < MARK_LETTERS; ++k)
            mark += char('a' + draw() % LETTERS);
        std::ofstream(etc() + "/.a.conf.saving-" + std::to_string(i + 1) + "-" + mark) << "edge=right\n";
    }
    ASSERT_EQ(std::size_t(LEFTOVERS + 2), names_in(etc()).size());
    ASSERT_EQ(0, files::replace("/etc/a.conf", "edge=left\n", 10));
    EXPECT_EQ("edge=left\n", slurp(file()));
    EXPECT_EQ(std::set<std::string>{"a.conf"}, names_in(etc()));
}

// A leftover at the very name a writer draws (each writer's mark fixed
// alike) is swept and the name made again, in a folder the user may write
// but not list, which no sweep reaches before.
TEST_F(ReplaceSteps, ALeftoverAtTheNameAWriterDrawsIsSweptThere) {
    const unsigned char bits[] = {0x5a, 0xc3};
    root_.put("/etc/a.conf", "edge=bottom\n");
    ASSERT_TRUE(writer_stopped_at_sync(bits, sizeof bits));
    ASSERT_EQ(1u, temporaries_in(etc()).size());
    fs::permissions(etc(), fs::perms(0333));
    lx::random_next(bits, sizeof bits);
    EXPECT_EQ(0, files::replace("/etc/a.conf", "edge=top\n", 9));
    fs::permissions(etc(), fs::perms(0755));
    EXPECT_EQ("edge=top\n", slurp(file()));
    EXPECT_EQ(std::set<std::string>{"a.conf"}, names_in(etc()));
}

// A save removes nothing it did not make: whatever the user keeps beside
// the file (names typed like a writer's temporary; another user's file, a
// file with another name elsewhere, a link, a pipe or a folder at a
// temporary's very name) stays byte for byte, and only what a writer that
// is gone left goes. With the file in the folder, and through a link in
// another folder, where the writer works; renamed over, and with the names
// traded.
TEST_F(ReplaceSteps, ASaveRemovesOnlyWhatAWriterLeft) {
    for (const bool linked : {false, true})
        for (const bool traded : {false, true}) {
            const std::string what =
                std::string(linked ? "through a link" : "in its folder") + (traded ? ", traded" : "");
            fs::remove_all(etc());
            fs::remove_all(root_.dir() + "/home");
            fs::create_directories(root_.dir() + "/home/dot");
            fs::create_directories(etc());
            const std::string dir = linked ? root_.dir() + "/home/dot" : etc();
            std::ofstream(dir + "/a.conf") << "edge=bottom\n";
            if (linked) fs::create_symlink("../home/dot/a.conf", file());
            const auto beside = testsupport::put_beside(dir, "a.conf", root_.dir() + "/home/keep");
            for (const std::string& s : beside.skipped)
                std::printf("skipped (needs the test run by the administrator): %s\n", s.c_str());
            const auto before = testsupport::listing(root_.dir());
            char found[64];
            files::Replaced was{found, sizeof found, 0, false};
            ASSERT_EQ(0, files::replace("/etc/a.conf", "edge=top\n", 9, traded ? &was : nullptr)) << what;
            EXPECT_EQ("edge=top\n", slurp(dir + "/a.conf")) << what;
            if (traded) {
                EXPECT_EQ("edge=bottom\n", std::string(found, std::size_t(was.n > 0 ? was.n : 0))) << what;
            }
            testsupport::expect_kept(before, testsupport::listing(root_.dir()), dir + "/a.conf", beside.left,
                                     what);
        }
}

// A leftover that gains a second name (a person's hard link elsewhere)
// at any step of the sweep before the sweep holds the leftover's lock,
// after its first look too: the sweep looks again under that lock, and the
// leftover stays beside the file with its bytes. (A name made after that
// look, in the moment before the removal, is past any check.) Oracle: the
// folders' listing and bytes, and whether the leftover was locked.
TEST_F(ReplaceSteps, ALeftoverGivenASecondNameAtAnyStepOfTheSweepStays) {
    const std::string left = "/.a.conf.saving-412-" + testsupport::WELL_FORMED_MARK;
    const std::string kept = root_.dir() + "/kept";
    constexpr int MOST_CALLS = 80;
    int linked_in_time = 0;
    bool done = false;
    for (int calls = 0; calls < MOST_CALLS && !done; ++calls) {
        root_.put("/etc/a.conf", "edge=bottom\n");
        std::ofstream(etc() + left) << "edge=right\n";
        fs::remove_all(kept);
        fs::create_directories(kept);
        struct Link {
            std::string from, to;
            bool ran = false, linked = false;
        } link{etc() + left, kept + "/mine"};
        // Linked while no one held the leftover's lock (a probe takes it and
        // lets go at once).
        lx::at_call(
            calls,
            [](void* ctx) {
                Link& l = *static_cast<Link*>(ctx);
                l.ran = true;
                const int fd = ::open(l.from.c_str(), O_RDONLY | O_CLOEXEC);
                const bool free = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
                if (fd >= 0) ::close(fd);
                l.linked = free && ::link(l.from.c_str(), l.to.c_str()) == 0;
            },
            &link);
        ASSERT_EQ(0, files::replace("/etc/a.conf", "edge=left\n", 10)) << calls;
        lx::at_call(0, nullptr, nullptr);
        done = !link.ran;
        EXPECT_EQ("edge=left\n", slurp(file())) << calls;
        if (!link.linked) continue; // gone or locked by then: the sweep's
        ++linked_in_time;
        EXPECT_TRUE(fs::exists(etc() + left)) << "a leftover with a second name removed at call " << calls;
        EXPECT_EQ("edge=right\n", slurp(etc() + left)) << calls;
    }
    EXPECT_TRUE(done);
    EXPECT_GT(linked_in_time, 0);
    fs::remove_all(kept);
}

// A writer that is alive keeps its temporary: another save into the folder
// meanwhile leaves it (and passes over its name, drawn again), and its own
// rename then goes through.
TEST_F(ReplaceSteps, ALiveWritersTemporaryIsLeftToIt) {
    const unsigned char bits[] = {0x91};
    root_.put("/etc/a.conf", "edge=bottom\n");
    int go[2], ready[2];
    ASSERT_EQ(0, ::pipe(go));
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    if (child == 0) {
        struct Wait {
            int ready, go;
            bool waited;
        } w{ready[1], go[0], false};
        host::set_disk_sync_hook( // at the sync of its data, once
            [](void* ctx) {
                Wait& w = *static_cast<Wait*>(ctx);
                if (w.waited) return;
                w.waited = true;
                char c = 'r';
                if (::write(w.ready, &c, 1) != 1 || ::read(w.go, &c, 1) != 1) ::_exit(2);
            },
            &w);
        lx::random_next(bits, sizeof bits);
        const long r = files::replace("/etc/a.conf", "edge=left\n", 10);
        ::_exit(r == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(1, ::read(ready[0], &c, 1));
    const auto theirs = temporaries_in(etc());
    ASSERT_EQ(1u, theirs.size());
    lx::random_next(bits, sizeof bits);
    EXPECT_EQ(0, files::replace("/etc/a.conf", "edge=top\n", 9));
    EXPECT_EQ("edge=top\n", slurp(file()));
    EXPECT_EQ(theirs, temporaries_in(etc()));
    ASSERT_EQ(1, ::write(go[1], "g", 1));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ("edge=left\n", slurp(file()));
    EXPECT_EQ(std::vector<std::string>{}, temporaries_in(etc()));
    for (int fd : {go[0], go[1], ready[0], ready[1]})
        ::close(fd);
}

// Another writer's save (a process of its own, sweeping the folder first)
// landing between any two steps of a save that trades names: the old file
// the trade put at the temporary's name is the first writer's to look at,
// so it tells the text it replaced, whichever save came first.
TEST_F(ReplaceSteps, AnotherSaveAtAnyStepLeavesTheTradedOldFileToItsWriter) {
    const std::string old_text = "edge=bottom\n", mine = "edge=top\npins=mail\n", theirs = "edge=left\n";
    constexpr int MOST_CALLS = 80;
    bool done = false;
    for (int calls = 0; calls < MOST_CALLS && !done; ++calls) {
        root_.put("/etc/a.conf", old_text);
        struct Other {
            const std::string* text;
            bool ran = false;
            int status = 0;
        } other{&theirs};
        lx::at_call(
            calls,
            [](void* ctx) {
                Other& o = *static_cast<Other*>(ctx);
                o.ran = true;
                const pid_t child = ::fork();
                if (child == 0) {
                    lx::at_call(0, nullptr, nullptr);
                    const long r = files::replace("/etc/a.conf", o.text->data(), o.text->size());
                    ::_exit(r == 0 ? 0 : int(-r) & 0x7f);
                }
                int status = 0;
                ::waitpid(child, &status, 0);
                o.status = status;
            },
            &other);
        char found[64];
        files::Replaced was{found, sizeof found, 0, false};
        const long r = files::replace("/etc/a.conf", mine.data(), mine.size(), &was);
        lx::at_call(0, nullptr, nullptr);
        done = !other.ran;
        const std::string what = "another save at call " + std::to_string(calls) + " (its status " +
                                 std::to_string(other.status) + ")";
        ASSERT_EQ(0, r) << what;
        ASSERT_GE(was.n, 0) << what;
        const std::string replaced(found, std::size_t(was.n)), now = slurp(file());
        // Theirs after mine, or mine over theirs (or mine alone, once the
        // save is done before the other comes).
        EXPECT_TRUE((replaced == old_text && now == (other.ran ? theirs : mine)) ||
                    (replaced == theirs && now == mine))
            << what << ": replaced \"" << replaced << "\", the file holds \"" << now << "\"";
        EXPECT_EQ(std::vector<std::string>{}, temporaries_in(etc())) << what;
    }
    EXPECT_TRUE(done);
}

// The writer's last look: another program's save (a new file renamed over
// the old) between the writer's read and its rename is found, with the
// names traded or without (a file system that refuses the trade with
// EINVAL, a kernel without it: ENOSYS); nothing is written, and the
// writer learns the other text. Where nothing came between, the save goes
// through.
TEST_F(ReplaceSteps, AnotherSaveBeforeTheLastLookIsFoundAndKept) {
    const std::string read_text = "edge=bottom\n", mine = "edge=top\n", theirs = "edge=bottom\nclock=24h\n";
    struct Other {
        std::string dir, text;
    };
    const auto land = [](void* ctx) { // another program's save, at the sync of the writer's data
        const Other& o = *static_cast<Other*>(ctx);
        std::ofstream(o.dir + "/other.tmp", std::ios::binary) << o.text;
        fs::rename(o.dir + "/other.tmp", o.dir + "/a.conf");
    };
    for (const long refused : {0L, lx::E_INVAL, lx::E_NOSYS})
        for (const bool lands : {false, true}) {
            const std::string what = "the trade refused with " + std::to_string(refused) +
                                     (lands ? ", another save lands" : ", no other save");
            root_.put("/etc/a.conf", read_text);
            Other other{etc(), theirs};
            if (lands) host::set_disk_sync_hook(land, &other);
            if (refused) lx::fail_next(lx::Op::Rename, refused);
            char found[64];
            files::Replaced was{found, sizeof found, 0, false};
            was.expect = read_text.data();
            was.expect_n = read_text.size();
            const long r = files::replace("/etc/a.conf", mine.data(), mine.size(), &was);
            host::set_disk_sync_hook(nullptr, nullptr);
            lx::fail_next(lx::Op::Rename, 0, 0);
            EXPECT_EQ(lands ? files::E_CHANGED : 0, r) << what;
            EXPECT_EQ(lands ? theirs : mine, slurp(file())) << what;
            if (lands) {
                EXPECT_EQ(theirs, std::string(found, std::size_t(was.n > 0 ? was.n : 0))) << what;
                EXPECT_FALSE(was.more) << what;
            }
            EXPECT_EQ(std::set<std::string>{"a.conf"}, names_in(etc())) << what;
        }
}

// The look's other answers: a file that appeared where none was, a file
// gone, a text longer than the writer's buffer, and a file written where it
// lies (another name) that changed.
TEST_F(ReplaceSteps, TheLastLookTellsAFileThatAppearedOrWentOrChangedWhereItLies) {
    const std::string mine = "edge=top\n", theirs = "edge=left\n" + std::string(100, '#') + "\n";
    char found[16];
    {
        root_.put("/etc/a.conf", theirs);
        files::Replaced was{found, sizeof found, 0, false};
        was.expect_none = true;
        EXPECT_EQ(files::E_CHANGED, files::replace("/etc/a.conf", mine.data(), mine.size(), &was));
        EXPECT_EQ(theirs, slurp(file()));
        EXPECT_EQ(long(sizeof found), was.n);
        EXPECT_EQ(theirs.substr(0, sizeof found), std::string(found, sizeof found));
        EXPECT_TRUE(was.more);
    }
    {
        fs::remove(file());
        files::Replaced was{found, sizeof found, 0, false};
        was.expect = theirs.data();
        was.expect_n = theirs.size();
        EXPECT_EQ(files::E_CHANGED, files::replace("/etc/a.conf", mine.data(), mine.size(), &was));
        EXPECT_EQ(lx::E_NOENT, was.n);
        EXPECT_FALSE(fs::exists(file()));
    }
    {
        // Expected whole, though longer than the buffer: written.
        root_.put("/etc/a.conf", theirs);
        files::Replaced was{found, sizeof found, 0, false};
        was.expect = theirs.data();
        was.expect_n = theirs.size();
        EXPECT_EQ(0, files::replace("/etc/a.conf", mine.data(), mine.size(), &was));
        EXPECT_EQ(mine, slurp(file()));
    }
    {
        // None expected, none there: written.
        fs::remove(file());
        files::Replaced was{found, sizeof found, 0, false};
        was.expect_none = true;
        EXPECT_EQ(0, files::replace("/etc/a.conf", mine.data(), mine.size(), &was));
        EXPECT_EQ(mine, slurp(file()));
    }
    for (const bool changed : {false, true}) {
        // Another name: written where it lies, looked at first.
        const std::string read_text = "edge=bottom\n";
        root_.put("/etc/a.conf", changed ? theirs : read_text);
        fs::remove(etc() + "/b.conf");
        fs::create_hard_link(file(), etc() + "/b.conf");
        files::Replaced was{found, sizeof found, 0, false};
        was.expect = read_text.data();
        was.expect_n = read_text.size();
        EXPECT_EQ(changed ? files::E_CHANGED : 0,
                  files::replace("/etc/a.conf", mine.data(), mine.size(), &was));
        EXPECT_EQ(changed ? theirs : mine, slurp(etc() + "/b.conf")) << changed;
        if (changed) {
            EXPECT_EQ(theirs.substr(0, sizeof found), std::string(found, sizeof found));
        }
    }
    EXPECT_STREQ("another program changed it meanwhile", files::reason(files::E_CHANGED));
}

// The wait for a writer's turn: another process holds the folder's lock
// through a save on a slow disk (its sync takes 600 ms); a short wait gives
// up, the default (a fifth of a second) too, and a wait as long as a save
// can take gets the turn once the other is done.
TEST_F(ReplaceSteps, AWriterWaitsForItsTurnAsLongAsAsked) {
    root_.put("/etc/a.conf", "edge=bottom\n");
    constexpr long SYNC_MS = 600, SHORT_MS = 50, LONG_MS = 5000;
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const auto now_ns = [] {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
    // The other's sync begins after this moment, whenever it is scheduled:
    // the turn cannot be had sooner than SYNC_MS after it.
    const std::int64_t before_other = now_ns();
    const pid_t child = ::fork();
    if (child == 0) {
        host::set_disk_sync_ms(SYNC_MS);
        const long turn = lx::lock("/etc");
        if (::write(ready[1], "r", 1) != 1) ::_exit(2);
        const long r = files::replace("/etc/a.conf", "edge=left\n", 10);
        lx::unlock(turn);
        ::_exit(turn >= 0 && r == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(1, ::read(ready[0], &c, 1));
    const auto ms_since = [&](std::int64_t start_ns) { return (now_ns() - start_ns) / 1000000; };
    // The other holds the turn from before it said so.
    const std::int64_t start = now_ns();
    EXPECT_EQ(lx::E_WOULDBLOCK, lx::lock("/etc", SHORT_MS));
    EXPECT_EQ(lx::E_WOULDBLOCK, lx::lock("/etc"));
    EXPECT_LT(ms_since(start), SYNC_MS); // both gave up while the other was syncing
    const long turn = lx::lock("/etc", LONG_MS);
    EXPECT_GE(turn, 0);
    EXPECT_GE(ms_since(before_other), SYNC_MS);
    // The other's save is done by the time the turn is had.
    EXPECT_EQ("edge=left\n", slurp(file()));
    lx::unlock(turn);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
