// A form window of the library's own widget kinds over the simulated
// window server: widgets placed by hand, a plain hit test standing in for
// the pointer handling's, the toolkit's edit buffer behind text fields,
// and readers of the window's pixels and of trace lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "host/clock.h"
#include "host/services.h"
#include "sys/wm.h"
#include "zel/text/edit.h"

namespace wlibtest {

// The first widget of the window whose box holds the point, skipping
// disabled, dead, separators and cards: the hit test the pointer handling
// gives the kinds.
inline u64 scan_hit(u64 slot, u64 x, u64 y) {
    for (u64 id = 0; id < wlib::widget_count(); ++id) {
        const u64 kind = wlib::wd_get(id, wlib::D_KIND), flags = wlib::wd_get(id, wlib::D_FLAGS);
        if (wlib::wd_get(id, wlib::D_WINDOW) != slot || (flags & (wlib::F_DISABLED | wlib::F_DEAD))) continue;
        if (kind == wlib::K_SEPARATOR || kind == wlib::K_CARD) continue;
        const u64 bx = wlib::wd_get(id, wlib::D_X), by = wlib::wd_get(id, wlib::D_Y);
        if (x >= bx && x < bx + wlib::wd_get(id, wlib::D_W) && y >= by &&
            y < by + wlib::wd_get(id, wlib::D_H))
            return id;
    }
    return wlib::MAXWD;
}

class Form : public Core {
  protected:
    static constexpr u64 FORM_W = 600, FORM_H = 400;
    static constexpr int SCREEN_W_FORM = 640, SCREEN_H_FORM = 480;

    void SetUp() override {
        Core::SetUp();
        // A screen whose paint strip holds the whole form: one band.
        host::screen::set_size(SCREEN_W_FORM, SCREEN_H_FORM);
        static const wlib::PointerCalls calls = {scan_hit, nullptr, nullptr};
        wlib::set_pointer_calls(&calls);
        edit::install_field_editor();
    }
    void TearDown() override {
        wlib::set_pointer_calls(nullptr);
        wlib::set_field_editor(nullptr);
        host::clock::reset();
        host::services::reset();
        Core::TearDown();
    }

    // Starts the library and opens the form window (painted through the
    // strip).
    void open(std::initializer_list<const char*> markers = {}) {
        start(markers);
        win_ = wlib::window_create(10, 20, FORM_W, FORM_H, "form", wlib::WIN_ORDINARY);
        ASSERT_LT(win_, wlib::MAXWIN);
    }

    // A widget at a box of the form.
    u64 make(u64 kind, const void* data, u64 x, u64 y, u64 w, u64 h, bool focusable = true) {
        wlib::set_current_window(win_);
        u64 id = wlib::widget_create(kind, reinterpret_cast<u64>(data), w, h, focusable);
        wlib::wd_set(id, wlib::D_X, x);
        wlib::wd_set(id, wlib::D_Y, y);
        wlib::wd_set(id, wlib::D_W, w);
        wlib::wd_set(id, wlib::D_H, h);
        return id;
    }
    static void set(u64 id, u64 word, u64 v) { wlib::wd_set(id, word, v); }
    static u64 get(u64 id, u64 word) { return wlib::wd_get(id, word); }
    static void flag(u64 id, u64 f) { set(id, wlib::D_FLAGS, get(id, wlib::D_FLAGS) | f); }

    void paint() { wlib::paint_all_now(); }
    u32 pixel(u64 x, u64 y) const {
        return ws::pixel(wlib::window_server_id(win_), int(x), int(y)) & 0xFFFFFF;
    }

    // The pointer and keys as the pointer handling hands them over.
    void press(u64 x, u64 y, u64 bits = wm::PTR_PRIMARY) {
        wlib::result_reset();
        u64 id = scan_hit(win_, x, y);
        if (id == wlib::MAXWD) return;
        if (get(id, wlib::D_FLAGS) & wlib::F_FOCUSABLE) wlib::set_focus(id);
        wlib::kind_press(win_, id, x, y, bits);
    }
    void release(u64 x, u64 y) {
        wlib::result_reset();
        if (wlib::release_drag_steps(win_, x, y)) return;
        u64 p = wlib::pressed_widget();
        if (p == wlib::MAXWD) return;
        wlib::set_pressed_widget(wlib::MAXWD);
        wlib::kind_release(win_, p, x, y);
    }
    void drag_to(u64 x, u64 y) {
        wlib::result_reset();
        wlib::motion_drag_steps(win_, x, y);
        u64 p = wlib::pressed_widget();
        if (p != wlib::MAXWD) wlib::kind_held_motion(win_, p, x, y);
    }
    void key(u64 k) {
        wlib::result_reset();
        u64 f = wlib::focused_widget();
        if (f < wlib::MAXWD) wlib::kind_key(win_, f, k);
    }
    static wlib::FrameResult result() { return wlib::frame_result(); }
    static void expect_result(u64 widget, u64 kind, u64 value) {
        wlib::FrameResult r = wlib::frame_result();
        EXPECT_EQ(widget + 1, r.widget_plus_1);
        EXPECT_EQ(kind, r.kind);
        EXPECT_EQ(value, r.value);
    }
    static void expect_no_result() { EXPECT_EQ(0u, wlib::frame_result().widget_plus_1); }

    // The trace lines holding a word.
    static std::vector<std::string> lines_with(const std::string& out, const std::string& word) {
        std::vector<std::string> got;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.find(word) != std::string::npos) got.push_back(line);
        return got;
    }
    // The value of key=... in a trace line ("t=" takes the rest).
    static std::string field(const std::string& line, const std::string& key) {
        size_t at = line.find(" " + key + "=");
        if (at == std::string::npos) return "";
        at += key.size() + 2;
        if (key == "t") return line.substr(at);
        return line.substr(at, line.find(' ', at) - at);
    }

    u64 win_ = wlib::MAXWIN;
};

} // namespace wlibtest
