// A bar on the simulated machine for the geometry, layout and automation
// tests: a private root without theme files (the default theme), the font
// service's synthetic faces (a text of n characters is 9n pixels wide at
// scale 1), a screen of a given size and scale, the settings' defaults and
// the geometry computed from them. open_bar() makes the bar's toolkit
// window as the program's start does; everything goes back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/temp_root.h"
#include "host/fontsvc.h"
#include "host/gateway.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"
#include "sys/wm.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"

namespace bartest {

using taskbar::i64;
using taskbar::u64;

class Bar : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.make("bar-roots", {"/etc"}));
        host::fontsvc::set_synthetic(true);
        fresh();
        machine(1920, 1080, 1);
    }
    void TearDown() override {
        fresh();
        wlib::glyph_reset();
        host::fontsvc::set_synthetic(false);
        theme::detail::g = theme::detail::State{};
    }

    static void fresh() {
        zel::reset();
        app::reset();
        wlib::reset();
        wlib::set_glyph_installer(nullptr);
        wlib::set_bridge(nullptr);
        wlib::set_field_editor(nullptr);
        host::wserver::switches() = {};
        host::gateway::log_enable(false);
        host::gateway::log_clear();
        host::gateway::clear_injections();
    }

    // A screen of w x h at a UI scale, the default theme, the settings'
    // defaults and the bottom bar they give.
    static void machine(int w, int h, int scale) {
        host::screen::set_size(w, h);
        host::screen::set_ui_scale(scale);
        screen::reset();
        ASSERT_TRUE(screen::init(false));
        theme::detail::g = theme::detail::State{};
        theme::load(false);
        taskbar::config_defaults();
        taskbar::set_head_rect({0, 0, 0, 0});
        bar_at(taskbar::EDGE_BOTTOM);
    }
    // The bar at an edge, shown.
    static void bar_at(u64 edge) {
        taskbar::config().edge = edge;
        taskbar::geometry_update();
        taskbar::set_shown(true);
        taskbar::visible_rect();
    }

    // The bar's toolkit window on the top layer, of the bar's size, and its
    // server handle for the geometry's calls.
    static bool open_bar() {
        const taskbar::Rect r = taskbar::window_rect();
        if (!zel::open_layer_window(0, 0, u64(r.w), u64(r.h), "Taskbar", wm::LAYER_TOP,
                                    {taskbar::a11y_build_closure, nullptr}))
            return false;
        taskbar::set_window_id(zel::window_handle());
        return taskbar::window_id() != 0;
    }

    // Texts of the bar's elements.
    static void field(std::size_t i, const char* text) { std::strcpy(taskbar::field_text(i), text); }
    static void plug(std::size_t i, const char* name) { std::strcpy(taskbar::plug_name(i), name); }
    static void pins(std::initializer_list<const char*> names) {
        taskbar::TaskbarConfig& c = taskbar::config();
        c.pin_count = 0;
        for (const char* n : names)
            std::strcpy(c.pins[c.pin_count++], n);
    }
    // Task buttons of these apps, titled "<app> window".
    static void buttons(std::initializer_list<const char*> apps) {
        taskbar::g.tasks.count = 0;
        for (const char* a : apps) {
            taskbar::TaskButton& b = taskbar::g.tasks.button[taskbar::g.tasks.count++];
            b = taskbar::TaskButton{};
            std::strcpy(b.app, a);
            std::strcpy(b.title, (std::string(a) + " window").c_str());
        }
    }

    testsupport::TempRoot root_;
};

} // namespace bartest
