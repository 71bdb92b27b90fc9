// A bar to paint on: a private copy of the demo root (its theme, shapes,
// apps, network images and catalogue; the fonts linked), a screen of a
// chosen size and scale, the toolkit started on it so that the window
// library draws through the toolkit's canvas and text, and helpers that
// fill the task buttons, tray fields and plugs, lay the bar out, paint it
// and read its pixels back.
#pragma once
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/demo_fonts.h"
#include "../support/temp_root.h"
#include "../support/toolkit_reset.h"
#include "host/fontsvc.h"
#include "host/png.h"
#include "host/screen.h"
#include "sys/i18n.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/zel.h"
#include "zel/draw/painter.h"
#include "zel/scene/widget.h"
#include "zel/text/glyph.h"

namespace painttest {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;

class Bar : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(textsupport::demo_font("sans.ttf")))
            << "the demo root has no fonts: run scripts/link-fonts";
        fresh();
        ASSERT_TRUE(root_.make("paint-roots"));
        namespace fs = std::filesystem;
        fs::copy(textsupport::demo_root(), root_.dir(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                     fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fresh(); }

    // The bar's pixel buffer goes too: it is sized once for its screen.
    static void fresh() {
        testsupport::reset_toolkit();
        screen::reset();
        taskbar::MainState& m = taskbar::g.main;
        if (m.pixels) ::munmap(m.pixels, m.pixels_bytes);
        m.pixels = nullptr;
        m.pixels_bytes = 0;
    }

    // The screen, the toolkit on it and the catalogue; the strip holds the
    // rows the screen's width allows.
    void start(int w = 1920, int h = 1080, int scale = 1) {
        host::screen::set_size(w, h);
        host::screen::set_ui_scale(scale);
        host::fontsvc::set_synthetic(!host::fontsvc::real_available());
        ASSERT_TRUE(zel::init_once());
        ASSERT_NE(nullptr, glyph::font_for_style(glyph::STYLE_SANS));
        if (bridge::started())
            painter::set_font(bridge::app_painter(), glyph::font_for_style(glyph::STYLE_SANS));
        i18n::init();
        taskbar::config_defaults();
        screen_w_ = w;
        screen_h_ = h;
    }

    // Strip pixel (window coordinates of the band from row 0).
    static u32 strip_px(u64 x, u64 y) {
        return screen::strip_pixels()[y * u64(screen::strip_stride()) + x] & 0xFFFFFF;
    }
    // Paints into the strip from row 0 over its whole width.
    static void strip_canvas(u32 bg) {
        screen::set_strip_origin_row(0);
        screen::set_clip(0, 0, screen::strip_stride(), screen::strip_rows());
        wlib::fill_rect(0, 0, u64(screen::strip_stride()), u64(screen::strip_rows()), bg);
    }
    static u32 slot(int s) { return u32(theme::colour(s)); }

    // ---- the bar's inputs ----------------------------------------------------

    static taskbar::TaskButton& add_button(const char* app, const char* title, bool focused = false,
                                           u64 windows = 1, u64 id = 0) {
        taskbar::TasksState& t = taskbar::g.tasks;
        taskbar::TaskButton& b = t.button[t.count];
        b = taskbar::TaskButton{};
        std::strncpy(b.app, app, taskbar::APP_BYTES - 1);
        std::strncpy(b.title, title, taskbar::TITLE_KEEP);
        b.window_id = id ? id : 100 + t.count;
        b.focused = focused;
        b.window_count = windows;
        for (u64 k = 0; k < windows && k < taskbar::GROUP_MAX; ++k)
            b.group[k] = k == 0 ? b.window_id : 1000 + 10 * t.count + k;
        ++t.count;
        return b;
    }
    static void field(std::size_t i, const char* text) {
        std::strncpy(taskbar::field_text(i), text, taskbar::FIELD_BYTES - 1);
    }
    static void plug(std::size_t i, const char* name) {
        std::strncpy(taskbar::plug_name(i), name, taskbar::PLUG_BYTES - 1);
        if (taskbar::g.plugs.count <= i) taskbar::g.plugs.count = i + 1;
    }
    // A usual tray: network, volume, battery, a two-line clock.
    static void usual_tray() {
        taskbar::TrayStatus& s = taskbar::tray_status();
        s.net_state = taskbar::NET_ONLINE;
        s.audio_present = 1;
        s.volume = 60;
        s.battery_present = 1;
        s.battery_level = 80;
        field(taskbar::FIELD_NETWORK, "online");
        field(taskbar::FIELD_VOLUME, "60%");
        field(taskbar::FIELD_BATTERY, "80%");
        field(taskbar::FIELD_CLOCK, "14:05");
        taskbar::g.fields.clock_two_lines = true;
        std::strcpy(taskbar::g.fields.clock_line2, "05.01.2026");
    }
    static void pins(std::initializer_list<const char*> names) {
        taskbar::TaskbarConfig& c = taskbar::config();
        c.pin_count = 0;
        for (const char* n : names)
            std::strncpy(c.pins[c.pin_count++], n, taskbar::PIN_BYTES - 1);
    }

    // Lays the bar out on its edge and paints it into its buffer.
    void paint_bar(bool traced = false) {
        taskbar::geometry_update();
        taskbar::visible_rect();
        taskbar::layout();
        ASSERT_TRUE(taskbar::pixels_alloc(u64(screen_w_), u64(screen_h_)));
        taskbar::paint(traced);
    }
    static u64 bar_w() { return u64(taskbar::window_rect().w); }
    static u64 bar_h() { return u64(taskbar::window_rect().h); }
    // A bar pixel as 0xRRGGBB.
    static u32 px(u64 x, u64 y) { return taskbar::pixels()[y * bar_w() + x] & 0xFFFFFF; }
    // Pixels of a colour inside a box of the bar.
    static u64 count_in(u64 x, u64 y, u64 w, u64 h, u32 colour) {
        u64 n = 0;
        for (u64 j = y; j < y + h && j < bar_h(); ++j)
            for (u64 i = x; i < x + w && i < bar_w(); ++i)
                n += px(i, j) == colour;
        return n;
    }
    // Pixels inside a box that differ from a colour.
    static u64 count_not(u64 x, u64 y, u64 w, u64 h, u32 colour) {
        u64 n = 0;
        for (u64 j = y; j < y + h && j < bar_h(); ++j)
            for (u64 i = x; i < x + w && i < bar_w(); ++i)
                n += px(i, j) != colour;
        return n;
    }
    static void write_png(const char* name) {
        const std::string path = std::string(TEST_BINARY_DIR) + "/" + name;
        EXPECT_TRUE(
            host::png::write(path.c_str(), taskbar::pixels(), int(bar_w()), int(bar_h()), int(bar_w())));
    }

    testsupport::TempRoot root_;
    int screen_w_ = 0, screen_h_ = 0;
};

} // namespace painttest
