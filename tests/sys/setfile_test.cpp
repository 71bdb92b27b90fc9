// The settings files' writer: the three-way merge that keeps another
// writer's changes (the bar's turn-taking and refusals are tested with the
// writers, tests/taskbar/config_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "runtime/files.h"
#include "runtime/lx.h"
#include "sys/setfile.h"
#include "tests/support/temp_root.h"

namespace {

std::string merged(const std::string& base, const std::string& mine, const std::string& now,
                   std::size_t cap = setfile::TEXT_CAP) {
    std::string out(setfile::TEXT_CAP, '\0');
    const std::size_t n = setfile::merge(base.data(), base.size(), mine.data(), mine.size(), now.data(),
                                         now.size(), out.data(), cap);
    return n > cap ? "<does not fit>" : out.substr(0, n);
}

TEST(SetfileMerge, KeysMineChangedTakeMineAndTheRestStaysAsTheFileHasIt) {
    struct Case {
        const char* what;
        const char* base; // the text this writer last read or wrote
        const char* mine; // its new text
        const char* now;  // the file at its turn
        const char* want;
    };
    const Case cases[] = {
        {"another writer's key kept", "edge=left\npins=a,b\n", "edge=left\npins=b,a\n",
         "edge=top\npins=a,b\n", "edge=top\npins=b,a\n"},
        {"both changed one key: mine", "edge=left\n", "edge=top\n", "edge=right\n", "edge=top\n"},
        {"a key mine dropped goes", "pins=a\nx=1\n", "x=1\n", "pins=a\nx=2\n", "x=2\n"},
        {"a key mine added comes last", "x=1\n", "x=1\ny=2\n", "# kept\nx=3\n", "# kept\nx=3\ny=2\n"},
        {"a key twice in the file: mine once, where it was first", "m=1\n", "m=2\n", "# c\nm=1\nz=0\nm=1\n",
         "# c\nm=2\nz=0\n"},
        {"mine's last line of a key counts", "m=1\n", "m=3\nm=2\n", "m=1\n", "m=2\n"},
        {"comments and blank lines of the file stay", "a=1\n", "# mine\na=2\n", "\n# theirs\na=1\n\n",
         "\n# theirs\na=2\n\n"},
        {"a last line without its line end gets one", "a=1\n", "a=1\n", "a=5", "a=5\n"},
        {"a line without = is no key", "junk\n", "a=1\n", "junk\nb=2\n", "junk\nb=2\na=1\n"},
        {"nothing changed: the file as it is", "a=1\nb=2\n", "a=1\nb=2\n", "b=9\r\na=1\n", "b=9\r\na=1\n"},
        // A lone CR ends a value's line, as the bar's reader takes it: the
        // setting after it is a line of its own, kept, and the changed key
        // before it is the writer's alone. A changed line keeps the file's
        // line end: mine's lone CR before a blank line would join its LF. Before the "=" it is part of the
        // key, which the reader skips: the writer's key is added.
        {"a lone CR ends the changed key's line", "edge=left\nclock_seconds=0\n",
         "edge=top\nclock_seconds=0\n", "edge=bottom\rclock_seconds=1", "edge=top\rclock_seconds=1\n"},
        {"a lone CR before another writer's key", "a=1\n", "a=2\n", "b=1\ra=1\rc=3\r", "b=1\ra=2\rc=3\r"},
        {"a key after a lone CR is found, not added twice", "a=1\nb=1\n", "a=1\nb=2\n", "a=1\rb=5\n",
         "a=1\rb=2\n"},
        {"CR LF lines keep their ends, a changed one too", "a=1\nb=1\n", "a=1\nb=2\n",
         "a=1\r\nb=1\r\n# c\r\n", "a=1\r\nb=2\r\n# c\r\n"},
        {"a CR just before a CR LF is a lone one", "a=1\n", "a=2\n", "x=1\r\r\na=1\r\n", "x=1\r\r\na=2\r\n"},
        {"mine's lone CR stays out of the file", "a=1\n", "a=2\r", "a=1\r\n\nb=1", "a=2\r\n\nb=1\n"},
        {"a CR before the = is part of the key", "edge=left\n", "edge=top\n", "# x\redge=left\n",
         "# x\redge=left\nedge=top\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, merged(c.base, c.mine, c.now)) << c.what;
    EXPECT_EQ("<does not fit>", merged("a=1\n", "a=2\n", "b=" + std::string(60, 'x') + "\na=1\n", 32));
}

// The one rule the bar's reader and the merge split lines by.
TEST(SetfileLines, ALineEndsAtLfOrAtALoneCrAfterItsEqualsAndCrLfIsOneEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> lines; // each line's text, its line end left out
    };
    const Case cases[] = {
        {"", {}},
        {"a=1", {"a=1"}},
        {"a=1\nb=2\n", {"a=1", "b=2"}},
        {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
        {"a=1\rb=2\r", {"a=1", "b=2"}},
        {"a=1\r", {"a=1"}},
        {"\r\n\r\r\n", {"", "\r"}},
        {"a=\r\r\nb", {"a=", "", "b"}},
        {"a\r\r\nb", {"a\r", "b"}},
        {"# c\rb=2\rc=3", {"# c\rb=2", "c=3"}},
        {"\n\n", {"", ""}},
    };
    for (const Case& c : cases) {
        const std::string t = c.text;
        std::vector<std::string> got;
        for (std::size_t pos = 0; pos < t.size();) {
            const setfile::LineEnd e = setfile::line_end(t.data(), t.size(), pos);
            ASSERT_LE(pos, e.end);
            ASSERT_LT(e.end, e.next);
            got.push_back(t.substr(pos, e.end - pos));
            pos = e.next;
        }
        EXPECT_EQ(c.lines, got) << testing::PrintToString(t);
    }
}

// A read tells whether it found what this process last read or wrote: the
// same text again, the text just saved, the same failure again; a change
// by another writer, or a first read, is new.
TEST(SetfileSeen, AReadTellsWhetherItFoundTheTextLastReadOrWritten) {
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("setfile-seen", {"/etc"}));
    setfile::forget();
    static const setfile::File f{"/etc/seen.conf", "test: ", "the test", 255};
    const int h = setfile::open(f);
    char buf[256];
    bool more = false, same = true;
    auto read = [&] {
        setfile::read(h, buf, &more, &same);
        return same;
    };
    EXPECT_FALSE(read()) << "first read of a missing file";
    EXPECT_TRUE(read()) << "the same failure again";
    root.put("/etc/seen.conf", "a=1\n");
    EXPECT_FALSE(read());
    EXPECT_TRUE(read());
    const auto make = [](const setfile::Now&, char* out, std::size_t, void*) -> std::size_t {
        std::memcpy(out, "a=2\n", 4);
        return 4;
    };
    ASSERT_EQ(nullptr, setfile::save(h, make, nullptr));
    std::size_t n = 0;
    const char* seen = setfile::seen(h, &n);
    EXPECT_EQ("a=2\n", std::string(seen, n));
    EXPECT_TRUE(read()) << "the text just written";
    root.put("/etc/seen.conf", "a=2\nb=1\n");
    EXPECT_FALSE(read()) << "another writer's text";
    setfile::forget();
    EXPECT_FALSE(read()) << "a fresh process has seen nothing";
}

// A save's own keys are whole keys: a key that begins the same, or is
// another key's beginning, is another program's and stays.
TEST(SetfileKeys, ASavesKeysAreWholeKeys) {
    static const char* const KEYS[] = {"pins"};
    const std::string mine = "pins=b,a\n";
    const std::string now = "pin=x\npins=a,b\npinsx=y\npins2=z\nPINS=q\n";
    std::string out(setfile::TEXT_CAP, '\0');
    const std::size_t n =
        setfile::set_keys(KEYS, 1, mine.data(), mine.size(), now.data(), now.size(), out.data(), out.size());
    ASSERT_LE(n, out.size());
    EXPECT_EQ("pin=x\npins=b,a\npinsx=y\npins2=z\nPINS=q\n", out.substr(0, n));
    const std::string without = "pin=x\n";
    const std::size_t m = setfile::set_keys(KEYS, 1, mine.data(), mine.size(), without.data(), without.size(),
                                            out.data(), out.size());
    ASSERT_LE(m, out.size());
    EXPECT_EQ("pin=x\npins=b,a\n", out.substr(0, m));
}

// A save is told written only when the file holds its key after it. Another
// writer's text lands inside the save, at a sync before its rename (a save
// that came between its read and its write) or after it (one made from an
// older text, which drops the key): the save makes its key into that text
// and writes again, and the other lines stay as the last writer left them.
// Where others keep landing, it is not told written: PENDING. With a file
// system that trades no names, and with a kernel without the call.
TEST(SetfileSave, ASaveIsToldWrittenOnlyWhenTheFileHoldsItsKey) {
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("setfile-save", {"/etc"}));
    static const setfile::File f{"/etc/save.conf", "test: ", "the test", 255};
    const auto make = [](const setfile::Now& now, char* out, std::size_t cap, void*) -> std::size_t {
        static const char* const KEYS[] = {"a"};
        return setfile::set_keys(KEYS, 1, "a=2\n", 4, now.text, now.n, out, cap);
    };
    struct Other {
        std::string path;
        std::vector<int> at; // the syncs (counted from 1) its write lands in
        long no_exchange;    // what a rename that trades names answers (0: it works)
        int syncs;
    };
    const auto land = [](void* ctx) {
        Other& o = *static_cast<Other*>(ctx);
        ++o.syncs;
        if (o.no_exchange) lx::fail_next(lx::Op::Rename, o.no_exchange); // the next rename asks to trade
        if (std::find(o.at.begin(), o.at.end(), o.syncs) == o.at.end()) return;
        // Another program's save, made from an older text: renamed over.
        const std::string tmp = o.path + ".other";
        std::ofstream(tmp) << "# other\nb=" << o.syncs << "\nc=3\n";
        std::rename(tmp.c_str(), o.path.c_str());
    };
    struct Case {
        const char* what;
        std::vector<int> at;
        bool written;
    };
    const Case cases[] = {
        {"no other writer", {}, true},
        {"before the rename", {1}, true},
        {"after the rename", {2}, true},
        {"after two renames", {2, 4}, true},
        {"after three renames: the last round's text holds", {2, 4, 6}, true},
        {"before two renames", {1, 3}, true},
        {"after every rename", {2, 4, 6, 8, 10, 12, 14, 16}, false},
    };
    // A save whose rounds took longer than ROUNDS_MS on the machine's
    // clock (a loaded machine's disk) is pending by that bound, not by the
    // other writer's renames the case counts: such a try tells nothing of
    // the rounds, and the case is tried again.
    constexpr int TRIES = 10;
    for (const long no_exchange : {0L, lx::E_INVAL, lx::E_NOSYS})
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + ", rename answers " + std::to_string(no_exchange);
            const char* why = nullptr;
            for (int tries = 0; tries < TRIES; ++tries) {
                setfile::forget();
                root.put("/etc/save.conf", "# mine\na=1\nb=0\n");
                Other other{root.dir() + "/etc/save.conf", c.at, no_exchange, 0};
                host::set_disk_sync_hook(land, &other);
                const std::int64_t began = lx::machine_ms();
                why = setfile::save(setfile::open(f), make, nullptr);
                const bool timed_out = lx::machine_ms() - began > setfile::ROUNDS_MS;
                host::set_disk_sync_hook(nullptr, nullptr);
                lx::fail_next(lx::Op::Rename, 0, 0);
                if (!(c.written && why == setfile::PENDING && timed_out)) break;
            }
            const std::string now = root.get("/etc/save.conf");
            if (!c.written) {
                EXPECT_EQ(setfile::PENDING, why) << what;
                continue;
            }
            EXPECT_EQ(nullptr, why) << what;
            const std::string last = c.at.empty()
                                         ? "# mine\na=2\nb=0\n"
                                         : "# other\nb=" + std::to_string(c.at.back()) + "\nc=3\na=2\n";
            // Without names traded too: a save landing before the rename
            // is seen by the writer's last look at the file.
            EXPECT_EQ(last, now) << what;
        }
}

} // namespace

namespace {

// Another program's save that lands at the k-th file call of a save.
struct Lands {
    std::string path, text;
    bool landed = false;
    static void now(void* ctx) {
        Lands& l = *static_cast<Lands*>(ctx);
        std::ofstream(l.path + ".other") << l.text;
        std::rename((l.path + ".other").c_str(), l.path.c_str());
        l.landed = true;
    }
};

} // namespace

// Another program's save, made from an older text, lands at any step of a
// save. One that already holds this writer's key ends the file as that
// program's text, whole, wherever it lands (where it lands right before the
// rename, the writer puts it back after its own), and the save is told
// written. One that lacks the key has it set into its text when it lands
// before the writer's last look at the file and stands as it is when it
// lands after: landing later never gains the key back.
TEST(SetfileSave, AnotherSaveLandingAtAnyStepIsKept) {
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("setfile-steps", {"/etc"}));
    static const setfile::File f{"/etc/steps.conf", "test: ", "the test", 255};
    const auto make = [](const setfile::Now& now, char* out, std::size_t cap, void*) -> std::size_t {
        static const char* const KEYS[] = {"a"};
        return setfile::set_keys(KEYS, 1, "a=2\n", 4, now.text, now.n, out, cap);
    };
    constexpr int MOST_CALLS = 80; // past the last file call of a save
    constexpr int TRIES = 10;
    const std::string holds = "# other\na=2\nc=3\n", lacks = "# other\nc=3\n";
    for (const std::string& other_text : {holds, lacks}) {
        bool lost = false; // a landing at an earlier step stood without the key
        int steps = 0;
        for (int k = 0; k < MOST_CALLS; ++k) {
            const std::string what = other_text + " at call " + std::to_string(k);
            // A try whose rounds took longer than ROUNDS_MS on the machine's
            // clock (a loaded machine) is pending by that bound, not by the
            // landing the step tests: it is tried again.
            const char* why = nullptr;
            Lands other{root.dir() + "/etc/steps.conf", other_text};
            for (int tries = 0; tries < TRIES; ++tries) {
                setfile::forget();
                root.put("/etc/steps.conf", "# mine\na=1\nb=0\n");
                other.landed = false;
                lx::at_call(k, Lands::now, &other);
                const std::int64_t began = lx::machine_ms();
                why = setfile::save(setfile::open(f), make, nullptr);
                const bool timed_out = lx::machine_ms() - began > setfile::ROUNDS_MS;
                lx::at_call(0, nullptr, nullptr);
                if (!(why == setfile::PENDING && timed_out)) break;
            }
            if (!other.landed) break; // the save made fewer calls
            ++steps;
            EXPECT_EQ(nullptr, why) << what;
            const std::string now = root.get("/etc/steps.conf");
            if (other_text == holds) {
                EXPECT_EQ(holds, now) << what;
                continue;
            }
            if (!lost && now == lacks) lost = true;
            EXPECT_EQ(lost ? lacks : lacks + "a=2\n", now) << what;
        }
        EXPECT_GT(steps, 10) << other_text;
    }
}
