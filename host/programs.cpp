#include "host/programs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi/a11y.h"
#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "host/gateway.h"
#include "host/scenario.h"

namespace host::programs {
namespace {

// Started programs get process ids from here up.
constexpr long FIRST_PID = 1000;
// A started program's path and arguments are read up to this many bytes,
// and at most MAX_ARGS arguments.
constexpr std::size_t TEXT_MAX = 4096;
constexpr std::uint64_t MAX_ARGS = 64;

std::vector<Start>* g_starts = nullptr;
bool g_ex_missing = false;
long g_next_pid = FIRST_PID;

std::vector<Start>& list() {
    if (!g_starts) g_starts = new std::vector<Start>();
    return *g_starts;
}

// The caller's texts are read with a bound: they are the program's memory,
// but the kernel trusts no length it was not given.
std::string read_text(std::uint64_t addr) {
    const char* p = reinterpret_cast<const char*>(addr);
    if (!p) return {};
    return std::string(p, strnlen(p, TEXT_MAX));
}

// The program's texts go to the log with control bytes (and the escape
// character itself) as \xNN, as in the trace lines: an argument holding a
// newline cannot forge a line of its own.
void put_outside(FILE* f, const std::string& text) {
    static const char HEX[] = "0123456789abcdef";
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

std::int64_t record(std::uint64_t call, const std::uint64_t a[6]) {
    using kabi::process::COUNT_MASK;
    if (!a[0]) return kabi::E_FAULT;
    Start s;
    s.call = call;
    s.path = read_text(a[0]);
    std::uint64_t count = call == kabi::SYS_SPAWN_EX ? (a[2] & COUNT_MASK) : a[2];
    s.flags = call == kabi::SYS_SPAWN_EX ? (a[2] & ~COUNT_MASK) : 0;
    if (count > MAX_ARGS) return kabi::E_INVAL;
    if (count && !a[1]) return kabi::E_FAULT;
    const std::uint64_t* argv = reinterpret_cast<const std::uint64_t*>(a[1]);
    for (std::uint64_t i = 0; i < count; ++i)
        s.args.push_back(read_text(argv[i]));
    s.pid = g_next_pid++;
    log_start(s);
    list().push_back(s);
    return s.pid;
}

std::int64_t spawn(const std::uint64_t a[6]) {
    return record(kabi::SYS_SPAWN, a);
}
std::int64_t spawn_ex(const std::uint64_t a[6]) {
    if (g_ex_missing) return kabi::E_NOSYS;
    return record(kabi::SYS_SPAWN_EX, a);
}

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

std::int64_t a11y_publish(const std::uint64_t a[6]) {
    Extra& e = extra();
    if (a[0] == 0 && a[1] == kabi::A11Y_BEGIN && a[2] == 0) {
        e.a11y_open = true;
        e.a11y_building.clear();
        return 0;
    }
    if (a[0] == 0 && a[1] == kabi::A11Y_END && a[2] == 0) {
        if (!e.a11y_open) return kabi::E_INVAL;
        e.a11y_open = false;
        e.a11y_last.swap(e.a11y_building);
        e.a11y_building.clear();
        ++e.a11y_done;
        return 0;
    }
    if (!e.a11y_open || a[0] == 0 || a[1] == 0 || a[1] > A11Y_CHUNK) return kabi::E_INVAL;
    std::size_t bytes = std::size_t(a[1]) * A11Y_NODE;
    if (e.a11y_building.size() + bytes > A11Y_MAX_NODES * A11Y_NODE) return kabi::E_INVAL;
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(a[0]);
    e.a11y_building.insert(e.a11y_building.end(), p, p + bytes);
    return std::int64_t(a[1]);
}

bool key_value(const scenario::Words& w, std::uint64_t* key, std::int64_t* value, std::string* err) {
    std::int64_t k;
    if (!scenario::expect_words(w, 3, err)) return false;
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

} // namespace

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
           scenario::add_setup("spawn-ex", setup_spawn_ex);
}

const std::vector<Start>& starts() {
    return list();
}
void clear() {
    list().clear();
}
void set_spawn_ex_missing(bool missing) {
    g_ex_missing = missing;
}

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
    extra() = Extra{};
}

void clear_processes() {
    extra().names.clear();
}
void set_policy(std::uint64_t key, std::int64_t value) {
    if (key < KEYS) extra().policy[key] = value;
}
void set_flag(std::uint64_t key, std::int64_t value) {
    if (key < KEYS) extra().flags[key] = value;
}
const std::vector<std::uint8_t>& a11y_tree() {
    return extra().a11y_last;
}
std::size_t a11y_trees() {
    return extra().a11y_done;
}

} // namespace host::programs
