// A private system root per test: theme files are written into it and the
// theme module reads them through the runtime as /etc/...
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/temp_root.h"
#include "host/clock.h"
#include "host/gateway.h"
#include "runtime/lx.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"

namespace themetest {

// The theme as a fresh process has it, with no injected system answers:
// every test starts here, so the program also passes run whole.
inline void fresh_theme() {
    host::gateway::clear_injections();
    theme::detail::g = theme::detail::State{};
}

class Root : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_theme();
        ASSERT_TRUE(root_.make("theme-roots", {"/etc/schemas", "/etc/shapes"}));
        at(12, 0);
    }
    void TearDown() override { fresh_theme(); }

    void put(const std::string& path, const std::string& text) { root_.put(path, text); }
    std::string get(const std::string& path) { return root_.get(path); }
    bool exists(const std::string& path) { return root_.exists(path); }
    void remove(const std::string& path) { root_.remove(path); }

    // Sets the wall clock to a time of day (the date does not matter).
    static void at(int hour, int minute) { host::clock::set_wall_civil({2026, 6, 1, hour, minute, 0, 0}); }
    // Answers the system's high-contrast flag (flag 7 of call 1914).
    static void high_contrast(bool on) {
        host::gateway::clear_injections();
        host::gateway::inject(1914, on ? 1 : 0, 1, 7);
    }

    testsupport::TempRoot root_;
};

} // namespace themetest
