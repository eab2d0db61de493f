#include "tests/support/TestHelpers.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Shared main of every test binary: the page engine never opens a window in tests.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const testsupport::HelperFunction helper = testsupport::helperFor(argc, argv);
    if (!helper)
        ::testing::InitGoogleTest(&argc, argv);
    int result = helper ? helper() : RUN_ALL_TESTS();
    // Ends without static teardown: libraries the engine thread loaded late
    // (network bearer plug-ins and their bus connection) would otherwise be
    // torn down under the still-running engine thread and crash the exit.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
