// The private-call gateway: calls 1001..2141 of the system's kernel
// (numbers in abi/calls.h). A result in -4095..-1 is an error
// (abi/errors.h).
//
//   std::int64_t r = kcall::call(kabi::SYS_CLOCK_GET, kabi::clock::TICKS);
//   if (kcall::is_error(r)) ...
#pragma once
#include <cstdint>

#include "abi/errors.h"

namespace kcall {

std::int64_t call(std::uint64_t number, std::uint64_t a1 = 0, std::uint64_t a2 = 0, std::uint64_t a3 = 0,
                  std::uint64_t a4 = 0, std::uint64_t a5 = 0, std::uint64_t a6 = 0);

inline bool is_error(std::int64_t r) {
    return kabi::is_error(r);
}

template <typename T> inline std::uint64_t ptr(T* p) {
    return reinterpret_cast<std::uint64_t>(p);
}

} // namespace kcall
