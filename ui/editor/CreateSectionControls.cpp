/*
 * Turns rows of the control table into live controls and wires up those that affect each other.
 * For each row, createBoundControls makes the control, runs the setup helper for its type and then
 * attaches it; global rows go to createGlobalBox instead, which binds boxes the editor already
 * holds. The attach methods store the "paramID" property that panelControl searches by, so a
 * control can be found that way only once it is attached. createSectionControls fixes the order:
 * rows first, then the index, then whatever looks controls up.
 */
#include "ui/editor/TyvAudioProcessorEditor.h"

#include "dsp/oscillators/WaveShapes.h"
#include "engine/TyvAudioProcessor.h"
#include "ui/widgets/BoundButton.h"
#include "ui/widgets/MpeDrawerComponent.h"
#include "ui/widgets/PowerButtons.h"
#include "ui/editor/PanelControlTable.h"

#include <algorithm>
#include <array>

// The bound controls: each row of the control table becomes one control,
// set up (style, cursor, tooltip, properties), added to the canvas and bound
// to its parameter through a JUCE attachment, which gives it the parameter's
// range, default (double-click) and current value.

namespace
{
using PanelControlTable::Kind;
using PanelControlTable::Row;

void setTooltipUnlessEmpty (juce::SettableTooltipClient& control, const juce::String& tooltip)
{
    if (tooltip.isNotEmpty())
        control.setTooltip (tooltip);
}

void setupKnob (juce::Component& canvas, juce::Slider& knob, const juce::String& tooltip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltipUnlessEmpty (knob, tooltip);
    canvas.addAndMakeVisible (knob);
}

void setupSegmentedSwitch (juce::Component& canvas, juce::Slider& slider, const juce::StringArray& labels, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The captions travel with the slider as a var array in its "labels" property, because a
    // juce::Slider has no member of its own for them.
    juce::Array<juce::var> captions;
    for (const auto& label : labels)
        captions.add (label);
    slider.getProperties().set ("labels", captions);
    slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltipUnlessEmpty (slider, tooltip);
    canvas.addAndMakeVisible (slider);
}

void setupToggle (juce::Component& canvas, juce::Button& toggle, const juce::String& tooltip)
{
    toggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltipUnlessEmpty (toggle, tooltip);
    canvas.addAndMakeVisible (toggle);
}

// A latching button always gets its tooltip, even an empty one.
void setupLatchingButton (juce::Component* canvas, juce::Button& button, const juce::String& tooltip)
{
    // A TextButton does not latch by default. Without this a click would leave the toggle state
    // alone, and the attachment would have no change to write to the parameter.
    button.setClickingTogglesState (true);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.setTooltip (tooltip);
    if (canvas != nullptr)
        canvas->addAndMakeVisible (button);
}

void fillChoiceBox (juce::ComboBox& box, const juce::StringArray& items, const juce::String& tooltip)
{
    // Item IDs start at 1 because JUCE reserves 0 for "nothing selected". Three items therefore
    // get the IDs 1, 2 and 3.
    box.addItemList (items, 1);
    setTooltipUnlessEmpty (box, tooltip);
}

juce::StringArray labelsOf (const Row& row)
{
    juce::StringArray labels;
    // Rows flagged for waveforms take their captions from the shape table, so caption i always
    // belongs to shape i; other rows carry their own list.
    if ((row.flags & PanelControlTable::waveformLabels) != 0)
        for (int i = 0; i < numWaveShapes; ++i)
            labels.add (waveShapeInfo (i).shortName);
    else
        for (const auto* label : row.labels)
            labels.add (label);
    return labels;
}

// Every button made here is bound, so a right click on it is left to its
// MIDI-learn menu.
std::unique_ptr<juce::Component> makeControl (Kind kind, const char* caption)
{
    switch (kind)
    {
        case Kind::knob: return std::make_unique<juce::Slider>();
        case Kind::segmentedSwitch: return std::make_unique<SegmentedSwitchSlider>();
        case Kind::toggle: return std::make_unique<TyvUI::BoundButton<juce::ToggleButton>>();
        case Kind::outputToggle: return std::make_unique<TyvUI::BoundButton<TyvUI::OutputPowerButton>>();
        case Kind::latchingButton: return std::make_unique<TyvUI::BoundButton<juce::TextButton>> (caption);
        case Kind::sectionBox: return std::make_unique<ElegantComboBox>();
        // A global box already exists as an editor member, so there is nothing to make. The caller
        // dereferences the result, and so must divert these rows before calling.
        case Kind::globalBox: break;
    }
    return nullptr;
}
} // namespace

// A linear search through the controls the editor owns, giving nullptr when none matches. The
// global boxes are not found here, since createGlobalBox neither adds them to panelControls nor
// sets their "paramID".
juce::Component* TyvAudioProcessorEditor::panelControl (const juce::String& paramId) const
{
    for (const auto& control : panelControls)
        if (control->getProperties()["paramID"].toString() == paramId)
            return control.get();
    return nullptr;
}

void TyvAudioProcessorEditor::attachSlider (const juce::String& paramId, juce::Slider& slider)
{
    slider.getProperties().set ("paramID", paramId);
    // Attachment updates arrive as value changes too, so a bubble showing this slider is redrawn
    // during host automation as well as during a drag. The slider stores the callback itself, so
    // the captured reference cannot outlive it.
    slider.onValueChange = [this, &slider] {
        if (content.bubbleTarget == &slider)
            content.repaint();
    };
    // An attachment unregisters from its control when it is destroyed, so it has to go before the
    // control does. The same holds for the button and combo box attachments.
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, paramId, slider));
}

void TyvAudioProcessorEditor::attachButton (const juce::String& paramId, juce::Button& button)
{
    button.getProperties().set ("paramID", paramId);
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, paramId, button));
}

void TyvAudioProcessorEditor::attachComboBox (const juce::String& paramId, juce::ComboBox& box)
{
    box.getProperties().set ("paramID", paramId);
    // Unlike the other two attach methods, this one also puts the control on the canvas, because
    // fillChoiceBox is given no canvas to add it to.
    content.addAndMakeVisible (box);
    comboBoxAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, paramId, box));
}

void TyvAudioProcessorEditor::createBoundControls (const PanelControlTable::Section& rows)
{
    for (const auto& row : rows)
    {
        // Must come before makeControl, which returns nullptr for this kind.
        if (row.kind == Kind::globalBox)
        {
            createGlobalBox (row);
            continue;
        }

        auto owned = makeControl (row.kind, row.caption);
        auto& control = *owned;
        // The move hands over only the pointer; the component stays where it is, so the reference
        // taken above remains valid even when the vector grows.
        panelControls.push_back (std::move (owned));
        // Only the latching-button branch uses this pointer. A button flagged notOnCanvas gets no
        // parent here and is left for other code to place, while the other kinds go onto content
        // whatever the flag says.
        juce::Component* canvas = (row.flags & PanelControlTable::notOnCanvas) != 0 ? nullptr : &content;

        if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        {
            if (row.kind == Kind::knob)
                setupKnob (content, *slider, row.tooltip);
            else
                setupSegmentedSwitch (content, *slider, labelsOf (row), row.tooltip);
            if ((row.flags & PanelControlTable::diodeStyle) != 0)
                slider->getProperties().set ("diodeStyle", true);
            attachSlider (row.paramId, *slider);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        {
            // The items must be in the box before it is attached: the attachment scales the
            // normalised parameter value by the number of items. With four items a value of 1.0
            // selects index 3; with an empty box nothing could be selected.
            fillChoiceBox (*box, labelsOf (row), row.tooltip);
            attachComboBox (row.paramId, *box);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (&control))
        {
            if (row.kind == Kind::latchingButton)
                setupLatchingButton (canvas, *button, row.tooltip);
            else
                setupToggle (content, *button, row.tooltip);
            attachButton (row.paramId, *button);
        }

        // Has to follow the setup above, since addAndMakeVisible would show the control again. A
        // hidden control remains attached and can still be found by its parameter.
        if ((row.flags & PanelControlTable::hidden) != 0)
            control.setVisible (false);
    }
}

void TyvAudioProcessorEditor::createGlobalBox (const PanelControlTable::Row& row)
{
    using Attachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    // Holds references, so the loop below fills the editor's own box and attachment members rather
    // than copies.
    struct GlobalBox
    {
        ElegantComboBox& box;
        std::unique_ptr<Attachment>& attachment;
    };
    const GlobalBox boxes[] = {
        { voiceOversamplingBox, voiceOversamplingAttachment },
        { fxOversamplingBox, fxOversamplingAttachment },
        { circuitAgeBox, circuitAgeAttachment },
        { temperamentBox, temperamentAttachment },
    };
    for (const auto& global : boxes)
    {
        // The row is matched by component ID, so the boxes need their IDs before this runs. A row
        // that matches no box has no effect.
        if (global.box.getComponentID() != row.paramId)
            continue;
        fillChoiceBox (global.box, labelsOf (row), row.tooltip);
        content.addAndMakeVisible (global.box);
        global.attachment = std::make_unique<Attachment> (processor.parameters, row.paramId, global.box);
    }
}

// The bound knobs, switches, toggles, latching buttons and choice boxes of
// every section, each with its "paramID" and attachment.
void TyvAudioProcessorEditor::createSectionControls()
{
    createBoundControls (PanelControlTable::synth);
    createBoundControls (PanelControlTable::sectionsToExpression);
    // The new controls are indexed before updateArpRateVisibility below asks content for them.
    content.refreshControlIndex();

    // The attachment sets the toggle with a notification, so this also runs when the host or a
    // preset changes the parameter, not just on a click.
    if (auto* arpSync = dynamic_cast<juce::Button*> (panelControl ("ARP_SYNC")))
        arpSync->onClick = [this] { updateArpRateVisibility(); };
    // The attachment applied the starting value before onClick was assigned, so the first state
    // has to be applied by hand.
    updateArpRateVisibility();
    createMpeDrawer();

    createBoundControls (PanelControlTable::lfosHoldGlobal);
    // The rows built since the first refresh need indexing too.
    content.refreshControlIndex();
    for (const auto* id : PanelControlIds::lfoSync)
        if (auto* sync = dynamic_cast<juce::Button*> (panelControl (id)))
            sync->onClick = [this] {
                updateLfoSectionVisibility();
                content.repaint();
            };
}

// The drawer takes the MPE switch and the five expression knobs as its own
// children; the editor keeps owning them. It starts hidden.
void TyvAudioProcessorEditor::createMpeDrawer()
{
    auto* mpe = dynamic_cast<juce::Button*> (panelControl (PanelControlTable::mpeSwitch));
    std::array<juce::Slider*, 5> knobs {};
    for (std::size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = dynamic_cast<juce::Slider*> (panelControl (PanelControlTable::mpeKnobs[i]));
    // If one control is missing, no drawer is built and mpeDrawer stays null, which is why its
    // users test the pointer.
    if (mpe == nullptr || std::find (knobs.begin(), knobs.end(), nullptr) != knobs.end())
        return;

    auto drawer = std::make_unique<TyvUI::MpeDrawerComponent> (
        [this] { return processor.aftertouchDisplay.load(); }, *mpe, *knobs[0], *knobs[1], *knobs[2], *knobs[3], *knobs[4],
        [this] (float height) { return lookAndFeel.getInterFont (height); });
    drawer->labelFont = [this] (float height) { return lookAndFeel.getInterFont (height); };
    drawer->titleFont = [this] (float height) { return lookAndFeel.getInterExtraBoldFont (height); };
    // Goes through the member because the local pointer is empty once the drawer has been moved
    // into mpeDrawer.
    drawer->onClose = [this] {
        if (mpeDrawer != nullptr)
            mpeDrawer->setVisible (false);
    };
    drawer->setComponentID ("mpeDrawer");
    content.addChildComponent (*drawer);
    drawer->setVisible (false);
    mpeDrawer = std::move (drawer);
}

void TyvAudioProcessorEditor::updateArpRateVisibility()
{
    auto* sync = dynamic_cast<juce::Button*> (content.findControl ("ARP_SYNC"));
    auto* synced = content.findControl ("ARP_RATE_SYNC");
    auto* free = content.findControl ("ARP_RATE_FREE");
    if (sync == nullptr || synced == nullptr || free == nullptr)
        return;
    // Neither shows through an open page.
    const bool panel = isPanelVisible();
    // With no page open exactly one of the two shows: sync on gives ARP_RATE_SYNC, sync off gives
    // ARP_RATE_FREE.
    synced->setVisible (panel && sync->getToggleState());
    free->setVisible (panel && ! sync->getToggleState());
}
