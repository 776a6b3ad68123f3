#include "engine/TyvAudioProcessor.h"

#include "presets/ValidText.h"

#include <algorithm>
#include <set>

using PresetFiles::PresetImport;

namespace
{
// Extensions (any letter case) of the files a dropped folder is searched for:
// banks (XML ones too, as earlier versions exported them), JSON and single presets.
bool isPresetFileName (const juce::File& file)
{
    if (PresetFiles::isXmlBankFile (file))
        return true;
    for (const char* extension : { ".tyvessa", ".json", ".tyvpreset" })
        if (file.getFileExtension().equalsIgnoreCase (extension))
            return true;
    return false;
}

// The entry that holds a just-saved preset: entry 0 for "Default", else the
// first user entry of its name.
int entryHolding (const PresetList& list, const std::string& name)
{
    if (name == "Default")
        return 0;
    for (int i = list.factoryCount; i < list.size(); ++i)
        if (list.presets[(size_t) i].name == name)
            return i;
    return -1;
}

// The presets as they land in the library: one entry per name (as the
// library stores names), the later preset of a name replacing the earlier.
void countImported (PresetImport& outcome, const std::vector<Preset>& presets)
{
    std::set<std::string> names;
    for (const auto& preset : presets)
        names.insert (ValidText::clean (preset.name));
    outcome.imported = (int) names.size();
    outcome.replacedInFile = (int) (presets.size() - names.size());
}

PresetImport failedImport (const juce::Result& why)
{
    PresetImport outcome;
    outcome.failure = why.getErrorMessage();
    return outcome;
}

// Saves the presets in one write and makes the entry with the last one current.
PresetImport storeAndSelect (TyvAudioProcessor& processor, const std::vector<Preset>& presets)
{
    PresetImport outcome;
    countImported (outcome, presets);
    const auto saved = processor.presetLibrary.addUserPresets (presets);
    if (saved.failed())
        outcome.saveFailure = saved.getErrorMessage();

    int entry = -1;
    {
        const auto list = processor.presetLibrary.view();
        entry = entryHolding (*list, ValidText::clean (presets.back().name));
    }
    processor.setCurrentProgram (entry);
    return outcome;
}
} // namespace

PresetImport TyvAudioProcessor::importPresetsFromFile (const juce::File& file)
{
    std::vector<Preset> presets;
    juce::String bankName;
    const auto read = PresetFiles::importPresetFile (file, presets, bankName);
    if (read.failed())
        return failedImport (read);
    return storeAndSelect (*this, presets);
}

PresetImport TyvAudioProcessor::loadPresetFile (const juce::File& file)
{
    Preset preset;
    const auto read = PresetFiles::readPresetFile (file, preset);
    if (read.failed())
        return failedImport (read);
    return storeAndSelect (*this, { preset });
}

PresetImport TyvAudioProcessor::importDroppedPresets (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.isDirectory())
        return importPresetsFromFile (fileOrFolder);

    auto files = fileOrFolder.findChildFiles (juce::File::findFiles, false);
    files.removeIf ([] (const juce::File& f) { return ! isPresetFileName (f); });
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareNatural (b.getFileName()) < 0;
    });

    PresetImport outcome;
    std::vector<Preset> presets;
    for (const auto& file : files)
    {
        juce::String bankName;
        const auto read = PresetFiles::importPresetFile (file, presets, bankName);
        if (read.failed())
        {
            ++outcome.skippedFiles;
            if (outcome.failure.isEmpty())
                outcome.failure = read.getErrorMessage();
        }
    }

    if (presets.empty())
    {
        outcome.failure = "No presets found in " + fileOrFolder.getFileName()
                          + (outcome.failure.isNotEmpty() ? " (" + outcome.failure + ")" : juce::String());
        return outcome;
    }

    outcome.failure.clear();
    countImported (outcome, presets);
    const auto saved = presetLibrary.addUserPresets (presets);
    if (saved.failed())
        outcome.saveFailure = saved.getErrorMessage();
    return outcome;
}
