#include "runtime/trace.h"

#include <cstring>

#include "runtime/lx.h"

namespace trace {

std::size_t format_uint(std::uint64_t v, char* out) {
    char tmp[24];
    std::size_t n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    out[n] = 0;
    return n;
}

std::size_t format_int(std::int64_t v, char* out) {
    if (v < 0) {
        out[0] = '-';
        // Negate in unsigned arithmetic so that INT64_MIN is fine.
        return 1 + format_uint(0 - std::uint64_t(v), out + 1);
    }
    return format_uint(std::uint64_t(v), out);
}

Line::Line(const char* prefix) {
    put(prefix);
}

void Line::raw(const char* s, std::size_t n) {
    // Keep one byte for the newline; a long line is cut, never overrun.
    if (n > CAP - 1 - n_) n = CAP - 1 - n_;
    std::memcpy(buf_ + n_, s, n);
    n_ += n;
}

Line& Line::put(const char* s) {
    if (s) raw(s, std::strlen(s));
    return *this;
}

Line& Line::outside(const char* s, std::size_t n) {
    static const char hexd[] = "0123456789abcdef";
    for (std::size_t i = 0; s && i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char esc[4] = {'\\', 'x', hexd[c >> 4], hexd[c & 15]};
            raw(esc, 4);
        } else {
            raw(reinterpret_cast<const char*>(&s[i]), 1);
        }
    }
    return *this;
}

Line& Line::outside(const char* s) {
    return outside(s, s ? std::strlen(s) : 0);
}

Line& Line::num(std::int64_t v) {
    char b[24];
    raw(b, format_int(v, b));
    return *this;
}

Line& Line::unum(std::uint64_t v) {
    char b[24];
    raw(b, format_uint(v, b));
    return *this;
}

Line& Line::hex(std::uint64_t v) {
    static const char hexd[] = "0123456789abcdef";
    char b[16];
    std::size_t n = 0;
    do {
        b[15 - n++] = hexd[v & 15];
        v >>= 4;
    } while (v);
    raw(b + 16 - n, n);
    return *this;
}

Line& Line::kv(const char* key, std::int64_t v) {
    put(" ").put(key).put("=");
    return num(v);
}

Line& Line::kv_text(const char* key, const char* outside_text) {
    put(" ").put(key).put("=");
    return outside(outside_text);
}

void Line::emit() {
    buf_[n_] = '\n';
    lx::write(1, buf_, n_ + 1);
}

void put_text(const char* s) {
    if (s && *s) lx::write(1, s, std::strlen(s));
}

void put_num(std::int64_t v) {
    char b[24];
    lx::write(1, b, format_int(v, b));
}

void put_outside(const char* s, std::size_t n) {
    Line piece("");
    piece.outside(s, n);
    if (piece.size()) lx::write(1, piece.data(), piece.size());
}

void put_unum(std::uint64_t v) {
    char b[24];
    lx::write(1, b, format_uint(v, b));
}

} // namespace trace
