// The tray fields: the seven status texts, their change hash, the clock
// with its offset file and not-set marker, the low-battery warnings and the
// remote-control notice.
#include <cstring>

#include "abi/services.h"
#include "runtime/files.h"
#include "runtime/kcall.h"
#include "sys/i18n.h"
#include "sys/kernel.h"
#include "sys/sys.h"
#include "taskbar/taskbar_internal.h"
#include "zel/text/text.h"

namespace taskbar {

namespace {

using kcall::is_error;

// The last byte of a field stays free for the NUL. change_hash reads a field's text no further
// than this.
constexpr std::size_t TEXT_MAX = FIELD_BYTES - 1;
// Texts are built here before they are cut into a field: a translation of
// a catalogue value's full length and a 64-bit number fit.
constexpr std::size_t SCRATCH_BYTES = i18n::VALUE_BYTES + 64;

// The change hash starts here and steps with the FNV prime.
constexpr u64 HASH_START = 0x14650fb0739d0383ull, FNV_PRIME = 0x100000001b3ull;
// In change_hash, one factor for each group of status numbers, so that a change in them alone
// changes the hash although no field text shows it.
constexpr u64 HASH_NET = 0x9e3779b1ull, HASH_FALLBACK = 40503, HASH_POWER = 69069;

// The offset file is looked at once per bucket of this many wall-clock ms,
// the not-set marker once per bucket of this many of the clock's seconds.
constexpr u64 TZ_BUCKET_MS = 2000, STAND_BUCKET_S = 5;
// How much of /etc/time.conf is read: room for comment lines in front of
// the offset line.
constexpr std::size_t TZ_READ_BYTES = 1023;
constexpr char TIME_CONF[] = "/etc/time.conf";
constexpr char CLOCK_STAND[] = "/system/clock.stand";
// The buffer has exactly this size and no NUL of its own. Only its first byte is judged, so it
// must not be treated as a string.
constexpr std::size_t STAND_READ_BYTES = 2;
constexpr char STAND_NOT_SET = 'F';

constexpr u64 MINUTES_PER_DAY = 1440, MINUTES_PER_HOUR = 60, NOON = 720, HOURS_12 = 12;
constexpr u64 SECONDS_PER_MINUTE = 60, MONTHS = 12, FEBRUARY = 2;
// Two letters a day from Sunday on, in the order weekday() counts: day 3 starts at index 6 and
// gives "Mi".
constexpr char WEEKDAY_LETTERS[] = "SoMoDiMiDoFrSa";

constexpr u64 BATTERY_LOW = 20, BATTERY_VERY_LOW = 10;
constexpr i64 AUDIO_YES = 1; // present and muted answer exactly 1
constexpr i64 REMOTE_ACTIVE = 1;
constexpr i64 NOTICE_REMOTE = 2; // the notification kind of the remote-control notice

constexpr u64 IPV4_BYTE = 255;

TrayStatus& st() {
    return g.fields.status;
}

// Copies text into field i, cut at a character end to what the field holds.
void set_text(std::size_t i, const char* text) {
    char* out = g.fields.field[i].text;
    text::cut_joined(text, std::strlen(text), TEXT_MAX, out);
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool is_leap(u64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The kernel's clock fields; a failed field reads as 0.
u64 clock_field(u64 f) {
    const i64 v = sys::sys_clock_get(f);
    return is_error(v) || v < 0 ? 0 : u64(v);
}

// The value of one "offset=" line: true with the minutes, or false when the
// line is another key or its value is negative, not a number or too big.
bool offset_line(const char* line, std::size_t len, u64* minutes) {
    static constexpr char KEY[] = "offset";
    constexpr std::size_t KEY_LEN = sizeof KEY - 1;
    // The length is tested first, so that line[KEY_LEN] is never read beyond the line. A bare
    // "offset" of 6 bytes stops here, while "offset=" passes and fails later for its empty value.
    if (len <= KEY_LEN || line[KEY_LEN] != '=') return false;
    for (std::size_t k = 0; k < KEY_LEN; ++k)
        if (line[k] != KEY[k]) return false;
    const char* v = line + KEY_LEN + 1;
    std::size_t n = 0;
    // The value ends at a '#' or at the line's end, and the blanks before that are trimmed:
    // "offset=120 # summer" leaves n = 3. Blanks in front are not trimmed and make the line
    // invalid.
    while (KEY_LEN + 1 + n < len && v[n] != '#')
        ++n;
    while (n > 0 && v[n - 1] == ' ')
        --n;
    if (n == 0 || !is_digit(v[0])) return false; // a sign, a blank or nothing
    u64 value = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!is_digit(v[k])) return false;
        // Past the limit a longer number only stays too big.
        if (value <= TZ_OFFSET_MAX) value = value * 10 + u64(v[k] - '0');
    }
    // *minutes is written only after this last test, so a rejected line leaves the caller's value
    // as it was.
    if (value > TZ_OFFSET_MAX) return false;
    *minutes = value;
    return true;
}

// Appends the date D.M.[CC]YY at pos; the new end.
std::size_t put_date(char* buf, std::size_t pos, u64 y, u64 m, u64 d, bool year4) {
    put2(buf, pos, d);
    pos = append(buf, pos + 2, ".");
    put2(buf, pos, m);
    pos = append(buf, pos + 2, ".");
    if (year4) {
        put2(buf, pos, y / 100);
        pos += 2;
    }
    // The year goes in whole, with the century already written before it when year4 is set: 2024
    // gives "20" and then "24". put2 reports no new end, so the position and the NUL are kept by
    // hand here.
    put2(buf, pos, y);
    buf[pos + 2] = 0;
    return pos + 2;
}

// Writes two letters and a NUL at pos and returns the place of that NUL, where the caller appends
// its separator. A date weekday() cannot judge comes out as "So".
std::size_t put_weekday(char* buf, std::size_t pos, u64 y, u64 m, u64 d) {
    const u64 w = weekday(y, m, d);
    buf[pos] = WEEKDAY_LETTERS[2 * w];
    buf[pos + 1] = WEEKDAY_LETTERS[2 * w + 1];
    buf[pos + 2] = 0;
    return pos + 2;
}

// Refreshes the battery's status values and its text. Charging and external power are read before
// the test for a battery, so a machine without one still reports on_ac.
void battery_field(const char* no_battery, const char* prefix) {
    TrayStatus& s = st();
    const i64 p = power_query(kabi::power::BATTERY_PRESENT);
    // All four are cleared together, so the early returns below leave no value of an earlier turn
    // behind.
    s.battery_present = s.battery_level = s.charging = s.on_ac = 0;
    const i64 ac = power_query(kabi::power::EXTERNAL);
    if (!is_error(ac) && ac != 0) s.on_ac = 1;
    const i64 flags = power_query(kabi::power::BATTERY_FLAGS);
    if (!is_error(flags) && (u64(flags) & u64(kabi::power::BATTERY_CHARGING))) s.charging = 1;
    if (is_error(p) || p == 0) {
        set_text(FIELD_BATTERY, config().hide_missing == 1 ? "" : no_battery);
        return;
    }
    s.battery_present = 1;
    const i64 level = power_query(kabi::power::BATTERY_LEVEL);
    if (is_error(level)) {
        set_text(FIELD_BATTERY, no_battery);
        return;
    }
    s.battery_level = u64(level);
    // battery_warn judges battery_present, charging and battery_level from the shared status, so
    // it has to come after all three are set, and only with a level that was really read.
    battery_warn();
    char t[SCRATCH_BYTES];
    std::size_t pos = 0;
    t[0] = 0;
    // The word in front is needed only where no glyph can stand for the battery; otherwise the
    // text is just the percentage, such as "57%".
    if (!have_glyphs()) pos = append(t, pos, prefix);
    pos = put_dec(t, pos, s.battery_level);
    append(t, pos, "%");
    set_text(FIELD_BATTERY, t);
}

void volume_field() {
    TrayStatus& s = st();
    s.audio_present = 0;
    if (audio_query(kabi::audio::PRESENT) != AUDIO_YES) {
        set_text(FIELD_VOLUME, "");
        return;
    }
    s.audio_present = 1;
    const i64 v = audio_query(kabi::audio::VOLUME);
    // A failed query keeps the last volume known, and the text below then shows that one.
    if (!is_error(v)) s.volume = u64(v);
    s.muted = audio_query(kabi::audio::MUTED) == AUDIO_YES ? 1 : 0;
    char t[SCRATCH_BYTES];
    append(t, put_dec(t, 0, s.volume), "%");
    set_text(FIELD_VOLUME, t);
}

void network_field(const char* no_network) {
    TrayStatus& s = st();
    const i64 state = sys::sys_net_query(kabi::net::Q_CONNECTION);
    s.net_ok = is_error(state) ? 0 : 1;
    s.net_state = is_error(state) ? 0 : u64(state);
    const i64 mode = sys::sys_net_fallback_query(0, kabi::net::FALLBACK_MODE);
    s.fallback_mode = is_error(mode) ? 0 : u64(mode);
    s.fallback_active =
        sys::sys_net_fallback_query(0, kabi::net::FALLBACK_IN_USE) == kabi::net::FALLBACK_ACTIVE ? 1 : 0;
    // Stays 0 for a link that is down, a failed query and an address not assigned yet; all three
    // lead to the same text below.
    u64 a = 0;
    const i64 link = sys::sys_net_query(kabi::net::Q_LINK);
    if (!is_error(link) && link != 0) {
        const i64 addr = sys::sys_net_query(kabi::net::Q_ADDRESS);
        a = is_error(addr) ? 0 : u64(addr);
    }
    // hide_missing empties the field only when the connection query itself failed. A machine that
    // has a network but no link or address still says so.
    if (s.net_ok == 0 && config().hide_missing == 1) {
        set_text(FIELD_NETWORK, "");
    } else if (a == 0) {
        set_text(FIELD_NETWORK, no_network);
    } else {
        char t[SCRATCH_BYTES];
        // The address carries its first octet in the top byte, so the shifts by 24, 16 and 8 give
        // the octets in reading order. Each append returns the new end, which is where the next
        // put_dec starts.
        std::size_t pos = put_dec(t, 0, (a >> 24) & IPV4_BYTE);
        pos = put_dec(t, append(t, pos, "."), (a >> 16) & IPV4_BYTE);
        pos = put_dec(t, append(t, pos, "."), (a >> 8) & IPV4_BYTE);
        put_dec(t, append(t, pos, "."), a & IPV4_BYTE);
        set_text(FIELD_NETWORK, t);
    }
}

void notify_field() {
    const i64 n = sys::notify_state();
    st().notify_count = u64(n);
    if (n == 0) {
        set_text(FIELD_NOTIFY, "");
        return;
    }
    char t[SCRATCH_BYTES];
    put_dec(t, append(t, 0, "Meldg "), u64(n));
    set_text(FIELD_NOTIFY, t);
}

void language_field() {
    const char* code = i18n::current_lang();
    if (config().tray_language != 1 || code[0] == 0) {
        set_text(FIELD_LANGUAGE, "");
        return;
    }
    // Two letters and the NUL that the zero fill provides. A code of one letter ends the loop
    // early, and only a to z are raised: "de" becomes "DE".
    char t[3] = {};
    for (std::size_t k = 0; k < 2 && code[k]; ++k)
        t[k] = code[k] >= 'a' && code[k] <= 'z' ? char(code[k] - 'a' + 'A') : code[k];
    set_text(FIELD_LANGUAGE, t);
}

void remote_field() {
    TrayStatus& s = st();
    if (sys::sys_remote_query(kabi::remote::GROUP, kabi::remote::AGENT) != REMOTE_ACTIVE) {
        set_text(FIELD_REMOTE, "");
        s.remote_shown = 0;
        return;
    }
    set_text(FIELD_REMOTE, tr_or("taskbar.remote", "ORVEKA"));
    // The notice is posted once per stretch of remote control: remote_shown holds it back on later
    // turns, and the branch above clears it when control ends, so that the next one is announced
    // again.
    if (s.remote_shown != 0) return;
    s.remote_shown = 1;
    const char* t = tr_or("taskbar.remote_toast", "ORVEKA is controlling this computer");
    // Posted with its NUL; the store keeps the text without it.
    sys::notify_post(NOTICE_REMOTE, t, str_len(t) + 1);
}

// Mixes the status numbers first and then the bytes of every field's text, so it must run after
// the fields are filled. The weights keep the combinations apart: on_ac and charging give 0, 5, 11
// or 16.
u64 change_hash() {
    const TrayStatus& s = st();
    u64 h = (s.net_state * HASH_NET) ^ HASH_START ^
            ((s.fallback_mode + 3 * s.fallback_active) * HASH_FALLBACK) ^
            ((5 * s.on_ac + 11 * s.charging) * HASH_POWER);
    for (const TrayField& f : g.fields.field)
        for (std::size_t k = 0; k < TEXT_MAX && f.text[k]; ++k)
            h = (h ^ u64(static_cast<unsigned char>(f.text[k]))) * FNV_PRIME;
    return h;
}

} // namespace

TrayStatus& tray_status() {
    return st();
}

// An index past the last field gives null, which the caller has to test before use.
TrayField* tray_field(std::size_t i) {
    return i < TRAY_FIELDS ? &g.fields.field[i] : nullptr;
}

char* field_text(std::size_t i) {
    return i < TRAY_FIELDS ? g.fields.field[i].text : nullptr;
}

char* field_line(std::size_t i, std::size_t k) {
    return i < TRAY_FIELDS && k < FIELD_LINES ? g.fields.field[i].line[k] : nullptr;
}

bool clock_two_lines() {
    return g.fields.clock_two_lines;
}

const char* clock_line2() {
    return g.fields.clock_line2;
}

// With tray_demo set, the battery's answers come from the settings instead of the kernel. The
// setting is the percentage plus one, so that 0 can mean off: 1 shows 0%, 51 shows 50% and 101
// shows 100%. Keys not listed still go to the kernel.
i64 power_query(u64 key) {
    const TaskbarConfig& c = config();
    if (c.tray_demo != 0) {
        switch (key) {
        case kabi::power::BATTERY_PRESENT:
            return 1;
        case kabi::power::BATTERY_LEVEL:
            return i64(c.tray_demo - 1);
        case kabi::power::BATTERY_FLAGS:
            return i64(c.tray_demochg) * kabi::power::BATTERY_CHARGING;
        case kabi::power::EXTERNAL:
            return i64(c.tray_demochg);
        default:
            break;
        }
    }
    return sys::sys_power_query(key);
}

// The demo value drives the volume too, by the same percentage plus one, and the sound then always
// counts as present and not muted.
i64 audio_query(u64 key) {
    const TaskbarConfig& c = config();
    if (c.tray_demo != 0) {
        switch (key) {
        case kabi::audio::PRESENT:
            return AUDIO_YES;
        case kabi::audio::VOLUME:
            return i64(c.tray_demo - 1);
        case kabi::audio::MUTED:
            return 0;
        default:
            break;
        }
    }
    return sys::sys_audio_query(key);
}

// The day of the week, 0 for Sunday. A zero in the date, as a failed clock field gives, or a month
// above 12 also returns 0, which keeps the table index in range.
u64 weekday(u64 y, u64 m, u64 d) {
    static constexpr u64 MONTH_SHIFT[MONTHS] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (y == 0 || m == 0 || d == 0 || m > MONTHS) return 0;
    // January and February count with the year before, so that a leap day takes effect only from
    // March on. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5,
    // a Friday.
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + MONTH_SHIFT[m - 1] + d) % 7;
}

u64 days_in_month(u64 y, u64 m) {
    static constexpr u64 DAYS[MONTHS] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month out of range counts as 31 days, which also keeps the table index valid.
    if (m == 0 || m > MONTHS) return 31;
    if (m == FEBRUARY && is_leap(y)) return 29;
    return DAYS[m - 1];
}

// Returns the offset of the last valid line, or previous when there is none, so a file with a
// mistyped value does not reset the clock to UTC. The last line needs no LF, and a CR before the
// LF is dropped.
u64 tz_scan(const char* text, std::size_t n, u64 previous) {
    u64 offset = previous;
    std::size_t i = 0;
    while (i < n) {
        std::size_t end = i;
        while (end < n && text[end] != '\n')
            ++end;
        std::size_t len = end - i;
        if (len > 0 && text[i + len - 1] == '\r') --len;
        u64 v = 0;
        if (offset_line(text + i, len, &v)) offset = v; // the last good line wins
        i = end + 1;
    }
    return offset;
}

void tz_read() {
    const u64 b = u64(sys::sys_clock_wall_ms()) / TZ_BUCKET_MS;
    if (b == g.fields.tz_bucket) return;
    // The bucket is noted before the read, so a missing or unreadable file is tried again only in
    // the next bucket; until then the offset known so far stays.
    g.fields.tz_bucket = b;
    char buf[TZ_READ_BYTES + 1] = {};
    const long n = files::read_all(TIME_CONF, buf, TZ_READ_BYTES);
    if (n <= 0) return;
    // A cut matters because a part of a number is still a valid number: "offset=120" broken after
    // the 2 would read as 12 minutes. When the full buffer holds no LF at all, nothing is left to
    // scan and the offset stays.
    std::size_t len = std::size_t(n);
    // A full read may have cut the last line: its value would be a part.
    if (len == TZ_READ_BYTES)
        while (len > 0 && buf[len - 1] != '\n')
            --len;
    st().tz_offset = tz_scan(buf, len, st().tz_offset);
}

// Whether the clock is marked as not set. Within one bucket the answer comes from clock_unset,
// without touching the file.
bool clock_unsure() {
    const u64 b = clock_field(kabi::clock::SECOND) / STAND_BUCKET_S;
    if (b == g.fields.stand_bucket) return st().clock_unset != 0;
    g.fields.stand_bucket = b;
    // Cleared before the read, so a missing or empty marker file means that the clock is set.
    st().clock_unset = 0;
    char head[STAND_READ_BYTES] = {};
    if (files::read_all(CLOCK_STAND, head, STAND_READ_BYTES) >= 1 && head[0] == STAND_NOT_SET)
        st().clock_unset = 1;
    return st().clock_unset != 0;
}

void clock_text() {
    const TaskbarConfig& c = config();
    const u64 hour = clock_field(kabi::clock::HOUR), minute = clock_field(kabi::clock::MINUTE);
    const u64 second = clock_field(kabi::clock::SECOND);
    u64 y = clock_field(kabi::clock::YEAR), m = clock_field(kabi::clock::MONTH),
        d = clock_field(kabi::clock::DAY);
    // The offset is added only while the kernel's clock does not already give local time;
    // otherwise it would count twice.
    const u64 off = clock_field(kabi::clock::LOCAL_TIME) != 0 ? 0 : st().tz_offset;
    u64 t = hour * MINUTES_PER_HOUR + minute + off;
    // The offset is never negative, so the date can only move forward: 23:30 with an offset of 60
    // gives 1470, which becomes 00:30 of the next day. The day is carried before the month and the
    // month before the year, so 31 December ends as 1 January of the new year.
    if (t >= MINUTES_PER_DAY) {
        d += 1;
        if (d > days_in_month(y, m)) {
            d = 1;
            m += 1;
        }
        if (m > MONTHS) {
            m = 1;
            y += 1;
        }
        t %= MINUTES_PER_DAY;
    }

    // Built directly in the field, without the cut that set_text makes, so whatever is added to
    // this line must fit FIELD_BYTES in its longest form.
    char* line = g.fields.field[FIELD_CLOCK].text;
    std::size_t pos = 0;
    line[0] = 0;
    // With two lines the weekday belongs to the date on the second one, so it leads this line only
    // when there is no other.
    if (c.clock_weekday == 1 && c.clock_lines == 1) pos = append(line, put_weekday(line, pos, y, m, d), " ");
    if (c.clock_12h == 1) {
        // Hours 0 and 12 both leave 0 and are shown as 12; 13:05 gives 1. The hour has no leading
        // zero here, unlike in the 24-hour form.
        const u64 h12 = t / MINUTES_PER_HOUR % HOURS_12;
        pos = put_dec(line, pos, h12 == 0 ? HOURS_12 : h12);
    } else {
        put2(line, pos, t / MINUTES_PER_HOUR);
        pos += 2;
    }
    pos = append(line, pos, ":");
    put2(line, pos, t % MINUTES_PER_HOUR);
    // Closes the text here, since the seconds and the AM or PM that may follow are both optional.
    line[pos += 2] = 0;
    if (c.clock_seconds == 1) {
        pos = append(line, pos, ":");
        put2(line, pos, second % SECONDS_PER_MINUTE);
        line[pos += 2] = 0;
    }
    if (c.clock_12h == 1) pos = append(line, pos, t >= NOON ? " PM" : " AM");

    g.fields.clock_two_lines = false;
    // Two lines bring the date even when clock_date is off, because the second line consists of
    // it.
    if (c.clock_date == 1 || c.clock_lines == 2) {
        if (c.clock_lines == 2) {
            g.fields.clock_two_lines = true;
            char* second_line = g.fields.clock_line2;
            std::size_t p2 = 0;
            second_line[0] = 0;
            if (c.clock_weekday == 1) p2 = append(second_line, put_weekday(second_line, p2, y, m, d), ", ");
            put_date(second_line, p2, y, m, d, c.clock_year4 == 1);
        } else {
            pos = put_date(line, append(line, pos, " "), y, m, d, c.clock_year4 == 1);
        }
    }
    if (clock_unsure()) append(line, pos, " ?");
}

// Posts one warning for each step down. Falling from 21 to 20 warns, 19 stays silent, 10 warns
// again. Charging or a level above 20 resets this, so the next fall warns anew.
void battery_warn() {
    TrayStatus& s = st();
    if (s.battery_present == 0 || s.charging == 1) {
        s.battery_warned = WARNED_NONE;
        return;
    }
    const u64 level = s.battery_level <= BATTERY_VERY_LOW ? WARNED_VERY_LOW
                      : s.battery_level <= BATTERY_LOW    ? WARNED_LOW
                                                          : WARNED_NONE;
    if (level == WARNED_NONE) {
        s.battery_warned = WARNED_NONE;
        return;
    }
    // Relies on the WARNED_ values rising with urgency. A level climbing from 10 back to 15
    // therefore posts nothing.
    if (level <= s.battery_warned) return;
    s.battery_warned = level;
    char t[SCRATCH_BYTES];
    std::size_t pos = append(t, 0,
                             level == WARNED_VERY_LOW ? "Akku fast leer -- bitte anstecken, noch "
                                                      : "Akku schwach -- noch ");
    pos = append(t, put_dec(t, pos, s.battery_level), "%");
    // The warning level also serves as the notification's kind.
    sys::notify_post(i64(level), t, pos);
}

// Refreshes all the fields and tells whether the hash differs from the last call's. The offset is
// read before the clock text that uses it, and the hash is taken last, over what the fields hold
// now. The words are looked up on each call, before any field needs them.
bool tray_update() {
    const char* no_battery = tr_or("taskbar.no_battery", "no battery");
    const char* no_network = tr_or("taskbar.no_network", "no network");
    const char* prefix = tr_or("taskbar.battery", "Battery ");
    tz_read();
    clock_text();
    battery_field(no_battery, prefix);
    volume_field();
    network_field(no_network);
    notify_field();
    language_field();
    remote_field();
    const u64 h = change_hash();
    const bool changed = h != st().tray_hash;
    st().tray_hash = h;
    return changed;
}

} // namespace taskbar
