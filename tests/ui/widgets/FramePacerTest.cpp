/*
 * Feeds the pacer made-up times and paint costs in milliseconds and checks when request grants a
 * frame.
 */
#include <gtest/gtest.h>

#include "ui/widgets/FramePacer.h"

// The pacer spaces frames by what their paint costs, at a share of the thread.

namespace
{
using TyvUI::FramePacer;

TEST (FramePacer, AFrameWaitsUntilItsPaintFitsTheShare)
{
    FramePacer pacer (0.4);
    EXPECT_TRUE (pacer.request (0.0));
    pacer.paintTook (10.0);
    EXPECT_FALSE (pacer.request (16.7));
    EXPECT_FALSE (pacer.request (24.9));
    EXPECT_TRUE (pacer.request (25.0)); // 10 ms at 40 %
    // The wait is counted from the last granted frame at 25, so 15 ms are too few; refused
    // requests do not restart it.
    EXPECT_FALSE (pacer.request (40.0));
    EXPECT_TRUE (pacer.request (50.0));
}

TEST (FramePacer, CheapPaintsLeaveEveryTickItsFrame)
{
    FramePacer pacer (0.4);
    for (int tick = 0; tick < 60; ++tick)
    {
        EXPECT_TRUE (pacer.request (tick * 1000.0 / 60.0)) << tick;
        pacer.paintTook (2.0);
    }
}

TEST (FramePacer, TheCostFollowsRecentPaints)
{
    FramePacer pacer (0.5);
    pacer.paintTook (40.0);
    for (int i = 0; i < 8; ++i)
        pacer.paintTook (2.0);
    EXPECT_LT (pacer.paintCost(), 3.0);
    EXPECT_TRUE (pacer.request (0.0));
    // A cost under 3 ms at half the thread needs a gap under 6 ms.
    EXPECT_TRUE (pacer.request (6.0));
}
} // namespace
