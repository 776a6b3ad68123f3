/*
 * Keeps the editor in step with the processor by polling on a timer. Each tick first lets queued
 * input through, then copies processor and parameter state into the controls, and last counts down
 * the value bubble and the status banner. Controls are looked up by their id and checked for null
 * or type before use, so one that is absent is passed over. Values are set without notification
 * where the setter offers it, so that mirroring is not mistaken for a user's edit.
 */
#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/editor/PanelControlIds.h"
#include "ui/widgets/QueuedInput.h"

#include <cmath>

// Each mirror compares with what it shows and repaints only what changed.
void TyvAudioProcessorEditor::timerCallback()
{
    // Input read from the window system but not dispatched is let through
    // first: a click or a drop never waits behind painting.
    TyvUI::dispatchQueuedInput();

    presetBar.updateDisplay();
    mirrorHoldButton();
    mirrorWaveformScreens();
    mirrorTabLamps();
    mirrorLfoRoutes();
    mirrorModulationArcs();
    mirrorLfoRatePairs();
    mirrorArpRatePair();

    // Unlike the mirrors, this repaints on every tick for as long as learn is armed, changed or
    // not.
    if (processor.midiLearn.isLearnArmed())
        repaint();

    if (fxPage != nullptr && fxPageOpen)
        fxPage->followRackMeters (processor.fxRack);

    tickValueBubble();
    tickStatusBanner();
}

void TyvAudioProcessorEditor::mirrorHoldButton()
{
    if (auto* hold = dynamic_cast<juce::Button*> (content.findControl ("KEY_HOLD")))
        hold->setToggleState (processor.isKeyHoldOn(), juce::dontSendNotification);
}

void TyvAudioProcessorEditor::mirrorWaveformScreens()
{
    // The slider's value is clamped to 0..47 before it is used as a waveform index.
    for (int n = 0; n < 3; ++n)
        if (auto* wave = dynamic_cast<juce::Slider*> (content.findControl (PanelControlIds::oscillatorWave[n])))
            waveformScreens[n].setWaveformIndex (juce::jlimit (0, 47, (int) wave->getValue()), juce::dontSendNotification);
}

void TyvAudioProcessorEditor::mirrorTabLamps()
{
    for (int n = 0; n < 3; ++n)
        followLamp (oscTabs[n], PanelControlIds::oscillatorPower[n]);
    for (int n = 0; n < 2; ++n)
        followLamp (lfoTabs[n], PanelControlIds::lfoOn[n]);
}

void TyvAudioProcessorEditor::mirrorLfoRoutes()
{
    for (int n = 0; n < 3; ++n)
        if (auto* raw = processor.parameters.getRawParameterValue (PanelControlIds::oscillatorLfoRoute[n]))
            lfoRouteToggles[n].setRouteState (juce::jlimit (0, 2, (int) raw->load()), juce::dontSendNotification);
}

void TyvAudioProcessorEditor::setModOffset (const juce::String& paramId, float offset)
{
    auto* knob = content.findControl (paramId);
    if (knob == nullptr)
        return;
    const float shown = (float) knob->getProperties().getWithDefault ("modOffset", 0.0f);
    // The comparison is with the last offset stored, not the last one seen, so slow drift still
    // gets through: from 0.500, an offset of 0.505 is skipped and 0.510 is drawn.
    if (std::abs (offset - shown) <= 0.008f)
        return;
    knob->getProperties().set ("modOffset", offset);
    knob->repaint();
}

void TyvAudioProcessorEditor::mirrorModulationArcs()
{
    const float lfo1 = processor.lfoDisplay[0].load(), lfo2 = processor.lfoDisplay[1].load();
    for (const auto* id : PanelControlIds::lfo1Arcs)
        setModOffset (id, lfo1);
    for (const auto* id : PanelControlIds::lfo2Arcs)
        setModOffset (id, lfo2);
}

void TyvAudioProcessorEditor::mirrorLfoRatePairs()
{
    for (int k = 0; k < 2; ++k)
    {
        auto* sync = dynamic_cast<juce::Button*> (content.findControl (PanelControlIds::lfoSync[k]));
        auto* speed = content.findControl (PanelControlIds::lfoSpeed[k]);
        // Differing values mean the pair is already right: sync on with speed hidden, or sync off
        // with speed shown. Equal values follow a change of sync, and also occur with sync off on
        // an unselected tab, where the lines below merely hide both again.
        if (sync == nullptr || speed == nullptr || sync->getToggleState() != speed->isVisible())
            continue;

        const bool shown = isPanelVisible() && selectedLfoTab == k;
        speed->setVisible (shown && ! sync->getToggleState());
        if (auto* syncRate = content.findControl (PanelControlIds::lfoSyncRate[k]))
            syncRate->setVisible (shown && sync->getToggleState());
    }
}

// The arpeggiator's rate knobs follow ARP_SYNC itself, so that a preset or
// automation that changes it switches them too, and not only a click.
void TyvAudioProcessorEditor::mirrorArpRatePair()
{
    auto* raw = processor.parameters.getRawParameterValue ("ARP_SYNC");
    auto* synced = content.findControl ("ARP_RATE_SYNC");
    auto* free = content.findControl ("ARP_RATE_FREE");
    if (raw == nullptr || synced == nullptr || free == nullptr)
        return;
    // The raw value is a float, so half or more counts as on. With the panel hidden, both knobs
    // end up hidden whatever the value.
    const bool sync = raw->load() >= 0.5f;
    const bool panel = isPanelVisible();
    if (synced->isVisible() != (panel && sync))
        synced->setVisible (panel && sync);
    if (free->isVisible() != (panel && ! sync))
        free->setVisible (panel && ! sync);
}

void TyvAudioProcessorEditor::tickValueBubble()
{
    // Once the hold time is over, the bubble stays only while the mouse button is down on its
    // control; the repaint then either refreshes it or clears it away.
    const auto keepWhileHeld = [this] {
        auto* target = content.bubbleTarget.getComponent();
        if (target == nullptr || ! target->isMouseButtonDown())
            content.bubbleTarget = nullptr;
        content.repaint();
    };

    // A count of 3 repaints at 2 and 1 and reaches keepWhileHeld at 0. If the control is still
    // held, later ticks take the second branch until release.
    if (content.bubbleHoldTicks > 0)
    {
        if (--content.bubbleHoldTicks > 0)
            content.repaint();
        else
            keepWhileHeld();
    }
    else if (content.bubbleTarget != nullptr)
    {
        keepWhileHeld();
    }
}

void TyvAudioProcessorEditor::tickStatusBanner()
{
    // The count is lowered only while above zero, so the repaint that removes the banner happens
    // once, on the tick that reaches zero.
    if (statusTicks > 0 && --statusTicks == 0)
        repaint();
}
