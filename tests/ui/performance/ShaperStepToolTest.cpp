/*
 * Drives the step sequencer page with presses, drags, button clicks and menu results, and checks
 * what reaches the sequencer, the parameters, presets, saved state and the favourites file. A
 * setting can live in two places: the parameter the host sees and the live field in StepSequencer,
 * which a processed block refreshes from the parameter. Tests run a block where the two have to
 * agree, and leave it out where an edit must show before one. Mouse events go straight to the
 * page, while button clicks are posted and need the message queue drained.
 */
#include <gtest/gtest.h>

#include "dsp/sequencing/SequencerFavorites.h"
#include "engine/SequencerEdits.h"
#include "support/TestNames.h"
#include "ui/performance/SeqPageTestSupport.h"
#include "ui/performance/ShaperStepToolComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

using TyvUI::ShaperStepToolComponent;
using TyvUI::StepGridHit;

namespace
{
// The grid the editor's page size gives: (16, 46, 1434, 250); the bars run
// from y 68 (full) to y 264 (empty), the shape row 266..280, the gates below.
constexpr float gridLeft = 16.0f, gridTop = 46.0f, gridWidth = 1434.0f;
// The bars are 196 pixels high, so a level is (264 - y) / 196. The tests reach the lower rows by
// offsets from barBottom: +9 is in the shape row and +24 in the gate row.
constexpr float barTop = 68.0f, barBottom = 264.0f;

// Gives the x of a step's middle. The grid has 4 pixels of padding at each side, so 16 steps share
// 1426 pixels: a cell is 89.125 wide and step 0 is centred at 64.56.
float stepCentre (int step, int length)
{
    const float cell = (gridWidth - 8.0f) / (float) length;
    return gridLeft + 4.0f + cell * ((float) step + 0.5f);
}

// Starts each test from a known grid: 16 steps in use, and all steps at level 0.3 with shape 0 and
// an open gate.
class SeqPageTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        tyvtest::prepareProcessor (processor);
        // This size produces the grid rectangle that the constants above describe; another size
        // would put the presses on the wrong steps.
        page.setSize (1466, 444);
        setLength (16);
        for (int i = 0; i < StepSequencer::maxSteps; ++i)
        {
            // 0.3 differs from the levels the edits in the table below produce (0, 0.5, 0.75 and
            // 1), so a step that was changed by mistake stands out.
            sequencer().levels[i] = 0.3f;
            sequencer().shapes[i] = 0;
            sequencer().gates[i] = true;
        }
    }

    StepSequencer& sequencer() { return processor.stepSequencer; }

    void setLength (int n)
    {
        // Sets the parameter as well as the live field. With the field alone, the next processed
        // block would put the parameter's old length back.
        tyvtest::setParameter (processor, "SEQ_LENGTH", (float) n);
        sequencer().length = n;
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        page.mouseDown (tyvtest::mouseAt (page, p, mods));
    }

    // Steps 0..31 with levels i / 32, shapes i mod 5 and every other gate shut.
    void numberSteps()
    {
        for (int i = 0; i < StepSequencer::maxSteps; ++i)
        {
            // Multiples of 1/32 are exact in a float, and they tell the steps apart, so a moved
            // level shows which step it came from.
            sequencer().levels[i] = (float) i / 32.0f;
            sequencer().shapes[i] = i % 5;
            sequencer().gates[i] = i % 2 == 0;
        }
    }

    // Finds a direct child of the page by its caption and returns null if there is none, so a
    // renamed button fails in click() with the caption in the message.
    juce::Button* buttonNamed (const juce::String& text)
    {
        for (auto* child : page.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;
        return nullptr;
    }

    void click (const juce::String& text)
    {
        auto* button = buttonNamed (text);
        // A failed ASSERT returns from click() alone; the calling test carries on with its next
        // line.
        ASSERT_NE (button, nullptr) << text;
        button->triggerClick();
        tyvtest::drainMessages(); // triggerClick posts the click
    }

    TyvAudioProcessor processor;
    // Declared after the processor it refers to, so it is built after it and destroyed before it.
    ShaperStepToolComponent page { processor, processor.parameters, lookAndFeel };
};

//==============================================================================
// What a press or drag at a grid position does to the step under it.
struct StepEditCase
{
    // One row of the edit table: where the mouse event lands, which button it carries, and the one
    // step it may change. The fields from level on describe that step afterwards, relative to the
    // state SetUp() leaves.
    const char* description;
    float x, y;
    bool rightButton;
    bool dragged;
    int step;            // -1: no step changes
    float level;         // NaN: level unchanged
    int shapeAfter;      // -1: shape unchanged (0 before)
    bool gateFlipped;
};

void PrintTo (const StepEditCase& c, std::ostream* os) { *os << c.description; }

// NaN marks an unchanged level because no real level can equal it. It never compares equal even to
// itself, so the test has to ask std::isnan.
constexpr float same = std::numeric_limits<float>::quiet_NaN();

class StepEditTableTest : public SeqPageTest, public testing::WithParamInterface<StepEditCase>
{
};

// Sends one event and then compares all steps, not just the target, so an edit that spills onto a
// neighbour fails as well.
TEST_P (StepEditTableTest, ChangesOnlyWhatThePositionAndButtonAskFor)
{
    const auto& c = GetParam();
    const juce::Point<float> p (c.x, c.y);
    const auto mods = juce::ModifierKeys (c.rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
    // The drag arrives with no press before it on the page, so it has to find its step and row
    // from its own position.
    if (c.dragged)
        page.mouseDrag (tyvtest::dragAt (page, p, mods));
    else
        page.mouseDown (tyvtest::mouseAt (page, p, mods));

    for (int i = 0; i < StepSequencer::maxSteps; ++i)
    {
        // A step of -1 matches no index, so such a row expects the whole grid to stay as it was.
        const bool target = i == c.step;
        const float level = target && ! std::isnan (c.level) ? c.level : 0.3f;
        EXPECT_NEAR (sequencer().levels[i].load(), level, 1e-4f) << "step " << i;
        EXPECT_EQ (sequencer().shapes[i].load(), target && c.shapeAfter >= 0 ? c.shapeAfter : 0) << "step " << i;
        // Gates start open, so the expected value is true except on a target whose gate was
        // flipped.
        EXPECT_EQ (sequencer().gates[i].load(), ! (target && c.gateFlipped)) << "step " << i;
    }
}

// Rows cover the three grid rows, both buttons and the edges. 49 pixels below barTop is a quarter
// of 196, hence level 0.75. The cells end at x 1446, so x 1449 lies in the padding, where plain
// division gives step 16 and the result has to be held to 15. The right and bottom edges, x 1450
// and y 296, already count as outside.
INSTANTIATE_TEST_SUITE_P (
    SeqPage, StepEditTableTest,
    testing::Values (
        StepEditCase { "left press at the top of the bars sets full level", stepCentre (0, 16), barTop, false, false, 0, 1.0f, -1, false },
        StepEditCase { "left press above the bars clamps to full level", stepCentre (2, 16), gridTop + 2.0f, false, false, 2, 1.0f, -1, false },
        StepEditCase { "left press halfway down sets half level", stepCentre (5, 16), (barTop + barBottom) / 2.0f, false, false, 5, 0.5f, -1, false },
        StepEditCase { "left press at the bottom of the bars sets zero", stepCentre (3, 16), barBottom, false, false, 3, 0.0f, -1, false },
        StepEditCase { "left drag in the bars sets the level", stepCentre (7, 16), barTop + 49.0f, false, true, 7, 0.75f, -1, false },
        StepEditCase { "right press in the bars zeroes", stepCentre (9, 16), barTop + 10.0f, true, false, 9, 0.0f, -1, false },
        StepEditCase { "right press in the shape row zeroes and keeps the shape", stepCentre (4, 16), barBottom + 9.0f, true, false, 4, 0.0f, -1, false },
        StepEditCase { "right press in the gate row zeroes and keeps the gate", stepCentre (4, 16), barBottom + 24.0f, true, false, 4, 0.0f, -1, false },
        StepEditCase { "left click in the shape row advances the shape", stepCentre (6, 16), barBottom + 9.0f, false, false, 6, same, 1, false },
        StepEditCase { "left click on the shape row's top edge advances the shape", stepCentre (6, 16), barBottom + 2.0f, false, false, 6, same, 1, false },
        StepEditCase { "left drag through the shape row changes nothing", stepCentre (6, 16), barBottom + 9.0f, false, true, -1, same, -1, false },
        StepEditCase { "left click in the gate row flips the gate", stepCentre (10, 16), barBottom + 24.0f, false, false, 10, same, -1, true },
        StepEditCase { "left drag through the gate row changes nothing", stepCentre (10, 16), barBottom + 24.0f, false, true, -1, same, -1, false },
        StepEditCase { "the grid's left edge is step 1", gridLeft, barTop, false, false, 0, 1.0f, -1, false },
        StepEditCase { "the padding at the right end is the last step", gridLeft + gridWidth - 1.0f, barTop, false, false, 15, 1.0f, -1, false },
        StepEditCase { "the grid's right edge is outside", gridLeft + gridWidth, barTop, false, false, -1, same, -1, false },
        StepEditCase { "the grid's bottom edge is outside", stepCentre (1, 16), gridTop + 250.0f, false, false, -1, same, -1, false },
        StepEditCase { "the header is outside", stepCentre (1, 16), 20.0f, false, false, -1, same, -1, false }),
    [] (const testing::TestParamInfo<StepEditCase>& row) { return tyvtest::behaviourName (row.param.description); });

TEST_F (SeqPageTest, ShapeClicksCycleThroughTheFiveShapesAndWrap)
{
    const juce::Point<float> row (stepCentre (2, 16), barBottom + 9.0f);
    // Four clicks go up from shape 0 to shape 4, and the fifth wraps to 0.
    for (int expected : { 1, 2, 3, 4, 0 })
    {
        press (row);
        EXPECT_EQ (sequencer().shapes[2].load(), expected);
    }
}

TEST_F (SeqPageTest, ADragAcrossTheGridDrawsEachStepItCrosses)
{
    // With 8 steps a cell is 178.25 pixels wide, so the presses must use the same length as the
    // page or they land on other steps.
    setLength (8);
    press ({ stepCentre (0, 8), barTop });
    page.mouseDrag (tyvtest::dragAt (page, { stepCentre (1, 8), barBottom }));
    page.mouseDrag (tyvtest::dragAt (page, { stepCentre (2, 8), (barTop + barBottom) / 2.0f }));
    // At the top of the bars a left drag would set full level; the right button has to win and
    // write 0.
    page.mouseDrag (tyvtest::dragAt (page, { stepCentre (3, 8), barTop }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));

    EXPECT_FLOAT_EQ (sequencer().levels[0].load(), 1.0f);
    EXPECT_FLOAT_EQ (sequencer().levels[1].load(), 0.0f);
    EXPECT_NEAR (sequencer().levels[2].load(), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ (sequencer().levels[3].load(), 0.0f);
    // The step after the last one visited keeps its starting level.
    EXPECT_FLOAT_EQ (sequencer().levels[4].load(), 0.3f);
}

// A width of 6 is less than the 8 pixels of padding, which leaves no room for cells, and a length
// of 0 would mean dividing by zero. Both have to end as outside before a step is worked out.
TEST (StepGridHit, AGridTooSmallOrALengthBelowOneHitsNothing)
{
    EXPECT_EQ (TyvUI::stepGridHitAt ({ 0, 0, 6, 100 }, 16, { 3, 50 }).row, StepGridHit::outside);
    EXPECT_EQ (TyvUI::stepGridHitAt ({ 0, 0, 600, 100 }, 0, { 3, 50 }).row, StepGridHit::outside);
}

//==============================================================================
TEST_F (SeqPageTest, ReverseMirrorsOnlyTheStepsInsideTheLength)
{
    numberSteps();
    click ("8");
    // The length button updates the live field at once; no block has run here.
    EXPECT_EQ (processor.stepSequencer.length.load(), 8);
    click ("REVERSE");

    for (int i = 0; i < 8; ++i)
    {
        // Within a length of 8, step i receives step 7 - i with its level, shape and gate. Step 0
        // gets 7/32, shape 2 and a shut gate.
        EXPECT_FLOAT_EQ (sequencer().levels[i].load(), (float) (7 - i) / 32.0f) << i;
        EXPECT_EQ (sequencer().shapes[i].load(), (7 - i) % 5) << i;
        EXPECT_EQ (sequencer().gates[i].load(), (7 - i) % 2 == 0) << i;
    }
    for (int i = 8; i < 32; ++i)
        EXPECT_FLOAT_EQ (sequencer().levels[i].load(), (float) i / 32.0f) << i;
}

TEST_F (SeqPageTest, ReverseOfAnOddLengthLeavesTheMiddleStep)
{
    numberSteps();
    setLength (5);
    click ("REVERSE");
    // Step 2 is the middle of five and keeps its place. The sixth entry is the first step outside
    // the length, which must not move.
    const int expected[] = { 4, 3, 2, 1, 0, 5 };
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (sequencer().levels[i].load(), (float) expected[i] / 32.0f) << i;
}

TEST_F (SeqPageTest, InvertAndClearTouchAllThirtyTwoSteps)
{
    numberSteps();
    // The short length is there to show that it does not limit INVERT or CLEAR, unlike REVERSE.
    click ("8");
    click ("INVERT");
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_FLOAT_EQ (sequencer().levels[i].load(), 1.0f - (float) i / 32.0f) << i;
        EXPECT_EQ (sequencer().shapes[i].load(), i % 5) << i;
    }

    click ("CLEAR");
    for (int i = 0; i < 32; ++i)
    {
        // Clearing means full level, shape 0 and an open gate, not silence.
        EXPECT_FLOAT_EQ (sequencer().levels[i].load(), 1.0f) << i;
        EXPECT_EQ (sequencer().shapes[i].load(), 0) << i;
        EXPECT_TRUE (sequencer().gates[i].load()) << i;
    }
}

//==============================================================================
struct PatternStepCase
{
    const char* description;
    int current;
    bool next;
    int expected;
};

// Test output shows the description through this overload, which GoogleTest finds by the namespace
// of the argument.
void PrintTo (const PatternStepCase& c, std::ostream* os) { *os << c.description; }

class PatternStepTest : public SeqPageTest, public testing::WithParamInterface<PatternStepCase>
{
};

// Calls the pattern bar's callbacks directly, so the change is complete when they return and no
// messages need draining.
TEST_P (PatternStepTest, ThePatternBarArrowsWrapAroundTheList)
{
    const auto& c = GetParam();
    // The expected values in the table assume 50 patterns; with another count the wrap-around rows
    // would be wrong.
    ASSERT_EQ (sequencer().patterns.size(), 50u);
    sequencer().currentPattern = c.current;
    if (c.next)
        page.patternBar.onNext();
    else
        page.patternBar.onPrevious();

    EXPECT_EQ (sequencer().currentPattern.load(), c.expected);
    EXPECT_EQ (page.patternBar.name, juce::String::fromUTF8 (sequencer().patterns[(size_t) c.expected].name));
}

// The arrows work modulo 50. With no pattern the index is -1, so previous gives (-1 - 1 + 50) % 50
// = 48, and next gives 0.
INSTANTIATE_TEST_SUITE_P (SeqPage, PatternStepTest,
                          testing::Values (PatternStepCase { "previous from the first loads the last", 0, false, 49 },
                                           PatternStepCase { "next from the last loads the first", 49, true, 0 },
                                           PatternStepCase { "next moves one on", 12, true, 13 },
                                           PatternStepCase { "previous from no pattern loads the one before last", -1, false, 48 },
                                           PatternStepCase { "next from no pattern loads the first", -1, true, 0 }),
                          [] (const testing::TestParamInfo<PatternStepCase>& row) { return tyvtest::behaviourName (row.param.description); });

//==============================================================================
// The sequencer's parameters moved away from every setting of the pattern,
// and a block run so that the live fields hold them too.
void moveAwayFrom (TyvAudioProcessor& processor, const SequencerPattern& pattern)
{
    // Puts each parameter on the other side of its range: a target below 0.5 in normalised terms
    // goes to 0.9, any other to 0.1. The gap is at least 0.4, so a setting that the pattern choice
    // fails to write is noticed.
    for (const auto& setting : SequencerEdits::patternParameters (pattern, pattern.length))
    {
        auto* parameter = processor.parameters.getParameter (setting.id);
        ASSERT_NE (parameter, nullptr) << setting.id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.value) < 0.5f ? 0.9f : 0.1f);
    }
    tyvtest::processOneBlock (processor);
}

constexpr int chosenPattern = 27;

// Starts from settings unlike the pattern's, chooses the pattern and runs blocks. If the choice
// wrote the live fields but not the parameters, the first block would bring the old settings back.
TEST_F (SeqPageTest, APatternChosenOnThePageSurvivesTheNextProcessedBlock)
{
    const int index = chosenPattern;
    const auto& pattern = sequencer().patterns[(size_t) index];
    moveAwayFrom (processor, pattern);
    // Guards the set-up: if the length already matched, the later check could pass without the
    // choice having done anything.
    ASSERT_NE (sequencer().length.load(), pattern.length);

    // Menu ids are the pattern index plus one, since a result of 0 means that nothing was chosen.
    page.handlePatternMenuResult (index + 1);
    tyvtest::processOneBlock (processor);
    tyvtest::processOneBlock (processor);

    EXPECT_EQ (sequencer().currentPattern.load(), index);
    EXPECT_EQ (sequencer().length.load(), pattern.length);
    EXPECT_EQ (sequencer().rateIndex.load(), pattern.rateIndex);
    // Swing, mix and cutoff come back through normalised parameters, so they are compared with a
    // tolerance, while steps are copied and must match exactly.
    EXPECT_NEAR (sequencer().swing.load(), pattern.swing, 1e-3f);
    EXPECT_NEAR (sequencer().mix.load(), pattern.mix, 1e-3f);
    EXPECT_NEAR (sequencer().filterCutoff.load(), pattern.filterCutoff, 1.0f);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (sequencer().levels[i].load(), pattern.levels[i]) << i;

    // The knobs and buttons follow, since the parameters moved.
    EXPECT_NEAR ((float) page.knobs[0].getValue(), pattern.swing * 100.0f, 0.05f);
    // The first knob shows swing in per cent, hence the factor of 100 above.
    EXPECT_EQ (page.currentLength(), pattern.length);
}

TEST_F (SeqPageTest, APatternChoiceIsOneGesturePerChangedParameter)
{
    const int index = chosenPattern;
    moveAwayFrom (processor, sequencer().patterns[(size_t) index]);
    // Created after moveAwayFrom(), so its counts cover the pattern choice alone.
    tyvtest::GestureCounter gestures (processor);
    page.handlePatternMenuResult (index + 1);

    for (const char* id : { "SEQ_LENGTH", "SEQ_RATE", "SEQ_SWING", "SEQ_MIX" })
    {
        EXPECT_EQ (gestures.begins (id), 1) << id;
        EXPECT_EQ (gestures.ends (id), 1) << id;
    }
    EXPECT_EQ (gestures.totalBegins(), gestures.totalEnds());
    // Choosing a pattern must not switch the sequencer on or off.
    EXPECT_EQ (gestures.begins ("SEQ_ON"), 0);

    // Choosing it again changes nothing, so no gesture reaches the host.
    tyvtest::GestureCounter again (processor);
    // A fresh counter starts from zero; the earlier one is still listening and already holds
    // counts from the first choice.
    page.handlePatternMenuResult (index + 1);
    EXPECT_EQ (again.totalBegins(), 0);
}

TEST_F (SeqPageTest, LengthTriggerAndLockAreOneGestureEach)
{
    tyvtest::GestureCounter gestures (processor);
    click ("24");
    click ("FREE");
    page.lockButton.triggerClick();
    tyvtest::drainMessages();

    EXPECT_EQ (gestures.begins ("SEQ_LENGTH"), 1);
    EXPECT_EQ (gestures.ends ("SEQ_LENGTH"), 1);
    EXPECT_EQ (gestures.begins ("SEQ_TRIG"), 1);
    EXPECT_EQ (gestures.ends ("SEQ_TRIG"), 1);
    // SEQ_ON gets its gesture from the lock button: locking also switches the sequencer on, as the
    // checks after the block confirm.
    EXPECT_EQ (gestures.begins ("SEQ_ON"), 1);
    EXPECT_EQ (gestures.ends ("SEQ_ON"), 1);

    // The parameters have moved, but the live trigger mode and on flag are read after a block has
    // taken them over.
    tyvtest::processOneBlock (processor);
    EXPECT_EQ (sequencer().length.load(), 24);
    EXPECT_EQ (sequencer().triggerMode.load(), TyvDSP::TriggerMode::freeRun);
    EXPECT_TRUE (processor.seqLocked.load());
    EXPECT_TRUE (sequencer().on.load());
}

TEST_F (SeqPageTest, UnlockingLeavesTheSequencerAsItIs)
{
    processor.seqLocked = true;
    // The lock was set behind the page's back, so the page is refreshed first and the click then
    // starts from the locked state.
    page.refreshFromProcessor();
    tyvtest::setParameter (processor, "SEQ_ON", 0.0f);
    page.lockButton.triggerClick();
    tyvtest::drainMessages();
    EXPECT_FALSE (processor.seqLocked.load());
    // Locking switches the sequencer on; unlocking must leave an off sequencer off.
    EXPECT_EQ (tyvtest::valueOf (processor, "SEQ_ON"), 0.0f);
}

//==============================================================================
// A preset that plays the sequencer with a given factory pattern.
Preset sequencedPreset (int pattern)
{
    Preset preset;
    preset.name = "Pulse";
    preset.seqOn = true;
    preset.seqPattern = pattern;
    return preset;
}

// A step of the pattern that plays louder than half.
int loudStep (const SequencerPattern& pattern)
{
    // Looks for a step whose gate is also open and falls back to 0 if there is none. The callers
    // assert the level again, so that a quiet fallback step stops the test.
    for (int i = 0; i < pattern.length; ++i)
        if (pattern.levels[i] > 0.5f && pattern.gates[i])
            return i;
    return 0;
}

TEST_F (SeqPageTest, StepsDrawnBeforeAPresetsPatternArrivesAreKept)
{
    // The preset's pattern waits for the next block; a step drawn meanwhile
    // must land on top of it rather than under it.
    const auto& pattern = sequencer().patterns[3];
    const int step = loudStep (pattern);
    ASSERT_GT (pattern.levels[step], 0.5f);

    processor.applyPreset (sequencedPreset (3));
    // Columns are worked out with the pattern's own length, so the press relies on the page using
    // the waiting pattern's length before a block has run. At barBottom the level becomes 0.
    press ({ stepCentre (step, pattern.length), barBottom });
    tyvtest::processOneBlock (processor);

    EXPECT_EQ (sequencer().currentPattern.load(), 3);
    EXPECT_FLOAT_EQ (sequencer().levels[step].load(), 0.0f);
    const int other = (step + 1) % pattern.length;
    // An untouched step must carry the preset's level, which shows that the rest of the pattern
    // arrived and the drawn step was kept.
    EXPECT_FLOAT_EQ (sequencer().levels[other].load(), pattern.levels[other]);
}

TEST_F (SeqPageTest, APresetsPatternShowsOnThePageBeforeTheNextBlock)
{
    processor.applyPreset (sequencedPreset (21));
    // Only the page is refreshed. No block runs, so the name has to come from the pattern still
    // waiting to be applied.
    page.refreshFromProcessor();
    EXPECT_EQ (page.patternBar.name, juce::String::fromUTF8 (sequencer().patterns[21].name));
}

TEST_F (SeqPageTest, DrawnStepsReachACapturedPresetEvenBeforeTheNextBlock)
{
    const auto& pattern = sequencer().patterns[5];
    const int step = loudStep (pattern);
    ASSERT_GT (pattern.levels[step], 0.5f);
    // Wraps within the pattern's length, because a step past it has no column to press.
    const int gateStep = (step + 1) % pattern.length;
    const int untouched = (step + 2) % pattern.length;

    processor.applyPreset (sequencedPreset (5));
    press ({ stepCentre (step, pattern.length), barBottom });
    press ({ stepCentre (gateStep, pattern.length), barBottom + 24.0f });

    // Captured without a block, so the preset has to combine the waiting pattern with both edits.
    const auto captured = processor.capturePreset ("Drawn", "SEQ");
    EXPECT_EQ (captured.seqPattern, 5);
    // The steps are optional in a preset, so this has to hold before they are dereferenced below.
    ASSERT_TRUE (captured.seqSteps.has_value());
    EXPECT_FLOAT_EQ (captured.seqSteps->levels[(size_t) step], 0.0f);
    EXPECT_EQ (captured.seqSteps->gates[(size_t) gateStep], ! pattern.gates[gateStep]);
    EXPECT_FLOAT_EQ (captured.seqSteps->levels[(size_t) untouched], pattern.levels[untouched]);
}

TEST_F (SeqPageTest, ADrawnPatternSurvivesASavedStateRestoredIntoANewProcessor)
{
    tyvtest::setParameter (processor, "SEQ_ON", 1.0f);
    // Menu id 8 is pattern index 7, the one the last check of this test refers to.
    page.handlePatternMenuResult (8);
    click ("24");
    // Draws a repeating staircase: y is barTop plus 0, 49, 98 or 147, which gives levels 1, 0.75,
    // 0.5 and 0.25.
    for (int i = 0; i < 24; ++i)
        press ({ stepCentre (i, 24), barTop + (barBottom - barTop) * (float) (i % 4) / 4.0f });
    // This press and the next fall below the bars, so they change a shape and a gate and leave the
    // drawn levels alone.
    press ({ stepCentre (5, 24), barBottom + 9.0f });
    press ({ stepCentre (6, 24), barBottom + 24.0f });
    tyvtest::processOneBlock (processor);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    TyvAudioProcessor restored;
    tyvtest::prepareProcessor (restored);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    tyvtest::processOneBlock (restored);

    const auto& seq = restored.stepSequencer;
    EXPECT_EQ (seq.length.load(), 24);
    // Steps 24 to 31 lie outside the length and must still be restored.
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_FLOAT_EQ (seq.levels[i].load(), sequencer().levels[i].load()) << i;
        EXPECT_EQ (seq.shapes[i].load(), sequencer().shapes[i].load()) << i;
        EXPECT_EQ (seq.gates[i].load(), sequencer().gates[i].load()) << i;
    }
    // Checks against known values as well, since two processors that both lost the drawing would
    // still agree with each other.
    EXPECT_NEAR (seq.levels[1].load(), 0.75f, 1e-4f);
    EXPECT_EQ (seq.shapes[5].load(), (sequencer().patterns[7].shapes[5] + 1) % 5);
}

//==============================================================================
TEST_F (SeqPageTest, ButtonsAndBarShowTheSequencer)
{
    // No length button stands for 12, so none may stay lit from the earlier length.
    setLength (12);
    // An index of -1 means that no listed pattern is loaded, and the bar then shows a fixed name.
    sequencer().currentPattern = -1;
    page.refreshFromProcessor();
    for (auto& button : page.lengthButtons)
        EXPECT_FALSE (button.getToggleState()) << button.getButtonText();
    EXPECT_EQ (page.patternBar.name, "Custom Pattern");

    setLength (32);
    tyvtest::setParameter (processor, "SEQ_TRIG", 1.0f);
    page.refreshFromProcessor();
    EXPECT_TRUE (page.lengthButtons[3].getToggleState());
    EXPECT_TRUE (page.syncButton.getToggleState());
    EXPECT_FALSE (page.retrigButton.getToggleState());
}

TEST_F (SeqPageTest, AFavouriteIsWrittenAtOnceAndCountedInTheMenu)
{
    // Starts from an empty set, so that favourites loaded earlier cannot change the count or the
    // file's contents.
    sequencer().favourites.clear();
    page.handlePatternMenuResult (4); // pattern 3
    page.patternBar.onFavourite();
    EXPECT_TRUE (page.patternBar.isFavourite);

    const auto file = SequencerFavorites::locate();
    ASSERT_TRUE (file.existsAsFile());
    std::set<std::string> read;
    ASSERT_TRUE (SequencerFavorites::read (file, read));
    // The file holds pattern names and not indices.
    EXPECT_EQ (read, std::set<std::string> { sequencer().patterns[3].name });

    auto menu = page.createPatternMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, juce::String::fromUTF8 ("\xe2\x99\xa5 FAVORITES (1)"));
    ASSERT_NE (items.getItem().subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator favourites (*items.getItem().subMenu);
    ASSERT_TRUE (favourites.next());
    // The entry has the same id as in its own category, index 3 plus one, so choosing it from
    // either place loads the same pattern. It is ticked because that pattern is current.
    EXPECT_EQ (favourites.getItem().itemID, 4);
    EXPECT_TRUE (favourites.getItem().isTicked);

    page.patternBar.onFavourite();
    EXPECT_FALSE (page.patternBar.isFavourite);
    // Emptied before the second read, so that the name from the first cannot linger in the result.
    read.clear();
    ASSERT_TRUE (SequencerFavorites::read (file, read));
    EXPECT_TRUE (read.empty());
}

TEST_F (SeqPageTest, TheMenuFilesPatternsByPositionInFiveCategories)
{
    auto menu = page.createPatternMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::StringArray titles;
    std::vector<int> firstIds;
    // Stops at seven titles although six are expected, which lets one category too many show up in
    // the count.
    while (items.next())
        if (items.getItem().subMenu != nullptr && titles.size() < 7)
        {
            titles.add (items.getItem().text);
            juce::PopupMenu::MenuItemIterator sub (*items.getItem().subMenu);
            firstIds.push_back (sub.next() ? sub.getItem().itemID : 0);
        }

    ASSERT_EQ (titles.size(), 6);
    EXPECT_EQ (titles[1], "Sidechain & Ducking");
    EXPECT_EQ (titles[5], "Complex & Polyrhythms");
    EXPECT_EQ (firstIds[0], -1); // the hint of an empty favourites list
    EXPECT_EQ (firstIds[1], 1);
    // Id 41 is pattern index 40, so the last category begins at the forty-first pattern.
    EXPECT_EQ (firstIds[5], 41);

    const int before = sequencer().currentPattern.load();
    // 0 is the result of a menu closed without a choice, and the current pattern has to stay.
    page.handlePatternMenuResult (0);
    EXPECT_EQ (sequencer().currentPattern.load(), before);
}

TEST_F (SeqPageTest, FavouritesOutsideThePatternListDoNothing)
{
    // Removed first, so that a file found at the end could only come from the two toggles below.
    SequencerFavorites::locate().deleteFile();
    const auto before = sequencer().favourites;
    // -1 and 50 are the nearest indices outside a list of 50 patterns.
    EXPECT_FALSE (sequencer().isFavorite (-1));
    EXPECT_FALSE (sequencer().isFavorite (50));
    sequencer().toggleFavorite (50);
    sequencer().toggleFavorite (-1);
    EXPECT_EQ (sequencer().favourites, before);
    EXPECT_FALSE (SequencerFavorites::locate().existsAsFile());
}

TEST_F (SeqPageTest, PaintsThePlayingStepAndTheGrid)
{
    numberSteps();
    tyvtest::setParameter (processor, "SEQ_ON", 1.0f);
    tyvtest::processOneBlock (processor);
    // Set after the block, so that processing cannot move the playing step before the page is
    // painted.
    sequencer().activeStep = 2;
    const auto image = tyvtest::render (page);
    tyvtest::saveArtefact (image, "seq-page");

    // The playing column is tinted amber, a silent column is not.
    const auto playing = tyvtest::pixel (image, stepCentre (2, 16) + 20.0f, barTop + 5.0f);
    // Both samples sit 20 pixels right of centre and near the top. Step 2 has level 2/32, a bar
    // about 12 pixels high, so neither sample hits a bar and the difference is the column's tint.
    const auto idle = tyvtest::pixel (image, stepCentre (1, 16) + 20.0f, barTop + 5.0f);
    EXPECT_GT (playing.getRed(), idle.getRed() + 10);
    // Gate dots: on in green, off drawn only as a ring.
    EXPECT_GT (tyvtest::pixel (image, stepCentre (0, 16), barBottom + 22.0f).getGreen(), 120);
    // numberSteps() leaves the gate of step 0 open and that of step 1 shut.
    EXPECT_LT (tyvtest::pixel (image, stepCentre (1, 16), barBottom + 22.0f).getGreen(), 80);
}
} // namespace

//==============================================================================
// The box under each knob shows its value in full: the text in the font the
// look-and-feel draws it in fits the box less its border, from one end of
// the knob's range to the other, without being narrowed.
TEST_F (SeqPageTest, EveryKnobReadoutFitsTheBoxUnderIt)
{
    for (auto& knob : page.knobs)
    {
        juce::Label* box = nullptr;
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr);
        // The width left for text once the label's border is taken off both sides.
        const float room = (float) box->getBorderSize().subtractedFrom (box->getLocalBounds()).getWidth();
        const auto font = lookAndFeel.getLabelFont (*box);

        for (const double share : { 0.0, 0.07, 0.25, 0.5, 0.93, 1.0 })
        {
            // Goes from slider travel to value, so any skew is applied and the samples are values
            // the knob can reach. Shares between the ends matter because the longest text need not
            // be at either one.
            const double value = knob.proportionOfLengthToValue (share);
            const auto text = knob.getTextFromValue (value);
            SCOPED_TRACE ((knob.getProperties()["paramID"].toString() + " " + text).toStdString());
            EXPECT_LE (font.getStringWidthFloat (text), room);
        }
    }
}

// The cutoff reads in Hz or kHz, as its bubble does, and takes a typed
// frequency in either.
TEST_F (SeqPageTest, TheCutoffReadsAndTakesHertzOrKilohertz)
{
    const auto cutoff = std::find_if (page.knobs.begin(), page.knobs.end(),
                                 [] (auto& k) { return k.getProperties()["paramID"].toString() == "SEQ_FILTER_CUTOFF"; });
    // Has to hold before the iterator is used, since the end iterator must not be dereferenced.
    ASSERT_NE (cutoff, page.knobs.end());
    EXPECT_EQ (cutoff->getTextFromValue (1400.0), "1.40 kHz");
    EXPECT_EQ (cutoff->getTextFromValue (632.0), "632 Hz");
    // Two decimals below 10 kHz and one here keep the reading at three digits.
    EXPECT_EQ (cutoff->getTextFromValue (20000.0), "20.0 kHz");

    struct Typed
    {
        const char* text;
        double hertz;
    };
    // A bare number means hertz, a k multiplies by 1000 with or without Hz after it, and case does
    // not matter.
    for (const auto& typed : { Typed { "2.5 kHz", 2500.0 }, Typed { "2.5k", 2500.0 }, Typed { "800", 800.0 },
                               Typed { "800 Hz", 800.0 }, Typed { "1.40 KHZ", 1400.0 } })
        EXPECT_NEAR (cutoff->getValueFromText (typed.text), typed.hertz, 1e-6) << typed.text;
}
