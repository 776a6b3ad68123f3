#include "presets/PresetLibraryStorage.h"

#include "presets/LibraryFolder.h"
#include "presets/factory/LegacyPresetNames.h"

std::unique_ptr<PresetLibraryStorage> makeUserPresetStorage()
{
    return std::make_unique<LibraryFolder> (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
                                            [] (const std::string& name) { return currentPresetName (name); });
}
