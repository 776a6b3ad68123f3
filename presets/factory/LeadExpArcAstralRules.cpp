/*
 * Completes the LED, EXP, ARC and AST presets: each rule writes the values its series shares,
 * matches words in the name against the tables, fills what is still unset and appends the result.
 * A table read through firstMatch gives a name one row, so its row order is a priority; one read
 * through eachMatch can apply several. Since set overwrites and fill yields to a value already
 * there, the order of steps within a rule decides which value stays.
 */
#include "presets/factory/FinishingRules.h"

#include "presets/factory/RuleSteps.h"

using namespace ruleSteps;
using namespace ruleFields;

namespace
{
//==============================================================================
// Leads.

constexpr KeywordRow leadWaves[] = {
    { { "Sync", "Scream", "Laser" }, { set (vco1Wave, wave::hardSync) } },
    { { "Talk", "Vocal", "Voice" }, { set (vco1Wave, wave::talkBox), setWhenOn (vco2Wave, wave::vocalAh, vco2On) } },
    { { "Super", "Trance", "Anthem" },
      { set (vco1Wave, wave::superSaw), set (vco2Wave, wave::superSaw), set (vco3On, 1), set (vco3Scale, 1),
        set (vco3Wave, wave::warmOctaves), set (vco3Detune, -0.06) } },
    { { "8-Bit", "Chiptune", "Arcade" }, { set (vco1Wave, wave::lofi8Bit) } },
    { { "FM", "Metal", "Bell" }, { set (vco1Wave, wave::fmMetalBell) } },
    { { "Warm", "Moog" }, { set (vco1Wave, wave::moogSaturated) } },
};

// The resonance is replaced only when it is low: 2.0 becomes 3.6, while 3.0 is kept.
constexpr KeywordRow leadFilters[] = {
    { { "Acid", "303", "Squelch" }, { set (vcfMode, 5) } },
    { { titleWord::albumTitle, "E-Bow", "Phaser" }, { set (vcfMode, 4), replaceBelow (vcfResonance, 2.5, 3.6) } },
};

// A name with words from both rows gets the first: "FM Scream" ends with warp mode 1, not 2.
constexpr KeywordRow leadWarps[] = {
    { { "FM", "Bell", "80s", "Cyber" }, { set (warpMode, 1), fill (wavefold, 2.8) } },
    { { "Fuzz", "Overdriven", "Scream", "Shredder" }, { set (warpMode, 2), fill (wavefold, 3.2) } },
};

constexpr KeywordRow leadModulation[] = {
    { { "Sync", "Laser", "Scream", "Metal", "FM", "Cutting" }, { fill (crossMod, 2.6) } },
    { { "Scream", "Raw", "Aggressive", "Vocal", "Talk" }, { fill (filterFm, 2.1) } },
};

// Read after leadFilters, so the vocal row's filter mode 2 overrides a mode chosen there, while
// the last row only fills: "Acid Fusion" keeps mode 5.
constexpr KeywordRow leadModules[] = {
    { { "Fuzz", "Overdriven", "Scream", "Shredder", "Laser", "Sync" },
      {},
      { fx (0, fxModule::chowCentaur, 5.8f, 6.5f, 7.0f, 5.0f, 5.2f) } },
    { { "Talk", "Vocal", "Voice", "Whistle" },
      { set (vcfMode, 2) },
      { fx (0, fxModule::chowTape, 3.2f, 1.8f, 5.8f, 2.0f, 4.0f) } },
    { { "Super", "Trance", "Anthem" }, {}, { fx (0, fxModule::dimensionBbd, 2.0f, 3.8f, 6.0f, 8.5f, 4.8f) } },
    { { "Fusion", "Smooth", "Liquid" }, { fill (vcfMode, 1) } },
};

//==============================================================================
// Experimental sounds.

constexpr KeywordRow experimentalVoices[] = {
    { { "Alien", "Extraterrestrial" }, { set (vco1Wave, wave::alienVocal), set (vco1LfoOn, 0), set (vco2LfoOn, 1) } },
    { { "Gong", "Metallic", "Plate" }, { set (vco1Wave, wave::inharmonicGong) } },
    { { "Choir", "Ghost", "Vocal" },
      { set (vco1Wave, wave::choirEnsemble), set (vco2Wave, wave::vocalOo), set (vco3Scale, 2),
        set (vco3Wave, wave::sopranoVoice), set (vco3On, 1) } },
    { { "Drone", "Horizon", "Abyss" },
      { set (vco1Wave, wave::warmOctaves), set (vco3Scale, 0), set (vco3Wave, wave::spectralFormant),
        set (vco3Detune, 0.07), set (vco3On, 1) } },
};

// Rows add up here: "Modular Chaos" gets both crossMod and filterFm.
constexpr KeywordRow experimentalExtras[] = {
    { { "Wormhole", "Meteorite", "Laser Harp" }, { set (vcfMode, 4), replaceBelow (vcfResonance, 2.5, 4.5) } },
    { { "Alien", "Modular", "Ring", "Metallic", "Drone" }, { fill (crossMod, 3.2) } },
    { { "Foghorn", "Noise", "Warp", "Chaos" }, { fill (filterFm, 2.8) } },
};

//==============================================================================
// The archive series, whose category comes with each preset.

constexpr KeywordRow arcAgedCircuits[] = {
    { { "Rhodes", "Suitcase", "OB-8", "Jupiter", "Solina", "CS-80", "Minitaur", titleWord::recordLabel },
      { replaceEqual (circuitAge, 1, 2) } },
};

// The row without words must stay last; above the others it would give organs and clavinets the
// cassette module.
constexpr KeywordRow arcKeysModules[] = {
    { { "Organ", "Hammond", "Gospel" }, {}, { fx (0, fxModule::rotarySpeaker, 6.2f, 5.0f, 3.2f, 8.0f, 7.2f) } },
    { { "Clav" }, {}, { fx (0, fxModule::befacoSpring, 4.5f, 5.0f, 6.0f, 3.5f, 3.8f) } },
    { {}, {}, { fx (0, fxModule::chowCassette, 2.5f, 1.8f, 1.8f, 5.0f, 4.2f) } },
};

constexpr KeywordRow arcPadFilter[] = {
    { { "OB-8", "Jupiter", "Silk" }, { fill (vcfMode, 1) } },
};

// Both amounts are fills, so a record's own crossMod or filterFm is kept.
constexpr KeywordRow arcExtras[] = {
    { { "FM", "Ring", "Modular", "Metallic", "Bell" }, { fill (crossMod, 2.5) } },
    { { "Acid", "Growl", "Vocal" }, { fill (filterFm, 2.0) } },
};

// "Detroit" takes the 18 dB low-pass over any mode; "Acid" only over the default.
constexpr KeywordRow arcFilterModes[] = {
    { { "Detroit" }, { set (vcfMode, 5) } },
    { { "Acid" }, { fill (vcfMode, 5) } },
};

//==============================================================================
// Astral sounds.

constexpr KeywordRow astralModulation[] = {
    { { "Pulsar", "Flare", "Supernova", "Nova", "Quasar", "Starlight", "Crystal", "Neutron" }, { fill (crossMod, 2.6) } },
    { { "Horizon", "Matter", "Wind", "Nebula", "Singularity", "Flare" }, { fill (filterFm, 2.2) } },
};

// The fallback fills filter mode 1 only where the record left the mode unset. The first row needs
// its full phrase: "Nebula" alone goes to the fallback, "Dark Nebula" does not.
constexpr KeywordRow astralFilters[] = {
    { { "Solar Wind", "Dark Nebula", titleWord::songTitle, "Space Echoes" },
      { set (vcfMode, 4), replaceBelow (vcfResonance, 2.5, 3.8) } },
    { {}, { fill (vcfMode, 1) } },
};
} // namespace

//==============================================================================
void finishLead (std::vector<Preset>& presets, Preset p)
{
    p.category = "Lead";
    p.tags = "Lead, Solo, Expressive";
    p.synth.atVibrato = 3.2f; // the section's own aftertouch amount (see RuleFields.h)

    apply (p, { fill (analogDrift, 1.6), fill (velToFilter, 4.2) });
    // Each table looks at the name afresh, so one word can act in several. "Neon Razor Sync Lead"
    // gets the hard sync wave here, crossMod 2.6 from leadModulation if unset, and the Centaur
    // module from leadModules.
    firstMatch (p, leadWaves);
    firstMatch (p, leadFilters);
    firstMatch (p, leadWarps);
    eachMatch (p, leadModulation);
    fillDelay (p, { 360.0f, 3.5f, {}, 2.0f, false });
    fillReverb (p, 6.0f, {}, 1.5f);
    p.synth.legato = true;
    apply (p, { fillHighPass (115.0) });
    firstMatch (p, leadModules);

    switchOnLfo1 (p, { 0, 0, 5.2f, 1.4f, 0.35f, 0.3f }, true);
    switchOnLfo2 (p, { 1, 1, 0.85f, 1.6f, {}, {} });
    fillLfoRoutes (p);

    append (presets, std::move (p));
}

void finishExperimental (std::vector<Preset>& presets, Preset p)
{
    p.category = "Experimental";
    p.tags = "Cinematic, Sci-Fi, Ambient, Drone";

    apply (p, { fill (analogDrift, 3.2) });
    // Assigned outright, so a temperament given by the record does not survive.
    p.synth.temperament = 1;
    // Every experimental sound gets this pair in slots 0 and 1. The two tables read below carry no
    // modules, so they leave both in place.
    storeFx (p, fx (0, fxModule::cloudsGrain, 7.5f, 6.2f, 5.0f, 8.5f, 4.2f));
    storeFx (p, fx (1, fxModule::crushDelay, 4.5f, 5.0f, 6.0f, 5.0f, 3.5f));

    firstMatch (p, experimentalVoices);
    eachMatch (p, experimentalExtras);
    fillArpRatchet (p, 6.0f);
    fillReverb (p, 8.2f, 3.0f, 3.5f);

    switchOnLfo1 (p, { 1, 1, 0.18f, 2.4f, {}, {} }, true);
    switchOnLfo2 (p, { 3, 1, 2.2f, 1.8f, {}, {} });
    fillLfoRoutes (p);

    append (presets, std::move (p));
}

void finishArc (std::vector<Preset>& presets, Preset p, std::string_view category)
{
    // Copied into the preset, so the caller's text need not outlive the call.
    p.category = std::string (category);

    apply (p, { fill (analogDrift, 1.5) });
    // Only a circuitAge of exactly 1 moves to 2; a record that chose another value keeps it.
    eachMatch (p, arcAgedCircuits);

    // A category outside these branches, such as "Lead", gets neither a module nor a high-pass
    // value and goes straight on to the shared steps.
    if (category == "Keys")
    {
        firstMatch (p, arcKeysModules);
        apply (p, { fillHighPass (80.0) });
    }
    else if (category == "Pad" || category == "Strings")
    {
        eachMatch (p, arcPadFilter);
        storeFx (p, fx (0, fxModule::dimensionBbd, 1.0f, 3.5f, 6.0f, 8.0f, 5.0f));
        apply (p, { fillHighPass (180.0) });
    }
    else if (category == "Bass")
    {
        storeFx (p, fx (0, fxModule::chowTape, 3.5f, 2.0f, 5.5f, 1.0f, 4.5f));
        // Assigned, where the keys and pad branches only fill: a bass loses a high-pass value from
        // its record.
        p.synth.hpfCutoff = 18.0f;
        p.synth.velocityCurve = 2; // the section's own curve (see RuleFields.h)
    }

    fillArpRatchet (p, 4.8f);
    eachMatch (p, arcExtras);
    // Follows the pad branch, which may have filled mode 1 already. A "Jupiter" pad that also says
    // "Acid" then keeps 1, while one that says "Detroit" still changes to 5.
    firstMatch (p, arcFilterModes);
    fillReverb (p, 6.0f, {}, 2.0f);

    append (presets, std::move (p));
}

void finishAstral (std::vector<Preset>& presets, Preset p)
{
    p.category = "Astral";

    // "Flare" is in both rows, so it brings crossMod 2.6 and filterFm 2.2 together, each only if
    // unset.
    eachMatch (p, astralModulation);
    firstMatch (p, astralFilters);
    storeFx (p, fx (0, fxModule::cloudsGrain, 7.5f, 6.5f, 7.2f, 8.5f, 4.0f));
    apply (p, { fillHighPass (190.0) });
    fillArpRatchet (p, 7.0f);
    fillReverb (p, 6.8f, 3.2f, 2.4f);

    switchOnLfo1 (p, { 1, 1, 0.22f, 1.8f, {}, {} }, true);
    switchOnLfo2 (p, { 0, 0, 4.8f, 0.7f, 0.4f, 0.4f });
    fillLfoRoutes (p);

    append (presets, std::move (p));
}
