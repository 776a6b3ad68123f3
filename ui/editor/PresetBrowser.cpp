/*
 * Turns the selected category and the search text into `filteredIndices`, the one piece of state
 * the list works from: a row is a position in that vector, and the value there is the preset's
 * index in the library. Clicks and the Return key go from row to library index to a program change
 * on the processor, then to `onPresetSelected`. Whatever changes the category, the search text or
 * the library has to call `rebuildFilteredList()` before a row is used again. Closing by button,
 * Escape or double click goes through `hideAndClose()`.
 */
#include "ui/editor/PresetBrowser.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/editor/PresetBrowserRules.h"

namespace TyvUI
{
namespace
{
struct CategoryButtonRow
{
    const char* caption;
    const char* key;
    int x, width;
};

// Button i is built from row i, so `updateCategoryButtons()` and `resized()` index both arrays
// together; keep their order equal. Each x is the previous x plus its width plus a gap of 6: 18 +
// 44 + 6 = 68. A wider caption shifts every row after it.
const CategoryButtonRow categoryRows[] = {
    { "ALL", "", 18, 44 },           { "SYNTHS", "Synths", 68, 64 },   { "BASS", "Bass", 138, 52 },
    { "LEAD", "Lead", 196, 52 },     { "PAD", "Pad", 254, 50 },        { "KEYS", "Keys", 310, 52 },
    { "STRINGS", "Strings", 368, 68 }, { "BRASS", "Brass", 442, 56 }, { "PLUCK", "Pluck", 504, 56 },
    { "ARP/SEQ", "Arp/Seq", 566, 68 }, { "FX/TEXTURE", "FX/Texture", 640, 88 }, { "SPLIT", "Split", 734, 56 },
    { "FAVORITES", "Favorites", 796, 86 },
};
} // namespace

PresetBrowserComponent::PresetBrowserComponent (TyvAudioProcessor& p, TridentLookAndFeel& laf) : processor (p), lookAndFeel (laf)
{
    searchBox.setTextToShowWhenEmpty ("Search preset or tag...", juce::Colour (0xFF757D90));
    searchBox.setFont (juce::Font (13.0f, juce::Font::bold));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF141720));
    searchBox.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFF0E8DC));
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF3A4254));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFFFFCA28));
    searchBox.addListener (this);
    addAndMakeVisible (searchBox);

    clearSearchButton.setTooltip ("Clear search");
    clearSearchButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Rebuilds here instead of relying on `clear()` to reach `textEditorTextChanged()`.
    clearSearchButton.onClick = [this] {
        searchBox.clear();
        rebuildFilteredList();
        selectCurrentProgram (true);
    };
    // Added after the search box, because `resized()` lays it over the box's right end and later
    // children are drawn on top.
    addAndMakeVisible (clearSearchButton);

    for (const auto& row : categoryRows)
    {
        auto* button = categoryButtons.add (new CategoryButton (row.caption, lookAndFeel));
        // Selection is shown by the colours from `updateCategoryButtons()`, not by a toggle state.
        button->setClickingTogglesState (false);
        const juce::String key (row.key);
        button->onClick = [this, key] { selectCategory (key); };
        addAndMakeVisible (button);
    }

    closeButton.setTooltip ("Close preset browser (Esc)");
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { hideAndClose(); };
    addAndMakeVisible (closeButton);

    presetList.setModel (this);
    presetList.setRowHeight (34);
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xFF0D0F14));
    presetList.setColour (juce::ListBox::outlineColourId, juce::Colour (0xFF232734));
    presetList.setOutlineThickness (1);
    addAndMakeVisible (presetList);

    exportBankButton.setButtonText ("EXPORT BANK (.tyvbank)");
    exportBankButton.onClick = [this] { exportBankAction(); };
    importBankButton.setButtonText ("IMPORT BANK (.tyvbank)");
    importBankButton.onClick = [this] { importBankAction(); };
    saveAsButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    saveAsButton.onClick = [this] { showSavePresetDialog(); };
    addAndMakeVisible (exportBankButton);
    addAndMakeVisible (importBankButton);
    addAndMakeVisible (saveAsButton);

    statusLabel.setFont (juce::Font (11.0f, juce::Font::bold));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF8C96AB));
    addAndMakeVisible (statusLabel);

    setWantsKeyboardFocus (true);
    rebuildFilteredList();
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    // The dialog borrows `lookAndFeel`, so it lets go of it before being destroyed.
    if (saveDialog != nullptr)
        saveDialog->setLookAndFeel (nullptr);
    saveDialog.reset();
    // The child components outlive this body, so they must drop their pointers to the browser
    // first.
    searchBox.removeListener (this);
    presetList.setModel (nullptr);
}

void PresetBrowserComponent::rebuildFilteredList()
{
    {
        // The view is released at the end of this block, before the list is updated.
        const auto list = processor.presetLibrary.view();
        filteredIndices = PresetBrowserRules::filter (*list, selectedCategory, searchBox.getText());
    }
    // The list must learn the new row count before a row can be selected in it.
    presetList.updateContent();
    // The list keeps a row number, not a preset: the selection follows the
    // loaded preset into the new rows, or goes.
    selectCurrentProgram (false);
    presetList.repaint();
    statusLabel.setText (PresetBrowserRules::statusText ((int) filteredIndices.size(), selectedCategory), juce::dontSendNotification);
}

// Translates a library index back into a row: with `filteredIndices` { 4, 9, 12 }, program 9 gives
// row 1 and program 5 gives -1.
int PresetBrowserComponent::rowOfCurrentProgram() const
{
    const int current = processor.getCurrentProgram();
    for (size_t row = 0; row < filteredIndices.size(); ++row)
        if (filteredIndices[row] == current)
            return (int) row;
    return -1;
}

void PresetBrowserComponent::selectCurrentProgram (bool bringIntoView)
{
    const int row = rowOfCurrentProgram();
    // The second argument of `selectRow()` means "don't scroll", hence the negation.
    if (row >= 0)
        presetList.selectRow (row, ! bringIntoView, true);
    else
        presetList.deselectAllRows();

    // A list of other presets starts at its top, not wherever the last one
    // was scrolled to.
    if (bringIntoView && row < 0)
        presetList.setVerticalPosition (0.0);
}

void PresetBrowserComponent::selectCategory (const juce::String& key)
{
    // Set first, since both the button colours and the filter read it. The rebuild selects without
    // scrolling; the last call then brings the row into view.
    selectedCategory = key;
    processor.browsingFavorites = (key == PresetBrowserRules::favoritesKey);
    updateCategoryButtons();
    rebuildFilteredList();
    selectCurrentProgram (true);
}

void PresetBrowserComponent::updateCategoryButtons()
{
    for (int i = 0; i < categoryButtons.size(); ++i)
    {
        const bool active = selectedCategory == categoryRows[i].key;
        categoryButtons[i]->setColour (juce::TextButton::buttonColourId, juce::Colour (active ? 0xFF2D3648 : 0xFF161922));
        categoryButtons[i]->setColour (juce::TextButton::textColourOffId, juce::Colour (active ? 0xFFFFCA28 : 0xFF9AA4B8));
    }
}

int PresetBrowserComponent::getNumRows() { return (int) filteredIndices.size(); }

// Does no range check: each caller makes sure that the row exists.
void PresetBrowserComponent::loadRow (int row)
{
    const int index = filteredIndices[(size_t) row];
    processor.browsingFavorites = (selectedCategory == PresetBrowserRules::favoritesKey);
    processor.setCurrentProgram (index);
    presetList.repaint();
}

void PresetBrowserComponent::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (row < 0 || row >= getNumRows())
        return;
    // Read before anything can rebuild the list, so the index still names the clicked preset
    // afterwards.
    const int index = filteredIndices[(size_t) row];

    // The leftmost 35 pixels are the star: a click there changes the favourite and never loads.
    // Under Favorites the preset may have to leave the list, so a full rebuild replaces the single
    // row's repaint.
    if (e.x <= 35)
    {
        processor.presetLibrary.toggleFavorite (index);
        presetList.repaintRow (row);
        if (selectedCategory == PresetBrowserRules::favoritesKey)
            rebuildFilteredList();
        return;
    }

    // The second click of a double click is the double click's to handle:
    // one gesture, one program change.
    if (e.getNumberOfClicks() > 1)
        return;
    loadRow (row);
    if (onPresetSelected)
        onPresetSelected (index);
}

// `onPresetSelected` is called here as well as by the first click, this time after the browser has
// closed.
void PresetBrowserComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (row < 0 || row >= getNumRows() || e.x <= 35)
        return;
    const int index = filteredIndices[(size_t) row];
    // Its first click has loaded the preset already.
    if (processor.getCurrentProgram() != index)
        loadRow (row);
    hideAndClose();
    if (onPresetSelected)
        onPresetSelected (index);
}

void PresetBrowserComponent::hideAndClose()
{
    setVisible (false);
    if (onClose)
        onClose();
}

void PresetBrowserComponent::textEditorTextChanged (juce::TextEditor&)
{
    rebuildFilteredList();
    selectCurrentProgram (true);
}

void PresetBrowserComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (filteredIndices.empty())
        return;
    // Return takes the top match and leaves the browser open, so the search can go on.
    loadRow (0);
    presetList.selectRow (0);
    if (onPresetSelected)
        onPresetSelected (filteredIndices.front());
}

void PresetBrowserComponent::textEditorEscapeKeyPressed (juce::TextEditor&) { hideAndClose(); }

bool PresetBrowserComponent::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unhandled so that they can travel on to the parent. Escape typed
    // in the search box arrives through `textEditorEscapeKeyPressed()` instead.
    if (key != juce::KeyPress::escapeKey)
        return false;
    hideAndClose();
    return true;
}

void PresetBrowserComponent::visibilityChanged()
{
    // Also called when the browser is hidden, by `hideAndClose()` for one; only showing needs a
    // fresh list, as program and library may have changed meanwhile. If the loaded preset isn't
    // listed, the scroll position stays.
    if (! isVisible())
        return;
    rebuildFilteredList();
    if (const int row = rowOfCurrentProgram(); row >= 0)
    {
        presetList.selectRow (row, false, true);
        presetList.scrollToEnsureRowIsOnscreen (row);
    }
}

void PresetBrowserComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The box fills the width up to 12 pixels before the close button, within 180 to 480: w = 600
    // gives 354, so it ends at 544 and the close button starts at 556. The clear button's x, 166 +
    // s, puts it 2 pixels inside the box's right edge.
    const int s = juce::jlimit (180, 480, w - 246);
    searchBox.setBounds (190, 14, s, 26);
    clearSearchButton.setBounds (166 + s, 15, 22, 24);
    closeButton.setBounds (w - 44, 14, 28, 26);
    for (int i = 0; i < categoryButtons.size(); ++i)
        categoryButtons[i]->setBounds (categoryRows[i].x, 56, categoryRows[i].width, 26);
    presetList.setBounds (16, 106, w - 32, h - 162);
    const int y = h - 38;
    statusLabel.setBounds (20, y, 240, 26);
    saveAsButton.setBounds (w - 516, y, 150, 26);
    importBankButton.setBounds (w - 358, y, 165, 26);
    exportBankButton.setBounds (w - 185, y, 165, 26);
}
} // namespace TyvUI
