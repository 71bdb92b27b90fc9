#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <filesystem>
#include <set>

#include "../support/temp_root.h"
#include "host/host.h"
#include "runtime/files.h"
#include "runtime/lx.h"
#include "runtime/rt.h"
#include "runtime/start.h"
#include "runtime/trace.h"

namespace {

// Names in a folder of the root: the files a test made, and any temporary
// a writer left behind.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(RootMapping, SystemPathsResolveUnderTheRoot) {
    testsupport::TempRoot tr;
    ASSERT_TRUE(tr.make("runtime-roots"));
    const std::string& root = tr.dir();
    lx::set_root((root + "/").c_str());
    char out[256];
    ASSERT_TRUE(lx::resolve("/etc/theme.conf", out, sizeof out));
    EXPECT_EQ(root + "/etc/theme.conf", out);

    ASSERT_EQ(0, ::mkdir((root + "/etc").c_str(), 0755));
    long fd = lx::open("/etc/probe", lx::o_wronly | lx::o_creat, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(3, lx::write(int(fd), "abc", 3));
    lx::close(int(fd));
    EXPECT_EQ("abc", slurp(root + "/etc/probe"));
    lx::Stat st{};
    EXPECT_EQ(0, lx::stat("/etc/probe", &st));
    EXPECT_EQ(3, st.size);
}

TEST(RootMapping, EscapingAndRelativePathsAreRefused) {
    const std::string before = lx::root();
    lx::set_root("/tmp/nowhere");
    char out[256];
    for (const char* bad : {"/etc/../../etc/passwd", "/..", "/etc/..", "etc/passwd", "", "/a/../b"})
        EXPECT_FALSE(lx::resolve(bad, out, sizeof out)) << bad;
    // Names that merely contain dots are fine.
    EXPECT_TRUE(lx::resolve("/etc/..x/a.b/...", out, sizeof out));
    EXPECT_EQ(lx::E_NOENT, lx::open("/etc/../../etc/passwd", lx::o_rdonly));
    char small[8];
    EXPECT_FALSE(lx::resolve("/etc/theme.conf", small, sizeof small));
    lx::set_root(before.c_str());
}

TEST(RootMapping, DefaultsToTheEnvironment) {
    // ctest sets TASKBAR_ROOT to the repository's demo root.
    const char* env = std::getenv("TASKBAR_ROOT");
    ASSERT_NE(nullptr, env);
    EXPECT_STREQ(env, lx::root());
}

TEST(Pages, ZeroedAndFailureSwitch) {
    std::uint64_t before = rt::mem_alloc_count();
    auto* p = static_cast<unsigned char*>(rt::mem_alloc(10000));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(0, p[i]);
    std::memset(p, 0xAB, 10000);
    rt::mem_free(p, 10000);
    EXPECT_EQ(before + 1, rt::mem_alloc_count());

    rt::mem_fail_next(2);
    EXPECT_EQ(nullptr, rt::mem_alloc(64));
    EXPECT_EQ(nullptr, rt::mem_alloc(64));
    void* q = rt::mem_alloc(64);
    EXPECT_NE(nullptr, q);
    rt::mem_free(q, 64);
    EXPECT_EQ(nullptr, rt::mem_alloc(0));
    EXPECT_EQ(nullptr, rt::mem_alloc(~std::size_t(0)));
}

TEST(Pages, MoveAndFill) {
    char buf[16] = "abcdefgh";
    rt::mem_move(buf + 2, buf, 6); // overlapping
    EXPECT_STREQ("ababcdef", buf);
    rt::mem_fill(buf, 'z', 3);
    EXPECT_EQ(0, std::memcmp(buf, "zzzbcdef", 8));
}

TEST(Pages, CheckedSizes) {
    std::size_t out;
    EXPECT_TRUE(rt::mul_size(1 << 20, 1 << 10, &out));
    EXPECT_EQ(std::size_t(1) << 30, out);
    EXPECT_FALSE(rt::mul_size(~std::size_t(0) / 2, 3, &out));
    EXPECT_FALSE(rt::add_size(~std::size_t(0), 1, &out));
}

TEST(StartupArgs, LayoutAtTheFixedAddress) {
    const char* argv[] = {"/bin/taskbar", "--head", "1", ""};
    const start::StartupArgs* a = start::build_args(4, argv);
    ASSERT_NE(nullptr, a);
    // A fresh process has nothing at the fixed address.
    EXPECT_EQ(start::ARGS_ADDRESS, reinterpret_cast<std::uint64_t>(a));
    const auto* words = reinterpret_cast<const std::uint64_t*>(a);
    EXPECT_EQ(4u, words[0]);
    for (int i = 0; i < 4; ++i) {
        const char* s = reinterpret_cast<const char*>(words[1 + i]);
        EXPECT_STREQ(argv[i], s);
        EXPECT_STREQ(argv[i], start::arg(a, std::uint64_t(i)));
    }
    EXPECT_EQ(nullptr, start::arg(a, 4));
    // A second block cannot replace the first: it goes elsewhere.
    const start::StartupArgs* b = start::build_args(1, argv);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_STREQ("/bin/taskbar", start::arg(a, 0));
}

TEST(Memfd, VisibleThroughASecondMapping) {
    // The system passes no name and a flag word this Linux refuses.
    long fd = lx::memfd_create(nullptr, 0x40000000);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, lx::ftruncate(int(fd), 8192));
    long a = lx::mmap(nullptr, 8192, lx::prot_rw, lx::map_shared, int(fd), 0);
    long b = lx::mmap(nullptr, 8192, lx::prot_rw, lx::map_shared, int(fd), 0);
    ASSERT_FALSE(lx::is_error(a));
    ASSERT_FALSE(lx::is_error(b));
    ASSERT_NE(a, b);
    reinterpret_cast<std::uint32_t*>(a)[2000] = 0x00C0FFEE;
    EXPECT_EQ(0x00C0FFEEu, reinterpret_cast<std::uint32_t*>(b)[2000]);
    lx::munmap(reinterpret_cast<void*>(a), 8192);
    lx::munmap(reinterpret_cast<void*>(b), 8192);
    lx::close(int(fd));
}

TEST(Trace, OneLineOneWriteWithEscapedOutsideText) {
    testing::internal::CaptureStdout();
    trace::Line("wlib:")
        .put(" fenster")
        .kv("id", -3)
        .kv_text("titel", "a\nb\x1b\\")
        .put(" h=0x")
        .hex(0xBEEF)
        .emit();
    trace::put_text("zelb: r=");
    trace::put_num(-42);
    trace::put_unum(18446744073709551615ull);
    trace::put_text("\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("wlib: fenster id=-3 titel=a\\x0ab\\x1b\\x5c h=0xbeef\nzelb: r=-4218446744073709551615\n", out);
}

// Outside text keeps letters of every script as they are, and escapes
// what could reorder or break the line: bidi controls and bytes of no
// valid UTF-8 sequence, each byte on its own.
TEST(Trace, OutsideTextEscapesBidiControlsAndBrokenUtf8) {
    struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"Gr\xc3\xbc\xc3\x9f \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80",
         "Gr\xc3\xbc\xc3\x9f \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80"},
        {"a\xe2\x80\xae"
         "b",
         "a\\xe2\\x80\\xae"
         "b"},                                                            // RLO
        {"\xe2\x81\xa7x\xe2\x81\xa9", "\\xe2\\x81\\xa7x\\xe2\\x81\\xa9"}, // RLI, PDI
        {"\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8f\\xd8\\x9c"},            // RLM, ALM
        {"a\xff"
         "b\xc3",
         "a\\xff"
         "b\\xc3"},                                            // no sequence, one cut short
        {"\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"}, // overlong, a surrogate
        {"\xe2\x80\x8d", "\xe2\x80\x8d"},                      // ZWJ is no bidi control
    };
    for (auto& r : rows) {
        trace::Line l("");
        l.outside(r.in);
        EXPECT_EQ(r.out, std::string(l.data(), l.size())) << r.in;
    }
}

TEST(Trace, LongLinesAreCutNotOverrun) {
    trace::Line l("x:");
    std::string big(5000, 'a');
    l.put(big.c_str());
    EXPECT_LT(l.size(), 1024u);
    char buf[24];
    EXPECT_EQ(20u, trace::format_int(INT64_MIN, buf));
    EXPECT_STREQ("-9223372036854775808", buf);
}

class Files : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(root_.make("runtime-roots", {"/etc"})); }
    void TearDown() override {
        for (int op = 0; op < int(lx::Op::Count); ++op)
            lx::fail_next(lx::Op(op), 0, 0);
    }
    std::string etc() const { return root_.dir() + "/etc"; }
    testsupport::TempRoot root_;
};

TEST_F(Files, ReplaceKeepsTheOldFileWhenAStepFails) {
    ASSERT_EQ(0, files::replace("/etc/a.conf", "old=1\n", 6));
    EXPECT_EQ("old=1\n", slurp(etc() + "/a.conf"));
    const std::set<std::string> only{"a.conf"};

    // Each step before the rename: the old text stays and no temporary is
    // left. A failed sync of the new file's data is a failure too, or a
    // crash could leave an empty file under the old name; so is a random
    // source that gives no temporary's mark.
    struct {
        lx::Op op;
        long err;
    } faults[] = {{lx::Op::Write, lx::E_NOSPC},
                  {lx::Op::Fsync, lx::E_IO},
                  {lx::Op::Rename, lx::E_IO},
                  {lx::Op::Random, lx::E_NOSYS}};
    for (auto& f : faults) {
        lx::fail_next(f.op, f.err);
        EXPECT_EQ(f.err, files::replace("/etc/a.conf", "new=22\n", 7)) << int(f.op);
        lx::fail_next(f.op, 0, 0);
        EXPECT_EQ("old=1\n", slurp(etc() + "/a.conf")) << int(f.op);
        EXPECT_EQ(only, names_in(etc())) << int(f.op);
    }

    // A write cut short is continued, not taken for the whole.
    lx::short_write_next(2);
    EXPECT_EQ(0, files::replace("/etc/a.conf", "new=22\n", 7));
    EXPECT_EQ("new=22\n", slurp(etc() + "/a.conf"));
    EXPECT_EQ(only, names_in(etc()));

    char buf[4];
    EXPECT_EQ(4, files::read_all("/etc/a.conf", buf, sizeof buf));
    EXPECT_TRUE(files::exists("/etc/a.conf"));
    EXPECT_FALSE(files::exists("/etc/none"));
}

// Every step of a replace, and of a write where the file lies (a file with
// another name), failing in turn: the file holds the old text whole or the
// new text whole, never less, no temporary is left, and a refusal names
// its cause. The new text both longer and shorter than the old.
TEST_F(Files, EveryStepFailingLeavesTheOldTextOrTheNewWhole) {
    const std::string old_text = "# the user's\nold=1\nkept=yes\n";
    const struct {
        lx::Op op;
        long err;
    } faults[] = {{lx::Op::Open, lx::E_ACCES},  {lx::Op::Stat, lx::E_IO},     {lx::Op::Read, lx::E_IO},
                  {lx::Op::Write, lx::E_NOSPC}, {lx::Op::Write, lx::E_FBIG},  {lx::Op::Ftruncate, lx::E_IO},
                  {lx::Op::Fsync, lx::E_IO},    {lx::Op::Fchmod, lx::E_PERM}, {lx::Op::Close, lx::E_IO},
                  {lx::Op::Rename, lx::E_IO},   {lx::Op::Access, lx::E_ACCES}};
    constexpr int CALLS = 6; // more calls of one kind than a replace makes
    for (const bool linked : {false, true})
        for (const std::string& new_text :
             {std::string("new=22\n"), old_text + "more=" + std::string(40, 'x') + "\n"})
            for (const auto& f : faults)
                for (int skip = 0; skip < CALLS; ++skip) {
                    const std::string what = std::string(linked ? "in place" : "renamed") + ", op " +
                                             std::to_string(int(f.op)) + " call " + std::to_string(skip) +
                                             ", " + std::to_string(new_text.size()) + " bytes";
                    root_.put("/etc/a.conf", old_text);
                    std::filesystem::remove(etc() + "/b.conf");
                    if (linked) std::filesystem::create_hard_link(etc() + "/a.conf", etc() + "/b.conf");
                    lx::fail_next(f.op, f.err, 1, skip);
                    const long r = files::replace("/etc/a.conf", new_text.data(), new_text.size());
                    lx::fail_next(f.op, 0, 0);
                    const std::string now = slurp(etc() + "/a.conf");
                    EXPECT_TRUE(now == (r == 0 ? new_text : old_text) || (r != 0 && now == new_text))
                        << what << ": " << r << " left " << now.size() << " bytes";
                    if (r != 0) {
                        // A refused check of the user's right to write names who owns the file.
                        if (f.op != lx::Op::Access) {
                            EXPECT_EQ(f.err, r) << what;
                        }
                        EXPECT_STRNE("the write failed", files::reason(r)) << what;
                    }
                    if (linked) {
                        EXPECT_EQ(now, slurp(etc() + "/b.conf")) << what;
                    }
                    std::set<std::string> names{"a.conf"};
                    if (linked) names.insert("b.conf");
                    EXPECT_EQ(names, names_in(etc())) << what;
                }
}

// A file-size limit (ulimit -f) that the new text passes: refused with that
// cause, and the old text whole, where the file is renamed over and where
// it is written in place.
TEST_F(Files, AFileSizeLimitKeepsTheOldTextAndIsNamed) {
    const std::string old_text = "old=1\n", new_text = "new=" + std::string(60, 'x') + "\n";
    constexpr rlim_t LIMIT = 16;
    ::rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    const auto was_signal = ::signal(SIGXFSZ, SIG_IGN);
    for (const bool linked : {false, true}) {
        root_.put("/etc/a.conf", old_text);
        std::filesystem::remove(etc() + "/b.conf");
        if (linked) std::filesystem::create_hard_link(etc() + "/a.conf", etc() + "/b.conf");
        ::rlimit lower = saved;
        lower.rlim_cur = LIMIT;
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &lower));
        const long r = files::replace("/etc/a.conf", new_text.data(), new_text.size());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(lx::E_FBIG, r) << linked;
        EXPECT_STREQ("it would be larger than the system allows a file", files::reason(r));
        EXPECT_EQ(old_text, slurp(etc() + "/a.conf")) << linked;
        EXPECT_EQ(linked ? 2u : 1u, names_in(etc()).size()) << linked;
    }
    ::signal(SIGXFSZ, was_signal);
}

TEST_F(Files, AMarkerThatIsNoFileIsNoMarkerAndAnswersAtOnce) {
    // A pipe without a writer, a folder or a device in a marker's place
    // must not stop the caller for good, nor count as the marker.
    ASSERT_EQ(0, ::mkfifo((etc() + "/uitrace").c_str(), 0600));
    ASSERT_EQ(0, ::mkdir((etc() + "/caretold").c_str(), 0755));
    ASSERT_EQ(0, ::symlink("/dev/null", (etc() + "/uiblink").c_str()));
    for (const char* marker : {"/etc/uitrace", "/etc/caretold", "/etc/uiblink"})
        EXPECT_FALSE(files::exists(marker)) << marker;
}

TEST_F(Files, ReplaceKeepsTheOldFilesPermissions) {
    const mode_t saved = ::umask(022);
    // A file its owner made read-only is not the user's to replace: the
    // folder would let the rename through, the file's own bits do not.
    struct {
        const char* name;
        mode_t before; // 0: no file yet
        mode_t after;
        long rc;
    } rows[] = {{"private", 0600, 0600, 0},
                {"shared", 0664, 0664, 0},
                {"locked", 0400, 0400, lx::E_ACCES},
                {"fresh", 0, 0644, 0}};
    for (auto& r : rows) {
        const std::string sys = std::string("/etc/") + r.name, real = etc() + "/" + r.name;
        if (r.before) {
            root_.put(sys, "old\n");
            ASSERT_EQ(0, ::chmod(real.c_str(), r.before));
        }
        EXPECT_EQ(r.rc, files::replace(sys.c_str(), "new\n", 4)) << r.name;
        struct ::stat st {};
        ASSERT_EQ(0, ::stat(real.c_str(), &st));
        EXPECT_EQ(r.after, st.st_mode & 07777) << r.name;
        EXPECT_EQ(r.rc ? "old\n" : "new\n", slurp(real)) << r.name;
    }
    ::umask(saved);
}

// The new file is its maker's alone until it carries the old one's owner,
// group and ACL: another user who opened it while it was open to them
// would keep it open, whatever the old file allows them. Looked at as the
// replace changes the new file's owner and ACL; at the end it has the old
// file's permissions.
TEST_F(Files, ReplacesNewFileIsTheMakersAloneUntilItCarriesTheOldOnesOwnerAndACL) {
    const mode_t saved = ::umask(0);
    struct Looks {
        std::string dir;
        int seen = 0;                  // looks that found the new file
        std::vector<std::string> open; // what was open to group or others
    } looks{etc(), 0, {}};
    host::set_user_checks_hook(
        [](void* ctx) {
            Looks& l = *static_cast<Looks*>(ctx);
            for (const auto& e : std::filesystem::directory_iterator(l.dir)) {
                const std::string name = e.path().filename().string();
                struct ::stat st {};
                if (name.find(".saving-") == std::string::npos || ::lstat(e.path().c_str(), &st) != 0)
                    continue;
                ++l.seen;
                char mode[8];
                std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
                if (st.st_mode & 077) l.open.push_back(name + " mode " + mode);
            }
        },
        &looks);
    for (const mode_t mode : {0644, 0666, 0660, 0604, 0640}) {
        root_.put("/etc/a.conf", "old\n");
        ASSERT_EQ(0, ::chmod((etc() + "/a.conf").c_str(), mode));
        const int before = looks.seen;
        EXPECT_EQ(0, files::replace("/etc/a.conf", "new\n", 4)) << mode;
        EXPECT_LT(before, looks.seen) << mode; // the new file was looked at
        struct ::stat st {};
        ASSERT_EQ(0, ::stat((etc() + "/a.conf").c_str(), &st));
        EXPECT_EQ(mode, st.st_mode & 07777);
        EXPECT_EQ("new\n", slurp(etc() + "/a.conf"));
    }
    host::set_user_checks_hook(nullptr, nullptr);
    ::umask(saved);
    EXPECT_EQ(std::vector<std::string>{}, looks.open);
}

// Every file a reader reaches can be replaced: a path far past a thousand
// bytes (the system allows four thousand) is written like any other.
TEST_F(Files, ReplaceWritesAFileOfALongPath) {
    constexpr int FOLDERS = 6;
    constexpr std::size_t NAME = 250;
    std::string sys = "/etc";
    for (int i = 0; i < FOLDERS; ++i) {
        sys += "/" + std::string(NAME, char('a' + i));
        ASSERT_EQ(0, ::mkdir((root_.dir() + sys).c_str(), 0755));
    }
    sys += "/x.conf";
    ASSERT_GT(sys.size(), 1500u);
    EXPECT_EQ(0, files::replace(sys.c_str(), "x=1\n", 4));
    EXPECT_EQ("x=1\n", slurp(root_.dir() + sys));
    char back[8] = {};
    EXPECT_EQ(4, files::read_all(sys.c_str(), back, sizeof back));
}

// A link at the very name the writer makes, pointing out of the root: a
// writer that draws that name again and again passes it over each time,
// and nothing outside is made.
TEST_F(Files, ReplaceNeverWritesThroughALinkAtATemporaryName) {
    // The name a writer makes from a fixed mark, seen at the sync of its
    // data.
    const unsigned char bits[] = {0x3c, 0xa5};
    struct Seen {
        std::string dir, name;
    } seen{etc(), ""};
    host::set_disk_sync_hook(
        [](void* ctx) {
            Seen& s = *static_cast<Seen*>(ctx);
            for (const auto& name : names_in(s.dir))
                if (s.name.empty() && name.find(".saving-") != std::string::npos) s.name = name;
        },
        &seen);
    lx::random_next(bits, sizeof bits);
    ASSERT_EQ(0, files::replace("/etc/a.conf", "x=0\n", 4));
    host::set_disk_sync_hook(nullptr, nullptr);
    ASSERT_FALSE(seen.name.empty());
    const std::string outside = root_.dir() + "/outside";
    ASSERT_EQ(0, ::symlink(outside.c_str(), (etc() + "/" + seen.name).c_str()));
    constexpr int DRAWS = 64; // the same name drawn this many times over
    lx::random_next(bits, sizeof bits, DRAWS);
    EXPECT_EQ(0, files::replace("/etc/a.conf", "x=1\n", 4));
    lx::random_next(nullptr, 0, 0);
    EXPECT_EQ("x=1\n", slurp(etc() + "/a.conf"));
    EXPECT_EQ(std::set<std::string>{"etc"}, names_in(root_.dir()));
    EXPECT_EQ((std::set<std::string>{"a.conf", seen.name}), names_in(etc()));
}

TEST_F(Files, TwoProcessesReplacingAtOnceLeaveOneWholeVersion) {
    // Texts of different lengths, so a mix or a part shows.
    const std::string texts[2] = {std::string(3000, 'a') + "\n", std::string(70, 'b') + "\n"};
    ASSERT_EQ(0, files::replace("/etc/a.conf", texts[0].data(), texts[0].size()));
    constexpr int WRITES = 300; // each one syncs to the disk
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            for (int i = 0; i < WRITES; ++i)
                if (files::replace("/etc/a.conf", texts[k].data(), texts[k].size()) != 0) _exit(1);
            _exit(0);
        }
    }
    int reads = 0, torn = 0;
    std::string example;
    for (int running = 2; running > 0;) {
        std::string text = slurp(etc() + "/a.conf");
        ++reads;
        if (text != texts[0] && text != texts[1]) {
            ++torn;
            example = text.substr(0, 80);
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
    EXPECT_EQ(std::set<std::string>{"a.conf"}, names_in(etc()));
}

} // namespace
