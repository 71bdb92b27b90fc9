/*
 * Turns typed arguments into the kernel's private service calls and hands each result back
 * untouched. Pointers go through ptr and a signed pid through a cast, so that call gets plain
 * integer words. In the clock, power and audio groups the named readers go through one general
 * query with a fixed key. Nothing is checked, cached or retried here: an error comes back in place
 * of the value, and callers test for it as net::fallback_mode does.
 */
#include "sys/kernel.h"

#include "abi/calls.h"
#include "abi/services.h"
#include "runtime/kcall.h"

namespace sys {

using kcall::call;
using kcall::ptr;

std::int64_t sys_spawn(const char* path, const char* const* argv, std::uint64_t count) {
    return call(kabi::SYS_SPAWN, ptr(path), ptr(argv), count);
}
std::int64_t sys_spawn_ex(const char* path, const char* const* argv, std::uint64_t count) {
    return call(kabi::SYS_SPAWN_EX, ptr(path), ptr(argv), count);
}
// A negative pid keeps its bit pattern through the cast: -1 goes over as 2^64 - 1. One answer
// holds at most eight bytes of the name, so a longer name takes a second call with field 11.
std::int64_t sys_process_info(std::int64_t pid, std::uint64_t field) {
    return call(kabi::SYS_PROCESS_INFO, std::uint64_t(pid), field);
}

std::int64_t sys_clock_get(std::uint64_t field) {
    return call(kabi::SYS_CLOCK_GET, field);
}
// A tick is 10 ms, so 250 ticks are 2500 ms. An error comes back negative and must be caught
// before the multiplication, as setfile does.
std::int64_t sys_clock_ticks() {
    return sys_clock_get(kabi::clock::TICKS);
}
std::int64_t sys_clock_wall_ms() {
    return sys_clock_get(kabi::clock::WALL_MS);
}
// Year, month and day are three separate calls, and midnight may pass between them: the month read
// on 31 January and the day read on 1 February give 1 January.
std::int64_t sys_clock_year() {
    return sys_clock_get(kabi::clock::YEAR);
}
std::int64_t sys_clock_month() {
    return sys_clock_get(kabi::clock::MONTH);
}
std::int64_t sys_clock_day() {
    return sys_clock_get(kabi::clock::DAY);
}

std::int64_t sys_policy_query(std::uint64_t key) {
    return call(kabi::SYS_POLICY_QUERY, key, 0, 0);
}
std::int64_t sys_flag_query(std::uint64_t key) {
    return call(kabi::SYS_FLAG_QUERY, key, 0, 0);
}
std::int64_t sys_a11y_publish(std::uint64_t a1, std::uint64_t a2, std::uint64_t a3) {
    return call(kabi::SYS_A11Y_PUBLISH, a1, a2, a3);
}

std::int64_t sys_service(std::uint64_t sub, std::uint64_t a1, std::uint64_t a2, std::uint64_t a3) {
    return call(kabi::SYS_SERVICE, sub, a1, a2, a3, 0);
}
std::int64_t sys_clipboard_write_large(const void* data, std::uint64_t length) {
    return call(kabi::SYS_CLIPBOARD_WRITE_LARGE, ptr(data), length, 0);
}
std::int64_t sys_clipboard_read_large(void* buf, std::uint64_t cap) {
    return call(kabi::SYS_CLIPBOARD_READ_LARGE, ptr(buf), cap, 0);
}

std::int64_t sys_net_query(std::uint64_t key) {
    return call(kabi::SYS_NET_QUERY, key, 0, 0);
}
std::int64_t sys_net_configure(std::uint64_t address, std::uint64_t netmask, std::uint64_t gateway) {
    return call(kabi::SYS_NET_CONFIGURE, address, netmask, gateway);
}
// The key is the second argument here, not the first as in sys_net_query; net::fallback_mode
// passes 0 before it.
std::int64_t sys_net_fallback_query(std::uint64_t a1, std::uint64_t key) {
    return call(kabi::SYS_NET_FALLBACK_QUERY, a1, key, 0);
}
std::int64_t sys_net_set_fallback(std::uint64_t mode) {
    return call(kabi::SYS_NET_SET_FALLBACK, mode, 0, 0);
}
std::int64_t sys_hotkey_query(std::uint64_t op) {
    return call(kabi::SYS_HOTKEY_QUERY, op, 0, 0);
}

std::int64_t sys_power_query(std::uint64_t key) {
    return call(kabi::SYS_POWER_QUERY, key);
}
std::int64_t sys_power_present() {
    return sys_power_query(kabi::power::PROFILES);
}
std::int64_t sys_power_profile() {
    return sys_power_query(kabi::power::PROFILE);
}
std::int64_t sys_battery_present() {
    return sys_power_query(kabi::power::BATTERY_PRESENT);
}
std::int64_t sys_battery_level() {
    return sys_power_query(kabi::power::BATTERY_LEVEL);
}
std::int64_t sys_battery_flags() {
    return sys_power_query(kabi::power::BATTERY_FLAGS);
}
std::int64_t sys_power_external() {
    return sys_power_query(kabi::power::EXTERNAL);
}
std::int64_t sys_power_events() {
    return sys_power_query(kabi::power::EVENTS);
}
std::int64_t sys_power_set_profile(std::uint64_t profile) {
    return call(kabi::SYS_POWER_SET_PROFILE, kabi::power::SET_PROFILE, profile);
}

std::int64_t sys_display_brightness() {
    return call(kabi::SYS_DISPLAY_BRIGHTNESS, kabi::brightness::GET);
}
// The level is not clamped here: 10, below the range of 20..200, still goes to the kernel, and
// only the result tells what came of it.
std::int64_t sys_display_set_brightness(std::uint64_t level) {
    return call(kabi::SYS_DISPLAY_SET_BRIGHTNESS, kabi::brightness::SET, level);
}

std::int64_t sys_tile_switch_query() {
    return call(kabi::SYS_TILE_SWITCH_QUERY, kabi::tile::QUERY);
}
std::int64_t sys_tile_switch_toggle() {
    return call(kabi::SYS_TILE_SWITCH_TOGGLE, kabi::tile::TOGGLE);
}

std::int64_t sys_remote_query(std::uint64_t a1, std::uint64_t a2) {
    return call(kabi::SYS_REMOTE_QUERY, a1, a2);
}

std::int64_t sys_audio_query(std::uint64_t key) {
    return call(kabi::SYS_AUDIO_QUERY, key);
}
// Set keys are numbered apart from query keys: 0 sets the volume here but asks for presence in
// sys_audio_query, where the volume is key 4. A key of one must not be passed to the other.
std::int64_t sys_audio_set(std::uint64_t key, std::uint64_t value) {
    return call(kabi::SYS_AUDIO_SET, key, value);
}
std::int64_t sys_audio_present() {
    return sys_audio_query(kabi::audio::PRESENT);
}
std::int64_t sys_audio_volume() {
    return sys_audio_query(kabi::audio::VOLUME);
}
std::int64_t sys_audio_muted() {
    return sys_audio_query(kabi::audio::MUTED);
}
std::int64_t sys_mic_present() {
    return sys_audio_query(kabi::audio::MIC_PRESENT);
}
std::int64_t sys_mic_users() {
    return sys_audio_query(kabi::audio::MIC_USERS);
}
std::int64_t sys_mic_muted() {
    return sys_audio_query(kabi::audio::MIC_MUTED);
}
std::int64_t sys_mic_user_pid() {
    return sys_audio_query(kabi::audio::MIC_USER_PID);
}
std::int64_t sys_audio_set_volume(std::uint64_t volume) {
    return sys_audio_set(kabi::audio::SET_VOLUME, volume);
}
std::int64_t sys_audio_set_mute(std::uint64_t on) {
    return sys_audio_set(kabi::audio::SET_MUTE, on);
}
std::int64_t sys_mic_set_mute(std::uint64_t on) {
    return sys_audio_set(kabi::audio::SET_MIC_MUTE, on);
}

} // namespace sys
