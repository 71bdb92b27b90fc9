// A private system root per test: theme files are written into it and the
// theme module reads them through the runtime as /etc/...
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/clock.h"
#include "host/gateway.h"
#include "runtime/lx.h"
#include "sys/theme.h"

namespace themetest {

class Root : public ::testing::Test {
protected:
    void SetUp() override {
        std::string base = std::string(TEST_BINARY_DIR) + "/theme-roots";
        std::filesystem::create_directories(base);
        std::string tmpl = base + "/rootXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
        dir_ = tmpl;
        std::filesystem::create_directories(dir_ + "/etc/schemas");
        std::filesystem::create_directories(dir_ + "/etc/shapes");
        lx::set_root(dir_.c_str());
        at(12, 0);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Writes a file of the system, e.g. put("/etc/theme.conf", "mode=light\n").
    void put(const std::string& path, const std::string& text) {
        std::ofstream f(dir_ + path, std::ios::binary | std::ios::trunc);
        f << text;
    }
    std::string get(const std::string& path) {
        std::ifstream f(dir_ + path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    bool exists(const std::string& path) { return std::filesystem::exists(dir_ + path); }
    void remove(const std::string& path) { std::filesystem::remove(dir_ + path); }

    // Sets the wall clock to a time of day (the date does not matter).
    static void at(int hour, int minute) { host::clock::set_wall_civil({2026, 6, 1, hour, minute, 0, 0}); }
    // Answers the system's high-contrast flag (flag 7 of call 1914).
    static void high_contrast(bool on) {
        host::gateway::clear_injections();
        host::gateway::inject(1914, on ? 1 : 0, 1, 7);
    }

    std::string dir_;
};

} // namespace themetest
