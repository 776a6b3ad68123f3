/*
 * Presses keys on an open editor through keyPressed, then checks whether the key was consumed, how
 * many undoable steps are done and which program is current. A table drives one parameterised test
 * whose rows all start from program 5 with one step to undo and one to redo, so a wrong or missing
 * effect shows in the numbers. Separate tests cover Esc with a browser showing and stepping
 * through favourites.
 */
#include "ui/editor/EditorTestSupport.h"

namespace
{
enum class Effect
{
    none,
    undo,
    redo,
    previous,
    next
};

struct KeyRow
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    int keyCode;
    int modifiers;
    juce::juce_wchar text;
    bool consumed;
    Effect effect;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeyRow's namespace;
// otherwise a failing row is printed as raw bytes.
void PrintTo (const KeyRow& row, std::ostream* os)
{
    *os << row.name;
}

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

const KeyRow keyRows[] = {
    { "CtrlZUndoes", 'Z', ctrl, 0, true, Effect::undo },
    { "CtrlLowerZUndoes", 'z', ctrl, 'z', true, Effect::undo },
    { "CtrlYRedoes", 'Y', ctrl, 0, true, Effect::redo },
    { "CtrlShiftZRedoes", 'Z', ctrl | shift, 0, true, Effect::redo },
    { "CtrlShiftYRedoes", 'Y', ctrl | shift, 0, true, Effect::redo },
    { "PlainZDoesNothing", 'z', 0, 'z', false, Effect::none },
    { "EscWithoutBrowserIsNotConsumed", juce::KeyPress::escapeKey, 0, 0, false, Effect::none },
    { "LeftArrow", juce::KeyPress::leftKey, 0, 0, true, Effect::previous },
    { "UpArrow", juce::KeyPress::upKey, 0, 0, true, Effect::previous },
    { "OpenBracket", '[', 0, '[', true, Effect::previous },
    { "CapitalP", 'P', shift, 'P', true, Effect::previous },
    { "SmallP", 'p', 0, 'p', true, Effect::previous },
    { "CtrlPFallsThroughToPrevious", 'P', ctrl, 0, true, Effect::previous },
    { "RightArrow", juce::KeyPress::rightKey, 0, 0, true, Effect::next },
    { "DownArrow", juce::KeyPress::downKey, 0, 0, true, Effect::next },
    { "CloseBracket", ']', 0, ']', true, Effect::next },
    { "CapitalN", 'N', shift, 'N', true, Effect::next },
    { "SmallN", 'n', 0, 'n', true, Effect::next },
    { "CtrlNFallsThroughToNext", 'N', ctrl, 0, true, Effect::next },
    { "OtherLetterDoesNothing", 'x', 0, 'x', false, Effect::none },
    { "CtrlOtherLetterDoesNothing", 'X', ctrl, 0, false, Effect::none },
};

// One undoable step that counts how often it was done.
struct CountingAction : juce::UndoableAction
{
    explicit CountingAction (int& c) : count (c) {}
    // Runs on a redo as well as on the first perform, which is how a redo brings the count from 1
    // to 2.
    bool perform() override { ++count; return true; }
    bool undo() override { --count; return true; }
    // Refers to a local of the test body, while the undo manager can hold the action until
    // TearDown; a destructor here must not touch it.
    int& count;
};

class EditorKeyTable : public tyvtest::EditorTest, public testing::WithParamInterface<KeyRow>
{
};
} // namespace

TEST_P (EditorKeyTable, KeyHasItsEffect)
{
    const auto& row = GetParam();
    // Has a neighbour on either side, so 4 and 6 are reached without wrapping.
    processor->setCurrentProgram (5);
    auto& e = open();

    // Two steps done, one undone: both undo and redo have something to do.
    int done = 0;
    processor->undoManager.beginNewTransaction();
    processor->undoManager.perform (new CountingAction (done));
    // Without a second transaction the undo below would take back both steps and leave 0 instead
    // of 1.
    processor->undoManager.beginNewTransaction();
    processor->undoManager.perform (new CountingAction (done));
    processor->undoManager.undo();
    ASSERT_EQ (done, 1);

    const juce::KeyPress key (row.keyCode, juce::ModifierKeys (row.modifiers), row.text);
    EXPECT_EQ (e.keyPressed (key), row.consumed);

    // Starting at 1, Ctrl+Z gives 0 and Ctrl+Y gives 2; Ctrl+P must leave 1 and move the program
    // to 4.
    const int expectedDone = row.effect == Effect::undo ? 0 : row.effect == Effect::redo ? 2 : 1;
    const int expectedProgram = row.effect == Effect::previous ? 4 : row.effect == Effect::next ? 6 : 5;
    EXPECT_EQ (done, expectedDone);
    EXPECT_EQ (processor->getCurrentProgram(), expectedProgram);
    // The bar shows the program the key chose.
    EXPECT_EQ (e.presetBar.getShownIndex(), expectedProgram);
}

INSTANTIATE_TEST_SUITE_P (Keys, EditorKeyTable, testing::ValuesIn (keyRows),
                          [] (const testing::TestParamInfo<KeyRow>& row) { return std::string (row.param.name); });

namespace
{
class EditorKeysTest : public tyvtest::EditorTest
{
};
} // namespace

TEST_F (EditorKeysTest, EscClosesAShowingBrowserAndUnlightsTheBar)
{
    auto& e = open();
    e.presetBrowser = std::make_unique<OverlayPage>();
    e.content.addAndMakeVisible (*e.presetBrowser);
    e.presetBar.browserOpen = true;

    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (e.presetBrowser->isVisible());
    EXPECT_FALSE (e.presetBar.browserOpen);

    // Hidden, the browser no longer takes Esc.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (EditorKeysTest, ProgramKeysStepThroughFavouritesWhileBrowsingThem)
{
    for (int index : { 10, 20 })
        processor->presetLibrary.toggleFavorite (index);
    // Lies between the favourites and is not one itself: right goes up to 20, right again wraps to
    // 10, and left wraps back to 20.
    processor->setCurrentProgram (12);
    processor->browsingFavorites = true;
    auto& e = open();

    e.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (processor->getCurrentProgram(), 20);
    e.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (processor->getCurrentProgram(), 10);
    e.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (processor->getCurrentProgram(), 20);
}
