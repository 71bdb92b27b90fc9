// The window list grouped by app into task buttons, and the cache of app
// symbols read from /apps/<app>.apb/symbol.
#include <cstring>

#include "runtime/files.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/wm.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/icon.h"
#include "zel/text/text.h"

namespace taskbar {
namespace {

// What one listed window mixes into the change hash: id x 131 + minimised
// x 7 + focused + mark x 17; the number of buttons x 1,000,003 closes it.
constexpr u64 HASH_ID = 131, HASH_MINIMISED = 7, HASH_MARK = 17, HASH_BUTTONS = 1000003;

// The path of an app's symbol: "/apps/" NAME ".apb/symbol".
constexpr char APPS_PREFIX[] = "/apps/", SYMBOL_SUFFIX[] = ".apb/symbol";
constexpr std::size_t PATH_BYTES = 64;
static_assert(sizeof APPS_PREFIX - 1 + (APP_BYTES - 1) + sizeof SYMBOL_SUFFIX <= PATH_BYTES);

u64 qs_sysid() {
    return g.tasks.qs_window_sysid ? g.tasks.qs_window_sysid() : 0;
}

// Window j joins the first earlier button of its app; none (j) for a
// window without an app name or the first of its app.
u64 group_of(u64 j) {
    const TaskButton& c = g.tasks.button[j];
    if (c.app[0] == '\0') return j;
    for (u64 k = 0; k < j; ++k)
        if (app_eq(g.tasks.button[k].app, c.app)) return k;
    return j;
}

// Of the apps read, the first MAX_BUTTONS keep their buttons; when the
// focused window's app is not among them, it takes the last one kept, so
// that the bar always shows the window the user is in. Answers the count
// kept.
u64 keep_focused_app(u64 apps) {
    if (apps <= MAX_BUTTONS) return apps;
    TaskButton* b = g.tasks.button;
    for (u64 k = 0; k < MAX_BUTTONS; ++k)
        if (b[k].focused != 0) return MAX_BUTTONS;
    for (u64 k = MAX_BUTTONS; k < apps; ++k) {
        if (b[k].focused != 0) {
            b[MAX_BUTTONS - 1] = b[k];
            break;
        }
    }
    return MAX_BUTTONS;
}

} // namespace

bool bar_window(u64 kind, u64 id) {
    return kind == kabi::KIND_APP && id != qs_sysid();
}

bool windows_update() {
    TasksState& t = g.tasks;
    u64 hash = CHANGE_HASH_START;
    u64 j = 0, listed = 0;
    // Every app is told apart first, the cap applied after: a later window
    // of a kept app still joins its button, and the focused window's app is
    // known wherever it is listed.
    static_assert(APPS_READ >= wm::LIST_SLOTS);
    for (u64 slot = 0; slot < wm::LIST_SLOTS; ++slot) {
        wm::WindowListEntry e{};
        const i64 r = wm::window_entry(slot, &e);
        if (kcall::is_error(r)) break;
        if (r != 1) continue; // an empty slot
        if (!bar_window(e.kind, e.id)) continue;
        ++listed;

        // The window as a candidate in the first free slot.
        TaskButton& c = t.button[j];
        c.window_id = e.id;
        c.minimised = e.flags & wm::FLAG_MINIMISED;
        c.focused = e.focused;
        c.net_mark = e.net_mark;
        // A title cut through a joined word keeps its last letter's form.
        text::cut_joined(e.title, sizeof e.title, TITLE_KEEP, c.title);
        copy_n(c.app, e.app, strnlen(e.app, APP_BYTES - 1));
        hash = (hash ^
                (c.window_id * HASH_ID + c.minimised * HASH_MINIMISED + c.focused + c.net_mark * HASH_MARK)) *
               CHANGE_HASH_PRIME;

        const u64 k = group_of(j);
        if (k == j) {
            c.window_count = 1;
            std::memset(c.group, 0, sizeof c.group);
            c.group[0] = c.window_id;
            ++j;
            continue;
        }
        TaskButton& b = t.button[k];
        if (b.window_count < GROUP_MAX) b.group[b.window_count] = c.window_id;
        ++b.window_count;
        if (c.focused != 0 && b.focused == 0) {
            // The app's first focused window stands for it; the slot stays scratch.
            b.window_id = c.window_id;
            b.minimised = c.minimised;
            b.focused = c.focused;
            b.net_mark = c.net_mark;
            std::memcpy(b.title, c.title, sizeof b.title);
        }
    }
    t.count = keep_focused_app(j);
    t.without_button = listed;
    for (u64 k = 0; k < t.count; ++k)
        t.without_button -= t.button[k].window_count;
    hash ^= t.count * HASH_BUTTONS;
    const bool changed = hash != t.hash;
    t.hash = hash;
    return changed;
}

u64 task_count() {
    return g.tasks.count;
}

u64 windows_without_button() {
    return g.tasks.without_button;
}

TaskButton* task_button(std::size_t i) {
    return i < MAX_BUTTONS ? &g.tasks.button[i] : nullptr;
}

u64 byte_at(const char* p) {
    return u64(std::uint8_t(*p));
}

bool app_eq(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (std::size_t i = 0; i < APP_BYTES; ++i) {
        if (byte_at(a + i) != byte_at(b + i)) return false;
        if (byte_at(a + i) == 0) return true;
    }
    return true;
}

void set_qs_window_sysid(WindowIdFn fn) {
    g.tasks.qs_window_sysid = fn;
}

void trace_sym_miss(const char* app, u64 reason) {
    if (g.tasks.sym_misses >= SYM_MISS_LINES) return;
    ++g.tasks.sym_misses;
    trace("taskbar: sym miss ");
    trace_outside(app, app ? strnlen(app, APP_BYTES) : 0);
    trace(" why=");
    trace_num(i64(reason));
    trace_end();
}

Image app_symbol(const char* app) {
    if (!app || app[0] == '\0') return {};
    TasksState& t = g.tasks;
    for (u64 i = 0; i < t.sym_count; ++i) {
        const SymbolSlot& s = t.sym[i];
        if (app_eq(s.key, app)) return s.state == SYM_READY ? Image{s.data, s.len} : Image{};
    }
    if (t.sym_count >= SYMBOL_SLOTS) {
        trace_sym_miss(app, SYM_CACHE_FULL);
        t.sym_count = 0; // the cache starts over; every app is read again on its next use
    }
    SymbolSlot& s = t.sym[t.sym_count++];
    std::memset(s.key, 0, sizeof s.key);
    std::memcpy(s.key, app, strnlen(app, APP_BYTES));
    s.state = SYM_LOADING;
    s.len = 0;

    // The name comes from another program: it joins the path only when it
    // is a plain app name; any other opens nothing.
    const std::size_t n = strnlen(app, APP_BYTES - 1);
    if (!name_ok(app, n)) {
        trace_sym_miss(app, SYM_NO_FILE);
        return {};
    }
    char path[PATH_BYTES] = {};
    std::memcpy(path, APPS_PREFIX, sizeof APPS_PREFIX - 1);
    std::memcpy(path + sizeof APPS_PREFIX - 1, app, n);
    std::memcpy(path + sizeof APPS_PREFIX - 1 + n, SYMBOL_SUFFIX, sizeof SYMBOL_SUFFIX);

    const long fd = files::open_regular(path);
    if (lx::is_error(fd)) {
        trace_sym_miss(app, SYM_NO_FILE);
        return {};
    }
    const long got = files::read_fd(int(fd), s.data, sizeof s.data);
    lx::close(int(fd));
    if (lx::is_error(got) || std::size_t(got) < kabi::SYMBOL_HEADER) {
        trace_sym_miss(app, SYM_SHORT);
        return {};
    }
    s.len = std::size_t(got);
    // Valid only with the magic, both sides within the limits and every
    // pixel the header claims among the bytes read.
    if (!icon::symbol_complete(s.data, s.len)) {
        trace_sym_miss(app, SYM_NOT_SYMBOL);
        return {};
    }
    s.state = SYM_READY;
    return {s.data, s.len};
}

u64 symbol_opaque_count(Image symbol) {
    const u64 w = icon::symbol_width(symbol.bytes, symbol.len),
              h = icon::symbol_height(symbol.bytes, symbol.len);
    if (w == 0 || h == 0) return 0;
    constexpr std::size_t PIXEL = 4, TOP_BYTE = 3;
    const u64 held = (symbol.len - kabi::SYMBOL_HEADER) / PIXEL;
    const u64 pixels = w * h < held ? w * h : held;
    u64 count = 0;
    for (u64 i = 0; i < pixels; ++i)
        if (symbol.bytes[kabi::SYMBOL_HEADER + i * PIXEL + TOP_BYTE] != kabi::SYMBOL_TRANSPARENT) ++count;
    return count;
}

} // namespace taskbar
