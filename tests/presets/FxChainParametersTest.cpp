/*
 * Checks that a rack of six effect slots can be captured from a parameter tree into an
 * FxChainPreset and written back, and that the built-in chains keep their expected shape. The
 * fixture gives every tree test a fresh host: values go in through set, captureFxChain or
 * writeFxChainParameters works on host.tree, and value reads the outcome. The last test needs no
 * tree and walks the table that factoryFxChains returns.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/ParameterLayout.h"
#include "presets/FactoryFxChains.h"
#include "presets/FxChainParameters.h"
#include "support/ParameterHost.h"

#include <set>

namespace
{
using FxChainParameters::slotParameterId;

// The instrument's own parameter layout on a bare tree.
class FxChainOnTree : public testing::Test
{
protected:
    // Only for ids that the layout holds, because getRawParameterValue returns null for an unknown
    // one. The result is in the parameter's own units, not scaled to 0 to 1.
    float value (const juce::String& id) { return host.tree.getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float v)
    {
        auto* p = host.tree.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // Hosts deal in values from 0 to 1, so the plain value is converted first; the conversion
        // also snaps it to the parameter's legal range.
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // Declared before the host so that JUCE's message system exists while the host is built and is
    // still there when the host is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    tyvtest::ParameterHost host { createParameterLayout() };
};

const char* const knobNames[5] = { "P1", "P2", "P3", "P4", "P5" };

// A rack state where every slot value differs from its neighbours' and from the defaults.
void setDistinctRack (const std::function<void (const juce::String&, float)>& set)
{
    set ("FX_RACK_OUT_VOL", 3.7f);
    set ("FX_RACK_SOFTCLIP", 0.0f);
    for (int n = 0; n < 6; ++n)
    {
        // Gives types 3, 11, 19, 27, 35 and 43: all valid, and none of them 16, the type of an
        // empty slot.
        set (slotParameterId (n, "TYPE"), (float) (n * 8 + 3));
        set (slotParameterId (n, "ON"), n % 2 == 0 ? 1.0f : 0.0f);
        // Parallel in slots 1 and 4, on in slots 0, 2 and 4, so all four combinations of the two
        // switches occur in the rack.
        set (slotParameterId (n, "PARALLEL"), n % 3 == 1 ? 1.0f : 0.0f);
        for (int k = 0; k < 5; ++k)
            set (slotParameterId (n, knobNames[k]), 0.37f * (float) (n * 5 + k) + 0.12f);
    }
}

TEST_F (FxChainOnTree, CaptureThenApplyRestoresEverySlotValueVolumeAndSoftClip)
{
    setDistinctRack ([this] (const juce::String& id, float v) { set (id, v); });
    set ("FX_RACK_ON", 1.0f);

    // Read back from the tree rather than taken from the numbers passed to set, so any snapping by
    // the parameters is already included. It covers the whole layout, which lets the final loop
    // also notice a write that strays outside the rack.
    std::map<juce::String, float> before;
    for (auto* p : host.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            before[ranged->paramID] = value (ranged->paramID);

    const auto chain = captureFxChain (host.tree, "Mine");
    EXPECT_EQ (chain.name, "Mine");
    EXPECT_EQ (chain.category, "User");
    EXPECT_TRUE (chain.masterOn);
    ASSERT_EQ (chain.slots.size(), 6u);

    // Everything of the rack somewhere else; the rack switch off.
    for (int n = 0; n < 6; ++n)
    {
        // Type 16 is not used by setDistinctRack, and both switches below are the inverse of what
        // it set, so a slot value that the write leaves out shows up as a difference.
        set (slotParameterId (n, "TYPE"), 16.0f);
        set (slotParameterId (n, "ON"), n % 2 == 0 ? 0.0f : 1.0f);
        set (slotParameterId (n, "PARALLEL"), n % 3 == 1 ? 0.0f : 1.0f);
        for (int k = 0; k < 5; ++k)
            set (slotParameterId (n, knobNames[k]), 9.9f);
    }
    set ("FX_RACK_OUT_VOL", 9.0f);
    set ("FX_RACK_SOFTCLIP", 1.0f);
    // The captured chain has masterOn true, so a write that applied it would turn this switch on
    // again.
    set ("FX_RACK_ON", 0.0f);

    writeFxChainParameters (host.tree, chain);

    int slotValues = 0;
    for (const auto& [id, v] : before)
    {
        if (id == "FX_RACK_ON")
            continue;
        EXPECT_NEAR (value (id), v, 1.0e-4f) << id;
        slotValues += id.startsWith ("FX_SLOT_") ? 1 : 0;
    }
    // Six slots with eight values each: type, on, parallel and five knobs. The count keeps the
    // loop from passing without having compared any slot.
    EXPECT_EQ (slotValues, 48);
    EXPECT_EQ (value ("FX_RACK_ON"), 0.0f) << "applying a chain never switches the rack";
}

TEST_F (FxChainOnTree, EmptyNameCapturesAsUserChain)
{
    const auto chain = captureFxChain (host.tree, {});
    EXPECT_EQ (chain.name, "User Chain");
    EXPECT_EQ (chain.category, "User");
}

TEST_F (FxChainOnTree, ShortChainEmptiesTheRemainingSlots)
{
    setDistinctRack ([this] (const juce::String& id, float v) { set (id, v); });
    FxChainPreset chain;
    chain.slots = { emptyChainSlot() };
    chain.slots[0].typeId = 12;

    writeFxChainParameters (host.tree, chain);
    EXPECT_EQ (value ("FX_SLOT_0_TYPE"), 12.0f);
    // Slots the chain does not have are written as empty ones: type 16, on, in series, knobs at 5.
    // Before the write slots 1, 3 and 5 were off and slots 1 and 4 parallel, so these values
    // cannot be leftovers.
    for (int n = 1; n < 6; ++n)
    {
        EXPECT_EQ (value (slotParameterId (n, "TYPE")), 16.0f) << n;
        EXPECT_EQ (value (slotParameterId (n, "ON")), 1.0f) << n;
        EXPECT_EQ (value (slotParameterId (n, "PARALLEL")), 0.0f) << n;
        EXPECT_NEAR (value (slotParameterId (n, "P3")), 5.0f, 1.0e-5f) << n;
    }
}

TEST_F (FxChainOnTree, NonFiniteAndOutOfRangeValuesNeverReachTheParameters)
{
    // A value other than the 5 of an empty slot, so that a skipped write can be told from a reset
    // one.
    set ("FX_SLOT_2_P1", 4.0f);
    FxChainPreset chain;
    chain.outVolume = std::numeric_limits<float>::quiet_NaN();
    chain.slots.assign (6, emptyChainSlot());
    // Two different rules meet here. A value that is not finite is skipped and the parameter keeps
    // what it had, while a finite one is limited to the range: -7 becomes 0, 25 becomes 10, and
    // type 99 below becomes 44.
    chain.slots[2].params = { std::numeric_limits<float>::infinity(), -7.0f, 25.0f, 5.0f, 5.0f };
    chain.slots[3].typeId = 99;

    writeFxChainParameters (host.tree, chain);
    EXPECT_EQ (value ("FX_RACK_OUT_VOL"), 7.0f) << "left as it was";
    EXPECT_EQ (value ("FX_SLOT_2_P1"), 4.0f) << "left as it was";
    EXPECT_EQ (value ("FX_SLOT_2_P2"), 0.0f);
    EXPECT_EQ (value ("FX_SLOT_2_P3"), 10.0f);
    EXPECT_EQ (value ("FX_SLOT_3_TYPE"), 44.0f);
}

TEST_F (FxChainOnTree, FactoryBypassChainEmptiesAndDisablesEverySlot)
{
    setDistinctRack ([this] (const juce::String& id, float v) { set (id, v); });
    set ("FX_RACK_ON", 1.0f);

    const auto& chains = factoryFxChains();
    ASSERT_EQ (chains.size(), 39u);
    const auto& bypass = chains[38];
    EXPECT_EQ (bypass.name, "Bypass / Default Clean");

    writeFxChainParameters (host.tree, bypass);
    for (int n = 0; n < 6; ++n)
    {
        EXPECT_EQ (value (slotParameterId (n, "TYPE")), 16.0f) << n;
        EXPECT_EQ (value (slotParameterId (n, "ON")), 0.0f) << n;
    }
    EXPECT_NEAR (value ("FX_RACK_OUT_VOL"), 7.0f, 1.0e-5f);
    EXPECT_EQ (value ("FX_RACK_SOFTCLIP"), 1.0f);
    // Factory chains carry masterOn false, yet the switch stays on; together with the first test
    // this covers both directions.
    EXPECT_EQ (value ("FX_RACK_ON"), 1.0f);
}

//==============================================================================
TEST (FactoryFxChains, EveryChainIsAUniqueFactoryChainOfSixSlots)
{
    const auto& chains = factoryFxChains();
    ASSERT_EQ (chains.size(), 39u);

    std::set<juce::String> names;
    for (size_t i = 0; i < chains.size(); ++i)
    {
        const auto& c = chains[i];
        EXPECT_TRUE (names.insert (c.name).second) << c.name;
        EXPECT_FALSE (c.name.isEmpty()) << i;
        EXPECT_EQ (c.category, "Factory");
        EXPECT_FALSE (c.masterOn);
        EXPECT_TRUE (c.softClip);
        // Must stop the test on failure, since the next line reads slot 5.
        ASSERT_EQ (c.slots.size(), 6u) << c.name;
        EXPECT_EQ (c.slots[5].typeId, 16) << c.name;

        const bool emptyOff = i == 0 || i == 38;
        for (const auto& s : c.slots)
        {
            EXPECT_GE (s.typeId, 0);
            EXPECT_LE (s.typeId, 44);
            // Listed modules are on; empty slots are on except in the first and last chain.
            EXPECT_EQ (s.enabled, s.typeId != 16 || ! emptyOff) << c.name;
            for (float v : s.params)
            {
                EXPECT_GE (v, 0.0f) << c.name;
                EXPECT_LE (v, 10.0f) << c.name;
            }
        }
    }

    // In table order, so inserting or moving a factory chain shifts the entries here too: 6.8
    // stands at indices 24 and 28, 7.2 at 37. The size check at the top of the test keeps the loop
    // below within the table.
    const float expectedVolume[39] = { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                       7, 7, 7, 7, 6.8f, 7, 7, 7, 6.8f, 7, 7, 7, 7, 7, 7, 7, 7, 7.2f, 7 };
    for (size_t i = 0; i < 39; ++i)
        EXPECT_EQ (chains[i].outVolume, expectedVolume[i]) << chains[i].name;
}

} // namespace
