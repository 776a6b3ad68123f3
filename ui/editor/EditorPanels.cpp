/*
 * Works out what the faceplate shows from the page flags, the selected tabs and the sync toggles,
 * so each update can be repeated without harm. updatePanelVisibility covers the whole faceplate
 * and calls the section updates, which tab changes and the LFO sync buttons also call directly.
 * Controls are looked up by ID through content, and an ID without a control is passed over. Where
 * lists and single controls may overlap, the later call decides.
 */
#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/editor/PanelControlIds.h"

// Which parts of the faceplate show: the tabbed oscillator and LFO sections,
// and everything that an open page covers.

bool TyvAudioProcessorEditor::isPanelVisible() const noexcept
{
    return ! (seqPageOpen || fxPageOpen || scopePageOpen || zenPageOpen || performPageOpen);
}

// Differs from isPanelVisible only in ignoring performPageOpen: with just that page open, this is
// true and isPanelVisible is false.
bool TyvAudioProcessorEditor::faceplatePanelsShown() const noexcept
{
    return ! (seqPageOpen || fxPageOpen || scopePageOpen || zenPageOpen);
}

namespace
{
void setShown (MainContentComponent& content, const char* id, bool shown)
{
    if (auto* control = content.findControl (id))
        control->setVisible (shown);
}

void setShown (MainContentComponent& content, const PanelControlIds::IdList& ids, bool shown)
{
    for (const auto* id : ids)
        setShown (content, id, shown);
}

bool isOn (MainContentComponent& content, const char* id)
{
    auto* button = dynamic_cast<juce::Button*> (content.findControl (id));
    return button != nullptr && button->getToggleState();
}

void markSelected (TyvUI::OscTabButton& tab, bool selected)
{
    if (tab.selected == selected)
        return;
    tab.selected = selected;
    tab.repaint();
}

// Turns a hidden power toggle on, so that its attachment writes the parameter.
void switchOn (MainContentComponent& content, const char* id)
{
    auto* button = dynamic_cast<juce::Button*> (content.findControl (id));
    if (button != nullptr && ! button->getToggleState())
        button->setToggleState (true, juce::sendNotificationSync);
}
} // namespace

void TyvAudioProcessorEditor::followLamp (TyvUI::OscTabButton& tab, const char* powerId)
{
    auto* power = dynamic_cast<juce::Button*> (content.findControl (powerId));
    if (power == nullptr || tab.ledOn == power->getToggleState())
        return;
    // The lamp is a copy of the power button's state, so it changes only when this is called.
    tab.ledOn = power->getToggleState();
    tab.repaint();
}

void TyvAudioProcessorEditor::selectOscTab (int index)
{
    // Out-of-range indexes are pulled in: -1 selects tab 0 and 5 selects tab 2.
    selectedOscTab = juce::jlimit (0, 2, index);
    for (int k = 0; k < 3; ++k)
        markSelected (oscTabs[k], k == selectedOscTab);
    // Choosing the second or third tab also powers that oscillator on; the first tab leaves its
    // power alone. The switch comes before the visibility update so that followLamp sees the new
    // state.
    if (selectedOscTab > 0)
        switchOn (content, PanelControlIds::oscillatorPower[selectedOscTab]);

    mirrorWaveformScreens();
    updateOscSectionVisibility();
    content.repaint();
}

void TyvAudioProcessorEditor::selectLfoTab (int index)
{
    selectedLfoTab = juce::jlimit (0, 1, index);
    for (int k = 0; k < 2; ++k)
        markSelected (lfoTabs[k], k == selectedLfoTab);
    // Only the second LFO is switched on by choosing its tab.
    if (selectedLfoTab == 1)
        switchOn (content, PanelControlIds::lfoOn[1]);
    updateLfoSectionVisibility();
    content.repaint();
}

void TyvAudioProcessorEditor::updateOscSectionVisibility()
{
    const bool panel = isPanelVisible();
    for (int n = 0; n < 3; ++n)
    {
        oscTabs[n].setVisible (panel);
        followLamp (oscTabs[n], PanelControlIds::oscillatorPower[n]);

        // With tab 1 selected and no page open, only the controls for n = 1 show; an open page
        // hides all three sets.
        const bool shown = panel && selectedOscTab == n;
        setShown (content, PanelControlIds::oscillator[n], shown);
        waveformScreens[n].setVisible (shown);
        lfoRouteToggles[n].setVisible (shown);
    }
    setShown (content, PanelControlIds::synthShared, panel);
    // Follows the lists so that this control ends up hidden whatever they did.
    setShown (content, "SYNTH_DETUNE_MEMORY", false);
}

void TyvAudioProcessorEditor::updateLfoSectionVisibility()
{
    const bool panel = isPanelVisible();
    for (int k = 0; k < 2; ++k)
    {
        lfoTabs[k].setVisible (panel);
        followLamp (lfoTabs[k], PanelControlIds::lfoOn[k]);

        const bool shown = panel && selectedLfoTab == k;
        const bool synced = isOn (content, PanelControlIds::lfoSync[k]);
        setShown (content, PanelControlIds::lfo[k], shown);
        // These two follow the general list so that sync has the last word. On the selected tab
        // with sync on, the speed control hides and the sync rate shows.
        setShown (content, PanelControlIds::lfoSpeed[k], shown && ! synced);
        setShown (content, PanelControlIds::lfoSyncRate[k], shown && synced);
    }
}

void TyvAudioProcessorEditor::updatePanelVisibility()
{
    const bool panel = isPanelVisible();

    setShown (content, PanelControlIds::keyAssignFlangerArp, panel);
    if (joystick != nullptr)
        joystick->setVisible (panel);
    // Comes after the list above, so the choice between the two rate controls stands.
    updateArpRateVisibility();

    updateOscSectionVisibility();
    setShown (content, PanelControlIds::synthVoice, panel);
    updateLfoSectionVisibility();
    setShown (content, PanelControlIds::brassStrings, panel);
    setShown (content, PanelControlIds::alwaysHidden, false);
    // The drawer is only ever hidden here; closing the page does not bring it back.
    if (! panel && mpeDrawer != nullptr)
        mpeDrawer->setVisible (false);
    setShown (content, PanelControlIds::master, panel);

    content.repaint();
}
