// Timed work in tests: how long a call took, and whether this is a
// sanitizer build (whose slowdown a time limit must leave room for).
#pragma once
#include <chrono>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif

// Milliseconds that f() took.
template <class F> double time_ms(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace testsupport
