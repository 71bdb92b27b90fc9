// Timed work in tests: how long a call took, and the guard against a hang.
// A bound on the work a call does counts that work (a module's tally of
// reads, points or lines), never its time, which varies with the machine's
// load; what is left timed only catches a call that does not end.
#pragma once
#include <chrono>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif

// Seconds a guarded call may take: far above what any of them takes under
// the sanitizers on two loaded cores, and far below what the unbounded work
// each guards against would take.
inline constexpr unsigned HANG_GUARD_S = 60;
inline constexpr double HANG_GUARD_MS = HANG_GUARD_S * 1000.0;

// Milliseconds that f() took.
template <class F> double time_ms(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace testsupport
