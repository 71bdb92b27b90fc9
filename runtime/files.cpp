#include "runtime/files.h"

#include <cstdint>
#include <cstring>

#include "runtime/binding.h"
#include "runtime/lx.h"
#include "runtime/trace.h"

namespace files {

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

void folder_of(const char* path, std::size_t pn, char* dir) {
    std::size_t cut = pn;
    while (cut > 0 && path[cut - 1] != '/')
        --cut;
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

// A temporary is "<path>.new-<pid>-<serial>", created exclusively: no two
// writers ever share one, and a name already taken (by another writer, a
// crash's leftover or a link placed there) is passed over for the next.
constexpr char TEMP_MARK[] = ".new-";
constexpr int TEMP_TRIES = 100;
// The mark, two decimal numbers of at most 20 bytes, a dash and the NUL.
constexpr std::size_t TEMP_SUFFIX_CAP = sizeof TEMP_MARK + 2 * 20 + 1;
std::int64_t g_temp_serial;
// A file that did not exist yet is made readable by all, as the system's
// settings files are; an existing file keeps its permission bits.
constexpr std::uint32_t NEW_FILE_MODE = 0644, PERMISSION_BITS = 07777;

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

} // namespace

namespace {

// The kernel judges the replace as the system's user's work throughout.
struct AsUser {
    AsUser() { binding::user_checks(true); }
    ~AsUser() { binding::user_checks(false); }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
};

} // namespace

namespace {

// The owner's permission bits: a new file is made with these alone and
// opened to the old one's group and others only once it carries the old
// one's owner, group and ACL.
constexpr std::uint32_t OWNER_BITS = 0700;

// The longest old text a write in place holds to put back should a step
// after the first overwrite fail (settings files are far shorter).
constexpr std::size_t IN_PLACE_KEEP = 16384;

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

// Writes the file where it lies: opened without creating it, its owner,
// group, permissions, ACL and other names stay. The old text stays whole
// until the new one is: the new text's part past the old end is written
// first (a full disk or a size limit refuses it while the old text is
// untouched, and what got there is cut off again), then the old text is
// written over and cut to the new length, and a step that fails after the
// overwrite began puts the old text back.
long write_in_place(const char* path, const void* data, std::size_t n, Replaced* was) {
    if (was) was->n = read_head(path, was->text, was->cap, &was->more);
    const char* text = static_cast<const char*>(data);
    long fd = lx::open(path, lx::o_rdwr | lx::o_nofollow | lx::o_nonblock);
    const bool readable = !lx::is_error(fd);
    if (!readable) fd = lx::open(path, lx::o_wronly | lx::o_nofollow | lx::o_nonblock);
    if (lx::is_error(fd)) return fd;
    static char old[IN_PLACE_KEEP];
    lx::Stat st{};
    long r = lx::fstat(int(fd), &st);
    const std::size_t on = r == 0 && st.size > 0 ? std::size_t(st.size) : 0;
    // The old text, held to be put back (one that cannot be read, or is
    // longer, is written over all the same).
    const bool kept = r == 0 && readable && on <= sizeof old && read_fd(int(fd), old, on) == long(on);
    if (r == 0 && n > on) {
        r = pwrite_all(int(fd), text + on, n - on, long(on));
        if (r != 0) {
            lx::ftruncate(int(fd), long(on));
            lx::close(int(fd));
            return r;
        }
    }
    if (r == 0) r = pwrite_all(int(fd), text, n < on ? n : on, 0);
    if (r == 0 && n < on) r = lx::ftruncate(int(fd), long(n));
    if (r == 0) r = lx::fsync(int(fd));
    if (r != 0 && kept) {
        // The old text back, whole and at its length.
        pwrite_all(int(fd), old, on, 0);
        lx::ftruncate(int(fd), long(on));
    }
    const long c = lx::close(int(fd));
    return r == 0 && lx::is_error(c) ? c : r;
}

// Puts the new file at tmp in the old one's place. With was, the two trade
// places and the old text is looked at before it goes; where no file was,
// a new name is made only where none has appeared meanwhile.
long rename_into(const char* tmp, const char* path, bool had_old, Replaced* was) {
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
        return lx::rename(tmp, path);
    }
    if (r != 0 || !had_old) return r;
    was->n = read_head(tmp, was->text, was->cap, &was->more);
    lx::unlink(tmp);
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
    if (pn == 0 || pn + TEMP_SUFFIX_CAP > sizeof tmp) return lx::E_NAMETOOLONG;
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
    const bool regular = had_old && (old.mode & lx::s_ifmt) == lx::s_ifreg;
    // A file with other names (a hard link) keeps them only where it lies.
    if (regular && old.links > 1) return write_in_place(path, data, n, was);
    // The user's own writable file in a folder that takes no new name is
    // written where it lies.
    if (long a = lx::access(dir, lx::w_ok | lx::x_ok))
        return a == lx::E_ACCES && regular ? write_in_place(path, data, n, was) : a;
    std::memcpy(tmp, path, pn);
    std::memcpy(tmp + pn, TEMP_MARK, sizeof TEMP_MARK - 1);
    std::size_t stem = pn + sizeof TEMP_MARK - 1;
    stem += trace::format_int(lx::getpid(), tmp + stem);
    tmp[stem++] = '-';
    long fd = lx::E_EXIST;
    const std::uint32_t first_mode = had_old ? mode & OWNER_BITS : mode;
    for (int i = 0; i < TEMP_TRIES && fd == lx::E_EXIST; ++i) {
        tmp[stem + trace::format_int(g_temp_serial++, tmp + stem)] = 0;
        fd = lx::open(tmp, lx::o_wronly | lx::o_creat | lx::o_excl | lx::o_nofollow, int(first_mode));
    }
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
    long c = lx::close(int(fd));
    if (r == 0 && lx::is_error(c)) r = c;
    if (r == 0) r = rename_into(tmp, path, had_old, was);
    if (r != 0) {
        lx::unlink(tmp);
        return in_place ? write_in_place(path, data, n, was) : r;
    }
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

} // namespace files
