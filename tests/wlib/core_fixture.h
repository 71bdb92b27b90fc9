// The window library over the simulated window server: a private system
// root, a fresh library (with no widget or editor input installed) before
// and after each test, the server's switches cleared and trace output
// captured on request.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../support/temp_root.h"
#include "host/fontsvc.h"
#include "host/gateway.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"

namespace wlibtest {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;

namespace ws = host::wserver;

class Core : public ::testing::Test {
  protected:
    static constexpr int SCREEN_W = 1920, SCREEN_H = 1080;

    void SetUp() override {
        ASSERT_TRUE(root_.make("wlib-core", {"/etc/shapes"}));
        host::fontsvc::set_synthetic(true);
        host::screen::set_size(SCREEN_W, SCREEN_H);
        fresh();
    }
    void TearDown() override {
        if (capturing_) testing::internal::GetCapturedStdout();
        fresh();
    }
    static void fresh() {
        wlib::reset();
        wlib::set_widget_input(nullptr);
        wlib::set_editor_input(nullptr);
        screen::reset();
        ws::switches() = {};
        host::gateway::log_enable(false);
        host::gateway::log_clear();
        host::gateway::clear_injections();
    }

    // Starts the library with the marker files named (e.g. "/etc/uitrace").
    void start(std::initializer_list<const char*> markers = {}, bool no_hit_test = false) {
        for (const char* m : markers)
            root_.put(m, "");
        ASSERT_TRUE(wlib::init(no_hit_test, false));
    }

    // Loads a theme of one shape file with the given lines (metrics).
    void use_shape(const std::string& lines) {
        root_.put("/etc/theme.conf", "shape=t\n");
        root_.put("/etc/shapes/t", lines);
        theme::load(false);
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

} // namespace wlibtest
