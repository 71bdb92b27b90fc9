// A user's scenarios, one test each: the scenario file under scenarios/
// drives the bar through the stand-in's input and service changes only;
// its outputs are held against expect/NAME/ (tests/e2e/scenario_runner.h),
// and a few checks per case say what the scenario means, so that a golden
// update cannot bless a fault unseen.
#include <gtest/gtest.h>

#include <string>

#include "../support/demo_fonts.h"
#include "scenario_runner.h"
#include "wlib/lib.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/scene/widget.h"

namespace {

class Scenario : public ::testing::Test {
  protected:
    void SetUp() override { TearDown(); }
    void TearDown() override {
        textsupport::reset_text_state();
        zel::reset();
        app::reset();
        wlib::reset();
        wlib::set_bridge(nullptr);
        wlib::set_glyph_installer(nullptr);
        widget::set_painter(nullptr);
    }
};

// The bar's colour at a point of a screenshot, for checks that the picture
// shows the bar there at all.
constexpr std::uint32_t BAR_GROUND = 0x1e293b;

TEST_F(Scenario, Start) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("start");
    EXPECT_TRUE(r.matches()) << r.report;
    ASSERT_EQ(1u, r.lines("taskbar: STEHT x=0 y=690 w=1280 h=30").size());
    EXPECT_EQ(1u, r.lines("taskbar: btn i=0 ").size());
    EXPECT_EQ(1u, r.grep(" t=Home").size());
    EXPECT_EQ(1u, r.lines("qs: win id=").size()); // written whether tracing is on or not
    EXPECT_EQ("", r.outputs.at("files.txt"));     // the bar writes nothing of its own
    EXPECT_EQ(BAR_GROUND, r.pixel("start.png", 640, 692));
}

TEST_F(Scenario, Once) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("once", {"once"});
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(0, r.start_rc);
    EXPECT_EQ(1u, r.lines("taskbar: STEHT ").size());
    EXPECT_TRUE(r.lines("taskbar: state ").empty());      // no turn of the loop ran
    EXPECT_NE(BAR_GROUND, r.pixel("once.png", 640, 692)); // nor was the bar shown
    EXPECT_EQ("", r.outputs.at("files.txt"));
}

TEST_F(Scenario, Calendar) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("calendar");
    EXPECT_TRUE(r.matches()) << r.report;
    ASSERT_EQ(1u, r.lines("calpop: open today=2026-12-14 ").size());
    EXPECT_EQ(1u, r.lines("calpop: month 2027-1").size());
    EXPECT_EQ(1u, r.lines("calpop: pick 2027-1-16").size());
    EXPECT_EQ(1u, r.lines("calpop: shut esc").size());
}

} // namespace
