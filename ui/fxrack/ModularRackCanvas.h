#pragma once

#include <JuceHeader.h>

#include "presets/FxChainPreset.h"
#include "ui/fxrack/RackGeometry.h"
#include "ui/fxrack/RackSlotWidgets.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TyvAudioProcessor;

namespace TyvUI
{
// The FX rack's six slots as Eurorack-style modules between two rack rails,
// in the rack's slot order. Each filled slot carries a power switch, a
// series/parallel switch, an options button and five knobs bound to its
// parameters; an empty slot carries an "ADD MODULE" button. Modules are
// chosen, replaced, removed and rerouted through menus and reordered by
// dragging their header strip. Everything it changes is a parameter, except
// the slot order, which it hands to the rack.
//
// Its parts are public so that the FX page, the faceplate painter and the
// tests can reach them. Slot index n (the number in FX_SLOT_<n>_) is not a
// display position: the rack's order maps positions to indices, and the
// canvas reads it on every layout and paint.
class ModularRackCanvas : public juce::Component,
                          public juce::AudioProcessorValueTreeState::Listener,
                          public juce::Slider::Listener,
                          private juce::Timer
{
public:
    static constexpr int numSlots = RackGeometry::numSlots;
    static constexpr int numKnobs = 5;

    // `fxLookAndFeel` draws the knobs (by their component ID, the module's
    // knob style) and the menus.
    ModularRackCanvas (TyvAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                       juce::LookAndFeel& fxLookAndFeel);
    ~ModularRackCanvas() override;

    //==========================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    // Any thread (host automation, a restored state, the audio thread): a
    // slot's type parameter changed. Only marks the types stale; the
    // canvas's message-thread timer refreshes them at its next tick.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void sliderValueChanged (juce::Slider*) override;

    //==========================================================================
    // Re-reads the six module types from the parameters and shows each
    // slot's controls, knob names and tooltips, and the mode buttons while
    // some slot holds the dimension chorus.
    void refreshSlots();

    // Puts a module type (0..44; 16 empties the slot) into slot index n and
    // switches the slot on (off for the empty slot), as one undoable edit.
    // Knob values stay as they were.
    void setSlotModuleType (int slot, int type);

    // The two menus, shown without blocking; their results arrive at the
    // handlers, which do nothing once the canvas is gone.
    void showModuleMenu (int slot);
    void showModuleSelectorMenu (int slot);
    void handleModuleMenuResult (int slot, int result);
    void handleModuleSelectorResult (int slot, int result);

    // Chorus-dimension mode 0..3: lights its button and sets the knobs of the
    // lowest slot index holding the dimension chorus.
    void setDimensionMode (int mode);

    juce::Rectangle<float> getSlotBounds (int position, int width, int height) const;
    int getSlotPositionAt (float x) const;

    // The natural widths of the six modules in display order, and their sum
    // (the FX page sizes the canvas to at least 64 pixels more than that).
    RackGeometry::Widths naturalWidths() const;
    float naturalTotalWidth() const;

    // One faceplate: the painter below when set, else a plain panel with the
    // module's title and subtitle.
    void paintModuleFace (juce::Graphics& g, int slot, int type, juce::Rectangle<float> bounds, bool slotOn);

    // Plugged in by whoever draws the faceplates; called for each of the six
    // slots in display order, after the shadow and before the screws.
    std::function<void (juce::Graphics& g, int slot, int type, juce::Rectangle<float> bounds, bool slotOn)> faceplatePainter;

    // Told on the message thread after refreshSlots found a changed type, so
    // that the page can size the canvas to its new natural width.
    std::function<void()> onSlotTypesChanged;

    //==========================================================================
    TyvAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    juce::LookAndFeel& fxLookAndFeel;

    std::array<int, numSlots> slotTypes {};

    std::array<ModulePowerSwitch, numSlots> powerSwitches;
    std::array<ModuleRoutingSwitch, numSlots> routingSwitches;
    std::array<ModuleOptionsButton, numSlots> optionsButtons;
    std::array<EmptySlotAddButton, numSlots> addButtons;
    std::array<std::array<juce::Slider, numKnobs>, numSlots> knobs;

    std::vector<std::unique_ptr<DimensionModeButton>> modeButtons;
    int dimensionMode = 1;

    bool dragging = false;
    int dragSource = -1;
    int dropTarget = -1;

    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;

private:
    void timerCallback() override;

    // The rack's order, each entry held to a slot index.
    RackGeometry::Order currentOrder() const;
    juce::RangedAudioParameter* slotParameter (int slot, const char* name) const;
    void flipRouting (int slot);
    void layoutSlot (int position, int slot, int type);
    void paintRails (juce::Graphics& g) const;
    void paintScrews (juce::Graphics& g, juce::Rectangle<float> r, int type) const;
    void paintPlainFace (juce::Graphics& g, int type, juce::Rectangle<float> bounds) const;

    std::atomic<bool> typesStale { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModularRackCanvas)
};

// Writes the chain into the parameters (the rack switch and the slot order
// stay as they are) and shows it on the canvas at once.
void applyFxChain (juce::AudioProcessorValueTreeState& parameters, ModularRackCanvas& canvas, const FxChainPreset& chain);
} // namespace TyvUI
