#include "runtime/lx.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/binding.h"

#ifndef TASKBAR_DEFAULT_ROOT
#define TASKBAR_DEFAULT_ROOT "sysroot"
#endif

namespace lx {
namespace {

constexpr std::size_t PATH_CAP = 4096;
constexpr std::int64_t NS_PER_MS = 1000000;
char g_root[PATH_CAP];
bool g_root_set = false;

struct Injection {
    long err;
    int times;
};
Injection g_inject[static_cast<int>(Op::Count)];
std::size_t g_short_write = 0;
bool g_short_write_armed = false;

long injected(Op op) {
    Injection& in = g_inject[static_cast<int>(op)];
    if (in.times <= 0) return 0;
    --in.times;
    return in.err;
}

long ret(long r) {
    return r < 0 ? -errno : r;
}

void fill_stat(const struct ::stat& st, Stat* out) {
    out->size = st.st_size;
    out->mtime_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->mode = st.st_mode;
}

} // namespace

void set_root(const char* dir) {
    std::size_t n = dir ? std::strlen(dir) : 0;
    if (n >= PATH_CAP) n = PATH_CAP - 1;
    std::memcpy(g_root, dir ? dir : "", n);
    while (n > 1 && g_root[n - 1] == '/')
        --n; // "/x/" and "/x" name one root
    g_root[n] = 0;
    g_root_set = true;
}

const char* root() {
    if (!g_root_set) {
        const char* env = std::getenv("TASKBAR_ROOT");
        set_root(env && *env ? env : TASKBAR_DEFAULT_ROOT);
    }
    return g_root;
}

bool resolve(const char* path, char* out, std::size_t cap) {
    if (!path || path[0] != '/' || !out) return false;
    // Refuse any ".." component: a system path never leaves the root.
    for (const char* p = path; *p;) {
        while (*p == '/')
            ++p;
        const char* e = p;
        while (*e && *e != '/')
            ++e;
        if (e - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = e;
    }
    const char* r = root();
    std::size_t rn = std::strlen(r), pn = std::strlen(path);
    if (rn == 1 && r[0] == '/') rn = 0; // root "/" maps paths to themselves
    if (rn + pn + 1 > cap) return false;
    std::memcpy(out, r, rn);
    std::memcpy(out + rn, path, pn + 1);
    return true;
}

void fail_next(Op op, long err, int times) {
    if (op >= Op::Count) return;
    g_inject[static_cast<int>(op)] = {err, times};
}

void short_write_next(std::size_t n) {
    g_short_write = n;
    g_short_write_armed = true;
}

long read(int fd, void* buf, std::size_t n) {
    if (long e = injected(Op::Read)) return e;
    return ret(::read(fd, buf, n));
}

long write(int fd, const void* buf, std::size_t n) {
    if (long e = injected(Op::Write)) return e;
    if (g_short_write_armed) {
        g_short_write_armed = false;
        if (n > g_short_write) n = g_short_write;
    }
    return ret(::write(fd, buf, n));
}

long open(const char* path, int flags, int mode) {
    if (long e = injected(Op::Open)) return e;
    char real[PATH_CAP];
    if (!resolve(path, real, sizeof real)) return E_NOENT;
    return ret(::open(real, flags | o_cloexec, mode));
}

long close(int fd) {
    if (long e = injected(Op::Close)) return e;
    return ret(::close(fd));
}

long stat(const char* path, Stat* out) {
    if (long e = injected(Op::Stat)) return e;
    char real[PATH_CAP];
    if (!resolve(path, real, sizeof real)) return E_NOENT;
    struct ::stat st;
    if (::stat(real, &st) != 0) return -errno;
    if (out) fill_stat(st, out);
    return 0;
}

long fstat(int fd, Stat* out) {
    if (long e = injected(Op::Stat)) return e;
    struct ::stat st;
    if (::fstat(fd, &st) != 0) return -errno;
    if (out) fill_stat(st, out);
    return 0;
}

long fchmod(int fd, std::uint32_t mode) {
    if (long e = injected(Op::Fchmod)) return e;
    return ret(::fchmod(fd, mode_t(mode)));
}

long fsync(int fd) {
    if (long e = injected(Op::Fsync)) return e;
    return ret(::fsync(fd));
}

long mmap(void* addr, std::size_t len, int prot, int flags, int fd, long off) {
    if (long e = injected(Op::Mmap)) return e;
    void* p = ::mmap(addr, len, prot, flags, fd, off);
    if (p == MAP_FAILED) return -errno;
    return reinterpret_cast<long>(p);
}

long munmap(void* addr, std::size_t len) {
    return ret(::munmap(addr, len));
}

long rt_sigaction_ignore(int sig) {
    struct ::sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_IGN;
    return ret(::sigaction(sig, &sa, nullptr));
}

long sched_yield() {
    binding::yield();
    return 0;
}

long nanosleep(std::int64_t ns) {
    if (ns < 0) return E_INVAL;
    binding::sleep_ns(ns);
    return 0;
}

long getpid() {
    return binding::pid();
}

void exit(int status) {
    if (!binding::finish() && status == 0) status = 1;
    ::_exit(status);
}

long ftruncate(int fd, long len) {
    if (long e = injected(Op::Ftruncate)) return e;
    return ret(::ftruncate(fd, len));
}

long getuid() {
    return binding::uid();
}

long clock_gettime(int clock, std::int64_t* ns) {
    if (!ns) return E_INVAL;
    if (clock == clock_monotonic) {
        *ns = binding::monotonic_ns();
        return 0;
    }
    if (clock == clock_realtime) {
        *ns = binding::wall_ms() * NS_PER_MS;
        return 0;
    }
    return E_INVAL;
}

std::int64_t monotonic_ms() {
    std::int64_t ns = 0;
    if (clock_gettime(clock_monotonic, &ns) != 0) return 0;
    return ns / NS_PER_MS;
}

long memfd_create(const char*, unsigned) {
    if (long e = injected(Op::Memfd)) return e;
    // The system passes no name and a flag word this Linux refuses.
    return ret(::memfd_create("", MFD_CLOEXEC));
}

long rename(const char* from, const char* to) {
    if (long e = injected(Op::Rename)) return e;
    char a[PATH_CAP], b[PATH_CAP];
    if (!resolve(from, a, sizeof a) || !resolve(to, b, sizeof b)) return E_NOENT;
    return ret(std::rename(a, b));
}

long unlink(const char* path) {
    char real[PATH_CAP];
    if (!resolve(path, real, sizeof real)) return E_NOENT;
    return ret(::unlink(real));
}

long readlink(const char* path, char* out, std::size_t cap) {
    char real[PATH_CAP];
    if (!resolve(path, real, sizeof real)) return E_NOENT;
    const ssize_t n = ::readlink(real, out, cap);
    return n < 0 ? -errno : long(n);
}

} // namespace lx
