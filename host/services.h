// Host stand-in: the system's small services as the kernel would answer
// them: clipboard, drag state, notifications, hot keys, network and
// fallback, power and battery, brightness, the tile switch, remote control,
// audio and microphone. Each state is set up by the scenario, can change on
// the timeline, and is set and read directly by tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "abi/services.h"

// Each install registers its calls and scenario keywords.
namespace host::services {
bool install(); // clipboard, drag state, notifications, hot keys
void reset();   // all empty, as at boot (tests)
} // namespace host::services
namespace host::power {
bool install(); // power, battery, brightness, tile switch, remote control, audio
void reset();   // power and audio as at boot (tests)
} // namespace host::power
namespace host::net {
bool install(); // network and network fallback
void reset();   // the boot network: online, fallback off (tests)
} // namespace host::net

namespace host::clipboard {
inline constexpr std::size_t SMALL = kabi::clipboard::SMALL, LARGE = kabi::clipboard::LARGE;
void set_small(const std::string& bytes); // cut to the slot's size
void set_large(const std::string& bytes);
const std::string& small();
const std::string& large();
} // namespace host::clipboard

namespace host::drag {
void set_active(bool on);
bool active();
int ends(); // how often sub 17 ended a drag
} // namespace host::drag

namespace host::notify {
inline constexpr std::size_t CAP = 32, TEXT_CAP = 512;
struct Entry {
    std::int64_t level;
    std::string text;
};
// Posts as another program would (a trailing NUL is stripped).
void post(std::int64_t level, const std::string& text);
// Removes notification i (0 = newest); false when there is none.
bool dismiss(std::size_t i);
std::size_t count();
const Entry* at(std::size_t i); // 0 = newest
std::uint64_t serial();
} // namespace host::notify

namespace host::hotkey {
// Keys: START_MENU, printable characters by code, 336 and 1000.
inline constexpr std::int64_t START_MENU = 0;
void press(std::int64_t key);
// The key query answers E_IO while on (the press count still answers).
void set_key_fails(bool on);
std::uint64_t presses();
} // namespace host::hotkey

namespace host::net {
struct State {
    bool link;
    std::uint32_t address, netmask, gateway;
    std::int64_t fallback; // 0 off, 1 when-offline, 2 always
};
State& state();
// kabi::net::NO_CARRIER, NO_ADDRESS (no IPv4 address), NO_ROUTE or ONLINE.
std::int64_t connection();
} // namespace host::net

namespace host::power {
struct State {
    bool profiles;        // kabi::power::PROFILES
    std::int64_t profile; // kabi::power::PROFILE, SYS_POWER_SET_PROFILE
    bool battery;         // kabi::power::BATTERY_PRESENT
    std::int64_t level;   // kabi::power::BATTERY_LEVEL
    bool external;        // kabi::power::EXTERNAL (charging while a battery is present)
    std::uint64_t events; // kabi::power::EVENTS, cleared when asked
    std::int64_t brightness;
    bool tile;
    bool remote;
};
State& state();
void set_level(std::int64_t percent); // records a battery change
void set_external(bool on);           // records a power-source change
} // namespace host::power

namespace host::audio {
struct State {
    bool present;
    std::int64_t volume;
    bool muted;
    bool mic;
    std::int64_t mic_users;
    bool mic_muted;
    std::int64_t mic_pid;
};
State& state();
} // namespace host::audio
