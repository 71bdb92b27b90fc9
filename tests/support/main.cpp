// The main of every test program: installs the host stand-in, as the
// program's start does, then runs the tests.
#include <gtest/gtest.h>

#include "host/host.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!host::install()) return 2; // the stand-in said why
    return RUN_ALL_TESTS();
}
