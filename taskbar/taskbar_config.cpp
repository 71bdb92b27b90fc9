// The bar's settings file /etc/taskbar.conf: the reader, which applies
// every line it knows and skips everything else, and the writer, which
// replaces the file whole with the settings in force.
#include <cstring>

#include "runtime/files.h"
#include "runtime/lx.h"
#include "runtime/trace.h"
#include "sys/screen.h"
#include "sys/setfile.h"
#include "sys/wm.h"
#include "taskbar/taskbar_internal.h"

namespace taskbar {

namespace {

constexpr const char CONF_PATH[] = "/etc/taskbar.conf";
constexpr const char HEADER[] = "# taskbar.conf -- written by /bin/taskbar and /bin/settings\n";
// A value counts only its first VALUE_CHARS characters (digits and words).
constexpr std::size_t VALUE_CHARS = 23;
constexpr u64 DECIMAL = 10;
constexpr u64 U64_MAX = ~u64(0);

// One value as the reader sees it.
struct Value {
    const char* start; // the whole value, up to LF, CR or the end of the data
    std::size_t length;
    char text[VALUE_CHARS + 1]; // its first characters, NUL-terminated
    u64 number;                 // all digits of text; saturates rather than wraps
    bool odd;                   // the number is odd (its last digit)
    bool digits;                // text holds at least one digit
};

void take_value(const char* start, std::size_t length, Value& v) {
    v.start = start;
    v.length = length;
    v.number = 0;
    v.odd = false;
    v.digits = false;
    std::size_t n = length < VALUE_CHARS ? length : VALUE_CHARS;
    for (std::size_t i = 0; i < n; ++i) {
        char c = start[i];
        v.text[i] = c;
        if (c < '0' || c > '9') continue;
        u64 d = u64(c - '0');
        v.number = v.number > (U64_MAX - d) / DECIMAL ? U64_MAX : v.number * DECIMAL + d;
        v.odd = d & 1;
        v.digits = true;
    }
    v.text[n] = 0;
}

// The copy is the whole value: nothing was cut and no NUL hides a rest,
// so a word compared with it is compared with the whole value.
bool whole(const Value& v) {
    return str_len(v.text) == v.length;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// How a text is applied: by the bar's own read, or as a fresh bar reads it
// (the merge's base), which holds no pins back and traces nothing.
struct Reading {
    bool hold_pins;    // a pin press holds the pins: the file's wait
    bool tell;         // a refused pin name is traced
    bool refused;      // out: a pin name was refused
    bool pins_waiting; // out: held pins differ from the press's
    u64 keep;          // keys whose pending save keeps them as the bar has them (SAVE_EDGE, SAVE_PINS)
};

// Takes the pins list of one value: items split at ",", blanks dropped,
// each cut at 23 characters, empty items skipped, at most MAX_PINS; a name
// that could not safely be part of a path is dropped and traced.
void take_pins(TaskbarConfig& c, const char* s, std::size_t n, Reading& r) {
    c.pin_count = 0;
    std::size_t i = 0;
    while (i < n && c.pin_count < MAX_PINS) {
        char* slot = c.pins[c.pin_count];
        std::size_t len = 0;
        for (; i < n && s[i] != ','; ++i)
            if (!is_blank(s[i]) && len < PIN_BYTES - 1) slot[len++] = s[i];
        slot[len] = 0;
        ++i; // past the "," (or the end)
        if (len == 0) continue;
        if (name_ok(slot, len)) {
            ++c.pin_count;
            continue;
        }
        r.refused = true;
        if (r.tell) { // said at the first read of this text only
            trace("taskbar: pin refused name=");
            trace_outside(slot, len);
            trace_end();
        }
        std::memset(slot, 0, PIN_BYTES);
    }
}

// A flag takes the number's lowest bit (2 reads as 0, 3 as 1).
void take_flag(u64& field, const Value& v) {
    if (v.digits) field = v.odd ? 1 : 0;
}

void take_limited(u64& field, const Value& v, u64 lo, u64 hi) {
    if (v.digits) field = limit(v.number, lo, hi);
}

// A key and the setting it names.
struct KeyField {
    const char* key;
    u64 TaskbarConfig::*field;
};
// The keys whose value is a flag.
constexpr KeyField FLAG_KEYS[] = {
    {"autohide", &TaskbarConfig::autohide},           {"ontop", &TaskbarConfig::ontop},
    {"clock_date", &TaskbarConfig::clock_date},       {"clock_weekday", &TaskbarConfig::clock_weekday},
    {"clock_seconds", &TaskbarConfig::clock_seconds}, {"tray_language", &TaskbarConfig::tray_language},
    {"clock_year4", &TaskbarConfig::clock_year4},     {"clock_12h", &TaskbarConfig::clock_12h},
    {"hide_missing", &TaskbarConfig::hide_missing},   {"taskview", &TaskbarConfig::taskview},
    {"tray_chevron", &TaskbarConfig::tray_chevron},   {"tray_group", &TaskbarConfig::tray_group},
    {"tray_demochg", &TaskbarConfig::tray_demochg},
};

// The numbers the writer writes as they stand, after "labels", in order.
constexpr KeyField WRITTEN_NUMBERS[] = {
    {"clock_date", &TaskbarConfig::clock_date},       {"clock_weekday", &TaskbarConfig::clock_weekday},
    {"clock_lines", &TaskbarConfig::clock_lines},     {"clock_seconds", &TaskbarConfig::clock_seconds},
    {"tray_language", &TaskbarConfig::tray_language}, {"clock_year4", &TaskbarConfig::clock_year4},
    {"clock_12h", &TaskbarConfig::clock_12h},         {"hide_missing", &TaskbarConfig::hide_missing},
    {"taskview", &TaskbarConfig::taskview},           {"tray_chevron", &TaskbarConfig::tray_chevron},
    {"tray_group", &TaskbarConfig::tray_group},       {"badges", &TaskbarConfig::badges},
};

bool pins_held_now() {
    return g.config.pins_held && g.config.pins_held();
}

bool pins_held_by(const Reading& r) {
    return r.hold_pins && pins_held_now();
}

bool same_pins(const TaskbarConfig& a, const TaskbarConfig& b) {
    if (a.pin_count != b.pin_count) return false;
    for (u64 i = 0; i < a.pin_count && i < MAX_PINS; ++i)
        if (std::strncmp(a.pins[i], b.pins[i], PIN_BYTES) != 0) return false;
    return true;
}

// The pins of a value are those in force when the pin press began.
bool same_as_pressed(const Value& v) {
    TaskbarConfig read{};
    Reading quiet{false, false, false, false, 0};
    take_pins(read, v.start, v.length, quiet);
    return same_pins(read, g.config.pressed);
}

void apply(TaskbarConfig& c, const char* key, std::size_t kn, const Value& v, Reading& r) {
    for (const KeyField& f : FLAG_KEYS)
        if (key_is(key, kn, f.key)) return take_flag(c.*f.field, v);
    if (key_is(key, kn, "edge")) {
        if (r.keep & SAVE_EDGE) return;
        u64 e = whole(v) ? wm::edge_parse(v.text) : EDGE_RIGHT + 1;
        if (e <= EDGE_RIGHT) c.edge = e;
    } else if (key_is(key, kn, "height")) {
        // Limited before the scale multiplies it, so that no number wraps.
        u64 scale = u64(screen::ui_scale());
        if (v.digits) c.height = limit(v.number, HEIGHT_MIN_UNITS, HEIGHT_MAX_UNITS) * scale;
    } else if (key_is(key, kn, "width")) {
        take_limited(c.width, v, WIDTH_MIN, WIDTH_MAX);
    } else if (key_is(key, kn, "align")) {
        c.align = parse_align(v.text);
    } else if (key_is(key, kn, "labels")) {
        u64 l = whole(v) ? parse_labels(v.text) : LABELS_NONE;
        if (l != LABELS_NONE) c.labels = l;
    } else if (key_is(key, kn, "clock_lines")) {
        if (v.digits) c.clock_lines = v.number == 2 ? 2 : 1;
    } else if (key_is(key, kn, "tray_demo")) {
        take_limited(c.tray_demo, v, 0, TRAY_DEMO_MAX);
    } else if (key_is(key, kn, "badges")) {
        take_limited(c.badges, v, 0, BADGES_MAX);
    } else if (key_is(key, kn, "pins") && !(r.keep & SAVE_PINS)) {
        // A pin held under the pointer keeps the list it was pressed in. The
        // file's pins wait for the press to end, and only when they are not
        // the ones the press began with: another program that rewrote the
        // file for a setting of its own leaves the drag's new order alone.
        if (pins_held_by(r))
            r.pins_waiting = !same_as_pressed(v);
        else
            take_pins(c, v.start, v.length, r);
    }
}

// What a read of the file found: its first CONF_BYTES - 1 bytes and
// whether that was all of it. A last byte past them that is the final LF
// loses nothing: the line it ends was read whole.
struct Read {
    long n;    // bytes read, or a negative error
    bool cut;  // settings lie past the bytes read
    bool same; // the text (or failure) the bar last read, or its last write
};

// The file's writer, shared with the other writers of the system's
// settings files.
const setfile::File CONF_FILE{CONF_PATH, "taskbar: ", "the bar", CONF_BYTES - 1};

Read read_text(char* text) {
    Read r{0, false, false};
    r.n = setfile::read(setfile::open(CONF_FILE), text, &r.cut, &r.same);
    return r;
}

} // namespace

TaskbarConfig& config() {
    return g.config.conf;
}

void config_defaults() {
    g.config.conf = TaskbarConfig{};
    g.config.conf.height = default_thickness();
    g.config.applied = false; // the next read applies the file over them
    g.config.pins_pending = false;
}

namespace {

// Notes whether this read found what the bar last read or wrote, by the
// text or the failure the settings file's record holds. After the
// defaults, a text is new again: it is applied over them.
void note_read(long n, bool same) {
    ConfigState& s = g.config;
    s.quiet = same && (n <= 0 || s.applied);
    s.refused = false;
}

// One line on standard error when the file cannot be used, or only in
// part, so that the user can tell a missing file from an unreadable one.
void tell_user(long n, bool cut) {
    const char* why = nullptr;
    lx::Stat st{};
    // Once a text was applied, a file gone bad changes nothing: the
    // settings in force stay, and that is what the user is told.
    const bool kept = g.config.applied;
    if (n == lx::E_NOENT && lx::stat(CONF_PATH, &st) == lx::E_NOENT)
        why = kept ? "missing, the settings in force are kept" : "missing, the defaults are in use";
    else if (n == lx::E_NOENT)
        why = kept ? "not a regular file, the settings in force are kept"
                   : "not a regular file, the defaults are in use";
    else if (lx::is_error(n))
        why = kept ? "cannot be read, the settings in force are kept"
                   : "cannot be read, the defaults are in use";
    else if (n == 0)
        why = kept ? "empty, the settings in force are kept" : "empty, the defaults are in use";
    else if (cut)
        why = "longer than the bar reads, the settings past it are left out";
    else if (g.config.refused)
        why = "values refused, those settings keep their defaults";
    if (why) ::trace::Line("taskbar: ").put(CONF_PATH).put(": ").put(why).emit_error();
}

} // namespace

namespace {

// Applies every line of the text that the reader knows to c; with
// only_pins, its pins lines alone (pins that waited for a press to end).
void apply_text(TaskbarConfig& c, char* text, std::size_t length, bool only_pins, Reading& r) {
    text[length] = 0;
    // A line ends at LF, and its value at a CR too, as the settings
    // writers' merge splits them: a key after a value's lone CR is a
    // setting of its own.
    for (std::size_t pos = 0; pos < length;) {
        const setfile::LineEnd e = setfile::line_end(text, length, pos);
        std::size_t eq = pos;
        while (eq < e.end && text[eq] != '=')
            ++eq;
        if (eq < e.end && (!only_pins || key_is(text + pos, eq - pos, "pins"))) {
            Value v;
            take_value(text + eq + 1, e.end - eq - 1, v);
            apply(c, text + pos, eq - pos, v, r);
        }
        pos = e.next;
    }
}

} // namespace

bool config_read() {
    char* text = g.config.text;
    const Read r = read_text(text);
    const long n = r.n;
    note_read(n, r.same);
    if (n <= 0) {
        if (!g.config.quiet) tell_user(n, false);
        return false;
    }
    // The text the last read applied: the settings in force may have moved
    // on since (a drag whose write was refused), and stay. Only its pins
    // may still be due, when a press held them then.
    if (g.config.quiet) {
        if (g.config.pins_pending && !pins_held_now()) {
            g.config.pins_pending = false;
            Reading pins{false, false, false, false, g.config.save_pending};
            apply_text(g.config.conf, text, std::size_t(n), true, pins);
        }
        return true;
    }
    // The keys of a save still pending stay as the user chose them.
    Reading whole{true, true, false, false, g.config.save_pending};
    apply_text(g.config.conf, text, std::size_t(n), false, whole);
    g.config.refused = whole.refused;
    g.config.pins_pending = whole.pins_waiting;
    g.config.applied = true;
    tell_user(n, r.cut);
    return true;
}

namespace {

// What changed from the settings before to those in force now.
u64 changes_since(const TaskbarConfig& before) {
    const TaskbarConfig& c = config();
    u64 found = 0;
    if (c.edge != before.edge || c.height != before.height || c.width != before.width ||
        c.autohide != before.autohide || c.ontop != before.ontop)
        found |= REREAD_PLACES_BAR;
    if (c.pin_count != before.pin_count || std::memcmp(c.pins, before.pins, sizeof c.pins) != 0)
        found |= REREAD_PINS;
    return found;
}

} // namespace

namespace {

// Saves the keys (an action's, with any still pending; 0: the settings the
// bar changed); with last, as the bar's last try at its end.
bool write_keys(u64* found, u64 keys, bool last = false);

} // namespace

bool config_retry_due() {
    return g.config.save_pending != 0 && setfile::retry_due(setfile::open(CONF_FILE));
}

u64 config_reread() {
    const TaskbarConfig before = config();
    // A save other writers kept from the file is tried again first. While
    // it waits, the bar follows the file's other keys, its own pending
    // ones staying as the user chose them.
    if (g.config.save_pending != 0) {
        u64 found = 0;
        if (write_keys(&found, g.config.save_pending)) return changes_since(before) | found;
        if (g.config.save_pending == 0) return 0; // refused: the settings in force stay
    }
    if (!config_read()) return 0;
    return changes_since(before) | (g.config.quiet ? 0 : REREAD_NEW_TEXT);
}

namespace {

// The settings the text the bar last read or wrote gives, read as a fresh
// bar reads it: whole (a pin held now does not hold its pins back) and
// untraced (the text was traced when it was read). Written the bar's way,
// they tell what the bar changed since.
TaskbarConfig seen_settings() {
    char seen[CONF_BYTES];
    std::size_t sn = 0;
    const char* text = setfile::seen(setfile::open(CONF_FILE), &sn);
    sn = sn < sizeof seen - 1 ? sn : sizeof seen - 1;
    std::memcpy(seen, text, sn);
    TaskbarConfig c{};
    c.height = default_thickness();
    Reading fresh{false, false, false, false, 0};
    apply_text(c, seen, sn, false, fresh);
    return c;
}

// The settings as the file holds them: every key the bar knows, in one
// order, after the header. Its length, or more than cap when it does not
// fit.
std::size_t config_text(const TaskbarConfig& c, char* buf, std::size_t cap) {
    std::size_t pos = sizeof HEADER - 2; // the header's LF
    std::memcpy(buf, HEADER, sizeof HEADER - 1);
    u64 scale = u64(screen::ui_scale());
    pos = put_key_str(buf, cap, pos, "edge", wm::edge_name(c.edge));
    pos = put_key_num(buf, cap, pos, "height", c.height / scale);
    pos = put_key_num(buf, cap, pos, "width", c.width);
    pos = put_key_num(buf, cap, pos, "autohide", c.autohide);
    pos = put_key_num(buf, cap, pos, "ontop", c.ontop);
    pos = put_key_str(buf, cap, pos, "align", align_name(c.align));
    pos = put_key_str(buf, cap, pos, "labels", labels_name(c.labels));
    for (const KeyField& k : WRITTEN_NUMBERS)
        pos = put_key_num(buf, cap, pos, k.key, c.*k.field);
    u64 pins = c.pin_count < MAX_PINS ? c.pin_count : MAX_PINS;
    if (pins > 0) {
        char names[MAX_PINS * PIN_BYTES];
        std::size_t n = 0;
        for (u64 i = 0; i < pins; ++i) {
            if (i > 0) names[n++] = ',';
            std::size_t len = strnlen(c.pins[i], PIN_BYTES - 1);
            std::memcpy(names + n, c.pins[i], len);
            n += len;
        }
        names[n] = 0;
        pos = put_key_str(buf, cap, pos, "pins", names);
    }
    return pos >= cap ? cap + 1 : pos + 1;
}

// The settings in force, as the text to save into the file as it is at the
// writer's turn. A save changes only the lines of its own keys: an
// action's (the edge of a bar drag, the pins of a pin drag), or, without
// one, the keys whose values the bar changed since it last read or wrote
// the file. Every other byte stays as the file has it (comments, blank
// lines, another program's keys, keys the bar reads but never writes). A
// missing file is written whole.
struct Save {
    const TaskbarConfig* mine; // the settings to save
    u64 keys;                  // an action's own keys (SAVE_EDGE, SAVE_PINS); 0: those changed
};

std::size_t make_text(const setfile::Now& now, char* out, std::size_t cap, void* ctx) {
    const Save& s = *static_cast<const Save*>(ctx);
    char mine[CONF_BYTES + 1];
    const std::size_t mn = config_text(*s.mine, mine, sizeof mine);
    if (now.missing || mn > sizeof mine) {
        if (mn <= cap) std::memcpy(out, mine, mn);
        return mn;
    }
    if (s.keys != 0) {
        const char* keys[2];
        std::size_t count = 0;
        // Another's later choice of a key stays, and the bar follows it.
        if ((s.keys & SAVE_EDGE) && !setfile::chosen_later(now, "edge")) keys[count++] = "edge";
        if ((s.keys & SAVE_PINS) && !setfile::chosen_later(now, "pins")) keys[count++] = "pins";
        return setfile::set_keys(keys, count, mine, mn, now.text, now.n, out, cap);
    }
    char base[CONF_BYTES + 1];
    const std::size_t bn = config_text(seen_settings(), base, sizeof base);
    return setfile::merge(base, bn <= sizeof base ? bn : 0, mine, mn, now.text, now.n, out, cap);
}

const char* key_names(u64 keys) {
    return (keys & SAVE_EDGE) && (keys & SAVE_PINS) ? "edge,pins" : (keys & SAVE_EDGE) ? "edge" : "pins";
}

void trace_keys(u64 keys) {
    trace(" keys=");
    trace(key_names(keys));
}

} // namespace

void config_action_begin() {
    g.config.pressed = g.config.conf;
}

void config_choose(u64 keys) {
    // The moment of the user's choice: what the file holds of the drop's
    // own keys now is what a later choice of someone else's would change.
    const int h = setfile::open(CONF_FILE);
    if (keys & SAVE_EDGE) setfile::choose(h, "edge");
    if (keys & SAVE_PINS) setfile::choose(h, "pins");
}

bool config_write(u64* found, u64 keys) {
    config_choose(keys);
    return write_keys(found, keys);
}

bool config_write_chosen(u64* found, u64 keys) {
    return write_keys(found, keys);
}

bool config_last_try() {
    if (g.config.save_pending == 0) return true;
    return write_keys(nullptr, g.config.save_pending, true);
}

namespace {

bool write_keys(u64* found, u64 keys, bool last) {
    const char* kept = nullptr;
    ConfigState& cs = g.config;
    // A save that other writers kept from the file goes with this one.
    const u64 pending = cs.save_pending;
    if (keys != 0) keys |= pending;
    Save save{&cs.conf, keys};
    if (found) *found = 0;
    const int h = setfile::open(CONF_FILE);
    const char* why = last ? setfile::last_try(h, make_text, &save, key_names(keys))
                           : setfile::save(h, make_text, &save, &kept);
    if (why) {
        // Not in the file yet: tried again at a later turn. A refusal ends
        // it, as for any save the file did not take.
        cs.save_pending = !setfile::pending(why) ? 0 : keys != 0 ? keys : pending;
        if (setfile::pending(why) && keys != 0) {
            trace("taskbar: conf pending");
            trace_keys(keys);
            trace_end();
        }
        if (kept) {
            trace("taskbar: conf kept why=");
            trace(kept);
            trace_end();
        }
        return false;
    }
    if (pending != 0 && keys != 0) {
        trace("taskbar: conf pending");
        trace_keys(pending);
        trace(" written=1");
        trace_end();
    }
    cs.save_pending = 0;
    ++g.config.writes;
    // What the bar wrote it has seen: the next re-read takes it for no
    // edit. The other lines are the file's, which the bar applies now, so
    // that it shows what the file says.
    g.config.pins_pending = false;
    g.config.applied = true; // the settings in force are the file's text
    std::size_t n = 0;
    const char* text = setfile::seen(setfile::open(CONF_FILE), &n);
    n = n < CONF_BYTES - 1 ? n : CONF_BYTES - 1;
    std::memcpy(g.config.text, text, n);
    const TaskbarConfig before = config();
    Reading joined{true, true, false, false, 0};
    apply_text(g.config.conf, g.config.text, n, false, joined);
    g.config.pins_pending = joined.pins_waiting;
    if (found) *found = changes_since(before) | REREAD_NEW_TEXT;
    return true;
}

} // namespace

u64 config_writes() {
    return g.config.writes;
}

void trace_conf() {
    const TaskbarConfig& c = g.config.conf;
    trace("taskbar: conf ");
    trace("edge=");
    trace_num(i64(c.edge));
    trace(" ename=");
    trace(wm::edge_name(c.edge));
    trace(" height=");
    trace_num(i64(c.height));
    trace(" width=");
    trace_num(i64(c.width));
    trace(" autohide=");
    trace_num(i64(c.autohide));
    trace(" ontop=");
    trace_num(i64(ontop_in_effect()));
    trace(" align=");
    trace(align_name(c.align));
    trace(" src=");
    trace(c.from_file ? "file" : "default");
    trace_end();
}

void config_refuse_ontop() {
    g.config.ontop_refused = true;
}

u64 ontop_in_effect() {
    return g.config.ontop_refused ? 0 : g.config.conf.ontop;
}

void set_pins_held(PinsHeldFn fn) {
    g.config.pins_held = fn;
    g.config.pressed = g.config.conf;
}

bool name_ok(const char* name, std::size_t n) {
    if (!name || n == 0 || name[0] == '.') return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = name[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || c == '.';
        if (!plain) return false;
        if (c == '.' && i + 1 < n && name[i + 1] == '.') return false;
    }
    return true;
}

bool key_is(const char* text, std::size_t n, const char* name) {
    std::size_t len = str_len(name);
    return len == n && (n == 0 || std::memcmp(text, name, n) == 0);
}

u64 parse_labels(const char* value) {
    std::size_t n = str_len(value);
    for (u64 i = LABELS_NEVER; i < LABELS_NONE; ++i)
        if (key_is(value, n, labels_name(i))) return i;
    return key_is(value, n, "when_full") ? LABELS_ROOM : LABELS_NONE;
}

u64 parse_align(const char* value) {
    return value && value[0] == 'c' ? ALIGN_CENTER : ALIGN_LEFT;
}

const char* labels_name(u64 n) {
    return n == LABELS_NEVER ? "never" : n == LABELS_ALWAYS ? "always" : "room";
}

const char* align_name(u64 n) {
    return n == ALIGN_CENTER ? "center" : "left";
}

u64 limit(u64 v, u64 lo, u64 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

std::size_t put_key_num(char* buf, std::size_t cap, std::size_t pos, const char* key, u64 n) {
    char digits[24];
    put_dec(digits, 0, n);
    return put_key_str(buf, cap, pos, key, digits);
}

std::size_t put_key_str(char* buf, std::size_t cap, std::size_t pos, const char* key, const char* text) {
    if (pos >= cap) return cap;
    std::size_t kn = str_len(key), tn = str_len(text);
    // key, "=", text and the LF after the LF at pos
    if (cap - pos - 1 < kn + tn + 2) return cap;
    std::size_t p = pos + 1;
    if (kn) std::memcpy(buf + p, key, kn);
    p += kn;
    buf[p++] = '=';
    if (tn) std::memcpy(buf + p, text, tn);
    p += tn;
    buf[p] = '\n';
    return p;
}

} // namespace taskbar
