#include "sys/setfile.h"

#include <cstring>
#include <initializer_list>

#include "abi/services.h"
#include "runtime/files.h"
#include "runtime/lx.h"
#include "runtime/trace.h"
#include "sys/kernel.h"

namespace setfile {
namespace {

// The saves under way at a choice whose lines of the key a writer keeps.
constexpr int UNDER_WAY = 2;
// A key's line (n bytes).
struct KeyLine {
    char at[TEXT_CAP];
    std::size_t n;
};
// A user's choice of a key's value whose save has not ended: the key's
// line as the file held it at that moment, and as saves then under way
// (chosen before it) put it in.
struct Choice {
    const char* key; // null: no choice
    bool known;      // the file could be read whole then
    bool had;        // it held a line of the key
    KeyLine line;
    KeyLine under_way[UNDER_WAY];
    int under_way_n;
    // Another held the writers' turn at the choice with no save of its own
    // under way yet (a writer stopped right after taking it): a save it
    // then makes, seen while this one is kept from the turn, counts as
    // under way at the choice.
    bool held_unseen;
};
// The keys of one file whose choices a writer keeps at once (the bar's
// edge and pins).
constexpr int CHOICES = 2;

struct Slot {
    const File* file;
    char seen[TEXT_CAP]; // the text last read or written
    std::size_t seen_n;
    long seen_got;         // what the last read answered (or the length written)
    bool seen_any;         // a read or a save was made since the start
    bool written;          // the text seen is the one this process wrote, not read since
    const char* told;      // the reason last said on standard error; null after a save
    bool waiting;          // the last save ended pending
    std::int64_t tried_ms; // when it ended, on the system's clock
    Choice chosen[CHOICES];
};

// A writer reads a file's limit bytes, as its reader does, and the final
// LF past them (which the reader also reads whole) and one more byte, which
// tells a file longer than that.
constexpr std::size_t READ_ROOM = TEXT_CAP + 2;

struct State {
    Slot files[FILES];
    int count;
    char now[READ_ROOM];   // the file at a writer's turn
    char out[TEXT_CAP];    // the new text
    char was[READ_ROOM];   // what the write replaced, or the file its last look found
    char put[TEXT_CAP];    // the text the last write put in the file
    char longer[TEXT_CAP]; // "it is longer than <reader> reads"
    long turn_wait_ms;     // how long a save waits for its turn; 0: TURN_WAIT_MS
    bool ending;           // the last try: a pending save is not told "tried again"
};
// How often a save writes again over another writer's save that came
// between its read and its write: each time another came between again.
constexpr int SAVE_ROUNDS = 4;
State g;

bool valid(int h) {
    return h >= 0 && h < g.count;
}

bool same(const char* a, std::size_t an, const char* b, std::size_t bn) {
    return an == bn && std::memcmp(a, b, an) == 0;
}

// The bytes of a text of n bytes that its reader takes: its limit, the
// final LF past it left out.
std::size_t reader_n(std::size_t n, std::size_t limit) {
    return n < limit ? n : limit;
}

// Whether the text (n bytes, or an error) is what this process last read
// or wrote, as the reader takes it.
bool as_seen(const Slot& s, const char* t, std::size_t n) {
    return same(t, reader_n(n, s.file->limit), s.seen, s.seen_n);
}

// Whether a text of got bytes has settings past what the reader takes:
// past its limit, anything but a final LF.
bool past_reader(const char* t, long got, std::size_t limit) {
    return got > long(limit) + 1 || (got == long(limit) + 1 && t[limit] != '\n');
}

// Whether a new text of n bytes fits the reader: its limit, and a final
// LF past it.
bool fits(const char* t, std::size_t n, std::size_t limit) {
    return n <= limit || (n == limit + 1 && t[limit] == '\n');
}

// The writers of one file take turns by the lock on its folder, which every
// writer of the file can open and which a replace leaves in place (a lock on
// the file itself would stay with the old file). A folder that cannot be
// opened (mode 0333) leaves the writer to go alone; a lock held by another
// past the wait answers E_WOULDBLOCK, and the writer does not go.
long lock_folder(const char* path) {
    char dir[files::PATH_BYTES];
    files::folder_of(path, std::strlen(path), dir);
    return lx::lock(dir, g.turn_wait_ms > 0 ? g.turn_wait_ms : TURN_WAIT_MS);
}

void put(char* out, std::size_t cap, std::size_t& n, const char* s, std::size_t sn) {
    if (n <= cap && sn <= cap - n) std::memcpy(out + n, s, sn);
    n += sn;
}

// Why the text a rewrite starts from cannot be had whole, or null (into
// g.now, n bytes); *kept gets the reason's short word.
const char* read_now(const File& f, std::size_t* n, bool* missing, const char** kept) {
    *n = 0;
    *missing = false;
    g.now[0] = 0;
    // The reader's limit bytes and the final LF past them, which it reads
    // too: a text that ends there is whole, and a writer that left that LF
    // out would find its own write never holding its change.
    long got = files::open_regular(f.path);
    if (!lx::is_error(got)) {
        const long fd = got;
        got = files::read_fd(int(fd), g.now, f.limit + 2);
        lx::close(int(fd));
    }
    const bool more = past_reader(g.now, got, f.limit);
    if (got == lx::E_NOENT) {
        // Opening answers "missing" for a folder or a pipe as well.
        lx::Stat st{};
        if (lx::stat(f.path, &st) == lx::E_NOENT) {
            *missing = true;
            return nullptr;
        }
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
    s.written = false;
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
        g.files[h].written = false;
        g.files[h].told = nullptr;
        g.files[h].waiting = false;
        for (Choice& c : g.files[h].chosen)
            c.key = nullptr;
    }
}

const char* seen(int h, std::size_t* n) {
    *n = valid(h) ? g.files[h].seen_n : 0;
    return valid(h) ? g.files[h].seen : "";
}

bool note_read(int h, const char* text, std::size_t n) {
    if (!valid(h)) return false;
    Slot& s = g.files[h];
    if (n > s.file->limit) n = s.file->limit;
    const bool same = s.seen_any && !s.written && n == s.seen_n && std::memcmp(text, s.seen, n) == 0;
    std::memcpy(s.seen, text, n);
    s.seen[n] = 0;
    s.seen_n = n;
    s.seen_got = long(n);
    s.seen_any = true;
    s.written = false;
    return same;
}

bool written_since_read(int h) {
    return valid(h) && g.files[h].written;
}

namespace {

// Answers of write_over besides the replace's errors.
constexpr long NOT_HELD = -4101, NO_FIT = -4102;

// Writes the new text (g.out, out_n bytes, made from the file's text g.now,
// n bytes) over the file until the file holds the writer's change: after
// each write the file is read again and the change made into what it holds;
// a text that make leaves as it is holds it. Where the replace shows that
// another writer's save came between the text this one was made from and
// its write, the change is made into that writer's text and written again,
// so that a save told written stays. 0 (the file's text is in g.now, n
// bytes), NOT_HELD when other writers kept changing it, NO_FIT, or the
// replace's error.
long write_over(Slot& s, Make make, void* ctx, std::size_t& n, bool missing, std::size_t out_n) {
    const File& f = *s.file;
    const std::int64_t began = lx::machine_ms();
    files::Replaced was{g.was, f.limit + 2, 0, false};
    const char* expect = g.now; // the text the next write is to replace
    std::size_t expect_n = n;
    for (int round = 0;; ++round) {
        // The replace looks at the file once more right before its new
        // text goes in, and writes nothing where another writer's save
        // came since: without the exchange rename, that save would be
        // replaced unseen.
        was.expect = missing ? nullptr : expect;
        was.expect_n = expect_n;
        was.expect_none = missing;
        const long r = files::replace(f.path, g.out, out_n, &was);
        if (r != 0 && r != files::E_CHANGED) return r;
        // What the write replaced (or, where it wrote nothing, what its
        // look found) was the text expected, or no file where none was;
        // one that cannot be read whole (or a file system that trades no
        // names) is not merged into: the file is read below instead.
        const bool none = was.n == lx::E_NOENT && missing;
        const bool whole = !lx::is_error(was.n) && !was.more && !past_reader(g.was, was.n, f.limit);
        if (r == files::E_CHANGED && (was.n == lx::E_NOENT || whole)) {
            // Nothing was written: the change is made into the text found.
            missing = was.n == lx::E_NOENT;
            n = missing ? 0 : std::size_t(was.n);
            std::memcpy(g.now, g.was, n);
            g.now[n] = 0;
            expect = g.now;
            expect_n = n;
        } else if (r == 0 && !none && whole && !same(g.was, std::size_t(was.n), expect, expect_n)) {
            // Another writer's text, put aside by this write: this
            // writer's change is made into it, to replace what it put.
            std::memcpy(g.put, g.out, out_n);
            expect = g.put;
            expect_n = out_n;
            n = std::size_t(was.n);
            std::memcpy(g.now, g.was, n);
            g.now[n] = 0;
            missing = false; // a file another writer made meanwhile
        } else {
            // The file as it is now.
            const char* no_word = nullptr;
            if (read_now(f, &n, &missing, &no_word)) return NOT_HELD;
            expect = g.now;
            expect_n = n;
        }
        const Now now{g.now, n, as_seen(s, g.now, n), missing, int(&s - g.files)};
        out_n = make(now, g.out, f.limit + 1, ctx);
        if (!fits(g.out, out_n, f.limit)) return NO_FIT;
        if (expect == g.now && !missing && same(g.out, out_n, g.now, n))
            return 0; // the file holds the change
        // Every text made is written, but for the last round's: other
        // writers that keep changing the file leave this save pending.
        if (round + 1 == SAVE_ROUNDS || lx::machine_ms() - began > ROUNDS_MS) return NOT_HELD;
    }
}

} // namespace

const char* const PENDING = "other writers kept changing it, it is tried again";
const char* const BUSY = "another program holds the writers' turn, it is tried again";

bool pending(const char* why) {
    return why == PENDING || why == BUSY;
}

namespace {
// The system's clock, as the program's turns keep their pace by it.
std::int64_t clock_ms() {
    const std::int64_t ticks = sys::sys_clock_ticks();
    return ticks < 0 ? 0 : ticks * kabi::clock::TICK_MS;
}
} // namespace

bool retry_due(int h) {
    if (!valid(h) || !g.files[h].waiting) return false;
    const std::int64_t since = clock_ms() - g.files[h].tried_ms;
    return since >= RETRY_MS || since < 0;
}

namespace {
// A save under way's line of a choice's key, noted (choose).
void note_under_way(const char* text, long n, void* ctx);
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
    bool missing = false;
    const char* why = folder == lx::E_WOULDBLOCK ? BUSY : read_now(f, &n, &missing, kept);
    if (!why) {
        const Now now{g.now, n, as_seen(s, g.now, n), missing, h};
        // The reader reads limit bytes; a final LF past them is read too.
        const std::size_t out_n = make(now, g.out, f.limit + 1, ctx);
        if (!fits(g.out, out_n, f.limit)) why = "the settings do not fit";
        // A file that holds the change already is left as it is.
        else if (missing || !same(g.out, out_n, g.now, n))
            if (const long r = write_over(s, make, ctx, n, missing, out_n); r != 0)
                why = r == NOT_HELD ? PENDING : r == NO_FIT ? "the settings do not fit" : files::reason(r);
    }
    lx::unlock(folder);
    // While the holder at a choice keeps this save from its turn, the save
    // it makes then is looked for; once the turn was had, that hold is over.
    for (Choice& c : s.chosen)
        if (c.key && c.held_unseen && why == BUSY)
            files::saves_under_way(f.path, g.was, f.limit + 1, note_under_way, &c);
        else
            c.held_unseen = false;
    s.waiting = pending(why);
    s.tried_ms = clock_ms();
    // The choices saved end here, taken in or refused.
    if (!s.waiting)
        for (Choice& c : s.chosen)
            c.key = nullptr;
    if (why) {
        // The last try names what is lost once it is over.
        if (!(g.ending && s.waiting)) files::tell_unsaved(&s.told, f.who, f.path, why);
        return why;
    }
    s.told = nullptr;
    // The text seen is the one the reader takes: a final LF past its
    // limit is not part of it.
    n = reader_n(n, f.limit);
    std::memcpy(s.seen, g.now, n);
    s.seen_n = n;
    s.seen_got = long(n);
    s.seen_any = true;
    s.written = true;
    s.seen[n] = 0;
    return nullptr;
}

namespace {

// The file's text now with every key whose line is_mine picks as mine has
// it: mine's last line in the place of the file's first, the file's other
// lines of it gone, one the file lacks added at the end, one mine lacks
// dropped. Every other line as now has it.
template <class IsMine>
std::size_t take_keys(const char* mine, std::size_t mn, const char* now, std::size_t nn, char* out,
                      std::size_t cap, IsMine is_mine) {
    std::size_t n = 0;
    for (std::size_t pos = 0, next = 0; pos < nn; pos = next) {
        const Line l = line_at(now, nn, pos, &next);
        if (l.key == 0 || !is_mine(l.at, l.key)) {
            put_line(out, cap, n, l);
            continue;
        }
        Line m{};
        if (!earlier(now, pos, l.at, l.key) && last_line(mine, mn, l.at, l.key, &m)) {
            // In the file line's place, with its line end: a CR of mine's
            // before the file's next line could join a LF there into one end.
            put(out, cap, n, m.at, m.n);
            if (l.ends > 0)
                put(out, cap, n, l.at + l.n, l.ends);
            else
                put(out, cap, n, "\n", 1);
        }
    }
    // Then the keys of mine that the file does not have, each ending in a LF.
    for (std::size_t pos = 0, next = 0; pos < mn; pos = next) {
        const Line l = line_at(mine, mn, pos, &next);
        Line m{};
        if (l.key == 0 || last_line(now, nn, l.at, l.key, &m) || earlier(mine, pos, l.at, l.key) ||
            !is_mine(l.at, l.key))
            continue;
        last_line(mine, mn, l.at, l.key, &m);
        put(out, cap, n, m.at, m.n);
        put(out, cap, n, "\n", 1);
    }
    return n;
}

} // namespace

std::size_t merge(const char* base, std::size_t bn, const char* mine, std::size_t mn, const char* now,
                  std::size_t nn, char* out, std::size_t cap) {
    const Texts t{base, mine, now, bn, mn, nn};
    return take_keys(mine, mn, now, nn, out, cap,
                     [&t](const char* key, std::size_t kn) { return changed(t, key, kn); });
}

std::size_t set_keys(const char* const* keys, std::size_t count, const char* mine, std::size_t mn,
                     const char* now, std::size_t nn, char* out, std::size_t cap) {
    return take_keys(mine, mn, now, nn, out, cap, [keys, count](const char* key, std::size_t kn) {
        for (std::size_t i = 0; i < count; ++i)
            if (std::strlen(keys[i]) == kn && std::memcmp(keys[i], key, kn) == 0) return true;
        return false;
    });
}

namespace {

void note_under_way(const char* text, long n, void* ctx) {
    Choice& c = *static_cast<Choice*>(ctx);
    Line l{};
    if (c.under_way_n == UNDER_WAY || !last_line(text, std::size_t(n), c.key, std::strlen(c.key), &l)) return;
    KeyLine& k = c.under_way[c.under_way_n++];
    std::memcpy(k.at, l.at, l.n);
    k.n = l.n;
}

bool same_line(const Line& l, const KeyLine& k) {
    return same(l.at, l.n, k.at, k.n);
}

} // namespace

void choose(int h, const char* key) {
    if (!valid(h)) return;
    Slot& s = g.files[h];
    Choice* c = nullptr;
    for (Choice& k : s.chosen)
        if (k.key && std::strcmp(k.key, key) == 0) c = &k;
    for (Choice& k : s.chosen)
        if (!c && !k.key) c = &k;
    if (!c) return; // more keys than a writer keeps: the user's choice goes in
    std::size_t n = 0;
    bool missing = false;
    const char* no_word = nullptr;
    c->key = key;
    c->known = !read_now(*s.file, &n, &missing, &no_word);
    Line l{};
    c->had = c->known && last_line(g.now, n, key, std::strlen(key), &l);
    c->line.n = c->had ? l.n : 0;
    if (c->had) std::memcpy(c->line.at, l.at, l.n);
    // Another writer's save under way (a slow disk's syncs) lands after
    // this moment with a choice made before it.
    c->under_way_n = 0;
    files::saves_under_way(s.file->path, g.was, s.file->limit + 1, note_under_way, c);
    c->held_unseen = false;
    if (c->under_way_n == 0) {
        char dir[files::PATH_BYTES];
        files::folder_of(s.file->path, std::strlen(s.file->path), dir);
        const long turn = lx::lock(dir, 0);
        c->held_unseen = turn == lx::E_WOULDBLOCK;
        lx::unlock(turn);
    }
}

bool chosen_later(const Now& now, const char* key) {
    if (!valid(now.file)) return false;
    for (const Choice& c : g.files[now.file].chosen) {
        if (!c.key || std::strcmp(c.key, key) != 0) continue;
        if (!c.known) return false;
        Line l{};
        const bool has = last_line(now.text, now.n, key, std::strlen(key), &l);
        if (has == c.had && (!has || same_line(l, c.line))) return false;
        for (int i = 0; has && i < c.under_way_n; ++i)
            if (same_line(l, c.under_way[i])) return false;
        return true;
    }
    return false;
}

const char* last_try(int h, Make make, void* ctx, const char* keys) {
    if (!valid(h)) return "the write failed";
    const std::int64_t until = lx::machine_ms() + LAST_TRY_MS;
    g.ending = true;
    const char* why = nullptr;
    for (;;) {
        const std::int64_t left = until - lx::machine_ms();
        g.turn_wait_ms = left > TURN_WAIT_MS ? long(left) : TURN_WAIT_MS;
        why = save(h, make, ctx);
        if (!pending(why) || lx::machine_ms() >= until) break;
    }
    g.turn_wait_ms = 0;
    g.ending = false;
    if (pending(why)) {
        const File& f = *g.files[h].file;
        trace::Line(f.who)
            .put(f.path)
            .put(": ")
            .put(keys)
            .put(" not saved, ")
            .put(why == BUSY ? "another program held the writers' turn to the end"
                             : "other writers kept changing it to the end")
            .emit_error();
    }
    return why;
}

} // namespace setfile
