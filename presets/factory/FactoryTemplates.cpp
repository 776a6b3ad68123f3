/*
 * Holds a few keyboard sounds as build records and turns them into presets that the series
 * builders receive as starting material. fillFactoryTemplates builds each row with
 * buildSeriesPreset and then resolves its inherited voice settings. It has to run before a series
 * that is handed the templates, which is why buildNamedFactoryPresets calls it first.
 */
#include "presets/factory/CodeBuiltSeries.h"

namespace
{
using namespace buildField;

// The position of a row, not its leading number, decides its template slot: "Concert Grand"
// carries 3 but lands in templates[0]. Reordering the rows changes what a user of a given slot
// receives.
constexpr SeriesRecord templateRows[] = {
    { 3, "Concert Grand",
      { { vco1Scale, 1 }, { vco1Wave, 29 }, { vco1PulseWidth, 0.5 }, { vco2Scale, 1 }, { vco2Wave, 4 },
        { vco2Detune, 0.035 }, { vco3On, 1 }, { vco3Scale, 1 }, { vco3Wave, 5 }, { vco3Detune, -0.035 },
        { subLevel, 1.8 }, { subOctave, 0 }, { subWave, 1 }, { analogDrift, 0.8 }, { vcfCutoff, 4.6 },
        { vcfResonance, 0.4 }, { vcfKbdTrack, 2 }, { vcfEgIntensity, 4 }, { velocityToFilter, 5.2 },
        { hpfCutoff, 45 }, { vcaEgMode, 0 }, { egAttack, 0.0015 }, { egDecay, 2.4 }, { egSustain, 0 },
        { egRelease, 0.28 }, { volume, 9.2 }, { output, 1 }, { hammerStrike, 5.5 }, { tineBark, 0 },
        { keyEngine, 2 }, { keyTone, 5 }, { keyDecay, 5 }, { keyUnison, 5 },
        { brassOutput, 0 },
        { stringsOutput, 0 },
        { arpOn, 0 }, { reverbSize, 4 }, { reverbDamp, 5 }, { reverbMix, 0 } } },

    { 1, "Dyno-Tine EP",
      { { vco1Scale, 1 }, { vco1Wave, 13 }, { vco1PulseWidth, 0.45 }, { vco2Scale, 2 }, { vco2Wave, 12 },
        { vco2Detune, 0.06 }, { vco3On, 1 }, { vco3Scale, 1 }, { vco3Wave, 5 }, { vco3Detune, -0.02 },
        { subLevel, 1.2 }, { subWave, 1 }, { analogDrift, 1 }, { vcfCutoff, 4.2 }, { vcfResonance, 0.8 },
        { vcfKbdTrack, 2 }, { vcfEgIntensity, 4.2 }, { velocityToFilter, 5.8 }, { hpfCutoff, 90 },
        { vcaEgMode, 0 }, { egAttack, 0.002 }, { egDecay, 2.2 }, { egSustain, 0 }, { egRelease, 0.35 },
        { volume, 9.2 }, { output, 1 }, { chorusMode, 1 }, { lfo1On, 1 }, { lfo1Wave, 0 }, { lfo1Target, 2 },
        { lfo1Speed, 4.2 }, { lfo1Depth, 1.5 }, { hammerStrike, 6 }, { tineBark, 5.5 }, { keyEngine, 1 },
        { keyTone, 5.5 }, { keyDecay, 5 }, { keyUnison, 5 },
        { brassOutput, 0 },
        { stringsOutput, 0 },
        { arpOn, 0 }, { delayTime, 300 }, { delayFeedback, 2.4 }, { delayMix, 1.4 }, { reverbSize, 5.5 },
        { reverbMix, 1.8 } } },

    { 4, "Funky D6 Clavinet",
      { { vco1Scale, 1 }, { vco1Wave, 26 }, { vco1PulseWidth, 0.85 }, { vco2Scale, 0 }, { vco2Wave, 7 },
        { analogDrift, 1.2 }, { vcfCutoff, 2.5 }, { vcfResonance, 4 }, { vcfMode, 2 }, { vcfKbdTrack, 2 },
        { vcfEgIntensity, 4.5 }, { velocityToFilter, 5.5 }, { hpfCutoff, 110 }, { vcaEgMode, 0 },
        { egAttack, 0.001 }, { egDecay, 0.45 }, { egSustain, 0 }, { egRelease, 0.08 }, { assignMode, 1 },
        { volume, 9.3 }, { output, 1 }, { temperament, 2 },
        { brassOutput, 0 },
        { stringsOutput, 0 },
        { arpOn, 0 }, { reverbSize, 4.5 }, { reverbMix, 1.2 } },
      { { 0, rackModule::befacoSpring, { 4.5f, 5.5f, 4.0f, 5.0f, 3.8f } } } },
};
} // namespace

// Gives out the raw rows, before building and before inherited settings are resolved.
SeriesRecords factoryTemplateRecords()
{
    return recordsOf (templateRows);
}

// The loop runs to the size of the template array, so templateRows needs at least that many rows.
void fillFactoryTemplates (FactoryTemplates& templates)
{
    // The builder expects a template set even here. Passing an untouched one, not the set being
    // filled, keeps a template from depending on its neighbours or on what the caller's array held
    // before.
    const FactoryTemplates fresh {};
    for (size_t t = 0; t < templates.size(); ++t)
    {
        templates[t] = buildSeriesPreset ("KEY", templateRows[t], fresh);
        templates[t].synth.resolveInheritedVoiceSettings();
    }
}
