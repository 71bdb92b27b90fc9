#include "host/programs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/gateway.h"
#include "host/scenario.h"

namespace host::programs {
namespace {

std::vector<Start>* g_starts = nullptr;
bool g_ex_missing = false;
long g_next_pid = 1000;

std::vector<Start>& list() {
    if (!g_starts) g_starts = new std::vector<Start>();
    return *g_starts;
}

// The caller's texts are read with a bound: they are the program's memory,
// but the kernel trusts no length it was not given.
std::string read_text(std::uint64_t addr) {
    const char* p = reinterpret_cast<const char*>(addr);
    if (!p) return {};
    return std::string(p, strnlen(p, 4096));
}

void log_start(const Start& s) {
    const char* file = std::getenv("TASKBAR_HOST_LOG");
    if (!file || !*file) return;
    FILE* f = std::fopen(file, "a");
    if (!f) return;
    std::fprintf(f, "start pid=%ld path=%s", s.pid, s.path.c_str());
    for (const auto& a : s.args) std::fprintf(f, " arg=%s", a.c_str());
    std::fprintf(f, " flags=0x%llx\n", static_cast<unsigned long long>(s.flags));
    std::fclose(f);
}

std::int64_t record(std::uint64_t call, const std::uint64_t a[6]) {
    if (!a[0]) return gateway::E_FAULT;
    Start s;
    s.call = call;
    s.path = read_text(a[0]);
    std::uint64_t count = call == 1005 ? (a[2] & 0xFFFF) : a[2];
    s.flags = call == 1005 ? (a[2] & ~std::uint64_t(0xFFFF)) : 0;
    if (count > 64) return gateway::E_INVAL;
    if (count && !a[1]) return gateway::E_FAULT;
    const std::uint64_t* argv = reinterpret_cast<const std::uint64_t*>(a[1]);
    for (std::uint64_t i = 0; i < count; ++i) s.args.push_back(read_text(argv[i]));
    s.pid = g_next_pid++;
    log_start(s);
    list().push_back(s);
    return s.pid;
}

std::int64_t call_1001(const std::uint64_t a[6]) { return record(1001, a); }
std::int64_t call_1005(const std::uint64_t a[6]) {
    if (g_ex_missing) return gateway::E_NOSYS;
    return record(1005, a);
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

std::int64_t call_1003(const std::uint64_t a[6]) {
    if (a[1] != 10 && a[1] != 11) return gateway::E_INVAL;
    for (const auto& [pid, name] : extra().names) {
        if (std::uint64_t(pid) != a[0]) continue;
        std::uint64_t v = 0;
        std::size_t from = a[1] == 10 ? 0 : 8;
        for (std::size_t i = 0; i < 8 && from + i < name.size(); ++i)
            v |= std::uint64_t(static_cast<unsigned char>(name[from + i])) << (8 * i);
        return std::int64_t(v);
    }
    return -3;  // no such process
}

std::int64_t call_1870(const std::uint64_t a[6]) { return a[0] < KEYS ? extra().policy[a[0]] : gateway::E_INVAL; }
std::int64_t call_1914(const std::uint64_t a[6]) { return a[0] < KEYS ? extra().flags[a[0]] : gateway::E_INVAL; }

std::int64_t call_1910(const std::uint64_t a[6]) {
    Extra& e = extra();
    if (a[0] == 0 && a[1] == 1 && a[2] == 0) {
        e.a11y_open = true;
        e.a11y_building.clear();
        return 0;
    }
    if (a[0] == 0 && a[1] == 0 && a[2] == 0) {
        if (!e.a11y_open) return gateway::E_INVAL;
        e.a11y_open = false;
        e.a11y_last.swap(e.a11y_building);
        e.a11y_building.clear();
        ++e.a11y_done;
        return 0;
    }
    if (!e.a11y_open || a[0] == 0 || a[1] == 0 || a[1] > A11Y_CHUNK) return gateway::E_INVAL;
    std::size_t bytes = std::size_t(a[1]) * A11Y_NODE;
    if (e.a11y_building.size() + bytes > A11Y_MAX_NODES * A11Y_NODE) return gateway::E_INVAL;
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(a[0]);
    e.a11y_building.insert(e.a11y_building.end(), p, p + bytes);
    return std::int64_t(a[1]);
}

bool key_value(const scenario::Words& w, std::uint64_t* key, std::int64_t* value, std::string* err) {
    std::int64_t k;
    if (!scenario::expect_words(w, 3, err)) return false;
    if (!scenario::parse_int(w[1], &k) || k < 0 || std::uint64_t(k) >= KEYS || !scenario::parse_int(w[2], value)) {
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

[[maybe_unused]] const bool g_reg =
    gateway::add(1001, call_1001) && gateway::add(1005, call_1005) && gateway::add(1003, call_1003) &&
    gateway::add(1870, call_1870) && gateway::add(1914, call_1914) && gateway::add(1910, call_1910) &&
    scenario::add_setup("policy", setup_policy) && scenario::add_setup("flag", setup_flag) &&
    scenario::add_action("flag", act_flag) && scenario::add_setup("process", setup_process) &&
    scenario::add_setup("spawn-ex", setup_spawn_ex);

} // namespace

const std::vector<Start>& starts() { return list(); }
void clear() { list().clear(); }
void set_spawn_ex_missing(bool missing) { g_ex_missing = missing; }

void set_process_name(long pid, const std::string& name) {
    for (auto& [p, n] : extra().names)
        if (p == pid) {
            n = name;
            return;
        }
    extra().names.emplace_back(pid, name);
}
void clear_processes() { extra().names.clear(); }
void set_policy(std::uint64_t key, std::int64_t value) {
    if (key < KEYS) extra().policy[key] = value;
}
void set_flag(std::uint64_t key, std::int64_t value) {
    if (key < KEYS) extra().flags[key] = value;
}
const std::vector<std::uint8_t>& a11y_tree() { return extra().a11y_last; }
std::size_t a11y_trees() { return extra().a11y_done; }

} // namespace host::programs
