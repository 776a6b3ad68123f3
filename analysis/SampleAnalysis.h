#pragma once

#include "analysis/MatchOptions.h"
#include "analysis/SampleAnalysisResult.h"
#include "analysis/SectionCues.h"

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
    // The fundamental in Hz, 35 to 1500 Hz, or 0 when none is found: the
    // median of YIN readings over frames 50 to 350 ms after the onset (so
    // silence or a decoder's delay before the note is never read), moved to
    // the lowest octave whose odd partials the steady spectrum holds. The
    // confidence is the frames' median certainty.
    float detectPitchYin (const float* samples, int count, double sampleRate, float& confidence);

    // Attack, decay and release in seconds and the sustain as a share of the
    // peak, from the RMS contour in 5 ms frames. The attack is the rise from
    // the onset to the held level; decay, sustain and release follow it.
    void measureEnvelope (const float* samples, int count, double sampleRate, float& attack, float& decay,
                          float& sustain, float& release);

    // When the held part of the sample ends and its release begins, in
    // seconds (near its end when it holds to the end); negative when too
    // short to tell.
    float measureNoteOff (const float* samples, int count, double sampleRate);

    // Wave, pulse width, cutoff, resonance, filter envelope and a detuned
    // second oscillator from the harmonic spectrum around f0.
    void analyzeHarmonics (const float* samples, int count, double sampleRate, float f0,
                           SampleAnalysisResult& result);

    // The loudest sub-oscillator (an octave below VCO1) that leaves the note
    // at its own pitch: from about 2 on, against a sawtooth, the sub's octave
    // is the pitch heard and read.
    constexpr float maxSubLevelAtPitch = 1.5f;

    // The sub-oscillator level from energy an octave below f0 or elsewhere
    // below it in the bass, at most maxSubLevelAtPitch.
    void estimateSubLevel (const float* samples, int count, double sampleRate, float f0,
                           SampleAnalysisResult& result);

    // The footages at which the brass and strings sections play the analysed
    // note at its own pitch: their 16' sounds an octave below the key and,
    // as loud as the 8', becomes the pitch heard; the strings' 4' only
    // brightens, from G3 up.
    void setSectionFootages (SampleAnalysisResult& result);

    // Whether the brass and the strings sections suit the sound: brass for a
    // held, rich tone with a quick attack that does not darken after it;
    // strings for a held, rich tone with a soft attack and a bowed vibrato or
    // an ensemble's width.
    void suggestSections (SampleAnalysisResult& result, const SectionCues& cues);

    // Reverb from a wide tail, delay from a repeating level contour and the
    // tape module from a low crest factor, on the buffer as decoded.
    void detectSpace (const juce::AudioBuffer<float>& buffer, double sampleRate, SampleAnalysisResult& result);
} // namespace analysis
} // namespace TyvDSP
