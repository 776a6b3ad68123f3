#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

int main (int argc, char** argv)
{
    // Before JUCE or any test looks up the application-data folder.
    tyvtest::useTemporaryHome();
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
