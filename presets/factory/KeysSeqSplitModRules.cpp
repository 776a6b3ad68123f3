/*
 * Completes the KEY, SEQ, SPL and MOD presets and moves each to the end of the factory list. The
 * tables pair words in a preset's name with settings, effect modules and sometimes a follow-up
 * function; a row without words is the fallback and stands last. Values shared by a series are
 * written around these lookups, and the order matters where a table sets a value that an earlier
 * step filled.
 */
#include "presets/factory/FinishingRules.h"

#include "presets/factory/RuleSteps.h"

#include <algorithm>

using namespace ruleSteps;
using namespace ruleFields;

namespace
{
//==============================================================================
// Keys.

constexpr KeywordRow organWaves[] = {
    { { "Church", "Pipe" }, { set (vco1Wave, wave::churchPipe), set (vco2Wave, wave::bellSpectrum) } },
    { { "Farfisa", "Transistor" }, { set (vco1Wave, wave::transistorOrgan), set (vco2Wave, wave::pulse) } },
    { { "Gospel" }, { set (vco1Wave, wave::gospelOrgan), set (vco2Wave, wave::drawbar888) } },
    { {}, { set (vco1Wave, wave::drawbar888), set (vco2Wave, wave::gospelOrgan) } },
};

// Runs as the follow-up of the organ row in keyFamilies and searches the same name again: "Church
// Organ" takes the pipe pair, while a plain "Organ" reaches the row without words.
void chooseOrganWaves (Preset& p) { firstMatch (p, organWaves); }

// The tine piano's second oscillator rings brighter and dies sooner.
void brightenTineVco2 (Preset& p)
{
    auto& s = p.synth;
    if (! s.vco2On)
        return;
    // A cutoff of 4.2 gives 5.67, and anything above about 7.04 stops at 9.5. A decay of 2.2 gives
    // 1.21, and anything below about 0.36 is held at 0.2.
    s.vco2VcfCutoff = std::min (s.vcfCutoff * 1.35f, 9.5f);
    s.vco2EgDecay = std::max (s.egDecay * 0.55f, 0.2f);
}

// One family is taken per name, so row order is a priority. "Electric Piano" has to stand above
// the last row, whose "Piano" would also match it and give it the grand's wave.
constexpr KeywordRow keyFamilies[] = {
    { { "Organ", "B3", "Hammond" },
      { set (vcfMode, 1), set (blockVelocityCurve, 1) },
      { fx (0, fxModule::rotarySpeaker, 6.2f, 5.0f, 3.2f, 8.0f, 7.5f) },
      chooseOrganWaves },
    { { "Tine", "Rhodes", "Dyno", "Electric Piano", "DX" },
      { set (vco1Wave, wave::fmElectricPiano), set (velToFilter, 5.8), set (vcfKbdTrack, 2), set (vcfMode, 1),
        setWhenOn (vco2Wave, wave::fmMetalBell, vco2On), setWhenOn (vco2Resonance, 1.0, vco2On),
        set (blockVelocityCurve, 0) },
      { fx (0, fxModule::chowCassette, 2.2f, 1.8f, 1.4f, 5.2f, 4.2f) },
      brightenTineVco2 },
    { { "Wurlitzer", "Reed" },
      { set (vco1Wave, wave::reedOboe), set (vcfKbdTrack, 2), set (vcfMode, 1), set (blockVelocityCurve, 0) },
      { fx (0, fxModule::chowTape, 2.8f, 1.5f, 5.5f, 2.0f, 3.8f) } },
    { { "Clav" },
      { set (vco1Wave, wave::square303), set (vcfMode, 2), replaceBelow (vcfResonance, 3.0, 4.8), set (temperament, 2),
        set (vcfKbdTrack, 2), set (blockVelocityCurve, 1) },
      { fx (0, fxModule::befacoSpring, 4.5f, 5.0f, 6.0f, 3.5f, 3.8f) } },
    { { "Celesta", "Chime", "Glock", "Bell", "Crystal" },
      { set (vco1Wave, wave::digitalGlass), setWhenOn (vco2Wave, wave::glassChime, vco2On), set (vcfKbdTrack, 2),
        set (hpfCutoff, 180.0) },
      { fx (0, fxModule::miRings, 5.2f, 6.5f, 2.2f, 6.0f, 3.2f) } },
    { { "Grand", "Piano" },
      { set (vco1Wave, wave::harmonic1to8), set (temperament, 2), set (velToFilter, 5.2), set (vcfKbdTrack, 2),
        set (blockVelocityCurve, 0) } },
};

//==============================================================================
// Step sequences.

constexpr KeywordRow seqFlavours[] = {
    { { "Acid", "303", "Squelch" },
      { set (vcfMode, 5) },
      { fx (0, fxModule::chowCentaur, 4.5f, 6.2f, 6.5f, 5.0f, 4.5f) } },
    { {},
      {},
      { fx (0, fxModule::chowTape, 3.2f, 2.0f, 5.8f, 1.2f, 4.0f), fx (1, fxModule::opticalComp, 4.2f, 6.5f, 3.5f, 6.0f, 6.5f) } },
};

// Case counts, so "Plucked" is found through "Pluck" but "Harp" is not found through "Arp".
constexpr Keywords modPlucked { "Arp", "Kalimba", "Pluck" };
} // namespace

//==============================================================================
void finishKeys (std::vector<Preset>& presets, Preset p)
{
    // Written whatever the record says: a keys sound never keeps a brass or strings section or a
    // running arpeggiator.
    p.category = "Keys";
    p.brass.output = false;
    p.strings.output = false;
    p.arpOn = false;

    // The sub wave depends on the sub level being unset, so it comes before the step that fills
    // the level.
    apply (p, { fill (velToFilter, 4.5), fill (analogDrift, 1.3), fillWhenUnset (subWave, 1, subLevel),
                fill (subLevel, 1.8), fillHighPass (85.0) });

    // Comes after the fills so that a family has the last word: a tine sound ends with a
    // velToFilter of 5.8 even where 4.5 was just filled in.
    firstMatch (p, keyFamilies);

    // The tine and grand models bring their own room.
    if (p.synth.keyEngine != 0)
        p.reverbMix = 0.0f;
    else
        fillReverb (p, 5.5f, 4.0f, 1.8f);

    append (presets, std::move (p));
}

void finishSeq (std::vector<Preset>& presets, Preset p, int32_t patternIndex)
{
    p.category = "SEQ";
    p.seqOn = true;
    p.seqPattern = patternIndex;

    auto& s = p.synth;
    // A low volume is replaced, not raised to the limit: 5.9 becomes 9.2, while 6.0 stays.
    if (s.volume < 6.0f)
        s.volume = 9.2f;
    // A sequence needs a section that sounds. The synth is switched on only when all three are
    // off, so a sequence for brass or strings alone stays that way.
    if (! s.output && ! p.brass.output && ! p.strings.output)
        s.output = true;

    // Some row is found for any name: acid names get filter mode 5 and one module, the others get
    // two modules and keep their filter mode.
    firstMatch (p, seqFlavours);
    apply (p, { fillHighPass (110.0) });

    append (presets, std::move (p));
}

// The same module goes to every split sound, with no look at its name.
void finishSplit (std::vector<Preset>& presets, Preset p)
{
    p.category = "Split";
    storeFx (p, fx (0, fxModule::chowTape, 2.8f, 1.8f, 5.8f, 1.5f, 3.8f));
    append (presets, std::move (p));
}

void finishMod (std::vector<Preset>& presets, Preset p)
{
    if (! p.fxRackOn)
    {
        // This reads the working category from the builder, so the rule must run before
        // applyFinalNames replaces it.
        if (p.category == "Arp" || nameHasAny (p, modPlucked))
            storeFx (p, fx (0, fxModule::miRings, 5.0f, 6.5f, 2.2f, 6.0f, 3.4f));
        else
            storeFx (p, fx (0, fxModule::cloudsGrain, 6.8f, 5.8f, 5.0f, 7.5f, 3.2f));
    }
    append (presets, std::move (p));
}

bool nameOrTagsContain (const Preset& preset, std::string_view text)
{
    return contains (preset.name, text) || contains (preset.tags, text);
}
