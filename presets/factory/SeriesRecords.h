#pragma once

#include "presets/PresetAttributes.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// The build records of the code-built factory series: one row per sound with
// its number, its title, the preset fields it sets (every other field keeps
// the record's default, or its template's value) and the FX slots it fills.
// A small builder turns a row into the preset its series' finishing rule
// receives.

// The preset fields the records set, each named after the settings-block field
// it writes. The synth section's fields go by their own names; the brass and
// strings sections' carry their section's name in front.
namespace buildField
{
using PresetAttributes::Field;
using PresetAttributes::Locate;

#define TYV_BUILD_FIELD(name, member) \
    inline constexpr Locate name = [] (Preset& p) noexcept -> Field { return p.member; };

// Synth section: oscillators.
TYV_BUILD_FIELD (vco1Scale, synth.vco1Scale)
TYV_BUILD_FIELD (vco1Wave, synth.vco1Wave)
TYV_BUILD_FIELD (vco1PulseWidth, synth.vco1PulseWidth) // 0..1
TYV_BUILD_FIELD (vco1PwmSpeed, synth.vco1PwmSpeed)     // Hz
TYV_BUILD_FIELD (noiseColor, synth.noiseColor)         // VCO 1's noise wave: 0 bright .. 1 dark
TYV_BUILD_FIELD (wavefold, synth.warpAmount)           // VCO 1's wavefolder
TYV_BUILD_FIELD (vco2Scale, synth.vco2Scale)
TYV_BUILD_FIELD (vco2Wave, synth.vco2Wave)
TYV_BUILD_FIELD (vco2Detune, synth.vco2Detune) // a fifth of the knob: 1 = 50 cents
TYV_BUILD_FIELD (vco3On, synth.vco3On)
TYV_BUILD_FIELD (vco3Scale, synth.vco3Scale)
TYV_BUILD_FIELD (vco3Wave, synth.vco3Wave)
TYV_BUILD_FIELD (vco3Detune, synth.vco3Detune)
TYV_BUILD_FIELD (hardSync, synth.hardSync)
TYV_BUILD_FIELD (subLevel, synth.subLevel)
TYV_BUILD_FIELD (subOctave, synth.subOctave)
TYV_BUILD_FIELD (subWave, synth.subWave)
TYV_BUILD_FIELD (analogDrift, synth.analogDrift)
TYV_BUILD_FIELD (circuitAge, synth.circuitAge)
TYV_BUILD_FIELD (temperament, synth.temperament)
TYV_BUILD_FIELD (unisonMode, synth.unisonMode)
TYV_BUILD_FIELD (unisonDetune, synth.unisonDetune)
TYV_BUILD_FIELD (unisonSpread, synth.unisonSpread)
TYV_BUILD_FIELD (crossMod, synth.crossMod)
TYV_BUILD_FIELD (filterFm, synth.filterFm)

// Synth section: filter, envelope and voicing.
TYV_BUILD_FIELD (vcfCutoff, synth.vcfCutoff)
TYV_BUILD_FIELD (vcfResonance, synth.vcfResonance)
TYV_BUILD_FIELD (vcfDrive, synth.vcfDrive)
TYV_BUILD_FIELD (vcfMode, synth.vcfMode)
TYV_BUILD_FIELD (vcfKbdTrack, synth.vcfKbdTrack)
TYV_BUILD_FIELD (vcfEgIntensity, synth.vcfEgIntensity)
TYV_BUILD_FIELD (velocityToFilter, synth.velocityToFilter)
TYV_BUILD_FIELD (vco2VcfCutoff, synth.vco2VcfCutoff) // VCO2's own filter, instead of the section's
TYV_BUILD_FIELD (vco2VcfMode, synth.vco2VcfMode)
TYV_BUILD_FIELD (hpfCutoff, synth.hpfCutoff) // Hz
TYV_BUILD_FIELD (vcaEgMode, synth.vcaEgMode)
TYV_BUILD_FIELD (egAttack, synth.egAttack)   // seconds
TYV_BUILD_FIELD (egDecay, synth.egDecay)     // seconds
TYV_BUILD_FIELD (egSustain, synth.egSustain) // 0..1
TYV_BUILD_FIELD (egRelease, synth.egRelease) // seconds
TYV_BUILD_FIELD (assignMode, synth.assignMode)
TYV_BUILD_FIELD (portamentoTime, synth.portamentoTime)
TYV_BUILD_FIELD (split, synth.split) // 0 the keys below middle C, 1 all, 2 middle C up
TYV_BUILD_FIELD (volume, synth.volume)
TYV_BUILD_FIELD (output, synth.output)
TYV_BUILD_FIELD (chorusMode, synth.chorusMode)

// Synth section: the two LFOs.
TYV_BUILD_FIELD (lfo1On, synth.lfo1On)
TYV_BUILD_FIELD (lfo1Wave, synth.lfo1Wave)
TYV_BUILD_FIELD (lfo1Target, synth.lfo1Target)
TYV_BUILD_FIELD (lfo1Speed, synth.lfo1Speed)
TYV_BUILD_FIELD (lfo1Depth, synth.lfo1Depth)
TYV_BUILD_FIELD (lfo1Delay, synth.lfo1Delay)
TYV_BUILD_FIELD (lfo2On, synth.lfo2On)
TYV_BUILD_FIELD (lfo2Wave, synth.lfo2Wave)
TYV_BUILD_FIELD (lfo2Target, synth.lfo2Target)
TYV_BUILD_FIELD (lfo2Speed, synth.lfo2Speed)
TYV_BUILD_FIELD (lfo2Depth, synth.lfo2Depth)
TYV_BUILD_FIELD (lfo2Delay, synth.lfo2Delay)
TYV_BUILD_FIELD (vco1LfoRoute, synth.vco1LfoRoute)
TYV_BUILD_FIELD (vco2LfoRoute, synth.vco2LfoRoute)

// Synth section: the key engine (tine and grand models).
TYV_BUILD_FIELD (keyEngine, synth.keyEngine)
TYV_BUILD_FIELD (hammerStrike, synth.hammerStrike)
TYV_BUILD_FIELD (tineBark, synth.tineBark)
TYV_BUILD_FIELD (keyTone, synth.keyTone)
TYV_BUILD_FIELD (keyDecay, synth.keyDecay)
TYV_BUILD_FIELD (keyUnison, synth.keyUnison)

// Brass section.
TYV_BUILD_FIELD (brassScale16, brass.scale16)
TYV_BUILD_FIELD (brassScale8, brass.scale8)
TYV_BUILD_FIELD (brassVcfCutoff, brass.vcfCutoff)
TYV_BUILD_FIELD (brassVcfResonance, brass.vcfResonance)
TYV_BUILD_FIELD (brassVcfEgIntensity, brass.vcfEgIntensity)
TYV_BUILD_FIELD (brassEgAttack, brass.egAttack)   // seconds
TYV_BUILD_FIELD (brassEgDecay, brass.egDecay)     // seconds
TYV_BUILD_FIELD (brassEgSustain, brass.egSustain) // 0..1
TYV_BUILD_FIELD (brassEgRelease, brass.egRelease) // seconds
TYV_BUILD_FIELD (brassMultiTrigger, brass.multiTrigger)
TYV_BUILD_FIELD (brassSplit, brass.split)
TYV_BUILD_FIELD (brassVolume, brass.volume)
TYV_BUILD_FIELD (brassOutput, brass.output)

// Strings section.
TYV_BUILD_FIELD (stringsScale16, strings.scale16)
TYV_BUILD_FIELD (stringsScale8, strings.scale8)
TYV_BUILD_FIELD (stringsScale4, strings.scale4)
TYV_BUILD_FIELD (stringsAttack, strings.attack)   // knob
TYV_BUILD_FIELD (stringsRelease, strings.release) // knob
TYV_BUILD_FIELD (stringsEnsembleOff, strings.ensembleOff)
TYV_BUILD_FIELD (stringsSpareSwitch, strings.reservedFlag)
TYV_BUILD_FIELD (stringsSpareLevelA, strings.reservedA)
TYV_BUILD_FIELD (stringsSpareLevelB, strings.reservedB)
TYV_BUILD_FIELD (stringsSplit, strings.split)
TYV_BUILD_FIELD (stringsVolume, strings.volume)
TYV_BUILD_FIELD (stringsOutput, strings.output)

// The preset's own fields: flanger, delay vibrato, arpeggiator, delay, reverb,
// step sequencer.
TYV_BUILD_FIELD (flangerSpeed, flangerSpeed)
TYV_BUILD_FIELD (flangerIntensity, flangerIntensity)
TYV_BUILD_FIELD (flangerFeedback, flangerFeedback)
TYV_BUILD_FIELD (flangerManual, flangerManual)
TYV_BUILD_FIELD (flangerRouteSynth, flangerRouteSynth)
TYV_BUILD_FIELD (flangerRouteBrass, flangerRouteBrass)
TYV_BUILD_FIELD (flangerRouteStrings, flangerRouteStrings)
TYV_BUILD_FIELD (delayVibratoOn, delayVibratoOn)
TYV_BUILD_FIELD (delayVibratoIntensity, delayVibratoIntensity)
TYV_BUILD_FIELD (arpOn, arpOn)
TYV_BUILD_FIELD (arpSync, arpSync)
TYV_BUILD_FIELD (arpRateSync, arpRateSync)
TYV_BUILD_FIELD (arpMode, arpMode)
TYV_BUILD_FIELD (arpOctave, arpOctave)
TYV_BUILD_FIELD (arpGate, arpGate)
TYV_BUILD_FIELD (arpSwing, arpSwing)
TYV_BUILD_FIELD (arpRatchet, arpRatchet)
TYV_BUILD_FIELD (arpRouteSynth, arpRouteSynth)
TYV_BUILD_FIELD (arpRouteBrass, arpRouteBrass)
TYV_BUILD_FIELD (arpRouteStrings, arpRouteStrings)
TYV_BUILD_FIELD (delayTime, delayTime) // milliseconds
TYV_BUILD_FIELD (delayFeedback, delayFeedback)
TYV_BUILD_FIELD (delayDamp, delayDamp)
TYV_BUILD_FIELD (delayMix, delayMix)
TYV_BUILD_FIELD (delayPingPong, delayPingPong)
TYV_BUILD_FIELD (reverbSize, reverbSize)
TYV_BUILD_FIELD (reverbDamp, reverbDamp)
TYV_BUILD_FIELD (reverbMix, reverbMix)
TYV_BUILD_FIELD (seqOn, seqOn)
TYV_BUILD_FIELD (seqPattern, seqPattern) // factory step pattern

#undef TYV_BUILD_FIELD

// The FX rack's module types the records fill slots with.
namespace rackModule
{
constexpr int chowTape = 0, opticalComp = 1, analogPhaser = 3, studioEq = 9, befacoSpring = 11, chowCentaur = 20,
              chowCassette = 32;
}
} // namespace buildField

struct FieldValue
{
    PresetAttributes::Locate field;
    double value;
};

// One FX slot the builder fills (the rack is switched on with it).
struct SlotValue
{
    int slot;
    int type;
    std::array<float, 5> knobs;
    bool parallel = false;
};

// Where a record starts: a default preset, or a copy of one of the three templates.
enum class RecordStart
{
    fresh,
    firstTemplate,
    secondTemplate,
    thirdTemplate
};

struct SeriesRecord
{
    int number;        // from 1, in series order
    const char* title; // the build-time name after "KEY 07: "
    std::initializer_list<FieldValue> values;
    std::initializer_list<SlotValue> slots = {};
    RecordStart start = RecordStart::fresh;
};

// A series' rows as one range.
struct SeriesRecords
{
    const SeriesRecord* first = nullptr;
    std::size_t count = 0;

    const SeriesRecord* begin() const noexcept { return first; }
    const SeriesRecord* end() const noexcept { return first + count; }
    std::size_t size() const noexcept { return count; }
};

template <std::size_t n>
constexpr SeriesRecords recordsOf (const SeriesRecord (&rows)[n])
{
    return { rows, n };
}

// True when the rows are numbered 1, 2, 3 ... in order.
constexpr bool numberedInOrder (const SeriesRecord* rows, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i].number != (int) i + 1)
            return false;
    return true;
}

using FactoryTemplates = std::array<Preset, 3>;

// "KEY 07: B3 Gospel Organ": the series prefix, the two-digit number and the title.
std::string buildTimeName (const char* prefix, int number, const char* title);

// The preset a record describes, as its finishing rule receives it: a default
// preset or a copy of its template, named, with the record's values and FX slots.
Preset buildSeriesPreset (const char* prefix, const SeriesRecord& record, const FactoryTemplates& templates);
