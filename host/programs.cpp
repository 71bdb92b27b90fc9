#include "host/programs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/gateway.h"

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

[[maybe_unused]] const bool g_reg = gateway::add(1001, call_1001) && gateway::add(1005, call_1005);

} // namespace

const std::vector<Start>& starts() { return list(); }
void clear() { list().clear(); }
void set_spawn_ex_missing(bool missing) { g_ex_missing = missing; }

} // namespace host::programs
