#pragma once

#include "dsp/sequencing/SequencerPatterns.h"
#include "dsp/settings/SettingsBlocks.h"

#include <array>
#include <optional>
#include <string>

// One FX-rack slot as presets and FX chains store it.
struct FxSlot
{
    int typeId = 16; // 0..44, 16 = empty
    bool enabled = false;
    bool parallel = false;
    std::array<float, 5> params { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f }; // knobs on 0..10
};

// The step sequencer's steps as the user drew them, kept with a sound whose
// steps no longer match the factory pattern it names.
struct PresetSequencerSteps
{
    static constexpr int numSteps = SequencerPattern::maxSteps;

    std::array<float, numSteps> levels {}; // 0..1
    std::array<int, numSteps> shapes {};   // step shape 0..4
    std::array<bool, numSteps> gates {};
    int length = 16; // 2..32

    bool operator== (const PresetSequencerSteps& other) const noexcept
    {
        return levels == other.levels && shapes == other.shapes && gates == other.gates && length == other.length;
    }
    bool operator!= (const PresetSequencerSteps& other) const noexcept { return ! (*this == other); }
};

// One complete sound, a plain value type. The three section records are whole
// copies of the engine's settings blocks, in the engine's units: seconds for
// the synth and brass envelope times, 0..1 for pulse widths, noise colour and
// sustain levels, a fifth of the knob for oscillator detune. The conversions
// to the parameters' scales live only in applying and capturing a preset.
struct Preset
{
    std::string name;
    std::string category = "Keys"; // "SEQ" also switches the step sequencer on
    std::string tags = "Vintage";  // joined by ";"
    bool favorite = false;         // in memory only; never written to files

    SynthSettings synth;
    BrassSettings brass;
    StringsSettings strings;

    float flangerSpeed = 0.5f;
    float flangerIntensity = 0.0f;
    float flangerFeedback = 0.0f;
    float flangerManual = 0.5f;
    bool flangerRouteSynth = false;
    bool flangerRouteBrass = false;
    bool flangerRouteStrings = false;
    bool delayVibratoOn = false;
    float delayVibratoIntensity = 0.0f;
    float joystickIntensity = 3.0f;
    float joystickSpeed = 4.0f;
    bool joystickBounce = false;
    float totalTune = 0.0f;
    float totalVolume = 5.0f;
    float gainTrimDb = 0.0f; // loudness trim; the processor's preset gain is 10^(dB/20)

    bool arpOn = false;
    bool arpLatch = false;
    bool arpSync = true;
    int arpRateSync = 3; // choice index
    float arpRateFree = 8.0f;
    int arpMode = 0;   // choice index
    int arpOctave = 1; // choice index
    float arpGate = 75.0f;
    float arpSwing = 50.0f;
    float arpRatchet = 0.0f;
    bool arpRouteSynth = true;
    bool arpRouteBrass = false;
    bool arpRouteStrings = false;

    float atVcfCutoff = 3.5f;
    float atVibrato = 2.5f;
    float atCrossMod = 0.0f;
    float atBowing = 4.0f;
    float mpeTimbreCutoff = 3.0f;
    bool mpeEnabled = true;

    float delayTime = 320.0f; // milliseconds; 2 or less is taken as seconds
    float delayFeedback = 3.5f;
    float delayDamp = 5.0f;
    float delayMix = 0.0f;
    bool delayPingPong = true;
    float reverbSize = 7.0f;
    float reverbDamp = 4.0f;
    float reverbMix = 0.0f;
    int masterTranspose = 2; // choice index

    bool seqOn = false;
    int seqPattern = -1; // factory step pattern to load; -1 none chosen (pattern 0 when the sequencer is on)
    // Drawn steps that replace the pattern's own once it is loaded; none for a
    // sound that plays its pattern as it stands.
    std::optional<PresetSequencerSteps> seqSteps;

    bool fxRackOn = false; // off: applying sets only each slot's on flag and type
    float fxRackVolume = 7.0f;
    bool fxRackSoftClip = true;
    std::array<FxSlot, 6> fxSlots {};
};

// Fills one slot of the preset and switches the rack on; an index outside
// 0..5 changes nothing.
void setPresetFxSlot (Preset& preset, int slot, int type, float p1, float p2, float p3, float p4, float p5,
                      bool parallel);
