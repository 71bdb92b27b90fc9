/*
 * Translates message keys through one in-memory table, g, filled from text catalogues. init reads
 * the "en" catalogue first to register the keys, then finds the wanted language from the user's
 * and the system's settings and lays its values over the English ones. tr looks a key up by hash
 * and falls back to the key itself. Catalogues pass through the shared buffer g.file, so each must
 * be parsed before the next is read. load_language and reload_if_changed do nothing until init has
 * succeeded.
 */
#include "sys/i18n.h"

#include <cstring>

#include "runtime/files.h"
#include "runtime/lx.h"
#include "sys/utf8.h"

namespace i18n {
namespace {

// One index names the same entry in keys, values and hashes, and only entries below count are
// valid. Values are rewritten in place on a language change, so a pointer got earlier from tr then
// shows the new text.
struct Catalogue {
    char keys[MAX_ENTRIES][KEY_BYTES];
    char values[MAX_ENTRIES][VALUE_BYTES];
    std::uint64_t hashes[MAX_ENTRIES];
    std::size_t count;
    char file[FILE_BYTES];
    char lang[LANG_BYTES];
    std::int64_t source;
    bool initialised;
};
Catalogue g;

constexpr std::size_t USER_NAME_BYTES = 40;

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A language code becomes a directory name: letters a-z only, 1 to 7.
bool valid_code(const char* code) {
    if (!code) return false;
    std::size_t n = 0;
    while (code[n]) {
        if (!is_lower(code[n]) || n >= LANG_BYTES - 1) return false;
        ++n;
    }
    return n > 0;
}

// The leading run of letters a-z, at most 7, into out; its length.
std::size_t letters(const char* p, const char* end, char out[LANG_BYTES]) {
    // "de_DE.UTF-8" gives "de"; text that starts with a capital gives an empty string and 0.
    std::size_t n = 0;
    while (p + n < end && n < LANG_BYTES - 1 && is_lower(p[n])) {
        out[n] = p[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

// A user name from /etc/passwd becomes a directory name: plain name bytes
// only, never "." or "..", nothing that could leave /users.
bool valid_user_name(const char* s) {
    if (!s[0] || s[0] == '.') return false;
    for (const char* p = s; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool join(char* out, std::size_t cap, const char* a, const char* b, const char* c) {
    std::size_t na = std::strlen(a), nb = std::strlen(b), nc = std::strlen(c);
    if (na + nb + nc + 1 > cap) return false;
    std::memcpy(out, a, na);
    std::memcpy(out + na, b, nb);
    std::memcpy(out + na + nb, c, nc + 1);
    return true;
}

void set_lang(const char* code) {
    std::size_t n = 0;
    while (n < LANG_BYTES - 1 && code[n]) {
        g.lang[n] = code[n];
        ++n;
    }
    g.lang[n] = 0;
}

std::size_t read_catalogue(const char* code) {
    char path[64];
    if (!catalogue_path(code, path, sizeof path)) return 0;
    return read_file(path);
}

} // namespace

std::uint64_t fnv1a64(const void* bytes, std::size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

std::size_t count() {
    return g.count;
}
const char* key_at(std::size_t entry) {
    return entry < g.count ? g.keys[entry] : nullptr;
}
const char* value_at(std::size_t entry) {
    return entry < g.count ? g.values[entry] : nullptr;
}
char* file_buffer() {
    return g.file;
}

// The NUL check rejects a mere prefix: "ab" equals the first two bytes of a stored "abc" but not
// its end. The bound on n keeps that check inside the key's row.
bool key_equal(std::size_t entry, const char* bytes, std::size_t n) {
    if (entry >= g.count || n >= KEY_BYTES) return false;
    return std::memcmp(g.keys[entry], bytes, n) == 0 && g.keys[entry][n] == 0;
}

// Keys of KEY_BYTES or more are never stored, so they miss at once. The hash only speeds the scan;
// key_equal settles a match, so a collision cannot return the wrong entry.
std::size_t find(const char* key, std::size_t n) {
    if (!key || n >= KEY_BYTES) return NONE;
    std::uint64_t h = fnv1a64(key, n);
    for (std::size_t i = 0; i < g.count; ++i)
        if (g.hashes[i] == h && key_equal(i, key, n)) return i;
    return NONE;
}

const char* tr(const char* key) {
    if (!key) return key;
    std::size_t i = find(key, strnlen(key, KEY_BYTES));
    return i == NONE ? key : g.values[i];
}

void set_value(std::size_t entry, std::size_t start, std::size_t end) {
    if (entry >= MAX_ENTRIES) return;
    if (end > FILE_BYTES) end = FILE_BYTES;
    char* out = g.values[entry];
    const std::size_t limit = VALUE_BYTES - 1;
    std::size_t n = 0, i = start;
    while (i < end && n < limit) {
        char c = g.file[i];
        if (c == '\\' && i + 1 < end) {
            char e = g.file[i + 1];
            if (e == 'n' || e == 't' || e == '\\') {
                out[n++] = e == 'n' ? '\n' : e == 't' ? '\t' : '\\';
                i += 2;
                continue;
            }
        }
        out[n++] = c;
        ++i;
    }
    if (i < end) {
        // Cut short: drop the last character whole so the value never ends
        // inside one.
        while (n > 0 && utf8::is_continuation(static_cast<std::uint8_t>(out[n - 1])))
            --n;
        // This removes the lead byte, or a plain ASCII last character; a last character that did
        // fit whole goes too.
        if (n > 0) --n;
    }
    out[n] = 0;
}

// Applies "key = value" lines from g.file and returns how many took effect. " a = b = c" gives key
// "a" and value "b = c": the first = splits, the key loses the spaces around it, the value only
// one leading space. A repeated key counts again and its last line wins. A # marks a comment only
// as a line's first byte.
std::size_t parse(std::size_t n, bool register_keys) {
    if (n > FILE_BYTES) n = FILE_BYTES;
    std::size_t applied = 0, pos = 0;
    while (pos < n) {
        std::size_t eol = pos;
        while (eol < n && g.file[eol] != '\n')
            ++eol;
        std::size_t line = pos;
        pos = eol + 1;
        if (eol == line || g.file[line] == '#') continue;
        std::size_t eq = line;
        while (eq < eol && g.file[eq] != '=')
            ++eq;
        if (eq == eol) continue;
        std::size_t ks = line, ke = eq;
        while (ks < ke && g.file[ks] == ' ')
            ++ks;
        while (ke > ks && g.file[ke - 1] == ' ')
            --ke;
        if (ke == ks || ke - ks >= KEY_BYTES) continue;
        std::size_t vs = eq + 1;
        if (vs < eol && g.file[vs] == ' ') ++vs;
        const char* key = g.file + ks;
        std::size_t kn = ke - ks;
        std::size_t entry = find(key, kn);
        if (entry == NONE) {
            // Without register_keys a translation cannot add keys that English lacks. A full table
            // still takes new values for keys it holds.
            if (!register_keys || g.count >= MAX_ENTRIES) continue;
            entry = g.count;
            std::memcpy(g.keys[entry], key, kn);
            g.keys[entry][kn] = 0;
            g.hashes[entry] = fnv1a64(key, kn);
            ++g.count;
        }
        set_value(entry, vs, eol);
        ++applied;
    }
    return applied;
}

std::size_t read_file(const char* path) {
    long r = files::read_all(path, g.file, FILE_BYTES);
    return lx::is_error(r) ? 0 : std::size_t(r);
}

bool catalogue_path(const char* code, char* out, std::size_t cap) {
    if (!valid_code(code)) return false;
    return join(out, cap, "/usr/share/locale/", code, "/messages");
}

bool user_locale_path(const char* user, char* out, std::size_t cap) {
    if (!user || !valid_user_name(user)) return false;
    return join(out, cap, "/users/", user, "/config/locale");
}

const char* locale_conf_path() {
    return "/etc/locale.conf";
}

// Finds the first usable line whose third field is uid: "user:x:1000:" gives "user" for 1000. On a
// miss out is left an empty string.
bool passwd_user_name(std::int64_t uid, char* out, std::size_t cap) {
    if (!out || cap == 0) return false;
    out[0] = 0;
    char buf[1024];
    long r = files::read_all("/etc/passwd", buf, sizeof buf - 1);
    if (lx::is_error(r)) return false;
    const char* end = buf + r;
    for (const char* line = buf; line < end;) {
        const char* eol = static_cast<const char*>(std::memchr(line, '\n', std::size_t(end - line)));
        if (!eol) eol = end;
        const char* c1 = static_cast<const char*>(std::memchr(line, ':', std::size_t(eol - line)));
        const char* c2 =
            c1 ? static_cast<const char*>(std::memchr(c1 + 1, ':', std::size_t(eol - c1 - 1))) : nullptr;
        if (c2) {
            const char* p = c2 + 1;
            std::int64_t id = 0;
            // Without this flag an empty id field would read as 0 and match uid 0.
            bool digits = false;
            while (p < eol && *p >= '0' && *p <= '9' && id < (std::int64_t(1) << 40)) {
                id = id * 10 + (*p++ - '0');
                digits = true;
            }
            std::size_t nn = std::size_t(c1 - line);
            // A longer name would name another user's directory when cut.
            if (digits && id == uid && nn > 0 && nn < USER_NAME_BYTES && nn < cap) {
                std::memcpy(out, line, nn);
                out[nn] = 0;
                return true;
            }
        }
        line = eol + 1;
    }
    return false;
}

bool user_lang(char out[LANG_BYTES]) {
    out[0] = 0;
    char name[USER_NAME_BYTES], path[96], buf[15];
    if (!passwd_user_name(lx::getuid(), name, sizeof name)) return false;
    if (!user_locale_path(name, path, sizeof path)) return false;
    long r = files::read_all(path, buf, sizeof buf);
    if (lx::is_error(r)) return false;
    return letters(buf, buf + r, out) > 0;
}

bool system_lang(char out[LANG_BYTES]) {
    out[0] = 0;
    char buf[255];
    long r = files::read_all(locale_conf_path(), buf, sizeof buf);
    if (lx::is_error(r)) return false;
    const char* end = buf + r;
    for (const char* line = buf; line < end;) {
        const char* eol = static_cast<const char*>(std::memchr(line, '\n', std::size_t(end - line)));
        if (!eol) eol = end;
        const char* p = line;
        while (p < eol && is_blank(*p))
            ++p;
        // The length test comes first so that memcmp stays inside the line. "language=de" passes
        // both, but the missing = right after "lang" sends the loop on to the next line.
        if (p < eol && *p != '#' && eol - p >= 4 && std::memcmp(p, "lang", 4) == 0) {
            p += 4;
            while (p < eol && is_blank(*p))
                ++p;
            if (p < eol && *p == '=') {
                ++p;
                while (p < eol && is_blank(*p))
                    ++p;
                // The first "lang =" line decides, letters or not.
                return letters(p, eol, out) > 0;
            }
        }
        line = eol + 1;
    }
    return false;
}

// Returns where the code came from: 1 the user's file, 2 the system's, 0 neither, with "en" as the
// default.
std::int64_t detect_language(char out[LANG_BYTES]) {
    if (user_lang(out)) return 1;
    if (system_lang(out)) return 2;
    std::memcpy(out, "en", 3);
    return 0;
}

bool load_language(const char* code) {
    if (!g.initialised || !valid_code(code)) return false;
    // Puts the English values back first, so that a key the new language lacks does not keep the
    // previous language's text.
    parse(read_catalogue("en"), false);
    // Recorded before the file is read: when that gives no text, the code stays current over
    // English values, and reload_if_changed does not try it again while it is still the one
    // detected.
    set_lang(code);
    if (std::strcmp(g.lang, "en") == 0) return true;
    std::size_t n = read_catalogue(g.lang);
    if (n == 0) return false;
    parse(n, false);
    return true;
}

std::int64_t init() {
    g.count = 0;
    g.initialised = false;
    g.source = 0;
    std::size_t n = read_catalogue("en");
    if (n == 0) return 0;
    parse(n, true);
    // Must be set before load_language, which refuses to run without it.
    g.initialised = true;
    set_lang("en");
    char code[LANG_BYTES];
    g.source = detect_language(code);
    if (g.source != 0 && !load_language(code)) g.source = 0;
    return std::int64_t(g.count);
}

void reset() {
    // The count goes to 0 too, so tr returns keys unchanged until they are registered again.
    g = Catalogue{};
}

const char* current_lang() {
    return g.lang;
}
std::int64_t language_source() {
    return g.source;
}

std::int64_t reload_if_changed() {
    if (!g.initialised) return 0;
    char code[LANG_BYTES];
    std::int64_t src = detect_language(code);
    if (std::strcmp(code, g.lang) == 0) {
        // The same language may now come from elsewhere, say the user's file rather than the
        // system's; the source follows, while 0 says no text changed.
        g.source = src;
        return 0;
    }
    if (!load_language(code)) return 0;
    g.source = src;
    return 1;
}

} // namespace i18n
