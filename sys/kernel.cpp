#include "sys/kernel.h"

#include "runtime/kcall.h"

namespace sys {

using kcall::call;
using kcall::ptr;

std::int64_t sys_spawn(const char* path, const char* const* argv, std::uint64_t count) {
    return call(1001, ptr(path), ptr(argv), count);
}
std::int64_t sys_spawn_ex(const char* path, const char* const* argv, std::uint64_t count) {
    return call(1005, ptr(path), ptr(argv), count);
}
std::int64_t sys_process_info(std::int64_t pid, std::uint64_t field) {
    return call(1003, std::uint64_t(pid), field);
}

std::int64_t sys_clock_get(std::uint64_t field) { return call(1002, field); }
std::int64_t sys_clock_ticks() { return sys_clock_get(0); }
std::int64_t sys_clock_wall_ms() { return sys_clock_get(1); }
std::int64_t sys_clock_year() { return sys_clock_get(12); }
std::int64_t sys_clock_month() { return sys_clock_get(13); }
std::int64_t sys_clock_day() { return sys_clock_get(14); }

std::int64_t sys_policy_query(std::uint64_t key) { return call(1870, key, 0, 0); }
std::int64_t sys_flag_query(std::uint64_t key) { return call(1914, key, 0, 0); }
std::int64_t sys_a11y_publish(std::uint64_t a1, std::uint64_t a2, std::uint64_t a3) {
    return call(1910, a1, a2, a3);
}

std::int64_t sys_service(std::uint64_t sub, std::uint64_t a1, std::uint64_t a2, std::uint64_t a3) {
    return call(1960, sub, a1, a2, a3, 0);
}
std::int64_t sys_clipboard_write_large(const void* data, std::uint64_t length) {
    return call(1803, ptr(data), length, 0);
}
std::int64_t sys_clipboard_read_large(void* buf, std::uint64_t cap) { return call(1804, ptr(buf), cap, 0); }

std::int64_t sys_net_query(std::uint64_t key) { return call(1300, key, 0, 0); }
std::int64_t sys_net_configure(std::uint64_t address, std::uint64_t netmask, std::uint64_t gateway) {
    return call(1301, address, netmask, gateway);
}
std::int64_t sys_net_fallback_query(std::uint64_t a1, std::uint64_t key) { return call(1310, a1, key, 0); }
std::int64_t sys_net_set_fallback(std::uint64_t mode) { return call(1313, mode, 0, 0); }
std::int64_t sys_hotkey_query(std::uint64_t op) { return call(1314, op, 0, 0); }

std::int64_t sys_power_query(std::uint64_t key) { return call(1750, key); }
std::int64_t sys_power_present() { return sys_power_query(0); }
std::int64_t sys_power_profile() { return sys_power_query(1); }
std::int64_t sys_battery_present() { return sys_power_query(24); }
std::int64_t sys_battery_level() { return sys_power_query(25); }
std::int64_t sys_battery_flags() { return sys_power_query(27); }
std::int64_t sys_power_external() { return sys_power_query(34); }
std::int64_t sys_power_events() { return sys_power_query(53); }
std::int64_t sys_power_set_profile(std::uint64_t profile) { return call(1751, 0, profile); }

std::int64_t sys_display_brightness() { return call(1810, 16); }
std::int64_t sys_display_set_brightness(std::uint64_t level) { return call(1811, 3, level); }

std::int64_t sys_tile_switch_query() { return call(1820, 0); }
std::int64_t sys_tile_switch_toggle() { return call(1821, 29); }

std::int64_t sys_remote_query(std::uint64_t a1, std::uint64_t a2) { return call(1843, a1, a2); }

std::int64_t sys_audio_query(std::uint64_t key) { return call(1850, key); }
std::int64_t sys_audio_set(std::uint64_t key, std::uint64_t value) { return call(1851, key, value); }
std::int64_t sys_audio_present() { return sys_audio_query(0); }
std::int64_t sys_audio_volume() { return sys_audio_query(4); }
std::int64_t sys_audio_muted() { return sys_audio_query(21); }
std::int64_t sys_mic_present() { return sys_audio_query(54); }
std::int64_t sys_mic_users() { return sys_audio_query(55); }
std::int64_t sys_mic_muted() { return sys_audio_query(56); }
std::int64_t sys_mic_user_pid() { return sys_audio_query(60); }
std::int64_t sys_audio_set_volume(std::uint64_t volume) { return sys_audio_set(0, volume); }
std::int64_t sys_audio_set_mute(std::uint64_t on) { return sys_audio_set(2, on); }
std::int64_t sys_mic_set_mute(std::uint64_t on) { return sys_audio_set(16, on); }

} // namespace sys
