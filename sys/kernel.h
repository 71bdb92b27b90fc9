// Raw wrappers of the kernel's private service calls: one function per call
// and key, each answering the kernel's result unchanged (a value in
// -4095..-1 is an error). The typed services in sys.h, net.h and the bar
// build on these.
#pragma once
#include <cstdint>

namespace sys {

// Programs (1001, 1005) and process names (1003).
std::int64_t sys_spawn(const char* path, const char* const* argv, std::uint64_t count);
// count carries the start flags above its low 16 bits.
std::int64_t sys_spawn_ex(const char* path, const char* const* argv, std::uint64_t count);
// Fields 10 and 11: bytes 0..7 and 8..15 of the name, little-endian.
std::int64_t sys_process_info(std::int64_t pid, std::uint64_t field);

// Clock (1002): 0 ticks of 10 ms, 1 wall-clock ms, 12..17 calendar fields,
// 18 the kernel clock runs in local time.
std::int64_t sys_clock_get(std::uint64_t field);
std::int64_t sys_clock_ticks();
std::int64_t sys_clock_wall_ms();
std::int64_t sys_clock_year();
std::int64_t sys_clock_month();
std::int64_t sys_clock_day();

// Policy (1870) and system flags (1914).
std::int64_t sys_policy_query(std::uint64_t key);
std::int64_t sys_flag_query(std::uint64_t key);
// Accessibility tree publishing (1910).
std::int64_t sys_a11y_publish(std::uint64_t a1, std::uint64_t a2, std::uint64_t a3);

// The service multiplexer (1960): sub-function and three arguments.
std::int64_t sys_service(std::uint64_t sub, std::uint64_t a1, std::uint64_t a2, std::uint64_t a3);
// Large clipboard slot (1803, 1804).
std::int64_t sys_clipboard_write_large(const void* data, std::uint64_t length);
std::int64_t sys_clipboard_read_large(void* buf, std::uint64_t cap);

// Network (1300, 1301), fallback (1310, 1313) and hot keys (1314).
std::int64_t sys_net_query(std::uint64_t key);
std::int64_t sys_net_configure(std::uint64_t address, std::uint64_t netmask, std::uint64_t gateway);
std::int64_t sys_net_fallback_query(std::uint64_t a1, std::uint64_t key);
std::int64_t sys_net_set_fallback(std::uint64_t mode);
std::int64_t sys_hotkey_query(std::uint64_t op);

// Power and battery (1750, 1751).
std::int64_t sys_power_query(std::uint64_t key);
std::int64_t sys_power_present();   // op 0
std::int64_t sys_power_profile();   // op 1: 0 save, 1 balanced, 2 maximum
std::int64_t sys_battery_present(); // op 24
std::int64_t sys_battery_level();   // op 25, percent
std::int64_t sys_battery_flags();   // op 27, 2 = charging
std::int64_t sys_power_external();  // op 34, external power connected
// Op 53: the changes since the last ask (0x4 battery, 0x8 power source).
std::int64_t sys_power_events();
std::int64_t sys_power_set_profile(std::uint64_t profile);

// Display brightness (1810, 1811): 20..200.
std::int64_t sys_display_brightness();
std::int64_t sys_display_set_brightness(std::uint64_t level);

// The quick-settings tile switch (1820, 1821).
std::int64_t sys_tile_switch_query();
std::int64_t sys_tile_switch_toggle();

// Remote control (1843): (0, 8) answers 1 while an agent controls the
// computer.
std::int64_t sys_remote_query(std::uint64_t a1, std::uint64_t a2);

// Audio and microphone (1850, 1851).
std::int64_t sys_audio_query(std::uint64_t key);
std::int64_t sys_audio_set(std::uint64_t key, std::uint64_t value);
std::int64_t sys_audio_present();                        // key 0
std::int64_t sys_audio_volume();                         // key 4
std::int64_t sys_audio_muted();                          // key 21
std::int64_t sys_mic_present();                          // key 54
std::int64_t sys_mic_users();                            // key 55
std::int64_t sys_mic_muted();                            // key 56
std::int64_t sys_mic_user_pid();                         // key 60
std::int64_t sys_audio_set_volume(std::uint64_t volume); // key 0
std::int64_t sys_audio_set_mute(std::uint64_t on);       // key 2
std::int64_t sys_mic_set_mute(std::uint64_t on);         // key 16

} // namespace sys
