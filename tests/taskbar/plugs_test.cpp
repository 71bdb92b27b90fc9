// Tray plugs read from the stand-in's window server: the count asked once
// (9 for none), at most eight slots, names cut at a character's end, and
// the change hash of the names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/calls.h"
#include "abi/errors.h"
#include "host/gateway.h"
#include "host/wserver.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"

namespace {

namespace ws = host::wserver;
using taskbar::u64;

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < taskbar::PLUG_SLOTS; ++i)
        out.push_back(taskbar::plug_name(i));
    return out;
}

// Resizing fills up with empty strings, the value of a slot without a name; a list longer than the
// slots would be cut.
std::vector<std::string> padded(std::vector<std::string> v) {
    v.resize(taskbar::PLUG_SLOTS);
    return v;
}

TEST(TrayPlugs, CountTable) {
    const struct {
        std::string what;
        std::vector<std::string> plugs; // at the first reading
        bool count_fails;
        u64 count;
        std::vector<std::string> shown;
    } cases[] = {
        {"no plugs", {}, false, taskbar::PLUGS_OFF, {}},
        {"the count fails", {"updater"}, true, taskbar::PLUGS_OFF, {}},
        {"three plugs", {"updater", "vpn", "backup"}, false, 3, {"updater", "vpn", "backup"}},
        {"twelve plugs: the first eight",
         {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11"},
         false,
         8,
         {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The settled count, the published plugs and an injected error would each carry over into
        // the next case.
        taskbar::reset();
        ws::reset();
        host::gateway::clear_injections();
        for (const std::string& p : c.plugs)
            ws::add_tray_plug(p);
        if (c.count_fails) host::gateway::inject(kabi::SYS_TRAY_PLUG_COUNT, kabi::E_IO);
        // The first reading counts as a change only when there are plugs to show; without any, the
        // names stay as empty as after the reset.
        EXPECT_EQ(c.count != taskbar::PLUGS_OFF, taskbar::plugs_update());
        EXPECT_EQ(c.count, taskbar::plug_count());
        EXPECT_EQ(padded(c.shown), names());
        EXPECT_FALSE(taskbar::plugs_update()); // unchanged
        // The count is never asked again: a plug published now is not seen.
        host::gateway::clear_injections();
        ws::add_tray_plug("late");
        EXPECT_FALSE(taskbar::plugs_update());
        EXPECT_EQ(c.count, taskbar::plug_count());
    }
}

TEST(TrayPlugs, GonePlugLeavesItsSlotEmpty) {
    for (const char* p : {"updater", "vpn", "backup"})
        ws::add_tray_plug(p);
    EXPECT_TRUE(taskbar::plugs_update());
    ASSERT_TRUE(ws::remove_tray_plug("vpn"));
    EXPECT_TRUE(taskbar::plugs_update());
    // The stand-in closes the gap; the third slot now answers an error.
    EXPECT_EQ(padded({"updater", "backup", ""}), names());
    // A name that cannot be read is empty too.
    host::gateway::inject(kabi::SYS_TRAY_PLUG_NAME, kabi::E_IO, 1, 0);
    // The error strikes only the first name read: slot 0 becomes empty while slot 1 still gets its
    // name, so one failed reading does not end the round.
    EXPECT_TRUE(taskbar::plugs_update());
    EXPECT_EQ(padded({"", "backup", ""}), names());
}

TEST(TrayPlugs, HashOfTheNames) {
    ws::add_tray_plug("ab");
    EXPECT_TRUE(taskbar::plugs_update());
    const u64 p = taskbar::CHANGE_HASH_PRIME;
    // Worked out by hand: each step XORs one value in and then multiplies, wrapping at 64 bits, so
    // the order of the bytes counts. Three steps give the whole hash for one plug, so the empty
    // slots add nothing.
    u64 want = taskbar::CHANGE_HASH_START;
    want = (want ^ 'a') * p;
    want = (want ^ 'b') * p;
    want = (want ^ 1) * p;
    EXPECT_EQ(want, taskbar::g.plugs.hash);
}

TEST(TrayPlugs, NamesAreCutAtTheRoomAndAtACharacter) {
    std::string cjk, cjk9, arabic, arabic15;
    for (int i = 0; i < 10; ++i) {
        cjk += "\xe4\xb8\xad"; // 3 bytes each
        if (i < 9) cjk9 += "\xe4\xb8\xad";
    }
    for (int i = 0; i < 16; ++i) {
        arabic += "\xd8\xa8"; // 2 bytes each
        if (i < 15) arabic15 += "\xd8\xa8";
    }
    const struct {
        // The room is 31 bytes. "ab" and ten CJK characters make 32, so the tenth goes as a whole
        // and 29 bytes stay; sixteen Arabic letters make 32 and keep fifteen. The last name is
        // built with its length, 6, as the literal would otherwise end at its NUL.
        std::string what, name, shown;
    } cases[] = {
        {"exactly 31 bytes", std::string(31, 'n'), std::string(31, 'n')},
        {"40 bytes", std::string(40, 'n'), std::string(31, 'n')},
        {"a two-byte character across the room", std::string(30, 'n') + "\xc3\xa9", std::string(30, 'n')},
        {"CJK across the room", "ab" + cjk, "ab" + cjk9},
        {"Arabic across the room", arabic, arabic15},
        {"a whole character at the end", std::string(29, 'n') + "\xc3\xa9",
         std::string(29, 'n') + "\xc3\xa9"},
        {"a NUL after a character cut short", std::string("ab\xd9\0cd", 6), "ab"},
    };
    // One update reads all the cases, each from the slot of its own index. The seven names fit the
    // eight slots; a ninth would not be read.
    for (const auto& c : cases)
        ws::add_tray_plug(c.name);
    taskbar::plugs_update();
    ASSERT_EQ(std::size(cases), taskbar::plug_count());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].shown, taskbar::plug_name(i)) << cases[i].what;
}

} // namespace
