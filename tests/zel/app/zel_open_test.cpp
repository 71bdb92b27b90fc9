// Toolkit start, opening and rebuild: the dispatch points the start
// installs, the window's set-up, the focus and the press carried into a
// rebuilt scene by key, hit areas and spacers, resizing.
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app_fixture.h"
#include "zel/scene/element.h"
#include "zel/scene/widget_input.h"

namespace {

using namespace apptest;

class Open : public App {
  protected:
    static widget::InteractionController* controller() { return &zel::live().runner.controller; }
    static void focus(u32 k) { widget::set_focus(controller(), zel::find_node(k)); }
    static bool shows_focus(u32 k) {
        const u64 n = zel::find_node(k);
        return n != zel::NONE && element::is_focused(scene::element(zel::scene(), n));
    }
    // Buttons 10 and 12, the focus on 12, then a rebuild: whether the new
    // element of 12 is told it has the focus.
    bool rebuilt_shows_focus() {
        Build b{[] { buttons({10, 12}); }};
        if (!open_first(&b)) return false;
        zel::run_window(0);
        focus(12);
        zel::request_relayout();
        zel::run_window(0);
        EXPECT_EQ(12u, zel::focused_key());
        return shows_focus(12);
    }
};

TEST_F(Open, StartInstallsTheToolkitIntoTheWindowLibrary) {
    EXPECT_NE(&bridge::fill_panel, wlib::bridge().fill_panel);
    ASSERT_TRUE(zel::init_once());
    EXPECT_EQ(&bridge::fill_panel, wlib::bridge().fill_panel);
    EXPECT_TRUE(zel::init_once()); // once
}

// Opening makes an undecorated window on its layer where it was asked for
// and builds nothing yet; the first frame lays the app's nodes out inside
// the window and shows them on the server's surface.
TEST_F(Open, OpeningSetsTheWindowUp) {
    Build b{[] { buttons({3}); }};
    ASSERT_TRUE(open_first(&b));
    EXPECT_TRUE(zel::running());
    const ws::Info info = ws::info(zel::window_handle());
    ASSERT_TRUE(info.exists);
    EXPECT_EQ((std::vector<int>{0, 1032, 640, 48}), (std::vector<int>{info.x, info.y, info.w, info.h}));
    EXPECT_EQ(int(LAYER_TOP), info.layer);
    EXPECT_FALSE(info.frame);
    EXPECT_EQ("bar", info.title);
    EXPECT_EQ(0u, zel::rebuilds()); // the first frame builds
    EXPECT_EQ(zel::NONE, zel::find_node(3));
    const u32 before = ws::pixel(zel::window_handle(), int(640 / 2), 24);

    zel::run_window(0);
    wlib::run_frame(); // the server is shown what was painted
    EXPECT_EQ(1u, zel::rebuilds());
    const u64 n = zel::find_node(3);
    ASSERT_NE(zel::NONE, n);
    EXPECT_GT(zel::node_x(n), 0) << "inside the root's padding";
    EXPECT_GT(zel::node_y(n), 0);
    EXPECT_LE(zel::node_x(n) + zel::node_w(n), 640);
    EXPECT_LE(zel::node_y(n) + zel::node_h(n), 48);
    const u32 corner = ws::pixel(zel::window_handle(), 1, 1);
    EXPECT_NE(before, corner) << "the window was painted";
    EXPECT_NE(corner, ws::pixel(zel::window_handle(), int(zel::node_x(n)) + 3, int(cy(3))))
        << "the button shows on the window's ground";
}

TEST_F(Open, FocusFollowsItsKeyIntoTheRebuiltScene) {
    bool with_12 = true;
    Build b{[&] {
        const u64 row = zel::content_root();
        // A node ahead of key 12 in some builds moves it to another id.
        if (!with_12) zel::add_button(row, "A", 11);
        zel::add_button(row, "B", 10);
        zel::add_button(row, "C", 12);
        if (!with_12) zel::add_button(row, "D", 13);
    }};
    ASSERT_TRUE(open_first(&b));
    zel::run_window(0);
    focus(12);
    const u64 before = zel::find_node(12);
    zel::request_relayout();
    zel::run_window(0);
    EXPECT_EQ(before, zel::find_node(12));
    EXPECT_EQ(12u, zel::focused_key());
    EXPECT_TRUE(shows_focus(12)); // the new element carries the focus too
    // Without key 12 the old index would name node "D": focus is none.
    with_12 = false;
    b.fn = [] {
        const u64 row = zel::content_root();
        zel::add_button(row, "A", 11);
        zel::add_button(row, "B", 10);
        zel::add_button(row, "D", 13);
    };
    zel::request_relayout();
    zel::run_window(0);
    EXPECT_EQ(0u, zel::focused_key());
    EXPECT_FALSE(shows_focus(13));
}

TEST_F(Open, WithCaretOldTheFocusIsSetDirectly) {
    root_.put("/etc/caretold", "");
    // Same index: the controller keeps it and the new element is not told.
    EXPECT_FALSE(rebuilt_shows_focus());
}

TEST_F(Open, ACaretOldThatIsAPipeIsNoMarker) {
    // Held open here, so that a look that waits cannot hang the test.
    const std::string real = root_.dir() + "/etc/caretold";
    ASSERT_EQ(0, ::mkfifo(real.c_str(), 0600));
    const int held = ::open(real.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_LE(0, held);
    EXPECT_TRUE(rebuilt_shows_focus()); // told again, as without the marker
    ::close(held);
}

TEST_F(Open, AHeldButtonIsPressedAgainAfterARebuild) {
    Build b{[] { buttons({5}); }};
    ASSERT_TRUE(open_first(&b));
    zel::run_window(0);
    press(cx(5), cy(5));
    zel::run_window(0);
    ASSERT_EQ(zel::find_node(5), widget::pressed_index(controller()));
    zel::request_relayout();
    zel::run_window(0);
    EXPECT_EQ(zel::find_node(5), widget::pressed_index(controller()));
    release(cx(5), cy(5));
    EXPECT_EQ(5u, zel::run_window(0));
}

TEST_F(Open, HitAreasAndSpacersTakeDevicePixels) {
    u64 hit = zel::NONE, spacer = zel::NONE;
    Build b{[&] {
        zel::live().scale = 2;
        hit = zel::add_hit_area(zel::content_root(), "Start", 7, 120, 48);
        spacer = zel::add_spacer(zel::content_root(), 30, 10);
    }};
    ASSERT_TRUE(open_first(&b));
    zel::run_window(0);
    const scene::SceneNode* h = scene::node(zel::scene(), hit);
    EXPECT_EQ(60.0, h->fixed_w);
    EXPECT_EQ(24.0, h->fixed_h);
    EXPECT_EQ(7u, h->key);
    EXPECT_EQ(zel::paint_nothing, h->node_painter);
    EXPECT_EQ(0u, h->painter_value);
    const scene::SceneNode* s = scene::node(zel::scene(), spacer);
    EXPECT_EQ(u32(scene::kind_box), s->kind);
    EXPECT_EQ(15.0, s->fixed_w);
    EXPECT_EQ(5.0, s->fixed_h);
}

TEST_F(Open, ResizeTellsTheServerAndTheLibrary) {
    Build b{[] { buttons({5}); }};
    ASSERT_TRUE(open_first(&b));
    zel::run_window(0);
    const u64 count = wlib::resize_count();
    EXPECT_TRUE(zel::resize_window(700, 60));
    EXPECT_EQ(700u, wlib::window_width(app::window_id()));
    EXPECT_EQ(count + 1, wlib::resize_count());
    zel::run_window(0);
    EXPECT_EQ(700u, app::width());
    ws::switches().resize_fails = 0;
    EXPECT_FALSE(zel::resize_window(720, 60));
    EXPECT_EQ(700u, wlib::window_width(app::window_id()));
}

} // namespace
