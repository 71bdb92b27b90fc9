// The network service as the quick-settings panel needs it, and the
// system-wide network fallback mode with its settings file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace net {

inline constexpr const char* CONF_PATH = "/etc/netview.conf";

// 0 off, 1 when-offline, 2 always; 0 when the query fails.
std::int64_t fallback_mode();
std::int64_t set_fallback_mode(std::int64_t mode);
// "off", "when-offline" or "always" (any other mode is "off"), NUL-
// terminated into out; its length, or 0 when cap cannot hold it.
std::size_t fallback_mode_name(std::int64_t mode, char* out, std::size_t cap);
bool fallback_on();
// Sets always (on) or off and records it in the settings file: 0, the
// service's error, or -1 when the file could not be written.
std::int64_t fallback_enable(bool on);
// Sets the mode's line of the settings file (a missing file is written
// whole); true when the file holds it. A save other writers kept from the
// file (or from their turn) is pending, and save_pending saves it again.
bool write_fallback_conf(std::int64_t mode);
// For a program that saved the mode, at its later turns (the bar changes
// no fallback, and no program of the system saves one yet): saves a
// pending mode again at every call, until the file holds it or a refusal
// ends it. True while one still waits.
bool save_pending();

// Raw answers of the network query (keys 1, 2, 3); the most significant
// byte is the first part of the dotted quad.
std::int64_t ipv4_address();
std::int64_t ipv4_netmask();
std::int64_t ipv4_gateway();
// Takes the network down.
std::int64_t ipv4_clear();
std::int64_t ipv4_configure(std::uint64_t address, std::uint64_t netmask, std::uint64_t gateway);

} // namespace net
