/*
 * Reads scenario text line by line and turns it into machine set-up and a timeline of timed
 * actions. Modules first register keywords in two fixed tables, one for set-up lines and one for
 * actions; load_text looks each line's keyword up there, runs set-up at once or after the last
 * line, and queues the "at" lines once the whole text has been accepted. The clock's owner then
 * uses next_due and run_next, or run_all, to take actions off the queue in time order. An action
 * may schedule more actions or ask to quit. The tables, queue and quit flag are shared globals
 * with no locking.
 */
#include "host/scenario.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "host/clock.h"
#include "host/host.h"

namespace host::scenario {
namespace {

constexpr std::size_t REG_CAP = 128; // keywords of each kind
constexpr std::size_t QUIT_HOOKS = 8;
// parse_int takes at most this many characters, so no value overflows.
constexpr std::size_t INT_CHARS_MAX = 18;
// Times have nanosecond resolution and reach at most TIME_MAX_S seconds
// (some 31 years), so that a time added to the clock never overflows.
constexpr std::size_t FRACTION_DIGITS_MAX = 9;
constexpr std::int64_t NS_PER_MS = 1000000, NS_PER_S = 1000000000;
// 10^9 s times 10^9 ns is 10^18, about a ninth of what int64 holds; the rest is headroom for the
// clock value it is added to.
constexpr std::int64_t TIME_MAX_S = 1000000000, TIME_MAX_NS = TIME_MAX_S * NS_PER_S;
// A slow disk's wait before each sync, at most a minute: past that a sync
// would hold the program up like a hung disk, which no test asks for.
constexpr std::int64_t DISK_SYNC_MAX_MS = 60000;
// Calendar fields of a clock line.
constexpr int YEAR_MIN = 1, YEAR_MAX = 9999, MONTHS = 12, HOURS = 24, MINUTES = 60, SECONDS = 60;
// Exactly one of fn and staged is set, and load_text tells the two kinds apart by testing staged.
// The keyword pointer is stored, not copied, so the text must live as long as the table; string
// literals do.
struct SetupReg {
    const char* keyword;
    SetupFn fn;          // applied as the line is read
    ActionParser staged; // or applied after the whole file loaded
};
struct ActionReg {
    const char* keyword;
    ActionParser parse;
};
SetupReg g_setup[REG_CAP];
std::size_t g_setup_n = 0;
ActionReg g_action[REG_CAP];
std::size_t g_action_n = 0;

// The timeline in time order (ties in the order of their lines), so that
// taking the next action costs no more than its own share of the run.
using Due = std::pair<std::int64_t, std::uint64_t>; // time, line order
using Timeline = std::map<Due, Action>;
Timeline* g_timeline = nullptr; // built on first use
// Second half of each timeline key. It only grows, even across clear(), so no two entries share a
// key and the map never drops one as a duplicate.
std::uint64_t g_seq = 0;
bool g_quit = false;
void (*g_on_quit[QUIT_HOOKS])() = {};

Timeline& timeline() {
    if (!g_timeline) g_timeline = new Timeline();
    return *g_timeline;
}

Words split(const std::string& line) {
    Words w;
    std::istringstream in(line);
    std::string s;
    while (in >> s)
        w.push_back(s);
    return w;
}

// Splits "A<sep>B<sep>C" into plain decimal numbers (no sign, no spaces,
// nothing after): true when there are min_n..max_n of them.
bool split_fields(const std::string& s, char sep, int* out, int min_n, int max_n) {
    // Each pass cuts one part at the next separator. "23:59" gives two numbers, so the caller's
    // zeroed third slot stays 0 seconds. "23:59:" ends in an empty part and is refused, as is a
    // part beyond max_n, before it could be written past the end of out.
    int n = 0;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = s.find(sep, at);
        std::string part = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::int64_t v;
        // The '-' test also serves as the lower bound for the hour, minute and second, which
        // setup_clock checks only from above. The YEAR_MAX cap keeps the conversion to int exact.
        if (n == max_n || part.empty() || part[0] == '-' || !parse_int(part, &v) || v > YEAR_MAX)
            return false;
        out[n++] = int(v);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n >= min_n;
}

// The month must be 1 to 12 already, as it indexes the table. 2000 and 2024 give February 29 days,
// 1900 gives 28.
int days_in_month(int year, int month) {
    static const int DAYS[MONTHS] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

// Built-in set-up and actions of the machine core.
bool setup_clock(const Words& w, std::string* err) {
    if (w.size() != 3) {
        *err = "expected: clock YYYY-MM-DD HH:MM[:SS]";
        return false;
    }
    clock::Civil c{};
    int date[3] = {}, time[3] = {};
    if (!split_fields(w[1], '-', date, 3, 3) || !split_fields(w[2], ':', time, 2, 3)) {
        *err = "bad date or time in clock line (expected YYYY-MM-DD HH:MM[:SS])";
        return false;
    }
    c = {date[0], date[1], date[2], time[0], time[1], time[2], 0};
    // The order of these tests matters: the month's range is settled before days_in_month uses it
    // as an index.
    if (c.year < YEAR_MIN || c.year > YEAR_MAX || c.month < 1 || c.month > MONTHS || c.day < 1 ||
        c.day > days_in_month(c.year, c.month) || c.hour >= HOURS || c.minute >= MINUTES ||
        c.second >= SECONDS) {
        *err = "no such date or time: " + w[1] + " " + w[2];
        return false;
    }
    clock::set_wall_civil(c);
    return true;
}

bool setup_clock_local(const Words& w, std::string* err) {
    if (!expect_words(w, 2, err)) return false;
    if (w[1] != "on" && w[1] != "off") {
        *err = "expected on or off";
        return false;
    }
    clock::set_local_time(w[1] == "on");
    return true;
}

// The setter runs only after both checks, so a refused line leaves the old value in place.
bool setup_number(const Words& w, std::string* err, void (*set)(std::int64_t)) {
    std::int64_t v;
    if (!expect_words(w, 2, err)) return false;
    if (!parse_int(w[1], &v) || v < 0) {
        *err = "bad number '" + w[1] + "'";
        return false;
    }
    set(v);
    return true;
}

bool setup_uid(const Words& w, std::string* err) {
    return setup_number(w, err, set_machine_uid);
}
bool setup_pid(const Words& w, std::string* err) {
    return setup_number(w, err, set_machine_pid);
}

bool setup_disk_sync(const Words& w, std::string* err) {
    std::int64_t ms;
    if (!expect_words(w, 2, err)) return false;
    if (!parse_int(w[1], &ms) || ms < 0 || ms > DISK_SYNC_MAX_MS) {
        *err = "bad sync time '" + w[1] + "' (0 to " + std::to_string(DISK_SYNC_MAX_MS) + " ms)";
        return false;
    }
    set_disk_sync_ms(long(ms));
    return true;
}

// "screenshot PATH [LABEL...]": the label names it on the tour's sheet.
bool act_screenshot(const Words& w, Action* out, std::string* err) {
    // expect_words is called here only for its message when the path is missing; longer lines skip
    // it, since the label may have any number of words.
    if (w.size() < 2 && !expect_words(w, 2, err)) return false;
    std::string path = w[1], label;
    // The line was split at white space, so the label is joined again with single spaces, however
    // many stood between its words.
    for (std::size_t i = 2; i < w.size(); ++i)
        label += (i > 2 ? " " : "") + w[i];
    *out = [path, label] { host::screenshot(path.c_str(), label.c_str()); };
    return true;
}

bool act_quit(const Words& w, Action* out, std::string* err) {
    if (!expect_words(w, 1, err)) return false;
    *out = [] { quit(); };
    return true;
}

bool act_set_clock(const Words& w, Action* out, std::string* err) {
    Words c = w;
    c[0] = "clock";
    if (c.size() != 3) {
        *err = "expected: set-clock YYYY-MM-DD HH:MM[:SS]";
        return false;
    }
    std::string e;
    // Validate now, apply at the action's time.
    clock::Civil saved = clock::civil_now();
    // A successful check has also set the wall clock, which is why the earlier reading is put back
    // below. A failed one returns before touching the clock, so there is nothing to undo.
    if (!setup_clock(c, err)) return false;
    clock::set_wall_civil(saved);
    *out = [c] {
        // The same words passed the same checks at load, so no message can come out of this second
        // run.
        std::string ignored;
        setup_clock(c, &ignored);
    };
    return true;
}

// Two host modules claiming one keyword is a build mistake: refused loudly.
template <typename Reg> bool refused(const Reg* regs, std::size_t n, const char* kind, const char* keyword) {
    // Each table is searched on its own, so one word may be both a set-up keyword and an action,
    // as "screen" is.
    for (std::size_t i = 0; i < n; ++i)
        if (std::strcmp(regs[i].keyword, keyword) == 0) {
            message("scenario %s keyword '%s' registered twice", kind, keyword);
            return true;
        }
    if (n >= REG_CAP) {
        message("scenario %s keyword '%s': no room for more keywords", kind, keyword);
        return true;
    }
    return false;
}

} // namespace

bool install() {
    // The chain stops at the first refusal; keywords added before it stay registered.
    return add_setup("clock", setup_clock) && add_setup("clock-local", setup_clock_local) &&
           add_setup("uid", setup_uid) && add_setup("pid", setup_pid) &&
           add_setup("disk-sync", setup_disk_sync) && add_action("screenshot", act_screenshot) &&
           add_action("quit", act_quit) && add_action("set-clock", act_set_clock);
}

std::vector<std::string> keywords() {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < g_setup_n; ++i)
        all.emplace_back(g_setup[i].keyword);
    for (std::size_t i = 0; i < g_action_n; ++i)
        all.emplace_back(g_action[i].keyword);
    return all;
}

bool add_setup(const char* keyword, SetupFn fn) {
    if (refused(g_setup, g_setup_n, "set-up", keyword)) return false;
    g_setup[g_setup_n++] = {keyword, fn, nullptr};
    return true;
}

bool add_staged_setup(const char* keyword, ActionParser parse) {
    if (refused(g_setup, g_setup_n, "set-up", keyword)) return false;
    g_setup[g_setup_n++] = {keyword, nullptr, parse};
    return true;
}

bool add_action(const char* keyword, ActionParser parse) {
    if (refused(g_action, g_action_n, "action", keyword)) return false;
    g_action[g_action_n++] = {keyword, parse};
    return true;
}

bool parse_int(const std::string& s, std::int64_t* out) {
    // 18 characters hold at most 999999999999999999, below the int64 limit of about 9.2 * 10^18,
    // so the loop needs no overflow test. A minus sign counts as one of the 18.
    if (s.empty() || s.size() > INT_CHARS_MAX) return false;
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '-') {
        neg = true;
        i = 1;
    }
    // A lone "-" has no digits and is refused.
    if (i >= s.size()) return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = neg ? -v : v;
    return true;
}

bool parse_time_ns(const std::string& s, std::int64_t* out) {
    std::string num;
    std::int64_t unit;
    // "ms" must be tried before "s", since "250ms" ends in 's' too.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, "ms") == 0) {
        num = s.substr(0, s.size() - 2);
        unit = NS_PER_MS;
    } else if (s.size() > 1 && s.back() == 's') {
        num = s.substr(0, s.size() - 1);
        unit = NS_PER_S;
    } else {
        return false;
    }
    std::size_t dot = num.find('.');
    std::int64_t whole, frac = 0, scale = 1;
    // Digits are required before the dot: ".5s" is refused, "0.5s" is accepted. Without a dot,
    // substr takes the whole number.
    if (!parse_int(num.substr(0, dot), &whole) || whole < 0) return false;
    if (dot != std::string::npos) {
        std::string f = num.substr(dot + 1);
        if (f.empty() || f.size() > FRACTION_DIGITS_MAX || !parse_int(f, &frac) || frac < 0) return false;
        for (std::size_t i = 0; i < f.size(); ++i)
            scale *= 10;
    }
    // Checked before multiplying, so that whole * unit cannot overflow.
    if (whole > TIME_MAX_NS / unit) return false;
    // "1.5s" has whole 1, frac 5 and scale 10: 1000000000 + 5 * 1000000000 / 10 = 1500000000 ns.
    // frac has at most nine digits, so its product stays below 10^18. Anything finer than a
    // nanosecond is cut off.
    std::int64_t ns = whole * unit + frac * unit / scale;
    // Catches a fraction on top of the largest whole value, such as "1000000000.5s".
    if (ns > TIME_MAX_NS) return false;
    *out = ns;
    return true;
}

// n counts the keyword too, so "uid 5" is checked with n = 2 and the message speaks of 1 value. w
// must not be empty.
bool expect_words(const Words& w, std::size_t n, std::string* err) {
    if (w.size() == n) return true;
    *err = "'" + w[0] + "' takes " + std::to_string(n - 1) + " value(s)";
    return false;
}

// Ordinary set-up takes effect as its line is read and stays in effect if a later line fails.
// Staged set-up and timed actions wait in local lists, so a failed load adds neither.
bool load_text(const char* name, const std::string& text, std::string* err) {
    std::istringstream in(text);
    std::string line;
    int lineno = 0;
    std::vector<std::pair<std::int64_t, Action>> staged;
    std::vector<Action> staged_setup;
    auto fail = [&](const std::string& why) {
        *err = std::string(name) + ":" + std::to_string(lineno) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineno;
        std::size_t hash = line.find('#');
        // A '#' starts a comment anywhere, even inside a word: "out#1.png" is read as "out".
        if (hash != std::string::npos) line.resize(hash);
        Words w = split(line);
        if (w.empty()) continue;
        std::string why;
        if (w[0] == "at") {
            std::int64_t t;
            if (w.size() < 3) return fail("expected: at TIME ACTION ...");
            if (!parse_time_ns(w[1], &t))
                return fail("bad time '" + w[1] + "' (use 250ms, 2s or 1.5s; at most " +
                            std::to_string(TIME_MAX_S) + "s)");
            // Drops "at" and the time, so that the action's keyword is word 0, as parsers expect.
            Words aw(w.begin() + 2, w.end());
            const ActionReg* reg = nullptr;
            for (std::size_t i = 0; i < g_action_n; ++i)
                if (aw[0] == g_action[i].keyword) reg = &g_action[i];
            if (!reg) return fail("unknown action '" + aw[0] + "'");
            Action act;
            if (!reg->parse(aw, &act, &why)) return fail(why);
            // The due time is fixed here, counted from the moment this line is read, not from the
            // end of the load.
            staged.emplace_back(clock::later_ns(t), std::move(act));
            continue;
        }
        const SetupReg* reg = nullptr;
        for (std::size_t i = 0; i < g_setup_n; ++i)
            if (w[0] == g_setup[i].keyword) reg = &g_setup[i];
        if (!reg) return fail("unknown directive '" + w[0] + "'");
        if (reg->staged) {
            Action act;
            if (!reg->staged(w, &act, &why)) return fail(why);
            staged_setup.push_back(std::move(act));
        } else if (!reg->fn(w, &why)) {
            return fail(why);
        }
    }
    // Reached only when no line failed. A parser may accept a line and leave its action empty,
    // hence the test.
    for (Action& act : staged_setup)
        if (act) act();
    auto& tl = timeline();
    // Lines may stand in any time order: the end hint only speeds up the usual ascending case, and
    // the map still sorts. Numbers are given in line order, so lines due at the same time run as
    // written.
    for (auto& p : staged)
        tl.emplace_hint(tl.end(), Due{p.first, g_seq++}, std::move(p.second));
    return true;
}

bool load_file(const char* path, std::string* err) {
    // A folder opens as a stream that reads nothing: it would pass for an
    // empty scenario.
    struct ::stat st;
    // A path that stat cannot read falls through to the open below, which reports it.
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        *err = std::string(path) + ": " + (S_ISDIR(st.st_mode) ? "a folder" : "not a regular file") +
               ", not a scenario file";
        return false;
    }
    std::ifstream f(path);
    if (!f) {
        *err = std::string(path) + ": cannot open scenario file";
        return false;
    }
    std::stringstream ss;
    // An empty file makes this insertion set the stream's fail state, but ss.str() is still an
    // empty text and loads as an empty scenario.
    ss << f.rdbuf();
    return load_text(path, ss.str(), err);
}

// A negative delay counts as none. The fresh sequence number puts the action behind those already
// due at that same time.
void schedule_ns(std::int64_t delay_ns, Action act) {
    timeline().emplace(Due{clock::later_ns(delay_ns < 0 ? 0 : delay_ns), g_seq++}, std::move(act));
}

bool next_due(std::int64_t* ns) {
    auto& tl = timeline();
    if (tl.empty()) return false;
    *ns = tl.begin()->first.first;
    return true;
}

// Takes the earliest action without looking at the clock; whether it is due is the caller's
// decision.
void run_next() {
    auto& tl = timeline();
    if (tl.empty()) return;
    // Moved out and erased before it runs, because the action may itself schedule others or clear
    // the timeline, which would destroy it in mid-call.
    Action act = std::move(tl.begin()->second);
    tl.erase(tl.begin());
    if (act) act();
}

void run_all() {
    std::int64_t due;
    // Asked afresh each round, since actions can add earlier or later ones. The loop ends on an
    // empty timeline, not on a quit request, so an action that keeps rescheduling itself keeps it
    // going.
    while (next_due(&due)) {
        std::int64_t now = clock::monotonic_ns();
        // A real clock cannot be moved, so there the action runs at once, ahead of its time.
        if (due > now && !clock::is_real())
            clock::advance_ns(due - now); // runs the action on the way
        else
            run_next();
    }
}

std::size_t pending() {
    return timeline().size();
}

// Registered keywords and quit hooks stay, so another scenario can be loaded straight away.
void clear() {
    timeline().clear();
    g_quit = false;
}

bool quit_requested() {
    return g_quit;
}

void quit() {
    // Set before the hooks run, so that a hook asking quit_requested() gets true.
    g_quit = true;
    for (auto fn : g_on_quit)
        if (fn) fn();
}

// Slots fill from the front, so quit() calls the hooks in the order they were registered.
void on_quit(void (*fn)()) {
    for (auto& slot : g_on_quit)
        if (!slot) {
            slot = fn;
            return;
        }
}

} // namespace host::scenario
