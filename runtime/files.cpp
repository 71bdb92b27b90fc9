#include "runtime/files.h"

#include <cstring>

#include "runtime/lx.h"
#include "runtime/trace.h"

namespace files {

long read_all(const char* path, void* buf, std::size_t cap) {
    long fd = lx::open(path, lx::o_rdonly);
    if (lx::is_error(fd)) return fd;
    std::size_t got = 0;
    char* out = static_cast<char*>(buf);
    while (got < cap) {
        long r = lx::read(int(fd), out + got, cap - got);
        if (lx::is_error(r)) {
            lx::close(int(fd));
            return r;
        }
        if (r == 0) break;
        got += std::size_t(r);
    }
    lx::close(int(fd));
    return long(got);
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

} // namespace

long replace(const char* path, const void* data, std::size_t n) {
    char tmp[1024];
    std::size_t pn = path ? std::strlen(path) : 0;
    if (pn == 0 || pn + TEMP_SUFFIX_CAP > sizeof tmp) return lx::E_NAMETOOLONG;
    std::memcpy(tmp, path, pn);
    std::memcpy(tmp + pn, TEMP_MARK, sizeof TEMP_MARK - 1);
    std::size_t stem = pn + sizeof TEMP_MARK - 1;
    stem += trace::format_int(lx::getpid(), tmp + stem);
    tmp[stem++] = '-';
    long fd = lx::E_EXIST;
    for (int i = 0; i < TEMP_TRIES && fd == lx::E_EXIST; ++i) {
        tmp[stem + trace::format_int(g_temp_serial++, tmp + stem)] = 0;
        fd = lx::open(tmp, lx::o_wronly | lx::o_creat | lx::o_excl, 0644);
    }
    if (lx::is_error(fd)) return fd;
    long r = write_all(int(fd), data, n);
    long c = lx::close(int(fd));
    if (r == 0 && lx::is_error(c)) r = c;
    if (r == 0) r = lx::rename(tmp, path);
    if (r != 0) lx::unlink(tmp);
    return r;
}

bool exists(const char* path) {
    long fd = lx::open(path, lx::o_rdonly);
    if (lx::is_error(fd)) return false;
    lx::close(int(fd));
    return true;
}

} // namespace files
