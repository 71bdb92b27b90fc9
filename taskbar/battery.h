// The battery's state class and the German status text of the battery
// field's tooltip, from what the power service reports. No state.
//
//     battery::BatteryClass k = battery::state_class(present, percent, charging, on_ac);
//     char tip[64];
//     battery::status_text(present, percent, charging, on_ac, tip, sizeof tip);
//     // "Akku 57 %, im Akkubetrieb"
#pragma once
#include <cstddef>
#include <cstdint>

namespace battery {

using u64 = std::uint64_t;

enum BatteryClass : u64 {
    CLASS_NONE = 0,        // no battery
    CLASS_DISCHARGING = 1, // on its own power
    CLASS_CHARGING = 2,
    CLASS_EXTERNAL = 3, // on external power, not charging
    CLASS_LOW = 4,      // at most LOW_PERCENT
    CLASS_CRITICAL = 5, // at most CRITICAL_PERCENT
};
inline constexpr u64 LOW_PERCENT = 20, CRITICAL_PERCENT = 7;

// First match wins: no battery, charging, external power, critical, low.
BatteryClass state_class(bool present, u64 percent, bool charging, bool on_ac);

// "Kein Akku", or "Akku <percent, at most 100> %" and the class's suffix,
// cut to cap - 1 bytes and NUL-terminated (nothing at cap 0); its length.
std::size_t status_text(bool present, u64 percent, bool charging, bool on_ac, char* buf, std::size_t cap);

// Writers that keep one byte for the NUL: a byte that does not fit is
// dropped. Each returns the new position.
std::size_t put_char(char* buf, std::size_t cap, std::size_t pos, char c);
std::size_t put_str(char* buf, std::size_t cap, std::size_t pos, const char* text);
// A number of up to three digits (the status text's percent).
std::size_t put_num(char* buf, std::size_t cap, std::size_t pos, u64 n);

} // namespace battery
