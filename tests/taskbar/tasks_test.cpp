// Task buttons from the window server's list (grouping by app, the window a
// button stands for, the change hash) and the app-symbol cache, on the
// stand-in's window server and a private root with symbol files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../support/temp_root.h"
#include "abi/symbol.h"
#include "host/gateway.h"
#include "host/scenario.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "sys/wm.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"

namespace {

namespace ws = host::wserver;
using taskbar::u64;

// The app name of a window without one.
constexpr const char* NO_APP = "";

struct Win {
    std::string app, title;
    bool focus = false;
    u64 kind = 1;
};

// A button as expected: its app, window count, the indexes (into the opened
// windows) of its group and of the window it stands for, and its title.
struct Want {
    std::string app;
    u64 count;
    std::vector<int> group;
    int rep;
    std::string title;
};

struct GroupCase {
    std::string what;
    std::vector<Win> wins;
    std::vector<Want> want;
    int qs = -1;     // index of the window that is the quick-settings window
    u64 without = 0; // listed windows of the apps left without a button
};

u64 g_qs_id;
u64 qs_id() {
    return g_qs_id;
}

std::vector<GroupCase> group_cases() {
    std::vector<GroupCase> cases;
    cases.push_back({"an empty list", {}, {}});

    // Past the cap: the first 16 apps have the buttons, a later window of
    // one of them joins its button, and the windows of the apps left out
    // are counted. The focused window's app, listed past the 16th, takes
    // the last button in place of the 16th app.
    for (int focus : {-1, 16, 18, 17}) {
        GroupCase many{
            "18 apps, a late second window of the first, focused " + std::to_string(focus), {}, {}};
        for (int i = 0; i < 17; ++i)
            many.wins.push_back({"app" + std::to_string(i), "t" + std::to_string(i), i == focus});
        many.wins.push_back({"app0", "late", focus == 17});
        many.wins.push_back({"app17", "t17", focus == 18});
        many.want.push_back({"app0", 2, {0, 17}, focus == 17 ? 17 : 0, focus == 17 ? "late" : "t0"});
        for (int i = 1; i < 15; ++i)
            many.want.push_back({"app" + std::to_string(i), 1, {i}, i, "t" + std::to_string(i)});
        const int last = focus == 16 ? 16 : focus == 18 ? 18 : 15;
        many.want.push_back({"app" + std::to_string(last == 18 ? 17 : last),
                             1,
                             {last},
                             last,
                             "t" + std::to_string(last == 18 ? 17 : last)});
        many.without = 2;
        cases.push_back(many);
    }

    GroupCase ten{"10 windows of one app", {}, {}};
    for (int i = 0; i < 10; ++i)
        ten.wins.push_back({"editor", "doc" + std::to_string(i)});
    ten.want.push_back({"editor", 10, {0, 1, 2, 3, 4, 5, 6, 7}, 0, "doc0"});
    cases.push_back(ten);

    cases.push_back({"the focused window stands for its app",
                     {{"editor", "one"}, {"files", "home"}, {"editor", "two", true}},
                     {{"editor", 2, {0, 2}, 2, "two"}, {"files", 1, {1}, 1, "home"}}});
    cases.push_back({"windows without an app name never group",
                     {{NO_APP, "a"}, {NO_APP, "b"}, {"editor", "c"}},
                     {{"", 1, {0}, 0, "a"}, {"", 1, {1}, 1, "b"}, {"editor", 1, {2}, 2, "c"}}});
    cases.push_back({"only application windows, never quick settings",
                     {{"launcher", "Start", false, 3}, {"taskbar", "Schnelleinst."}, {"files", "home"}},
                     {{"files", 1, {2}, 2, "home"}},
                     1});
    // The list's fields are full: 32 title bytes, 24 app bytes.
    const std::string app23(23, 'a');
    cases.push_back({"names that differ only in their 24th byte share a button; titles keep 31 bytes",
                     {{app23 + "x", std::string(40, 'T')}, {app23 + "y", "short"}},
                     {{app23, 2, {0, 1}, 0, std::string(31, 'T')}}});
    // Eleven CJK characters are 33 bytes: the list holds 32, the button the
    // ten whole characters among the first 31.
    std::string cjk, cjk10;
    for (int i = 0; i < 11; ++i) {
        cjk += "\xe4\xb8\xad";
        if (i < 10) cjk10 += "\xe4\xb8\xad";
    }
    cases.push_back({"a title is cut at a character's end", {{"notes", cjk}}, {{"notes", 1, {0}, 0, cjk10}}});
    // Eighteen joined Arabic letters are 36 bytes: the list holds 32, the
    // button the fourteen letters and a joiner (31 bytes) that keep the
    // last one's form in the word.
    std::string seen18, seen14;
    for (int i = 0; i < 18; ++i) {
        seen18 += "\xd8\xb3"; // seen, which joins both sides
        if (i < 14) seen14 += "\xd8\xb3";
    }
    cases.push_back({"a title cut inside a joined word ends in a joiner",
                     {{"notes", seen18}},
                     {{"notes", 1, {0}, 0, seen14 + "\xe2\x80\x8d"}}});
    cases.push_back({"a title that its sender cut inside a character",
                     {{"notes", "ab\xe4\xb8"}},
                     {{"notes", 1, {0}, 0, "ab"}}});
    return cases;
}

TEST(TaskButtons, GroupingTable) {
    for (const GroupCase& c : group_cases()) {
        SCOPED_TRACE(c.what);
        taskbar::reset();
        ws::reset();
        // The bar's own window is listed too, with a kind of its own.
        ASSERT_GT(wm::sys_window_create(0, 0, 100, 30, "taskbar", 0, 0), 0);
        std::vector<u64> ids;
        for (const Win& w : c.wins) {
            ws::Other o;
            o.app = w.app;
            o.title = w.title;
            o.focus = w.focus;
            o.kind = w.kind;
            ids.push_back(ws::open_other(o));
            ASSERT_NE(0u, ids.back());
        }
        g_qs_id = c.qs >= 0 ? ids[std::size_t(c.qs)] : 0;
        taskbar::set_qs_window_sysid(qs_id);

        EXPECT_TRUE(taskbar::windows_update()); // the first reading after start
        ASSERT_EQ(c.want.size(), taskbar::task_count());
        EXPECT_EQ(c.without, taskbar::windows_without_button());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const Want& w = c.want[i];
            const taskbar::TaskButton& b = *taskbar::task_button(i);
            SCOPED_TRACE("button " + std::to_string(i));
            EXPECT_EQ(w.app, b.app);
            EXPECT_EQ(w.count, b.window_count);
            for (std::size_t k = 0; k < w.group.size(); ++k)
                EXPECT_EQ(ids[std::size_t(w.group[k])], b.group[k]) << k;
            EXPECT_EQ(ids[std::size_t(w.rep)], b.window_id);
            EXPECT_EQ(w.title, b.title);
            EXPECT_EQ(c.wins[std::size_t(w.rep)].focus ? 1u : 0u, b.focused);
        }
        EXPECT_FALSE(taskbar::windows_update()); // nothing changed since
    }
}

TEST(TaskButtons, ChangeHash) {
    // An empty list: the start value, a change from the 0 stored at start.
    EXPECT_TRUE(taskbar::windows_update());
    EXPECT_EQ(taskbar::CHANGE_HASH_START, taskbar::g.tasks.hash);

    ws::Other o;
    o.app = "files";
    o.title = "home";
    o.mark = 2;
    const u64 id = ws::open_other(o);
    EXPECT_TRUE(taskbar::windows_update());
    const u64 prime = taskbar::CHANGE_HASH_PRIME;
    EXPECT_EQ(((taskbar::CHANGE_HASH_START ^ (id * 131 + 2 * 17)) * prime) ^ 1000003u, taskbar::g.tasks.hash);

    // A new title alone is no change, but shows in the table.
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s", "at 1ms retitle files elsewhere\n", &err)) << err;
    host::scenario::run_all();
    EXPECT_FALSE(taskbar::windows_update());
    EXPECT_STREQ("elsewhere", taskbar::task_button(0)->title);

    EXPECT_EQ(0, wm::window_request(id, wm::REQ_MINIMISE));
    EXPECT_TRUE(taskbar::windows_update());
    EXPECT_EQ(1u, taskbar::task_button(0)->minimised);
}

TEST(TaskButtons, ListErrorEndsTheScan) {
    ws::Other o;
    o.app = "files";
    ws::open_other(o);
    o.app = "editor";
    ws::open_other(o);
    // The list stops answering at its second slot: the first button stays.
    host::gateway::inject(kabi::SYS_WINDOW_LIST_ENTRY, kabi::E_IO, 1, 1);
    taskbar::windows_update();
    ASSERT_EQ(1u, taskbar::task_count());
    EXPECT_STREQ("files", taskbar::task_button(0)->app);
}

TEST(TaskButtons, AppNamesCompareOver24Bytes) {
    const std::string a24(24, 'a');
    const struct {
        const char *a, *b;
        bool eq;
    } cases[] = {
        {"files", "files", true},         {"files", "file", false}, {"", "", true},        {"a", "b", false},
        {a24.c_str(), a24.c_str(), true}, {"ab\0x", "ab\0y", true}, {nullptr, "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.eq, taskbar::app_eq(c.a, c.b)) << (c.a ? c.a : "null") << " / " << c.b;
    // Only 24 bytes count.
    const std::string x = a24 + "x", y = a24 + "y";
    EXPECT_TRUE(taskbar::app_eq(x.c_str(), y.c_str()));
}

// ---- App symbols ----------------------------------------------------------

std::string le32(std::uint32_t v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// A symbol file: the header, then pixels pixels (every one opaque by default).
std::string symbol_file(std::uint32_t w, std::uint32_t h, std::size_t pixels, const char* magic = "ZIMG",
                        std::uint32_t pixel = 0xFF336699u) {
    std::string s = std::string(magic, 4) + le32(w) + le32(h);
    for (std::size_t i = 0; i < pixels; ++i)
        s += le32(pixel);
    return s;
}

std::string symbol_path(const std::string& app) {
    return "/apps/" + app + ".apb/symbol";
}

class Symbols : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.make("taskbar_symbols", {"/apps"}));
        taskbar::g.trace.on = true;
    }
    void put_symbol(const std::string& app, const std::string& bytes) {
        std::filesystem::create_directories(root.dir() +
                                            symbol_path(app).substr(0, symbol_path(app).rfind('/')));
        root.put(symbol_path(app), bytes);
    }
    // app_symbol with what it traced.
    taskbar::Image load(const std::string& app, std::string* traced) {
        testing::internal::CaptureStdout();
        taskbar::Image s = taskbar::app_symbol(app.c_str());
        *traced = testing::internal::GetCapturedStdout();
        return s;
    }
    testsupport::TempRoot root;
};

TEST_F(Symbols, ReasonsTable) {
    const std::string full = symbol_file(32, 32, 1024);
    const struct {
        std::string what, app;
        std::optional<std::string> file;
        std::size_t len; // of a valid symbol; 0 for none
        u64 why;
        bool read_fails = false;
    } cases[] = {
        {"a small symbol", "files", symbol_file(2, 2, 4), 28, 0},
        {"the largest symbol", "editor", full, full.size(), 0},
        {"a wide symbol of 1,024 pixels", "wide", symbol_file(64, 16, 1024), full.size(), 0},
        {"no file", "nothing", std::nullopt, 0, taskbar::SYM_NO_FILE},
        {"11 bytes", "short", symbol_file(2, 2, 0).substr(0, 11), 0, taskbar::SYM_SHORT},
        {"an empty file", "empty", "", 0, taskbar::SYM_SHORT},
        {"a read error", "unread", symbol_file(2, 2, 4), 0, taskbar::SYM_SHORT, true},
        {"another magic", "png", symbol_file(2, 2, 4, "\x89PNG"), 0, taskbar::SYM_NOT_SYMBOL},
        {"64 x 64 claimed, 32 x 32 read", "big", symbol_file(64, 64, 64 * 64), 0, taskbar::SYM_NOT_SYMBOL},
        {"33 x 33 claimed", "odd", symbol_file(33, 33, 33 * 33), 0, taskbar::SYM_NOT_SYMBOL},
        {"more pixels claimed than held", "cut", symbol_file(4, 4, 15), 0, taskbar::SYM_NOT_SYMBOL},
        {"a width of 0", "flat", symbol_file(0, 4, 4), 0, taskbar::SYM_NOT_SYMBOL},
        {"sides of 2^32 - 1", "huge", symbol_file(0xFFFFFFFFu, 0xFFFFFFFFu, 4), 0, taskbar::SYM_NOT_SYMBOL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        taskbar::reset();
        taskbar::g.trace.on = true;
        if (c.file) put_symbol(c.app, *c.file);
        if (c.read_fails) lx::fail_next(lx::Op::Read, lx::E_IO);
        std::string traced;
        const taskbar::Image s = load(c.app, &traced);
        EXPECT_EQ(c.len, s.len);
        EXPECT_EQ(c.len != 0, bool(s));
        if (c.why == 0)
            EXPECT_EQ("", traced);
        else
            EXPECT_EQ("taskbar: sym miss " + c.app + " why=" + std::to_string(c.why) + "\n", traced);
        // Asked again: the cached answer, nothing read or traced.
        lx::fail_next(lx::Op::Open, lx::E_IO);
        EXPECT_EQ(s.bytes, load(c.app, &traced).bytes);
        EXPECT_EQ("", traced);
        lx::fail_next(lx::Op::Open, 0, 0);
    }
}

TEST_F(Symbols, HostileAppNamesOpenNothing) {
    // Each would reach a valid symbol if it joined the path.
    put_symbol("a/b", symbol_file(2, 2, 4));
    put_symbol(".hidden", symbol_file(2, 2, 4));
    put_symbol("two words", symbol_file(2, 2, 4));
    const char* names[] = {"a/b", ".hidden", "two words", "x..y", "..", "new\nline"};
    const char* shown[] = {"a/b", ".hidden", "two words", "x..y", "..", "new\\x0aline"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        std::string traced;
        EXPECT_FALSE(load(names[i], &traced)) << names[i];
        EXPECT_EQ(std::string("taskbar: sym miss ") + shown[i] + " why=2\n", traced);
    }
    EXPECT_FALSE(taskbar::app_symbol(""));
    EXPECT_FALSE(taskbar::app_symbol(nullptr));
}

TEST_F(Symbols, FullCacheStartsOverAndReadsAgain) {
    for (int i = 0; i < 29; ++i)
        put_symbol("app" + std::to_string(i), symbol_file(2, 2, 4));
    std::string traced, all;
    for (int i = 0; i < 28; ++i) {
        EXPECT_TRUE(load("app" + std::to_string(i), &traced)) << i;
        all += traced;
    }
    EXPECT_EQ("", all);
    // A changed file is not seen while its slot lives...
    put_symbol("app0", symbol_file(3, 3, 9));
    EXPECT_EQ(28u, load("app0", &traced).len);
    // ...the 29th app empties the cache...
    EXPECT_TRUE(load("app28", &traced));
    EXPECT_EQ("taskbar: sym miss app28 why=1\n", traced);
    EXPECT_EQ(1u, taskbar::g.tasks.sym_count);
    // ...and the first is read anew.
    EXPECT_EQ(12u + 9 * 4, load("app0", &traced).len);
    EXPECT_EQ("", traced);
}

TEST_F(Symbols, FailuresAreKeptAndOnlyEightLinesWritten) {
    std::string traced;
    EXPECT_FALSE(load("late", &traced));
    put_symbol("late", symbol_file(2, 2, 4));
    EXPECT_FALSE(load("late", &traced)); // not tried again until the cache starts over
    EXPECT_EQ("", traced);

    // Misses are counted with the trace off as well.
    taskbar::g.trace.on = false;
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(load("gone" + std::to_string(i), &traced));
    taskbar::g.trace.on = true;
    EXPECT_FALSE(load("gone6", &traced));
    EXPECT_EQ("taskbar: sym miss gone6 why=2\n", traced);
    EXPECT_FALSE(load("gone7", &traced));
    EXPECT_EQ("", traced); // the ninth miss
    EXPECT_EQ(taskbar::SYM_MISS_LINES, taskbar::g.tasks.sym_misses);
}

TEST(SymbolPixels, OpaqueCountStaysInTheBytesHeld) {
    std::string s = std::string("ZIMG") + le32(2) + le32(2) + le32(0) + le32(0xFF112233u) +
                    le32(0x02000000u) + le32(0x00FFFFFFu);
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    EXPECT_EQ(2u, taskbar::symbol_opaque_count({p, s.size()}));
    // A header that claims 4 x 4: only the four pixels held are looked at.
    std::string big = s;
    big.replace(4, 8, le32(4) + le32(4));
    std::vector<std::uint8_t> exact(big.begin(), big.end()); // a read past the end is caught
    EXPECT_EQ(2u, taskbar::symbol_opaque_count({exact.data(), exact.size()}));
    EXPECT_EQ(0u, taskbar::symbol_opaque_count({p, 11}));
    EXPECT_EQ(0u, taskbar::symbol_opaque_count({}));
}

} // namespace
