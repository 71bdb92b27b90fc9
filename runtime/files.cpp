#include "runtime/files.h"

#include <cstring>

#include "runtime/lx.h"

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

long replace(const char* path, const void* data, std::size_t n) {
    char tmp[1024];
    std::size_t pn = path ? std::strlen(path) : 0;
    if (pn == 0 || pn + 5 > sizeof tmp) return lx::E_NAMETOOLONG;
    std::memcpy(tmp, path, pn);
    std::memcpy(tmp + pn, ".new", 5);
    long fd = lx::open(tmp, lx::o_wronly | lx::o_creat | lx::o_trunc, 0644);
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
