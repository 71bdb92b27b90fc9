// libFuzzer target: what the bar's task buttons read from outside. An input
// is an app's symbol file, then after fuzzsupport::SECTION window-list
// records (128 bytes each, slot by slot; all-zero is an empty slot, a short
// tail ends the list), then tray-plug names, one a line. The target answers
// the list and plug calls with them in place of the stand-in's window
// server and runs the symbol cache, windows_update and plugs_update.
// Properties: a symbol is given exactly when the bytes read (at most the
// cache's room) hold the magic, sides of 1..64 and every pixel the header
// claims, and then it is those bytes; a failure is one miss; the buttons
// keep their limits (16 buttons, 8 ids a group, no two of one app, a
// nameless window alone) and their titles and plug names are prefixes of
// what was sent that split none of its characters.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "abi/calls.h"
#include "abi/symbol.h"
#include "host/gateway.h"
#include "host/host.h"
#include "sys/wm.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using taskbar::u64;

constexpr std::size_t ENTRY = sizeof(kabi::WindowListEntry);
constexpr u64 SIDE_MAX = 64;

std::string_view g_list;
std::vector<std::string_view> g_plugs;
testsupport::TempRoot* g_root;

std::int64_t answer_list(const std::uint64_t a[host::gateway::CALL_WORDS]) {
    return fuzzsupport::list_answer(g_list, a);
}

std::int64_t answer_plug_count(const std::uint64_t[host::gateway::CALL_WORDS]) {
    return std::int64_t(g_plugs.size());
}

// The name cut at the caller's room, as a server does: maybe inside a character.
std::int64_t answer_plug_name(const std::uint64_t a[host::gateway::CALL_WORDS]) {
    if (a[0] >= g_plugs.size()) return kabi::E_INVAL;
    const std::string_view n = g_plugs[a[0]];
    const std::size_t len = n.size() < a[2] ? n.size() : std::size_t(a[2]);
    std::memcpy(reinterpret_cast<void*>(a[1]), n.data(), len);
    return std::int64_t(len);
}

u64 le32(const std::uint8_t* p) {
    return u64(p[0]) | u64(p[1]) << 8 | u64(p[2]) << 16 | u64(p[3]) << 24;
}

void check_symbol(std::string_view file) {
    g_root->put("/apps/x.apb/symbol", std::string(file));
    const taskbar::Image s = taskbar::app_symbol("x");

    const std::size_t held = file.size() < taskbar::SYMBOL_BYTES ? file.size() : taskbar::SYMBOL_BYTES;
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    bool valid = held >= kabi::SYMBOL_HEADER && std::memcmp(p, "ZIMG", 4) == 0;
    u64 w = 0, h = 0;
    if (valid) {
        w = le32(p + 4);
        h = le32(p + 8);
        valid = w >= 1 && w <= SIDE_MAX && h >= 1 && h <= SIDE_MAX && kabi::SYMBOL_HEADER + 4 * w * h <= held;
    }
    FUZZ_CHECK(bool(s) == valid);
    FUZZ_CHECK(taskbar::g.tasks.sym_misses == (valid ? 0u : 1u));
    if (valid) {
        FUZZ_CHECK(s.len == held && std::memcmp(s.bytes, p, held) == 0);
        u64 opaque = 0;
        for (u64 i = 0; i < w * h; ++i)
            opaque += p[kabi::SYMBOL_HEADER + 4 * i + 3] != 0;
        FUZZ_CHECK(taskbar::symbol_opaque_count(s) == opaque);
    }
    FUZZ_CHECK(taskbar::app_symbol("x").bytes == s.bytes); // kept, not read again
}

// The first n bytes of sent split none of its well-formed characters.
bool splits_nothing(std::string_view sent, std::size_t n) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(sent.data());
    for (std::uint64_t i = 0, len = 0; i < sent.size(); i += len) {
        const std::uint32_t cp = utf8::decode(s, sent.size(), i, &len);
        const bool whole = cp != utf8::REPLACEMENT || fuzzsupport::valid_utf8(s + i, len);
        if (whole && i < n && i + len > n) return false;
    }
    return true;
}

// What was kept of a text field (cap bytes, NUL-terminated unless full):
// at most keep bytes of it, cut between characters, a joiner where the cut
// goes through a joined word.
bool cut_of(const char* got, const char* field, std::size_t cap, std::size_t keep) {
    const std::string_view sent(field, strnlen(field, cap)), kept(got, strnlen(got, keep + 1));
    if (!fuzzsupport::cut_of(sent, kept, keep)) return false;
    const bool joined = kept.size() >= text::JOINER_BYTES && sent.substr(0, kept.size()) != kept;
    return splits_nothing(sent, kept.size() - (joined ? text::JOINER_BYTES : 0));
}

void check_buttons() {
    taskbar::windows_update();
    const u64 count = taskbar::task_count();
    FUZZ_CHECK(count <= taskbar::MAX_BUTTONS);
    std::vector<kabi::WindowListEntry> listed;
    for (std::size_t i = 0; i + ENTRY <= g_list.size() && i / ENTRY < wm::LIST_SLOTS; i += ENTRY) {
        kabi::WindowListEntry e;
        std::memcpy(&e, g_list.data() + i, ENTRY);
        if (e.kind == kabi::KIND_APP && e.id != 0) listed.push_back(e);
    }
    u64 windows = 0;
    for (u64 i = 0; i < count; ++i) {
        const taskbar::TaskButton& b = *taskbar::task_button(i);
        windows += b.window_count;
        FUZZ_CHECK(b.window_count >= 1);
        FUZZ_CHECK(strnlen(b.app, taskbar::APP_BYTES) < taskbar::APP_BYTES);
        if (b.app[0] == '\0') FUZZ_CHECK(b.window_count == 1);
        for (u64 k = 0; k < i; ++k)
            if (b.app[0] != '\0') FUZZ_CHECK(!taskbar::app_eq(b.app, taskbar::task_button(k)->app));
        // The title is one of the button's window's, cut at a character.
        bool title_ok = false;
        for (const kabi::WindowListEntry& e : listed)
            title_ok = title_ok || (e.id == b.window_id && cut_of(b.title, e.title, sizeof e.title, 31));
        FUZZ_CHECK(title_ok);
    }
    FUZZ_CHECK(windows <= listed.size());
    FUZZ_CHECK(!taskbar::windows_update()); // the same list again
}

void check_plugs() {
    const bool changed = taskbar::plugs_update();
    const u64 want = g_plugs.empty() ? taskbar::PLUGS_OFF : g_plugs.size() < 8 ? g_plugs.size() : 8;
    FUZZ_CHECK(taskbar::plug_count() == want);
    FUZZ_CHECK(changed == (want != taskbar::PLUGS_OFF));
    for (u64 i = 0; i < taskbar::PLUG_SLOTS; ++i) {
        const char* name = taskbar::plug_name(i);
        const std::size_t n = strnlen(name, taskbar::PLUG_BYTES);
        FUZZ_CHECK(n < taskbar::PLUG_BYTES);
        if (i >= want || want == taskbar::PLUGS_OFF) {
            FUZZ_CHECK(n == 0);
            continue;
        }
        const std::string_view sent = g_plugs[i].substr(0, g_plugs[i].find('\0'));
        FUZZ_CHECK(sent.substr(0, n) == std::string_view(name, n));
        FUZZ_CHECK(splits_nothing(sent, n));
    }
    FUZZ_CHECK(!taskbar::plugs_update());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root = fuzzsupport::run_root({"/apps/x.apb"});
    host::gateway::swap(kabi::SYS_WINDOW_LIST_ENTRY, answer_list);
    host::gateway::swap(kabi::SYS_TRAY_PLUG_COUNT, answer_plug_count);
    host::gateway::swap(kabi::SYS_TRAY_PLUG_NAME, answer_plug_name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts = fuzzsupport::sections(data, size, 3);
    taskbar::reset();
    check_symbol(parts[0]);

    g_list = parts.size() > 1 ? parts[1] : std::string_view();
    check_buttons();

    g_plugs.clear();
    if (parts.size() > 2) {
        std::string_view rest = parts[2];
        while (!rest.empty()) {
            const std::size_t nl = rest.find('\n');
            g_plugs.push_back(rest.substr(0, nl));
            if (nl == std::string_view::npos) break;
            rest.remove_prefix(nl + 1);
        }
    }
    check_plugs();
    return 0;
}
