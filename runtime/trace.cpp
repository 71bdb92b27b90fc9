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

namespace {

// The length of the well-formed UTF-8 sequence at s (at most n bytes), 0
// when there is none. The runtime lies below the system's decoder, so
// this small check is its own.
std::size_t utf8_length(const unsigned char* s, std::size_t n) {
    const unsigned char c = s[0];
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf; // the second byte's range
    if (c >= 0xc2 && c <= 0xdf)
        len = 2;
    else if (c >= 0xe0 && c <= 0xef)
        len = 3, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
    else if (c >= 0xf0 && c <= 0xf4)
        len = 4, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
    if (len == 0 || len > n || s[1] < lo || s[1] > hi) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (s[i] < 0x80 || s[i] > 0xbf) return 0;
    return len;
}

// Bidi controls (ALM, LRM, RLM, the embeddings, overrides and isolates):
// they could reorder the rest of the line as a reader's terminal shows it.
bool bidi_control(const unsigned char* s, std::size_t len) {
    if (len == 2) return s[0] == 0xd8 && s[1] == 0x9c;
    if (len != 3 || s[0] != 0xe2) return false;
    if (s[1] == 0x80) return s[2] == 0x8e || s[2] == 0x8f || (s[2] >= 0xaa && s[2] <= 0xae);
    return s[1] == 0x81 && s[2] >= 0xa6 && s[2] <= 0xa9;
}

} // namespace

Line& Line::outside(const char* s, std::size_t n) {
    static const char hexd[] = "0123456789abcdef";
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    for (std::size_t i = 0; s && i < n;) {
        const unsigned char c = u[i];
        std::size_t len = c < 0x80 ? 1 : utf8_length(u + i, n - i);
        const bool escaped = c < 0x20 || c == 0x7f || c == '\\' || len == 0 || bidi_control(u + i, len);
        if (len == 0) len = 1; // a byte of no sequence: itself escaped
        if (!escaped) {
            raw(s + i, len);
        } else {
            for (std::size_t k = 0; k < len; ++k) {
                char esc[4] = {'\\', 'x', hexd[u[i + k] >> 4], hexd[u[i + k] & 15]};
                raw(esc, 4);
            }
        }
        i += len;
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

void Line::emit_error() {
    buf_[n_] = '\n';
    lx::write(2, buf_, n_ + 1);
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
