// Toolkit windows over the simulated window server: a private system root,
// the window library, the app shell and the app module as a new process
// has them before and after each test, builders given as lambdas, canvas
// events queued by hand and standard output captured on request.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "../../support/temp_root.h"
#include "host/fontsvc.h"
#include "host/gateway.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/palette.h"
#include "zel/scene/scene.h"

namespace apptest {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;

namespace ws = host::wserver;

// A builder closure over a std::function (the test keeps it alive).
struct Build {
    std::function<void()> fn;
    zel::SceneBuilder closure() {
        return {[](void* env) { static_cast<Build*>(env)->fn(); }, this};
    }
};

class App : public ::testing::Test {
  protected:
    static constexpr int SCREEN_W = 1920, SCREEN_H = 1080;
    static constexpr u64 LAYER_TOP = 2;

    void SetUp() override {
        ASSERT_TRUE(root_.make("zel-app", {"/etc"}));
        host::fontsvc::set_synthetic(true);
        host::screen::set_size(SCREEN_W, SCREEN_H);
        fresh();
    }
    void TearDown() override {
        if (capturing_) testing::internal::GetCapturedStdout();
        fresh();
    }
    static void fresh() {
        zel::reset();
        app::reset();
        wlib::reset();
        wlib::set_glyph_installer(nullptr);
        wlib::set_bridge(nullptr);
        wlib::set_field_editor(nullptr);
        screen::reset();
        theme::load(false);
        if (bridge::started()) {
            bridge::load_palette();
            palette::set_scale(bridge::palette(), palette::PER_MILLE);
        }
        ws::switches() = {};
        host::gateway::log_enable(false);
        host::gateway::log_clear();
        host::gateway::clear_injections();
    }

    // The first window (slot 0): an undecorated bar-like window.
    bool open_first(Build* b, u64 w = 640, u64 h = 48) {
        return zel::open_layer_window(0, 1032, w, h, "bar", LAYER_TOP, b->closure());
    }
    u64 open_popup(Build* b, u64 w = 320, u64 h = 240) {
        return zel::open_popup(1500, 600, w, h, "popup", LAYER_TOP, b->closure());
    }

    // Canvas events of the live window, as the window library queues them.
    static void push(u64 type, i64 x, i64 y, u64 flags = 0) {
        wlib::event_push(app::canvas_widget(), type, u64(x) << 16 | u64(y), flags);
    }
    static void press(i64 x, i64 y, u64 buttons = 1) { push(wlib::CE_PRESS, x, y, buttons); }
    static void release(i64 x, i64 y) { push(wlib::CE_RELEASE, x, y, 0); }
    static void click(i64 x, i64 y) {
        press(x, y);
        release(x, y);
    }
    static void key(u64 code) { wlib::event_push(app::canvas_widget(), wlib::CE_KEY, code, 0); }
    static u64 queued() { return wlib::event_count(app::canvas_widget()); }

    // One frame of the live window, as run_window makes it.
    static u64 frame() {
        app::set_in_frame(1);
        const u64 r = zel::frame();
        app::set_in_frame(0);
        return r;
    }
    // The centre of the node with the key, in canvas pixels.
    static i64 cx(u32 key) {
        const u64 n = zel::find_node(key);
        return zel::node_x(n) + zel::node_w(n) / 2;
    }
    static i64 cy(u32 key) {
        const u64 n = zel::find_node(key);
        return zel::node_y(n) + zel::node_h(n) / 2;
    }

    void capture() {
        testing::internal::CaptureStdout();
        capturing_ = true;
    }
    std::string captured() {
        capturing_ = false;
        return testing::internal::GetCapturedStdout();
    }

    testsupport::TempRoot root_;
    bool capturing_ = false;
};

// Buttons with the given keys in a row under the content root.
inline void buttons(std::initializer_list<u32> keys) {
    const u64 row = zel::content_root();
    for (u32 k : keys) {
        char text[16];
        std::snprintf(text, sizeof text, "B%u", k);
        zel::add_button(row, text, k);
    }
}

} // namespace apptest
