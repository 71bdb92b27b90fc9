#include "sys/setfile.h"

#include <cstring>
#include <initializer_list>

#include "runtime/files.h"
#include "runtime/lx.h"

namespace setfile {
namespace {

struct Slot {
    const File* file;
    char seen[TEXT_CAP]; // the text last read or written
    std::size_t seen_n;
    long seen_got;    // what the last read answered (or the length written)
    bool seen_any;    // a read or a save was made since the start
    const char* told; // the reason last said on standard error; null after a save
};

struct State {
    Slot files[FILES];
    int count;
    char now[TEXT_CAP];    // the file at a writer's turn
    char out[TEXT_CAP];    // the new text
    char was[TEXT_CAP];    // what the write replaced
    char put[TEXT_CAP];    // the text the last write put in the file
    char longer[TEXT_CAP]; // "it is longer than <reader> reads"
};
// How often a save writes again over another writer's save that came
// between its read and its write: each time another came between again.
constexpr int SAVE_ROUNDS = 4;
State g;

bool valid(int h) {
    return h >= 0 && h < g.count;
}

// The writers of one file take turns by the lock on its folder, which every
// writer of the file can open and which a replace leaves in place (a lock on
// the file itself would stay with the old file). A folder that cannot be
// opened (mode 0333), or a lock another writer holds on past the wait,
// leaves the writer to go alone.
long lock_folder(const char* path) {
    char dir[files::PATH_BYTES];
    files::folder_of(path, std::strlen(path), dir);
    return lx::lock(dir);
}

void put(char* out, std::size_t cap, std::size_t& n, const char* s, std::size_t sn) {
    if (n <= cap && sn <= cap - n) std::memcpy(out + n, s, sn);
    n += sn;
}

// Why the text a rewrite starts from cannot be had whole, or null (into
// g.now, n bytes); *kept gets the reason's short word.
const char* read_now(const File& f, std::size_t* n, const char** kept) {
    *n = 0;
    g.now[0] = 0;
    if (f.whole) return nullptr;
    bool more = false;
    const long got = files::read_head(f.path, g.now, f.limit, &more);
    if (got == lx::E_NOENT) {
        // Opening answers "missing" for a folder or a pipe as well.
        lx::Stat st{};
        if (lx::stat(f.path, &st) == lx::E_NOENT) return nullptr;
        *kept = "no-file";
        return "it is not a regular file";
    }
    if (lx::is_error(got)) {
        *kept = "unreadable";
        return got == lx::E_LOOP ? files::reason(got) : "it cannot be read";
    }
    if (more) {
        // The reader leaves settings past its limit out: a rewrite from
        // what it read would lose them.
        *kept = "too-long";
        std::size_t m = 0;
        for (const char* p : {"it is longer than ", f.reader, " reads"})
            put(g.longer, sizeof g.longer - 1, m, p, std::strlen(p));
        g.longer[m < sizeof g.longer ? m : sizeof g.longer - 1] = 0;
        return g.longer;
    }
    *n = std::size_t(got);
    g.now[*n] = 0;
    return nullptr;
}

// ---- the merge's lines ----

struct Line {
    const char* at;
    std::size_t n;    // without its line end
    std::size_t key;  // the key's length, 0 for a line without one
    std::size_t ends; // its line end's bytes (LF, CR LF or a lone CR; none at the text's end)
};

// The line starting at pos, and where the next one starts.
Line line_at(const char* t, std::size_t tn, std::size_t pos, std::size_t* next) {
    const LineEnd e = line_end(t, tn, pos);
    *next = e.next;
    Line l{t + pos, e.end - pos, 0, (e.next < tn ? e.next : tn) - e.end};
    if (l.n > 0 && l.at[0] != '#')
        for (std::size_t i = 0; i < l.n; ++i)
            if (l.at[i] == '=') {
                l.key = i;
                break;
            }
    return l;
}

void put_line(char* out, std::size_t cap, std::size_t& n, const Line& l) {
    put(out, cap, n, l.at, l.n);
    if (l.ends > 0)
        put(out, cap, n, l.at + l.n, l.ends);
    else
        put(out, cap, n, "\n", 1);
}

bool same_key(const Line& a, const char* key, std::size_t kn) {
    return a.key == kn && kn > 0 && std::memcmp(a.at, key, kn) == 0;
}

// The last line of the text with the key (the one its reader keeps).
bool last_line(const char* t, std::size_t tn, const char* key, std::size_t kn, Line* found) {
    bool any = false;
    for (std::size_t pos = 0, next = 0; pos < tn; pos = next) {
        const Line l = line_at(t, tn, pos, &next);
        if (same_key(l, key, kn)) {
            *found = l;
            any = true;
        }
    }
    return any;
}

struct Texts {
    const char *base, *mine, *now;
    std::size_t bn, mn, nn;
};

// Whether mine changed the key's line from base.
bool changed(const Texts& t, const char* key, std::size_t kn) {
    Line a{}, b{};
    const bool in_base = last_line(t.base, t.bn, key, kn, &a);
    const bool in_mine = last_line(t.mine, t.mn, key, kn, &b);
    if (in_base != in_mine) return true;
    return in_mine && (a.n != b.n || std::memcmp(a.at, b.at, a.n) != 0);
}

// Whether an earlier line of the text has the key.
bool earlier(const char* t, std::size_t upto, const char* key, std::size_t kn) {
    for (std::size_t pos = 0, next = 0; pos < upto; pos = next)
        if (same_key(line_at(t, upto, pos, &next), key, kn)) return true;
    return false;
}

} // namespace

LineEnd line_end(const char* t, std::size_t n, std::size_t pos) {
    std::size_t end = pos;
    bool value = false; // past the line's first "="
    for (; end < n && t[end] != '\n'; ++end) {
        if (t[end] == '=') value = true;
        if (value && t[end] == '\r' && (end + 1 == n || t[end + 1] != '\n')) break;
    }
    const std::size_t next = end + 1;
    if (end < n && t[end] == '\n' && end > pos && t[end - 1] == '\r') --end;
    return {end, next};
}

int open(const File& f) {
    for (int h = 0; h < g.count; ++h)
        if (std::strcmp(g.files[h].file->path, f.path) == 0) return h;
    if (g.count == FILES || f.limit >= TEXT_CAP) return -1;
    g.files[g.count] = Slot{};
    g.files[g.count].file = &f;
    return g.count++;
}

long read(int h, char* buf, bool* more, bool* same) {
    *more = false;
    if (same) *same = false;
    if (!valid(h)) return lx::E_INVAL;
    Slot& s = g.files[h];
    const long got = files::read_head(s.file->path, buf, s.file->limit, more);
    const std::size_t n = got > 0 ? std::size_t(got) : 0;
    if (same) *same = s.seen_any && got == s.seen_got && n == s.seen_n && std::memcmp(buf, s.seen, n) == 0;
    s.seen_any = true;
    s.seen_got = got;
    s.seen_n = n;
    std::memcpy(s.seen, buf, s.seen_n);
    s.seen[s.seen_n] = 0;
    buf[s.seen_n] = 0;
    return got;
}

void forget() {
    for (int h = 0; h < g.count; ++h) {
        g.files[h].seen_n = 0;
        g.files[h].seen_any = false;
        g.files[h].told = nullptr;
    }
}

const char* seen(int h, std::size_t* n) {
    *n = valid(h) ? g.files[h].seen_n : 0;
    return valid(h) ? g.files[h].seen : "";
}

namespace {

bool same(const char* a, std::size_t an, const char* b, std::size_t bn) {
    return an == bn && std::memcmp(a, b, an) == 0;
}

// Writes the new text (g.out, out_n bytes) over the file, and again, made
// anew from what it replaced, while another writer's save came between
// the text it was made from (g.now, n bytes) and its write. 0 or the
// replace's error; out_n gets the length of the text left in the file.
long write_over(Slot& s, Make make, void* ctx, std::size_t n, std::size_t* out_n) {
    const File& f = *s.file;
    files::Replaced was{g.was, f.limit, 0, false};
    for (int round = 0; round < SAVE_ROUNDS; ++round) {
        const long r = files::replace(f.path, g.out, *out_n, f.whole ? nullptr : &was);
        if (r != 0 || f.whole) return r;
        // What it replaced was this text, or no file where none was read;
        // one that cannot be read whole is not merged into.
        const bool none = was.n == lx::E_NOENT && n == 0;
        if (none || lx::is_error(was.n) || was.more || same(g.was, std::size_t(was.n), g.now, n)) return 0;
        // Another writer's text: this writer's change is made into it.
        std::memcpy(g.put, g.out, *out_n);
        const std::size_t put_n = *out_n;
        n = std::size_t(was.n);
        std::memcpy(g.now, g.was, n);
        g.now[n] = 0;
        const Now now{g.now, n, same(g.now, n, s.seen, s.seen_n)};
        const std::size_t again = make(now, g.out, f.limit + 1, ctx);
        if (again > f.limit + 1) { // it no longer fits: this writer's text stays
            std::memcpy(g.out, g.put, put_n);
            return 0;
        }
        *out_n = again;
        // The next write is to replace the text this one put there.
        std::memcpy(g.now, g.put, put_n);
        n = put_n;
    }
    return 0;
}

} // namespace

const char* save(int h, Make make, void* ctx, const char** kept) {
    const char* no_word = nullptr;
    if (!kept) kept = &no_word;
    *kept = nullptr;
    if (!valid(h)) return "the write failed";
    Slot& s = g.files[h];
    const File& f = *s.file;
    const long folder = lock_folder(f.path);
    std::size_t n = 0;
    const char* why = read_now(f, &n, kept);
    std::size_t out_n = 0;
    if (!why) {
        const Now now{g.now, n, n == s.seen_n && std::memcmp(g.now, s.seen, n) == 0};
        // The reader reads limit bytes; a final LF past them is read too.
        out_n = make(now, g.out, f.limit + 1, ctx);
        if (out_n > f.limit + 1) why = "the settings do not fit";
    }
    if (!why)
        if (const long r = write_over(s, make, ctx, n, &out_n); r != 0) why = files::reason(r);
    lx::unlock(folder);
    if (why) {
        files::tell_unsaved(&s.told, f.who, f.path, why);
        return why;
    }
    s.told = nullptr;
    std::memcpy(s.seen, g.out, out_n);
    s.seen_n = out_n;
    s.seen_got = long(out_n);
    s.seen_any = true;
    s.seen[out_n] = 0;
    return nullptr;
}

std::size_t merge(const char* base, std::size_t bn, const char* mine, std::size_t mn, const char* now,
                  std::size_t nn, char* out, std::size_t cap) {
    const Texts t{base, mine, now, bn, mn, nn};
    std::size_t n = 0;
    // The file's lines, a key mine changed taking mine's line where the
    // file has it first.
    for (std::size_t pos = 0, next = 0; pos < nn; pos = next) {
        const Line l = line_at(now, nn, pos, &next);
        if (l.key == 0 || !changed(t, l.at, l.key)) {
            put_line(out, cap, n, l);
            continue;
        }
        Line m{};
        if (!earlier(now, pos, l.at, l.key) && last_line(mine, mn, l.at, l.key, &m)) put_line(out, cap, n, m);
    }
    // Then the keys mine changed that the file does not have.
    for (std::size_t pos = 0, next = 0; pos < mn; pos = next) {
        const Line l = line_at(mine, mn, pos, &next);
        Line m{};
        if (l.key == 0 || last_line(now, nn, l.at, l.key, &m) || earlier(mine, pos, l.at, l.key) ||
            !changed(t, l.at, l.key))
            continue;
        last_line(mine, mn, l.at, l.key, &m);
        put_line(out, cap, n, m);
    }
    return n;
}

} // namespace setfile
