// Operation codes, keys and fixed sizes of the kernel's system services:
// programs, clock, policy and flags, the service multiplexer (small
// clipboard, drag state, notifications), the large clipboard, hot keys,
// network and network fallback, power and battery, brightness, the tile
// switch, remote control, audio and microphone. The call numbers are in
// abi/calls.h; the product's wrappers (sys/kernel.h, sys/sys.h, sys/net.h)
// and the host stand-in's handlers both use these names.
//
//   kcall::call(kabi::SYS_AUDIO_QUERY, kabi::audio::VOLUME);          // 0..100
//   kcall::call(kabi::SYS_SERVICE, kabi::service::DRAG_ACTIVE, 0, 0, 0);
#pragma once
#include <cstddef>
#include <cstdint>

namespace kabi {

// Program starts (SYS_SPAWN, SYS_SPAWN_EX) and process names
// (SYS_PROCESS_INFO: process id, field).
namespace process {
// SYS_SPAWN_EX's count word: the argument count in the low 16 bits, start
// flags above.
inline constexpr std::uint64_t COUNT_MASK = 0xFFFF;
inline constexpr std::uint64_t FLAG_ELEVATED = 0x10000;
// Bytes 0..7 and 8..15 of the process's name, little-endian in one word.
inline constexpr std::uint64_t NAME_LOW = 10, NAME_HIGH = 11;
inline constexpr std::size_t NAME_BYTES_PER_FIELD = 8;
} // namespace process

// The clock (SYS_CLOCK_GET: field).
namespace clock {
inline constexpr std::uint64_t TICKS = 0;   // monotonic ticks of TICK_MS
inline constexpr std::uint64_t WALL_MS = 1; // milliseconds since 1970-01-01 00:00
inline constexpr std::uint64_t YEAR = 12, MONTH = 13, DAY = 14, HOUR = 15, MINUTE = 16, SECOND = 17;
inline constexpr std::uint64_t LOCAL_TIME = 18; // 1 when the kernel clock already runs in local time
inline constexpr std::int64_t TICK_MS = 10;
} // namespace clock

// System policy (SYS_POLICY_QUERY: key, 0, 0) and system flags
// (SYS_FLAG_QUERY: key, 0, 0).
namespace policy {
inline constexpr std::uint64_t ELEVATE = 8; // administration tools start through /bin/elevate
} // namespace policy
namespace flag {
inline constexpr std::uint64_t HIGH_CONTRAST = 7;   // 1 = on
inline constexpr std::uint64_t A11Y_LISTENING = 12; // 1 = a screen reader listens
} // namespace flag

// The service multiplexer (SYS_SERVICE: sub-function, three arguments, 0).
namespace service {
inline constexpr std::uint64_t CLIPBOARD_WRITE_SMALL = 10; // selector, data, length
inline constexpr std::uint64_t CLIPBOARD_READ_SMALL = 11;  // selector, buffer, capacity
inline constexpr std::uint64_t DRAG_END = 17;
inline constexpr std::uint64_t DRAG_ACTIVE = 18;    // 1 while a system drag runs
inline constexpr std::uint64_t NOTIFY_POST = 19;    // level, text, length
inline constexpr std::uint64_t NOTIFY_DISMISS = 20; // index, byte buffer, 1
inline constexpr std::uint64_t NOTIFY_QUERY = 21;   // op (notify::Q_...), index
inline constexpr std::uint64_t NOTIFY_TEXT = 23;    // index, buffer, capacity
} // namespace service

// The two clipboard slots: the small one through the multiplexer, the
// large one through SYS_CLIPBOARD_WRITE_LARGE / SYS_CLIPBOARD_READ_LARGE.
namespace clipboard {
inline constexpr std::size_t SMALL = 192, LARGE = 4096;
// Writes pass selector 1; reads pass 0, and only those fall back to the
// large slot.
inline constexpr std::uint64_t SELECT_READ = 0, SELECT_WRITE = 1;
} // namespace clipboard

// Notification queries (service::NOTIFY_QUERY op). Index 0 is the newest.
namespace notify {
inline constexpr std::uint64_t Q_COUNT = 0, Q_STATE = 1, Q_LEVEL = 3, Q_SERIAL = 5;
} // namespace notify

// Hot keys (SYS_HOTKEY_QUERY: op, 0, 0): a latch that is polled.
namespace hotkey {
inline constexpr std::uint64_t Q_PRESSES = 0; // the press counter
inline constexpr std::uint64_t Q_KEY = 1;     // the key of the last press
inline constexpr std::uint64_t Q_TIME = 2;    // its monotonic time in ns
} // namespace hotkey

// The network (SYS_NET_QUERY: key, 0, 0; SYS_NET_CONFIGURE: address,
// netmask, gateway, all 0 takes it down) and its fallback
// (SYS_NET_FALLBACK_QUERY: 0, key, 0; SYS_NET_SET_FALLBACK: mode, 0, 0).
// Addresses are IPv4 with the first part of the dotted quad in the most
// significant byte.
namespace net {
inline constexpr std::uint64_t Q_LINK = 0, Q_ADDRESS = 1, Q_NETMASK = 2, Q_GATEWAY = 3, Q_CONNECTION = 8;
// Q_CONNECTION's answers.
inline constexpr std::int64_t NO_CARRIER = 0, NO_ADDRESS = 1, NO_ROUTE = 2, ONLINE = 3;
inline constexpr std::uint64_t FALLBACK_MODE = 13;   // the mode below
inline constexpr std::uint64_t FALLBACK_IN_USE = 14; // FALLBACK_ACTIVE while it answers, else 0
inline constexpr std::int64_t FALLBACK_ACTIVE = 2;
inline constexpr std::int64_t FALLBACK_OFF = 0, FALLBACK_WHEN_OFFLINE = 1, FALLBACK_ALWAYS = 2;
} // namespace net

// Power and battery (SYS_POWER_QUERY: op; SYS_POWER_SET_PROFILE:
// SET_PROFILE, profile).
namespace power {
inline constexpr std::uint64_t PROFILES = 0; // power profiles are available
inline constexpr std::uint64_t PROFILE = 1;  // the current profile
inline constexpr std::uint64_t BATTERY_PRESENT = 24;
inline constexpr std::uint64_t BATTERY_LEVEL = 25; // percent
inline constexpr std::uint64_t BATTERY_FLAGS = 27; // BATTERY_CHARGING or 0
inline constexpr std::uint64_t EXTERNAL = 34;      // external power is connected
inline constexpr std::uint64_t EVENTS = 53;        // changes since the last ask (cleared)
inline constexpr std::int64_t BATTERY_CHARGING = 2;
inline constexpr std::uint64_t EVENT_BATTERY = 0x4, EVENT_SOURCE = 0x8;
inline constexpr std::int64_t PROFILE_SAVE = 0, PROFILE_BALANCED = 1, PROFILE_MAXIMUM = 2;
inline constexpr std::uint64_t SET_PROFILE = 0;
inline constexpr std::int64_t LEVEL_FULL = 100;
} // namespace power

// Display brightness (SYS_DISPLAY_BRIGHTNESS: GET; SYS_DISPLAY_SET_BRIGHTNESS:
// SET, level).
namespace brightness {
inline constexpr std::uint64_t GET = 16, SET = 3;
inline constexpr std::int64_t MIN = 20, MAX = 200;
} // namespace brightness

// The quick-settings tile switch (SYS_TILE_SWITCH_QUERY: QUERY;
// SYS_TILE_SWITCH_TOGGLE: TOGGLE).
namespace tile {
inline constexpr std::uint64_t QUERY = 0, TOGGLE = 29;
} // namespace tile

// Remote control (SYS_REMOTE_QUERY: GROUP, AGENT): 1 while an agent
// controls the computer.
namespace remote {
inline constexpr std::uint64_t GROUP = 0, AGENT = 8;
} // namespace remote

// Audio and microphone (SYS_AUDIO_QUERY: key; SYS_AUDIO_SET: key, value).
namespace audio {
inline constexpr std::uint64_t PRESENT = 0, VOLUME = 4, MUTED = 21;
inline constexpr std::uint64_t MIC_PRESENT = 54, MIC_USERS = 55, MIC_MUTED = 56, MIC_USER_PID = 60;
inline constexpr std::uint64_t SET_VOLUME = 0, SET_MUTE = 2, SET_MIC_MUTE = 16;
inline constexpr std::int64_t VOLUME_MAX = 100;
} // namespace audio

} // namespace kabi
