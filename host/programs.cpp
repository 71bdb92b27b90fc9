/*
 * Plays the part of the system that starts programs, without running any: a start call reads the
 * path and arguments from the caller's memory, gives out a process id, records the start and may
 * open a window standing for the program. Scenario lines decide which paths show windows and which
 * starts fail. The same state also answers queries for process names, policies and flags, and
 * collects accessibility trees sent in pieces between a begin and an end call. All of it sits in
 * globals that reset() puts back to their first values.
 */
#include "host/programs.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "abi/a11y.h"
#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "host/gateway.h"
#include "host/host.h"
#include "host/scenario.h"
#include "host/servicelog.h"
#include "host/wserver.h"

namespace host::programs {
namespace {

// Started programs get process ids from here up.
constexpr long FIRST_PID = 1000;
// A started program's path and arguments are read up to this many bytes,
// and at most MAX_ARGS arguments.
constexpr std::size_t TEXT_MAX = 4096;
constexpr std::uint64_t MAX_ARGS = 64;
constexpr std::size_t PATH_CAP = 4096;

constexpr int CASCADE = 24; // each further window this much lower and right
constexpr int CASCADE_STEPS = 8;
constexpr std::int64_t NTH_START_MAX = 1000000;
// Started apps: "/apps/" NAME ".apb/start".
constexpr const char* APPS_PREFIX = "/apps/";
constexpr const char* APPS_SUFFIX = ".apb/start";

std::vector<Start>* g_starts = nullptr;
bool g_ex_missing = false;
long g_next_pid = FIRST_PID;
// The initial -1 lets every start through, as the call count never equals it.
int g_fail_nth = -1; // 0 every start fails, N the N-th
int g_start_calls = 0;
int g_windows_opened = 0;

// Allocated once and never freed, so the list exists whenever it is first asked for and outlives
// static destructors. It begins with the launcher, which therefore has a window without any
// scenario line.
std::vector<Program>& fakes() {
    static std::vector<Program>* v = new std::vector<Program>{default_launcher()};
    return *v;
}

std::vector<Start>& list() {
    if (!g_starts) g_starts = new std::vector<Start>();
    return *g_starts;
}

// The caller's texts are read with a bound: they are the program's memory,
// but the kernel trusts no length it was not given.
std::string read_text(std::uint64_t addr) {
    const char* p = reinterpret_cast<const char*>(addr);
    if (!p) return {};
    // strnlen() stops at the first zero byte or after TEXT_MAX bytes, so a longer text is cut
    // short, not refused.
    return std::string(p, strnlen(p, TEXT_MAX));
}

// The program's texts go to the log with control bytes (and the escape
// character itself) as \xNN, as in the trace lines: an argument holding a
// newline cannot forge a line of its own.
void put_outside(FILE* f, const std::string& text) {
    static const char HEX[] = "0123456789abcdef";
    // The bytes must be unsigned: as signed chars, UTF-8 bytes would be negative, count as below
    // 0x20 and be escaped. A newline comes out as \x0a.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == '\\')
            std::fprintf(f, "\\x%c%c", HEX[c >> 4], HEX[c & 15]);
        else
            std::fputc(c, f);
}

const char* log_file() {
    const char* file = std::getenv("TASKBAR_HOST_LOG");
    return file && *file ? file : nullptr;
}

// Reached only by starts that got a process id; refused ones appear just in the service log. A log
// that cannot be opened is skipped and does not fail the start.
void log_start(const Start& s) {
    const char* file = log_file();
    if (!file) return;
    FILE* f = std::fopen(file, "a");
    if (!f) return;
    std::fprintf(f, "start pid=%ld path=", s.pid);
    put_outside(f, s.path);
    for (const auto& a : s.args) {
        std::fputs(" arg=", f);
        put_outside(f, a);
    }
    std::fprintf(f, " flags=0x%llx\n", static_cast<unsigned long long>(s.flags));
    std::fclose(f);
}

// The app name of a started app's start file, empty when the path is none
// or the name is not a plain name that fits the window list's field.
std::string app_of_start_path(const std::string& path) {
    std::string_view p(path), pre(APPS_PREFIX), suf(APPS_SUFFIX);
    // The length must exceed prefix plus suffix, which leaves at least one character for the name
    // and keeps the subtraction below from wrapping. "/apps/clock.apb/start" has 21 characters,
    // less 6 and 10, which leaves the 5 of "clock".
    if (p.size() <= pre.size() + suf.size() || p.substr(0, pre.size()) != pre ||
        p.substr(p.size() - suf.size()) != suf)
        return {};
    std::string name(p.substr(pre.size(), p.size() - pre.size() - suf.size()));
    // A slash is not allowed in a name, so "/apps/a/b.apb/start" is not taken for an app.
    if (!plain_app_name(name)) return {};
    char real[PATH_CAP];
    // The program names paths of the simulated system, so the path is translated before the host
    // is asked whether the file exists.
    if (!host::system_path(path.c_str(), real, sizeof real) || access(real, F_OK) != 0) return {};
    return name;
}

// A started program that shows a window: the scenario's fake programs, the
// launcher, and the apps whose start file the root holds.
void open_program_window(const std::string& path) {
    Program prog;
    bool found = false;
    // Scenario programs are looked up first, so one that names an app's start file overrides the
    // app's usual window.
    for (const Program& f : fakes())
        if (f.path == path) {
            prog = f;
            found = true;
        }
    if (!found) {
        prog.app = app_of_start_path(path);
        if (prog.app.empty()) return;
        prog.title = prog.app;
        // After 3 opened windows the next is shifted by 72 in both directions; after 8 the shift
        // is back to 0. Scenario windows count too, though they keep their own position.
        int step = (g_windows_opened % CASCADE_STEPS) * CASCADE;
        prog.x = WINDOW_X + step;
        prog.y = WINDOW_Y + step;
    }
    // A path declared as "none" still starts and gets its process id; it just shows nothing.
    if (!prog.window) return;
    wserver::Other o;
    o.app = prog.app;
    o.title = prog.title;
    o.x = prog.x;
    o.y = prog.y;
    o.w = prog.w;
    o.h = prog.h;
    o.focus = true;
    if (wserver::open_other(o)) ++g_windows_opened;
}

// Reads the start's path and arguments into s as far as they can be read,
// then starts it: the process id or the error.
std::int64_t start(std::uint64_t call, const std::uint64_t a[6], Start* s) {
    using kabi::process::COUNT_MASK;
    if (!a[0]) return kabi::E_FAULT;
    s->call = call;
    s->path = read_text(a[0]);
    // The extended call packs two things into a[2]: the argument count in the bits of COUNT_MASK
    // and the flags in the rest. The plain call uses the whole word as the count and has no flags.
    std::uint64_t count = call == kabi::SYS_SPAWN_EX ? (a[2] & COUNT_MASK) : a[2];
    s->flags = call == kabi::SYS_SPAWN_EX ? (a[2] & ~COUNT_MASK) : 0;
    // The path is already in s by now, so record() can log it for a refused start. The count is
    // checked before the argument array is touched.
    if (count > MAX_ARGS) return kabi::E_INVAL;
    if (count && !a[1]) return kabi::E_FAULT;
    const std::uint64_t* argv = reinterpret_cast<const std::uint64_t*>(a[1]);
    for (std::uint64_t i = 0; i < count; ++i)
        s->args.push_back(read_text(argv[i]));
    // Counted only once the arguments have passed the checks, so a malformed call does not use up
    // a turn of "spawn-fails N". With N = 2 the first valid start works, the second gives E_IO and
    // the third works again.
    ++g_start_calls;
    if (g_fail_nth == 0 || g_fail_nth == g_start_calls) return kabi::E_IO;
    // Failed starts take no id, so successful ones are numbered without gaps from FIRST_PID.
    s->pid = g_next_pid++;
    log_start(*s);
    list().push_back(*s);
    open_program_window(s->path);
    return s->pid;
}

// Every start, refused ones too, goes to the service log.
std::int64_t record(std::uint64_t call, const std::uint64_t a[6]) {
    // start() fills this in step by step, so after a failure the log line shows as much as was
    // read by then.
    Start s{};
    std::int64_t r = start(call, a, &s);
    std::string text = "start path=" + servicelog::quoted(s.path.data(), s.path.size());
    for (const std::string& arg : s.args)
        text += " arg=" + servicelog::quoted(arg.data(), arg.size());
    servicelog::line(text + servicelog::fmt(" flags=0x%llx", static_cast<unsigned long long>(s.flags)), r);
    return r;
}

std::int64_t spawn(const std::uint64_t a[6]) {
    return record(kabi::SYS_SPAWN, a);
}
std::int64_t spawn_ex(const std::uint64_t a[6]) {
    // Answers as a system without this call would: nothing is read, logged or counted towards
    // "spawn-fails".
    if (g_ex_missing) return kabi::E_NOSYS;
    return record(kabi::SYS_SPAWN_EX, a);
}

// State that is not about starts, kept in one struct so that reset() can clear it by assigning a
// fresh one. a11y_building is the tree being received, a11y_last the last complete one.
struct Extra {
    std::vector<std::pair<long, std::string>> names;
    std::int64_t policy[KEYS] = {};
    std::int64_t flags[KEYS] = {};
    bool a11y_open = false;
    std::vector<std::uint8_t> a11y_building, a11y_last;
    std::size_t a11y_done = 0;
};

Extra& extra() {
    static Extra* e = new Extra();
    return *e;
}

// A name is read in two halves, each packed into an integer with its first character in the lowest
// byte: "sh" gives 0x6873 as the low field. Unused bytes stay 0, so a short name has a high field
// of 0, while an unknown process gives E_SRCH.
std::int64_t process_info(const std::uint64_t a[6]) {
    using namespace kabi::process;
    if (a[1] != NAME_LOW && a[1] != NAME_HIGH) return kabi::E_INVAL;
    for (const auto& [pid, name] : extra().names) {
        if (std::uint64_t(pid) != a[0]) continue;
        std::uint64_t v = 0;
        std::size_t from = a[1] == NAME_LOW ? 0 : NAME_BYTES_PER_FIELD;
        for (std::size_t i = 0; i < NAME_BYTES_PER_FIELD && from + i < name.size(); ++i)
            v |= std::uint64_t(static_cast<unsigned char>(name[from + i])) << (8 * i);
        return std::int64_t(v);
    }
    return kabi::E_SRCH;
}

std::int64_t policy_query(const std::uint64_t a[6]) {
    return a[0] < KEYS ? extra().policy[a[0]] : kabi::E_INVAL;
}
std::int64_t flag_query(const std::uint64_t a[6]) {
    return a[0] < KEYS ? extra().flags[a[0]] : kabi::E_INVAL;
}

// A tree arrives as a begin call, any number of chunks and an end call. With a null pointer, a[1]
// tells begin from end; with a real one it is the number of nodes in the chunk, which is also the
// result.
std::int64_t a11y_publish(const std::uint64_t a[6]) {
    Extra& e = extra();
    if (a[0] == 0 && a[1] == kabi::A11Y_BEGIN && a[2] == 0) {
        e.a11y_open = true;
        // A begin while a tree is still open drops what was collected and starts over, leaving the
        // last complete tree as it was.
        e.a11y_building.clear();
        return 0;
    }
    if (a[0] == 0 && a[1] == kabi::A11Y_END && a[2] == 0) {
        if (!e.a11y_open) return kabi::E_INVAL;
        e.a11y_open = false;
        // The finished tree is put in place in one step, so a11y_tree() never shows a
        // half-received one. The swap also hands the old buffer back for reuse.
        e.a11y_last.swap(e.a11y_building);
        e.a11y_building.clear();
        ++e.a11y_done;
        return 0;
    }
    if (!e.a11y_open || a[0] == 0 || a[1] == 0 || a[1] > A11Y_CHUNK) return kabi::E_INVAL;
    std::size_t bytes = std::size_t(a[1]) * A11Y_NODE;
    // A chunk that would pass the limit is refused whole. The tree stays open with its earlier
    // chunks, and an end call would still publish those.
    if (e.a11y_building.size() + bytes > A11Y_MAX_NODES * A11Y_NODE) return kabi::E_INVAL;
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(a[0]);
    e.a11y_building.insert(e.a11y_building.end(), p, p + bytes);
    return std::int64_t(a[1]);
}

bool key_value(const scenario::Words& w, std::uint64_t* key, std::int64_t* value, std::string* err) {
    std::int64_t k;
    if (!scenario::expect_words(w, 3, err)) return false;
    // The sign is tested before the conversion to unsigned, and the key must lie below KEYS
    // because it indexes the arrays directly.
    if (!scenario::parse_int(w[1], &k) || k < 0 || std::uint64_t(k) >= KEYS ||
        !scenario::parse_int(w[2], value)) {
        *err = "expected: " + w[0] + " KEY VALUE (key 0 to 63)";
        return false;
    }
    *key = std::uint64_t(k);
    return true;
}

bool setup_policy(const scenario::Words& w, std::string* err) {
    std::uint64_t k;
    std::int64_t v;
    if (!key_value(w, &k, &v, err)) return false;
    set_policy(k, v);
    return true;
}

bool setup_flag(const scenario::Words& w, std::string* err) {
    std::uint64_t k;
    std::int64_t v;
    if (!key_value(w, &k, &v, err)) return false;
    set_flag(k, v);
    return true;
}

// Flags can change on the timeline as well as at set-up. The line is checked when parsed, and the
// value is set when the action runs.
bool act_flag(const scenario::Words& w, scenario::Action* out, std::string* err) {
    std::uint64_t k;
    std::int64_t v;
    if (!key_value(w, &k, &v, err)) return false;
    *out = [k, v] { set_flag(k, v); };
    return true;
}

bool setup_process(const scenario::Words& w, std::string* err) {
    std::int64_t pid;
    if (!scenario::expect_words(w, 3, err)) return false;
    if (!scenario::parse_int(w[1], &pid) || pid <= 0) {
        *err = "expected: process PID NAME";
        return false;
    }
    set_process_name(long(pid), w[2]);
    return true;
}

bool setup_spawn_ex(const scenario::Words& w, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    if (w[1] != "missing" && w[1] != "present") {
        *err = "expected: spawn-ex missing | present";
        return false;
    }
    g_ex_missing = w[1] == "missing";
    return true;
}

// "spawn-fails [N]": every program start fails, or only the N-th.
bool setup_spawn_fails(const scenario::Words& w, std::string* err) {
    // Without a number n stays 0, which set_spawn_fails() takes as every start; a written 0 is
    // refused.
    std::int64_t n = 0;
    if (w.size() > 2 || (w.size() == 2 && (!scenario::parse_int(w[1], &n) || n < 1 || n > NTH_START_MAX))) {
        *err = "expected: spawn-fails [N]";
        return false;
    }
    set_spawn_fails(int(n));
    return true;
}

// "program PATH APP [X Y W H] [TITLE...]" or "program PATH none".
bool setup_program(const scenario::Words& w, std::string* err) {
    constexpr std::size_t RECT_AT = 3, RECT_END = 7;
    constexpr std::int64_t COORD_MAX = 32767;
    if (w.size() < 3 || w[1].empty() || w[1][0] != '/') {
        *err = "expected: program PATH APP [X Y W H] [TITLE...] | program PATH none";
        return false;
    }
    Program p;
    p.path = w[1];
    if (w[2] == "none") {
        if (w.size() != 3) {
            *err = "program PATH none takes no more words";
            return false;
        }
        p.window = false;
    } else {
        // A lone "-" stands for an empty app name, as a scenario word cannot easily be empty.
        p.app = w[2] == "-" ? "" : w[2];
        p.title = p.app;
        std::size_t i = RECT_AT;
        // Four numbers count as a rectangle only if all are in range and width and height are at
        // least 1; otherwise these words belong to the title. "program /bin/x app 10 20 300 200 My
        // App" places the window and titles it "My App", while "program /bin/x app Big Red" keeps
        // the default place and is titled "Big Red".
        if (w.size() >= RECT_END) {
            std::int64_t v[4];
            bool ok = true;
            for (std::size_t k = 0; k < 4; ++k)
                ok = ok && scenario::parse_int(w[RECT_AT + k], &v[k]) && v[k] >= -COORD_MAX &&
                     v[k] <= COORD_MAX;
            if (ok && v[2] >= 1 && v[3] >= 1) {
                p.x = int(v[0]), p.y = int(v[1]), p.w = int(v[2]), p.h = int(v[3]);
                i = RECT_END;
            }
        }
        // The app name stays as the title unless words are left over.
        if (i < w.size()) p.title.clear();
        for (; i < w.size(); ++i)
            p.title += (p.title.empty() ? "" : " ") + w[i];
    }
    set_program(p);
    return true;
}

} // namespace

bool plain_app_name(const std::string& name) {
    // Refusing a leading dot rules out "." and ".." as well as hidden names.
    if (name.empty() || name.size() > APP_NAME_MAX || name[0] == '.') return false;
    // The cast is needed because isalnum() is undefined for negative values, which bytes above
    // 0x7f can be as plain chars.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

Program default_launcher() {
    Program p;
    p.path = "/bin/launcher";
    p.app = "launcher";
    p.title = "Launcher";
    return p;
}

// At most one entry exists per path, the latest winning. This is how a scenario can change the
// launcher's window or turn it off.
void set_program(const Program& p) {
    for (Program& f : fakes())
        if (f.path == p.path) {
            f = p;
            return;
        }
    fakes().push_back(p);
}

void set_spawn_fails(int nth) {
    g_fail_nth = nth;
    // The count restarts, so N is counted from this call and not from the start of the run.
    g_start_calls = 0;
}

// Empties the log from an earlier run or creates it; log_start() only appends, so call this before
// the first start.
void start_log() {
    const char* file = log_file();
    if (!file) return;
    if (FILE* f = std::fopen(file, "w")) std::fclose(f);
}

bool install() {
    return gateway::add(kabi::SYS_SPAWN, spawn) && gateway::add(kabi::SYS_SPAWN_EX, spawn_ex) &&
           gateway::add(kabi::SYS_PROCESS_INFO, process_info) &&
           gateway::add(kabi::SYS_POLICY_QUERY, policy_query) &&
           gateway::add(kabi::SYS_FLAG_QUERY, flag_query) &&
           gateway::add(kabi::SYS_A11Y_PUBLISH, a11y_publish) &&
           scenario::add_setup("policy", setup_policy) && scenario::add_setup("flag", setup_flag) &&
           scenario::add_action("flag", act_flag) && scenario::add_setup("process", setup_process) &&
           scenario::add_setup("spawn-ex", setup_spawn_ex) &&
           scenario::add_setup("spawn-fails", setup_spawn_fails) &&
           scenario::add_setup("program", setup_program);
}

const std::vector<Start>& starts() {
    return list();
}
// Forgets the recorded starts but not the id counter, so later programs continue the numbering;
// reset() restarts that too.
void clear() {
    list().clear();
}
void set_spawn_ex_missing(bool missing) {
    g_ex_missing = missing;
}

// A process id has one name: naming it again replaces the old one, so process_info() can stop at
// its first match.
void set_process_name(long pid, const std::string& name) {
    for (auto& [p, n] : extra().names)
        if (p == pid) {
            n = name;
            return;
        }
    extra().names.emplace_back(pid, name);
}
void reset() {
    clear();
    g_ex_missing = false;
    g_next_pid = FIRST_PID;
    g_fail_nth = -1;
    g_start_calls = 0;
    g_windows_opened = 0;
    fakes() = {default_launcher()};
    extra() = Extra{};
}

void clear_processes() {
    extra().names.clear();
}
// Keys out of range are ignored without a word here; scenario lines have been checked by
// key_value() before.
void set_policy(std::uint64_t key, std::int64_t value) {
    if (key < KEYS) extra().policy[key] = value;
}
void set_flag(std::uint64_t key, std::int64_t value) {
    if (key < KEYS) extra().flags[key] = value;
}
const std::vector<std::uint8_t>& a11y_tree() {
    return extra().a11y_last;
}
// Rises with each completed tree, so a caller can tell that a new one came even when its bytes
// equal the last.
std::size_t a11y_trees() {
    return extra().a11y_done;
}

} // namespace host::programs
