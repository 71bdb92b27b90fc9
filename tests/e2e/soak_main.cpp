// scripts/soak's program: the bar under the churn for a span of virtual
// hours on a private end-to-end root, sampled every virtual hour; prints the
// figures (tests/e2e/soak.h) and exits 1 when the run went wrong: a failed
// start, a loop that did not end on quit, a refused churn line, a file the
// scenario did not write, or heap growth after the first hour.
//
//   taskbar_soak [HOURS [SEED [MEAN_MS]]]      (default 24 1 2000)
#include <cstdio>
#include <cstdlib>

#include "../support/e2e_root.h"
#include "host/host.h"
#include "soak.h"

namespace {
// Heap growth allowed after the first hour.
constexpr std::size_t SETTLED_SLACK = 32 * 1024;
constexpr long DEFAULT_HOURS = 24;
constexpr long SECONDS_PER_HOUR = 3600;
} // namespace

int main(int argc, char** argv) {
    if (!host::install()) return 2;
    soak::Options o;
    const long hours = argc > 1 ? std::atol(argv[1]) : DEFAULT_HOURS;
    if (argc > 2) o.seed = std::strtoull(argv[2], nullptr, 10);
    if (argc > 3) o.mean_ms = std::atol(argv[3]);
    if (hours < 1 || o.mean_ms < 1) {
        std::fprintf(stderr, "usage: taskbar_soak [HOURS [SEED [MEAN_MS]]]\n");
        return 2;
    }
    o.span_s = hours * SECONDS_PER_HOUR;
    o.sample_s = SECONDS_PER_HOUR;
    testsupport::E2eRoot root;
    if (!root.make("soak")) return 2;
    const soak::Figures f = soak::run(o, root.dir());
    std::fputs(soak::report(f, o).c_str(), stdout);
    bool flat = true;
    for (std::size_t i = 2; i < f.memory.size(); ++i)
        if (f.memory[i] > f.memory[1] + SETTLED_SLACK) flat = false;
    const bool measured = f.memory.size() > 1 && f.memory[1] != 0; // not under the sanitizers' allocator
    const bool ok = f.start_rc == 0 && f.ended && f.refused == 0 && f.stray.empty() && flat;
    std::printf("heap flat after the first hour: %s\nresult: %s\n",
                !measured ? "not measured"
                : flat    ? "yes"
                          : "no",
                ok ? "pass" : "FAIL");
    return ok ? 0 : 1;
}
