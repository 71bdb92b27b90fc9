// Error numbers of the system: what a private call (and a Linux call of the
// runtime) answers when it fails, negated. Any answer in -4095..-1 is an
// error; callers test with is_error and compare with these names.
//
//   std::int64_t r = kcall::call(kabi::SYS_POWER_QUERY, kabi::power::BATTERY_LEVEL);
//   if (r == kabi::E_NOENT) ... no battery
#pragma once
#include <cstdint>

namespace kabi {

inline constexpr std::int64_t E_PERM = -1;         // not permitted
inline constexpr std::int64_t E_NOENT = -2;        // no such entry
inline constexpr std::int64_t E_SRCH = -3;         // no such process
inline constexpr std::int64_t E_IO = -5;           // the service failed
inline constexpr std::int64_t E_TOOBIG = -7;       // the answer does not fit the buffer
inline constexpr std::int64_t E_BADF = -9;         // not a descriptor
inline constexpr std::int64_t E_NOMEM = -12;       // out of memory or ids
inline constexpr std::int64_t E_ACCES = -13;       // access denied
inline constexpr std::int64_t E_FAULT = -14;       // no buffer where one was needed
inline constexpr std::int64_t E_EXIST = -17;       // already there
inline constexpr std::int64_t E_XDEV = -18;        // out of the system's root (a link leading out)
inline constexpr std::int64_t E_INVAL = -22;       // a bad argument
inline constexpr std::int64_t E_FBIG = -27;        // larger than the system allows the file
inline constexpr std::int64_t E_NOSPC = -28;       // no room left
inline constexpr std::int64_t E_ROFS = -30;        // a read-only file system
inline constexpr std::int64_t E_NAMETOOLONG = -36; // a path too long
inline constexpr std::int64_t E_NOSYS = -38;       // no such call
inline constexpr std::int64_t E_LOOP = -40;        // a loop of links, or more than are followed
inline constexpr std::int64_t E_DQUOT = -122;      // the user's disk quota is used up

// The lowest error answer; every answer from here to -1 is an error.
inline constexpr std::int64_t ERROR_LOWEST = -4095;

constexpr bool is_error(std::int64_t r) {
    return r >= ERROR_LOWEST && r <= -1;
}

} // namespace kabi
