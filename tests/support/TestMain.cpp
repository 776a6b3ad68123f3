#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

#include <filesystem>
#include <system_error>

int main (int argc, char** argv)
{
    // Before JUCE or any test looks up the application-data folder.
    const std::string home = tyvtest::useTemporaryHome();
    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    // Every test runs in its own process: leave no folder behind.
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
