/*
 * Creates the editor's controls and connects them to each other, to the processor's parameters and
 * to the overlay pages. The tab lamps and waveform screens do not write parameters here; they
 * operate the matching button or slider, which they look up on the canvas when the callback runs.
 * The LFO route toggles write their parameters directly. The page buttons call the editor's page
 * setters, while the pages themselves are owned by editor slots and only displayed by the canvas.
 */
#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/editor/PanelControlIds.h"
#include "ui/fxrack/FXRackViewComponent.h"
#include "ui/performance/OscilloscopeComponent.h"
#include "ui/performance/PerformXYComponent.h"
#include "ui/performance/ShaperStepToolComponent.h"
#include "ui/performance/ZenHeroComponent.h"

// The faceplate is built area by area; each area adds its components to the
// canvas, which places them by the layout table and finds them again by
// their "paramID" or component ID.
void TyvAudioProcessorEditor::createControls()
{
    // This section can come first because its callbacks look up the power buttons and wave sliders
    // only when used, and cope with a control that isn't there.
    createOscillatorSection();
    createSectionControls();
    createTopBarButtons();
    createPages();
}

void TyvAudioProcessorEditor::createOscillatorSection()
{
    for (int n = 0; n < 3; ++n)
    {
        auto& tab = oscTabs[n];
        tab.setComponentID (tab.label);
        tab.selected = n == 0;
        content.addAndMakeVisible (tab);
        // `n` is captured by value because the loop variable is gone by the time the tab is
        // clicked.
        tab.onSelect = [this, n] { selectOscTab (n); };
        tab.onLedToggle = [this, n] {
            if (auto* power = dynamic_cast<juce::Button*> (content.findControl (PanelControlIds::oscillatorPower[n])))
                power->setToggleState (! power->getToggleState(), juce::sendNotificationSync);
            // The synchronous toggle has already run the button's listeners, so the update comes
            // after their changes. It also runs when no power button was found.
            updateOscSectionVisibility();
        };
    }

    for (int n = 0; n < 3; ++n)
    {
        auto& screen = waveformScreens[n];
        screen.setComponentID ("waveformScreen" + juce::String (n + 1));
        content.addAndMakeVisible (screen);
        screen.onChange = [this, n] (int index) {
            // The new index goes through the slider, so the slider's own listeners pass it on as
            // if the user had moved it.
            if (auto* wave = dynamic_cast<juce::Slider*> (content.findControl (PanelControlIds::oscillatorWave[n])))
                wave->setValue (index, juce::sendNotificationSync);
        };
    }

    for (int n = 0; n < 3; ++n)
    {
        auto& route = lfoRouteToggles[n];
        route.setComponentID ("lfoRoute" + juce::String (n + 1));
        content.addAndMakeVisible (route);
        // The raw value is the plain parameter value, not the 0..1 form, so it can be used as a
        // state number. It is set silently so that opening the editor does not write the parameter
        // back.
        if (auto* raw = processor.parameters.getRawParameterValue (PanelControlIds::oscillatorLfoRoute[n]))
            route.setRouteState ((int) raw->load(), juce::dontSendNotification);
        route.onChange = [this, n] (int state) {
            // The host expects a normalised value, hence the conversion from the plain state
            // number.
            if (auto* parameter = processor.parameters.getParameter (PanelControlIds::oscillatorLfoRoute[n]))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) state));
            // For n = 0 this gives "SYNTH_VCO1_LFO_ON". That switch follows the route: state 0
            // turns it off and any higher state turns it on.
            const juce::String lfoOn = juce::String ("SYNTH_VCO") + juce::String (n + 1) + "_LFO_ON";
            if (auto* parameter = processor.parameters.getParameter (lfoOn))
                parameter->setValueNotifyingHost (state > 0 ? 1.0f : 0.0f);
        };
    }

    for (int k = 0; k < 2; ++k)
    {
        auto& tab = lfoTabs[k];
        tab.setComponentID (tab.label);
        tab.selected = k == 0;
        content.addAndMakeVisible (tab);
        tab.onSelect = [this, k] { selectLfoTab (k); };
        tab.onLedToggle = [this, k] {
            auto* power = dynamic_cast<juce::Button*> (content.findControl (PanelControlIds::lfoOn[k]));
            if (power == nullptr)
                return;
            power->setToggleState (! power->getToggleState(), juce::sendNotificationSync);
            // Called after the toggle, so the power button already holds its new state.
            followLamp (lfoTabs[k], PanelControlIds::lfoOn[k]);
        };
    }
}

void TyvAudioProcessorEditor::createTopBarButtons()
{
    menuPageButton.onClick = [this] { showGlobalMenu(); };
    content.addAndMakeVisible (menuPageButton);

    // Pairs a button with the member function that shows or hides its page, so one loop can wire
    // them all.
    struct Wiring
    {
        juce::Button& button;
        void (TyvAudioProcessorEditor::*setter) (bool);
    };
    const Wiring pages[] = {
        { seqPageButton, &TyvAudioProcessorEditor::setSeqPageVisible },
        { fxPageButton, &TyvAudioProcessorEditor::setFxPageVisible },
        { scopePageButton, &TyvAudioProcessorEditor::setScopePageVisible },
        { zenPageButton, &TyvAudioProcessorEditor::setZenPageVisible },
        { performPageButton, &TyvAudioProcessorEditor::setPerformPageVisible },
    };
    for (const auto& page : pages)
    {
        content.addAndMakeVisible (page.button);
        // The reference capture binds to the button itself, not to the local `pages` array, which
        // is gone when this function returns. The state is read at click time.
        page.button.onClick = [this, &button = page.button, setter = page.setter] { (this->*setter) (button.getToggleState()); };
    }
}

// The preset browser and the five pages, all built here the same way and
// stacked in this order, each hidden until its button or menu item opens it.
void TyvAudioProcessorEditor::createPages()
{
    createPresetBrowser();
    addPage (seqPage, std::make_unique<TyvUI::ShaperStepToolComponent> (processor, processor.parameters, lookAndFeel), "seqPage");
    addPage (scopePage, std::make_unique<TyvUI::OscilloscopeComponent> (processor), "scopePage");
    addPage (zenPage, std::make_unique<TyvUI::ZenHeroComponent> (processor), "zenPage");
    addPage (fxPage, std::make_unique<TyvUI::FXRackViewComponent> (processor, lookAndFeel), "fxPage");

    // The pads come back as the last editor left them.
    auto perform = std::make_unique<TyvUI::PerformXYComponent> (processor, processor.parameters);
    // An empty string means nothing has been stored, and the component keeps its initial setup.
    // This has to happen before the move below, which leaves `perform` empty.
    if (const auto stored = processor.performXYConfig.get(); stored.isNotEmpty())
        perform->applyConfigString (stored);
    addPage (performPage, std::move (perform), "performPage");
}

// The canvas keeps only a plain pointer to the page, while `slot` owns it. Moving the unique_ptr
// does not move the component, so the canvas's pointer stays valid. addChildComponent, unlike
// addAndMakeVisible, leaves the new page hidden.
void TyvAudioProcessorEditor::addPage (std::unique_ptr<OverlayPage>& slot, std::unique_ptr<OverlayPage> page, const char* componentId)
{
    page->setComponentID (componentId);
    content.addChildComponent (*page);
    slot = std::move (page);
}
