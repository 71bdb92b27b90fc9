// Timing for the benchmark programs: the best time of one call over a short
// budget, and the choice of sections from the command line.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

namespace benchtime {

// Best time of one call in nanoseconds: one warm call, then at least five
// runs and as many more as fit the budget (at most 2000).
inline double best_ns(const std::function<void()>& fn, double budget_s = 0.25) {
    fn(); // warm
    double best = 1e300;
    auto start = std::chrono::steady_clock::now();
    int runs = 0;
    while (runs < 5 ||
           (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budget_s &&
            runs < 2000)) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
        ++runs;
    }
    return best;
}

// Without arguments every section runs; with them, only those named.
inline bool wanted(int argc, char** argv, const char* name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

} // namespace benchtime
