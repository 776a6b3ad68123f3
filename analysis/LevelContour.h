#pragma once

#include <vector>

namespace TyvDSP::analysis
{
// The RMS level of a sample in consecutive frames of about 5 ms, the frame
// of its loudest point and where the sound begins. Silence before a sound
// (a file's lead-in, a decoder's delay) lies before `onset`.
struct LevelContour
{
    int hop = 0;                 // samples per frame
    double secondsPerFrame = 0.0;
    std::vector<float> level;    // RMS per frame, as measured
    float peak = 0.0f;           // the largest level
    int peakFrame = 0;           // its first frame
    int onset = 0;               // the first frame at a tenth of the peak or more

    int frames() const noexcept { return (int) level.size(); }
    int framesIn (double seconds) const noexcept;

    // The level averaged over each frame and its neighbours, so that a low
    // note's ripple from frame to frame is not taken for a change of level.
    std::vector<float> smoothed() const;

    // The last frame still at a tenth of the peak (at least the onset).
    int lastSounding() const noexcept;

    // The first sample of the frame before the first one that reaches a
    // hundredth of the peak: where the sound starts, silence before it left
    // out.
    int soundStart() const noexcept;
};

// Frames of max(64, 5 ms) samples; an empty contour below one frame.
LevelContour levelContour (const float* samples, int count, double sampleRate);

// The frame where the sound stops rising: past nine tenths of its held level
// (the median from the onset to the last sounding frame), then on for as
// long as the smoothed level 30 ms ahead lies 12 % higher, more than a
// tremolo or a beating ensemble climbs in that time. A sound that starts at
// its level ends its rise at once, however late its loudest frame falls; a
// swell that climbs a quarter or more past that point ends it at its top.
int endOfRise (const LevelContour& contour);
} // namespace TyvDSP::analysis
