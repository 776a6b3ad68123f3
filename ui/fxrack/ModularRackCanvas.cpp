/*
 * Runs the FX rack's controls: it keeps a cached module type for each slot, shows or hides the
 * matching widgets, lays them out and turns clicks, menu choices and drags into parameter or order
 * changes. A type change from elsewhere sets an atomic flag, which the timer picks up to call
 * refreshSlots, then resized, then repaint. Edits made here take the same three steps directly,
 * because layout and painting read the cached types. Widgets and parameters are indexed by slot,
 * while bounds and drags use display positions, and currentOrder translates between the two.
 */
#include "ui/fxrack/ModularRackCanvas.h"

#include "engine/TyvAudioProcessor.h"
#include "presets/FxChainParameters.h"
#include "ui/fxrack/ModuleDescriptors.h"
#include "ui/fxrack/ModuleMenus.h"

#include <cmath>

namespace TyvUI
{
namespace
{
using FxChainParameters::slotParameterId;

// These names follow knob order, so entry k belongs to knob k; the attachments and
// setDimensionMode both depend on that pairing.
constexpr const char* knobParameterNames[5] = { "P1", "P2", "P3", "P4", "P5" };
constexpr int dimensionType = 5;

// Knob settings of the four chorus-dimension modes.
constexpr float dimensionModeKnobs[4][5] = {
    { 2.0f, 2.5f, 3.0f, 6.0f, 5.0f },
    { 3.5f, 4.5f, 5.0f, 8.0f, 7.0f },
    { 5.5f, 6.8f, 6.5f, 9.0f, 8.5f },
    { 7.5f, 9.0f, 8.0f, 10.0f, 10.0f },
};

// How often the canvas looks for type changes made on other threads.
constexpr int typePollHz = 30;

// Turns a raw parameter value into a type that can index the descriptor table. Values are rounded,
// then limited: 16.4 gives 16 and 99 gives the last type.
int typeFromValue (float value) noexcept
{
    // NaN has no meaningful rounding and would slip past a range check, so it is caught first and
    // treated as an empty slot.
    if (std::isnan (value))
        return emptyModuleType;
    return juce::jlimit (0, numModuleTypes - 1, juce::roundToInt (value));
}

// A parameter change made by the user, told to the host and kept as one
// undo step; `params` may hold null entries (parameters the tree lacks).
template <typename Change>
void asOneGesture (std::initializer_list<juce::RangedAudioParameter*> params, Change&& change)
{
    // All gestures open before the first write and close after the last, so a change that touches
    // two parameters stays inside both.
    for (auto* p : params)
        if (p != nullptr)
            p->beginChangeGesture();
    change();
    for (auto* p : params)
        if (p != nullptr)
            p->endChangeGesture();
}
} // namespace

ModularRackCanvas::ModularRackCanvas (TyvAudioProcessor& p, juce::AudioProcessorValueTreeState& tree,
                                      juce::LookAndFeel& fxLook)
    : processor (p), parameters (tree), fxLookAndFeel (fxLook)
{
    // Controls are built for each slot whatever its type; refreshSlots later only switches their
    // visibility, so a type change creates and destroys nothing.
    for (int n = 0; n < numSlots; ++n)
    {
        addAndMakeVisible (powerSwitches[(size_t) n]);
        addAndMakeVisible (routingSwitches[(size_t) n]);
        optionsButtons[(size_t) n].onClick = [this, n] { showModuleMenu (n); };
        addAndMakeVisible (optionsButtons[(size_t) n]);
        addButtons[(size_t) n].onClick = [this, n] { showModuleSelectorMenu (n); };
        addChildComponent (addButtons[(size_t) n]);

        for (auto& knob : knobs[(size_t) n])
        {
            knob.setLookAndFeel (&fxLookAndFeel);
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            // This range and value remain only on a knob whose parameter is missing, since the
            // attachment replaces both with the parameter's own.
            knob.setRange (0.0, 10.0, 0.05);
            // The attachment below sets the parameter's value; nothing to tell anyone yet.
            knob.setValue (5.0, juce::dontSendNotification);
            knob.setMouseCursor (juce::MouseCursor::PointingHandCursor);
            knob.addListener (this);
            addAndMakeVisible (knob);
        }

        // A parameter missing from the tree simply leaves its switch unattached. The attachment
        // holds references to both the parameter and the switch, so it must not outlive either.
        if (auto* on = slotParameter (n, "ON"))
            buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*on, powerSwitches[(size_t) n]));
        if (auto* parallel = slotParameter (n, "PARALLEL"))
            buttonAttachments.push_back (
                std::make_unique<juce::ButtonParameterAttachment> (*parallel, routingSwitches[(size_t) n]));

        for (int k = 0; k < numKnobs; ++k)
        {
            auto& knob = knobs[(size_t) n][(size_t) k];
            const auto id = slotParameterId (n, knobParameterNames[k]);
            knob.getProperties().set ("paramID", id);
            if (auto* param = parameters.getParameter (id))
                sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*param, knob));
        }

        // Only TYPE needs a listener here: the switches and knobs follow their parameters through
        // the attachments.
        parameters.addParameterListener (slotParameterId (n, "TYPE"), this);
    }

    // The buttons start hidden, with the one for the current dimensionMode lit, and wait for
    // refreshSlots to find a dimension module.
    for (int j = 0; j < 4; ++j)
    {
        auto button = std::make_unique<DimensionModeButton> (juce::String (j + 1));
        button->setToggleState (j == dimensionMode, juce::dontSendNotification);
        button->onClick = [this, j] { setDimensionMode (j); };
        addChildComponent (*button);
        modeButtons.push_back (std::move (button));
    }

    // The first read fills slotTypes before the timer starts. It may count as a change, but
    // onSlotTypesChanged cannot be set yet, so the owner has to ask for the natural width itself.
    refreshSlots();
    startTimerHz (typePollHz);
}

ModularRackCanvas::~ModularRackCanvas()
{
    // Callbacks are cut off before anything is taken apart: first the timer, then open menus,
    // which use fxLookAndFeel and point at buttons of this canvas, then the parameter listeners.
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();
    for (int n = 0; n < numSlots; ++n)
        parameters.removeParameterListener (slotParameterId (n, "TYPE"), this);
    for (auto& slotKnobs : knobs)
        for (auto& knob : slotKnobs)
        {
            knob.removeListener (this);
            // The look-and-feel belongs to someone else and may be destroyed after this canvas, so
            // the knobs let go of it here.
            knob.setLookAndFeel (nullptr);
        }
    // Attachments go while the knobs and switches they refer to still exist, because their
    // destructors unregister from those widgets.
    sliderAttachments.clear();
    buttonAttachments.clear();
    modeButtons.clear();
}

//==============================================================================
juce::RangedAudioParameter* ModularRackCanvas::slotParameter (int slot, const char* name) const
{
    return parameters.getParameter (slotParameterId (slot, name));
}

// Copies the rack's order with each entry limited to a valid index, so callers can use it on the
// slot arrays unchecked. An entry of 7 becomes 5; duplicates are left as they are.
RackGeometry::Order ModularRackCanvas::currentOrder() const
{
    RackGeometry::Order order {};
    for (int p = 0; p < numSlots; ++p)
        order[(size_t) p] = juce::jlimit (0, numSlots - 1, processor.fxRack.order[p]);
    return order;
}

// Looks up widths in display order: position, then slot index, then type, then descriptor. If
// position 0 shows slot 2 and that slot holds type 8, widths[0] is 265.
RackGeometry::Widths ModularRackCanvas::naturalWidths() const
{
    const auto order = currentOrder();
    RackGeometry::Widths widths {};
    for (int p = 0; p < numSlots; ++p)
        widths[(size_t) p] = moduleDescriptorFor (slotTypes[(size_t) order[(size_t) p]]).width;
    return widths;
}

float ModularRackCanvas::naturalTotalWidth() const
{
    float total = 0.0f;
    for (float w : naturalWidths())
        total += w;
    return total;
}

juce::Rectangle<float> ModularRackCanvas::getSlotBounds (int position, int width, int height) const
{
    return RackGeometry::slotBounds (naturalWidths(), (float) width, (float) height, position);
}

// Uses the canvas's current width, so it agrees with getSlotBounds when that is given the same
// width. The mouse handlers take a negative result to mean no slot.
int ModularRackCanvas::getSlotPositionAt (float x) const
{
    return RackGeometry::positionAt (naturalWidths(), (float) getWidth(), x);
}

//==============================================================================
void ModularRackCanvas::parameterChanged (const juce::String&, float)
{
    // May run on the audio thread: nothing here allocates, locks or posts.
    typesStale.store (true, std::memory_order_release);
}

void ModularRackCanvas::timerCallback()
{
    // The acquire load pairs with the release store in parameterChanged. With the flag down, a
    // tick costs one atomic read.
    if (typesStale.load (std::memory_order_acquire))
    {
        refreshSlots();
        resized();
        repaint();
    }
}

// Updates the cached types and the widgets' state but moves and paints nothing, so callers follow
// it with resized and repaint.
void ModularRackCanvas::refreshSlots()
{
    // Changes after this point are seen again at the next tick.
    typesStale.store (false, std::memory_order_release);

    bool changed = false;
    bool anyDimension = false;
    for (int n = 0; n < numSlots; ++n)
    {
        // If the parameter is missing, the slot keeps its cached type.
        if (const auto* raw = parameters.getRawParameterValue (slotParameterId (n, "TYPE")))
        {
            const int t = typeFromValue (raw->load());
            // The comparison must come before the assignment, or no change would ever be noticed.
            changed = changed || t != slotTypes[(size_t) n];
            slotTypes[(size_t) n] = t;
        }

        const int t = slotTypes[(size_t) n];
        const bool filled = t != emptyModuleType;
        anyDimension = anyDimension || t == dimensionType;

        powerSwitches[(size_t) n].setVisible (filled);
        routingSwitches[(size_t) n].setVisible (filled);
        optionsButtons[(size_t) n].setVisible (filled);
        addButtons[(size_t) n].setVisible (! filled);

        const auto& descriptor = moduleDescriptorFor (t);
        for (int k = 0; k < numKnobs; ++k)
        {
            auto& knob = knobs[(size_t) n][(size_t) k];
            knob.setVisible (filled);
            if (filled)
            {
                // The component ID selects the knob's drawing style. The tooltip joins title and
                // label, as in "CHOW TAPE DRIVE". Hidden knobs keep their old texts until the slot
                // is filled again.
                knob.setComponentID (descriptor.knobStyle);
                knob.setTooltip (juce::String (descriptor.title) + " " + descriptor.knobLabels[k]);
            }
        }
    }

    for (auto& button : modeButtons)
        button->setVisible (anyDimension);

    // Told last, when types and visibility already agree, so the callback can safely ask for the
    // new widths.
    if (changed && onSlotTypesChanged)
        onSlotTypesChanged();
}

// An invalid slot is ignored, while an invalid type is limited to the table. Type 5 writes ON as 1
// and the empty type writes it as 0.
void ModularRackCanvas::setSlotModuleType (int slot, int type)
{
    if (slot < 0 || slot >= numSlots)
        return;
    type = juce::jlimit (0, numModuleTypes - 1, type);

    auto* typeParam = slotParameter (slot, "TYPE");
    auto* onParam = slotParameter (slot, "ON");
    asOneGesture ({ typeParam, onParam }, [&] {
        FxChainParameters::writeSlotType (parameters, slot, type);
        FxChainParameters::writeValue (parameters, slotParameterId (slot, "ON"), type == emptyModuleType ? 0.0f : 1.0f);
    });

    // The new module appears at once instead of at the next timer tick.
    refreshSlots();
    resized();
    repaint();
}

void ModularRackCanvas::flipRouting (int slot)
{
    auto* parallel = slotParameter (slot, "PARALLEL");
    if (parallel == nullptr)
        return;
    // Works on the normalised value: above 0.5 becomes 0, anything else becomes 1. The routing
    // switch then follows through its attachment.
    asOneGesture ({ parallel }, [&] { parallel->setValueNotifyingHost (parallel->getValue() > 0.5f ? 0.0f : 1.0f); });
}

//==============================================================================
void ModularRackCanvas::showModuleMenu (int slot)
{
    if (slot < 0 || slot >= numSlots)
        return;
    const bool parallel = routingSwitches[(size_t) slot].getToggleState();
    // The menu returns immediately and its callback runs later, possibly after the canvas is
    // deleted, hence the SafePointer instead of a bare this.
    ModuleMenus::buildOptionsMenu (parallel, &fxLookAndFeel)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButtons[(size_t) slot]),
                        [safe = juce::Component::SafePointer<ModularRackCanvas> (this), slot] (int result) {
                            if (safe != nullptr)
                                safe->handleModuleMenuResult (slot, result);
                        });
}

void ModularRackCanvas::showModuleSelectorMenu (int slot)
{
    if (slot < 0 || slot >= numSlots)
        return;
    ModuleMenus::buildSelectorMenu (&fxLookAndFeel)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButtons[(size_t) slot]),
                        [safe = juce::Component::SafePointer<ModularRackCanvas> (this), slot] (int result) {
                            if (safe != nullptr)
                                safe->handleModuleSelectorResult (slot, result);
                        });
}

void ModularRackCanvas::handleModuleMenuResult (int slot, int result)
{
    const auto action = ModuleMenus::decodeOptions (result);
    // A chosen type takes precedence over a routing flip. The slot is checked here for the flip
    // because flipRouting does not check it, whereas setSlotModuleType does.
    if (action.moduleType)
        setSlotModuleType (slot, *action.moduleType);
    else if (action.flipRouting && slot >= 0 && slot < numSlots)
        flipRouting (slot);
}

void ModularRackCanvas::handleModuleSelectorResult (int slot, int result)
{
    if (const auto type = ModuleMenus::decodeSelector (result).moduleType)
        setSlotModuleType (slot, *type);
}

//==============================================================================
void ModularRackCanvas::setDimensionMode (int mode)
{
    // The mode is limited before it indexes dimensionModeKnobs, and it is stored and lit even when
    // no slot holds the module.
    dimensionMode = juce::jlimit (0, 3, mode);
    for (int j = 0; j < (int) modeButtons.size(); ++j)
        modeButtons[(size_t) j]->setToggleState (j == dimensionMode, juce::dontSendNotification);

    for (int n = 0; n < numSlots; ++n)
    {
        if (slotTypes[(size_t) n] != dimensionType)
            continue;

        // The five knob writes are one undo step.
        for (const char* name : knobParameterNames)
            processor.beginUserEdit (slotParameterId (n, name));
        // The notification has to be synchronous: the attachments then write the parameters before
        // endUserEdit closes the step. Mode 2 sets the knobs to 5.5, 6.8, 6.5, 9.0 and 8.5.
        for (int k = 0; k < numKnobs; ++k)
            knobs[(size_t) n][(size_t) k].setValue (dimensionModeKnobs[dimensionMode][k], juce::sendNotificationSync);
        for (const char* name : knobParameterNames)
            processor.endUserEdit (slotParameterId (n, name));
        break;
    }
    repaint();
}

void ModularRackCanvas::sliderValueChanged (juce::Slider*)
{
    repaint();
}

void ModularRackCanvas::visibilityChanged()
{
    // This closes every open JUCE popup menu, not just those opened from this canvas.
    if (! isVisible())
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
void ModularRackCanvas::layoutSlot (int position, int n, int type)
{
    const auto r = getSlotBounds (position, getWidth(), getHeight());
    const float x = r.getX(), wd = r.getWidth();
    const int h = getHeight();
    const auto at = [] (float v) { return (int) v; };

    if (type == emptyModuleType)
    {
        addButtons[(size_t) n].setBounds (at (x + (wd - 138.0f) / 2.0f), 174, 138, 44);
        return;
    }

    optionsButtons[(size_t) n].setBounds (at (x + wd - 24.0f), 27, 18, 18);
    powerSwitches[(size_t) n].setBounds (at (x + wd - 82.0f), 25, 54, 22);
    routingSwitches[(size_t) n].setBounds (at (x + (wd - 74.0f) / 2.0f), h - 44, 74, 20);

    auto& k = knobs[(size_t) n];
    // The two lower knob columns are centred at 28% and 72% of the width; 18 is half a knob. At x
    // = 0 and width 230 they start at 46 and 147 after truncation.
    const int leftX = at (x + 0.28f * wd - 18.0f), rightX = at (x + 0.72f * wd - 18.0f);
    k[0].setBounds (at (x + (wd - 44.0f) / 2.0f), 119, 44, 44);
    k[1].setBounds (leftX, 209, 36, 36);
    k[2].setBounds (rightX, 209, 36, 36);
    k[3].setBounds (leftX, 299, 36, 36);
    k[4].setBounds (rightX, 299, 36, 36);

    // Four buttons 26 wide at a step of 31 span 3 * 31 + 26 = 119, the width being centred. In a
    // 230-wide slot at x = 0 they start at 55, 86, 117 and 148.
    if (type == dimensionType)
        for (int j = 0; j < (int) modeButtons.size(); ++j)
            modeButtons[(size_t) j]->setBounds (at (x + (wd - 119.0f) / 2.0f + 31.0f * (float) j), 76, 26, 18);
}

// Also called by hand after type or order changes, since those move modules even when the canvas
// keeps its size.
void ModularRackCanvas::resized()
{
    const auto order = currentOrder();
    for (int p = 0; p < numSlots; ++p)
    {
        const int n = order[(size_t) p];
        layoutSlot (p, n, slotTypes[(size_t) n]);
    }
}

//==============================================================================
void ModularRackCanvas::mouseMove (const juce::MouseEvent& e)
{
    const int y = e.getPosition().y;
    const bool overHeader = y >= RackGeometry::headerTop && y <= RackGeometry::headerBottom
                            && getSlotPositionAt ((float) e.getPosition().x) >= 0;
    setMouseCursor (overHeader ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void ModularRackCanvas::mouseDown (const juce::MouseEvent& e)
{
    const int y = e.getPosition().y;
    if (y < RackGeometry::headerTop || y > RackGeometry::headerBottom)
        return;
    // Both ends of the drag are display positions, not slot indices. A press between slots yields
    // -1 and starts no drag.
    dragSource = dropTarget = getSlotPositionAt ((float) e.getPosition().x);
    dragging = dragSource != -1;
    repaint();
}

void ModularRackCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // Outside the slots the target becomes -1, and releasing there leaves the order unchanged.
    dropTarget = getSlotPositionAt ((float) e.getPosition().x);
    repaint();
}

void ModularRackCanvas::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    if (dragSource >= 0 && dropTarget >= 0 && dragSource != dropTarget)
    {
        const auto moved = RackGeometry::movedOrder (currentOrder(), dragSource, dropTarget);
        // Only the order changes: each slot keeps its index and parameters. The widths are merely
        // rearranged, so their sum stays the same and a new layout is enough.
        processor.fxRack.setSlotOrder (moved.data());
        resized();
    }
    dragging = false;
    dragSource = dropTarget = -1;
    repaint();
}

//==============================================================================
void applyFxChain (juce::AudioProcessorValueTreeState& parameters, ModularRackCanvas& canvas, const FxChainPreset& chain)
{
    // The parameters must be written first, because refreshSlots reads the types back from them.
    writeFxChainParameters (parameters, chain);
    canvas.refreshSlots();
    canvas.resized();
    canvas.repaint();
}
} // namespace TyvUI
