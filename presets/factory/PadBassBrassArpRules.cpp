/*
 * Turns a built pad, bass, brass or arpeggio preset into its final form and adds it to the list.
 * Each finisher works on its own copy, fixes the category and the settings its section demands,
 * then lets keyword tables react to words in the preset's name. A firstMatch table settles on a
 * single row, while an eachMatch table applies every row that fits. The tables run in a set order
 * because later ones may write over waves, filter modes and effect slots from earlier ones,
 * whereas fill steps touch just what the builder left unset.
 */
#include "presets/factory/FinishingRules.h"

#include "presets/factory/RuleSteps.h"

#include <algorithm>

using namespace ruleSteps;
using namespace ruleFields;

namespace
{
//==============================================================================
// Pads.

constexpr Keywords stringPadWords { "String", "Cello", "Solina" };

// The third voice of a choir swells in after the others and lingers.
void lagChoirVoice (Preset& p)
{
    // Both times are scaled from the section's own envelope: an attack of 0.5 gives the third
    // voice 0.6, a release of 2 gives it 3. This runs after the row's stores, which have already
    // switched that voice on.
    auto& s = p.synth;
    s.vco3EgAttack = s.egAttack * 1.2f;
    s.vco3EgRelease = s.egRelease * 1.5f;
}

// A warm pad without a third oscillator gets a slightly flat triangle in VCO1's register.
void addWarmTriangle (Preset& p)
{
    auto& s = p.synth;
    // A third oscillator the builder set up is kept whole; only an idle one is borrowed for the
    // triangle.
    if (s.vco3On)
        return;
    s.vco3On = true;
    s.vco3Scale = s.vco1Scale;
    s.vco3Wave = wave::triangle;
    s.vco3Detune = -0.06f;
}

// The first row with a word in the name wins, so the order is a ranking: a "Warm Choir" becomes a
// choir and never reaches the warm row. Words are found anywhere in the name, with upper and lower
// case told apart.
constexpr KeywordRow padFamilies[] = {
    { { "Choir", "Angelic", "Voice", "Vocal" },
      { set (vco1Wave, wave::choirEnsemble), set (vco2Wave, wave::vocalAh), set (vco3On, 1), set (vco3Scale, 2),
        set (vco3Wave, wave::sopranoVoice), set (vco3Detune, 0.08) },
      { fx (0, fxModule::cloudsGrain, 7.2f, 6.2f, 6.5f, 8.0f, 3.8f) },
      lagChoirVoice },
    { { "Super", "Trance", "Anthem" },
      { set (vco1Wave, wave::superSaw), set (vco2Wave, wave::superSaw), set (vco3On, 1), set (vco3Scale, 0),
        set (vco3Wave, wave::warmOctaves), set (vco3Detune, -0.05) },
      { fx (0, fxModule::dimensionBbd, 2.0f, 3.5f, 6.0f, 8.5f, 5.0f) } },
    { { "Warm", "Moog", "Analog" },
      { set (vco1Wave, wave::moogSaturated), set (vcfMode, 1) },
      { fx (0, fxModule::chowTape, 2.4f, 1.2f, 5.5f, 2.5f, 3.8f) },
      addWarmTriangle },
    { { "Shimmer", "Glass", "Crystal" },
      { set (vco1Wave, wave::shimmerPartials), set (vco2Wave, wave::digitalGlass) },
      { fx (0, fxModule::cloudsGrain, 7.5f, 6.5f, 7.5f, 8.5f, 4.0f) } },
    { { "Octave", "Cathedral" },
      { set (vco1Wave, wave::warmOctaves), set (vco3On, 1), set (vco3Scale, 2), set (vco3Wave, wave::shimmerPartials) },
      { fx (0, fxModule::chowTape, 2.5f, 1.2f, 5.8f, 1.5f, 3.5f) } },
    { { "CS-80", titleWord::composer, "Silk", "OB-8" },
      { set (vcfMode, 1) },
      { fx (0, fxModule::chowTape, 2.2f, 1.2f, 5.5f, 2.2f, 3.8f) } },
};

// These rows run after padFamilies and may replace part of it: a "Warm Phaser" pad first gets
// filter mode 1, then mode 4 here, and its slot 0 is stored a second time. Resonance below 2.5 is
// lifted to 3.8; higher values stay.
constexpr KeywordRow padExtras[] = {
    { { "Solina", "Orchestral", "Quartet" },
      { set (stringsOutput, 1), set (stringsVolume, 7.2), set (stringsScale16, 1), set (stringsScale8, 1),
        set (ensembleOff, 0) } },
    { { "Flang", "Sweep", "Phaser", "Hollow", "Rotary", "Nebula" },
      { set (vcfMode, 4), replaceBelow (vcfResonance, 2.5, 3.8) },
      { fx (0, fxModule::analogPhaser, 1.8f, 5.5f, 4.2f, 6.0f, 4.5f) } },
};

//==============================================================================
// Basses.

// A round bass never clicks in faster than 6 ms.
void softenBassAttack (Preset& p) { p.synth.egAttack = std::max (p.synth.egAttack, 0.006f); }

// The conditions of a row are tested before anything is written, so subOctave and subWave still
// see subLevel as the builder left it, although the first store fills it. A builder's own sub thus
// keeps its octave and wave. The last row has no keywords and so catches every bass the first row
// missed.
constexpr KeywordRow bassBody[] = {
    { { "Sub", "Round", "Deep", "Sine", "Smooth", "R&B", "808", titleWord::recordLabel, "Dub", "Finger" },
      { fill (subLevel, 6.5), fillWhenUnset (subOctave, 0, subLevel), fillWhenUnset (subWave, 1, subLevel) },
      { fx (0, fxModule::opticalComp, 3.5f, 4.5f, 5.0f, 5.5f, 7.0f) },
      softenBassAttack },
    { {}, { fill (subLevel, 4.5), fillWhenUnset (subOctave, 0, subLevel), fillWhenUnset (subWave, 0, subLevel) } },
};

constexpr KeywordRow bassFilter[] = {
    { { "303", "Acid", "Squelch" },
      { set (vco1Wave, wave::square303), setWhenOn (vco2Wave, wave::junoSaw, vco2On), set (vcfMode, 5) },
      { fx (0, fxModule::chowCentaur, 4.5f, 6.5f, 6.5f, 5.2f, 4.5f) } },
    { { "Rubber", "Detroit", "Zap" },
      { set (vcfMode, 5) },
      { fx (0, fxModule::chowCentaur, 4.0f, 6.0f, 6.2f, 5.0f, 4.0f) } },
};

// Runs after bassFilter and can replace its choices: an "Acid Sub" bass gets square303 first and
// ends on warmOctaves, still with filter mode 5. A "Fat Sub" stops at the first row and keeps its
// wave.
constexpr KeywordRow bassColour[] = {
    { { "Moog", "Punch", "Drive", "Solid", "Fat" },
      { set (warpMode, 2), fill (wavefold, 2.2) },
      { fx (0, fxModule::chowTape, 3.6f, 2.0f, 5.5f, 1.0f, 4.2f), fx (1, fxModule::opticalComp, 4.8f, 6.0f, 4.0f, 6.0f, 6.5f) } },
    { { "Sub", "30Hz", "808", "Dub" }, { set (vco1Wave, wave::warmOctaves) } },
    { { "Organ", "House" },
      { set (vco1Wave, wave::drawbar888), set (vco2Wave, wave::gospelOrgan) },
      { fx (0, fxModule::rotarySpeaker, 5.5f, 4.5f, 3.0f, 7.5f, 6.0f) } },
    { { "Metallic", "FM", "Slap" },
      { set (vco1Wave, wave::digitalWire), set (vcfMode, 2), replaceBelow (vcfResonance, 3.0, 5.2) },
      { fx (0, fxModule::chowCentaur, 3.8f, 6.5f, 6.5f, 4.8f, 4.0f) } },
};

// A "Monster" bass gets both filter FM and unison, as each row is tried on its own. Unison detune
// and spread depend on the mode as it was before the row, so they come only along with a newly
// filled mode, and then replace the zero spread finishBass stored.
constexpr KeywordRow bassExtras[] = {
    { { "Metallic", "FM", "Industrial", "Slap", "Iron", "Cyber" }, { fill (crossMod, 2.4) } },
    { { "Acid", "Growl", "Reese", "Raw", "Grit", "Monster" }, { fill (filterFm, 1.9) } },
    { { "Fat", "Reese", "Monster", "Growl", "Sync", "Saw" },
      { fill (unisonMode, 3), fillWhenUnset (unisonDetune, 2.4, unisonMode),
        fillWhenUnset (unisonSpread, 5.0, unisonMode) } },
};

//==============================================================================
// Brass.

constexpr KeywordRow brassTape[] = {
    { { titleWord::filmTitle, "CS-80", "Fanfare", "Stadium" },
      {},
      { fx (0, fxModule::chowTape, 2.6f, 1.5f, 5.8f, 1.2f, 3.8f) } },
};

//==============================================================================
// Arpeggios.

constexpr KeywordRow arpWaves[] = {
    { { "Chime", "Crystal", "Glass", "Glock", "Bell" },
      { set (vco1Wave, wave::glassChime), setWhenOn (vco2Wave, wave::digitalGlass, vco2On) } },
    { { "Acid", "303" }, { set (vco1Wave, wave::square303), set (vcfMode, 5) } },
    { { "8-Bit", "Chiptune", "Arcade" }, { set (vco1Wave, wave::lofi8Bit) } },
    { { "Trance", "Anthem", "Super" }, { set (vco1Wave, wave::superSaw) } },
    { { "Pluck", "Marimba", "Wood" }, { set (vco1Wave, wave::fmWood) } },
};

constexpr KeywordRow arpTone[] = {
    { { "Flang", "Jet", "Phaser", "Swirl" }, { set (vcfMode, 4), replaceBelow (vcfResonance, 2.5, 4.0) } },
    { { "Crystal", "Chime", "Bell", "Glass", "8-Bit" }, { set (warpMode, 1), fill (wavefold, 2.6) } },
};

// A ratchet the builder set stays; the chain still stops at its first match.
constexpr KeywordRow arpRatchets[] = {
    { { "Glitch", "Burst", "IDM", "Drill", "Cascade", "Tri" }, { fill (arpRatchet, 7.5) } },
    { { "Roll", "Cyber", "Industrial", "8-Bit", "Chiptune", "Fast" }, { fill (arpRatchet, 9.2) } },
    { { "Acid", "Computer", "Techno", "Trance", "Anthem", "Run" }, { fill (arpRatchet, 4.8) } },
    { { "Disco", "Groove", "Funk", "Bounce", "Pluck", "Pulse" }, { fill (arpRatchet, 2.2) } },
};

// An "Acid" arpeggio matches both rows and gets cross modulation 2.5 as well as filter FM 2.2,
// wherever the builder left them unset.
constexpr KeywordRow arpModulation[] = {
    { { "Alien", "Sci-Fi", "Acid", "8-Bit", "Crystal" }, { fill (crossMod, 2.5) } },
    { { "Industrial", "Acid", "Alien", "Bubble" }, { fill (filterFm, 2.2) } },
};

// This is a fill and not a set: finishArp runs it after arpWaves and arpTone, so mode 5 from an
// "Acid" name or mode 4 from a "Flang" name survives.
constexpr KeywordRow arpSchool[] = {
    { { "Berlin", titleWord::band, "School" }, { fill (vcfMode, 1) } },
};

constexpr KeywordRow arpModules[] = {
    { { "Chime", "Crystal", "Glass", "Bell", "Pluck", "Harp", "Marimba" },
      {},
      { fx (0, fxModule::miRings, 5.2f, 6.8f, 2.2f, 6.2f, 3.4f) } },
    { { "Acid", "Cyber", "Industrial", "Techno" },
      {},
      { fx (0, fxModule::chowCentaur, 4.0f, 6.0f, 6.5f, 4.8f, 3.8f) } },
};

constexpr KeywordRow arpUnison[] = {
    { { "Sync", "Trance", "Saw", "Monster", "Rave" },
      { fill (unisonMode, 1), fillWhenUnset (unisonDetune, 2.4, unisonMode),
        fillWhenUnset (unisonSpread, 6.5, unisonMode) } },
};
} // namespace

//==============================================================================
void finishPad (std::vector<Preset>& presets, Preset p)
{
    auto& s = p.synth;
    p.category = nameHasAny (p, stringPadWords) ? "Strings" : "Pad";
    p.arpOn = false;
    s.atVcfCutoff = 5.2f; // the section's own aftertouch amounts (see RuleFields.h)
    s.atVibrato = 2.0f;

    apply (p, { fill (analogDrift, 2.4) });
    if (isUnset (s.unisonMode) && s.output)
        setUnison (p, 1, 2.4f, 7.8f);
    if (isUnset (s.subLevel) && s.output)
    {
        s.subLevel = 2.6f;
        s.subWave = 1;
    }
    apply (p, { fillHighPass (190.0) });

    // The families may switch VCO3 on, so they come before the LFO steps: switchOnLfo2 and
    // fillLfoRoutes route VCO3 only if it is already on.
    firstMatch (p, padFamilies);
    eachMatch (p, padExtras);

    switchOnLfo1 (p, { 1, 1, 0.3f, 1.5f, {}, {} }, true);
    switchOnLfo2 (p, { 0, 0, 4.8f, 0.75f, 0.45f, 0.4f });
    fillLfoRoutes (p);
    fillReverb (p, 7.5f, 3.5f, 3.2f);
    fillDelay (p, { 420.0f, 3.8f, {}, 2.0f, true });

    append (presets, std::move (p));
}

void finishBass (std::vector<Preset>& presets, Preset p)
{
    auto& s = p.synth;
    p.category = "Bass";
    p.strings.output = false;
    p.arpOn = false;
    s.assignMode = 1;
    s.velocityCurve = 2; // the section's own curve (see RuleFields.h)

    if (isUnset (s.unisonMode))
        s.unisonSpread = 0.0f;
    // Only a negative velocity amount is replaced; zero stays zero. An attack of 0.0001 s or less
    // becomes 0.0035 s here, and softenBassAttack later raises it to 0.006 s for the round basses,
    // so bassBody has to follow this step.
    apply (p, { replaceBelow (velToFilter, 0.0, 5.0), fill (analogDrift, 1.0), set (hpfCutoff, 18.0),
                replaceAtMost (egAttack, 0.0001, 0.0035) });

    firstMatch (p, bassBody);
    apply (p, { fill (vcfDrive, 2.8) });
    firstMatch (p, bassFilter);
    firstMatch (p, bassColour);
    eachMatch (p, bassExtras);

    append (presets, std::move (p));
}

void finishBrass (std::vector<Preset>& presets, Preset p)
{
    // Strings are switched off for every brass preset, but the synth and brass outputs stay as
    // built. Unison and LFO 1 are added only when the synth section plays.
    auto& s = p.synth;
    p.category = "Brass";
    p.strings.output = false;
    p.arpOn = false;
    s.atVcfCutoff = 5.5f; // the sections' own aftertouch amounts (see RuleFields.h)
    p.brass.atVcfCutoff = 6.5f;

    apply (p, { replaceBelow (velToFilter, 0.0, 5.2), fill (analogDrift, 2.2), fillHighPass (110.0) });
    if (s.output && isUnset (s.unisonMode))
        setUnison (p, 1, 2.8f, 7.5f);

    eachMatch (p, brassTape);

    // A delayed vibrato on whatever shape and routes the builder chose.
    switchOnLfo1 (p, { {}, 0, 5.2f, 1.0f, 0.5f, 0.4f }, false);
    fillReverb (p, 6.8f, 4.0f, 2.4f);

    append (presets, std::move (p));
}

void finishArp (std::vector<Preset>& presets, Preset p)
{
    auto& s = p.synth;
    p.category = "Arp";
    p.arpOn = true;
    p.arpSync = true;

    firstMatch (p, arpWaves);
    eachMatch (p, arpTone);
    firstMatch (p, arpRatchets);
    eachMatch (p, arpModulation);
    apply (p, { fill (velToFilter, 5.2), fill (analogDrift, 1.4), fillHighPass (135.0) });
    eachMatch (p, arpSchool);
    firstMatch (p, arpModules);

    if (isUnset (s.subLevel) && s.output)
    {
        s.subLevel = 3.6f;
        s.subWave = 0;
    }
    eachMatch (p, arpUnison);
    // Delay and reverb are each all or nothing: a preset that already has a mix of its own keeps
    // every setting of that effect.
    fillDelay (p, { 300.0f, 4.2f, 5.5f, 2.8f, true });
    fillReverb (p, 6.5f, 3.5f, 2.0f);

    append (presets, std::move (p));
}
