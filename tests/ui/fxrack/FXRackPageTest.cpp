/*
 * Drives the page object directly: a test prepares parameters and chain files, calls open(), then
 * calls the page's handlers with the result codes that a dialog or menu would give. Results are
 * read from the page's fields, the processor's parameters and the files on disk. Files that a test
 * expects in the page's own list are written before open(). The question about replacing a file
 * goes to the askToReplace hook, which here only records the plan in `asked`, so the test can
 * answer it by hand.
 */
#include "ui/UiTestSupport.h"

#include "engine/TyvAudioProcessor.h"
#include "presets/FactoryFxChains.h"
#include "presets/FxChainFiles.h"
#include "support/ProcessorFixture.h"
#include "ui/fxrack/FXRackViewComponent.h"
#include "ui/fxrack/ModularRackCanvas.h"

// The FX rack page without a window: the chain bar's stepping, menu, save,
// load and favourites, the lock, and wheel scrolling.

namespace
{
class FXRackPageTest : public tyvtest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        // The page was built on the processor and lookAndFeel, so it goes first. The default look
        // is cleared before the fixture's members die because JUCE expects no look to be destroyed
        // while it is still in use.
        page.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        ProcessorFixture::TearDown();
    }

    TyvUI::FXRackViewComponent& open()
    {
        page = std::make_unique<TyvUI::FXRackViewComponent> (*processor, lookAndFeel);
        page->setBounds (0, 0, 1466, 444);
        page->askToReplace = [this] (const TyvUI::ChainBar::SavePlan& plan) { asked.push_back (plan); };
        return *page;
    }

    static juce::File chainFolder() { return fxChainsFolder(); }

    // A chain file holding one module in slot 0 with its first knob at `knob1`.
    static juce::File writeChain (const juce::String& fileStem, const juce::String& storedName, int type, float knob1)
    {
        FxChainPreset chain;
        chain.name = storedName;
        chain.slots.assign (6, emptyChainSlot());
        chain.slots[0].typeId = type;
        chain.slots[0].params[0] = knob1;
        const auto file = chainFolder().getChildFile (fileStem + ".tyvfx");
        EXPECT_TRUE (writeFxChainFile (file, chain).wasOk());
        return file;
    }

    // Gives the parameter in its own units. An unknown ID gives -1, which no test here expects, so
    // a misspelt ID fails a comparison instead of crashing.
    float value (const juce::String& id) const
    {
        auto* p = processor->parameters.getParameter (id);
        return p == nullptr ? -1.0f : p->convertFrom0to1 (p->getValue());
    }

    TyvUI::TridentLookAndFeel lookAndFeel;
    std::unique_ptr<TyvUI::FXRackViewComponent> page;
    std::vector<TyvUI::ChainBar::SavePlan> asked;
};
} // namespace

TEST_F (FXRackPageTest, OpensOnTheFirstFactoryChainWithoutApplyingIt)
{
    // Set before the page opens, so that a chain applied during construction would overwrite the
    // 9.
    setParameter ("FX_SLOT_0_TYPE", 9.0f);
    auto& p = open();
    EXPECT_EQ (p.chainBar.name, factoryFxChains().front().name);
    EXPECT_EQ (p.currentChainIndex, 0);
    EXPECT_FALSE (p.currentChainIsUser);
    EXPECT_EQ (value ("FX_SLOT_0_TYPE"), 9.0f) << "nothing applied at construction";
}

TEST_F (FXRackPageTest, ChainBarWrapsWithoutUserFiles)
{
    auto& p = open();
    const int last = (int) factoryFxChains().size() - 1;
    p.loadFactoryChain (last);
    p.stepChain (+1);
    EXPECT_EQ (p.currentChainIndex, 0);
    EXPECT_FALSE (p.currentChainIsUser);
    p.stepChain (-1);
    EXPECT_EQ (p.currentChainIndex, last);
    EXPECT_EQ (p.chainBar.name, factoryFxChains().back().name);
}

TEST_F (FXRackPageTest, ChainBarWrapsThroughTwoUserFiles)
{
    writeChain ("First", "First", 3, 2.0f);
    writeChain ("Second", "Second", 7, 8.0f);
    auto& p = open();
    ASSERT_EQ (p.userChainFiles.size(), 2);
    const int last = (int) factoryFxChains().size() - 1;

    p.loadFactoryChain (last);
    p.stepChain (+1);
    EXPECT_TRUE (p.currentChainIsUser);
    EXPECT_EQ (p.currentChainIndex, 0);
    // The files may be listed in either order, so the test takes the name the page shows and
    // expects that file's type: 3 for First, 7 for Second.
    EXPECT_EQ (p.chainBar.name, p.userChainFiles[0].getFileNameWithoutExtension());
    EXPECT_EQ (value ("FX_SLOT_0_TYPE"), p.chainBar.name == "First" ? 3.0f : 7.0f) << "the user chain is applied";

    // Going back from the first factory chain reaches the last user file, index 1, and one step
    // forward returns to factory chain 0.
    p.loadFactoryChain (0);
    p.stepChain (-1);
    EXPECT_TRUE (p.currentChainIsUser);
    EXPECT_EQ (p.currentChainIndex, 1);
    p.stepChain (+1);
    EXPECT_FALSE (p.currentChainIsUser);
    EXPECT_EQ (p.currentChainIndex, 0);
}

TEST_F (FXRackPageTest, LockingSwitchesTheRackOnAndUnlockingLeavesItOn)
{
    setParameter ("FX_RACK_ON", 0.0f);
    auto& p = open();
    p.setRackLocked (true);
    EXPECT_TRUE (processor->fxRackLocked.load());
    EXPECT_EQ (value ("FX_RACK_ON"), 1.0f);
    EXPECT_TRUE (p.powerButton.getToggleState());

    p.setRackLocked (false);
    EXPECT_FALSE (processor->fxRackLocked.load());
    EXPECT_EQ (value ("FX_RACK_ON"), 1.0f);

    // The lock button shows a lock set elsewhere when the page is shown.
    processor->fxRackLocked = true;
    // JUCE reports a change of visibility only when the flag really changes, so the page is hidden
    // before it is shown.
    p.setVisible (false);
    p.setVisible (true);
    EXPECT_TRUE (p.lockButton.getToggleState());
}

TEST_F (FXRackPageTest, SaveHandlerKeepsChainFilesInTheirFolderAndAsksBeforeReplacing)
{
    auto& p = open();
    const auto folder = chainFolder();
    // Written after the page opened, so asking before replacing it cannot rest on a list made at
    // opening.
    writeChain ("Kept", "Kept", 2, 1.0f);
    const auto keptBefore = folder.getChildFile ("Kept.tyvfx").loadFileAsString();

    struct Row
    {
        const char* typed;
        const char* file;  // the file written, or null for none
        bool asks;
    };
    // Each name that is not blank is cleaned to one file directly in the folder: "..\..\evil"
    // loses its separators and then its leading dots, which leaves evil.tyvfx.
    const Row rows[] = {
        { "My FX Chain", "My FX Chain.tyvfx", false },
        { "   ", nullptr, false },
        { "../x", "x.tyvfx", false },
        { "a/b", "ab.tyvfx", false },
        { "..\\..\\evil", "evil.tyvfx", false },
        { ".hidden", "hidden.tyvfx", false },
        { "Kept", nullptr, true },
    };
    for (const auto& r : rows)
    {
        asked.clear();
        const int before = folder.getNumberOfChildFiles (juce::File::findFiles);
        p.handleSaveDialogResult (1, r.typed);
        if (r.file != nullptr)
        {
            EXPECT_TRUE (folder.getChildFile (r.file).existsAsFile()) << r.typed;
            EXPECT_EQ (p.chainBar.name, juce::File (folder.getChildFile (r.file)).getFileNameWithoutExtension()) << r.typed;
        }
        else
        {
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), before) << r.typed;
        }
        EXPECT_EQ (asked.size(), r.asks ? 1u : 0u) << r.typed;
    }
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("x.tyvfx").exists()) << "nothing escapes the folder";
    EXPECT_FALSE (folder.getChildFile ("a").exists());
    EXPECT_EQ (folder.getChildFile ("Kept.tyvfx").loadFileAsString(), keptBefore) << "not replaced without asking";

    // Cancelled: still as it was. Confirmed: replaced.
    asked.clear();
    p.handleSaveDialogResult (1, "Kept");
    ASSERT_EQ (asked.size(), 1u);
    // Both answers use the recorded plan: 0 keeps the file and 1 writes it. The text then changes
    // because the rack being saved is not the chain with type 2 that Kept held.
    p.handleReplaceDialogResult (0, asked.front());
    EXPECT_EQ (folder.getChildFile ("Kept.tyvfx").loadFileAsString(), keptBefore);
    p.handleReplaceDialogResult (1, asked.front());
    EXPECT_NE (folder.getChildFile ("Kept.tyvfx").loadFileAsString(), keptBefore);

    // The dialog's Cancel writes nothing.
    const int files = folder.getNumberOfChildFiles (juce::File::findFiles);
    // The name is a valid one, so only the result 0 can stop the write.
    p.handleSaveDialogResult (0, "Cancelled");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), files);
}

TEST_F (FXRackPageTest, LoadAppliesTheFileOnceEvenWhenAListedChainSharesItsName)
{
    auto& p = open();
    // A file elsewhere whose stored name is a factory chain's, with other settings.
    const auto& factory = factoryFxChains();
    const auto outside = juce::File (tyvtest::configHome()).getChildFile ("elsewhere.tyvfx");
    FxChainPreset chain;
    // The shared name makes the page show factory chain 1 as the current one, but the settings
    // must still be the file's own: type 42 and 1.5.
    chain.name = factory[1].name;
    chain.slots.assign (6, emptyChainSlot());
    chain.slots[0].typeId = 42;
    chain.slots[0].params[0] = 1.5f;
    ASSERT_TRUE (writeFxChainFile (outside, chain).wasOk());

    ASSERT_TRUE (p.loadChainFile (outside));
    EXPECT_EQ (value ("FX_SLOT_0_TYPE"), 42.0f) << "the file's chain, not the factory chain of its name";
    EXPECT_NEAR (value ("FX_SLOT_0_P1"), 1.5f, 0.01f);
    EXPECT_EQ (p.chainBar.name, factory[1].name);
    EXPECT_EQ (p.currentChainIndex, 1);

    // A name no listed chain has leaves the bar as it was.
    chain.name = "Nobody";
    ASSERT_TRUE (writeFxChainFile (outside, chain).wasOk());
    ASSERT_TRUE (p.loadChainFile (outside));
    EXPECT_EQ (p.chainBar.name, factory[1].name);

    // Unreadable or missing files change nothing.
    setParameter ("FX_SLOT_0_TYPE", 5.0f);
    ASSERT_TRUE (outside.replaceWithText ("<NOT_A_CHAIN/>"));
    EXPECT_FALSE (p.loadChainFile (outside));
    EXPECT_FALSE (p.loadChainFile (outside.getSiblingFile ("missing.tyvfx")));
    EXPECT_EQ (value ("FX_SLOT_0_TYPE"), 5.0f);
}

TEST_F (FXRackPageTest, MenuAnswersAndFavourites)
{
    writeChain ("Mine", "Mine", 1, 5.0f);
    auto& p = open();
    // Menu IDs count from 2001 for user chains and from 1001 for factory chains, so this picks
    // Mine, and 1003 further down picks factory index 2.
    p.handleMenuResult (2001);
    EXPECT_EQ (p.chainBar.name, "Mine");
    EXPECT_TRUE (p.currentChainIsUser);

    p.toggleFxFavourite();
    EXPECT_TRUE (p.chainBar.isFavourite);
    std::set<std::string> stored;
    ASSERT_TRUE (loadFxFavourites (stored).wasOk());
    EXPECT_EQ (stored.count ("Mine"), 1u) << "written at once";

    p.handleMenuResult (1003);
    EXPECT_EQ (p.chainBar.name, factoryFxChains()[2].name);
    EXPECT_FALSE (p.chainBar.isFavourite);
    // 0 is a dismissed menu, and 1999 would be factory index 998, past the end of the list. Both
    // leave the selection alone.
    p.handleMenuResult (0);
    p.handleMenuResult (1999);
    EXPECT_EQ (p.currentChainIndex, 2);
}

TEST_F (FXRackPageTest, WheelScrollIsClampedToTheCanvas)
{
    struct Row
    {
        int current;
        float dx, dy;
        int canvas, view, expected;
    };
    // One wheel unit moves 120 pixels against its sign. From 500, -10 units ask for 500 + 1200 =
    // 1700, which is held at 2000 - 1466 = 534. From 10, 0.05 units take off 6 and leave 4. A step
    // that is not a number leaves the position at 200.
    const Row rows[] = {
        { 0, 0.0f, -1.0f, 2000, 1466, 120 },     // wheel down shows modules further right
        { 500, 0.0f, -10.0f, 2000, 1466, 534 },  // held at the right end
        { 100, 0.0f, 1.0f, 2000, 1466, 0 },      // held at the left end
        { 10, 0.05f, 0.0f, 2000, 1466, 4 },      // fractions truncate toward zero
        { 0, 0.0f, -1.0f, 1000, 1466, 0 },       // a canvas no wider than the view does not scroll
        { 200, std::numeric_limits<float>::quiet_NaN(), 0.0f, 2000, 1466, 200 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (TyvUI::FXRackViewComponent::wheelScrollX (r.current, r.dx, r.dy, r.canvas, r.view), r.expected)
            << r.current << " " << r.dx << " " << r.dy;

    for (int n = 0; n < 6; ++n)
        setParameter ("FX_SLOT_" + juce::String (n) + "_TYPE", 8.0f); // six wide modules: wider than the page
    auto& p = open();
    // Were the canvas no wider than the view, the end would be 0 and the checks below could pass
    // without any scrolling.
    ASSERT_GT (p.canvas->getWidth(), p.viewport.getWidth());
    p.mouseWheelMove (tyvtest::mouseAt (p, { 700.0f, 10.0f }, {}), tyvtest::wheel (0.0f, -100.0f));
    const int end = juce::jmax (0, p.canvas->getWidth() - p.viewport.getWidth());
    EXPECT_EQ (p.viewport.getViewPositionX(), end);
    EXPECT_EQ (p.savedScrollX, end);
}
