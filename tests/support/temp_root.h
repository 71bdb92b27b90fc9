// A private system root for one test: made under the build directory, set
// as the runtime's root, and removed again at the end of the test, when the
// runtime's root goes back to what it was.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "runtime/lx.h"

namespace testsupport {

class TempRoot {
  public:
    // Makes the root under TEST_BINARY_DIR/<group> with the given folders
    // ("/etc/shapes" ...) and points the runtime at it.
    bool make(const char* group, std::initializer_list<const char*> folders = {}) {
        std::string base = std::string(TEST_BINARY_DIR) + "/" + group;
        std::filesystem::create_directories(base);
        std::string tmpl = base + "/rootXXXXXX";
        if (!mkdtemp(tmpl.data())) return false;
        dir_ = tmpl;
        if (!had_) {
            before_ = lx::root();
            had_ = true;
        }
        for (const char* f : folders)
            std::filesystem::create_directories(dir_ + f);
        lx::set_root(dir_.c_str());
        return true;
    }
    ~TempRoot() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        if (had_) lx::set_root(before_.c_str());
    }

    // Writes a file of the system, e.g. put("/etc/theme.conf", "mode=light\n").
    void put(const std::string& path, const std::string& text) {
        std::ofstream f(dir_ + path, std::ios::binary | std::ios::trunc);
        f << text;
    }
    std::string get(const std::string& path) const {
        std::ifstream f(dir_ + path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    bool exists(const std::string& path) const { return std::filesystem::exists(dir_ + path); }
    void remove(const std::string& path) { std::filesystem::remove(dir_ + path); }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    std::string before_;
    bool had_ = false;
};

} // namespace testsupport
