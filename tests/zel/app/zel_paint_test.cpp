// Frame paint and overlays: the paint log, the present hook's place, the
// focus ring, the server marks of a translucent window, and the helpers.
#include <cstring>

#include "app_fixture.h"
#include "zel/scene/widget_input.h"

namespace {

using namespace apptest;

class Paint : public App {
  protected:
    void TearDown() override {
        theme::apply_style_key("transparency", 12, "off", 3);
        App::TearDown();
    }
    static void translucent() {
        ASSERT_TRUE(theme::apply_style_key("window_alpha", 12, "70", 2));
        ASSERT_TRUE(theme::apply_style_key("transparency", 12, "strong", 6));
        ASSERT_LT(theme::window_opacity(), 100u);
    }
    static u64 marked(i64 x0, i64 y0, i64 x1, i64 y1) {
        u64 n = 0;
        for (i64 y = y0; y < y1; ++y)
            for (i64 x = x0; x < x1; ++x)
                n += (app::pixels()[y * i64(app::width()) + x] >> 24) == 1;
        return n;
    }
    static u64 marked_all() { return marked(0, 0, i64(app::width()), i64(app::height())); }
};

TEST_F(Paint, HelperValues) {
    EXPECT_EQ(26, zel::baseline_y(10, 24, 14));
    char buf[zel::TRACE_LIMIT + 1];
    std::memset(buf, '.', sizeof buf);
    EXPECT_EQ(300u, zel::trace_append_str(buf, 298, "abcd"));
    EXPECT_EQ(0, std::memcmp(buf + 298, "ab.", 3));
    EXPECT_EQ(3u, zel::trace_append_str(buf, 0, "n=\x01"));
    EXPECT_EQ(1u, zel::trace_append_uint(buf, 0, 0));
    EXPECT_EQ('0', buf[0]);
    EXPECT_EQ(20u, zel::trace_append_uint(buf, 0, ~u64(0)));
    EXPECT_EQ(0, std::memcmp(buf, "18446744073709551615", 20));
    EXPECT_EQ(300u, zel::trace_append_uint(buf, 299, 12345));
    EXPECT_EQ(0xFF112233u, zel::cell_colour_argb(0x0033221100000000ull));
    const u64 classes[][2] = {{2, 2},  {4, 3},  {6, 4}, {11, 7}, {9, 9},
                              {7, 17}, {10, 6}, {1, 0}, {5, 0},  {99, 0}};
    for (const auto& c : classes)
        EXPECT_EQ(c[1], zel::mark_class(c[0])) << c[0];
}

TEST_F(Paint, ClientOffsetsOfLayeredAndDecoratedWindows) {
    Build b{[] {}};
    ASSERT_TRUE(open_first(&b));
    EXPECT_EQ(0, zel::client_x_offset());
    EXPECT_EQ(0, zel::client_y_offset());
    app::AppBinding d;
    app::binding_save(&d);
    d.with_layer = 0;
    app::binding_restore(&d);
    EXPECT_EQ(2, zel::client_x_offset());
    EXPECT_EQ(22, zel::client_y_offset());
}

TEST_F(Paint, PaintLogCountsPaintsAndPresses) {
    root_.put(wlib::PAINTLOG_FILE, "");
    Build b{[] { buttons({1}); }};
    ASSERT_TRUE(open_first(&b));
    capture();
    zel::run_window(0);
    press(cx(1), cy(1)); // the press shows: a second paint
    zel::run_window(0);
    const std::string out = captured();
    EXPECT_EQ(0u, out.find("zel: paint n=1 ms=")) << out;
    const size_t down = out.find("zel: down n=1\nzel: paint n=2 ms=");
    ASSERT_NE(std::string::npos, down) << out;
    EXPECT_NE(std::string::npos, out.find(" chg=4294967295\n", down)) << out;
}

TEST_F(Paint, ThePresentHookDrawsOverTheScene) {
    Build b{[] { buttons({1}); }};
    ASSERT_TRUE(open_first(&b));
    zel::set_present_hook({[](void*) {
                               for (u64 x = 0; x < 4; ++x)
                                   app::pixels()[x] = 0x00ABCDEF;
                           },
                           nullptr});
    zel::set_event_hook({nullptr, nullptr}); // records the hook slot
    zel::run_window(0);
    EXPECT_EQ(0x00ABCDEFu, app::pixels()[3]);
    // Presented: the window library's copy of the canvas is the same.
    EXPECT_EQ(app::pixels()[3], reinterpret_cast<u32*>(wlib::window_surface(app::window_id()))[3]);
}

TEST_F(Paint, FocusRingAroundARingKeysNode) {
    Build b{[] {
        buttons({4});
        zel::live().ring_keys[0] = 4;
        zel::live().ring_count = 1;
    }};
    ASSERT_TRUE(open_first(&b, 320, 80));
    zel::run_window(0);
    const u64 n = zel::find_node(4);
    const i64 x = zel::node_x(n) - 3, y = zel::node_y(n) + zel::node_h(n) / 2;
    const u32 ground = app::pixels()[y * 320 + x - 4];
    EXPECT_EQ(ground, app::pixels()[y * 320 + x]); // not focused: no ring
    widget::set_focus(&zel::live().runner.controller, n);
    zel::request_repaint();
    zel::run_window(0);
    EXPECT_NE(ground & 0xFFFFFF, app::pixels()[y * 320 + x] & 0xFFFFFF);
}

TEST_F(Paint, AnOpaqueWindowGetsNoMarks) {
    Build b{[] {
        zel::add_label(zel::content_root(), "Volume");
        buttons({1});
    }};
    ASSERT_TRUE(open_first(&b));
    ASSERT_EQ(100u, theme::window_opacity());
    zel::run_window(0);
    EXPECT_EQ(0u, marked_all());
}

// Ink the present hook puts where text would be (the scene's own text
// needs fonts this root does not have): one pixel each.
struct Ink {
    i64 x[4], y[4];
    u64 n;
};
void put_ink(void* env) {
    const Ink* k = static_cast<const Ink*>(env);
    for (u64 i = 0; i < k->n; ++i)
        app::pixels()[k->y[i] * i64(app::width()) + k->x[i]] ^= 0x00FFFFFF;
}

TEST_F(Paint, TextMarksOfATranslucentWindow) {
    u64 label = zel::NONE, icon = zel::NONE, hidden = zel::NONE, whole = zel::NONE;
    Build b{[&] {
        zel::WindowState& w = zel::live();
        const u64 root = zel::content_root();
        // A text wider than its 40-pixel node, in a row of its own.
        const u64 row1 = scene::add_box(&w.scene, root, 0, flex::row, flex::justify_start, flex::align_start);
        label = scene::add_node(&w.scene, row1, scene::kind_text);
        scene::set_text(&w.scene, label, "A rather long label text", 24);
        scene::set_fixed_size(&w.scene, label, 40, 24);
        // An icon: a private-use code point as the element's value.
        icon = zel::add_button(root, "Wi-Fi", 8);
        scene::set_fixed_size(&w.scene, icon, 80, 24);
        scene::element_at(&w.scene, icon)->value = 0xE80A;
        // A hidden node with text, and a marked-whole box.
        hidden = zel::add_button(root, "Hidden", 9);
        scene::node_at(&w.scene, hidden)->hidden = 1;
        whole = scene::add_box(&w.scene, root, 0, flex::row, 0, 0);
        scene::set_fixed_size(&w.scene, whole, 20, 10);
        scene::add_class(&w.scene, whole, zel::CLASS_MARK_WHOLE);
    }};
    ASSERT_TRUE(open_first(&b, 400, 200));
    translucent();
    zel::run_window(0); // laid out
    const i64 lx = zel::node_x(label), ly = zel::node_y(label);
    ASSERT_GE(wlib::text_width(0, u64(screen::ui_font_px()), "A rather long label text", 24), 40u);
    Ink ink{{lx + 10, lx + 45, cx(8), zel::node_x(hidden) + 2},
            {ly + 12, ly + 12, cy(8), zel::node_y(hidden) + 2},
            4};
    zel::set_event_hook({nullptr, nullptr});
    zel::set_present_hook({put_ink, &ink});
    zel::request_repaint();
    zel::run_window(0);
    // The square around the ink inside the label's width; nothing at the
    // ink past it, on the icon or on the hidden node.
    EXPECT_EQ(25u, marked(lx + 8, ly + 10, lx + 13, ly + 15));
    EXPECT_EQ(25u, marked(lx, ly, lx + 40, ly + 24));
    const i64 wx = zel::node_x(whole), wy = zel::node_y(whole), ww = zel::node_w(whole),
              wh = zel::node_h(whole);
    EXPECT_EQ(u64(ww * wh), marked(wx, wy, wx + ww, wy + wh));
    EXPECT_EQ(25 + u64(ww * wh), marked_all());
}

TEST_F(Paint, TallNodesAndTabsAreMarkedWhole) {
    u64 tall = zel::NONE, tab1 = zel::NONE, tab2 = zel::NONE;
    Build b{[&] {
        zel::WindowState& w = zel::live();
        const u64 root = zel::content_root();
        tall = zel::add_button(root, "Tall", 1);
        scene::set_fixed_size(&w.scene, tall, 60, 100);
        const u64 row = scene::add_box(&w.scene, root, 0, flex::row, 0, 0);
        tab1 = zel::add_button(row, "One", 2);
        tab2 = zel::add_button(row, "Two", 3);
        scene::set_element_kind(&w.scene, tab1, element::tab);
        scene::set_element_kind(&w.scene, tab2, element::tab);
    }};
    ASSERT_TRUE(open_first(&b, 400, 200));
    translucent(); // after the start, which loads the theme
    zel::run_window(0);
    const i64 tx = zel::node_x(tall), ty = zel::node_y(tall), tw = zel::node_w(tall);
    EXPECT_EQ(u64(tw * 100), marked(tx, ty, tx + tw, ty + 100));
    // One rectangle from the first tab's left to the second's right.
    const i64 x0 = zel::node_x(tab1), y0 = zel::node_y(tab1);
    const i64 x1 = zel::node_x(tab2) + zel::node_w(tab2), y1 = y0 + zel::node_h(tab1);
    EXPECT_EQ(u64((x1 - x0) * (y1 - y0)), marked(x0, y0, x1, y1));
}

} // namespace
