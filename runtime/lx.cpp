#include "runtime/lx.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
    int skip; // calls that go through first
};
Injection g_inject[static_cast<int>(Op::Count)];
std::size_t g_short_write = 0;
bool g_short_write_armed = false;
// The test hook between a file's steps (at_call).
struct AtCall {
    int calls;
    void (*fn)(void*);
    void* ctx;
};
AtCall g_at_call{0, nullptr, nullptr};
// The bytes the next getrandom calls answer (random_next).
struct FixedRandom {
    unsigned char bytes[RANDOM_FIXED_BYTES];
    std::size_t n;
    int times;
};
FixedRandom g_fixed_random{{}, 0, 0};

// Every call that reads, writes, locks, names or looks at a file passes
// here first.
void step() {
    if (!g_at_call.fn) return;
    if (g_at_call.calls-- > 0) return;
    const AtCall run = g_at_call;
    g_at_call = {0, nullptr, nullptr};
    run.fn(run.ctx);
}

// An answer injected for the call, if any (a call that touches no file
// is no step).
long injected_answer(Op op) {
    Injection& in = g_inject[static_cast<int>(op)];
    if (in.times <= 0) return 0;
    if (in.skip > 0) {
        --in.skip;
        return 0;
    }
    --in.times;
    return in.err;
}

long injected(Op op) {
    step();
    return injected_answer(op);
}

long ret(long r) {
    return r < 0 ? -errno : r;
}

void fill_stat(const struct ::stat& st, Stat* out) {
    out->size = st.st_size;
    out->mtime_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->mode = st.st_mode;
    out->uid = binding::file_owner(long(st.st_uid));
    out->gid = binding::file_group(long(st.st_gid));
    out->links = std::uint64_t(st.st_nlink);
    out->dev = std::uint64_t(st.st_dev);
    out->ino = std::uint64_t(st.st_ino);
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

namespace {

// Appends the text to out at n; false when it does not fit.
bool append(char* out, std::size_t cap, std::size_t& n, const char* text, std::size_t tn) {
    if (n + tn + 1 > cap) return false;
    std::memcpy(out + n, text, tn);
    n += tn;
    out[n] = 0;
    return true;
}

bool append(char* out, std::size_t cap, std::size_t& n, const char* text) {
    return append(out, cap, n, text, std::strlen(text));
}

// Whether a name other than "/" is left in the text.
bool names_left(const char* rest) {
    for (; *rest; ++rest)
        if (*rest != '/') return true;
    return false;
}

// A real path out of the root: the head, then what was left to walk.
long leads_out(char* out, std::size_t cap, const char* head, const char* head2, const char* rest,
               bool* outside) {
    std::size_t n = 0;
    out[0] = 0;
    if (!append(out, cap, n, head) || !append(out, cap, n, head2)) return E_NAMETOOLONG;
    if (names_left(rest) && (!append(out, cap, n, "/") || !append(out, cap, n, rest))) return E_NAMETOOLONG;
    *outside = true;
    return 0;
}

bool exists_inside(const char* sys) {
    char real[PATH_CAP];
    struct ::stat st;
    return resolve(sys, real, sizeof real) && ::lstat(real, &st) == 0;
}

// Walks a path of the system name by name under the root, following its
// links (see follow in the header); hops counts the links followed so far,
// across the walks of absolute targets.
long walk(const char* path, bool follow_last, int& hops, char* out, std::size_t cap, bool* outside) {
    char rest[PATH_CAP], done[PATH_CAP], real[PATH_CAP], link[PATH_CAP];
    std::size_t rn = 0, dn = 0;
    done[0] = 0;
    if (!append(rest, sizeof rest, rn, path)) return E_NAMETOOLONG;
    for (std::size_t ri = 0;;) {
        while (rest[ri] == '/')
            ++ri;
        if (!rest[ri]) break;
        const char* name = rest + ri;
        std::size_t len = 0;
        while (name[len] && name[len] != '/')
            ++len;
        ri += len;
        if (len == 1 && name[0] == '.') continue;
        if (len == 2 && name[0] == '.' && name[1] == '.') {
            // Above the root lies the machine, not the system (but for
            // the machine's own root, whose ".." is itself).
            const bool machine_root = root()[0] == '/' && root()[1] == 0;
            if (dn == 0 && machine_root) continue;
            if (dn == 0) return leads_out(out, cap, root(), "/..", rest + ri, outside);
            while (dn > 0 && done[dn - 1] != '/')
                --dn;
            done[--dn] = 0;
            continue;
        }
        const std::size_t folder = dn;
        if (!append(done, sizeof done, dn, "/") || !append(done, sizeof done, dn, name, len))
            return E_NAMETOOLONG;
        const bool more = names_left(rest + ri);
        if (!resolve(done, real, sizeof real)) return E_NAMETOOLONG;
        struct ::stat st;
        if (::lstat(real, &st) != 0) {
            if (errno == ENOENT && !more) break; // a missing last name: the file to make
            return -errno;
        }
        if (!S_ISLNK(st.st_mode) && more && !S_ISDIR(st.st_mode)) return -ENOTDIR;
        if (!S_ISLNK(st.st_mode) || (!more && !follow_last)) continue;
        if (++hops > LINK_HOPS) return E_LOOP;
        const ssize_t ln = ::readlink(real, link, sizeof link - 1);
        if (ln < 0) return -errno;
        if (std::size_t(ln) >= sizeof link - 1) return E_NAMETOOLONG;
        if (ln == 0) return E_NOENT;
        link[ln] = 0;
        dn = folder;
        done[dn] = 0;
        if (link[0] == '/') {
            // A path of the system when the root holds it; a real file out
            // of the root when only the machine does (the demo's fonts, a
            // file linked in from elsewhere).
            char sys[PATH_CAP];
            bool out_too = false;
            const long r = walk(link, true, hops, sys, sizeof sys, &out_too);
            if (r == E_LOOP || r == E_NAMETOOLONG) return r;
            const bool held = r == 0 && (out_too || exists_inside(sys));
            if (!held && ::lstat(link, &st) == 0) return leads_out(out, cap, link, "", rest + ri, outside);
            if (r != 0) return r;
            if (out_too) return leads_out(out, cap, sys, "", rest + ri, outside);
            dn = 0;
            if (sys[1] && !append(done, sizeof done, dn, sys)) return E_NAMETOOLONG;
            continue;
        }
        // A relative target takes the link's place in what is left.
        char next[PATH_CAP];
        std::size_t nn = 0;
        if (!append(next, sizeof next, nn, link)) return E_NAMETOOLONG;
        if (names_left(rest + ri) &&
            (!append(next, sizeof next, nn, "/") || !append(next, sizeof next, nn, rest + ri)))
            return E_NAMETOOLONG;
        std::memcpy(rest, next, nn + 1);
        ri = 0;
    }
    std::size_t n = 0;
    out[0] = 0;
    if (!append(out, cap, n, dn ? done : "/")) return E_NAMETOOLONG;
    return 0;
}

// The real path to hand to Linux: the file a system path leads to, under
// the root or out of it (*outside).
long real_path(const char* path, bool follow_last, char* real, std::size_t cap, bool* outside) {
    char sys[PATH_CAP];
    const long r = follow(path, sys, sizeof sys, follow_last, outside);
    if (r != 0) return r;
    if (*outside) {
        const std::size_t n = std::strlen(sys);
        if (n + 1 > cap) return E_NAMETOOLONG;
        std::memcpy(real, sys, n + 1);
        return 0;
    }
    return resolve(sys, real, cap) ? 0 : E_NAMETOOLONG;
}

} // namespace

long follow(const char* path, char* out, std::size_t cap, bool follow_last, bool* outside) {
    char lexical[PATH_CAP];
    bool ignored = false;
    if (!outside) outside = &ignored;
    *outside = false;
    if (!out || cap == 0 || !resolve(path, lexical, sizeof lexical)) return E_NOENT;
    int hops = 0;
    return walk(path, follow_last, hops, out, cap, outside);
}

void fail_next(Op op, long err, int times, int skip) {
    if (op >= Op::Count) return;
    g_inject[static_cast<int>(op)] = {err, times, skip};
}

void short_write_next(std::size_t n) {
    g_short_write = n;
    g_short_write_armed = true;
}

void at_call(int calls, void (*fn)(void* ctx), void* ctx) {
    g_at_call = {calls, fn, ctx};
}

void random_next(const void* bytes, std::size_t n, int times) {
    if (!bytes || n == 0) times = 0;
    if (n > RANDOM_FIXED_BYTES) n = RANDOM_FIXED_BYTES;
    if (times > 0) std::memcpy(g_fixed_random.bytes, bytes, n);
    g_fixed_random.n = times > 0 ? n : 0;
    g_fixed_random.times = times > 0 ? times : 0;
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

long pwrite(int fd, const void* buf, std::size_t n, long off) {
    if (long e = injected(Op::Write)) return e;
    if (g_short_write_armed) {
        g_short_write_armed = false;
        if (n > g_short_write) n = g_short_write;
    }
    return ret(::pwrite(fd, buf, n, off));
}

long pread(int fd, void* buf, std::size_t n, long off) {
    if (long e = injected(Op::Read)) return e;
    return ret(::pread(fd, buf, n, off));
}

long open(const char* path, int flags, int mode) {
    if (long e = injected(Op::Open)) return e;
    // A name made exclusively, or one not to be followed, is the name itself.
    const bool exclusive = (flags & o_creat) && (flags & o_excl);
    const bool writes = (flags & (o_wronly | o_rdwr | o_creat | o_trunc | o_append)) != 0;
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, !(flags & o_nofollow) && !exclusive, real, sizeof real, &outside)) return r;
    if (outside && writes) return E_XDEV;
    return ret(::open(real, flags | o_cloexec, mode));
}

long close(int fd) {
    if (long e = injected(Op::Close)) return e;
    return ret(::close(fd));
}

long stat(const char* path, Stat* out) {
    if (long e = injected(Op::Stat)) return e;
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, true, real, sizeof real, &outside)) return r;
    struct ::stat st;
    if (::stat(real, &st) != 0) return -errno;
    if (out) fill_stat(st, out);
    return 0;
}

long lstat(const char* path, Stat* out) {
    if (long e = injected(Op::Stat)) return e;
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, false, real, sizeof real, &outside)) return r;
    struct ::stat st;
    if (::lstat(real, &st) != 0) return -errno;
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
    binding::disk_sync();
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

long access(const char* path, int want) {
    if (long e = injected(Op::Access)) return e;
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, true, real, sizeof real, &outside)) return r;
    if (outside && (want & w_ok)) return E_XDEV;
    binding::user_checks(true);
    const long r = ret(::faccessat(AT_FDCWD, real, want, AT_EACCESS));
    binding::user_checks(false);
    return r;
}

long keep_owner(int fd, const char* path) {
    step();
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, true, real, sizeof real, &outside)) return r;
    struct ::stat want, have;
    if (::stat(real, &want) != 0 || ::fstat(fd, &have) != 0) return -errno;
    if (want.st_uid == have.st_uid && want.st_gid == have.st_gid) return 0;
    binding::user_checks(true);
    const long r = ret(::fchown(fd, want.st_uid, want.st_gid));
    binding::user_checks(false);
    return r;
}

namespace {

// The extended attribute that holds a file's access ACL, and room for a
// long one (each entry is 8 bytes).
constexpr char ACL_ACCESS[] = "system.posix_acl_access";
constexpr std::size_t ACL_BYTES = 8192;

} // namespace

long keep_acl(int fd, const char* path) {
    step();
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, true, real, sizeof real, &outside)) return r;
    static char acl[ACL_BYTES];
    const ssize_t n = ::getxattr(real, ACL_ACCESS, acl, sizeof acl);
    if (n < 0 && errno != ENODATA && errno != EOPNOTSUPP) return -errno;
    binding::user_checks(true);
    long r = 0;
    if (n >= 0)
        r = ret(::fsetxattr(fd, ACL_ACCESS, acl, std::size_t(n), 0));
    else if (::fremovexattr(fd, ACL_ACCESS) != 0 && errno != ENODATA && errno != EOPNOTSUPP)
        r = -errno; // one the folder's default ACL gave the new file
    binding::user_checks(false);
    return r;
}

bool protected_from_changes(const char* path) {
    char real[PATH_CAP];
    bool outside = false;
    if (real_path(path, true, real, sizeof real, &outside) != 0) return false;
    const int fd = ::open(real, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A folder the user may write but not read (mode 0333) does not
        // open: its attributes are asked by name.
        struct ::statx sx {};
        if (::statx(AT_FDCWD, real, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0) return false;
        return (sx.stx_attributes & sx.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0;
    }
    int flags = 0;
    const bool got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return got && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// How often lock looks again while another process holds the lock.
constexpr long LOCK_PAUSE_NS = 1000000;

namespace {

// The machine's own clock: a wait lasts in real time even where the
// system's clock is the stand-in's, which stands still meanwhile.
std::int64_t real_monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

std::int64_t machine_ms() {
    return real_monotonic_ns() / NS_PER_MS;
}

long lock(const char* path, long wait_ms) {
    step();
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, true, real, sizeof real, &outside)) return r;
    const long fd = ret(::open(real, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (is_error(fd)) return fd;
    // Another holder is waited for a while only: a writer stopped with the
    // lock held must not stall the caller for good.
    const std::int64_t until = real_monotonic_ns() + (wait_ms > 0 ? wait_ms : 0) * NS_PER_MS;
    long r = 0;
    for (;;) {
        r = ret(::flock(int(fd), LOCK_EX | LOCK_NB));
        if (r != -EWOULDBLOCK && r != -EINTR) break;
        if (real_monotonic_ns() >= until) break;
        const timespec pause{0, LOCK_PAUSE_NS};
        ::nanosleep(&pause, nullptr);
    }
    if (r == 0) return fd;
    ::close(int(fd));
    return r;
}

void unlock(long fd) {
    if (fd < 0) return;
    ::flock(int(fd), LOCK_UN);
    ::close(int(fd));
}

long flock(int fd, int how) {
    step();
    const int op = (how & lock_sh ? LOCK_SH : 0) | (how & lock_ex ? LOCK_EX : 0) |
                   (how & lock_nb ? LOCK_NB : 0) | (how & lock_un ? LOCK_UN : 0);
    return ret(::flock(fd, op));
}

long list_dir(const char* path, void (*each)(const char* name, void* ctx), void* ctx) {
    step();
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, true, real, sizeof real, &outside)) return r;
    const int fd = ::open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -errno;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        const long r = -errno;
        ::close(fd);
        return r;
    }
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))) each(name, ctx);
        errno = 0;
    }
    const long r = -errno;
    ::closedir(d);
    return r;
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

long getrandom(void* buf, std::size_t n) {
    if (long e = injected_answer(Op::Random)) return e;
    unsigned char* out = static_cast<unsigned char*>(buf);
    if (g_fixed_random.times > 0) {
        --g_fixed_random.times;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = g_fixed_random.bytes[i % g_fixed_random.n];
        return 0;
    }
    // A read of the pool can be cut short by a signal, or by its size.
    for (std::size_t got = 0; got < n;) {
        const ssize_t r = ::getrandom(out + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -errno;
        if (r == 0) return E_IO;
        got += std::size_t(r);
    }
    return 0;
}

long memfd_create(const char*, unsigned) {
    if (long e = injected(Op::Memfd)) return e;
    // The system passes no name and a flag word this Linux refuses.
    return ret(::memfd_create("", MFD_CLOEXEC));
}

long rename(const char* from, const char* to, unsigned how) {
    if (long e = injected(Op::Rename)) return e;
    char a[PATH_CAP], b[PATH_CAP];
    bool out_a = false, out_b = false;
    if (long r = real_path(from, false, a, sizeof a, &out_a)) return r;
    if (long r = real_path(to, false, b, sizeof b, &out_b)) return r;
    if (out_a || out_b) return E_XDEV;
    const unsigned flags =
        (how & rename_noreplace ? RENAME_NOREPLACE : 0u) | (how & rename_exchange ? RENAME_EXCHANGE : 0u);
    return ret(::renameat2(AT_FDCWD, a, AT_FDCWD, b, flags));
}

long unlink(const char* path) {
    step();
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, false, real, sizeof real, &outside)) return r;
    if (outside) return E_XDEV;
    return ret(::unlink(real));
}

long readlink(const char* path, char* out, std::size_t cap) {
    char real[PATH_CAP];
    bool outside = false;
    if (long r = real_path(path, false, real, sizeof real, &outside)) return r;
    const ssize_t n = ::readlink(real, out, cap);
    return n < 0 ? -errno : long(n);
}

} // namespace lx
