// The tray fields and the system state behind them, with the clock's
// offset and the battery warnings. Part of the bar module's public
// declarations, which taskbar.h gathers.
//
// The seven status fields at the bar's right end and the system state
// behind them. tray_update queries the power, audio, network, notification
// and remote-control services, reads the clock with the offset of
// /etc/time.conf, rebuilds the texts, posts the low-battery warnings and
// the remote-control notice, and says whether anything shown changed:
//
//     if (taskbar::tray_update()) { /* lay out and repaint the bar */ }
//     const char* clock = taskbar::field_text(taskbar::FIELD_CLOCK);
//     if (taskbar::tray_status().charging) ...
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_types.h"

namespace taskbar {

inline constexpr std::size_t TRAY_FIELDS = 7;
inline constexpr std::size_t FIELD_BYTES = 32; // 31 bytes and a NUL
inline constexpr std::size_t FIELD_LINES = 2;
// Field indexes.
inline constexpr std::size_t FIELD_NETWORK = 0, FIELD_VOLUME = 1, FIELD_BATTERY = 2, FIELD_CLOCK = 3,
                             FIELD_NOTIFY = 4, FIELD_LANGUAGE = 5, FIELD_REMOTE = 6;
// The greatest clock offset, minutes.
inline constexpr u64 TZ_OFFSET_MAX = 1440;
// Low-battery warning levels (also the kind of the posted notification).
inline constexpr u64 WARNED_NONE = 0, WARNED_LOW = 1, WARNED_VERY_LOW = 2;

struct TrayField {
    char text[FIELD_BYTES];              // empty: the field is not shown
    char line[FIELD_LINES][FIELD_BYTES]; // display lines (text fitting)
    u64 line_count;                      // 0, 1 or 2
    i64 x, y, w, h;                      // bar coordinates; w = 0 when not shown
};

// The system state behind the fields, as the last update found it.
struct TrayStatus {
    u64 net_ok = 1;      // the last network-state query succeeded
    u64 net_state;       // NET_NO_CARRIER .. NET_ONLINE; 0 after a failed query
    u64 fallback_mode;   // 0 off, 1 when offline, 2 always
    u64 fallback_active; // the fallback answers in place of the network
    u64 battery_present;
    u64 battery_level; // percent as reported (not clamped)
    u64 charging;
    u64 on_ac; // external power is connected
    u64 audio_present;
    u64 volume; // of the last successful query
    u64 muted;
    u64 notify_count;
    u64 remote_shown; // the remote-control notice was posted since remote control began
    u64 tray_hash;
    u64 tz_offset; // minutes, 0 .. TZ_OFFSET_MAX
    u64 clock_unset;
    u64 battery_warned; // WARNED_NONE, WARNED_LOW or WARNED_VERY_LOW
};

// Refreshes the status and the seven texts; true when the change hash (the
// network, fallback and power values and every shown text) differs from the
// previous update's.
bool tray_update();
TrayStatus& tray_status();
// Field i (index below TRAY_FIELDS; nullptr otherwise).
TrayField* tray_field(std::size_t i);
char* field_text(std::size_t i);
char* field_line(std::size_t i, std::size_t k);
// The clock's second line (weekday and date) while clock_lines is 2.
bool clock_two_lines();
const char* clock_line2();

// Reads the offset of /etc/time.conf at most once per 2-second bucket of
// the wall clock; an offset that is missing, negative, unreadable or above
// TZ_OFFSET_MAX keeps the previous one.
void tz_read();
// The offset an "offset=" line of a time.conf text gives, else previous.
u64 tz_scan(const char* text, std::size_t n, u64 previous);
// Writes the clock text (field 3), the second line and its flag.
void clock_text();
// The system clock is marked as not set (/system/clock.stand starts with
// "F"); looked at once per 5-second bucket of the clock's seconds.
bool clock_unsure();
u64 weekday(u64 year, u64 month, u64 day); // 0 Sunday .. 6
u64 days_in_month(u64 year, u64 month);    // 28 .. 31
// Posts a warning on reaching 20 % and 10 % while discharging.
void battery_warn();
// The power and audio queries, answered by the demo setting while
// "tray_demo" is on.
i64 power_query(u64 key);
i64 audio_query(u64 key);

} // namespace taskbar
