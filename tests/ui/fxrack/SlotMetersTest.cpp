#include <gtest/gtest.h>

#include "effects/FxRack.h"
#include "support/AllocationCounter.h"
#include "ui/fxrack/FaceplateMeters.h"

#include <cmath>
#include <memory>
#include <vector>

// Each compressor and tape slot publishes its own meter, so two modules of
// the same kind show their own readings, and a slot that is off, empty or
// not there reads 0.

namespace Meters = TyvUI::FaceplateMeters;

namespace
{
class SlotMetersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        rack = std::make_unique<FxRack>();
        rack->on = true;
        rack->softClip = false;
        rack->setSampleRate (44100.0);
        rack->unpackOrder();
    }

    void place (int slot, int type, float knob1, bool parallel = true)
    {
        auto& s = rack->slots[slot];
        s.on = true;
        s.type = type;
        s.parallel = parallel;
        for (auto& k : s.params)
            k = 5.0f;
        s.params[0] = knob1;
        s.params[4] = 10.0f;
        rack->prepareSlotModule (slot, type, 44100.0);
        rack->preparedType[slot] = type;
    }

    // A loud 220 Hz tone through the rack for `seconds`.
    void run (double seconds)
    {
        const int n = (int) (44100.0 * seconds);
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = 0.9f * (float) std::sin (2.0 * 3.14159265358979 * 220.0 * (phase + i) / 44100.0);
        phase += n;
        rack->processSamples (left.data(), right.data(), n);
    }

    std::unique_ptr<FxRack> rack;
    double phase = 0.0;
};
} // namespace

TEST_F (SlotMetersTest, TwoOpticalCompressorsShowTheirOwnReduction)
{
    place (1, 1, 1.0f); // threshold far below the tone: heavy reduction
    place (3, 1, 9.0f); // threshold near the tone's peak: little
    run (0.5);

    const float deep = Meters::getSlotGainReduction (*rack, 1);
    const float light = Meters::getSlotGainReduction (*rack, 3);
    EXPECT_GT (deep, 6.0f);
    EXPECT_LT (light, 0.5f * deep);
    EXPECT_NE (deep, light) << "each slot reads its own module";
}

TEST_F (SlotMetersTest, EveryCompressorKindAndTheTapeReport)
{
    place (0, 0, 9.0f);
    place (2, 43, 0.5f);
    place (4, 44, 10.0f);
    place (5, 9, 5.0f); // an equaliser has no meter
    run (0.5);

    EXPECT_GT (Meters::getSlotTapeLevel (*rack, 0), 0.05f);
    EXPECT_GT (Meters::getSlotGainReduction (*rack, 2), 1.0f);
    EXPECT_GT (Meters::getSlotGainReduction (*rack, 4), 0.5f);
    EXPECT_EQ (Meters::getSlotGainReduction (*rack, 0), 0.0f) << "a tape slot has no gain reduction";
    EXPECT_EQ (Meters::getSlotTapeLevel (*rack, 2), 0.0f) << "a compressor slot has no tape level";
    EXPECT_EQ (Meters::getSlotGainReduction (*rack, 5), 0.0f);
    EXPECT_EQ (Meters::getSlotGainReduction (*rack, 1), 0.0f) << "an empty slot";
}

TEST_F (SlotMetersTest, SlotsOffOrOutOfRangeReadZero)
{
    place (1, 1, 1.0f);
    run (0.3);
    ASSERT_GT (Meters::getSlotGainReduction (*rack, 1), 1.0f);

    for (int slot : { -1, 6, 1000, -1000 })
        EXPECT_EQ (Meters::getSlotGainReduction (*rack, slot), 0.0f) << slot;
    EXPECT_EQ (rack->slotMeter (-3), 0.0f);
    EXPECT_EQ (rack->slotMeter (6), 0.0f);

    // Switched off: the editor reads 0 at once, and once the slot's fade has
    // run the engine's own reading rests too.
    rack->slots[1].on = false;
    EXPECT_EQ (Meters::getSlotGainReduction (*rack, 1), 0.0f);
    run (0.05);
    EXPECT_EQ (rack->slotMeter (1), 0.0f);

    // The rack switched off rests every meter.
    rack->slots[1].on = true;
    run (0.3);
    ASSERT_GT (rack->slotMeter (1), 1.0f);
    rack->on = false;
    run (0.01);
    EXPECT_EQ (rack->slotMeter (1), 0.0f);
}

TEST_F (SlotMetersTest, PublishingAllocatesNothing)
{
    place (1, 1, 1.0f);
    place (3, 44, 10.0f);
    std::vector<float> left (512, 0.5f), right (512, -0.5f);
    tyvtest::AllocationCounter allocations;
    rack->processSamples (left.data(), right.data(), 512);
    EXPECT_EQ (allocations.count(), 0u);
}
