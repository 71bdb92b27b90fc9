// The bar under an hour of churn: seeded random input and service changes
// of every kind, broken settings files among them. Nothing may crash, hang
// (the watchdog's alarm ends a stuck turn), grow the heap once the run has
// settled, refuse its own scenario lines or write a file the scenario did
// not ask for; the quit at the end still ends the loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/e2e_root.h"
#include "../support/toolkit_reset.h"
#include "soak.h"
#include "wlib/lib.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/scene/widget.h"

namespace {

// Heap growth allowed between the settled sample and the last: caches that
// fill once (symbols, glyphs, shaped texts) fill in the first samples.
constexpr std::size_t SETTLED_SLACK = 32 * 1024;

class Soak : public ::testing::Test {
  protected:
    void TearDown() override { testsupport::reset_toolkit(); }
};

TEST_F(Soak, AnHourOfChurnLeavesTheBarWhole) {
    testsupport::E2eRoot root;
    ASSERT_TRUE(root.make("soak"));
    soak::Options o;
    o.seed = 1;
    // TASKBAR_SOAK_SPAN=SECONDS runs a shorter (or longer) soak by hand.
    o.span_s = std::getenv("TASKBAR_SOAK_SPAN") ? std::atoll(std::getenv("TASKBAR_SOAK_SPAN")) : 3600;
    o.sample_s = 600;
    const soak::Figures f = soak::run(o, root.dir());
    const std::string figures = soak::report(f, o);
    std::printf("%s", figures.c_str());
    ASSERT_EQ(0, f.start_rc) << figures;
    EXPECT_TRUE(f.ended) << figures;
    EXPECT_EQ(0u, f.refused) << figures;
    EXPECT_GT(f.lines, std::uint64_t(o.span_s / 4)) << figures; // one line every 2 s on average
    EXPECT_TRUE(f.stray.empty()) << figures;
    for (const auto& [line, n] : f.errors)
        EXPECT_NE(0u, line.rfind("taskbar: no ", 0)) << line << "\n" << figures;
    // Flat once settled (the sanitizers' allocator is not measured).
    if (f.memory.size() > 2 && f.memory[2] != 0) {
        for (std::size_t i = 3; i < f.memory.size(); ++i) {
            EXPECT_LE(f.memory[i], f.memory[2] + SETTLED_SLACK) << i << "\n" << figures;
        }
    }
}

} // namespace
