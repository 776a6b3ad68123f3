/*
 * Drives the rack canvas through mouse events, menu results, direct parameter writes, undo and a
 * factory chain, then reads back parameters, slot order, child components and pixels. Two
 * numberings meet here: components and parameter names go by slot index, while getSlotBounds()
 * goes by display position, and the rack's order maps position to slot. The canvas's own setters
 * show their effect at once. A type written straight to a parameter needs refreshSlots() or a run
 * of the message loop before the canvas shows it. The last tests read the menus and need no
 * canvas.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "presets/FactoryFxChains.h"
#include "support/AllocationCounter.h"
#include "support/MessageQueue.h"
#include "support/ProcessorFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/fxrack/ModularRackCanvas.h"
#include "ui/fxrack/ModuleDescriptors.h"
#include "ui/fxrack/ModuleMenus.h"

#include <thread>

namespace
{
using TyvUI::ModularRackCanvas;

constexpr int canvasWidth = 1466, canvasHeight = 404;

// A canvas on a processor that starts from the neutral sound: six empty,
// switched-off slots in the order 0..5.
class RackCanvas : public tyvtest::ProcessorFixture
{
protected:
    // The base class comes first because the processor is used on the next line. The preset is
    // loaded before the canvas is built, so the canvas starts out from those values.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        tyvtest::startFromDefaultPreset (*processor);
        canvas = std::make_unique<ModularRackCanvas> (*processor, processor->parameters, scope.lookAndFeel);
        canvas->setSize (canvasWidth, canvasHeight);
    }

    void TearDown() override
    {
        // The canvas was built on the processor and its parameters, so it has to go before the
        // base class cleans up.
        canvas.reset();
        ProcessorFixture::TearDown();
    }

    // Gives the value in the parameter's own units, so type 3 reads 3.0, unlike getValue(), which
    // is normalised to 0..1.
    float value (int slot, const char* name)
    {
        return tyvtest::engineValue (*processor, tyvtest::fxSlotId (slot, name));
    }

    void setSlot (int slot, const char* name, float v) { setParameter (tyvtest::fxSlotId (slot, name), v); }

    // Entry p is the slot shown at position p. A failed ASSERT returns from this helper only, so
    // the calling test would still run on.
    void setOrder (std::array<int, 6> order) { ASSERT_TRUE (processor->fxRack.setSlotOrder (order.data())); }

    std::array<int, 6> order() const
    {
        std::array<int, 6> o {};
        std::copy (std::begin (processor->fxRack.order), std::end (processor->fxRack.order), o.begin());
        return o;
    }

    // Runs the message loop until the canvas shows `type` in `slot`, for at most a few seconds.
    bool waitForType (int slot, int type)
    {
        // 600 turns of 5 ms give at least three seconds, and the loop ends as soon as the type
        // appears. The return line looks once more, so a change made in the last turn still
        // counts.
        for (int i = 0; i < 600 && canvas->slotTypes[(size_t) slot] != type; ++i)
        {
            tyvtest::drainMessages();
            juce::Thread::sleep (5);
        }
        return canvas->slotTypes[(size_t) slot] == type;
    }

    // These three call the handlers directly, not through the message queue, so their effect can
    // be checked on the next line.
    void press (float x, float y) { canvas->mouseDown (tyvtest::mouseAt (*canvas, { x, y })); }
    void dragTo (float x, float y) { canvas->mouseDrag (tyvtest::mouseAt (*canvas, { x, y })); }
    void release (float x, float y) { canvas->mouseUp (tyvtest::mouseAt (*canvas, { x, y })); }

    // Declared before canvas because the canvas uses its look and feel: members are destroyed in
    // reverse order, so this one outlives it.
    tyvtest::LookAndFeelScope scope;
    std::unique_ptr<ModularRackCanvas> canvas;
};

//==============================================================================
TEST_F (RackCanvas, AllEmptyShowsSixAddButtonsAndNothingElse)
{
    // The natural total counts module widths only; margins and gaps are not part of it.
    EXPECT_FLOAT_EQ (canvas->naturalTotalWidth(), 6 * 175.0f);
    for (int n = 0; n < 6; ++n)
    {
        EXPECT_TRUE (canvas->addButtons[(size_t) n].isVisible()) << n;
        EXPECT_FALSE (canvas->powerSwitches[(size_t) n].isVisible()) << n;
        EXPECT_FALSE (canvas->routingSwitches[(size_t) n].isVisible()) << n;
        EXPECT_FALSE (canvas->optionsButtons[(size_t) n].isVisible()) << n;
        for (auto& knob : canvas->knobs[(size_t) n])
            EXPECT_FALSE (knob.isVisible()) << n;
    }
    for (auto& b : canvas->modeButtons)
        EXPECT_FALSE (b->isVisible());
}

TEST_F (RackCanvas, LaysOutEachSlotAtItsDisplayPosition)
{
    setSlot (4, "TYPE", 0.0f); // CHOW TAPE, 220 wide
    // The type was written to the parameter, and this brings it into the canvas without running
    // the message loop.
    canvas->refreshSlots();
    setOrder ({ 4, 0, 1, 2, 3, 5 });
    // The order was set on the processor's rack; this places the components by it before their
    // bounds are read.
    canvas->resized();

    // Natural total 220 + 5 x 175 = 1095 < 1466 - 52: stretched.
    const auto first = canvas->getSlotBounds (0, canvasWidth, canvasHeight);
    EXPECT_EQ (first.getX(), 16.0f);
    // The 52 pixels are two margins of 16 and five gaps of 4. Here 220 / 1095 * 1414 is 284.09,
    // floored to 284.
    EXPECT_EQ (first.getWidth(), std::floor (220.0f / 1095.0f * 1414.0f));
    const auto wd = first.getWidth();
    // With a width of 284 this knob starts at 16 + 120 = 136. The cast covers the whole sum, so
    // fractions are cut last: the knob at 28% comes to 77.52 and sits at 77.
    EXPECT_EQ (canvas->knobs[4][0].getBounds(), juce::Rectangle<int> ((int) (16 + (wd - 44) / 2), 119, 44, 44));
    EXPECT_EQ (canvas->knobs[4][3].getBounds(), juce::Rectangle<int> ((int) (16 + 0.28f * wd - 18), 299, 36, 36));
    EXPECT_EQ (canvas->powerSwitches[4].getBounds(), juce::Rectangle<int> ((int) (16 + wd - 82), 25, 54, 22));
    EXPECT_EQ (canvas->routingSwitches[4].getBounds(), juce::Rectangle<int> ((int) (16 + (wd - 74) / 2), canvasHeight - 44, 74, 20));

    const auto second = canvas->getSlotBounds (1, canvasWidth, canvasHeight);
    // Slot 0 stands at position 1 in this order, so its button is compared with the second
    // rectangle.
    EXPECT_EQ (canvas->addButtons[0].getBounds(), juce::Rectangle<int> ((int) (second.getX() + (second.getWidth() - 138) / 2), 174, 138, 44));

    const auto last = canvas->getSlotBounds (5, canvasWidth, canvasHeight);
    // The last module takes up what the floors cut off: it starts at 1220 and is 230 wide, where
    // its own share would be 225.
    EXPECT_EQ (last.getRight(), (float) canvasWidth - 16.0f);

    EXPECT_EQ (canvas->knobs[4][0].getComponentID(), "chow");
    EXPECT_EQ (canvas->knobs[4][0].getTooltip(), "CHOW TAPE DRIVE");
    // Knob index 4 is P5: the P numbers count from one, the slot number from zero.
    EXPECT_EQ (canvas->knobs[4][4].getProperties()["paramID"].toString(), "FX_SLOT_4_P5");
}

//==============================================================================
TEST_F (RackCanvas, ChoosingAModuleSwitchesTheSlotOnAndKeepsItsKnobs)
{
    setSlot (2, "ON", 0.0f);
    setSlot (2, "P3", 7.25f);

    // Menu IDs are the type plus one, because a popup menu returns 0 when it is dismissed.
    canvas->handleModuleSelectorResult (2, 3 + 1); // ANALOG PHASER
    EXPECT_EQ (value (2, "TYPE"), 3.0f);
    EXPECT_EQ (value (2, "ON"), 1.0f);
    EXPECT_FLOAT_EQ (value (2, "P3"), 7.25f);
    EXPECT_EQ (canvas->slotTypes[2], 3) << "shown at once";
    EXPECT_TRUE (canvas->knobs[2][0].isVisible());
    EXPECT_FALSE (canvas->addButtons[2].isVisible());

    // Type 16 is the empty slot. Removing a module also switches the slot off but leaves its knob
    // values alone.
    canvas->handleModuleMenuResult (2, TyvUI::ModuleMenus::removeItemId);
    EXPECT_EQ (value (2, "TYPE"), 16.0f);
    EXPECT_EQ (value (2, "ON"), 0.0f);
    EXPECT_FLOAT_EQ (value (2, "P3"), 7.25f);
    EXPECT_TRUE (canvas->addButtons[2].isVisible());
}

TEST_F (RackCanvas, ReplacingAModuleIsOneUndoStep)
{
    // Each call writes both type and switch and has to form an undo step of its own. If the two
    // calls shared a step, the first undo would go straight to the empty slot instead of to type
    // 8.
    canvas->setSlotModuleType (1, 8);
    canvas->setSlotModuleType (1, 0);
    ASSERT_TRUE (processor->undoManager.canUndo());

    processor->undoManager.undo();
    EXPECT_EQ (value (1, "TYPE"), 8.0f);
    EXPECT_EQ (value (1, "ON"), 1.0f);

    processor->undoManager.undo();
    EXPECT_EQ (value (1, "TYPE"), 16.0f);
    EXPECT_EQ (value (1, "ON"), 0.0f) << "type and switch come back together";
}

TEST_F (RackCanvas, MenuResultsThatAskForNothingChangeNothing)
{
    canvas->setSlotModuleType (0, 6);
    // All values are compared afterwards, so a stray write to another slot would show too.
    const auto before = tyvtest::parameterValues (*processor);
    // Module IDs end at 45, remove is 1000 and routing is 2000; the values here are a dismissed
    // menu, a negative result and the near neighbours of those IDs.
    for (int result : { 0, -1, 46, 999, 1001, 1999, 2001 })
    {
        canvas->handleModuleMenuResult (0, result);
        canvas->handleModuleSelectorResult (0, result);
    }
    // Here the results ask for something real but the slots lie outside 0..5.
    canvas->handleModuleMenuResult (7, 5);
    canvas->handleModuleMenuResult (-1, TyvUI::ModuleMenus::routingItemId);
    EXPECT_EQ (tyvtest::parameterValues (*processor), before);
}

TEST_F (RackCanvas, RoutingItemFlipsTheSlotAndHalfwayCountsAsSeries)
{
    canvas->setSlotModuleType (3, 10);
    auto* parallel = processor->parameters.getParameter ("FX_SLOT_3_PARALLEL");
    // If halfway counted as parallel, the first flip would give 0 and not 1.
    parallel->setValueNotifyingHost (0.5f);

    canvas->handleModuleMenuResult (3, TyvUI::ModuleMenus::routingItemId);
    EXPECT_EQ (parallel->getValue(), 1.0f);
    canvas->handleModuleMenuResult (3, TyvUI::ModuleMenus::routingItemId);
    EXPECT_EQ (parallel->getValue(), 0.0f);
}

//==============================================================================
TEST_F (RackCanvas, TypeChangedOnAnotherThreadShowsAfterTheMessageLoopAndAllocatesNothingThere)
{
    auto* type = processor->parameters.getParameter ("FX_SLOT_3_TYPE");
    // Converted beforehand so that the counted stretch holds only the notification.
    const float normalised = type->convertTo0to1 (28.0f);
    // Whatever the parameter itself allocates the first time is not the canvas's.
    type->setValueNotifyingHost (type->convertTo0to1 (16.0f));

    // Starts at a value that fails the check, so a count that was never stored cannot pass as
    // zero.
    size_t allocations = 1000;
    std::thread host ([&] {
        // Made inside the thread, so what starting the thread allocates is not counted.
        tyvtest::AllocationCounter counter;
        type->setValueNotifyingHost (normalised);
        allocations = counter.count();
    });
    // Joining makes the count safe to read. No messages have been run since the change, so the
    // canvas still has to show 16 below.
    host.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (canvas->slotTypes[3], 16) << "nothing is touched on the changing thread";
    ASSERT_TRUE (waitForType (3, 28));
    EXPECT_TRUE (canvas->knobs[3][0].isVisible());
    EXPECT_EQ (canvas->knobs[3][0].getComponentID(), "ah_galaxy");
}

TEST_F (RackCanvas, TypeChangeAfterTheCanvasIsGoneIsHarmless)
{
    // The write would call a listener the canvas left registered, and the drain would run an
    // update it left queued. Either would reach a destroyed object, so its destructor has to undo
    // both.
    canvas.reset();
    setSlot (0, "TYPE", 5.0f);
    tyvtest::drainMessages();
    EXPECT_EQ (value (0, "TYPE"), 5.0f);
}

//==============================================================================
TEST_F (RackCanvas, DragStartsOnlyInTheHeaderStripOfAModule)
{
    const float inFirst = 100.0f;
    // The strip runs from 14 to 56 with both ends included, which is 2 to 44 pixels below the
    // slot's top. The slots are empty here, and an empty one can be dragged as well.
    for (float y : { 13.0f, 57.0f })
    {
        press (inFirst, y);
        EXPECT_FALSE (canvas->dragging) << y;
    }
    for (float y : { 14.0f, 56.0f })
    {
        press (inFirst, y);
        EXPECT_TRUE (canvas->dragging) << y;
        EXPECT_EQ (canvas->dragSource, 0);
        // Ends the drag so that the next round does not find the flag already set.
        release (inFirst, y);
    }
    press (10.0f, 30.0f);
    EXPECT_FALSE (canvas->dragging) << "the margin left of the first module";
}

TEST_F (RackCanvas, DraggingTheFirstModuleToTheEndMovesItThere)
{
    canvas->setSlotModuleType (0, 0);
    const auto last = canvas->getSlotBounds (5, canvasWidth, canvasHeight);

    press (60.0f, 30.0f);
    // Only the press is bound to the header strip; the drop target is found at y 200 as well.
    dragTo (last.getCentreX(), 200.0f);
    EXPECT_EQ (canvas->dropTarget, 5);
    release (last.getCentreX(), 200.0f);

    EXPECT_EQ (order(), (std::array<int, 6> { 1, 2, 3, 4, 5, 0 }));
    EXPECT_FALSE (canvas->dragging);
    EXPECT_EQ (canvas->dragSource, -1);
    EXPECT_EQ (canvas->dropTarget, -1);
    // Laid out again: the tape module now stands at the right.
    EXPECT_GT (canvas->knobs[0][0].getX(), (int) last.getX());
}

TEST_F (RackCanvas, DropOutsideEveryModuleOrOnItselfChangesNothing)
{
    setOrder ({ 2, 0, 1, 3, 4, 5 });
    press (60.0f, 30.0f);
    // The last module ends at 1450 and its gap at 1454, so x 1462 hits nothing.
    dragTo ((float) canvasWidth - 4.0f, 30.0f);
    EXPECT_EQ (canvas->dropTarget, -1);
    release ((float) canvasWidth - 4.0f, 30.0f);
    // Press and release without a drag in between, both over the first module.
    press (60.0f, 30.0f);
    release (62.0f, 30.0f);
    EXPECT_EQ (order(), (std::array<int, 6> { 2, 0, 1, 3, 4, 5 }));
}

//==============================================================================
TEST_F (RackCanvas, DimensionModeWritesTheLowestSlotIndexWhileButtonsSitOnTheLastShown)
{
    // Position p shows slot 5 - p, so the lowest index and the leftmost module are not the same
    // one.
    setOrder ({ 5, 4, 3, 2, 1, 0 });
    canvas->setSlotModuleType (4, 5);
    canvas->setSlotModuleType (1, 5);
    // Marks the other module's knobs with a value no mode is expected to write, so a write to the
    // wrong slot would be seen.
    for (int k = 1; k <= 5; ++k)
        setSlot (4, ("P" + std::to_string (k)).c_str(), 1.0f);
    canvas->resized();

    // Slot 1 stands at display position 4, after slot 4 at position 1.
    const auto slot1 = canvas->getSlotBounds (4, canvasWidth, canvasHeight);
    ASSERT_TRUE (canvas->modeButtons[0]->isVisible());
    // One row of buttons, 119 wide, serves both modules and is centred on the one furthest right.
    EXPECT_EQ (canvas->modeButtons[0]->getX(), (int) (slot1.getX() + (slot1.getWidth() - 119) / 2));

    // Modes count from zero, so this is the third button.
    canvas->setDimensionMode (2);
    const float expected[5] = { 5.5f, 6.8f, 6.5f, 9.0f, 8.5f };
    for (int k = 1; k <= 5; ++k)
    {
        const auto knob = "P" + std::to_string (k);
        EXPECT_NEAR (value (1, knob.c_str()), expected[k - 1], 1.0e-4f) << knob;
        EXPECT_EQ (value (4, knob.c_str()), 1.0f) << knob;
    }
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (canvas->modeButtons[(size_t) j]->getToggleState(), j == 2) << j;

    // One undo step brings all five back.
    processor->undoManager.undo();
    // P2 stood at 6.8 and P5 at 8.5 after the mode change; both return to the 5.0 they had before
    // it.
    EXPECT_NEAR (value (1, "P2"), 5.0f, 1.0e-4f);
    EXPECT_NEAR (value (1, "P5"), 5.0f, 1.0e-4f);

    // A mode past the end is held to the last one, 3, and its knob values are still written.
    canvas->setDimensionMode (9);
    EXPECT_EQ (canvas->dimensionMode, 3);
    EXPECT_NEAR (value (1, "P5"), 10.0f, 1.0e-4f);
}

TEST_F (RackCanvas, NewCanvasStartsAtModeTwoWithoutWritingKnobs)
{
    // The module is put in place while no canvas exists, so the new one has to find it on
    // construction. P1 gets 9.0 so that a preset written over it would show.
    canvas.reset();
    setSlot (0, "TYPE", 5.0f);
    setSlot (0, "P1", 9.0f);
    canvas = std::make_unique<ModularRackCanvas> (*processor, processor->parameters, scope.lookAndFeel);

    // Index 1 is the second mode.
    EXPECT_EQ (canvas->dimensionMode, 1);
    EXPECT_TRUE (canvas->modeButtons[1]->getToggleState());
    EXPECT_TRUE (canvas->modeButtons[1]->isVisible());
    EXPECT_FLOAT_EQ (value (0, "P1"), 9.0f);
    // A write might have been queued rather than made in the constructor, so the knob is checked
    // again after the queue has run.
    tyvtest::drainMessages();
    EXPECT_FLOAT_EQ (value (0, "P1"), 9.0f);
}

//==============================================================================
TEST_F (RackCanvas, FactoryBypassChainShowsAtOnceAndKeepsRackSwitchAndOrder)
{
    canvas->setSlotModuleType (0, 0);
    canvas->setSlotModuleType (3, 8);
    // Output volume and soft clip start away from what the chain sets, 3 against 7 and off against
    // on, so the checks prove they were written. The rack switch and the order have to stay as
    // they are.
    setParameter ("FX_RACK_ON", 1.0f);
    setParameter ("FX_RACK_SOFTCLIP", 0.0f);
    setParameter ("FX_RACK_OUT_VOL", 3.0f);
    setOrder ({ 3, 1, 4, 0, 2, 5 });

    // The chain is given the canvas as well as the parameters, so the new types show below without
    // a run of the message loop.
    TyvUI::applyFxChain (processor->parameters, *canvas, factoryFxChains()[38]);

    for (int n = 0; n < 6; ++n)
    {
        EXPECT_EQ (value (n, "TYPE"), 16.0f) << n;
        EXPECT_EQ (value (n, "ON"), 0.0f) << n;
        EXPECT_EQ (canvas->slotTypes[(size_t) n], 16) << n;
        EXPECT_TRUE (canvas->addButtons[(size_t) n].isVisible()) << n;
    }
    EXPECT_NEAR (tyvtest::engineValue (*processor, "FX_RACK_OUT_VOL"), 7.0f, 1.0e-4f);
    EXPECT_EQ (tyvtest::engineValue (*processor, "FX_RACK_SOFTCLIP"), 1.0f);
    EXPECT_EQ (tyvtest::engineValue (*processor, "FX_RACK_ON"), 1.0f);
    EXPECT_EQ (order(), (std::array<int, 6> { 3, 1, 4, 0, 2, 5 }));
}

TEST_F (RackCanvas, PaintsTheDropMarkerWhereTheModuleWillGo)
{
    int painted = 0;
    // Replaces the real faces with a counter. The painter is asked once for each slot, empty ones
    // included, hence 6.
    canvas->faceplatePainter = [&painted] (juce::Graphics&, int, int, juce::Rectangle<float>, bool) { ++painted; };
    press (60.0f, 30.0f);
    const auto target = canvas->getSlotBounds (3, canvasWidth, canvasHeight);
    dragTo (target.getCentreX(), 30.0f);

    // Rendered before the release, while the drag and its target are still set.
    const auto image = tyvtest::render (*canvas);
    tyvtest::saveArtefact (image, "rack-canvas-drag");
    EXPECT_EQ (painted, 6);
    // Half a pixel left of the target's edge lies in the gap between two modules, where no face
    // covers the marker.
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, target.getX() - 0.5f, 200.0f), juce::Colour (0xFF00E676u)));
    release (target.getCentreX(), 30.0f);
}

TEST_F (RackCanvas, PaintsRailsScrewsAndDimsABypassedModule)
{
    canvas->setSlotModuleType (0, 8); // PLATEAU: gold screws
    canvas->setSlotModuleType (1, 0);
    canvas->setSlotModuleType (2, 5);
    setSlot (1, "ON", 0.0f);
    setSlot (2, "PARALLEL", 1.0f);
    juce::Colour faceAt[3];
    // A flat grey face makes the sampled colour predictable whatever the module.
    canvas->faceplatePainter = [] (juce::Graphics& g, int, int, juce::Rectangle<float> r, bool) {
        g.setColour (juce::Colour (0xFF808080u));
        g.fillRect (r);
    };

    const auto image = tyvtest::render (*canvas);
    tyvtest::saveArtefact (image, "rack-canvas");
    // The order is still 0..5, so position and slot agree here. The sample lies below the header
    // and away from the corner screws.
    for (int p = 0; p < 3; ++p)
        faceAt[p] = tyvtest::pixel (image, canvas->getSlotBounds (p, canvasWidth, canvasHeight).getX() + 40.0f, 70.0f);

    EXPECT_TRUE (tyvtest::colourNear (faceAt[0], juce::Colour (0xFF808080u)));
    // Dimming mixes in 24% black: 128 * 0.76 is about 97 in each channel.
    EXPECT_TRUE (tyvtest::colourNear (faceAt[1], juce::Colour (0xFF808080u).interpolatedWith (juce::Colours::black, 0.24f), 4))
        << "a bypassed module is dimmed";
    const auto plateau = canvas->getSlotBounds (0, canvasWidth, canvasHeight);
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, plateau.getX() + 9.0f, plateau.getY() + 5.0f), juce::Colour (0xFFD4AF37u), 20));
    const auto tape = canvas->getSlotBounds (1, canvasWidth, canvasHeight);
    // The wide tolerance makes this check stricter, since any colour within 40 of gold fails it.
    EXPECT_FALSE (tyvtest::colourNear (tyvtest::pixel (image, tape.getX() + 9.0f, tape.getY() + 5.0f), juce::Colour (0xFFD4AF37u), 40));
    // Rails: top and bottom 14 pixels, a mounting hole every 18 pixels.
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 8.5f, 7.5f), juce::Colour (0xFF0A0B0Du), 16));
    // x 17.5 lies midway between the holes at 8.5 and 26.5, so the bare rail shows. y 4.5 is about
    // 0.3 of the way down its 14 pixels, hence the mix.
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 17.5f, 4.5f), juce::Colour (0xFF2B2F38u).interpolatedWith (juce::Colour (0xFF17191Eu), 0.3f), 16));
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 26.5f, (float) canvasHeight - 6.5f), juce::Colour (0xFF0A0B0Du), 16));
}

//==============================================================================
// Every module is offered exactly once in each menu, under its own type's ID.
std::map<int, juce::String> itemsOf (const juce::PopupMenu& menu)
{
    std::map<int, juce::String> items;
    // The true makes the iterator enter submenus, where modules may be listed by group.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Headers and separators have ID 0, and an entry that opens a submenu is no choice of its
        // own. Two items with the same ID would fall together in the map and make its size too
        // small.
        if (item.itemID != 0 && item.subMenu == nullptr)
            items[item.itemID] = item.text;
    }
    return items;
}

TEST (ModuleMenus, SelectorHeaderCountsTheModulesItLists)
{
    const auto menu = TyvUI::ModuleMenus::buildSelectorMenu (nullptr);
    const auto items = itemsOf (menu);
    EXPECT_EQ (items.size(), 44u);
    EXPECT_EQ (items.count (16 + 1), 0u) << "the empty slot is no module";
    EXPECT_EQ (items.at (5 + 1), "Dimension D (Roland Chorus)");
    EXPECT_EQ (TyvUI::ModuleMenus::selectorHeader(), "CHOOSE EURORACK MODULE (44 MODULES)");

    // Without recursion the first step gives the menu's own top entry. next() has to be called
    // before getItem() is valid.
    juce::PopupMenu::MenuItemIterator it (menu, false);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);
    EXPECT_EQ (it.getItem().text, TyvUI::ModuleMenus::selectorHeader());
}

TEST (ModuleMenus, OptionsMenuOffersEveryModuleRoutingAndRemove)
{
    const auto series = itemsOf (TyvUI::ModuleMenus::buildOptionsMenu (false, nullptr));
    // 44 modules plus routing and remove.
    EXPECT_EQ (series.size(), 46u);
    // The item names the mode it leads to, not the current one: a slot in series offers parallel,
    // and the other way round below.
    EXPECT_EQ (series.at (2000), "Switch to Parallel Bus Mode (Split Send)");
    EXPECT_EQ (series.at (1000), "Remove / Clear Slot");
    EXPECT_EQ (series.at (44 + 1), "Airwindows ButterComp");
    EXPECT_EQ (itemsOf (TyvUI::ModuleMenus::buildOptionsMenu (true, nullptr)).at (2000), "Switch to Series Mode (Cascade)");

    std::set<int> types;
    // insert() reports false for a value already in the set, so a type listed twice is named at
    // once.
    for (const auto& item : TyvUI::ModuleMenus::items)
        EXPECT_TRUE (types.insert (item.type).second) << item.type;
    EXPECT_EQ (types.size(), 44u);
}
} // namespace
