#include <gtest/gtest.h>

#include "zel/app/zel_internal.h"

TEST(Build, Links) {
    zel::reset();
    EXPECT_NE(zel::NONE, zel::add_box(zel::NONE));
    zel::reset();
}
