#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"
#include "presets/FileAccess.h"

// Files dragged onto the editor: an audio file starts a sample match, preset
// and bank files and folders of them come into the library. Every file is
// read through the library's readers, with their size and depth limits.

namespace
{
bool hasExtension (const juce::String& path, std::initializer_list<const char*> extensions)
{
    const auto extension = juce::File (path).getFileExtension();
    for (const char* e : extensions)
        if (extension.equalsIgnoreCase (e))
            return true;
    return false;
}

bool isAudio (const juce::String& path) { return hasExtension (path, { ".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg" }); }
bool isJsonPreset (const juce::String& path) { return hasExtension (path, { ".tyvessa", ".json" }); }
// XML banks and the library's own single-preset files.
bool isXmlPreset (const juce::String& path) { return hasExtension (path, { ".tyvbank", ".xml", ".tyvpreset" }); }

bool isFolder (const juce::String& path) { return juce::File::isAbsolutePath (path) && juce::File (path).isDirectory(); }

// Whether JSON text is a bank (an object with a "presets" list) rather than one preset.
bool isJsonBank (const juce::File& file)
{
    juce::String text;
    juce::var value;
    if (FileAccess::readText (file, text).failed() || FileAccess::parseJson (text, file.getFileName(), value).failed())
        return false;
    const auto* object = value.getDynamicObject();
    return object != nullptr && object->hasProperty ("presets");
}
} // namespace

bool TyvAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isFolder (path) || isAudio (path) || isJsonPreset (path) || isXmlPreset (path))
            return true;
    return false;
}

void TyvAudioProcessorEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    for (const auto& path : files)
        if (isAudio (path))
        {
            dropHighlight = true;
            repaint();
            return;
        }
}

void TyvAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    if (! dropHighlight)
        return;
    dropHighlight = false;
    repaint();
}

void TyvAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dropHighlight = false;
    repaint();

    // The first path that is something we take is the drop.
    for (const auto& path : files)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (isAudio (path))
            return dropAudioFile (file);
        if (file.isDirectory() || isJsonPreset (path) || isXmlPreset (path))
            return dropPresetFile (file);
    }
}

void TyvAudioProcessorEditor::dropAudioFile (const juce::File& file)
{
    // One match at a time: a second would silently cancel the first.
    if (processor.sampleMatcher.isBusy())
    {
        statusMessage = "Audio analysis already running: wait for its result before dropping " + file.getFileName();
        statusTicks = 90;
        repaint();
        return;
    }
    statusMessage = "Analyzing audio sample: " + file.getFileName();
    statusTicks = 40;
    repaint();
    processor.matchSampleFromFile (file);
}

void TyvAudioProcessorEditor::dropPresetFile (const juce::File& file)
{
    PresetFiles::PresetImport outcome;
    if (file.isDirectory())
        outcome = processor.importDroppedPresets (file);
    else if (isJsonPreset (file.getFullPathName()) && ! isJsonBank (file))
        outcome = processor.loadPresetFile (file);
    else
        outcome = processor.importPresetsFromFile (file);

    refreshPresetViews();
    statusMessage = outcome.message();
    statusTicks = 90;
    repaint();
}
