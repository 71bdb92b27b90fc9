#include "runtime/files.h"

#include <cstdint>
#include <cstring>

#include "runtime/binding.h"
#include "runtime/lx.h"
#include "runtime/trace.h"

namespace files {

namespace {

// A temporary is ".<name>.saving-<pid>-<mark>" beside the file, <name>
// the file's own: hidden, and marked by TEMP_MARK_CHARS letters from 'a' to
// 'p', each four bits of the kernel's random source, which no name a
// person types carries. The sweep takes no other name for a temporary.
// Created exclusively: no two writers ever share one. A name a writer
// that is gone left is swept and made again; one taken otherwise (a live
// writer's, a link placed there) is passed over for another mark.
constexpr char TEMP_INFIX[] = ".saving-";
constexpr int TEMP_TRIES = 100;
constexpr std::size_t TEMP_PID_DIGITS = 20;
constexpr std::size_t TEMP_MARK_BYTES = 16; // 128 bits: no two writers draw one
constexpr std::size_t TEMP_MARK_CHARS = 2 * TEMP_MARK_BYTES;
constexpr char TEMP_MARK_FIRST = 'a'; // the letter of a mark's four bits 0
constexpr int TEMP_MARK_LETTERS = 16;
// What a temporary's name adds to the file's: the leading dot, the infix,
// the pid, a dash, the mark and the NUL.
constexpr std::size_t TEMP_EXTRA = 1 + (sizeof TEMP_INFIX - 1) + TEMP_PID_DIGITS + 1 + TEMP_MARK_CHARS + 1;
// A file that did not exist yet is made readable by all, as the system's
// settings files are; an existing file keeps its permission bits.
constexpr std::uint32_t NEW_FILE_MODE = 0644, PERMISSION_BITS = 07777;
// The owner's permission bits: a new file is made with these alone and
// opened to the old one's group and others only once it carries the old
// one's owner, group and ACL.
constexpr std::uint32_t OWNER_BITS = 0700;
// The longest old text a write in place holds to put back should a step
// after the first overwrite fail, and the longest text it writes padded
// in one write (settings files are far shorter).
constexpr std::size_t IN_PLACE_KEEP = 16384;
// Bytes compared at a time where a file is looked at past the caller's
// buffer.
constexpr std::size_t LOOK_CHUNK = 512;

struct State {
    char old[IN_PLACE_KEEP]; // a write in place's old text
    char pad[IN_PLACE_KEEP]; // a text and its padding, written at once
    char lfs[LOOK_CHUNK];    // line ends, the padding
};
State g;

} // namespace

long open_regular(const char* path) {
    long fd = lx::open(path, lx::o_rdonly | lx::o_nonblock);
    if (lx::is_error(fd)) return fd;
    lx::Stat st{};
    long r = lx::fstat(int(fd), &st);
    if (r == 0 && (st.mode & lx::s_ifmt) != lx::s_ifreg) r = lx::E_NOENT;
    if (r == 0) return fd;
    lx::close(int(fd));
    return r;
}

long read_fd(int fd, void* buf, std::size_t cap) {
    std::size_t got = 0;
    char* out = static_cast<char*>(buf);
    while (got < cap) {
        long r = lx::read(fd, out + got, cap - got);
        if (lx::is_error(r)) return r;
        if (r == 0) break;
        got += std::size_t(r);
    }
    return long(got);
}

long read_all(const char* path, void* buf, std::size_t cap) {
    long fd = open_regular(path);
    if (lx::is_error(fd)) return fd;
    long got = read_fd(int(fd), buf, cap);
    lx::close(int(fd));
    return got;
}

long read_head(const char* path, void* buf, std::size_t cap, bool* more) {
    *more = false;
    long fd = open_regular(path);
    if (lx::is_error(fd)) return fd;
    long got = read_fd(int(fd), buf, cap);
    if (got == long(cap)) {
        char tail[2];
        const long t = read_fd(int(fd), tail, sizeof tail);
        *more = t == 2 || (t == 1 && tail[0] != '\n') || lx::is_error(t);
    }
    lx::close(int(fd));
    return got;
}

namespace {

// Where the last name of a path of pn bytes starts: the bytes of its
// folder with the slash.
std::size_t name_start(const char* path, std::size_t pn) {
    std::size_t cut = pn;
    while (cut > 0 && path[cut - 1] != '/')
        --cut;
    return cut;
}

} // namespace

void folder_of(const char* path, std::size_t pn, char* dir) {
    std::size_t cut = name_start(path, pn);
    if (cut > 1) --cut; // drop the slash, but keep "/" itself
    std::memcpy(dir, path, cut);
    dir[cut] = 0;
}

long write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        long r = lx::write(fd, p, n);
        if (lx::is_error(r)) return r;
        if (r == 0) return lx::E_IO;
        p += r;
        n -= std::size_t(r);
    }
    return 0;
}

namespace {

// Makes a rename in the file's folder last: the folder's entries are
// synced too.
long sync_parent(const char* path, std::size_t pn) {
    char dir[PATH_BYTES];
    folder_of(path, pn, dir);
    long fd = lx::open(dir, lx::o_rdonly | lx::o_directory);
    if (lx::is_error(fd)) return fd;
    long r = lx::fsync(int(fd));
    lx::close(int(fd));
    return r;
}

// The kernel judges the replace as the system's user's work throughout.
struct AsUser {
    AsUser() { binding::user_checks(true); }
    ~AsUser() { binding::user_checks(false); }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
};

bool same_file(const lx::Stat& a, const lx::Stat& b) {
    return a.dev == b.dev && a.ino == b.ino;
}

bool is_regular(const lx::Stat& st) {
    return (st.mode & lx::s_ifmt) == lx::s_ifreg;
}

// Whether the open file fd is still the one at the name (no one removed
// it, or put another file there, meanwhile).
bool still_named(int fd, const char* path) {
    lx::Stat held{}, named{};
    return lx::fstat(fd, &held) == 0 && lx::lstat(path, &named) == 0 && same_file(held, named);
}

// Whether a file may be one a writer of this user left: a regular file
// (never a link, which is not followed) of the user's own, as the kernel
// tells its owner, with no name but the one swept. A file with another
// name elsewhere (a hard link), another user's, or anything else stays.
bool may_be_left(const lx::Stat& st) {
    return is_regular(st) && st.links == 1 && st.uid == lx::getuid();
}

// Removes a temporary whose writer is gone. A writer holds the lock on its
// temporary for as long as the name is its (and on the old file that an
// exchange leaves at the name, until it has looked at it and removed it):
// a file whose lock is free has no writer, and it goes once it is certain
// the name still holds the file locked and the file is what a writer
// leaves (may_be_left). True when it was removed.
bool sweep_one(const char* path) {
    lx::Stat st{};
    if (lx::lstat(path, &st) != 0 || !may_be_left(st)) return false;
    long fd = lx::open(path, lx::o_rdonly | lx::o_nofollow | lx::o_nonblock);
    if (fd == lx::E_ACCES) fd = lx::open(path, lx::o_wronly | lx::o_nofollow | lx::o_nonblock);
    if (lx::is_error(fd)) return false;
    lx::Stat held{};
    const bool gone = lx::flock(int(fd), lx::lock_ex | lx::lock_nb) == 0 && lx::fstat(int(fd), &held) == 0 &&
                      may_be_left(held) && still_named(int(fd), path) && lx::unlink(path) == 0;
    lx::close(int(fd));
    return gone;
}

std::size_t digits_at(const char* s) {
    std::size_t n = 0;
    while (s[n] >= '0' && s[n] <= '9')
        ++n;
    return n;
}

bool is_mark_letter(char c) {
    return c >= TEMP_MARK_FIRST && c < TEMP_MARK_FIRST + TEMP_MARK_LETTERS;
}

// Whether a name in the folder is a temporary of the file named base
// (bn bytes): ".<base>.saving-<pid>-<mark>", the pid 1 to TEMP_PID_DIGITS
// digits and the mark exactly TEMP_MARK_CHARS mark letters.
bool is_temporary_of(const char* name, const char* base, std::size_t bn) {
    constexpr std::size_t INFIX = sizeof TEMP_INFIX - 1;
    if (name[0] != '.' || std::strncmp(name + 1, base, bn) != 0 ||
        std::strncmp(name + 1 + bn, TEMP_INFIX, INFIX) != 0)
        return false;
    const char* p = name + 1 + bn + INFIX;
    const std::size_t pid = digits_at(p);
    if (pid == 0 || pid > TEMP_PID_DIGITS || p[pid] != '-') return false;
    p += pid + 1;
    for (std::size_t i = 0; i < TEMP_MARK_CHARS; ++i)
        if (!is_mark_letter(p[i])) return false; // a NUL ends it short
    return p[TEMP_MARK_CHARS] == 0;
}

struct Sweep {
    const char* path; // the file whose temporaries go
    std::size_t cut;  // the bytes of its folder, with the slash
    const char* base; // its name in the folder
    std::size_t bn;
};

void sweep_name(const char* name, void* ctx) {
    const Sweep& s = *static_cast<const Sweep*>(ctx);
    if (!is_temporary_of(name, s.base, s.bn)) return;
    // The temporary's path is the file's folder and the name.
    const std::size_t nn = std::strlen(name);
    char tmp[PATH_BYTES];
    if (s.cut + nn + 1 > sizeof tmp) return;
    std::memcpy(tmp, s.path, s.cut);
    std::memcpy(tmp + s.cut, name, nn + 1);
    sweep_one(tmp);
}

// Removes the temporaries of the file that writers gone left in its
// folder. A folder that cannot be read is not swept: a name taken there is
// then swept when a new temporary meets it.
void sweep_temporaries(const char* path, std::size_t pn) {
    const std::size_t cut = name_start(path, pn);
    char dir[PATH_BYTES];
    folder_of(path, pn, dir);
    Sweep s{path, cut, path + cut, pn - cut};
    lx::list_dir(dir, sweep_name, &s);
}

struct UnderWay {
    Sweep at;
    char* buf;
    std::size_t cap;
    void (*each)(const char* text, long n, void* ctx);
    void* ctx;
};

void under_way_name(const char* name, void* ctx) {
    const UnderWay& u = *static_cast<const UnderWay*>(ctx);
    if (!is_temporary_of(name, u.at.base, u.at.bn)) return;
    const std::size_t nn = std::strlen(name);
    char tmp[PATH_BYTES];
    if (u.at.cut + nn + 1 > sizeof tmp) return;
    std::memcpy(tmp, u.at.path, u.at.cut);
    std::memcpy(tmp + u.at.cut, name, nn + 1);
    const long fd = lx::open(tmp, lx::o_rdonly | lx::o_nofollow | lx::o_nonblock);
    if (lx::is_error(fd)) return;
    lx::Stat st{};
    // A writer holds its temporary's lock for as long as it is its own: one
    // whose lock is free is a leftover, whatever it holds.
    const bool live = lx::fstat(int(fd), &st) == 0 && (st.mode & lx::s_ifmt) == lx::s_ifreg &&
                      lx::flock(int(fd), lx::lock_sh | lx::lock_nb) == lx::E_WOULDBLOCK;
    const long n = live ? read_fd(int(fd), u.buf, u.cap) : lx::E_NOENT;
    lx::close(int(fd));
    if (live && !lx::is_error(n)) u.each(u.buf, n, u.ctx);
}

// Writes a new mark of TEMP_MARK_CHARS letters at out: 0 or the random
// source's error.
long draw_mark(char* out) {
    unsigned char bits[TEMP_MARK_BYTES];
    if (long r = lx::getrandom(bits, sizeof bits)) return r;
    constexpr unsigned NIBBLE = 4, LOW = 0xf;
    for (std::size_t i = 0; i < TEMP_MARK_BYTES; ++i) {
        out[2 * i] = char(TEMP_MARK_FIRST + (bits[i] >> NIBBLE));
        out[2 * i + 1] = char(TEMP_MARK_FIRST + (bits[i] & LOW));
    }
    out[TEMP_MARK_CHARS] = 0;
    return 0;
}

// Makes the writer's temporary at tmp (its stem, stem bytes, is written;
// the mark follows): created exclusively and locked at once. A name taken
// by a writer that is gone is swept and made again; one a sweeper locked
// before this writer could (it found the name in between) is the
// sweeper's to remove, and a new mark is drawn. The descriptor that holds
// the lock, or an error.
long make_temporary(char* tmp, std::size_t stem, std::uint32_t mode) {
    long fd = lx::E_EXIST;
    bool again = false; // the name was swept: it is made again
    for (int i = 0; i < TEMP_TRIES; ++i) {
        if (!again)
            if (long r = draw_mark(tmp + stem)) return r;
        again = false;
        fd = lx::open(tmp, lx::o_wronly | lx::o_creat | lx::o_excl | lx::o_nofollow, int(mode));
        if (fd == lx::E_EXIST) {
            again = sweep_one(tmp);
            continue;
        }
        if (lx::is_error(fd)) return fd;
        // A lock a sweeper took first makes the file the sweeper's; one
        // the file system does not keep (none) leaves none to take either.
        // The name must still hold the file: a sweeper may have removed it.
        if (lx::flock(int(fd), lx::lock_ex | lx::lock_nb) != lx::E_WOULDBLOCK) {
            lx::Stat held{}, named{};
            const long at = lx::lstat(tmp, &named);
            if (at != 0 && at != lx::E_NOENT) return fd;
            if (at == 0 && (lx::fstat(int(fd), &held) != 0 || same_file(held, named))) return fd;
        }
        lx::close(int(fd));
        fd = lx::E_EXIST;
    }
    return fd;
}

long pwrite_all(int fd, const char* p, std::size_t n, long off) {
    while (n > 0) {
        const long r = lx::pwrite(fd, p, n, off);
        if (lx::is_error(r)) return r;
        if (r == 0) return lx::E_IO;
        p += r;
        off += r;
        n -= std::size_t(r);
    }
    return 0;
}

long pread_all(int fd, char* p, std::size_t cap, long off) {
    std::size_t got = 0;
    while (got < cap) {
        const long r = lx::pread(fd, p + got, cap - got, off + long(got));
        if (lx::is_error(r)) return r;
        if (r == 0) break;
        got += std::size_t(r);
    }
    return long(got);
}

// Blank lines from the offset from to the offset to: the readers of the
// settings files skip them, so text followed by them reads as the text.
long pad_lines(int fd, std::size_t from, std::size_t to) {
    if (g.lfs[0] != '\n') std::memset(g.lfs, '\n', sizeof g.lfs);
    while (from < to) {
        const std::size_t n = to - from < sizeof g.lfs ? to - from : sizeof g.lfs;
        if (long r = pwrite_all(fd, g.lfs, n, long(from))) return r;
        from += n;
    }
    return 0;
}

// Writes the text at the file's start followed by blank lines up to total
// bytes, in one write, so that at every moment the file holds what it held
// or the text with its padding. (A text longer than the buffer, no
// settings file, is written and padded in turn.)
long pwrite_padded(int fd, const char* text, std::size_t n, std::size_t total) {
    if (total > sizeof g.pad) {
        const long r = pwrite_all(fd, text, n, 0);
        return r != 0 ? r : pad_lines(fd, n, total);
    }
    std::memcpy(g.pad, text, n);
    std::memset(g.pad + n, '\n', total - n);
    return pwrite_all(fd, g.pad, total, 0);
}

// Looks at the open file from its start: its first cap bytes into
// was->text (n, and more as read_head tells it), and whether it is the text
// the caller expects, byte for byte. One that cannot be read is not judged
// changed: the writer could not have read it either.
bool look(int fd, Replaced* was) {
    was->more = false;
    const long got = pread_all(fd, was->text, was->cap, 0);
    was->n = got;
    if (lx::is_error(got)) return true;
    const std::size_t head = std::size_t(got);
    bool same = head <= was->expect_n && (!was->expect || std::memcmp(was->text, was->expect, head) == 0);
    std::size_t at = head;
    char chunk[LOOK_CHUNK];
    for (;;) {
        const long r = pread_all(fd, chunk, sizeof chunk, long(at));
        if (lx::is_error(r)) return true;
        if (r == 0) break;
        if (at == head) was->more = r > 1 || chunk[0] != '\n';
        const std::size_t rn = std::size_t(r);
        same = same && at + rn <= was->expect_n && std::memcmp(chunk, was->expect + at, rn) == 0;
        at += rn;
        if (!same && at > head + 1) break; // changed, and told whether more lies past cap
    }
    return same && at == was->expect_n;
}

bool expects(const Replaced* was) {
    return was && (was->expect || was->expect_none);
}

// Writes the file where it lies: opened without creating it, its owner,
// group, permissions, ACL and other names stay. A new text longer than the
// old first makes its room with blank lines past the old end (the old
// settings then; a full disk or a size limit refuses it with the old text
// as it was, the room cut off again), then is written over the start in
// one write; one not longer is written in one write padded with blank
// lines to the old length (the new settings then) and the file is cut to
// it. A step that fails after the overwrite began puts the old text back
// in the same way; a put-back that fails answers its own error, and the
// file then holds what the failed step left: the new text followed by
// blank lines, or where a write failed part way, the start of the text it
// was writing over the rest.
long write_in_place(const char* path, const void* data, std::size_t n, Replaced* was) {
    const char* text = static_cast<const char*>(data);
    long fd = lx::open(path, lx::o_rdwr | lx::o_nofollow | lx::o_nonblock);
    const bool readable = !lx::is_error(fd);
    if (!readable) fd = lx::open(path, lx::o_wronly | lx::o_nofollow | lx::o_nonblock);
    if (lx::is_error(fd)) {
        if (was) was->n = read_head(path, was->text, was->cap, &was->more);
        return fd;
    }
    lx::Stat st{};
    long r = lx::fstat(int(fd), &st);
    const std::size_t on = r == 0 && st.size > 0 ? std::size_t(st.size) : 0;
    // The old text, held to be put back (one that cannot be read, or is
    // longer, is written over all the same).
    const bool kept =
        r == 0 && readable && on <= sizeof g.old && pread_all(int(fd), g.old, on, 0) == long(on);
    if (was && readable) {
        const bool same = look(int(fd), was);
        if (expects(was) && (was->expect_none || !same)) {
            lx::close(int(fd));
            return E_CHANGED;
        }
    } else if (was) {
        was->n = read_head(path, was->text, was->cap, &was->more);
    }
    std::size_t len = on; // the file's length as the steps leave it
    if (r == 0 && n > on) {
        r = pad_lines(int(fd), on, n);
        if (r != 0) {
            lx::ftruncate(int(fd), long(on));
            lx::close(int(fd));
            return r;
        }
        len = n;
        r = pwrite_all(int(fd), text, n, 0);
    } else if (r == 0) {
        r = pwrite_padded(int(fd), text, n, on);
        if (r == 0 && n < on) r = lx::ftruncate(int(fd), long(n));
        if (r == 0) len = n;
    }
    if (r == 0) r = lx::fsync(int(fd));
    if (r != 0 && kept) {
        // The old text back, whole and at its length: room for it first
        // (the new text and blank lines), then the old text and blank
        // lines over the new text's length, then the cut.
        long p = len < on ? pad_lines(int(fd), len, on) : 0;
        if (p == 0) p = pwrite_padded(int(fd), g.old, on, len > on ? len : on);
        if (p == 0 && len > on) p = lx::ftruncate(int(fd), long(on));
        if (p != 0) r = p;
    }
    const long c = lx::close(int(fd));
    return r == 0 && lx::is_error(c) ? c : r;
}

// Tells in was what the exchange put at tmp (the old file, or another
// writer's that took its place meanwhile) and removes it. The old file was
// held open and locked from before the exchange (old_fd), so that no
// sweeper removes it from under this writer; another file there is opened
// by its name.
void report_traded(const char* tmp, Replaced* was, long old_fd) {
    lx::Stat at{}, held{};
    if (lx::lstat(tmp, &at) != 0) {
        was->n = lx::E_IO; // it was there, but is gone: not known
        return;
    }
    long fd = old_fd;
    const bool by_name = fd < 0 || lx::fstat(int(fd), &held) != 0 || !same_file(held, at);
    if (by_name) {
        fd = lx::open(tmp, lx::o_rdonly | lx::o_nofollow | lx::o_nonblock);
        if (lx::is_error(fd)) {
            was->n = fd == lx::E_NOENT ? lx::E_IO : fd;
            return;
        }
        lx::flock(int(fd), lx::lock_sh | lx::lock_nb);
    }
    const long got = pread_all(int(fd), was->text, was->cap, 0);
    was->n = got;
    if (!lx::is_error(got) && std::size_t(got) == was->cap) {
        char tail[2];
        const long t = pread_all(int(fd), tail, sizeof tail, got);
        was->more = t == 2 || (t == 1 && tail[0] != '\n') || lx::is_error(t);
    }
    if (still_named(int(fd), tmp)) lx::unlink(tmp);
    if (by_name) lx::close(int(fd));
}

// Puts the new file at tmp in the old one's place. With was, the two trade
// places and the old text is looked at before it goes; where no file was,
// a new name is made only where none has appeared meanwhile.
long rename_into(const char* tmp, const char* path, bool had_old, Replaced* was, long old_fd) {
    if (!was) return lx::rename(tmp, path);
    long r = lx::rename(tmp, path, had_old ? lx::rename_exchange : lx::rename_noreplace);
    if (r == lx::E_EXIST) { // another writer made the file meanwhile
        had_old = true;
        r = lx::rename(tmp, path, lx::rename_exchange);
    } else if (r == lx::E_NOENT && had_old) { // removed meanwhile
        had_old = false;
        r = lx::rename(tmp, path, lx::rename_noreplace);
    }
    if (r == lx::E_INVAL || r == lx::E_NOSYS) { // a file system (or kernel) that trades no names
        was->n = lx::E_INVAL;
        was->more = false;
        return lx::rename(tmp, path);
    }
    if (r != 0) return r;
    was->n = lx::E_NOENT;
    was->more = false;
    if (had_old) report_traded(tmp, was, old_fd);
    return 0;
}

} // namespace

long replace(const char* link_path, const void* data, std::size_t n, Replaced* was) {
    char tmp[PATH_BYTES], target[PATH_BYTES];
    if (was) {
        was->n = lx::E_NOENT;
        was->more = false;
    }
    if (!link_path || !*link_path) return lx::E_NAMETOOLONG;
    // A settings file kept elsewhere through a link (a dotfiles folder) is
    // replaced where it lies, so that the link stays a link: the file that
    // a reader of the path opens. One out of the root is never written.
    bool outside = false;
    if (long r = lx::follow(link_path, target, sizeof target, true, &outside); r != 0) return r;
    if (outside) return lx::E_XDEV;
    const char* path = target;
    std::size_t pn = std::strlen(path);
    if (pn == 0 || pn + TEMP_EXTRA > sizeof tmp) return lx::E_NAMETOOLONG;
    const AsUser as_user;
    // The new file takes the old one's permissions: a private file stays
    // private.
    std::uint32_t mode = NEW_FILE_MODE;
    lx::Stat old{};
    long st = lx::stat(path, &old);
    bool had_old = st == 0;
    if (had_old)
        mode = old.mode & PERMISSION_BITS;
    else if (st != lx::E_NOENT)
        return st;
    char dir[PATH_BYTES];
    folder_of(path, pn, dir);
    // The kernel refuses every step in a protected file or folder, with
    // the number it gives a user who may not: told apart here, and nothing
    // made in a folder that would keep it (an append-only folder lets a
    // temporary in, but never out again).
    if ((had_old && lx::protected_from_changes(path)) || lx::protected_from_changes(dir)) return E_PROTECTED;
    // The rename asks the folder alone: a file the user made read-only, or
    // another user's, would be replaced all the same. The kernel is asked
    // whether the user may write the file itself, as for a write in place,
    // and the folder whether it takes the new name.
    if (had_old)
        if (long a = lx::access(path, lx::w_ok))
            return a == lx::E_ACCES && old.uid != lx::getuid() ? E_OTHERS : a;
    // What writers that are gone left beside the file goes first.
    sweep_temporaries(path, pn);
    const bool regular = had_old && is_regular(old);
    // A file with other names (a hard link) keeps them only where it lies.
    if (regular && old.links > 1) return write_in_place(path, data, n, was);
    // The user's own writable file in a folder that takes no new name is
    // written where it lies.
    if (long a = lx::access(dir, lx::w_ok | lx::x_ok))
        return a == lx::E_ACCES && regular ? write_in_place(path, data, n, was) : a;
    // ".<name>.saving-<pid>-" in the file's folder; the mark follows.
    const std::size_t cut = name_start(path, pn);
    std::memcpy(tmp, path, cut);
    std::size_t stem = cut;
    tmp[stem++] = '.';
    std::memcpy(tmp + stem, path + cut, pn - cut);
    stem += pn - cut;
    std::memcpy(tmp + stem, TEMP_INFIX, sizeof TEMP_INFIX - 1);
    stem += sizeof TEMP_INFIX - 1;
    const long pid = lx::getpid();
    stem += trace::format_uint(std::uint64_t(pid > 0 ? pid : 0), tmp + stem);
    tmp[stem++] = '-';
    const long fd = make_temporary(tmp, stem, had_old ? mode & OWNER_BITS : mode);
    if (lx::is_error(fd)) return fd;
    long r = write_all(int(fd), data, n);
    // A file another user shares through its group stays that user's, and
    // one of a group the user is not in keeps its group: the new file
    // takes its owner and group, and then its ACL, or the old file is
    // written where it lies.
    bool in_place = false;
    if (r == 0 && had_old) r = lx::keep_owner(int(fd), path);
    if (r == 0 && had_old) r = lx::keep_acl(int(fd), path);
    if (r == lx::E_PERM && regular) in_place = true;
    // The permissions last: the new file was made with the owner's alone,
    // and a change of owner clears the set-id bits.
    if (r == 0 && had_old) r = lx::fchmod(int(fd), mode);
    // The data reach the disk before the name does: a crash after the
    // rename finds the new text, not an empty file.
    if (r == 0) r = lx::fsync(int(fd));
    // The file as it is now, held open (and locked, so that no sweeper
    // removes it once an exchange has put it at the temporary's name): the
    // writer's last look before its rename.
    long old_fd = -1;
    if (r == 0 && was) {
        old_fd = open_regular(path);
        if (!lx::is_error(old_fd)) {
            lx::flock(int(old_fd), lx::lock_sh | lx::lock_nb);
            const bool same = look(int(old_fd), was);
            if (expects(was) && (was->expect_none || !same)) r = E_CHANGED;
        } else if (old_fd == lx::E_NOENT) {
            was->n = lx::E_NOENT;
            if (was->expect) r = E_CHANGED; // the file is gone
        } else if (was->expect_none) {
            was->n = old_fd;
            r = E_CHANGED; // a file is there
        }
    }
    if (r == 0) r = rename_into(tmp, path, had_old, was, old_fd);
    // The temporary stays locked until the rename is done or it is
    // removed. Its data were synced: closing it can lose nothing.
    if (r != 0) lx::unlink(tmp);
    lx::close(int(fd));
    if (old_fd >= 0) lx::close(int(old_fd));
    if (r != 0) return in_place ? write_in_place(path, data, n, was) : r;
    // The new text is in place: the write is done. The folder's sync only
    // makes the rename survive a crash sooner, and a folder the user may
    // write but not read (mode 0333) cannot be opened for it.
    sync_parent(path, pn);
    return 0;
}

const char* reason(long err) {
    if (err == lx::E_XDEV) return "it is a link out of the system's root, read but never written";
    if (err == lx::E_LOOP) return "its links run in a loop or are too many";
    if (err == lx::E_ACCES) return "access denied";
    if (err == E_PROTECTED) return "it is protected from changes";
    if (err == E_OTHERS) return "it is another user's, and this user may not write it";
    if (err == E_CHANGED) return "another program changed it meanwhile";
    if (err == lx::E_PERM) return "the system does not permit it";
    if (err == lx::E_ROFS) return "the file system is read-only";
    if (err == lx::E_NOSPC) return "no room left";
    if (err == lx::E_FBIG) return "it would be larger than the system allows a file";
    if (err == lx::E_DQUOT) return "the user's disk quota is used up";
    if (err == lx::E_IO) return "the disk failed";
    if (err == lx::E_NOENT) return "its folder is missing";
    if (err == lx::E_NAMETOOLONG) return "its path is too long";
    return "the write failed";
}

void tell_unsaved(const char** told, const char* who, const char* path, const char* why) {
    if (*told == why) return;
    *told = why;
    trace::Line(who).put(path).put(": the change could not be saved, ").put(why).emit_error();
}

bool exists(const char* path) {
    long fd = open_regular(path);
    if (lx::is_error(fd)) return false;
    lx::close(int(fd));
    return true;
}

void saves_under_way(const char* path, char* buf, std::size_t cap,
                     void (*each)(const char* text, long n, void* ctx), void* ctx) {
    const std::size_t pn = std::strlen(path);
    if (pn == 0 || pn >= PATH_BYTES) return;
    const std::size_t cut = name_start(path, pn);
    char dir[PATH_BYTES];
    folder_of(path, pn, dir);
    UnderWay u{{path, cut, path + cut, pn - cut}, buf, cap, each, ctx};
    lx::list_dir(dir, under_way_name, &u);
}

} // namespace files
