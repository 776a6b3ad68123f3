#pragma once

#include "presets/factory/RuleFields.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

// What the finishing rules of the factory series have in common: keyword
// tests on the build-time name, stores that fill unset values, keyword rows
// and chains of them, FX-slot stores and the oscillators' LFO routes.
namespace ruleSteps
{
using PresetAttributes::Locate;

//==============================================================================
// Keyword tests: a keyword is found as a run of bytes anywhere in the text,
// with regard to case and none to word boundaries.
bool contains (std::string_view text, std::string_view keyword) noexcept;

constexpr int maxKeywords = 10;
using Keywords = std::array<std::string_view, maxKeywords>; // empty entries are unused

// True when the name holds any of the keywords. A list without a keyword
// is true for every name: it stands for "otherwise" at the end of a chain.
bool nameHasAny (const Preset& preset, const Keywords& keywords) noexcept;

// The same over the name, then the tags (the SYN and RIV rules read both).
bool nameOrTagsHaveAny (const Preset& preset, const Keywords& keywords) noexcept;

// Where a chain looks for its keywords.
enum class Look
{
    name,
    nameAndTags
};

//==============================================================================
// Unset values: what a builder left at the record's default. A float is unset
// at 0.001 or less, a choice at 0, a switch when off; an oscillator's LFO
// route at 0 or below, and the section's high-pass at 16 Hz or less
// (fillHighPass).
bool isUnsetField (const PresetAttributes::Field& field) noexcept;
constexpr bool isUnset (float value) noexcept { return value <= 0.001f; }
constexpr bool isUnset (int choice) noexcept { return choice == 0; }
constexpr bool isUnset (bool on) noexcept { return ! on; }
constexpr bool isUnsetRoute (int route) noexcept { return route <= 0; }

//==============================================================================
// One field store and the test that guards it. The test reads `condition`
// (the stored field itself unless another is named).
struct Store
{
    enum class When
    {
        never,  // an unused entry of a fixed-size list
        always,
        unset,  // the condition field is unset
        on,     // the condition field is not unset (a switch that is on)
        below,  // the condition field is below `limit`
        atMost, // the condition field is at most `limit`
        equal   // the condition field equals `limit`
    };

    Locate field = nullptr;
    double value = 0.0;
    When when = When::never;
    Locate condition = nullptr;
    double limit = 0.0;
};

constexpr Store set (Locate f, double v) { return { f, v, Store::When::always, f, 0.0 }; }
// The field takes v when it is unset.
constexpr Store fill (Locate f, double v) { return { f, v, Store::When::unset, f, 0.0 }; }
// The field takes v when `guard` is unset.
constexpr Store fillWhenUnset (Locate f, double v, Locate guard) { return { f, v, Store::When::unset, guard, 0.0 }; }
// The field takes v when the switch `guard` is on.
constexpr Store setWhenOn (Locate f, double v, Locate guard) { return { f, v, Store::When::on, guard, 0.0 }; }
// The field takes v when it is below `limit`.
constexpr Store replaceBelow (Locate f, double limit, double v) { return { f, v, Store::When::below, f, limit }; }
// The field takes v when it is at most `limit`.
constexpr Store replaceAtMost (Locate f, double limit, double v) { return { f, v, Store::When::atMost, f, limit }; }
// The field takes v when it holds exactly `old`.
constexpr Store replaceEqual (Locate f, double old, double v) { return { f, v, Store::When::equal, f, old }; }
// The section's high-pass (Hz) takes v when it is at most 16 Hz.
constexpr Store fillHighPass (double hz) { return replaceAtMost (ruleFields::hpfCutoff, 16.0, hz); }

constexpr int maxStores = 8;
using Stores = std::array<Store, maxStores>;

// Every test is taken on the preset as it stands before the first store, so
// a list may guard several fields by one that it also stores (rows hold at
// most maxStores; a list given inline is tested whole up to 64 stores).
void apply (Preset& preset, const Store* first, const Store* last);
void apply (Preset& preset, std::initializer_list<Store> stores);

//==============================================================================
// FX slots: slot n takes module `type` with five knob values; the rack is
// switched on, the slot on and in the serial chain. Other slots, the rack's
// output volume and soft clip stay as they are.
struct FxStore
{
    int slot = -1; // -1: an unused entry
    int type = 16;
    std::array<float, 5> knobs {};
};

constexpr FxStore fx (int slot, int type, float k1, float k2, float k3, float k4, float k5)
{
    return { slot, type, { k1, k2, k3, k4, k5 } };
}

// The rack's module types the rules choose.
namespace fxModule
{
constexpr int chowTape = 0, opticalComp = 1, analogPhaser = 3, dimensionBbd = 5, cloudsGrain = 7, miRings = 10,
              befacoSpring = 11, crushDelay = 13, chowCentaur = 20, rotarySpeaker = 31, chowCassette = 32;
}

// The wavetable bank's shapes the rules choose.
namespace wave
{
constexpr int pulse = 1, triangle = 4, superSaw = 6, square303 = 7, junoSaw = 8, moogSaturated = 9, hardSync = 10,
              transistorOrgan = 11, fmMetalBell = 12, fmElectricPiano = 13, fmWood = 14, digitalWire = 15,
              digitalGlass = 16, lofi8Bit = 17, glassChime = 22, drawbar888 = 24, gospelOrgan = 25, reedOboe = 26,
              churchPipe = 27, bellSpectrum = 28, harmonic1to8 = 29, inharmonicGong = 31, spectralFormant = 33,
              shimmerPartials = 34, warmOctaves = 35, vocalAh = 36, vocalOo = 38, talkBox = 41, choirEnsemble = 42,
              sopranoVoice = 46, alienVocal = 47;
}

// Words of the build-time names that name a person, a company or works.
namespace titleWord
{
constexpr std::string_view recordLabel = "Larkfield";     // basses 14 and 45, arc 27
constexpr std::string_view filmTitle = "Neonfall";        // brass 2
constexpr std::string_view albumTitle = "Heliotrope";     // lead 14
constexpr std::string_view songTitle = "Emerald Aurora";  // astral 28
constexpr std::string_view composer = "Quellmar";         // in no pad name
constexpr std::string_view band = "Brannholt";            // in no arpeggio name
}

void storeFx (Preset& preset, const FxStore& fx);

//==============================================================================
// A keyword row: when the name holds one of its keywords, it makes its stores,
// then its further stores (values computed from other fields), then its FX
// slots, in that order.
struct KeywordRow
{
    Keywords keywords {};
    Stores stores {};
    std::array<FxStore, 2> fx {};
    void (*further) (Preset&) = nullptr;
};

// A chain: only the first row whose keywords match makes its stores. Returns
// that row, or nullptr when none matched.
const KeywordRow* firstMatch (Preset& preset, const KeywordRow* first, const KeywordRow* last, Look look = Look::name);

template <size_t n>
const KeywordRow* firstMatch (Preset& preset, const KeywordRow (&rows)[n], Look look = Look::name)
{
    return firstMatch (preset, rows, rows + n, look);
}

// Separate tests: every matching row makes its stores, in order, each
// overwriting what earlier ones stored.
void eachMatch (Preset& preset, const KeywordRow* first, const KeywordRow* last);

template <size_t n>
void eachMatch (Preset& preset, const KeywordRow (&rows)[n])
{
    eachMatch (preset, rows, rows + n);
}

//==============================================================================
// Blocks several rules share.

// VCO1's LFO route becomes LFO 1 when unset; VCO2's when unset and VCO2
// plays; VCO3's when VCO3 plays and its route is unset. VCO1 is filled even
// while the synth section is silent.
void fillLfoRoutes (Preset& preset) noexcept;

struct LfoStore
{
    std::optional<int> wave; // unset: the builder's shape stays
    int target = 0;
    float speed = 0.0f;
    float depth = 0.0f;
    std::optional<float> delay, fadeTime;
};

// When LFO 1 is off: LFO 1 on with these values, whether the synth section
// sounds or not; no route changes.
void fillLfo1 (Preset& preset, const LfoStore& lfo) noexcept;
// When LFO 2 is off and VCO2 plays: LFO 2 on with these values; no route changes.
void fillLfo2 (Preset& preset, const LfoStore& lfo) noexcept;

// When LFO 1 is off and the synth section sounds: LFO 1 on with these values
// and, when asked, VCO1 routed to it.
void switchOnLfo1 (Preset& preset, const LfoStore& lfo, bool routeVco1) noexcept;

// When LFO 2 is off and the synth section sounds with VCO2: LFO 2 on with
// these values, VCO2 routed to it and VCO3 too when VCO3 plays.
void switchOnLfo2 (Preset& preset, const LfoStore& lfo) noexcept;

// When the reverb's mix is unset: size, damping (when given) and mix.
void fillReverb (Preset& preset, float size, std::optional<float> damp, float mix) noexcept;

struct DelayStore
{
    float timeMs = 0.0f;
    float feedback = 0.0f;
    std::optional<float> damp;
    float mix = 0.0f;
    bool pingPong = false; // true: switched on; false: left as it is
};

// When the delay's mix is unset: the delay's values.
void fillDelay (Preset& preset, const DelayStore& delay) noexcept;

// When the arpeggiator plays and its ratchet is unset: the ratchet.
void fillArpRatchet (Preset& preset, float ratchet) noexcept;

// The unison mode with its detune and spread.
void setUnison (Preset& preset, int mode, float detune, float spread) noexcept;

// The finished preset goes to the end of the list.
void append (std::vector<Preset>& presets, Preset&& preset);
} // namespace ruleSteps
