#pragma once

#include "presets/Preset.h"

#include <array>

// How loud a preset plays a held three-note chord through the whole
// processor, as a player meets it: a new instance, the preset chosen, then
// C4-E4-G4 held and released. The loudness tool levels the factory set with
// it, and a test checks a few programs with the same measure.
namespace tyvloudness
{
struct ChordTake
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::array<int, 3> notes { 60, 64, 67 };
    int velocity = 100;
    double settleSeconds = 0.25; // after the preset is chosen, before the chord
    double holdSeconds = 3.0;
    double releaseSeconds = 1.0;
};

// Levels in dB; silence reads as silenceDb.
struct ChordLevels
{
    double loudnessLufs = 0.0;    // gated integrated loudness (BS.1770) of the held chord
    double loudestSecondDb = 0.0; // RMS of the loudest second of the hold, both channels, dBFS
    double samplePeakDb = 0.0;    // hold and release, dBFS
    double truePeakDb = 0.0;      // hold and release, 4x oversampled, dBTP
};

constexpr double silenceDb = -120.0;

// Renders the take on a new processor that has the preset applied, and
// measures it. Safe to call from several threads at once (each call has its
// own processor); JUCE must be initialised in the process.
ChordLevels measureChord (const Preset& preset, const ChordTake& take = {});
} // namespace tyvloudness
