// Host stand-in, window server: the request log. TASKBAR_REQUEST_LOG names
// a file that gets one line per window-server call the program makes, with
// its arguments decoded, for end-to-end golden files:
//
//   <ms> <call> <arguments> = <result>
//
// <ms> is the virtual monotonic time in milliseconds; window ids are hex,
// the rest decimal; texts are quoted with their control bytes, quotes,
// backslashes and bytes from 0x7f up escaped as \xNN. Polls that find no
// event are left out (the program polls every frame); everything else is
// logged, decoration publishes and the rectangles of SYS_WINDOW_SET_GEOMETRY
// included. Calls answered by an injected error never reach the server and
// are not logged.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "abi/calls.h"
#include "abi/wserver.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/servicelog.h"
#include "host/wserver_internal.h"

namespace host::wserver {

using namespace detail;

namespace {

constexpr std::size_t TEXT_MAX = 256; // a logged text is cut here
constexpr std::int64_t NS_PER_MS = 1000000;

struct Log {
    bool opened = false;
    FILE* file = nullptr;
};
Log g_log;

FILE* log_file() {
    if (!g_log.opened) {
        g_log.opened = true;
        const char* path = std::getenv("TASKBAR_REQUEST_LOG");
        if (path && *path) {
            g_log.file = std::fopen(path, "w");
            if (!g_log.file) host::message("request log: cannot write %s", path);
        }
    }
    return g_log.file;
}

// A text from the program's memory, bounded and escaped, in quotes.
std::string quoted(std::uint64_t addr, std::size_t len) {
    return servicelog::quoted(reinterpret_cast<const char*>(addr), len);
}

std::string c_text(std::uint64_t addr) {
    const char* p = reinterpret_cast<const char*>(addr);
    return quoted(addr, p ? strnlen(p, TEXT_MAX) : 0);
}

using servicelog::fmt;

std::string xy(const char* a, const char* b, std::uint64_t word, bool is_signed) {
    int hi, lo;
    if (is_signed)
        unpack16(word, &hi, &lo);
    else
        unpack_size(word, &hi, &lo);
    return fmt("%s=%d %s=%d", a, hi, b, lo);
}

std::string decode(std::uint64_t n, const std::uint64_t a[6], std::int64_t result) {
    using u = unsigned long long;
    switch (n) {
    case kabi::SYS_WINDOW_CREATE:
        return "create " + xy("x", "y", a[0], true) + " " + xy("w", "h", a[1], false) +
               " title=" + c_text(a[2]) + fmt(" style=%llu surface=%s", u(a[3]), a[4] ? "yes" : "no");
    case kabi::SYS_WINDOW_FILL:
        return fmt("fill win=0x%llx ", u(a[0])) + xy("w", "h", a[2], false) + fmt(" colour=#%06llx", u(a[3]));
    case kabi::SYS_WINDOW_POLL_EVENT: {
        std::string s = fmt("poll win=0x%llx", u(a[0]));
        if (result == 1 && a[1]) {
            kabi::InputEvent e;
            std::memcpy(&e, reinterpret_cast<const void*>(a[1]), sizeof e);
            s += fmt(" event=%llu a=%llu b=%llu c=%llu", u(e.type), u(kabi::event_a(e)), u(kabi::event_b(e)),
                     u(kabi::event_c(e)));
        }
        return s;
    }
    case kabi::SYS_WINDOW_QUERY:
        return fmt("query win=0x%llx key=%llu", u(a[0]), u(a[1]));
    case kabi::SYS_WINDOW_SHOW:
        return fmt("show win=0x%llx", u(a[0]));
    case kabi::SYS_WINDOW_MOVE:
        return fmt("move win=0x%llx ", u(a[0])) + xy("x", "y", a[1], true);
    case kabi::SYS_WINDOW_DESTROY:
        return fmt("destroy win=0x%llx", u(a[0]));
    case kabi::SYS_WINDOW_SET_ATTR:
        return fmt("set-attr win=0x%llx attr=%llu value=%llu", u(a[0]), u(a[1]), u(a[2]));
    case kabi::SYS_WINDOW_LIST_ENTRY:
        return fmt("list-entry slot=%llu", u(a[0]));
    case kabi::SYS_WINDOW_REQUEST:
        return fmt("request id=0x%llx op=%llu", u(a[0]), u(a[1]));
    case kabi::SYS_WINDOW_SET_STRUT:
        return fmt("strut win=0x%llx edge=%llu size=%llu", u(a[0]), u(a[1]), u(a[2]));
    case kabi::SYS_WINDOW_RESIZE:
        return fmt("resize win=0x%llx ", u(a[0])) + xy("w", "h", a[1], false);
    case kabi::SYS_DECO_SET_COLOUR:
        return fmt("deco-colour key=%llu colour=#%06llx", u(a[0]), u(a[1]));
    case kabi::SYS_DECO_SET_METRIC:
        return fmt("deco-metric key=%llu value=%lld", u(a[0]), static_cast<long long>(a[1]));
    case kabi::SYS_TRAY_PLUG_COUNT:
        return "plug-count";
    case kabi::SYS_TRAY_PLUG_NAME:
        return fmt("plug-name index=%llu cap=%llu", u(a[0]), u(a[2])) +
               (result > 0 ? " name=" + quoted(a[1], std::size_t(result)) : std::string());
    case kabi::SYS_WINDOW_SET_GEOMETRY:
        return fmt("geometry id=0x%llx x=%d y=%d w=%d h=%d", u(a[0]), std::int32_t(std::uint32_t(a[1])),
                   std::int32_t(std::uint32_t(a[1] >> 32)), std::int32_t(std::uint32_t(a[2])),
                   std::int32_t(std::uint32_t(a[2] >> 32)));
    case kabi::SYS_SURFACE_ATTACH:
        return fmt("attach win=0x%llx", u(a[0]));
    case kabi::SYS_SURFACE_COMMIT:
        return fmt("commit win=0x%llx ", u(a[0])) + xy("x", "y", a[1], false) + " " +
               xy("w", "h", a[2], false);
    case kabi::SYS_WINDOW_BLIT:
        return fmt("blit win=0x%llx ", u(a[0])) + xy("x", "y", a[1], false) + " " + xy("w", "h", a[2], false);
    default:
        return fmt("call %llu", u(n));
    }
}

} // namespace

namespace detail {

void log_request(std::uint64_t number, const std::uint64_t a[6], std::int64_t result) {
    if (number == kabi::SYS_WINDOW_POLL_EVENT && result == 0) return;
    FILE* f = log_file();
    if (!f) return;
    std::string line = decode(number, a, result);
    std::fprintf(f, "%" PRId64 " %s = %" PRId64 "\n", clock::monotonic_ns() / NS_PER_MS, line.c_str(),
                 result);
    std::fflush(f);
}

} // namespace detail

void set_request_log(const char* path) {
    if (g_log.file) std::fclose(g_log.file);
    g_log.file = path && *path ? std::fopen(path, "w") : nullptr;
    g_log.opened = true;
}

} // namespace host::wserver
