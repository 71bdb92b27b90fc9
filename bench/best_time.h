// Timing for the benchmark programs: the best time of one call over a short
// budget, the median of timed draws, a ground to draw on, and the choice of
// sections from the command line.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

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

// Microseconds of one draw after an untimed preparation: the median of
// draws runs.
template <class P, class F> double median_us(int draws, P&& prepare, F&& draw) {
    std::vector<double> t;
    for (int i = 0; i < draws; ++i) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        draw();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e6);
    }
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
}

// Fills w x h pixels with one colour given as R, G, B, A; bgra stores it in
// the B, G, R, A order of the peers' surfaces.
inline void paint_ground(std::uint8_t* px, int w, int h, bool bgra, const std::uint8_t ground[4]) {
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h) * 4; i += 4) {
        px[i] = ground[bgra ? 2 : 0], px[i + 1] = ground[1], px[i + 2] = ground[bgra ? 0 : 2];
        px[i + 3] = ground[3];
    }
}

// Without arguments every section runs; with them, only those named.
inline bool wanted(int argc, char** argv, const char* name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

} // namespace benchtime
