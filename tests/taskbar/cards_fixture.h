// The bar's card popups (task view, notification centre) on the simulated
// machine: the demo root's fonts and theme, the bar's toolkit window in
// slot 0 as the program makes it, both cards created hidden after it, the
// work area handed on by the bar's geometry; helpers to run the cards'
// polls, press and key through the window server, find a card's button on
// the screen and capture the always-written log lines.
#pragma once
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/services.h"
#include "host/wserver.h"
#include "paint_fixture.h"
#include "sys/wm.h"
#include "taskbar/popups/notifc.h"
#include "taskbar/popups/taskview.h"

namespace cardtest {

using painttest::i64;
using painttest::u32;
using painttest::u64;

struct Point {
    int x, y;
};

class Cards : public painttest::Bar {
  protected:
    void TearDown() override {
        if (capturing_) show_failures(testing::internal::GetCapturedStdout());
        taskview::reset();
        notifc::reset();
        Bar::TearDown();
    }

    // A screen, the bar on an edge with its window, and both cards.
    void boot(int w = 1920, int h = 1080, int scale = 1, u64 edge = taskbar::EDGE_BOTTOM) {
        start(w, h, scale);
        taskbar::config().edge = edge;
        taskbar::set_head_rect({0, 0, 0, 0});
        taskbar::geometry_update();
        taskbar::set_shown(true);
        taskbar::visible_rect();
        const taskbar::Rect r = taskbar::window_rect();
        ASSERT_TRUE(zel::open_layer_window(0, 0, u64(r.w), u64(r.h), "Taskbar", wm::LAYER_TOP,
                                           {taskbar::a11y_build_closure, nullptr}));
        taskbar::set_window_id(zel::window_handle());
        capture();
        ASSERT_TRUE(taskview::init());
        ASSERT_TRUE(notifc::init());
        taskbar::geometry_apply();
        log();
    }

    // The test's failure messages go to the captured output too.
    void show_failures(const std::string& out) {
        if (HasFailure()) std::cerr << out;
    }
    // Stdout from here to the next log(): the cards' lines.
    void capture() {
        if (!capturing_) testing::internal::CaptureStdout();
        capturing_ = true;
    }
    std::string log() {
        const std::string out = capturing_ ? testing::internal::GetCapturedStdout() : "";
        capturing_ = false;
        show_failures(out);
        capture();
        return out;
    }
    static std::vector<std::string> lines(const std::string& out) {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            v.push_back(l);
        return v;
    }

    // Main-loop turns, as far as the cards go: true when either acted.
    static bool turns(int n = 1) {
        bool acted = false;
        for (int i = 0; i < n; ++i) {
            acted = taskview::poll() || acted;
            acted = notifc::poll() || acted;
        }
        return acted;
    }
    static void click(Point p) {
        host::wserver::press(p.x, p.y, kabi::PTR_PRIMARY);
        turns(1);
        host::wserver::release(p.x, p.y, kabi::PTR_PRIMARY);
        turns(2);
    }
    static void key(const char* name) {
        host::wserver::key_bytes(host::wserver::key_sequence(name));
        turns(1);
    }

    // The screen centre of the node with the key in a card at (cx, cy).
    static Point centre(u64 slot, i64 cx, i64 cy, u32 key) {
        zel::select_window(slot);
        const u64 p = zel::node_rect_packed(key);
        zel::select_window(0);
        EXPECT_NE(0u, p) << "no node with key " << key;
        const i64 x = i64(p >> 48), y = i64(p >> 32 & 0xFFFF), w = i64(p >> 16 & 0xFFFF), h = i64(p & 0xFFFF);
        return {int(cx + x + w / 2), int(cy + y + h / 2)};
    }
    static bool has_node(u64 slot, u32 key) {
        zel::select_window(slot);
        const bool found = zel::find_node(key) != zel::NONE;
        zel::select_window(0);
        return found;
    }
    // The card's window as the server has it.
    static host::wserver::Info window(u64 slot) {
        zel::select_window(slot);
        const u64 h = zel::window_handle();
        zel::select_window(0);
        return host::wserver::info(h);
    }

    // Windows of other programs; their system-wide ids.
    static std::vector<u64> windows(int n, const char* prefix = "w") {
        std::vector<u64> ids;
        for (int i = 0; i < n; ++i) {
            host::wserver::Other o;
            o.app = "app";
            o.title = prefix + std::to_string(i);
            ids.push_back(host::wserver::open_other(o));
        }
        return ids;
    }

    bool capturing_ = false;
};

} // namespace cardtest
