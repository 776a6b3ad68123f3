#pragma once

#include <JuceHeader.h>

namespace TyvDSP
{
// Outcome of analysing a user's audio sample: a plain value. A default result
// is an unsuccessful one. Every suggestion is held in the plain units of the
// parameter it is written to (0..10 knobs, -5..5 detunes, filter envelope
// amount and strings equaliser, Hz for the high-pass, seconds for the delay
// time, choice indices for the ints); the pitch fields, the wave name, the
// stereo width, the measured envelope and the refinement figures are only
// information.
struct SampleAnalysisResult
{
    bool success = false;
    juce::String errorMessage;

    // Pitch.
    float pitchHz = 0.0f;
    int midiNote = 60;
    float cents = 0.0f;         // -50..50
    juce::String noteName;      // "A4"
    float confidence = 0.0f;    // 0..1

    // Synth section.
    int vco1Scale = 1;          // 0 = 16', 1 = 8', 2 = 4'
    int vco1Wave = 0;           // wavetable shape 0..47
    juce::String waveName { "Sawtooth" };
    float vco1PulseWidth = 5.0f;
    float vco1Detune = 0.0f;
    bool vco2On = false;
    int vco2Scale = 1;
    int vco2Wave = 0;
    float vco2Detune = 0.0f;
    float subLevel = 0.0f;
    int subOctave = 0;          // 0 "-1 OCT", 1 "-2 OCT"
    int subWave = 0;            // 0 "SQR", 1 "SIN", 2 "PLS 25%"
    float vcfCutoff = 5.0f;
    float vcfResonance = 0.0f;
    float vcfEgIntensity = 0.0f;
    float vcfDrive = 2.5f;
    int vcfMode = 0;            // 0 "24dB LP"
    float hpfCutoff = 15.0f;    // Hz
    int chorusMode = 0;         // 0 "OFF", 1 "I", 2 "II", 3 "I+II"
    float stereoWidth = 0.0f;   // side share of the energy, 0..1
    float hammerStrike = 0.0f;
    float tineBark = 0.0f;
    int vcfKeyTrack = 1;        // 0 "OFF", 1 "HALF", 2 "FULL"
    float egAttack = 1.0f;
    float egDecay = 4.0f;
    float egSustain = 7.0f;
    float egRelease = 3.0f;

    // Brass section.
    bool brassOn = false;
    bool brassScale16 = true;
    bool brassScale8 = false;
    float brassCutoff = 4.0f;
    float brassResonance = 2.0f;
    float brassEgIntensity = 6.0f;
    float brassAttack = 1.5f;
    float brassDecay = 4.0f;
    float brassSustain = 5.0f;
    float brassRelease = 3.0f;
    float brassVolume = 7.0f;
    int brassChorus = 0;        // 0 "OFF", 1 "I"

    // Strings section.
    bool stringsOn = false;
    bool stringsScale16 = true;
    bool stringsScale8 = true;
    bool stringsScale4 = false;
    float stringsAttack = 2.0f;
    float stringsDecay = 3.0f;
    float stringsSustain = 8.0f;
    float stringsRelease = 4.0f;
    bool stringsEnsemble = true;
    float stringsEqHigh = 0.0f;
    float stringsEqLow = 0.0f;
    float stringsVolume = 8.0f;

    // Effects.
    float delayMix = 0.0f;
    float delayTime = 0.35f;    // seconds
    float delayFeedback = 3.5f;
    bool delayPingPong = true;
    float reverbMix = 0.0f;
    float reverbSize = 5.0f;
    float reverbDamp = 2.5f;
    bool fxRackOn = false;
    bool tapeSlotOn = false;
    float tapeAmount = 3.5f;

    // The measured envelope: seconds, and the sustain as a share of the peak.
    float attackSeconds = 0.01f;
    float decaySeconds = 0.3f;
    float sustainLevel = 0.7f;
    float releaseSeconds = 0.2f;

    // What the refinement achieved.
    float initialDistance = 0.0f;
    float finalDistance = 0.0f;
    float improvementPercent = 0.0f; // 0..98
    float accuracyPercent = 0.0f;
    int testCount = 0;
};
} // namespace TyvDSP
