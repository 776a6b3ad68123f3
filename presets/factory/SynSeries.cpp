/*
 * Builds the SYN presets from their records and finishes them by the words in their names and
 * tags. buildSynSeries walks the rows in order; a few fixed numbers go to the list as built, the
 * others through finishSynth. That rule leaves the synth section as the sole output, fills unset
 * values, then runs keyword chains for waves, filter, wavefolder, high-pass and FX. In a chain the
 * first matching row wins, so row order decides.
 */
#include "presets/factory/FinishingRules.h"
#include "presets/factory/RuleSteps.h"
#include "presets/factory/TaggedSeries.h"

#include <algorithm>
#include <iterator>

using namespace ruleSteps;
using namespace ruleFields;

namespace
{
// Two proper names the space series' rule listens for besides its plain words.
constexpr std::string_view constellationWord = "Orion";
constexpr std::string_view planetWord = "Neptune";

// A third oscillator for the colour groups, added only where the sound has none.
struct ThirdOscillator
{
    int scale;
    int wave;
    float detune;
};

// Returns true when it added the oscillator, so that callers shape the envelope of their own
// addition and leave alone a third oscillator the record brought.
bool addThirdOscillator (Preset& p, const ThirdOscillator& v) noexcept
{
    auto& s = p.synth;
    if (s.vco3On)
        return false;
    s.vco3On = true;
    s.vco3Scale = v.scale;
    s.vco3Wave = v.wave;
    s.vco3Detune = v.detune;
    return true;
}

void octaveBed (Preset& p) { addThirdOscillator (p, { 0, wave::warmOctaves, -0.05f }); }

// The shimmer partials swell in a little later and ring a little longer than the body.
void shimmerVoice (Preset& p)
{
    if (addThirdOscillator (p, { 2, wave::shimmerPartials, 0.08f }))
    {
        // Taken from the section's envelope as it stands: an attack of 0.4 s gives 0.6 s, a
        // release of 2 s gives 2.4 s.
        p.synth.vco3EgAttack = p.synth.egAttack * 1.5f;
        p.synth.vco3EgRelease = p.synth.egRelease * 1.2f;
    }
}

// The chime is struck: its own short envelope, whatever the body does.
void chimeStrike (Preset& p)
{
    if (addThirdOscillator (p, { 2, wave::glassChime, 0.02f }))
    {
        auto& s = p.synth;
        s.vco3EgAttack = 0.001f;
        s.vco3EgDecay = 1.6f;
        s.vco3EgSustain = 0.0f;
        s.vco3EgRelease = 1.0f;
    }
}

void pipeRank (Preset& p) { addThirdOscillator (p, { 1, wave::churchPipe, 0.04f }); }

// A tag hit in an earlier row beats a name hit in a later one: a sound with both Galaxy and Bell
// takes the first row and gets no chime. The replaceEqual stores spare other waves the record
// chose; in the second row a VCO2 wave of 0 or triangle becomes the choir. The set stores
// overwrite any wave.
constexpr KeywordRow colourGroups[] = {
    { { "Supernova", "Colossal", "Galaxy", "Pulsar", "Sirius", "Crushing", "Horizon" },
      { replaceEqual (vco1Wave, 0, wave::superSaw), replaceEqual (vco2Wave, 0, wave::junoSaw) },
      {},
      octaveBed },
    { { "Nebula", "Ghost", constellationWord, "Atmospheric", "Ethereal", "DeepField", "Pleiades" },
      { replaceEqual (vco1Wave, 0, wave::warmOctaves), replaceEqual (vco2Wave, 0, wave::choirEnsemble),
        replaceEqual (vco2Wave, wave::triangle, wave::choirEnsemble) },
      {},
      shimmerVoice },
    { { "Bell", "Chime", "Ice", "Crystal", "Europa", "Enceladus", "Diamond" },
      { set (vco1Wave, wave::digitalGlass), set (vco2Wave, wave::fmMetalBell) },
      {},
      chimeStrike },
    { { "Hymn", "Voyager", "Cathedral", "Pillars" },
      { replaceEqual (vco1Wave, 0, wave::warmOctaves), replaceEqual (vco2Wave, 0, wave::choirEnsemble),
        replaceEqual (vco2Wave, wave::pulse, wave::choirEnsemble) },
      {},
      pipeRank },
    { { "Moog", "Drive", "Growl", "Volcanic", "Io", "Magnetar" },
      { set (vco1Wave, wave::moogSaturated), replaceEqual (vco2Wave, 0, wave::hardSync) } },
    { { "Laser", "Quasar", "FastSync", "Solar" },
      { set (vco1Wave, wave::hardSync), replaceEqual (vco2Wave, 0, wave::superSaw) } },
};

// Tried only while the filter is still the plain 24 dB low-pass.
constexpr KeywordRow filterGroups[] = {
    { { "Flanger", "Sweep", "Nebula", "Warp", "Gravitational" }, { set (vcfMode, 4), replaceBelow (vcfResonance, 2.5, 3.6) } },
    { { "Pulsar", "Millisecond", "Crab", "FastSync" }, { set (vcfMode, 5) } },
    { { "Echo", "Microwave", "Tachyon", "Accretion" }, { set (vcfMode, 2) } },
    { { "Starlight", "Exoplanet", "Seven Sisters", "Cyan", "Sedna", "Dawn" }, { set (vcfMode, 1) } },
};

// A match stores the mode regardless, but the amount only when unset: in the first row 0 becomes
// 2.4, while 1.0 stays.
constexpr KeywordRow warpGroups[] = {
    { { "Bell", "Chime", "Glass", "Diamond", "Crystal" }, { set (warpMode, 1), fill (wavefold, 2.4) } },
    { { "Drive", "Moog", "Volcanic", "Crust" }, { set (warpMode, 2), fill (wavefold, 2.2) } },
};

// The row without keywords must stay last, since no row after it would be reached. The fill rows
// raise 16 Hz or less and keep 40 Hz; the fourth row stores 18 Hz over any value.
constexpr KeywordRow highPassGroups[] = {
    { { "Nebula", "Ghost", constellationWord, "Atmospheric", "Ethereal", "DeepField", "PadSynth", "Hymn" },
      { fillHighPass (185.0) } },
    { { "Bell", "Chime", "Ice", "Crystal", "Europa", "Enceladus", "Diamond" }, { fillHighPass (135.0) } },
    { { "Flare", "Supernova", "Laser", "Jet" }, { fillHighPass (110.0) } },
    { { "Dark Matter", "Crust", "Volcanism", "Quake" }, { set (hpfCutoff, 18.0) } },
    { {}, { fillHighPass (80.0) } },
};

// A match writes slot 0 even if the record had filled it; without a match the record's slots stay.
constexpr KeywordRow fxGroups[] = {
    { { "Nebula", "Ghost", constellationWord, "Atmospheric", "Ethereal", "DeepField", "Pleiades", "Horizon",
        "Tarantula", "Andromeda" },
      {},
      { fx (0, fxModule::cloudsGrain, 7.5f, 6.0f, 7.0f, 8.0f, 3.8f) } },
    { { "Bell", "Chime", "Ice", "Crystal", "Europa", "Enceladus", "Diamond", "Ring", planetWord },
      {},
      { fx (0, fxModule::miRings, 5.0f, 6.8f, 2.2f, 6.2f, 3.5f) } },
    { { "Moog", "Volcanic", "Quasar", "Magnetar", "Io", "Crust", "Solar Flare", "Corona" },
      {},
      { fx (0, fxModule::chowCentaur, 4.2f, 6.0f, 6.5f, 5.2f, 4.2f) } },
    { { "Voyager", "Golden Record", "Microwave", "Echo" },
      {},
      { fx (0, fxModule::chowCassette, 3.0f, 2.5f, 1.8f, 4.5f, 4.0f) } },
    { { "Supernova", "Colossal", "Pillars", "Galaxy", "Hymn", "Jupiter" },
      {},
      { fx (0, fxModule::chowTape, 2.8f, 1.5f, 6.2f, 1.8f, 4.0f) } },
};

// A slow filter sway on LFO 1 and a delayed vibrato on LFO 2, for every sound
// that brought no modulation of its own.
void fillSpaceModulation (Preset& p) noexcept
{
    fillLfo1 (p, { 1, 1, 0.28f, 1.6f, {}, {} });
    fillLfo2 (p, { 0, 0, 5.0f, 0.8f, 0.45f, 0.4f });
    auto& s = p.synth;
    // The fill calls above change no routes, so they are set here; a route of 1 or more is kept.
    s.vco1LfoOn = true;
    s.vco2LfoOn = true;
    if (s.vco1LfoRoute < 1)
        s.vco1LfoRoute = 1;
    if (s.vco2On && s.vco2LfoRoute < 1)
        s.vco2LfoRoute = 2;
    if (s.vco3On)
    {
        s.vco3LfoOn = true;
        if (s.vco3LfoRoute < 1)
            s.vco3LfoRoute = 2;
    }
}

// These are record numbers, not list positions, so renumbering the rows means updating them.
constexpr int presetsWithoutRule[] = { 1, 3, 4, 7, 8, 9, 10, 11 };
} // namespace

bool isSynPresetWithoutRule (int number) noexcept
{
    return std::find (std::begin (presetsWithoutRule), std::end (presetsWithoutRule), number)
           != std::end (presetsWithoutRule);
}

void finishSynth (std::vector<Preset>& presets, Preset p)
{
    p.category = "Synths";
    p.strings.output = false;
    p.brass.output = false;
    p.synth.output = true;
    p.arpOn = false;

    // A record cannot ask for no drive, as 0 counts as unset: 0 becomes 2.2, while 1.5 stays.
    apply (p, { fill (velToFilter, 3.5), fill (vcfDrive, 2.2), fill (analogDrift, 1.8) });

    firstMatch (p, colourGroups, Look::nameAndTags);
    // A filter mode the record chose is kept; the rows would overwrite it.
    if (p.synth.vcfMode == 0)
        firstMatch (p, filterGroups, Look::nameAndTags);
    firstMatch (p, warpGroups, Look::nameAndTags);

    // The oscillators take the section's filter and envelope before the
    // high-pass below moves: they keep the section's untouched high-pass.
    p.synth.resolveInheritedVoiceSettings();

    // Has to follow the colour groups: they may have switched on VCO3, which would otherwise miss
    // its LFO switch and route.
    fillSpaceModulation (p);
    firstMatch (p, highPassGroups, Look::nameAndTags);
    firstMatch (p, fxGroups, Look::nameAndTags);

    append (presets, std::move (p));
}

void buildSynSeries (std::vector<Preset>& presets)
{
    for (const auto& row : synSeriesRecords)
    {
        auto preset = buildTaggedPreset ("SYN", row);
        if (isSynPresetWithoutRule (row.record.number))
        {
            // These presets bypass finishSynth, which sets the category for the others; their
            // sections and arpeggiator stay as built.
            preset.category = "Synths";
            presets.push_back (std::move (preset));
        }
        else
        {
            finishSynth (presets, std::move (preset));
        }
    }
}
