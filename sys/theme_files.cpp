// The theme files: the line format, the value parsers, the keys of the
// style, scheme, shape, colour-override and clock files, reading a file in
// buffer-sized pieces, and the writer of the style file's mode line.
#include <cstring>
#include <initializer_list>

#include "runtime/files.h"
#include "runtime/lx.h"
#include "runtime/rt.h"
#include "runtime/trace.h"
#include "sys/setfile.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"

namespace theme {
namespace detail {

std::size_t cstr_len(const char* s) {
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

bool key_is(const char* key, std::size_t n, const char* name) {
    for (std::size_t i = 0; i < n; ++i)
        if (name[i] == 0 || name[i] != key[i]) return false;
    return name[n] == 0;
}

// Scheme, dark scheme and shape names become file names under /etc: only
// a plain name may; anything else counts as not set.
bool plain_name(const char* s) {
    if (s[0] == 0 || s[0] == '.') return false;
    for (const char* p = s; *p; ++p)
        if (*p == '/') return false;
    return true;
}

// Copies a then b into the path buffer, as much as fits before its NUL.
const char* join_path(const char* a, const char* b) {
    std::size_t o = 0;
    for (const char* s : {a, b})
        for (; *s && o < sizeof g.path - 1; ++s)
            g.path[o++] = *s;
    g.path[o] = 0;
    return g.path;
}

namespace {

// A test hook: the digit in /etc/themeflaky makes that many reads of the
// style file fail, once per process.
bool flaky_check() {
    if (!g.flaky_read) {
        g.flaky_read = true;
        long fd = files::open_regular("/etc/themeflaky");
        if (!lx::is_error(fd)) {
            char c = 0;
            if (lx::read(int(fd), &c, 1) == 1 && c >= '0' && c <= '9') g.flaky = c - '0';
            lx::close(int(fd));
        }
    }
    if (g.flaky == 0) return false;
    --g.flaky;
    return true;
}

// A load reads the style file this many times before it takes a failed or
// empty read for an empty file.
constexpr int STYLE_READ_TRIES = 3;

} // namespace

std::size_t read_theme_conf(char* buf) {
    if (flaky_check()) return 0;
    long fd = files::open_regular("/etc/theme.conf");
    if (lx::is_error(fd)) return 0;
    std::size_t held = 0;
    while (held < CONF_CAP - 1) {
        long r = lx::read(int(fd), buf + held, CONF_CAP - 1 - held);
        if (r <= 0) break;
        held += std::size_t(r);
    }
    lx::close(int(fd));
    return held;
}

std::size_t read_theme_conf_retry() {
    std::size_t n = 0;
    for (int i = 0; i < STYLE_READ_TRIES; ++i) {
        n = read_theme_conf(g.poll_scratch);
        if (n > 0) break;
    }
    setfile::note_read(style_file(), g.poll_scratch, n);
    return n;
}

} // namespace detail

using namespace detail;

namespace {

// hex_digit's answer for a byte that is no hexadecimal digit.
constexpr u64 NOT_HEX = 16;
// Colours are written as exactly six hexadecimal digits, RRGGBB.
constexpr std::size_t HEX_RGB_DIGITS = 6;
// Hours and minutes stop growing past this: far out of range, so a long
// run of digits cannot wrap back into it.
constexpr u64 HHMM_SATURATE = 1000;
// The scheme keys "neutral50" .. "neutral1000" name a shade by number.
constexpr char NEUTRAL_KEY[] = "neutral";
constexpr std::size_t NEUTRAL_KEY_LEN = sizeof NEUTRAL_KEY - 1;

constexpr u64 SHADE_NUMBER[SHADES] = {0, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950, 1000};

// The writer's file and the key of the line it replaces.
constexpr char MODE_KEY[] = "mode=";
constexpr std::size_t MODE_KEY_LEN = sizeof MODE_KEY - 1;
constexpr const char* THEME_CONF = "/etc/theme.conf";
// The style file, read by the theme and written by its mode writer, shared
// with the other writers of the system's settings files.
const setfile::File THEME_FILE{THEME_CONF, "theme: ", "the theme", CONF_CAP - 1};

bool equal_text(const char* v, std::size_t n, const char* word) {
    return key_is(v, n, word);
}

void set_name(char* dst, const char* v, std::size_t n) {
    copy_name(dst, v, n, NAME_CAP);
    if (!plain_name(dst)) dst[0] = 0;
}

bool apply_override_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    int slot = slot_of_name(k, kn);
    u64 c = parse_hex_rgb(v, vn);
    if (slot >= SLOTS || c == NONE) return false;
    g.override_colour[slot] = c;
    g.override_set[slot] = true;
    return true;
}

bool apply_clock_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    if (key_is(k, kn, "offset")) {
        bool negative = vn > 0 && v[0] == '-';
        u64 d = negative ? parse_decimal(v + 1, vn - 1) : parse_decimal(v, vn);
        if (d == NONE || d > MINUTES_PER_DAY) return false;
        // Only an unsigned offset is stored: what a negative one should do
        // to the time of day is undecided, so it changes nothing.
        if (!negative) g.clock_offset = d;
        return true;
    }
    if (key_is(k, kn, "rule"))
        return equal_text(v, vn, "eu") || equal_text(v, vn, "none") || equal_text(v, vn, "us") ||
               equal_text(v, vn, "au") || equal_text(v, vn, "nz");
    return key_is(k, kn, "zone");
}

// Copies text to buf at off, as much as fits before cap (a NUL follows);
// returns the offset of the NUL.
std::size_t conf_append(char* buf, std::size_t off, const char* text, std::size_t n, std::size_t cap) {
    if (off >= cap) return off;
    std::size_t room = cap - 1 - off;
    std::size_t k = n < room ? n : room;
    rt::mem_move(buf + off, text, k);
    off += k;
    buf[off] = 0;
    return off;
}

} // namespace

int detail::style_file() {
    return setfile::open(THEME_FILE);
}

// ---- value parsers ------------------------------------------------------------

u64 hex_digit(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return NOT_HEX;
}

u64 parse_hex_rgb(const char* s, std::size_t n) {
    if (n != HEX_RGB_DIGITS) return NONE;
    u64 v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        u64 d = hex_digit(static_cast<unsigned char>(s[i]));
        if (d >= NOT_HEX) return NONE;
        v = v * 16 + d;
    }
    return v;
}

u64 parse_decimal(const char* s, std::size_t n) {
    if (n == 0) return NONE;
    u64 v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return NONE;
        v = v * 10 + u64(s[i] - '0'); // wraps at 64 bits; the caller caps
    }
    return v;
}

u64 parse_hhmm(const char* s, std::size_t n) {
    u64 hours = 0, minutes = 0;
    bool colon = false;
    std::size_t minute_digits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c == ':') {
            if (colon) return NONE;
            colon = true;
        } else if (c >= '0' && c <= '9') {
            u64& v = colon ? minutes : hours;
            v = v > HHMM_SATURATE ? v : v * 10 + u64(c - '0');
            if (colon) ++minute_digits;
        } else {
            return NONE;
        }
    }
    if (!colon || minute_digits == 0 || hours > 23 || minutes > 59) return NONE;
    return hours * 60 + minutes;
}

int shade_index(u64 shade) {
    for (int i = 0; i < SHADES; ++i)
        if (SHADE_NUMBER[i] == shade) return i;
    return SHADES;
}

void copy_name(char* dst, const char* s, std::size_t n, std::size_t size) {
    if (size == 0) return;
    std::size_t i = 0;
    for (; i < n && i + 1 < size; ++i)
        dst[i] = s[i];
    dst[i] = 0;
}

u64 clamp_alpha(u64 v) {
    return v < ALPHA_MIN ? ALPHA_MIN : v > ALPHA_MAX ? ALPHA_MAX : v;
}

// ---- keys of each file --------------------------------------------------------

void apply_style_metrics() {
    if (g.style_radius_set)
        for (int i = M_RADIUS_WINDOW; i <= M_RADIUS_INPUT; ++i)
            g.metric[i] = min(g.style_radius, RADIUS_MAX);
    g.metric[M_TASKBAR_ALPHA] = g.style_taskbar_alpha;
    g.metric[M_WINDOW_ALPHA] = g.style_window_alpha;
}

bool apply_style_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    if (key_is(k, kn, "shadow")) {
        g.shadow = equal_text(v, vn, "on") || equal_text(v, vn, "1");
        return true;
    }
    if (key_is(k, kn, "scheme")) return set_name(g.scheme, v, vn), true;
    if (key_is(k, kn, "dark_scheme")) return set_name(g.dark_scheme, v, vn), true;
    if (key_is(k, kn, "shape")) return set_name(g.shape, v, vn), true;
    if (key_is(k, kn, "mode")) {
        g.mode = equal_text(v, vn, "dark") ? MODE_DARK : equal_text(v, vn, "light") ? MODE_LIGHT : MODE_AUTO;
        return true;
    }
    // Decoration values: stored as value + 1; out-of-range values are ignored.
    static constexpr struct {
        const char* key;
        int which;
        u64 cap;
    } STYLE_KEYS[] = {{"lift", S_LIFT, 120},           {"tilt", S_TILT, 100},
                      {"swing", S_SWING, 100},         {"blur", S_BLUR, 16},
                      {"blur_tint", S_BLUR_TINT, 100}, {"blur_noise", S_BLUR_NOISE, 16}};
    for (const auto& s : STYLE_KEYS) {
        if (!key_is(k, kn, s.key)) continue;
        u64 d = parse_decimal(v, vn);
        if (d != NONE && d <= s.cap) g.style[s.which] = d + 1;
        return true;
    }
    if (key_is(k, kn, "transparency")) {
        if (equal_text(v, vn, "off"))
            g.transparency = TRANSP_OFF;
        else if (equal_text(v, vn, "subtle"))
            g.transparency = TRANSP_SUBTLE;
        else if (equal_text(v, vn, "strong"))
            g.transparency = TRANSP_STRONG;
        return true;
    }
    if (key_is(k, kn, "accent")) {
        if (vn == 0) {
            g.accent_override = 0;
            return true;
        }
        u64 c = parse_hex_rgb(v, vn);
        if (c == NONE) return false;
        g.accent_override = c == 0 ? ACCENT_BLACK : c;
        return true;
    }
    if (key_is(k, kn, "light_start") || key_is(k, kn, "dark_start")) {
        u64 t = parse_hhmm(v, vn);
        if (t == NONE) return false;
        (k[0] == 'l' ? g.light_start : g.dark_start) = t;
        return true;
    }
    if (key_is(k, kn, "radius") || key_is(k, kn, "taskbar_alpha") || key_is(k, kn, "window_alpha")) {
        u64 d = parse_decimal(v, vn);
        if (d == NONE) return false;
        if (k[0] == 'r') {
            g.style_radius_set = true;
            g.style_radius = min(d, RADIUS_MAX);
        } else {
            (k[0] == 't' ? g.style_taskbar_alpha : g.style_window_alpha) = clamp_alpha(d);
        }
        apply_style_metrics();
        return true;
    }
    if (key_is(k, kn, "aa_old")) {
        u64 d = parse_decimal(v, vn);
        if (d == NONE) return false;
        g.aa_old = d != 0 ? 1 : 0;
        return true;
    }
    return false;
}

bool apply_scheme_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    if (key_is(k, kn, "name")) return true;
    if (key_is(k, kn, "shadow")) {
        g.shadow = equal_text(v, vn, "on") || equal_text(v, vn, "1");
        return true;
    }
    if (key_is(k, kn, "mode")) {
        g.scheme_mode = equal_text(v, vn, "dark") ? MODE_DARK : MODE_LIGHT;
        return true;
    }
    if (key_is(k, kn, "contrast")) {
        g.contrast = equal_text(v, vn, "high");
        return true;
    }
    u64* base = key_is(k, kn, "accent")    ? &g.accent
                : key_is(k, kn, "danger")  ? &g.danger
                : key_is(k, kn, "warning") ? &g.warning
                : key_is(k, kn, "success") ? &g.success
                                           : nullptr;
    if (base) {
        u64 c = parse_hex_rgb(v, vn);
        if (c == NONE) return false;
        *base = c;
        return true;
    }
    if (kn > NEUTRAL_KEY_LEN && key_is(k, NEUTRAL_KEY_LEN, NEUTRAL_KEY)) {
        u64 shade = parse_decimal(k + NEUTRAL_KEY_LEN, kn - NEUTRAL_KEY_LEN);
        int idx = shade == NONE ? SHADES : shade_index(shade);
        u64 c = parse_hex_rgb(v, vn);
        if (idx >= SHADES || c == NONE) return false;
        g.shade[idx] = c;
        return true;
    }
    return false;
}

bool apply_shape_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    if (key_is(k, kn, "name")) {
        copy_name(g.shape_title, v, vn, NAME_CAP);
        return true;
    }
    for (int i = 0; i < METRICS; ++i) {
        const MetricDef& m = METRIC_DEF[i];
        if (!m.key || !key_is(k, kn, m.key)) continue;
        u64 d = parse_decimal(v, vn);
        if (d == NONE) return false;
        g.metric[i] = d < m.lo ? m.lo : d > m.hi ? m.hi : d;
        return true;
    }
    return false;
}

// ---- the line format and reading a file -------------------------------------------

u64 apply_conf_text(const char* text, std::size_t n, int type) {
    u64 applied = 0;
    std::size_t i = 0;
    while (i < n) {
        // A line ends at LF, or at a lone CR (old-style line ends), as the
        // mode writer splits them: a setting after a lone CR is a line of
        // its own, not the tail of the one before.
        std::size_t end = i;
        while (end < n && text[end] != '\n' &&
               !(text[end] == '\r' && (end + 1 == n || text[end + 1] != '\n')))
            ++end;
        std::size_t line_end = end;
        if (end < n && text[end] == '\n' && line_end > i && text[line_end - 1] == '\r') --line_end;
        const char* line = text + i;
        std::size_t len = line_end - i;
        i = end + 1;
        if (len == 0 || line[0] == '#') continue;
        std::size_t eq = 0;
        while (eq < len && line[eq] != '=')
            ++eq;
        if (eq == len) continue;
        const char* val = line + eq + 1;
        std::size_t vn = 0;
        while (eq + 1 + vn < len && val[vn] != '#')
            ++vn;
        while (vn > 0 && val[vn - 1] == ' ')
            --vn;
        bool ok = false;
        switch (type) {
        case FILE_SCHEME:
            ok = apply_scheme_key(line, eq, val, vn);
            break;
        case FILE_STYLE:
            ok = apply_style_key(line, eq, val, vn);
            break;
        case FILE_OVERRIDES:
            ok = apply_override_key(line, eq, val, vn);
            break;
        case FILE_CLOCK:
            ok = apply_clock_key(line, eq, val, vn);
            break;
        case FILE_SHAPE:
            ok = apply_shape_key(line, eq, val, vn);
            break;
        default:
            break;
        }
        if (ok) ++applied;
    }
    return applied;
}

u64 read_conf(const char* path, int type) {
    long fd = files::open_regular(path);
    if (lx::is_error(fd)) return 0;
    char buf[CONF_CAP];
    std::size_t held = 0;
    u64 sum = 0;
    // After a full buffer without a newline the line goes on past it: the
    // rest of that line is dropped, so that text deep inside an overlong
    // line (a comment, say) never takes effect as a line of its own.
    bool skipping = false;
    for (;;) {
        long r = lx::read(int(fd), buf + held, CONF_CAP - 1 - held);
        if (r <= 0) break;
        held += std::size_t(r);
        if (skipping) {
            std::size_t nl = 0;
            while (nl < held && buf[nl] != '\n')
                ++nl;
            if (nl == held) {
                held = 0;
                continue;
            }
            rt::mem_move(buf, buf + nl + 1, held - nl - 1);
            held -= nl + 1;
            skipping = false;
        }
        std::size_t last = held;
        for (std::size_t j = held; j > 0; --j)
            if (buf[j - 1] == '\n') {
                last = j - 1;
                break;
            }
        if (last < held) {
            sum += apply_conf_text(buf, last + 1, type);
            rt::mem_move(buf, buf + last + 1, held - last - 1);
            held -= last + 1;
        } else {
            sum += apply_conf_text(buf, held, type);
            skipping = held == CONF_CAP - 1;
            held = 0;
        }
    }
    lx::close(int(fd));
    if (!skipping) sum += apply_conf_text(buf, held, type);
    return sum;
}

// ---- settings the files wrote -------------------------------------------------------

u64 mode() {
    return g.mode;
}
const char* scheme_file() {
    return g.scheme;
}
const char* dark_scheme_file() {
    return g.dark_scheme;
}
u64 accent_override() {
    return g.accent_override;
}
u64 light_start() {
    return g.light_start;
}
u64 dark_start() {
    return g.dark_start;
}
u64 clock_offset() {
    return g.clock_offset;
}

// ---- the mode writer ---------------------------------------------------------------

char* conf_buffer() {
    return g.conf;
}

long conf_read(const char* path) {
    bool more = false;
    return conf_read_head(path, &more);
}

long conf_read_head(const char* path, bool* more) {
    long got = files::read_head(path, g.conf, CONF_CAP - 1, more);
    g.conf[got > 0 ? std::size_t(got) : 0] = 0;
    return got;
}

namespace {

// One line on standard error when the mode cannot be kept for the next
// start: the running theme has it, and the user learns why the file did
// not take it. Always false, the writer's answer.
bool refuse(const char* why, const char* path = THEME_CONF) {
    files::tell_unsaved(&g.unsaved_told, "theme: ", path, why);
    return false;
}

} // namespace

bool conf_write(const char* path, std::size_t n) {
    if (n > CONF_CAP - 1) n = CONF_CAP - 1;
    const long r = files::replace(path, g.conf, n);
    if (r != 0) return refuse(files::reason(r), path);
    g.unsaved_told = nullptr;
    return true;
}

namespace {

struct ModeSave {
    const char* word;
};

// The file's text as it is now, with every "mode=" line saying the word
// (ctx), or one appended when none does; more than cap when it no longer
// fits (cut, it would lose settings).
std::size_t with_mode(const setfile::Now& now, char* out, std::size_t cap, void* ctx) {
    const char* word = static_cast<const ModeSave*>(ctx)->word;
    // Another writer's mode put in the file after the user's choice is the
    // later choice: the file stays as it is, and the theme loads it.
    if (setfile::chosen_later(now, "mode")) {
        if (now.n > cap) return cap + 1;
        std::memcpy(out, now.text, now.n);
        return now.n;
    }
    const std::size_t wn = cstr_len(word);
    const char* in = now.text;
    const std::size_t n = now.n;
    std::size_t at = 0, need = 0;
    bool replaced = false;
    for (std::size_t i = 0; i < n;) {
        // A line ends at LF or at a lone CR (old-style line ends), which it
        // keeps: the lines after it are other settings, not part of this one.
        std::size_t end = i;
        while (end < n && in[end] != '\n' && !(in[end] == '\r' && (end + 1 == n || in[end + 1] != '\n')))
            ++end;
        const std::size_t next = end + 1;
        if (end - i >= MODE_KEY_LEN && key_is(in + i, MODE_KEY_LEN, MODE_KEY)) {
            at = conf_append(out, at, MODE_KEY, MODE_KEY_LEN, cap);
            at = conf_append(out, at, word, wn, cap);
            need += MODE_KEY_LEN + wn;
            replaced = true;
        } else {
            at = conf_append(out, at, in + i, end - i, cap);
            need += end - i;
        }
        at = conf_append(out, at, end < n ? in + end : "\n", 1, cap);
        need += 1;
        i = next;
    }
    if (!replaced) {
        at = conf_append(out, at, MODE_KEY, MODE_KEY_LEN, cap);
        at = conf_append(out, at, word, wn, cap);
        at = conf_append(out, at, "\n", 1, cap);
        need += MODE_KEY_LEN + wn + 1;
    }
    return need == at ? at : cap + 1;
}

// The moment of the user's choice: what the file holds for the mode now
// is what another's later choice would change.
void note_choice() {
    setfile::choose(style_file(), "mode");
}

const char* mode_word(u64 m) {
    return m == MODE_LIGHT ? "light" : m == MODE_DARK ? "dark" : "auto";
}

bool save_mode(u64 m) {
    const char* word = mode_word(m);
    // The file is read at the writer's turn; one that cannot be read, or
    // that is longer than the theme reads (the rewrite would lose its
    // tail), is left alone and the user told why.
    // The unit's record is now the text written, which the theme has not
    // loaded: the next poll loads the file, whatever it holds (another
    // program's write that puts the text last loaded back included).
    ModeSave save{word};
    const char* why = setfile::save(style_file(), with_mode, &save);
    // A later choice takes the place of one still waiting; a refusal ends
    // the wait.
    g.mode_pending = setfile::pending(why) ? m : NO_MODE;
    g.mode_kept_new = false;
    return why == nullptr;
}

} // namespace

bool conf_set_mode(u64 m) {
    note_choice();
    return save_mode(m);
}

void keep_mode(u64 m) {
    if (m > MODE_AUTO) return;
    note_choice();
    g.mode_pending = m;
    g.mode_kept_new = true;
}

bool save_pending() {
    if (g.mode_pending > MODE_AUTO) return false;
    if (g.mode_kept_new || setfile::retry_due(style_file())) save_mode(g.mode_pending);
    return g.mode_pending <= MODE_AUTO;
}

bool save_last() {
    if (g.mode_pending > MODE_AUTO) return true;
    ModeSave save{mode_word(g.mode_pending)};
    const char* why = setfile::last_try(style_file(), with_mode, &save, "mode");
    g.mode_pending = NO_MODE;
    g.mode_kept_new = false;
    return why == nullptr;
}

u64 mode_pending() {
    return g.mode_pending;
}

} // namespace theme
