// End-to-end runs of toolkit windows on the simulated window server: the
// demo root's fonts and theme, a small screen, the toolkit's app module
// started fresh, and the app's loop as the taskbar runs it: one
// window-library frame (server events, damage, the accessibility export),
// one frame of every toolkit window that needs one, and a short sleep that
// moves the virtual clock, until the scenario quits. What the frames
// returned is kept in order.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../support/demo_fonts.h"
#include "../../support/png_read.h"
#include "../../support/toolkit_reset.h"
#include "abi/a11y.h"
#include "field_node.h"
#include "host/fontsvc.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/scene/scene.h"
#include "zel/scene/widget.h"

namespace e2e {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;

// One frame result: the window slot and what its frame returned.
struct Result {
    u64 slot, key;
    bool operator==(const Result& o) const { return slot == o.slot && key == o.key; }
};

inline std::ostream& operator<<(std::ostream& os, const Result& r) {
    return os << "{" << r.slot << ", " << r.key << "}";
}

class Run : public ::testing::Test {
  protected:
    // A turn sleeps this long; a scenario of a few seconds takes a few
    // hundred turns.
    static constexpr std::int64_t TURN_NS = 10'000'000;
    static constexpr int MAX_TURNS = 20000;

    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(textsupport::demo_font("sans.ttf")))
            << "the demo root has no fonts: run scripts/link-fonts";
        for (u64 id : host::wserver::own_windows()) // what earlier tests of this program left
            host::wserver::close(id);
        fresh();
        lx::set_root(textsupport::demo_root().c_str());
        host::fontsvc::set_synthetic(!host::fontsvc::real_available());
        // The toolkit starts on the demo root's fonts. The drawing core's
        // app painter lives for the process and took its face when an
        // earlier test first bound a canvas (maybe on a root without
        // fonts): it gets this root's text face.
        ASSERT_TRUE(zel::init_once());
        ASSERT_NE(nullptr, glyph::font_for_style(glyph::STYLE_SANS));
        if (bridge::started())
            painter::set_font(bridge::app_painter(), glyph::font_for_style(glyph::STYLE_SANS));
    }
    void TearDown() override { fresh(); }

    // The toolkit, its text and drawing state and the window library as a
    // new process has them.
    static void fresh() { testsupport::reset_toolkit(); }

    // Screen coordinates of a point of a toolkit window's canvas: layered
    // windows have no frame, so the canvas starts at the window's corner.
    static std::string at(i64 win_x, i64 win_y, i64 x, i64 y) {
        return std::to_string(win_x + x) + " " + std::to_string(win_y + y);
    }

    // The geometry of the node with the key in slot i (device pixels).
    struct Box {
        i64 x = 0, y = 0, w = 0, h = 0;
        i64 cx() const { return x + w / 2; }
        i64 cy() const { return y + h / 2; }
    };
    static Box box_of(u64 slot, u32 key) {
        const u64 keep = zel::current_slot();
        Box b;
        if (zel::select_window(slot)) {
            const u64 n = zel::find_node(key);
            if (n != zel::NONE) b = {zel::node_x(n), zel::node_y(n), zel::node_w(n), zel::node_h(n)};
        }
        zel::select_window(keep);
        return b;
    }
    // Where a drag on a slider must be to give the value (the controller
    // maps the travel, the slider's length less its thickness, onto 0..1000).
    static i64 slider_x(const Box& b, u64 value) {
        return b.x + b.h / 2 + (b.w - b.h) * i64(value) / 1000 + 1;
    }
    // The value a slider takes at canvas x.
    static u64 slider_value(const Box& b, i64 x) {
        const double v = double(x - b.x - b.h / 2) * 1000.0 / double(b.w - b.h);
        return v <= 0 ? 0 : v >= 1000 ? 1000 : u64(v);
    }

    template <class Fn> static auto in_slot(u64 slot, Fn fn) {
        const u64 keep = zel::current_slot();
        EXPECT_TRUE(zel::select_window(slot));
        auto r = fn();
        zel::select_window(keep);
        return r;
    }

    // A few turns so that every window has built and painted its scene.
    void settle(int turns = 4) {
        for (int t = 0; t < turns; ++t)
            turn();
    }

    // One turn of the app's loop; results go to results_ and to on_result.
    void turn() {
        wlib::run_frame();
        for (u64 i = 0; i < zel::slot_count(); ++i) {
            const u64 r = zel::run_window(i);
            if (r == 0) continue;
            results_.push_back({i, r});
            if (on_result) on_result(i, r);
        }
        // The loop's pace, as an app's loop keeps one: without it a frame
        // that animates (a hover fading in) never lets the virtual clock
        // move, and the animation never ends.
        lx::nanosleep(TURN_NS);
        // What the reader was told last, while the windows lived.
        const auto& t = host::programs::a11y_tree();
        if (wlib::windows_alive() && !t.empty()) {
            tree_.assign(t.size() / sizeof(kabi::A11yNode), {});
            std::memcpy(tree_.data(), t.data(), tree_.size() * sizeof(kabi::A11yNode));
        }
    }

    // Runs turns until the scenario's quit closed the windows.
    void run_until_quit() {
        int turns = 0;
        while (zel::running() && turns < MAX_TURNS) {
            turn();
            ++turns;
        }
        ASSERT_FALSE(zel::running()) << "the scenario's quit ended the loop";
    }

    // Consecutive equal results as one (a slider dragged over several
    // frames reports its key in each).
    std::vector<Result> distinct_results() const {
        std::vector<Result> out;
        for (const Result& r : results_)
            if (out.empty() || !(out.back() == r)) out.push_back(r);
        return out;
    }

    // The exported toolkit record of a slot's node (null when none).
    const kabi::A11yNode* exported(u64 slot, u64 node) const {
        const u64 id = 0x8000 + slot * 256 + node;
        for (const kabi::A11yNode& n : tree_)
            if ((n.head >> 48) == id) return &n;
        return nullptr;
    }

    std::function<void(u64 slot, u64 key)> on_result;
    std::vector<Result> results_;
    std::vector<kabi::A11yNode> tree_;
};

// A screenshot read back, with pixel probes in screen coordinates.
struct Shot {
    std::vector<u32> px;
    int w = 0, h = 0;
    bool read(const std::string& path) { return testsupport::read_png(path, &px, &w, &h); }
    u32 at(i64 x, i64 y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0xFF000000u;
        return px[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF;
    }
    // Pixels of the rectangle within tol of the colour in every channel.
    int count_near(i64 x0, i64 y0, i64 cw, i64 ch, u32 rgb, int tol = 24) const {
        int n = 0;
        for (i64 y = y0; y < y0 + ch; ++y)
            for (i64 x = x0; x < x0 + cw; ++x) {
                const u32 c = at(x, y);
                bool near = true;
                for (int s = 0; s < 24; s += 8) {
                    const int d = int(c >> s & 0xFF) - int(rgb >> s & 0xFF);
                    near = near && d <= tol && d >= -tol;
                }
                n += near;
            }
        return n;
    }
};

} // namespace e2e
