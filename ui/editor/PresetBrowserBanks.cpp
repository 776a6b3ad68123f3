/*
 * Moves presets between the processor's current sound, its library and bank files. The dialogs run
 * asynchronously, so `saveDialog` and `fileChooser` are members that keep them alive until their
 * callbacks come. Saving and importing follow one order: change the library, rebuild the list,
 * write the status line, call `onPresetsChanged`. The status line has to come after the rebuild,
 * because `rebuildFilteredList()` writes its own text into the same label.
 */
#include "ui/editor/PresetBrowser.h"

#include "engine/TyvAudioProcessor.h"
#include "presets/PresetFiles.h"

// The browser's footer: the save dialog and the bank files. Each dialog ends
// in a handler that does the work and can be called on its own.

namespace TyvUI
{
namespace
{
constexpr const char* fallbackName = "My Custom Patch";
// The result of the Save button; `finishSaveDialog()` treats every other value as a cancel.
constexpr int saveResult = 1;
} // namespace

// Fills the dialog's box and translates its item index back, so both sides must use this one list.
// The spellings match the keys of the category buttons, without ALL and Favorites, which are not
// offered for saving.
const juce::StringArray& PresetBrowserComponent::saveCategories()
{
    static const juce::StringArray categories { "Synths", "Bass", "Lead", "Pad", "Keys", "Strings",
                                                "Brass", "Pluck", "Arp/Seq", "FX/Texture", "Split" };
    return categories;
}

juce::String PresetBrowserComponent::defaultSaveName() const
{
    const auto list = processor.presetLibrary.view();
    const int current = processor.getCurrentProgram();
    return list->isValidIndex (current) ? juce::String (list->presets[(size_t) current].name) : juce::String (fallbackName);
}

int PresetBrowserComponent::defaultSaveCategoryIndex() const
{
    const auto list = processor.presetLibrary.view();
    const int current = processor.getCurrentProgram();
    if (! list->isValidIndex (current))
        return 0;
    // A category missing from the list gives -1, which is raised to 0, "Synths"; "Pad" gives 3.
    return juce::jmax (0, saveCategories().indexOf (juce::String (list->presets[(size_t) current].category)));
}

void PresetBrowserComponent::showSavePresetDialog()
{
    // An earlier dialog gives up the look and feel before the assignment below destroys it.
    if (saveDialog != nullptr)
        saveDialog->setLookAndFeel (nullptr);
    saveDialog = std::make_unique<juce::AlertWindow> ("SAVE PRESET", "Enter a name for your preset and choose a category:",
                                                      juce::MessageBoxIconType::NoIcon);
    saveDialog->setLookAndFeel (&lookAndFeel);
    saveDialog->addTextEditor ("presetName", defaultSaveName(), "Preset Name:", false);
    saveDialog->addComboBox ("category", saveCategories(), "Category:");
    saveDialog->getComboBoxComponent ("category")->setSelectedItemIndex (defaultSaveCategoryIndex(), juce::dontSendNotification);
    saveDialog->addButton ("Save", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The dialog may outlive the browser (the editor closes while it is
    // open): the handler reaches the browser only while it exists, and the
    // browser closes the dialog when it goes.
    juce::Component::SafePointer<PresetBrowserComponent> browser (this);
    // The final `false` keeps JUCE from deleting the dialog on dismissal: `saveDialog` owns it,
    // and its fields are still read afterwards.
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([browser] (int result) {
                                     if (browser != nullptr)
                                         browser->finishSaveDialog (result);
                                 }),
                                 false);
}

void PresetBrowserComponent::finishSaveDialog (int result)
{
    if (saveDialog == nullptr)
        return;
    // Taking ownership leaves `saveDialog` empty at once, while the dialog lives until this method
    // returns by whichever path.
    const auto dialog = std::move (saveDialog);
    dialog->setLookAndFeel (nullptr);
    if (result != saveResult)
        return;

    const auto name = dialog->getTextEditorContents ("presetName");
    const int index = dialog->getComboBoxComponent ("category")->getSelectedItemIndex();
    // With nothing selected the index is -1 and "Synths" is used; 0 to 10 pick from the list.
    const auto category = juce::isPositiveAndBelow (index, saveCategories().size()) ? saveCategories()[index] : juce::String ("Synths");
    saveCurrentSound (name, category);
}

bool PresetBrowserComponent::saveCurrentSound (const juce::String& rawName, const juce::String& category)
{
    const auto name = rawName.trim();
    // Tested after trimming, so a name of spaces alone stops here, before anything is captured or
    // stored.
    if (name.isEmpty())
        return false;

    const auto saved = processor.presetLibrary.saveUserPreset (processor.capturePreset (name, category));
    // The save returns only a result, so the preset's index is looked up by its trimmed name: the
    // first match, or -1 if there is none.
    int index = -1;
    {
        const auto list = processor.presetLibrary.view();
        for (int i = 0; i < list->size() && index < 0; ++i)
            if (juce::String (list->presets[(size_t) i].name) == name)
                index = i;
    }
    // Set before the rebuild, which moves the selection to the row of the current program.
    processor.setCurrentPresetIndex (index);
    rebuildFilteredList();
    // The library holds the preset either way; the line says whether the disk does.
    statusLabel.setText (saved.wasOk() ? "PRESET SAVED TO DISK: " + name : "NOT SAVED TO DISK: " + saved.getErrorMessage(),
                         juce::dontSendNotification);
    if (onPresetsChanged)
        onPresetsChanged();
    // Also true when the disk write failed; that shows only in the status line.
    return true;
}

void PresetBrowserComponent::exportBankAction()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    fileChooser = std::make_unique<juce::FileChooser> ("Export Tyvessa preset bank (.tyvbank)",
                                                       documents.getChildFile ("TYVESSA_Bank.tyvbank"), "*.tyvbank", true);
    juce::Component::SafePointer<PresetBrowserComponent> browser (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [browser] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // A cancelled chooser returns an empty `File`. The overwrite
                                  // question belongs to the chooser: `exportBankTo()` doesn't ask.
                                  if (browser != nullptr && file != juce::File())
                                      browser->exportBankTo (file);
                              });
}

bool PresetBrowserComponent::exportBankTo (const juce::File& file)
{
    // The presets are copied so that the view is released before the file is written.
    std::vector<Preset> presets;
    {
        const auto list = processor.presetLibrary.view();
        // With 300 presets in the library, 12 listed rows export those 12, while 300 or none
        // export all 300. A search without matches therefore writes the whole library.
        if (filteredIndices.empty() || (int) filteredIndices.size() >= list->size())
            presets = list->presets;
        else
            for (const int i : filteredIndices)
                if (list->isValidIndex (i))
                    presets.push_back (list->presets[(size_t) i]);
    }

    // The bank is named after the file: "Pads.tyvbank" becomes "Pads".
    const auto written = PresetFiles::exportBank (file, presets, file.getFileNameWithoutExtension());
    statusLabel.setText (written.wasOk() ? "BANK EXPORTED (" + juce::String ((int) presets.size()) + " PRESETS)"
                                         : "EXPORT FAILED: " + written.getErrorMessage(),
                         juce::dontSendNotification);
    return written.wasOk();
}

void PresetBrowserComponent::importBankAction()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Import preset pack or bank (.tyvbank / .xml)",
                                                       juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                       "*.tyvbank;*.xml", true);
    juce::Component::SafePointer<PresetBrowserComponent> browser (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [browser] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // This test also covers a cancelled chooser, whose empty `File`
                                  // doesn't exist.
                                  if (browser != nullptr && file.existsAsFile())
                                      browser->importBankFrom (file);
                              });
}

bool PresetBrowserComponent::importBankFrom (const juce::File& file)
{
    std::vector<Preset> presets;
    juce::String bankName;
    const auto read = file.existsAsFile() ? PresetFiles::importXmlBank (file, presets, bankName)
                                          : juce::Result::fail ("No such file: " + file.getFileName());
    // A failed read returns before the library is touched, so list and presets stay as they were.
    if (read.failed())
    {
        statusLabel.setText ("IMPORT FAILED: " + read.getErrorMessage(), juce::dontSendNotification);
        return false;
    }

    // Stored in one write; the current program stays as it is.
    const auto saved = processor.presetLibrary.addUserPresets (presets);
    rebuildFilteredList();
    auto line = "IMPORTED: " + juce::String ((int) presets.size()) + " PRESETS (" + bankName + ")";
    // A failed disk write is appended to the import line and doesn't replace it, and the method
    // still goes on to notify and return true.
    if (saved.failed())
        line << " - NOT SAVED TO DISK: " << saved.getErrorMessage();
    statusLabel.setText (line, juce::dontSendNotification);
    if (onPresetsChanged)
        onPresetsChanged();
    return true;
}
} // namespace TyvUI
