/*
 * Builds the whole series: each record becomes a preset, is finished here and joins the list in
 * record order. finishRiviera first silences the sections that the preset's exact name does not
 * keep, then picks waves, filter mode, warp, modulation, high-pass and effect from words in the
 * name or tags and from the category. Each choice is a chain of its own, so one preset may count
 * as different kinds of sound in different steps. Waves come before modulation because they may
 * switch on the third oscillator, which the modulation step then routes.
 */
#include "presets/factory/FinishingRules.h"
#include "presets/factory/RuleSteps.h"
#include "presets/factory/TaggedSeries.h"

#include <string>
#include <unordered_set>

using namespace ruleSteps;
using namespace ruleFields;

namespace
{
// Working tags that name a person, a family and a run of recordings.
namespace rivieraWord
{
// These words are searched for by exact spelling; a record that spells one differently falls
// through to the later rules without any error.
constexpr std::string_view person = "Delaunoy"; // RIV 01 to 04, 08, 09, 12
constexpr std::string_view family = "Marivel";  // RIV 06, 11
constexpr std::string_view tapes = "Sorbelune";  // RIV 52, 53, 54, 59
constexpr std::string_view choirVillage = "Fontvieille"; // RIV 82's title
constexpr std::string_view stringsTown = "Beausoleil";   // RIV 86's title
constexpr std::string_view islands = "Lerins";           // RIV 43's first title word
} // namespace rivieraWord

using namespace rivieraWord;

// Only these sounds keep the strings or the brass section; every other one
// plays its synth section alone.
bool keepsStrings (const std::string& name)
{
    // Whole names are compared, series code and punctuation included, so a renamed preset loses
    // its strings until this set is changed too. Being listed only prevents the switch-off; it
    // does not turn a section on.
    static const std::unordered_set<std::string> names {
        "RIV 14: Escalet Piano",     "RIV 16: Antibes Strings", "RIV 43: Lerins Silk Strings",
        "RIV 80: Port Hercule Pad",  "RIV 82: Fontvieille",     "RIV 86: Beausoleil",
        "RIV 100: Cote d'Azur",
    };
    return names.count (name) != 0;
}

bool keepsBrass (const std::string& name)
{
    // RIV 80 and RIV 100 stand in both sets, so they can play all three sections.
    static const std::unordered_set<std::string> names {
        "RIV 08: Club 55 House",      "RIV 12: Saint-Tropez Brass", "RIV 58: Mont Vinaigre Horn",
        "RIV 68: Chateau Brass",      "RIV 76: Saint-Paul Brass",   "RIV 79: Monte-Carlo",
        "RIV 80: Port Hercule Pad",   "RIV 84: Larvotto Sax Synth", "RIV 100: Cote d'Azur",
    };
    return names.count (name) != 0;
}

// The short "EP" matches wherever those two capitals stand together; "Deep" does not match.
constexpr Keywords electricPiano { "Rhodes", "Electric Piano", "EP", "Pampelonne" };
constexpr Keywords organ { "Organ", "Salis Sunset" };
constexpr Keywords bells { "Bells", "Music Box", "Glass", "Ile Riou", "Sainte-Marguerite" };
constexpr Keywords acid { "Acid", "Almanarre" };

bool has (const Preset& p, const Keywords& k) noexcept { return nameOrTagsHaveAny (p, k); }
bool has (const Preset& p, std::string_view word) noexcept { return nameOrTagsContain (p, word); }
bool isCategory (const Preset& p, const char* category) { return p.category == category; }

// Adds a third voice only when the builder left that oscillator off, and leaves its detune alone;
// anthemOctave is the variant that detunes the voice and leaves its envelope.
void voiceLayer (Preset& p, int scale, int wave, float attack, float release)
{
    auto& s = p.synth;
    if (s.vco3On)
        return;
    s.vco3On = true;
    s.vco3Scale = scale;
    s.vco3Wave = wave;
    s.vco3EgAttack = attack;
    s.vco3EgRelease = release;
}

void choirLayer (Preset& p) { voiceLayer (p, 2, wave::shimmerPartials, 0.4f, 1.8f); }
void padChoirLayer (Preset& p) { voiceLayer (p, 2, wave::choirEnsemble, 0.35f, 1.6f); }

void anthemOctave (Preset& p)
{
    auto& s = p.synth;
    if (s.vco3On)
        return;
    s.vco3On = true;
    s.vco3Scale = 0;
    s.vco3Wave = wave::warmOctaves;
    s.vco3Detune = -0.04f;
}

// The order ranks the kinds of sound: a "Glass Choir" takes the bell waves, not the choir ones.
// The replaceEqual pairs change VCO2's wave only if it was built with one of the listed numbers,
// and both tests are done before either store, so one cannot trigger the other.
constexpr KeywordRow waveChoices[] = {
    { electricPiano,
      { set (vco1Wave, wave::fmElectricPiano), replaceEqual (vco2Wave, 1, wave::fmMetalBell),
        replaceEqual (vco2Wave, 5, wave::fmMetalBell), fill (crossMod, 1.2) } },
    { { "Talkbox", "Formant", "Vocoder" },
      { set (vco1Wave, wave::talkBox), replaceEqual (vco2Wave, 0, wave::vocalAh), replaceEqual (vco2Wave, 1, wave::vocalAh) } },
    { { "Clav", "Tahiti Plage", "Wah" }, { set (vco1Wave, wave::reedOboe), set (vco2Wave, wave::square303) } },
    { organ, { set (vco1Wave, wave::drawbar888), set (vco2Wave, wave::gospelOrgan) } },
    { bells, { set (vco1Wave, wave::digitalGlass), set (vco2Wave, wave::glassChime) } },
    { { "Choir", choirVillage, stringsTown },
      { set (vco1Wave, wave::choirEnsemble), set (vco2Wave, wave::sopranoVoice) },
      {},
      choirLayer },
    { { "Stadium", "Monte-Carlo Grand", "Flagship", "Climax", "Colossal Horizon" },
      { set (vco1Wave, wave::superSaw), set (vco2Wave, wave::moogSaturated) },
      {},
      anthemOctave },
    { { "Horizon Pad", islands, "Port Hercule" },
      { set (vco1Wave, wave::warmOctaves), set (vco2Wave, wave::superSaw) },
      {},
      padChoirLayer },
};

// Ranked apart from waveChoices: the choir row stands before the bells here, so the same "Glass
// Choir" with its bell waves gets cloudsGrain and not miRings.
constexpr KeywordRow fxChoices[] = {
    { electricPiano, {}, { fx (0, fxModule::chowCassette, 2.2f, 1.8f, 1.4f, 5.0f, 4.2f) } },
    { organ, {}, { fx (0, fxModule::rotarySpeaker, 6.2f, 5.0f, 3.2f, 8.0f, 7.2f) } },
    { { "Choir", choirVillage, stringsTown, "Horizon Pad", islands, "Port Hercule" },
      {},
      { fx (0, fxModule::cloudsGrain, 7.2f, 6.0f, 7.2f, 8.0f, 3.8f) } },
    { { "Acid", "Almanarre", "FrenchTouch", person, family },
      {},
      { fx (0, fxModule::chowCentaur, 4.5f, 6.2f, 6.8f, 5.0f, 4.5f) } },
    { bells, {}, { fx (0, fxModule::miRings, 5.2f, 6.5f, 2.0f, 6.0f, 3.2f) } },
    { { "Stadium", "Monte-Carlo Grand", "Flagship", "Climax" },
      {},
      { fx (0, fxModule::chowTape, 2.8f, 1.5f, 6.0f, 1.5f, 4.0f) } },
};

void chooseWaves (Preset& p)
{
    // The acid waves are a fallback for presets no row claimed: an "Acid Organ" keeps its organ
    // waves, though chooseFilterMode still gives it filter mode 5.
    if (firstMatch (p, waveChoices, Look::nameAndTags) != nullptr)
        return;
    if (has (p, acid) || (has (p, person) && isCategory (p, "Bass")))
    {
        p.synth.vco1Wave = wave::square303;
        if (p.synth.vco2Wave == 0)
            p.synth.vco2Wave = wave::digitalWire;
    }
}

// Acid outranks the other test. With mode 4 a resonance of 2.0 becomes 3.8, while 2.5 or more
// stays.
void chooseFilterMode (Preset& p)
{
    auto& s = p.synth;
    if (has (p, acid))
    {
        s.vcfMode = 5;
    }
    else if (has (p, tapes) || contains (p.name, "Sweeping Pad"))
    {
        s.vcfMode = 4;
        if (s.vcfResonance < 2.5f)
            s.vcfResonance = 3.8f;
    }
}

void chooseWarp (Preset& p)
{
    auto& s = p.synth;
    if (has (p, Keywords { "Rhodes", "Electric Piano", "Bells", "Glass" }))
        s.warpMode = 1;
    else if (has (p, Keywords { "FrenchTouch", "Distortion", family })
             || (isCategory (p, "Bass") && s.warpAmount > 0.01f))
        s.warpMode = 2;
}

// LFO settings are filled only where that LFO is off, but the routes are written regardless: a
// builder's own LFO keeps its shape while the routing is replaced.
void fillModulation (Preset& p, const LfoStore& one, const LfoStore& two, bool routeVco3)
{
    fillLfo1 (p, one);
    fillLfo2 (p, two);
    auto& s = p.synth;
    s.vco1LfoRoute = 1;
    s.vco2LfoRoute = 2;
    if (routeVco3 && s.vco3On)
        s.vco3LfoRoute = 2;
}

// The electric piano test comes first, so a "Rhodes Pad" gets the piano's movement. A sound that
// fits no branch gets no LFO settings, only the switches and routes that follow.
void chooseModulation (Preset& p)
{
    if (has (p, electricPiano))
        fillModulation (p, { 0, 2, 4.6f, 2.2f, {}, {} }, { 0, 0, 0.65f, 0.4f, {}, {} }, false);
    else if (isCategory (p, "Pad") || has (p, Keywords { "Pad", "Horizon", "Choir", "Ethereal", "Dreamwave", "Strings Wash", "Shimmer" }))
        fillModulation (p, { 1, 1, 0.28f, 1.6f, {}, {} }, { 0, 0, 4.8f, 0.75f, 0.45f, 0.4f }, true);
    else if (isCategory (p, "Lead") || has (p, Keywords { "Lead", "Talkbox", "Vocoder", "Formant", "Singing" }))
        fillModulation (p, { 0, 0, 5.2f, 1.2f, 0.35f, 0.3f }, { 1, 1, 0.85f, 1.8f, {}, {} }, false);
    else if (isCategory (p, "Brass") || has (p, Keywords { "Brass", "Horn", "Stadium" }))
        fillModulation (p, { 0, 0, 5.0f, 0.85f, 0.5f, {} }, { 1, 1, 0.35f, 1.4f, {}, {} }, false);

    auto& s = p.synth;
    s.vco1LfoOn = true;
    s.vco2LfoOn = true;
    // Routes of 1 or above stay, so the 2 from fillModulation survives. VCO3 gets 1 here when
    // routeVco3 was false and the builder gave it no route.
    if (s.vco1LfoRoute < 1)
        s.vco1LfoRoute = 1;
    if (s.vco2LfoRoute < 1 && s.vco2On)
        s.vco2LfoRoute = 1;
    if (s.vco3On)
    {
        s.vco3LfoOn = true;
        if (s.vco3LfoRoute < 1)
            s.vco3LfoRoute = 1;
    }
}

// The high-pass clears room under each kind of sound; a lead also plays legato.
// The synth block's own aftertouch and velocity-curve amounts are set as the
// other rules set them: they stay with the built preset only.
void chooseHighPassAndPlaying (Preset& p)
{
    // Words can outweigh the category because the branches are tried in order: a bass tagged
    // "Lead" takes the lead branch before the bass one, so it plays legato and misses the fixed 18
    // Hz high-pass.
    auto& s = p.synth;
    auto fillHpf = [&s] (float hz) {
        // A cutoff of 16 Hz or lower counts as not chosen and is replaced; a built 40 Hz stays in
        // the branches that use this helper.
        if (s.hpfCutoff <= 16.0f)
            s.hpfCutoff = hz;
    };
    if (isCategory (p, "Pad") || has (p, Keywords { "Pad", "Horizon", "Choir" }))
    {
        fillHpf (190.0f);
    }
    else if (isCategory (p, "Keys") || has (p, Keywords { "Rhodes", "Electric Piano" }))
    {
        fillHpf (90.0f);
        s.atVcfCutoff = 5.2f;
    }
    else if (isCategory (p, "Lead") || has (p, "Lead"))
    {
        fillHpf (115.0f);
        s.legato = true;
        s.atVibrato = 3.0f;
    }
    else if (isCategory (p, "Bass"))
    {
        s.hpfCutoff = 18.0f;
        s.velocityCurve = 2;
    }
}
} // namespace

void finishRiviera (std::vector<Preset>& presets, Preset p)
{
    if (! keepsStrings (p.name))
        p.strings.output = false;
    if (! keepsBrass (p.name))
        p.brass.output = false;

    chooseWaves (p);
    chooseFilterMode (p);
    chooseWarp (p);

    // Before the high-pass below: the oscillators keep the section's built one.
    p.synth.resolveInheritedVoiceSettings();

    chooseModulation (p);
    chooseHighPassAndPlaying (p);
    firstMatch (p, fxChoices, Look::nameAndTags);

    append (presets, std::move (p));
}

void buildRivieraSeries (std::vector<Preset>& presets)
{
    // Presets already in the list stay untouched; the series is added behind them.
    for (const auto& row : rivieraSeriesRecords)
        finishRiviera (presets, buildTaggedPreset ("RIV", row));
}
