/*
 * Exercises the processor's program list and its parameter mutation through a live processor. The
 * program half fills the preset library, moves the current index through host calls or next and
 * previous steps, then reads back the index, the fade flag and the cutoff to tell a program that
 * was applied from one merely pointed at. The mutation half swaps the processor's random source
 * for a counted one that can be pinned, so each new value can be computed from a base, a draw and
 * an amount. Both halves share state inside the processor, such as the pending flag and the
 * mutation snapshot, so tests clear it just before the call they measure.
 */
#include "presets/Mutate.h"
#include "presets/PresetParameters.h"
#include "support/ProcessorFixture.h"
#include "support/TestNames.h"

#include <random>
#include <set>

using tyvtest::engineValue;

namespace
{
// Adds library building to the processor fixture. User presets are appended after the factory
// entries, so U1 sits at index getFactoryCount() and Un at getFactoryCount() + n - 1.
class ProgramsTest : public tyvtest::ProcessorFixture
{
protected:
    // The library as Default followed by user presets "U1" .. "U<n>", of
    // which the given entries are favourites.
    void makeLibrary (int userPresets, std::initializer_list<int> favourites = {})
    {
        std::vector<Preset> users;
        for (int i = 1; i <= userPresets; ++i)
        {
            Preset p;
            p.name = "U" + std::to_string (i);
            // Gives each preset its own cutoff, so a test can tell from the engine which one was
            // applied: U2 gets 1.0 and U7 gets 3.5.
            p.synth.vcfCutoff = (float) i / 2.0f;
            users.push_back (p);
        }
        processor->presetLibrary.addUserPresets (users);
        // These are library indices, counted from Default at 0, not user preset numbers. Toggling
        // means an index listed twice would end up as no favourite.
        for (const int index : favourites)
            processor->presetLibrary.toggleFavorite (index);
    }
};
} // namespace

TEST_F (ProgramsTest, AFreshProcessorPlaysTheFirstEntryWithoutAFade)
{
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_FALSE (processor->programChangePending.load());
    const auto first = processor->presetLibrary.get (0);
    // The preset and the parameter hold the delay time in different units, so the preset's value
    // goes through the same conversion before the two are compared. The cutoff below needs none.
    EXPECT_NEAR (engineValue (*processor, "DELAY_TIME"),
                 PresetParameters::toParameter (PresetParameters::Conversion::delayTime, first.delayTime), 1.0e-6f);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_CUTOFF"), first.synth.vcfCutoff);
}

TEST_F (ProgramsTest, TheHostSeesEveryEntryAsAProgram)
{
    const int factory = processor->getNumPrograms();
    makeLibrary (3);
    EXPECT_EQ (processor->getNumPrograms(), factory + 3);
    // Three user presets occupy factory to factory + 2, so the last of them is U3. The count
    // itself is one past the end and gives an empty name, as does -1.
    EXPECT_EQ (processor->getProgramName (factory + 2), "U3");
    EXPECT_EQ (processor->getProgramName (processor->getNumPrograms()), "");
    EXPECT_EQ (processor->getProgramName (-1), "");

    Preset accented;
    // The name is stored as UTF-8 bytes in a std::string and must come back as the same
    // juce::String. Decoding those bytes one by one would turn the accented letter into two
    // characters.
    accented.name = juce::String (juce::CharPointer_UTF8 ("Cr\xc3\xa8me")).toStdString();
    processor->presetLibrary.saveUserPreset (accented);
    // A newly saved preset is expected at the end of the list, so it is the last program.
    EXPECT_EQ (processor->getProgramName (processor->getNumPrograms() - 1),
               juce::String (juce::CharPointer_UTF8 ("Cr\xc3\xa8me")));
}

TEST_F (ProgramsTest, ChoosingAProgramAppliesItWithAFade)
{
    makeLibrary (3);
    const int u2 = processor->presetLibrary.getFactoryCount() + 1;
    // Cleared so that a true flag afterwards can come only from the call under test.
    processor->programChangePending = false;

    processor->setCurrentProgram (u2);
    EXPECT_EQ (processor->getCurrentProgram(), u2);
    EXPECT_TRUE (processor->programChangePending.load());
    // U2 was built with a cutoff of 2 / 2 = 1.0.
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_CUTOFF"), 1.0f);

    processor->programChangePending = false;
    // Tries both edges, one below the first index and one past the last. Each must leave the index
    // alone and request no fade.
    for (const int outside : { -1, processor->getNumPrograms() })
    {
        processor->setCurrentProgram (outside);
        EXPECT_EQ (processor->getCurrentProgram(), u2);
        EXPECT_FALSE (processor->programChangePending.load());
    }

    // Only pointing at an entry applies nothing.
    processor->setCurrentPresetIndex (0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    // Still the cutoff of U2: the index moved to 0 but no parameter was written.
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_CUTOFF"), 1.0f);
    processor->setCurrentPresetIndex (1000);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

namespace
{
// One step through the program list: the favourites and browsing mode before it, the direction,
// and where it must land. Positions are translated to library indices by the test, so the table
// does not depend on how many factory entries exist.
struct StepCase
{
    const char* label;
    // Positions in a list of Default (0) and seven user presets (1..7); the
    // factory entries after Default play no part.
    std::vector<int> favourites;
    bool browsing;
    int from;
    bool forward;
    int expected;
    // Differs from browsing when there is no favourite to go to: the step then switches the mode
    // off and moves through the whole list.
    bool browsingAfter;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in failures
// instead of the raw bytes of the struct.
void PrintTo (const StepCase& c, std::ostream* os) { *os << c.label; }

// With favourites 2 and 6, a forward step from 3 lands on 6. With 2 and 4, a forward step from 6
// finds nothing higher and wraps to 2. Plain steps between 0 and 1 are left out, because other
// factory entries may lie between those positions; wrapping between 7 and 0 works, as these are
// the two ends of the library.
std::vector<StepCase> stepCases()
{
    return {
        { "next steps on", {}, false, 3, true, 4, false },
        { "next from the last wraps to the first", {}, false, 7, true, 0, false },
        { "previous from the first wraps to the last", {}, false, 0, false, 7, false },
        { "previous steps back", {}, false, 5, false, 4, false },
        { "favourites ignored when not browsing them", { 2, 6 }, false, 3, true, 4, false },
        { "next favourite after a favourite", { 2, 4, 6 }, true, 4, true, 6, true },
        { "next favourite wraps", { 2, 4, 6 }, true, 6, true, 2, true },
        { "next from a plain entry goes to the next higher favourite", { 2, 6 }, true, 3, true, 6, true },
        { "next from above the highest favourite goes to the lowest", { 2, 4 }, true, 6, true, 2, true },
        { "previous favourite before a favourite", { 2, 4, 6 }, true, 4, false, 2, true },
        { "previous favourite wraps", { 2, 4, 6 }, true, 2, false, 6, true },
        { "previous from below the lowest favourite goes to the highest", { 3, 5 }, true, 1, false, 5, true },
        { "previous from a plain entry goes to the next lower favourite", { 1, 5 }, true, 4, false, 1, true },
        { "one favourite is its own neighbour", { 5 }, true, 5, true, 5, true },
        { "browsing without favourites stops browsing and steps on", {}, true, 3, true, 4, false },
        { "browsing without favourites stops browsing and steps back", {}, true, 0, false, 7, false },
    };
}

// ProgramsTest already brings in testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ProgramSteps : public ProgramsTest, public testing::WithParamInterface<StepCase>
{
};
} // namespace

TEST_P (ProgramSteps, LandOnTheExpectedEntry)
{
    const auto& c = GetParam();
    makeLibrary (7);
    const int factory = processor->presetLibrary.getFactoryCount();
    // Position 0 is Default at index 0. Position 1 maps to factory and position 7 to factory + 6,
    // skipping the remaining factory entries.
    const auto entry = [factory] (int position) { return position == 0 ? 0 : factory + position - 1; };
    for (const int f : c.favourites)
        processor->presetLibrary.toggleFavorite (entry (f));

    processor->browsingFavorites = c.browsing;
    // Sets the starting point without applying it, so the fade flag checked at the end belongs to
    // the step.
    processor->setCurrentPresetIndex (entry (c.from));
    processor->programChangePending = false;

    if (c.forward)
        processor->nextProgram();
    else
        processor->previousProgram();

    EXPECT_EQ (processor->getCurrentProgram(), entry (c.expected));
    EXPECT_EQ (processor->browsingFavorites.load(), c.browsingAfter);
    // Holds even when the step lands where it began, as with a single favourite.
    EXPECT_TRUE (processor->programChangePending.load()) << "stepping applies the entry";
}

INSTANTIATE_TEST_SUITE_P (Cases, ProgramSteps, testing::ValuesIn (stepCases()),
                          [] (const testing::TestParamInfo<StepCase>& row) {
                              // GoogleTest accepts only letters, digits and underscores in these
                              // names and they must be unique, so the labels are turned into
                              // identifiers and must stay distinct after that.
                              return tyvtest::identifierWords (row.param.label, false);
                          });

//==============================================================================
namespace
{
// Replaces the processor's random source, so a test can pin the draw through fixed, or leave it
// negative for a seeded sequence, and count the draws made.
class MutateTest : public tyvtest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        processor->mutateRandom = [this] {
            ++draws;
            if (fixed >= 0.0f)
                return fixed;
            // The upper limit is the largest float below 1, so a draw stays under 1 even where a
            // library's rounding returns the limit itself.
            return std::uniform_real_distribution<float> (0.0f, std::nextafter (1.0f, 0.0f)) (rng);
        };
    }

    float normalised (const char* id) const { return processor->parameters.getParameter (id)->getValue(); }

    void setNormalised (const char* id, float v)
    {
        processor->parameters.getParameter (id)->setValueNotifyingHost (v);
    }

    std::map<juce::String, float> values() const { return tyvtest::parameterValues (*processor); }

    // A normalised value as the parameter holds it: on its own step.
    float onStep (const char* id, float v) const
    {
        auto* p = processor->parameters.getParameter (id);
        // Converting to the parameter's own range snaps to its step, and converting back gives the
        // normalised value it can hold. In a range of 0 to 10 with steps of 0.1, 0.123 becomes
        // 1.23, then 1.2, then 0.12.
        return p->convertTo0to1 (p->convertFrom0to1 (v));
    }

    static const Mutate::Row& row (const char* id)
    {
        for (auto* r = Mutate::begin(); r != Mutate::end(); ++r)
            if (juce::String (r->id) == id)
                return *r;
        // An unknown id fails the test here instead of reading past the table.
        throw std::runtime_error (id);
    }

    std::mt19937 rng { 17u };
    float fixed = -1.0f; // a fixed draw when not negative
    int draws = 0;
};

constexpr float amount = 0.18f;
// The largest float below 1, which makes 2 * draw - 1 almost exactly +1.
constexpr float highestDraw = 0.99999994f;
} // namespace

TEST_F (MutateTest, OnlyTheSixtyFiveParametersMove)
{
    std::set<juce::String> mutable_;
    for (auto* r = Mutate::begin(); r != Mutate::end(); ++r)
        mutable_.insert (r->id);
    ASSERT_EQ (mutable_.size(), 65u);
    for (const auto& id : mutable_)
        EXPECT_NE (processor->parameters.getParameter (id), nullptr) << id;

    // Cross-modulation on, so that those rows move too.
    for (auto* r = Mutate::begin(); r != Mutate::end(); ++r)
        if (r->crossMod)
            setNormalised (r->id, 0.1f);

    std::set<juce::String> moved;
    for (int call = 0; call < 20; ++call)
    {
        // Taken afresh for each call, so a parameter counts as moved when it differs from the
        // previous call's result.
        const auto before = values();
        processor->mutateParameters (amount);
        for (const auto& [id, v] : values())
            if (v != before.at (id))
                moved.insert (id);
    }
    for (const auto& id : moved)
        EXPECT_EQ (mutable_.count (id), 1u) << id << " is not one to mutate";
    // Not all 65 are demanded, since a bound or a coarse step can hold a value in place.
    EXPECT_GT (moved.size(), 55u) << "nearly every mutable parameter moves in twenty calls";
}

TEST_F (MutateTest, EachStepStaysWithinItsSpreadAndBounds)
{
    for (const float draw : { 0.0f, highestDraw, 0.5f, 0.25f })
    {
        // Each round sets new bases, and without this they would be ignored in favour of the first
        // round's snapshot. The new snapshot is taken by the next mutateParameters call, not here.
        processor->clearMutateSnapshot();
        fixed = draw;
        // The seeds become 0, 999, 500 and 250, so each draw meets a different but repeatable set
        // of bases.
        std::mt19937 bases ((unsigned) (draw * 1000.0f));
        for (auto* r = Mutate::begin(); r != Mutate::end(); ++r)
            setNormalised (r->id, std::uniform_real_distribution<float> (0.0f, 1.0f) (bases));
        // Read back after setting, so the bases are the stepped values the parameters really hold.
        const auto before = values();

        processor->mutateParameters (amount);
        for (auto* r = Mutate::begin(); r != Mutate::end(); ++r)
        {
            const float base = before.at (r->id);
            const float now = normalised (r->id);
            const float low = r->crossMod ? 0.0f : r->low;
            const float high = r->crossMod ? 0.2f : r->high;
            // The new value is base + (2 * draw - 1) * reach, held within low and high.
            // Cross-modulation uses fixed figures, giving a reach of 0.18 * 0.4 = 0.072. From a
            // base of 0.15, draw 0.25 gives 0.15 - 0.036 = 0.114, and the highest draw gives
            // 0.222, cut to 0.2.
            const float reach = amount * (r->crossMod ? 0.4f : r->spread);
            EXPECT_GE (now, low) << r->id;
            EXPECT_LE (now, high) << r->id;
            // A cross-modulation base below 0.04 counts as off and becomes exactly 0, whatever the
            // draw.
            if (r->crossMod && base < 0.04f)
                EXPECT_EQ (now, 0.0f) << r->id;
            else
                EXPECT_NEAR (now, onStep (r->id, juce::jlimit (low, high, base + (2.0f * draw - 1.0f) * reach)), 1.0e-5f)
                    << r->id << " from " << base << " with " << draw;
        }
    }
}

TEST_F (MutateTest, CrossModulationIsSwitchedOffOrKeptGentle)
{
    fixed = highestDraw;
    setNormalised ("SYNTH_CROSS_MOD", 0.03f);
    setNormalised ("SYNTH_FILTER_FM", 0.5f);
    setNormalised ("BRASS_CROSS_MOD", 0.2f);
    processor->mutateParameters (amount);
    // 0.03 is under the 0.04 threshold and is switched off. The other two would rise by 0.072 to
    // 0.572 and 0.272, and both are cut to 0.2.
    EXPECT_EQ (normalised ("SYNTH_CROSS_MOD"), 0.0f);
    EXPECT_EQ (normalised ("SYNTH_FILTER_FM"), 0.2f);
    EXPECT_EQ (normalised ("BRASS_CROSS_MOD"), 0.2f);

    processor->clearMutateSnapshot();
    setNormalised ("BRASS_CROSS_MOD", 0.2f);
    fixed = 0.0f;
    processor->mutateParameters (amount);
    // The lowest draw takes off the full reach: 0.2 - 0.072 = 0.128. The inner onStep gives the
    // base as held, the outer one the result as held.
    EXPECT_NEAR (normalised ("BRASS_CROSS_MOD"), onStep ("BRASS_CROSS_MOD", onStep ("BRASS_CROSS_MOD", 0.2f) - 0.072f), 1.0e-5f);
}

TEST_F (MutateTest, SwitchedOffModulationDrawsNoNumber)
{
    // Every cross-modulation amount is off in a fresh sound.
    int crossMods = 0;
    for (auto* r = Mutate::begin(); r != Mutate::end(); ++r)
        crossMods += r->crossMod ? 1 : 0;
    processor->mutateParameters (amount);
    // Each remaining row takes exactly one draw, so a second draw or a draw for a skipped row
    // would change the count.
    EXPECT_EQ (draws, 65 - crossMods);
}

TEST_F (MutateTest, CallsScatterAroundOneSnapshotUntilAPresetOrATouch)
{
    const float base = normalised ("SYNTH_VCF_CUTOFF");
    const float reach = amount * row ("SYNTH_VCF_CUTOFF").spread;

    fixed = highestDraw;
    processor->mutateParameters (amount);
    EXPECT_NEAR (normalised ("SYNTH_VCF_CUTOFF"), onStep ("SYNTH_VCF_CUTOFF", std::min (0.98f, base + reach)), 1.0e-5f);
    fixed = 0.0f;
    processor->mutateParameters (amount);
    // Had the second call started from the first one's result, the two opposite steps would
    // roughly cancel and land near base.
    EXPECT_NEAR (normalised ("SYNTH_VCF_CUTOFF"), onStep ("SYNTH_VCF_CUTOFF", std::max (0.15f, base - reach)), 1.0e-5f)
        << "measured from the snapshot, not from where the first call left it";

    // A touched control starts a new snapshot from the sound as it is.
    setNormalised ("SYNTH_VCF_CUTOFF", 0.6f);
    processor->clearMutateSnapshot();
    processor->mutateParameters (amount);
    EXPECT_NEAR (normalised ("SYNTH_VCF_CUTOFF"), onStep ("SYNTH_VCF_CUTOFF", onStep ("SYNTH_VCF_CUTOFF", 0.6f) - reach),
                 1.0e-5f);

    // So does a preset.
    Preset bright;
    bright.synth.vcfCutoff = 8.0f;
    processor->applyPreset (bright);
    const float presetBase = normalised ("SYNTH_VCF_CUTOFF");
    // A draw of 0.5 gives no offset, so the result is the base itself. No explicit clear comes
    // before it, so applyPreset must have dropped the old snapshot taken at 0.6.
    fixed = 0.5f;
    processor->mutateParameters (amount);
    EXPECT_NEAR (normalised ("SYNTH_VCF_CUTOFF"), presetBase, 1.0e-5f);
}

TEST_F (MutateTest, AmountZeroPutsEveryParameterBackOnItsSnapshotWithinBounds)
{
    setNormalised ("SYNTH_EG_ATTACK", 0.9f);
    setNormalised ("SYNTH_VCF_CUTOFF", 0.05f);
    setNormalised ("SYNTH_VCO2_FILTER_FM", 0.7f);
    setNormalised ("AT_CROSS_MOD", 0.1f);
    // With a reach of 0 only the limits act: 0.9 falls to 0.75, 0.05 rises to 0.15 and 0.7 falls
    // to 0.2. The last value, 0.1, lies within its limits and above the switch-off threshold, so
    // it stays.
    processor->mutateParameters (0.0f);
    EXPECT_EQ (normalised ("SYNTH_EG_ATTACK"), onStep ("SYNTH_EG_ATTACK", 0.75f));
    EXPECT_EQ (normalised ("SYNTH_VCF_CUTOFF"), onStep ("SYNTH_VCF_CUTOFF", 0.15f));
    EXPECT_EQ (normalised ("SYNTH_VCO2_FILTER_FM"), onStep ("SYNTH_VCO2_FILTER_FM", 0.2f));
    EXPECT_EQ (normalised ("AT_CROSS_MOD"), onStep ("AT_CROSS_MOD", 0.1f));
}
