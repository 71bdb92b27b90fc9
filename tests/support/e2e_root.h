// The end-to-end root for one test: a private copy of the build's
// e2e-root (tests/e2e/README.md: the machine of the bar's worked examples,
// default theme, no /etc/taskbar.conf, apps with symbols), set as the
// runtime's and the stand-in's root, and removed at the end of the test,
// when both roots go back to what they were. The fonts are linked, not
// copied; everything else may be written by the program or the test.
//
//   testsupport::E2eRoot root;
//   ASSERT_TRUE(root.make("bar"));
//   root.put("/etc/uitrace", "1\n");   // or a scenario's write-file line
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

#include "host/host.h"
#include "temp_root.h"

namespace testsupport {

inline std::string e2e_root() {
    return std::string(TEST_E2E_ROOT);
}

class E2eRoot : public TempRoot {
  public:
    bool make(const char* group) {
        namespace fs = std::filesystem;
        if (!TempRoot::make(group)) return false;
        if (host_before_.empty()) host_before_ = host::root();
        host::set_root(dir().c_str());
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(e2e_root(), ec)) {
            const fs::path to = fs::path(dir()) / e.path().filename();
            if (e.path().filename() != "lib") {
                fs::copy(e.path(), to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
                if (ec) return false;
                continue;
            }
            fs::create_directory(to, ec);
            for (const fs::directory_entry& f : fs::directory_iterator(e.path(), ec))
                fs::create_symlink(fs::canonical(f.path(), ec), to / f.path().filename(), ec);
            if (ec) return false;
        }
        return !ec;
    }
    ~E2eRoot() {
        if (!host_before_.empty()) host::set_root(host_before_.c_str());
    }

  private:
    std::string host_before_;
};

} // namespace testsupport
