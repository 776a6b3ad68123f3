#pragma once

#include <JuceHeader.h>

#include "ui/widgets/TridentLookAndFeel.h"
#include "ui/widgets/OverlayPage.h"

#include <functional>
#include <memory>
#include <vector>

class TyvAudioProcessor;

namespace TyvUI
{
class ClearSearchCrossButton : public juce::Button
{
public:
    ClearSearchCrossButton() : juce::Button ("Clear") {}
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class CloseCrossButton : public juce::Button
{
public:
    CloseCrossButton() : juce::Button ("Close") {}
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class LuminousOrangeActionButton : public juce::TextButton
{
public:
    explicit LuminousOrangeActionButton (const juce::String& name) : juce::TextButton (name) {}
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// A category button. Until the browser first gives it its own colours it
// looks like any button; from then on its body and caption show whether its
// category is the selected one, with the mouse over it or not.
class CategoryButton : public juce::TextButton
{
public:
    CategoryButton (const juce::String& caption, TridentLookAndFeel& laf) : juce::TextButton (caption), lookAndFeel (laf) {}
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    TridentLookAndFeel& lookAndFeel;
};

// The overlay page in which presets are found, loaded, starred, saved and
// traded as banks. Loading is a program change on the processor; the
// browser never applies preset data itself.
class PresetBrowserComponent : public OverlayPage,
                               public juce::ListBoxModel,
                               public juce::TextEditor::Listener
{
public:
    PresetBrowserComponent (TyvAudioProcessor&, TridentLookAndFeel&);
    ~PresetBrowserComponent() override;

    std::function<void()> onClose;
    std::function<void (int)> onPresetSelected;
    std::function<void()> onPresetsChanged;

    void rebuildFilteredList() override;
    void updateCategoryButtons();
    // What a category button's click does, by its key (empty: ALL).
    void selectCategory (const juce::String& key);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

    // The footer buttons. The dialogs end in the handlers below them, which
    // do the work and can be called without a dialog.
    void showSavePresetDialog();
    void exportBankAction();
    void importBankAction();

    // Captures the current sound under the name (trimmed; empty saves
    // nothing) and category; true when a preset was saved.
    bool saveCurrentSound (const juce::String& name, const juce::String& category);
    // Writes the listed presets (the whole library when nothing or
    // everything is listed) to the file; true when it was written.
    bool exportBankTo (const juce::File& file);
    // Adds the presets of a bank file as user presets; true when any came in.
    bool importBankFrom (const juce::File& file);

    // The save dialog's defaults: the current preset's name and category, or
    // "My Custom Patch" and "Synths"; the index of the category in the list.
    juce::String defaultSaveName() const;
    int defaultSaveCategoryIndex() const;

    static const juce::StringArray& saveCategories();

    TyvAudioProcessor& processor;
    TridentLookAndFeel& lookAndFeel;
    juce::TextEditor searchBox;
    ClearSearchCrossButton clearSearchButton;
    CloseCrossButton closeButton;
    juce::OwnedArray<CategoryButton> categoryButtons;
    juce::ListBox presetList;
    juce::Label statusLabel;
    juce::TextButton exportBankButton, importBankButton;
    LuminousOrangeActionButton saveAsButton { "SAVE AS..." };
    std::vector<int> filteredIndices;
    juce::String selectedCategory;
    std::unique_ptr<juce::FileChooser> fileChooser;
    // The open save dialog, closed with the browser.
    std::unique_ptr<juce::AlertWindow> saveDialog;

    // The row of the loaded preset, -1 when it is not listed.
    int rowOfCurrentProgram() const;
    // Selects the loaded preset's row, or none; bringing it into view also
    // scrolls a list without it back to its top.
    void selectCurrentProgram (bool bringIntoView);

private:
    void loadRow (int row);
    void hideAndClose();
    void finishSaveDialog (int result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserComponent)
};
} // namespace TyvUI
