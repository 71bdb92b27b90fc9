#include "sys/net.h"

#include <cstring>

#include "abi/services.h"
#include "runtime/kcall.h"
#include "sys/kernel.h"
#include "sys/setfile.h"

namespace net {
namespace {

// No fallback mode waits to be saved.
constexpr std::int64_t NO_MODE = -1;

struct State {
    // The fallback mode in force whose save other writers kept from the
    // settings file (NO_MODE: none), saved again at the writer's turns.
    std::int64_t pending = NO_MODE;
};
State g;

constexpr const char* HEADER = "# brel, round NETVIEW: the systemwide network fallback.\n";

const char* mode_name(std::int64_t mode) {
    if (mode == kabi::net::FALLBACK_WHEN_OFFLINE) return "when-offline";
    if (mode == kabi::net::FALLBACK_ALWAYS) return "always";
    return "off";
}

} // namespace

std::int64_t fallback_mode() {
    std::int64_t r = sys::sys_net_fallback_query(0, kabi::net::FALLBACK_MODE);
    return kcall::is_error(r) ? 0 : r;
}

std::int64_t set_fallback_mode(std::int64_t mode) {
    return sys::sys_net_set_fallback(std::uint64_t(mode));
}

std::size_t fallback_mode_name(std::int64_t mode, char* out, std::size_t cap) {
    const char* name = mode_name(mode);
    std::size_t n = std::strlen(name);
    if (!out || n >= cap) return 0;
    std::memcpy(out, name, n + 1);
    return n;
}

bool fallback_on() {
    return fallback_mode() != 0;
}

std::int64_t fallback_enable(bool on) {
    // when-offline is left to the settings program.
    std::int64_t mode = on ? kabi::net::FALLBACK_ALWAYS : kabi::net::FALLBACK_OFF;
    std::int64_t r = set_fallback_mode(mode);
    if (kcall::is_error(r)) return r;
    return write_fallback_conf(mode) ? 0 : -1;
}

namespace {

// The header and the mode's line fit this.
constexpr std::size_t LINE_CAP = 128;
// A save changes the mode's line: the file's other lines (a comment,
// another program's key) stay as they are; a missing file gets the header
// and the line.
const setfile::File FALLBACK_FILE{CONF_PATH, "net: ", "the network service", setfile::TEXT_CAP - 1};

std::size_t fallback_text(const setfile::Now& now, char* out, std::size_t cap, void* ctx) {
    const std::int64_t mode = *static_cast<const std::int64_t*>(ctx);
    static constexpr char KEY[] = "fallback=";
    static const char* const KEYS[] = {"fallback"};
    char name[32];
    const std::size_t nn = fallback_mode_name(mode, name, sizeof name);
    const std::size_t hn = now.missing ? std::strlen(HEADER) : 0, n = hn + sizeof KEY - 1 + nn + 1;
    char line[LINE_CAP];
    if (n > sizeof line) return cap + 1;
    std::memcpy(line, HEADER, hn);
    std::memcpy(line + hn, KEY, sizeof KEY - 1);
    std::memcpy(line + hn + sizeof KEY - 1, name, nn);
    line[n - 1] = '\n';
    if (now.missing) {
        if (n > cap) return cap + 1;
        std::memcpy(out, line, n);
        return n;
    }
    return setfile::set_keys(KEYS, 1, line, n, now.text, now.n, out, cap);
}

} // namespace

bool write_fallback_conf(std::int64_t mode) {
    const char* why = setfile::save(setfile::open(FALLBACK_FILE), fallback_text, &mode);
    // A later mode takes the place of one still waiting; a refusal ends
    // the wait.
    g.pending = setfile::pending(why) ? mode : NO_MODE;
    return why == nullptr;
}

bool save_pending() {
    if (g.pending == NO_MODE) return false;
    write_fallback_conf(g.pending);
    return g.pending != NO_MODE;
}

std::int64_t ipv4_address() {
    return sys::sys_net_query(kabi::net::Q_ADDRESS);
}
std::int64_t ipv4_netmask() {
    return sys::sys_net_query(kabi::net::Q_NETMASK);
}
std::int64_t ipv4_gateway() {
    return sys::sys_net_query(kabi::net::Q_GATEWAY);
}
std::int64_t ipv4_clear() {
    return sys::sys_net_configure(0, 0, 0);
}
std::int64_t ipv4_configure(std::uint64_t address, std::uint64_t netmask, std::uint64_t gateway) {
    return sys::sys_net_configure(address, netmask, gateway);
}

} // namespace net
