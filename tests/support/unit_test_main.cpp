// The entry point of the host unit tests: GoogleTest's own, away from the desktop.
#include "support/desktop_isolation.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    quorvane::testing::isolateFromDesktop();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
