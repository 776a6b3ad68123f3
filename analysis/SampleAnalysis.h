#pragma once

#include "analysis/MatchOptions.h"
#include "analysis/SampleAnalysisResult.h"

#include <JuceHeader.h>

namespace TyvDSP
{
// What the user reads when a sample cannot be matched.
namespace matchMessages
{
inline constexpr const char* tooShort = "Audio sample too short or invalid sample rate.";
inline constexpr const char* silent = "Audio file is silent or too low in volume.";
inline constexpr const char* unknownFormat = "Format de fichier non reconnu.";
inline constexpr const char* damaged = "Audio file is damaged or unreadable.";
} // namespace matchMessages

// The sample rates a match accepts. Below the lowest there is too little
// spectrum to compare; above the highest a header is taken to be damaged.
constexpr double minimumMatchRate = 8000.0;
constexpr double maximumMatchRate = 768000.0;
constexpr int minimumMatchSamples = 512;

// Measures a decoded sample and turns the measures into settings: pitch,
// envelope, harmonics and filter, sub-octave, sections, width and space;
// with `refine` the evolutionary search then improves them by rendering
// candidates. Resets `result` first and returns it. Reads only the first
// two channels. A failure leaves `success` false with a message.
SampleAnalysisResult& analyzeSample (SampleAnalysisResult& result, const juce::AudioBuffer<float>& buffer,
                                     double sampleRate, bool refine, const MatchOptions& options = {});

namespace analysis
{
    // The fundamental in Hz by the YIN method over one window of the
    // longest lag (35 Hz) from the start, or 0 when none is found.
    float detectPitchYin (const float* samples, int count, double sampleRate, float& confidence);

    // Attack, decay and release in seconds and the sustain as a share of the
    // peak, from the RMS contour in 5 ms frames.
    void measureEnvelope (const float* samples, int count, double sampleRate, float& attack, float& decay,
                          float& sustain, float& release);

    // Wave, pulse width, cutoff, resonance, filter envelope and a detuned
    // second oscillator from the harmonic spectrum around f0.
    void analyzeHarmonics (const float* samples, int count, double sampleRate, float f0,
                           SampleAnalysisResult& result);

    // The sub-oscillator level from energy an octave below f0 or in the bass.
    void estimateSubLevel (const float* samples, int count, double sampleRate, float f0,
                           SampleAnalysisResult& result);

    // Whether the brass and the strings sections suit the sound.
    void suggestSections (SampleAnalysisResult& result);

    // Reverb from a wide tail, delay from a repeating level contour and the
    // tape module from a low crest factor, on the buffer as decoded.
    void detectSpace (const juce::AudioBuffer<float>& buffer, double sampleRate, SampleAnalysisResult& result);
} // namespace analysis
} // namespace TyvDSP
