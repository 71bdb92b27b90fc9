/*
 * Sends events through a table of handlers bound to node keys and checks which handlers run, in
 * what order, and whether the default action may follow. The fixture chains root, mid and target,
 * with keys 1, 2 and 3, and binds handlers A to H. Their shared function logs its letter and the
 * phase in g_log and returns the answer chosen by the case, so answers must be set before dispatch
 * and seen is read after it.
 */
#include "zel/scene/bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "zel/scene/scene.h"

namespace {

using bindings::BindingEvent;

// Each binding's env is its letter; a handler logs "<letter><phase>" and
// answers what the case gives for its letter.
struct Log {
    std::string seen;
    std::string answers; // pairs: letter, answer digit
};
// Global because a handler gets nothing but its env number and the event, and env already holds
// the letter. It keeps growing until a fresh Log is assigned.
Log g_log;

std::uint32_t record(std::uint64_t env, BindingEvent* ev) {
    const char letter = char(env);
    g_log.seen += letter;
    g_log.seen += char('0' + ev->phase);
    g_log.seen += ' ';
    // Adding 1 on the left keeps the empty string right: 0 + 1 < 0 fails, while size() - 1 would
    // wrap to a huge number. A letter without a pair answers 0, which lets the event travel on.
    for (std::size_t i = 0; i + 1 < g_log.answers.size(); i += 2)
        if (g_log.answers[i] == letter) return std::uint32_t(g_log.answers[i + 1] - '0');
    return 0;
}

class Bindings : public ::testing::Test {
  protected:
    void SetUp() override {
        scene::init(&s);
        root = scene::add_box(&s, scene::NONE, 0, flex::column, 0, flex::align_stretch);
        mid = scene::add_node(&s, root, scene::kind_box);
        target = scene::add_node(&s, mid, scene::kind_element);
        scene::set_key(&s, root, 1);
        scene::set_key(&s, mid, 2);
        scene::set_key(&s, target, 3);
        const struct {
            char letter;
            std::int32_t key, capture;
        } list[] = {{'A', 1, 1}, {'B', 2, 1}, {'C', 3, 1}, {'D', 3, 0},
                    {'E', 3, 0}, {'F', 2, 0}, {'G', 1, 0}, {'H', 0, 1}};
        // Order counts at one node: D is added before E on the same key and runs first. H sits on
        // key 0, which none of the three nodes is given.
        for (const auto& b : list)
            ASSERT_TRUE(bindings::add(&table, b.key, bindings::kind_bit(bindings::KIND_POINTER), b.capture,
                                      record, std::uint64_t(b.letter)));
        g_log = Log{};
    }
    void TearDown() override { scene::release(&s); }
    scene::Scene s;
    bindings::BindingTable table{};
    std::uint64_t root = 0, mid = 0, target = 0;
};

TEST_F(Bindings, EventsTravelCaptureTargetBubbleAndStopAsAnswered) {
    const struct {
        const char* answers;
        const char* seen;
        bool default_runs;
    } cases[] = {
        {"", "A1 B1 C2 D2 E2 F3 G3 ", true},
        {"A2", "A1 ", true},                   // root capture stops everything
        {"A6", "A1 ", false},                  // and prevents
        {"B1", "A1 B1 ", true},                // stop after the parent's capture
        {"D1", "A1 B1 C2 D2 E2 ", true},       // the target's others still run
        {"D2", "A1 B1 C2 D2 ", true},          // at once: not even E
        {"C2", "A1 B1 C2 ", true},             // the capture at the target stops the bubble ones
        {"C1", "A1 B1 C2 D2 E2 ", true},       // after the node: its bubble ones still run
        {"E4F1", "A1 B1 C2 D2 E2 F3 ", false}, // prevent without stopping
        {"G4", "A1 B1 C2 D2 E2 F3 G3 ", false},
    };
    // Answers combine bits: 1 stops after the current node, 2 stops at once, 4 prevents the
    // default, so A6 is 2 + 4. The digit in seen is the phase: 1 on the way down, 2 at the target,
    // 3 on the way up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        g_log = Log{};
        g_log.answers = c.answers;
        BindingEvent ev;
        bindings::event_init(&ev, bindings::KIND_POINTER);
        ev.target = target;
        EXPECT_EQ(c.default_runs, bindings::dispatch(&table, &s, &ev));
        EXPECT_EQ(c.seen, g_log.seen);
        EXPECT_EQ(bindings::phase_idle, ev.phase);
        EXPECT_EQ(scene::NONE, ev.current);
    }
}

TEST_F(Bindings, OtherKindsNoTargetAndStrangersRunNothing) {
    BindingEvent ev;
    bindings::event_init(&ev, 3);
    ev.target = target;
    EXPECT_TRUE(bindings::dispatch(&table, &s, &ev));
    bindings::event_init(&ev, bindings::KIND_POINTER);
    EXPECT_TRUE(bindings::dispatch(&table, &s, &ev)) << "target none";
    ev.target = 99;
    EXPECT_TRUE(bindings::dispatch(&table, &s, &ev)) << "not a node";
    EXPECT_EQ("", g_log.seen);
    EXPECT_EQ(1.0, ev.scale);
}

TEST_F(Bindings, PointerEventsCarryTheRunnersData) {
    BindingEvent seen{};
    bindings::BindingTable t{};
    // env carries the address of seen, which must outlive both pointer_event calls. The handler
    // copies the event to keep the phase and current node it saw.
    ASSERT_TRUE(bindings::add(
        &t, 3, bindings::kind_bit(bindings::KIND_POINTER), 0,
        [](std::uint64_t env, BindingEvent* ev) -> std::uint32_t {
            *reinterpret_cast<BindingEvent*>(env) = *ev;
            return bindings::flag::prevent;
        },
        reinterpret_cast<std::uint64_t>(&seen)));
    EXPECT_FALSE(bindings::pointer_event(&t, &s, target, 3, 0x5, 1234, 7.5, 8.5));
    EXPECT_EQ(bindings::KIND_POINTER, seen.kind);
    EXPECT_EQ(1u, seen.button);
    EXPECT_EQ(1u, seen.clicks);
    EXPECT_EQ(3u, seen.state);
    EXPECT_EQ(3u, seen.pointer_phase);
    EXPECT_EQ(0x5u, seen.modifiers);
    EXPECT_EQ(1234u, seen.time);
    EXPECT_EQ(7.5, seen.x);
    EXPECT_EQ(8.5, seen.y);
    EXPECT_EQ(target, seen.current);
    EXPECT_EQ(bindings::phase_target, seen.phase);
    EXPECT_FALSE(bindings::pointer_event(&t, &s, target, 1, 0, 0, 0, 0));
    EXPECT_EQ(1u, seen.state) << "phase 1 is a press";
}

TEST_F(Bindings, DeepTargetsAreCutAt32Nodes) {
    std::uint64_t deep = target;
    for (int i = 0; i < 40; ++i)
        deep = scene::add_node(&s, deep, scene::kind_box);
    // Going up from deep, the path holds 40 boxes, then target, mid and root: 43 nodes. Cut at 32,
    // it ends among the boxes, so C, D and E run once, at deep, and not again at the old target
    // with the same key.
    scene::set_key(&s, deep, 3);
    BindingEvent ev;
    bindings::event_init(&ev, bindings::KIND_POINTER);
    ev.target = deep;
    EXPECT_TRUE(bindings::dispatch(&table, &s, &ev));
    EXPECT_EQ(1u, table.cut_paths);
    EXPECT_EQ("C2 D2 E2 ", g_log.seen) << "the cut path reaches no keyed ancestor";
}

TEST(BindingTable, AppendsFewerThan64) {
    bindings::BindingTable t{};
    for (std::uint64_t i = 0; i < bindings::MAX_BINDINGS; ++i)
        ASSERT_TRUE(bindings::add(&t, 1, 1, 0, nullptr, 0));
    EXPECT_FALSE(bindings::add(&t, 1, 1, 0, nullptr, 0));
    EXPECT_EQ(bindings::MAX_BINDINGS, t.count);
    EXPECT_EQ(&bindings::default_handler, t.entries[0].handler);
}

} // namespace
