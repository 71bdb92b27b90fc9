#include "sys/net.h"

#include <cstring>

#include "abi/services.h"
#include "runtime/kcall.h"
#include "sys/kernel.h"
#include "sys/setfile.h"

namespace net {
namespace {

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

// The file stands alone: the mode, after its header, whatever it held.
const setfile::File FALLBACK_FILE{CONF_PATH, "net: ", "the network service", setfile::TEXT_CAP - 1, true};

std::size_t fallback_text(const setfile::Now&, char* out, std::size_t cap, void* ctx) {
    const std::int64_t mode = *static_cast<const std::int64_t*>(ctx);
    static constexpr char KEY[] = "fallback=";
    char name[32];
    const std::size_t nn = fallback_mode_name(mode, name, sizeof name);
    const std::size_t hn = std::strlen(HEADER), n = hn + sizeof KEY - 1 + nn + 1;
    if (n > cap) return cap + 1;
    std::memcpy(out, HEADER, hn);
    std::memcpy(out + hn, KEY, sizeof KEY - 1);
    std::memcpy(out + hn + sizeof KEY - 1, name, nn);
    out[n - 1] = '\n';
    return n;
}

} // namespace

bool write_fallback_conf(std::int64_t mode) {
    // A new file renamed over the old: a crash leaves one of them whole.
    return setfile::save(setfile::open(FALLBACK_FILE), fallback_text, &mode) == nullptr;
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
