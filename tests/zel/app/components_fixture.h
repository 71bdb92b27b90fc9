// One toolkit window on the simulated window server with the demo root's
// fonts, built by a lambda, for the in-window menu, dialog, text area and
// pickers: canvas events queued as the window library queues them, frames
// run through zel::run_window, and the canvas's pixels read back.
#pragma once
#include <functional>

#include "e2e_fixture.h"
#include "host/clock.h"
#include "zel/draw/palette.h"

namespace comptest {

using namespace e2e;

class Window : public Run {
  protected:
    static constexpr i64 W = 640, H = 400;

    // Opens the window (slot 0) at the screen's corner with the builder and
    // runs its first frame (build and paint).
    bool open(std::function<void()> build, i64 w = W, i64 h = H) {
        build_ = std::move(build);
        if (!zel::open_layer_window(0, 0, u64(w), u64(h), "components", kabi::LAYER_TOP,
                                    {[](void* env) { static_cast<Window*>(env)->build_(); }, this}))
            return false;
        zel::run_window(0);
        return true;
    }

    static void push(u64 type, i64 x, i64 y, u64 flags = 0) {
        wlib::event_push(app::canvas_widget(), type, u64(x) << 16 | u64(y), flags);
    }
    static void press(i64 x, i64 y, u64 buttons = 1) { push(wlib::CE_PRESS, x, y, buttons); }
    static void release(i64 x, i64 y) { push(wlib::CE_RELEASE, x, y, 0); }
    static void move(i64 x, i64 y, u64 buttons = 0) { push(wlib::CE_MOTION, x, y, buttons); }
    static void click(i64 x, i64 y) {
        press(x, y);
        release(x, y);
    }
    static void key(u64 code) { wlib::event_push(app::canvas_widget(), wlib::CE_KEY, code, 0); }
    // The frame of the window, as the program's loop runs it.
    static u64 frame() { return zel::run_window(0); }
    static void advance_ms(u64 ms) { host::clock::advance_ns(std::int64_t(ms) * 1'000'000); }

    // A canvas pixel as 0xRRGGBB.
    static u32 px(i64 x, i64 y) { return zel::surface_pixels()[y * i64(app::width()) + x] & 0xFFFFFF; }
    // A palette role's colour as 0xRRGGBB (the palette keeps red low).
    static u32 role_rgb(u32 role) {
        const u32 c = palette::role_colour(app::palette(), role);
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }

    std::function<void()> build_;
};

} // namespace comptest
