// The main of every test program: installs the host stand-in, as the
// program's start does, then runs the tests. Each test starts on a fresh
// machine and a fresh screen, as in a process of its own, so that the
// program also passes run whole and in any order; what else a test
// installs, its fixture resets.
#include <gtest/gtest.h>

#include "host/host.h"
#include "runtime/lx.h"
#include "sys/i18n.h"
#include "sys/screen.h"
#include "sys/wm.h"
#include "taskbar/taskbar.h"
#include "wlib/lib.h"

namespace {

class FreshMachine : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        taskbar::reset();
        wlib::reset(); // destroys the windows a test left, while the server still has them
        screen::reset();
        i18n::reset();
        wm::reset();
        host::reset();
        for (int op = 0; op < int(lx::Op::Count); ++op)
            lx::fail_next(lx::Op(op), 0, 0);
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!host::install()) return 2; // the stand-in said why
    testing::UnitTest::GetInstance()->listeners().Append(new FreshMachine);
    return RUN_ALL_TESTS();
}
