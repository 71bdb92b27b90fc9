/*
 * Reduces a battery reading to one class and words the German tooltip from it. status_text asks
 * state_class for the class, then appends text and number through the put_ writers, passing the
 * write position from call to call.
 */
#include "taskbar/battery.h"

namespace battery {
namespace {

constexpr u64 PERCENT_FULL = 100;

const char* suffix(BatteryClass k) {
    switch (k) {
    case CLASS_CHARGING:
        return ", wird geladen";
    case CLASS_EXTERNAL:
        return ", Netzteil angeschlossen";
    case CLASS_LOW:
        return ", Akku fast leer";
    case CLASS_CRITICAL:
        return ", Akku kritisch!";
    default:
        return ", im Akkubetrieb";
    }
}

} // namespace

BatteryClass state_class(bool present, u64 percent, bool charging, bool on_ac) {
    if (!present) return CLASS_NONE;
    // Charging is tested before the percent, so 5 % on a charger reads as charging, not critical.
    if (charging) return CLASS_CHARGING;
    if (on_ac) return CLASS_EXTERNAL;
    // Critical comes before low because 7 and below also passes the test against 20.
    if (percent <= CRITICAL_PERCENT) return CLASS_CRITICAL;
    if (percent <= LOW_PERCENT) return CLASS_LOW;
    return CLASS_DISCHARGING;
}

std::size_t put_char(char* buf, std::size_t cap, std::size_t pos, char c) {
    // With cap 64 the last byte stored is at index 62, which leaves 63 for the NUL; cap 0 stores
    // nothing.
    if (pos + 1 >= cap) return pos;
    buf[pos] = c;
    return pos + 1;
}

std::size_t put_str(char* buf, std::size_t cap, std::size_t pos, const char* text) {
    for (; *text; ++text)
        pos = put_char(buf, cap, pos, *text);
    return pos;
}

std::size_t put_num(char* buf, std::size_t cap, std::size_t pos, u64 n) {
    if (n >= 100) pos = put_char(buf, cap, pos, char('0' + n / 100 % 10));
    // Tests n, not the digit, so 105 keeps its middle zero.
    if (n > 9) pos = put_char(buf, cap, pos, char('0' + n / 10 % 10));
    return put_char(buf, cap, pos, char('0' + n % 10));
}

std::size_t status_text(bool present, u64 percent, bool charging, bool on_ac, char* buf, std::size_t cap) {
    if (cap == 0) return 0;
    const BatteryClass k = state_class(present, percent, charging, on_ac);
    std::size_t pos = 0;
    if (k == CLASS_NONE) {
        pos = put_str(buf, cap, pos, "Kein Akku");
    } else {
        pos = put_str(buf, cap, pos, "Akku ");
        pos = put_num(buf, cap, pos, percent < PERCENT_FULL ? percent : PERCENT_FULL);
        pos = put_str(buf, cap, pos, " %");
        pos = put_str(buf, cap, pos, suffix(k));
    }
    buf[pos] = 0;
    return pos;
}

} // namespace battery
