// Pieces the hash programs share: a small fixed-seed generator and a UTF-8
// encoder for the random texts of their corpora.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "sys/utf8.h"

namespace hashcorpus {

// FNV-1a over 64 bits, with the length of each piece mixed in so that
// pieces cannot shift across each other; wide hashes take whole words
// (and fold the high bits down) for large pictures.
struct Hash {
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::uint64_t items = 0;
    bool wide = false;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        std::size_t i = 0;
        for (; wide && i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, b + i, 8);
            h = (h ^ w) * 0x100000001b3ull;
            h ^= h >> 29;
        }
        for (; i < n; ++i)
            h = (h ^ b[i]) * 0x100000001b3ull;
    }
    void piece(const void* p, std::size_t n) {
        std::uint64_t len = n;
        bytes(&len, sizeof len);
        bytes(p, n);
        ++items;
    }
    template <typename T> void value(T v) { piece(&v, sizeof v); }
};

struct Rng {
    std::uint64_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return std::uint32_t(s >> 11);
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
};

inline void put_utf8(std::string& s, std::uint32_t cp) {
    char b[4];
    s.append(b, utf8::encode(cp, b));
}

} // namespace hashcorpus
