// Side-by-side timing for the benchmark programs: ours and the peers doing
// the same work, timed in alternating rounds so a busy machine slows every
// side alike, and printed as one table per bench with one ratio convention:
// peer time / our time, above 1 means we are faster.
//
//   benchcmp::init(argc, argv);                 // takes --quick out of argv
//   benchcmp::Table t("Glyphs, 16 px", {"ours", "FreeType", "stb"});
//   t.row("ascii", benchcmp::compare({[&] { ours(); }, [&] { ft(); }, [&] { stb(); }}));
//   t.print();
//
// Each round times every side once (a batch of calls long enough to read
// the clock well), starting with a different side each round; the figure of
// a side is the median over the rounds and its spread is the lowest and
// highest round. A ratio is taken per round (the two sides ran moments
// apart) and reported as the median of those with their spread.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace benchcmp {

struct Options {
    bool quick = false;
    int rounds = 9;        // at least five, always odd so the median is a round
    double batch_s = 0.04; // clock time of one side's batch in one round
    double warm_s = 0.02;  // untimed calls before the first round
};

inline Options& options() {
    static Options o;
    return o;
}

// Takes "--quick" out of the arguments (so a Google Benchmark program can
// parse the rest) and shortens every batch.
inline void init(int& argc, char** argv) {
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options().quick = true;
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    if (options().quick) {
        options().rounds = 5;
        options().batch_s = 0.008;
        options().warm_s = 0.004;
    }
}

inline bool quick() {
    return options().quick;
}

// One side's times in nanoseconds per call, one per round.
struct Series {
    std::vector<double> ns;
};

inline double median_of(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

using Clock = std::chrono::steady_clock;

// Calls fn repeatedly for about seconds; returns the calls made and the time.
inline double batch_ns(const std::function<void()>& fn, double seconds, long& calls) {
    calls = 0;
    const auto t0 = Clock::now();
    double el = 0;
    do {
        fn();
        ++calls;
        el = std::chrono::duration<double>(Clock::now() - t0).count();
    } while (el < seconds);
    return el * 1e9;
}

// Times the sides in alternating rounds; the result has one series per side.
inline std::vector<Series> compare(const std::vector<std::function<void()>>& sides) {
    const Options& o = options();
    std::vector<Series> out(sides.size());
    long calls = 0;
    for (const auto& s : sides)
        batch_ns(s, o.warm_s, calls);
    for (int r = 0; r < o.rounds; ++r)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + std::size_t(r)) % sides.size();
            const double ns = batch_ns(sides[i], o.batch_s, calls);
            out[i].ns.push_back(ns / double(calls));
        }
    return out;
}

// Times a call whose preparation must not be timed (a fresh surface before
// each draw): every round prepares and times each side `reps` times and keeps
// the median of those, in nanoseconds.
inline std::vector<Series> compare_prepared(const std::vector<std::function<void()>>& prepare,
                                            const std::vector<std::function<void()>>& sides, int reps) {
    const Options& o = options();
    std::vector<Series> out(sides.size());
    for (int r = 0; r < o.rounds; ++r)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + std::size_t(r)) % sides.size();
            std::vector<double> t;
            for (int j = 0; j < reps; ++j) {
                prepare[i]();
                const auto t0 = Clock::now();
                sides[i]();
                t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
            }
            out[i].ns.push_back(median_of(t));
        }
    return out;
}

struct Figure {
    double median = 0, lo = 0, hi = 0;
};

inline Figure figure(const std::vector<double>& v) {
    Figure f;
    if (v.empty()) return f;
    f.median = median_of(v);
    f.lo = *std::min_element(v.begin(), v.end());
    f.hi = *std::max_element(v.begin(), v.end());
    return f;
}

// Peer time / our time, per round, for the rounds both sides ran.
inline Figure ratio(const Series& ours, const Series& peer) {
    std::vector<double> r;
    for (std::size_t i = 0; i < ours.ns.size() && i < peer.ns.size(); ++i)
        if (ours.ns[i] > 0) r.push_back(peer.ns[i] / ours.ns[i]);
    return figure(r);
}

// One table: the first side is ours, every further side a peer with its
// ratio column. Times print in the unit that suits the largest median.
class Table {
  public:
    Table(std::string title, std::vector<std::string> sides)
        : title_(std::move(title)), sides_(std::move(sides)) {}

    void row(std::string label, std::vector<Series> s) { rows_.push_back({std::move(label), std::move(s)}); }

    void print() const {
        std::printf("\n%s\n", title_.c_str());
        std::printf(
            "(median of %d alternating rounds, spread [lowest..highest]; ratio = peer time / our time, "
            "above 1 we are faster)\n",
            options().rounds);
        double biggest = 0;
        for (const auto& r : rows_)
            for (const auto& s : r.s)
                biggest = std::max(biggest, figure(s.ns).median);
        const char* unit = biggest >= 1e6 ? "ms" : biggest >= 1e3 ? "us" : "ns";
        const double div = biggest >= 1e6 ? 1e6 : biggest >= 1e3 ? 1e3 : 1;
        std::size_t lw = 4;
        for (const auto& r : rows_)
            lw = std::max(lw, r.label.size());
        std::printf("%-*s", int(lw), "case");
        for (std::size_t i = 0; i < sides_.size(); ++i) {
            std::printf("  %24s", (sides_[i] + " " + unit).c_str());
            if (i > 0) std::printf("  %20s", ("ratio " + sides_[i]).substr(0, 20).c_str());
        }
        std::printf("\n");
        for (const auto& r : rows_) {
            std::printf("%-*s", int(lw), r.label.c_str());
            for (std::size_t i = 0; i < sides_.size() && i < r.s.size(); ++i) {
                const Figure f = figure(r.s[i].ns);
                char cell[64];
                std::snprintf(cell, sizeof cell, "%.3g [%.3g..%.3g]", f.median / div, f.lo / div, f.hi / div);
                std::printf("  %24s", cell);
                if (i > 0) {
                    const Figure q = ratio(r.s[0], r.s[i]);
                    std::snprintf(cell, sizeof cell, "%.2f [%.2f..%.2f]", q.median, q.lo, q.hi);
                    std::printf("  %20s", cell);
                }
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }

  private:
    struct Row {
        std::string label;
        std::vector<Series> s;
    };
    std::string title_;
    std::vector<std::string> sides_;
    std::vector<Row> rows_;
};

} // namespace benchcmp
