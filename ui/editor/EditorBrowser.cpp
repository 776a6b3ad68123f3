/*
 * Builds the preset browser and wires its callbacks, so that choosing a preset updates the preset
 * bar and, where they have been built, seqPage and performPage.
 */
#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessorEditor::createPresetBrowser()
{
    auto browser = std::make_unique<TyvUI::PresetBrowserComponent> (processor, lookAndFeel);
    browser->onClose = [this] {
        presetBar.browserOpen = false;
        presetBar.repaint();
    };
    browser->onPresetSelected = [this] (int) {
        presetBar.updateDisplay();
        if (seqPage != nullptr)
            seqPage->refreshFromProcessor();
        if (performPage != nullptr)
            performPage->autoMapCurrentPreset (false);
    };
    browser->onPresetsChanged = [this] { presetBar.updateDisplay(); };
    addPage (presetBrowser, std::move (browser), "presetBrowser");
}

TyvUI::PresetBrowserComponent* TyvAudioProcessorEditor::getPresetBrowser() const noexcept
{
    // Gives nullptr until a browser has been built, so callers must check the result.
    return dynamic_cast<TyvUI::PresetBrowserComponent*> (presetBrowser.get());
}

void TyvAudioProcessorEditor::refreshPresetViews()
{
    // The bar is updated even when there is no browser to rebuild.
    presetBar.updateDisplay();
    if (presetBrowser != nullptr)
        presetBrowser->rebuildFilteredList();
}
