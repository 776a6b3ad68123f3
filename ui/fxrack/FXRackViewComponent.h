#pragma once

#include <JuceHeader.h>

#include "ui/widgets/CapsulePresetBar.h"
#include "ui/widgets/PowerButtons.h"
#include "ui/widgets/OverlayPage.h"
#include "ui/fxrack/ChainBarRules.h"
#include "ui/fxrack/FXModulesLookAndFeel.h"
#include "ui/fxrack/SoftClipSwitch.h"

#include "presets/FxChainPreset.h"

#include <array>
#include <memory>

class TyvAudioProcessor;

namespace TyvUI
{
class ModularRackCanvas;

// The FX rack page: a toolbar (rack power and lock, the FX chain bar, save
// and load, the soft-clip switch and the rack's output knob) over the rack
// canvas, which scrolls sideways.
class FXRackViewComponent : public OverlayPage
{
public:
    FXRackViewComponent (TyvAudioProcessor& processor, TridentLookAndFeel& editorLookAndFeel);
    ~FXRackViewComponent() override;

    // The chain bar.
    void loadFactoryChain (int index);
    void loadUserChain (int index);
    void stepChain (int delta);
    void selectChainByName (const juce::String& name);

    // The chain menu, built and answered apart so either can run alone.
    juce::PopupMenu buildChainMenu();
    void handleMenuResult (int result);
    void showFXChainPopupMenu();

    // "SAVE CHAIN": the name dialog, then a question before a file is replaced.
    void showSaveChainDialog();
    // What the dialogs' buttons do; `typedName` is the dialog's text.
    void handleSaveDialogResult (int result, const juce::String& typedName);
    void handleReplaceDialogResult (int result, const ChainBar::SavePlan& plan);
    // Asks whether an existing chain file may be replaced; by default a
    // dialog whose answer reaches handleReplaceDialogResult.
    std::function<void (const ChainBar::SavePlan&)> askToReplace;

    // "LOAD...": a file chooser, then loadChainFile.
    void loadPresetFromFile();
    // Applies a chain file once and shows its name on the bar when a listed
    // chain has it; false when the file is not a readable chain.
    bool loadChainFile (const juce::File& file);

    void toggleFxFavourite();

    // The lock's action: locking keeps the rack's modules across presets and
    // switches the rack on.
    void setRackLocked (bool locked);

    // One slot's faceplate as the canvas paints it: the slot's knobs and its
    // own meter from the engine.
    void paintFaceplate (juce::Graphics& g, int slot, int type, juce::Rectangle<float> bounds, bool slotOn);

    // The editor's tick while the page is open.
    void followRackMeters (const FxRack& rack) override;

    // The horizontal scroll position a wheel move leads to.
    static int wheelScrollX (int current, float deltaX, float deltaY, int canvasWidth, int viewportWidth) noexcept;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    TyvAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    TridentLookAndFeel& editorLookAndFeel;
    FXModulesLookAndFeel fxLookAndFeel;

    std::unique_ptr<ModularRackCanvas> canvas;
    juce::Viewport viewport;
    MasterPowerButton powerButton { "FX RACK", {} };
    LockIconButton lockButton;
    std::unique_ptr<juce::ButtonParameterAttachment> powerAttachment;
    CapsulePresetBar chainBar;
    int currentChainIndex = 0;
    bool currentChainIsUser = false;
    juce::TextButton saveButton { "SAVE CHAIN" }, loadButton { "LOAD..." };
    SoftClipSwitch softClipSwitch;
    juce::Label outLabel;
    juce::Slider outKnob;
    std::unique_ptr<juce::ButtonParameterAttachment> softClipAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> outAttachment;
    juce::Array<juce::File> userChainFiles;
    ChainBar::Favourites fxFavourites;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int savedScrollX = 0;

    std::unique_ptr<juce::AlertWindow> saveDialog, replaceDialog;

private:
    void showChain (ChainBar::Position position, const juce::String& name);
    void showReplaceDialog (const ChainBar::SavePlan& plan);
    void layoutCanvas();
    void rescanUserChains();
    juce::StringArray factoryNames() const;
    juce::StringArray userNames() const;
    std::optional<ChainBar::Position> findChain (const juce::String& name) const;
    void writeChain (const ChainBar::SavePlan& plan);

    // The per-slot meters the faceplates last showed.
    std::array<float, 6> shownMeters {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXRackViewComponent)
};
} // namespace TyvUI
