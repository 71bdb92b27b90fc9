// A small screen whose paint strip holds every row, over a private system
// root that each test fills with the theme files it needs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_root.h"
#include "host/fontsvc.h"
#include "host/gateway.h"
#include "host/screen.h"
#include "runtime/lx.h"
#include "sys/screen.h"
#include "wlib/wlib.h"

namespace wlibtest {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

inline constexpr int W = 128, H = 128;

class Strip : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh();
        ASSERT_TRUE(root_.make("wlib-roots", {"/etc/shapes"}));
        host::fontsvc::set_synthetic(true);
    }
    void TearDown() override { fresh(); }
    // What a test may have installed: a glyph renderer (and the glyphs it
    // drew), the call log and injected answers.
    static void fresh() {
        screen::reset();
        wlib::glyph_reset();
        host::gateway::log_enable(false);
        host::gateway::log_clear();
        host::gateway::clear_injections();
    }

    void put(const std::string& path, const std::string& text) { root_.put(path, text); }

    // Sets the screen up (loading the theme files written so far), the
    // strip from row 0, the clip over the whole screen, and paints bg.
    void start(u32 bg = 0, int ui_scale = 1) {
        host::screen::set_size(W, H);
        host::screen::set_ui_scale(ui_scale);
        ASSERT_TRUE(screen::init(false));
        ASSERT_EQ(H, screen::strip_rows());
        screen::set_strip_origin_row(0);
        screen::set_clip(0, 0, W, H);
        fill(bg);
    }

    static void fill(u32 c) {
        for (int i = 0; i < W * H; ++i)
            screen::strip_pixels()[i] = c;
    }
    static u32 px(int x, int y) { return screen::strip_pixels()[y * W + x]; }
    // Pixels that differ from c.
    static int count_not(u32 c) {
        int n = 0;
        for (int i = 0; i < W * H; ++i)
            n += screen::strip_pixels()[i] != c;
        return n;
    }
    static std::vector<u32> snapshot() {
        return std::vector<u32>(screen::strip_pixels(), screen::strip_pixels() + W * H);
    }
    static u32 grey(u64 a) { return u32(a << 16 | a << 8 | a); }

    testsupport::TempRoot root_;
};

} // namespace wlibtest
