// The Linux facade: every Linux call of the system goes through here.
// Results follow the kernel's convention: a value in -4095..-1 is -errno.
// Absolute paths name files of the simulated system and resolve under the
// system root (TASKBAR_ROOT, else the build's default root).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/errors.h"

namespace lx {

// Linux's own constants, so that callers need no system headers.
inline constexpr int o_rdonly = 0, o_wronly = 1, o_rdwr = 2, o_creat = 0100, o_excl = 0200, o_trunc = 01000,
                     o_append = 02000, o_cloexec = 02000000, o_directory = 0200000, o_nofollow = 0400000,
                     o_nonblock = 04000;
inline constexpr int prot_read = 1, prot_write = 2, prot_rw = 3;
inline constexpr int map_shared = 1, map_private = 2, map_fixed = 0x10, map_anonymous = 0x20,
                     map_private_anon = 0x22, map_fixed_noreplace = 0x100000;
inline constexpr int clock_realtime = 0, clock_monotonic = 1;
inline constexpr int sig_chld = 17;
// The error numbers are the system's own (abi/errors.h).
inline constexpr long E_PERM = kabi::E_PERM, E_NOENT = kabi::E_NOENT, E_IO = kabi::E_IO,
                      E_BADF = kabi::E_BADF, E_NOMEM = kabi::E_NOMEM, E_ACCES = kabi::E_ACCES,
                      E_EXIST = kabi::E_EXIST, E_INVAL = kabi::E_INVAL, E_NOSPC = kabi::E_NOSPC,
                      E_NAMETOOLONG = kabi::E_NAMETOOLONG, E_NOSYS = kabi::E_NOSYS, E_XDEV = kabi::E_XDEV,
                      E_LOOP = kabi::E_LOOP, E_ROFS = kabi::E_ROFS, E_FBIG = kabi::E_FBIG,
                      E_DQUOT = kabi::E_DQUOT;
// Linux's own number for a lock held elsewhere when no wait was asked.
inline constexpr long E_WOULDBLOCK = -11;

inline bool is_error(long r) {
    return kabi::is_error(r);
}

struct Stat {
    std::int64_t size;
    std::int64_t mtime_ns;
    std::uint32_t mode;
    std::int64_t uid;    // the owner, a user of the system
    std::int64_t gid;    // the group; a user's own group has the user's id
    std::uint64_t links; // the names the file has (a hard link is one more)
    std::uint64_t dev;   // the file system and the file's number on it: one
    std::uint64_t ino;   // file whatever its names
};
// The kind of file in Stat::mode.
inline constexpr std::uint32_t s_ifmt = 0170000, s_ifreg = 0100000, s_ifdir = 0040000;

long read(int fd, void* buf, std::size_t n);
long write(int fd, const void* buf, std::size_t n);
// Writes at the offset off, the file's position untouched (as write for
// failures and short writes).
long pwrite(int fd, const void* buf, std::size_t n, long off);
// Reads from the offset off, the file's position untouched.
long pread(int fd, void* buf, std::size_t n, long off);
long open(const char* path, int flags, int mode = 0);
long close(int fd);
long stat(const char* path, Stat* out);
long fstat(int fd, Stat* out);
// As stat, but a link at the path's last name is looked at itself.
long lstat(const char* path, Stat* out);
long fchmod(int fd, std::uint32_t mode);
// Waits until the file's data (or a directory's entries) reach the disk.
// The machine's disk takes its time: on this build the stand-in may hold
// the call a while (a slow disk under test).
long fsync(int fd);
long mmap(void* addr, std::size_t len, int prot, int flags, int fd, long off);
long munmap(void* addr, std::size_t len);
long rt_sigaction_ignore(int sig);
long sched_yield();
long nanosleep(std::int64_t ns);
long getpid();
[[noreturn]] void exit(int status);
long ftruncate(int fd, long len);
long getuid();
// Whether the system's user may read, write or search (want: any of r_ok,
// w_ok, x_ok) the file a path names: the kernel is asked, with the
// effective ids and every group the user is in (a read-only file system
// answers E_ROFS). 0, E_ACCES, or the error met finding the file.
inline constexpr int r_ok = 4, w_ok = 2, x_ok = 1;
long access(const char* path, int want);
// Gives the new file open at fd the owner and group of the file a path
// names, where they differ (a replaced file stays its owner's): E_PERM when
// the user may not give a file away.
long keep_owner(int fd, const char* path);
// Gives the new file open at fd the access ACL of the file a path names (a
// named user's entry, the mask), or none where that file has none, so
// that the new file opens to no one the old one did not. E_PERM when the
// user may not; a file system without ACLs has none to give.
long keep_acl(int fd, const char* path);
// Whether the file or folder a path names is protected from changes
// (immutable, or append-only: the kernel refuses every write, rename and
// removal in it with E_PERM, the administrator's too). False when that
// cannot be asked (a file the user may not open).
bool protected_from_changes(const char* path);
// Takes the exclusive lock on a file or folder, waiting while another
// process holds it, for wait_ms milliseconds at most: the open descriptor
// that holds it, or a negative error (one held on past the wait too).
inline constexpr long LOCK_WAIT_MS = 200;
long lock(const char* path, long wait_ms = LOCK_WAIT_MS);
// Gives the lock up and closes its descriptor.
void unlock(long fd);
// Linux's advisory lock on the open file (shared or exclusive, lock_nb:
// answer E_WOULDBLOCK at once rather than wait; lock_un gives it up). It
// belongs to the open file, not the name: it goes with the file through a
// rename, and ends when the last descriptor of that open file closes.
inline constexpr int lock_sh = 1, lock_ex = 2, lock_nb = 4, lock_un = 8;
long flock(int fd, int how);
// Calls each(name, ctx) for every name in a folder (not "." and ".."),
// links not followed at the last name: 0, or a negative error (a folder
// the user may not read answers E_ACCES).
long list_dir(const char* path, void (*each)(const char* name, void* ctx), void* ctx);
long clock_gettime(int clock, std::int64_t* ns);
// Fills n bytes from the kernel's random source (waiting, at boot, until it
// has gathered enough): 0 or a negative error.
long getrandom(void* buf, std::size_t n);
long memfd_create(const char* name, unsigned flags);
// Replacing a file whole: write a new file beside it, then rename over.
// With rename_exchange both names must exist and trade their files (the
// old file is then at `from`, to be looked at); with rename_noreplace an
// existing `to` is left alone (E_EXIST). A file system that knows neither
// answers E_INVAL.
inline constexpr unsigned rename_noreplace = 1, rename_exchange = 2;
long rename(const char* from, const char* to, unsigned how = 0);
long unlink(const char* path);
// The text of a symbolic link (not NUL-terminated): its length, or a
// negative error (E_INVAL: the path is no link).
long readlink(const char* path, char* out, std::size_t cap);

// The machine's own monotonic clock, which goes on while a call waits (a
// slow disk) where the system's clock is the stand-in's, standing still
// meanwhile: milliseconds that bound work.
std::int64_t machine_ms();
// Monotonic milliseconds (0 when the clock fails).
std::int64_t monotonic_ms();

// The system root. set_root overrides the environment (tests, host boot).
void set_root(const char* dir);
const char* root();
// Maps a system path to the real path under the root, as it is written
// (links are not looked at). False when the path is not absolute, has a
// ".." component or does not fit.
bool resolve(const char* path, char* out, std::size_t cap);

// Every call here that takes a path follows its links one way, so that a
// reader and a writer of one path reach one file: a link's relative target
// is taken from the link's folder, an absolute one is a path of the system
// (under the root). A link made to a real file out of the root (an absolute
// target that the root does not hold but the machine does) or climbing
// above the root with ".." leads out: such a file is read, never written
// (opening it for writing, renaming or unlinking answers E_XDEV). At most
// LINK_HOPS links are followed; past them (a loop) E_LOOP.
inline constexpr int LINK_HOPS = 8;
// The file a system path names once its links are followed (the last one
// too when follow_last): out gets its system path, or, with *outside set,
// the real path of a file out of the root. 0 or a negative error.
long follow(const char* path, char* out, std::size_t cap, bool follow_last, bool* outside);

// Failure injection for tests: the next `times` calls of `op` answer err,
// after `skip` calls that go through.
enum class Op {
    Read,
    Write,
    Open,
    Close,
    Stat,
    Mmap,
    Ftruncate,
    Rename,
    Memfd,
    Fsync,
    Fchmod,
    Access,
    Random,
    Count
};
void fail_next(Op op, long err, int times = 1, int skip = 0);
// The next write writes at most n bytes (a write cut short).
void short_write_next(std::size_t n);
// The next `times` calls of getrandom fill their buffers with the n bytes
// given (repeated), not the kernel's: a test knows the names a writer
// tries next. At most RANDOM_FIXED_BYTES are kept.
inline constexpr std::size_t RANDOM_FIXED_BYTES = 64;
void random_next(const void* bytes, std::size_t n, int times = 1);
// Test hook between the steps of a file's work: fn runs once, in place of
// the calls-th call from now (0: the next) that reads, writes, locks, names
// or looks at a file, before it; a test ends the process there to stop a
// writer between two steps. Null fn: none.
void at_call(int calls, void (*fn)(void* ctx), void* ctx);

} // namespace lx
