#include "presets/PresetLibrary.h"

// The factory set in list order. Entry 0 is the neutral sound "Default"
// (filed under no category); the factory series follow it.
void PresetLibrary::buildFactoryPresets()
{
    std::vector<Preset> factory;
    factory.reserve ((size_t) reservedEntries);

    Preset initial;
    initial.name = "Default";
    initial.category.clear();
    factory.push_back (initial);

    for (auto& preset : factory)
        preset.synth.resolveInheritedVoiceSettings();

    finishFactorySet (std::move (factory));
}
