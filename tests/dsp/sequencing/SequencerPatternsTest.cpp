/*
 * Checks two things a step sequencer starts out with: its table of factory patterns and the set of
 * favourite pattern names read from an XML file. The pattern tests rebuild the table through
 * factoryPatterns and compare its entries with ranges or with values written out here. The
 * favourites tests write a file into the test's own application-data folder, load it through a new
 * StepSequencer that already holds a known set, and compare the set afterwards. A readable list
 * replaces that set, and a refused one must leave it as it was. The fixture wipes both favourites
 * folders around each test, because a file left behind would change what the next load finds.
 */
#include <gtest/gtest.h>

#include "dsp/sequencing/SequencerFavorites.h"
#include "dsp/sequencing/StepSequencer.h"
#include "support/ProcessorFixture.h"
#include "support/TestEnvironment.h"

#include <set>
#include <string>
#include <vector>

namespace
{
std::vector<SequencerPattern> factoryPatterns()
{
    std::vector<SequencerPattern> patterns;
    SequencerPatterns::buildFactoryPatterns (patterns);
    return patterns;
}

// Draws the first count gates as text, so a failed comparison prints a readable rhythm: gates on,
// off, on with a count of 3 give "x.x". The count must not exceed SequencerPattern::maxSteps, as
// nothing here checks it.
std::string gateString (const SequencerPattern& p, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += p.gates[i] ? 'x' : '.';
    return s;
}
} // namespace

TEST (SequencerPatternsTest, TheTableHoldsItsInvariants)
{
    const auto patterns = factoryPatterns();
    // Stops the test on a wrong count, because i / 10 below is an index into categoryNames: 50
    // patterns give 0 to 4, while a 51st would give 5.
    ASSERT_EQ (patterns.size(), 50u);

    std::set<std::string> names;
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const auto& p = patterns[i];
        SCOPED_TRACE (p.name);

        // Names are numbered from 01 and unique; ten patterns per category, in order.
        const std::string name = p.name;
        // The prefix takes four characters and counts from one: index 0 must start with "01: " and
        // index 9 with "10: ". Adding or moving a pattern therefore means renumbering those after
        // it.
        EXPECT_EQ (name.substr (0, 4), juce::String (i + 1).paddedLeft ('0', 2).toStdString() + ": ");
        EXPECT_TRUE (names.insert (name).second);
        EXPECT_STREQ (p.category, SequencerPatterns::categoryNames[i / 10]);

        EXPECT_GE (p.length, 2);
        EXPECT_LE (p.length, 32);
        EXPECT_GE (p.rateIndex, 0);
        EXPECT_LE (p.rateIndex, 11);
        EXPECT_GE (p.swing, 0.0f);
        EXPECT_LE (p.swing, 0.85f);
        EXPECT_GE (p.smooth, 0.0f);
        EXPECT_LE (p.smooth, 1.0f);
        EXPECT_GE (p.volDepth, 0.0f);
        EXPECT_LE (p.volDepth, 1.0f);
        EXPECT_GE (p.filterDepth, -1.0f);
        EXPECT_LE (p.filterDepth, 1.0f);
        EXPECT_GE (p.filterCutoff, 20.0f);
        EXPECT_LE (p.filterCutoff, 20000.0f);
        EXPECT_GE (p.filterReso, 0.0f);
        EXPECT_LE (p.filterReso, 0.95f);
        EXPECT_GE (p.pitchDepth, -24.0f);
        EXPECT_LE (p.pitchDepth, 24.0f);
        EXPECT_GE (p.panDepth, -1.0f);
        EXPECT_LE (p.panDepth, 1.0f);
        EXPECT_EQ (p.mix, 1.0f);

        // Only gates inside the pattern's own length count here. The steps past it are on by rule,
        // so including them would let a shorter pattern with no sounding step pass.
        bool anyGate = false;
        for (int s = 0; s < SequencerPattern::maxSteps; ++s)
        {
            EXPECT_GE (p.levels[s], 0.0f) << s;
            EXPECT_LE (p.levels[s], 1.0f) << s;
            EXPECT_GE (p.shapes[s], 0) << s;
            EXPECT_LE (p.shapes[s], 4) << s;
            anyGate = anyGate || (s < p.length && p.gates[s]);

            // Steps past the pattern's own length wait at full level, gate on.
            if (s >= p.length)
            {
                EXPECT_EQ (p.levels[s], 1.0f) << s;
                EXPECT_TRUE (p.gates[s]) << s;
            }
        }
        EXPECT_TRUE (anyGate);
    }

    for (int c = 0; c < SequencerPatterns::numCategories; ++c)
    {
        int count = 0;
        // The texts are compared as std::string, since == on two char pointers would compare
        // addresses and could differ for equal words.
        for (const auto& p : patterns)
            count += std::string (p.category) == SequencerPatterns::categoryNames[c] ? 1 : 0;
        EXPECT_EQ (count, 10) << SequencerPatterns::categoryNames[c];
    }
}

TEST (SequencerPatternsTest, CategoryTexts)
{
    const char* const expected[] = { "Sidechain & Ducking", "Trance & Rhythmic Gates", "Filter Sweeps & Acid",
                                     "Pitch & Arp Sequences", "Complex & Polyrhythms" };
    for (int c = 0; c < SequencerPatterns::numCategories; ++c)
        EXPECT_STREQ (SequencerPatterns::categoryNames[c], expected[c]);
}

TEST (SequencerPatternsTest, SelectedPatternsCarryTheirValues)
{
    // One row of expected values, filled by position, so the order of the fields must match the
    // order in the table below.
    struct Case
    {
        int index;
        const char* name;
        int length;
        int rateIndex;
        float swing, smooth, vol, filter, cutoff, reso, pitch, pan;
        // Only the levels listed are compared, so a short list leaves later steps unchecked. A
        // list may also run past the length: pattern 41 has 12 steps but 13 levels here, and the
        // last one checks the full level that waits after the end.
        std::vector<float> firstLevels;
        // One shape stands for all steps up to maxSteps, so a pattern with mixed shapes can't be a
        // row here. Index 47 has a test of its own for that reason.
        int shape;
        const char* gates; // over the pattern's length
    };

    const float o = 1.0f;
    // Levels of the pitch patterns are written as fractions of the pitch depth. With a depth of
    // 12, the levels 0, 0.25, 7/12, 10/12 and 1 give 0, 3, 7, 10 and 12 semitones. With a depth of
    // 24, 7/24 again gives 7 semitones and 19/24 gives 19.
    const Case cases[] = {
        { 0, "01: Classic 4/4 Duck", 16, 2, 0, 0.06f, 1, 0, 19500, 0, 0, 0, { o, o, o, o }, TyvDSP::stepDecay,
          "xxxxxxxxxxxxxxxx" },
        { 5, "06: Double Kick Duck", 16, 4, 0, 0.05f, 1, 0, 19500, 0, 0, 0, { 0, 0.2f, 1, 0.85f, 0, 0.2f },
          TyvDSP::stepDecay, "xxxxxxxxxxxxxxxx" },
        { 8, "09: Downtempo 1-Bar Swell", 16, 0, 0, 0.15f, 0.75f, 0.5f, 600, 0.2f, 0, 0, { o, o },
          TyvDSP::stepCosineBell, "xxxxxxxxxxxxxxxx" },
        { 10, "11: Classic Trance Gate", 16, 7, 0, 0.03f, 1, 0, 19500, 0, 0, 0, { o, o }, TyvDSP::stepFlat,
          "x.x.xx.x.xx.x.xx" },
        { 16, "17: Triplet Euphoria Gate", 12, 5, 0, 0.05f, 1, 0, 19500, 0, 0, 0, { o, o }, TyvDSP::stepDecay,
          "x.xx.xx.xx.x" },
        { 18, "19: UK Garage Syncopate", 16, 7, 0.35f, 0.04f, 1, 0, 19500, 0, 0, 0, { o }, TyvDSP::stepFlat,
          "x..x.x..x.x..x.x" },
        { 20, "21: Acid 303 Saw Reso", 16, 7, 0.08f, 0.04f, 0, 0.85f, 350, 0.72f, 0, 0, { 1, 0.4f, 0.8f, 0.3f },
          TyvDSP::stepDecay, "xxxxxxxxxxxxxxxx" },
        { 22, "23: 1/8 Bass Wobble", 16, 4, 0, 0.06f, 0, 0.75f, 320, 0.55f, 0, 0, { o }, TyvDSP::stepTriangle,
          "xxxxxxxxxxxxxxxx" },
        { 31, "32: Minor 7th Arpeggio", 16, 7, 0, 0.02f, 0, 0, 19500, 0, 12, 0,
          { 0, 0.25f, 7.0f / 12, 10.0f / 12, 1, 10.0f / 12, 7.0f / 12, 0.25f, 0 }, TyvDSP::stepFlat,
          "xxxxxxxxxxxxxxxx" },
        { 37, "38: Analog Drift Detune", 16, 2, 0, 0.25f, 0, 0, 19500, 0, 2, 0, { 0.2f, 0.8f, 0.3f },
          TyvDSP::stepCosineBell, "xxxxxxxxxxxxxxxx" },
        { 39, "40: Cyber Transpose 24", 16, 4, 0, 0.03f, 0, 0, 19500, 0, 24, 0,
          { 0, 7.0f / 24, 0.5f, 19.0f / 24, 1, 19.0f / 24, 0.5f, 7.0f / 24, 0 }, TyvDSP::stepFlat,
          "xxxxxxxxxxxxxxxx" },
        { 40, "41: Polyrhythm 3 over 4", 12, 7, 0, 0.04f, 0.9f, 0.4f, 1200, 0.3f, 0, 0,
          { 1, 0.3f, 0.3f, 1, 0.3f, 0.3f, 1, 0.3f, 0.3f, 1, 0.3f, 0.3f, 1 }, TyvDSP::stepFlat, "xxxxxxxxxxxx" },
        { 42, "43: 7/8 Odd Time Groove", 14, 7, 0, 0.04f, 0.9f, 0, 19500, 0, 0, 0,
          { 1, 0.3f, 1, 0.3f, 1, 0.4f, 0.3f, 1, 0.3f, 1, 0.3f, 1, 0.4f, 0.3f, 1 }, TyvDSP::stepFlat,
          "xxxxxxxxxxxxxx" },
        { 44, "45: Euclidean 7 of 16", 16, 7, 0, 0.03f, 1, 0, 19500, 0, 0, 0, { o }, TyvDSP::stepFlat,
          "x.x..x.x.x..x.x." },
        { 46, "47: Granular Stutter Cloud", 16, 10, 0, 0.01f, 1, 0.5f, 1500, 0.4f, 0, 0.5f, { 1, 0.2f, 0.8f, 0 },
          TyvDSP::stepFlat, "xxxxxxxxxxxxxxxx" },
        { 49, "50: Genesis Evolving Matrix", 16, 7, 0.05f, 0.08f, 0.85f, 0.75f, 500, 0.5f, 12, 0.4f,
          { 1, 0.4f, 0.8f, 0.6f }, TyvDSP::stepCosineBell, "xxxxxxxxxxxxxxxx" },
    };

    const auto patterns = factoryPatterns();
    for (const auto& c : cases)
    {
        // Patterns are found by position, and the name is compared first so that a reordered table
        // shows up as a wrong name and not just as a run of wrong numbers.
        const auto& p = patterns[(size_t) c.index];
        SCOPED_TRACE (c.name);
        EXPECT_STREQ (p.name, c.name);
        EXPECT_EQ (p.length, c.length);
        EXPECT_EQ (p.rateIndex, c.rateIndex);
        EXPECT_FLOAT_EQ (p.swing, c.swing);
        EXPECT_FLOAT_EQ (p.smooth, c.smooth);
        EXPECT_FLOAT_EQ (p.volDepth, c.vol);
        EXPECT_FLOAT_EQ (p.filterDepth, c.filter);
        EXPECT_FLOAT_EQ (p.filterCutoff, c.cutoff);
        EXPECT_FLOAT_EQ (p.filterReso, c.reso);
        EXPECT_FLOAT_EQ (p.pitchDepth, c.pitch);
        EXPECT_FLOAT_EQ (p.panDepth, c.pan);
        for (size_t s = 0; s < c.firstLevels.size(); ++s)
            EXPECT_FLOAT_EQ (p.levels[s], c.firstLevels[s]) << s;
        for (int s = 0; s < SequencerPattern::maxSteps; ++s)
            EXPECT_EQ (p.shapes[s], c.shape) << s;
        EXPECT_EQ (gateString (p, c.length), c.gates);
    }
}

TEST (SequencerPatternsTest, ShapeMorphGlitchMorphsThroughFourShapes)
{
    // The element is copied because the vector is a temporary that ends with this statement.
    // Binding it with const auto& would leave a dangling reference.
    const auto p = factoryPatterns()[47];
    EXPECT_STREQ (p.name, "48: Shape Morph Glitch");
    const int expected[] = { TyvDSP::stepFlat, TyvDSP::stepDecay, TyvDSP::stepTriangle, TyvDSP::stepCosineBell };
    for (int s = 0; s < SequencerPattern::maxSteps; ++s)
        EXPECT_EQ (p.shapes[s], s < 4 ? expected[s] : TyvDSP::stepCosineBell) << s;
}

// Pins how short lists are extended over all maxSteps steps, not just over the pattern's length.
// Missing levels become 1, missing gates become on, and missing shapes repeat the last one given,
// or are flat when there is none.
TEST (SequencerPatternsTest, MissingListEntriesFillIn)
{
    std::vector<SequencerPattern> patterns;
    SequencerPatterns::addFactoryPattern (patterns, "a", "c", 8, 7, 0, 0, 1, 0, 19500, 0, 0, 0, 1, {}, {}, {});
    SequencerPatterns::addFactoryPattern (patterns, "b", "c", 4, 7, 0, 0, 1, 0, 19500, 0, 0, 0, 1, { 0.5f, 0.25f },
                                          { TyvDSP::stepRise, TyvDSP::stepTriangle }, { false, true, false });
    ASSERT_EQ (patterns.size(), 2u);

    for (int s = 0; s < SequencerPattern::maxSteps; ++s)
    {
        EXPECT_EQ (patterns[0].levels[s], 1.0f);
        EXPECT_EQ (patterns[0].shapes[s], TyvDSP::stepFlat);
        EXPECT_TRUE (patterns[0].gates[s]);

        // Pattern "b" gives two levels, two shapes and three gates. Step 2 thus has the filled
        // level 1, the repeated triangle and its listed gate off; from step 3 on the gate is
        // filled in as on.
        EXPECT_EQ (patterns[1].levels[s], s == 0 ? 0.5f : (s == 1 ? 0.25f : 1.0f));
        EXPECT_EQ (patterns[1].shapes[s], s == 0 ? TyvDSP::stepRise : TyvDSP::stepTriangle);
        EXPECT_EQ (patterns[1].gates[s], s == 1 || s > 2);
    }
}

//==============================================================================
namespace
{
// Favourites files under the test's temporary application-data folder.
class SequencerFavoritesTest : public testing::Test
{
protected:
    // Cleaning beforehand removes what an interrupted run may have left. Cleaning afterwards
    // matters to other tests as well, since a processor reads the favourites while it is being
    // built.
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    static juce::File appData() { return juce::File (tyvtest::configHome()); }

    static void clean()
    {
        // Both folders have to go: with only the current one removed, a file in the older folder
        // would still be picked up by the next load.
        appData().getChildFile (SequencerFavorites::folderName).deleteRecursively();
        appData().getChildFile (SequencerFavorites::olderFolderName).deleteRecursively();
    }

    // Writes the bytes as they stand (the texts here are UTF-8).
    static juce::File write (const char* folder, const std::string& bytes)
    {
        auto file = appData().getChildFile (folder).getChildFile (SequencerFavorites::fileName);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    // Returns the favourites as they stand after loading over the given names. The set is taken by
    // value, so passing previous leaves the fixture's copy untouched for later comparisons.
    static std::set<std::string> loadInto (std::set<std::string> names)
    {
        StepSequencer seq;
        seq.favourites = std::move (names);
        seq.loadFavorites();
        return seq.favourites;
    }

    // Stands for favourites held before a load. The valid lists in these tests don't contain this
    // name, so finding it afterwards means that the file was not taken over.
    const std::set<std::string> previous { "01: Classic 4/4 Duck" };
};
} // namespace

TEST_F (SequencerFavoritesTest, TheApplicationDataFolderIsTheTestsOwn)
{
    // The fixture deletes folders recursively under appData(), so JUCE has to resolve its
    // application-data folder to that same temporary place and not to the user's real one.
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName(),
               appData().getFullPathName());
}

TEST_F (SequencerFavoritesTest, AValidFileReplacesTheFavourites)
{
    // One file covers several rules: elements other than FAV are skipped, a repeated name
    // collapses in the set, UTF-8 bytes come through unchanged, and a FAV without a name attribute
    // adds an empty string.
    write (SequencerFavorites::folderName, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<SEQUENCER_FAVORITES>\n"
                                          "  <FAV name=\"11: Classic Trance Gate\"/>\n"
                                          "  <OTHER name=\"skipped\"/>\n"
                                          "  <FAV name=\"48: Shape Morph Glitch\"/>\n"
                                          "  <FAV name=\"11: Classic Trance Gate\"/>\n"
                                          "  <FAV name=\"Caf\xc3\xa9 \xe2\x99\xab\"/>\n"
                                          "  <FAV/>\n"
                                          "</SEQUENCER_FAVORITES>\n");

    EXPECT_EQ (loadInto (previous), (std::set<std::string> { "", "11: Classic Trance Gate", "48: Shape Morph Glitch",
                                                              "Caf\xc3\xa9 \xe2\x99\xab" }));
}

TEST_F (SequencerFavoritesTest, AnEmptyListEmptiesTheFavourites)
{
    // A root without children is a valid list of nothing, so it clears the set. That differs from
    // an unreadable file, which keeps it.
    write (SequencerFavorites::folderName, "<SEQUENCER_FAVORITES/>");
    EXPECT_TRUE (loadInto (previous).empty());
}

TEST_F (SequencerFavoritesTest, TheOlderFolderIsReadWhenTheCurrentOneHasNoFile)
{
    write (SequencerFavorites::olderFolderName, "<SEQUENCER_FAVORITES><FAV name=\"05: Slow Breath Pump\"/></SEQUENCER_FAVORITES>");
    EXPECT_EQ (loadInto ({}), (std::set<std::string> { "05: Slow Breath Pump" }));

    // With both present only the current one counts, even when it is broken.
    write (SequencerFavorites::folderName, "<SEQUENCER_FAVORITES><FAV name=\"22: Deep House 16-Step Sweep\"/></SEQUENCER_FAVORITES>");
    // The older file is still on disk here, so the missing "05: Slow Breath Pump" shows that the
    // two lists are not merged.
    EXPECT_EQ (loadInto ({}), (std::set<std::string> { "22: Deep House 16-Step Sweep" }));

    write (SequencerFavorites::folderName, "<SEQUENCER_FAVORITES><FAV name=");
    // Falling back to the older file would give "05: Slow Breath Pump" here, and clearing on error
    // would give an empty set. Getting previous back rules out both.
    EXPECT_EQ (loadInto (previous), previous);
}

TEST_F (SequencerFavoritesTest, BadFilesLeaveTheFavouritesAsTheyWere)
{
    struct Case
    {
        const char* what;
        std::string text;
    };

    // The root element's name decides: a foreign root is refused even when it holds well-formed
    // FAV elements.
    const Case cases[] = {
        { "foreign root", "<FAVORITES><FAV name=\"01: Classic 4/4 Duck\"/></FAVORITES>" },
        { "preset favourites root", "<TYVESSA_PRESET name=\"x\"/>" },
        { "truncated", "<SEQUENCER_FAVORITES><FAV name=\"a\"" },
        { "not XML", "just some words" },
        { "empty", "" },
        { "external entity",
          "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a SYSTEM \"/etc/passwd\">]>"
          "<FAVORITES>&a;</FAVORITES>" },
    };

    for (const auto& c : cases)
    {
        write (SequencerFavorites::folderName, c.text);
        EXPECT_EQ (loadInto (previous), previous) << c.what;
        // The second start, from an empty set, is needed for the foreign root: its FAV has the
        // same name as previous, so loading over previous would look the same whether or not it
        // was read.
        EXPECT_TRUE (loadInto ({}).empty()) << c.what;
    }

    // The length of 7 is given because the text starts with a zero byte; without it the string
    // would end there and be empty.
    write (SequencerFavorites::folderName, std::string ("\x00\x01\xff\xfe<\x00\x80", 7));
    EXPECT_EQ (loadInto (previous), previous);
}

TEST_F (SequencerFavoritesTest, AMissingOrUnreadableFileChangesNothing)
{
    EXPECT_EQ (loadInto (previous), previous);

    // A folder where the file should be.
    appData().getChildFile (SequencerFavorites::folderName).getChildFile (SequencerFavorites::fileName).createDirectory();
    EXPECT_EQ (loadInto (previous), previous);

    // A file too large to be a list of pattern names.
    auto big = write (SequencerFavorites::olderFolderName, "<SEQUENCER_FAVORITES>");
    big.appendText (juce::String::repeatedString ("<FAV name=\"x\"/>", 100000));
    big.appendText ("</SEQUENCER_FAVORITES>");
    EXPECT_EQ (loadInto (previous), previous);

    // Calls the reader directly to check its contract: on failure it returns false and leaves the
    // caller's set alone, both for a File without a path and for a path that doesn't exist.
    std::set<std::string> names = previous;
    EXPECT_FALSE (SequencerFavorites::read (juce::File(), names));
    EXPECT_FALSE (SequencerFavorites::read (appData().getChildFile ("nowhere.xml"), names));
    EXPECT_EQ (names, previous);
}

TEST_F (SequencerFavoritesTest, TheProcessorReadsThemWhenItIsBuilt)
{
    write (SequencerFavorites::folderName, "<SEQUENCER_FAVORITES><FAV name=\"17: Triplet Euphoria Gate\"/></SEQUENCER_FAVORITES>");

    // JUCE has to be running before the processor is built and until it is gone. Locals are
    // destroyed in reverse order, so declaring the initialiser first keeps it alive longest. The
    // favourites file is written earlier still, as it is read during construction.
    juce::ScopedJuceInitialiser_GUI juce;
    TyvAudioProcessor processor;
    EXPECT_EQ (processor.stepSequencer.favourites, (std::set<std::string> { "17: Triplet Euphoria Gate" }));
    EXPECT_EQ (processor.stepSequencer.patterns.size(), 50u);
}
