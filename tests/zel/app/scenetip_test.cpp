// Scene tooltips through the frames of toolkit windows: the delay, what
// hides a card and what keeps it hidden, its place near the canvas's
// edges, and the windows and overlays under which none shows.
#include "components_fixture.h"
#include "zel/app/menu.h"
#include "zel/app/scenetip.h"

namespace {

using namespace comptest;

constexpr u32 K_TIP = 42, K_BARE = 43;

class Tip : public Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        scenetip::reset();
        ASSERT_TRUE(scenetip::add(K_TIP, "Open the settings"));
        ASSERT_TRUE(open([] {
            const u64 tip = zel::add_box(zel::content_root());
            zel::set_size(tip, W, H - 40);
            scene::set_key(zel::scene(), tip, K_TIP);
            const u64 bare = zel::add_box(zel::content_root());
            zel::set_size(bare, W, 20);
            scene::set_key(zel::scene(), bare, K_BARE);
        }));
        frame();
    }
    void TearDown() override {
        scenetip::reset();
        Window::TearDown();
    }
    static i64 tip_y() { return box_of(0, K_TIP).y + 10; }
    static i64 bare_y() { return box_of(0, K_BARE).cy(); }
    // Rests the pointer at (x, y) for ms and runs the frames.
    static void rest(i64 x, i64 y, u64 ms) {
        move(x, y);
        frame();
        advance_ms(ms);
        move(x, y); // a frame of the window, without a change of key
        frame();
    }
};

TEST_F(Tip, ShownFromTheFrameAt450MsAndHiddenByMovesAndPresses) {
    struct Case {
        u64 rest_ms;
        bool shown;
    };
    for (const Case& c : {Case{449, false}, Case{450, true}}) {
        move(10, bare_y());
        frame();
        rest(100, tip_y(), c.rest_ms);
        EXPECT_EQ(c.shown, scenetip::shown()) << c.rest_ms;
    }
    // Moving within the node keeps it; a key-less area hides it.
    move(140, tip_y() + 20);
    frame();
    EXPECT_TRUE(scenetip::shown());
    ASSERT_EQ(0u, zel::key_at(3, tip_y()));
    move(3, tip_y()); // the padding beside the node
    frame();
    EXPECT_FALSE(scenetip::shown());
    // A press hides it until the pointer leaves and comes back.
    rest(100, tip_y(), 500);
    ASSERT_TRUE(scenetip::shown());
    click(100, tip_y());
    frame();
    EXPECT_FALSE(scenetip::shown());
    rest(102, tip_y(), 900);
    EXPECT_FALSE(scenetip::shown());
    move(10, bare_y());
    frame();
    rest(100, tip_y(), 450);
    EXPECT_TRUE(scenetip::shown());
    EXPECT_EQ(nullptr, scenetip::text_of(K_BARE));
}

TEST_F(Tip, NoneUnderAnOpenMenuOrInAnotherWindow) {
    ASSERT_TRUE(menu::open(300, 300, 120, "One\0Two", 2, 0));
    frame();
    rest(100, tip_y(), 600);
    EXPECT_FALSE(scenetip::shown());
    menu::close();

    move(100, tip_y());
    frame();
    ASSERT_EQ(1u,
              zel::open_in_slot(700, 0, 200, 100, "other", kabi::LAYER_TOP, {[](void*) {}, nullptr}, true));
    zel::run_window(1);
    advance_ms(600);
    zel::select_window(1);
    scenetip::tick();
    EXPECT_FALSE(scenetip::shown()) << "the hover began in the other window";
    zel::select_window(0);
    scenetip::tick();
    EXPECT_TRUE(scenetip::shown());
}

TEST_F(Tip, PlacedBesideThePointerAndInsideTheCanvas) {
    const u32 card = role_rgb(palette::card_bg);
    ASSERT_NE(card, px(5, tip_y()));
    struct Case {
        const char* name;
        i64 x, y;
        i64 card_x, card_y; // the card's corner; w from the text
    };
    const i64 w = i64(wlib::text_width(wlib::FONT_UI, 13, "Open the settings", 17)) + 20;
    const i64 low = box_of(0, K_TIP).y + box_of(0, K_TIP).h - 5;
    ASSERT_GT(low + 22 + 28, H);
    for (const Case& c : {Case{"below and right", 100, 50, 112, 72},
                          Case{"above the pointer near the bottom", 100, low, 112, low - 28 - 6},
                          Case{"pushed left at the right edge", W - 110, 50, W - w, 72}}) {
        move(10, bare_y());
        frame();
        rest(c.x, c.y, 500);
        ASSERT_TRUE(scenetip::shown()) << c.name;
        EXPECT_EQ(card, px(c.card_x + 4, c.card_y + 3)) << c.name;
        EXPECT_EQ(card, px(c.card_x + w - 5, c.card_y + 28 - 4)) << c.name;
        EXPECT_NE(card, px(c.card_x + w + 3, c.card_y + 14)) << c.name;
    }
}

} // namespace
