#include <gtest/gtest.h>

#include <cstdlib>

// Shared main of every test binary: the page engine never opens a window in tests.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
