#include "presets/PresetLibrary.h"
#include "presets/factory/CodeBuiltSeries.h"
#include "presets/factory/EmbeddedPresets.h"
#include "presets/factory/FactoryNames.h"
#include "presets/factory/FactorySet.h"
#include "presets/factory/LoudnessTrims.h"
#include "presets/factory/TaggedSeries.h"

// The factory set in list order: "Default", the space series, the twelve
// code-built series, the coastline series, then the sounds kept as whole
// preset texts, first over the entries they replace, then appended. Only
// then do the entries get their final names and their level trims (keyed by
// the final names), so the rules above see the build-time names.
std::vector<Preset> buildNamedFactoryPresets (FactoryTemplates& templates)
{
    std::vector<Preset> factory;
    clearPresets (factory);
    factory.reserve ((size_t) PresetLibrary::reservedEntries);

    // Copies taken from the templates carry their resolved VCO2 and VCO3 values.
    fillFactoryTemplates (templates);

    Preset initial;
    initial.name = "Default";
    initial.category.clear();
    factory.push_back (std::move (initial));

    buildSynSeries (factory);
    appendKeyToLeadSeries (factory, templates);
    appendExpToModSeries (factory, templates);
    buildRivieraSeries (factory);

    applyEmbeddedOverlays (factory);
    appendVintagePresets (factory);

    for (auto& preset : factory)
        preset.synth.resolveInheritedVoiceSettings();

    applyFinalNames (factory);
    return factory;
}

namespace
{
struct FactorySet
{
    FactoryTemplates templates;
    std::vector<Preset> presets;
};

FactorySet buildFactorySet()
{
    FactorySet set;
    set.presets = buildNamedFactoryPresets (set.templates);
    applyLoudnessTrims (set.presets);
    return set;
}
} // namespace

// A host that opens a project makes many instances at once, and the set is
// the same for all of them: the first library of the process builds it, and
// every library starts from a copy.
void PresetLibrary::buildFactoryPresets()
{
    static const FactorySet shared = buildFactorySet();

    templates = shared.templates;
    std::vector<Preset> factory;
    factory.reserve ((size_t) reservedEntries);
    factory.assign (shared.presets.begin(), shared.presets.end());
    finishFactorySet (std::move (factory));
}
