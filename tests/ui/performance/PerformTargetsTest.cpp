#include "engine/ParameterLayout.h"
#include "support/ProcessorFixture.h"
#include "ui/performance/PerformTargets.h"

#include <set>

using TyvUI::performParamTable;

// The target menus number their items across the sub-menus in order, so a
// row out of its category's run would make an item choose the wrong target.
TEST (PerformTargets, CategoriesAreContiguousRunsInMenuOrder)
{
    struct Run
    {
        juce::String category;
        int rows;
    };
    std::vector<Run> runs;
    for (const auto& row : performParamTable())
    {
        if (runs.empty() || runs.back().category != row.category)
            runs.push_back ({ row.category, 0 });
        ++runs.back().rows;
    }

    const std::vector<std::pair<const char*, int>> expected {
        { "FILTER", 8 }, { "OSC & MOD", 9 }, { "ENVELOPE", 5 }, { "LFO & MOD", 3 },   { "FLANGER", 4 },
        { "BRASS", 11 }, { "STRINGS", 8 },   { "ARPEGGIATOR", 2 }, { "EFFECTS", 7 }, { "MASTER", 1 },
    };
    ASSERT_EQ (runs.size(), expected.size()) << "a category appears in more than one run";
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (runs[i].category, expected[i].first) << "run " << i;
        EXPECT_EQ (runs[i].rows, expected[i].second) << expected[i].first;
    }

    juce::StringArray names;
    for (const auto& e : expected)
        names.add (e.first);
    EXPECT_EQ (TyvUI::performTargetCategories(), names);
}

TEST (PerformTargets, EveryRowNamesADistinctTargetWithADistinctCaption)
{
    std::set<std::string> ids, names;
    for (const auto& row : performParamTable())
    {
        EXPECT_TRUE (ids.insert (row.paramId).second) << "repeated " << row.paramId;
        EXPECT_TRUE (names.insert (row.displayName).second) << "repeated caption " << row.displayName;
        EXPECT_STRNE (row.displayName, "") << row.paramId;
    }
}

// A pad sweeps its target's whole range, so a target must be a continuous or
// stepped parameter with a real range, and never a pad axis itself.
TEST (PerformTargets, EveryTargetIsASweepableParameterOfTheLayout)
{
    for (const auto& row : performParamTable())
    {
        const auto* spec = findParameterSpec (row.paramId);
        ASSERT_NE (spec, nullptr) << row.paramId << " is not a parameter";
        EXPECT_TRUE (spec->kind == ParameterKind::floating || spec->kind == ParameterKind::choice) << row.paramId;
        EXPECT_NE (spec->group, ParameterGroup::perfXY) << row.paramId;
        if (spec->kind == ParameterKind::floating)
        {
            EXPECT_LT (spec->minimum, spec->maximum) << row.paramId;
            EXPECT_GE (spec->defaultValue, spec->minimum) << row.paramId;
            EXPECT_LE (spec->defaultValue, spec->maximum) << row.paramId;
        }
        else
        {
            EXPECT_GE (choiceTexts (*spec).size(), 2) << row.paramId;
        }
    }
}

TEST (PerformTargets, CaptionsFallBackToTheIdForTargetsOutsideTheTable)
{
    EXPECT_EQ (TyvUI::performTargetCaption ("SYNTH_VCF_THERMAL"), "Diode Thermal Mod");
    EXPECT_EQ (TyvUI::performTargetCaption ("TOTAL_VOLUME"), "Master Volume");
    EXPECT_EQ (TyvUI::performTargetCaption ("ARP_RATE_FREE"), "ARP_RATE_FREE");
    EXPECT_EQ (TyvUI::performTargetCaption ({}), juce::String());
    EXPECT_EQ (TyvUI::findPerformTarget ("synth_vcf_cutoff"), nullptr) << "IDs are case-sensitive";

    const auto* last = TyvUI::findPerformTarget ("TOTAL_VOLUME");
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last - performParamTable().data(), TyvUI::numPerformTargets - 1);
}

namespace
{
class PerformTargetsOnProcessorTest : public tyvtest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare();
    }
};
} // namespace

// Each target, once a pad axis points at it, follows that axis from one end of
// its range to the other in what the engine reads.
TEST_F (PerformTargetsOnProcessorTest, EveryTargetFollowsAPadAcrossItsWholeRange)
{
    auto* padX = processor->parameters.getParameter ("PERF_PAD1_X");
    ASSERT_NE (padX, nullptr);

    for (const auto& row : performParamTable())
    {
        auto* target = processor->parameters.getParameter (row.paramId);
        ASSERT_NE (target, nullptr) << row.paramId;

        processor->setPerformPadTarget (0, true, row.paramId);
        ASSERT_EQ (processor->getPerformPadTargets (0).xParamId, row.paramId);

        for (float position : { 0.0f, 1.0f })
        {
            padX->setValueNotifyingHost (position);
            processor->forwardPadMoves(); // what the processor's pad timer does
            EXPECT_NEAR (tyvtest::engineValue (*processor, row.paramId), target->convertFrom0to1 (position),
                         1.0e-3f * (1.0f + std::abs (target->convertFrom0to1 (position))))
                << row.paramId << " with the pad at " << position;
        }
        EXPECT_NE (target->convertFrom0to1 (0.0f), target->convertFrom0to1 (1.0f)) << row.paramId;
    }
}
