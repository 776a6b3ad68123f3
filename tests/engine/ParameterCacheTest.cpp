#include "support/ParameterHost.h"
#include "support/ProcessorFixture.h"

#include <iterator>
#include <limits>
#include <map>
#include <tuple>

using tyvtest::ProcessorFixture;

namespace
{
class ParameterCacheTest : public ProcessorFixture
{
protected:
    const ParameterCache& cache() { return processor->parameterCache; }

    // Distance of the ID's slot from its home slot, or -1 when not in the table.
    int probeDistance (const char* id)
    {
        const int home = ParameterCache::homeSlot (id);
        for (int d = 0; d < ParameterCache::numSlots; ++d)
        {
            const auto& s = cache().slot (home + d);
            if (s.value == nullptr)
                return -1;
            if (s.key == id)
                return d;
        }
        return -1;
    }
};

// A tiny processor whose parameter IDs all share one home slot.
struct CollidingProcessor : tyvtest::ParameterHost
{
    explicit CollidingProcessor (const juce::StringArray& ids) : tyvtest::ParameterHost (makeLayout (ids)) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const juce::StringArray& ids)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (const auto& id : ids)
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, 0.5f));
        return layout;
    }
};
} // namespace

TEST_F (ParameterCacheTest, MissesGiveNull)
{
    EXPECT_EQ (cache().find (nullptr), nullptr);
    EXPECT_EQ (cache().find (""), nullptr);
    EXPECT_EQ (cache().find ("NOT_A_PARAMETER"), nullptr);
    EXPECT_EQ (cache().find ("key_hold"), nullptr);
    EXPECT_EQ (cache().read ("NOT_A_PARAMETER", 42.0f), 42.0f);
}

TEST_F (ParameterCacheTest, KeyHoldSitsInItsHomeSlot)
{
    EXPECT_EQ (ParameterCache::hash ("KEY_HOLD"), 0x7D3F5984u);
    EXPECT_EQ (ParameterCache::homeSlot ("KEY_HOLD"), 388);
    EXPECT_EQ (cache().slot (388).key, "KEY_HOLD");
    EXPECT_EQ (cache().find ("KEY_HOLD"), processor->parameters.getRawParameterValue ("KEY_HOLD"));
}

TEST_F (ParameterCacheTest, EveryParameterFindsItsOwnCellAtKnownProbeDistances)
{
    int occupied = 0;
    for (int i = 0; i < ParameterCache::numSlots; ++i)
        occupied += cache().slot (i).value != nullptr ? 1 : 0;
    EXPECT_EQ (occupied, numParameters);

    std::map<int, int> distances;
    for (auto* p : processor->getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID().toStdString();
        EXPECT_EQ (cache().find (id.c_str()), processor->parameters.getRawParameterValue (id)) << id;
        ++distances[probeDistance (id.c_str())];
    }

    EXPECT_EQ (distances[0], 259);
    EXPECT_EQ (distances[1], 17);
    EXPECT_EQ (distances[2], 2);
    EXPECT_EQ (distances[3], 1);
    EXPECT_EQ (probeDistance ("BRASS_FILTER_FM"), 3);
}

TEST_F (ParameterCacheTest, WritesThroughTheTreeAreSeen)
{
    auto* cell = cache().find ("TOTAL_VOLUME");
    ASSERT_NE (cell, nullptr);

    setParameter ("TOTAL_VOLUME", 7.25f);
    EXPECT_FLOAT_EQ (cell->load(), 7.25f);
    EXPECT_EQ (cache().find ("TOTAL_VOLUME"), cell);

    setParameter ("SYNTH_UNISON_MODE", 3.0f);
    EXPECT_FLOAT_EQ (cache().read ("SYNTH_UNISON_MODE", -1.0f), 3.0f);
}

TEST_F (ParameterCacheTest, ProbingWrapsFromTheLastSlotToTheFirst)
{
    juce::StringArray ids;
    for (int i = 0; ids.size() < 3; ++i)
    {
        const auto id = "W" + juce::String (i);
        if (ParameterCache::homeSlot (id.toRawUTF8()) == ParameterCache::numSlots - 1)
            ids.add (id);
    }

    CollidingProcessor colliding (ids);
    ParameterCache local;
    local.rebuild (colliding.tree);

    EXPECT_EQ (local.slot (ParameterCache::numSlots - 1).key, ids[0].toStdString());
    EXPECT_EQ (local.slot (0).key, ids[1].toStdString());
    EXPECT_EQ (local.slot (1).key, ids[2].toStdString());
    for (const auto& id : ids)
        EXPECT_EQ (local.find (id.toRawUTF8()), colliding.tree.getRawParameterValue (id)) << id;
}

// The per-block reads: the same cells as the table, block after block, and
// the right ones when the reads come in another order or outnumber the memo.
TEST_F (ParameterCacheTest, BlockReadsFindTheTablesCellsWhateverTheirOrder)
{
    ParameterReadMemo memo (cache());
    static const char* const ids[] { "TOTAL_VOLUME", "KEY_HOLD", "NOT_A_PARAMETER", "SYNTH_VCF_CUTOFF",
                                     "BRASS_FILTER_FM" };
    constexpr int count = (int) std::size (ids);

    for (int block = 0; block < 3; ++block)
    {
        memo.rewind();
        for (int k = 0; k < count; ++k)
            EXPECT_EQ (memo.find (ids[k]), cache().find (ids[k])) << ids[k] << " in block " << block;
    }

    // Shifted by one place: every place now holds another ID than it remembered.
    for (int block = 0; block < 2; ++block)
    {
        memo.rewind();
        for (int k = 0; k < count; ++k)
        {
            const char* id = ids[(k + 1) % count];
            EXPECT_EQ (memo.find (id), cache().find (id)) << id << " shifted, block " << block;
        }
    }

    // More reads than places: the ones past the end go to the table.
    memo.rewind();
    for (int k = 0; k < ParameterReadMemo::capacity + 2 * count; ++k)
        EXPECT_EQ (memo.find (ids[k % count]), cache().find (ids[k % count])) << "read " << k;
}

TEST_F (ParameterCacheTest, BlockReadsSeeEveryWriteAndFallBackLikeTheTable)
{
    ParameterReadMemo memo (cache());
    for (const float volume : { 7.25f, 2.5f, 9.0f })
    {
        setParameter ("TOTAL_VOLUME", volume);
        memo.rewind();
        EXPECT_FLOAT_EQ (memo.read ("TOTAL_VOLUME", -1.0f), volume);
        EXPECT_FLOAT_EQ (memo.read ("NOT_A_PARAMETER", 42.0f), 42.0f);
    }

    // A host can send something that is not a number; the fallback stands in.
    cache().find ("TOTAL_VOLUME")->store (std::numeric_limits<float>::quiet_NaN());
    memo.rewind();
    EXPECT_FLOAT_EQ (memo.read ("TOTAL_VOLUME", 5.0f), 5.0f);
}

// While a program change fades the old sound out, the block's reads give what
// was kept before the change, whatever the cells hold by then.
TEST_F (ParameterCacheTest, AHoldGivesTheKeptValuesAndEveryOtherPlaceReadsItsCell)
{
    // The memo knows an ID by its address: one literal for each.
    static const char* const volume = "TOTAL_VOLUME";
    static const char* const cutoff = "SYNTH_VCF_CUTOFF";
    static const char* const delayTime = "DELAY_TIME";
    ParameterReadMemo memo (cache());
    std::atomic<float> own { 0.25f }; // a value of the engine's own, read by its cell

    const auto readBlock = [&] {
        memo.rewind();
        float mine = -1.0f;
        memo.value (&own, mine);
        const float first = memo.read (volume, -1.0f);
        const float second = memo.read (cutoff, -1.0f);
        return std::make_tuple (first, second, mine);
    };

    setParameter ("TOTAL_VOLUME", 3.0f);
    setParameter ("SYNTH_VCF_CUTOFF", 4.0f);
    readBlock();
    memo.keep();

    setParameter ("TOTAL_VOLUME", 8.0f);
    setParameter ("SYNTH_VCF_CUTOFF", 9.0f);
    own = 0.5f;
    EXPECT_EQ (readBlock(), std::make_tuple (8.0f, 9.0f, 0.5f)) << "no hold: the cells";

    memo.hold (true);
    EXPECT_EQ (readBlock(), std::make_tuple (3.0f, 4.0f, 0.25f)) << "held: what was kept";
    EXPECT_EQ (readBlock(), std::make_tuple (3.0f, 4.0f, 0.25f)) << "however often it is read";

    // Another ID at a kept place, or a place never kept, reads its cell.
    memo.rewind();
    EXPECT_EQ (memo.read (cutoff, -1.0f), 9.0f);
    memo.read (volume, -1.0f);
    memo.read (volume, -1.0f);
    EXPECT_EQ (memo.read (delayTime, -1.0f), tyvtest::engineValue (*processor, "DELAY_TIME"));

    // Reading again from an earlier place repeats those reads.
    memo.rewind();
    float mine = 0.0f;
    memo.value (&own, mine);
    memo.read (volume, -1.0f);
    const int third = memo.position();
    memo.hold (false);
    EXPECT_EQ (memo.read (cutoff, -1.0f), 9.0f);
    memo.rewindTo (third);
    memo.hold (true);
    EXPECT_EQ (memo.read (cutoff, -1.0f), 4.0f);

    // Once forgotten, nothing is held.
    memo.forgetKept();
    EXPECT_EQ (readBlock(), std::make_tuple (8.0f, 9.0f, 0.5f));
}

// A keep covers every place ever read, including one that the block read only
// before going back to an earlier place.
TEST_F (ParameterCacheTest, AKeepCoversPlacesReadBeforeARewindToAnEarlierOne)
{
    static const char* const volume = "TOTAL_VOLUME";
    static const char* const cutoff = "SYNTH_VCF_CUTOFF";
    ParameterReadMemo memo (cache());

    setParameter ("TOTAL_VOLUME", 3.0f);
    setParameter ("SYNTH_VCF_CUTOFF", 4.0f);
    memo.rewind();
    memo.read (volume, -1.0f);
    memo.read (cutoff, -1.0f);
    memo.rewindTo (1);
    memo.keep();

    setParameter ("TOTAL_VOLUME", 8.0f);
    setParameter ("SYNTH_VCF_CUTOFF", 9.0f);
    memo.hold (true);
    memo.rewind();
    EXPECT_EQ (memo.read (volume, -1.0f), 3.0f);
    EXPECT_EQ (memo.read (cutoff, -1.0f), 4.0f) << "the place past the rewind is kept too";
}
