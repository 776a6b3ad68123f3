/*
 * Reduces samples to one RMS value per frame and derives from that list the landmarks other
 * measurements start from. levelContour fills the struct; the members and endOfRise only read it,
 * so they rely on onset and peak matching level. Positions are frame indices, except that
 * soundStart returns a sample index.
 */
#include "analysis/LevelContour.h"

#include "analysis/AnalysisMath.h"

#include <algorithm>
#include <cmath>

namespace TyvDSP::analysis
{
int LevelContour::framesIn (double seconds) const noexcept
{
    return secondsPerFrame > 0.0 ? nearestEvenInt (seconds / secondsPerFrame) : 0;
}

LevelContour levelContour (const float* samples, int count, double sampleRate)
{
    LevelContour c;
    // At 48000 Hz a frame is 240 samples; at 8000 Hz the floor of 64 makes it 8 ms, which is why
    // secondsPerFrame is computed from hop.
    c.hop = std::max (64, nearestEvenInt (0.005 * sampleRate));
    c.secondsPerFrame = c.hop / sampleRate;
    const int frames = count / c.hop;
    c.level.assign ((size_t) std::max (0, frames), 0.0f);
    for (int f = 0; f < frames; ++f)
    {
        double sum = 0.0;
        for (int i = f * c.hop; i < (f + 1) * c.hop; ++i)
            sum += (double) samples[i] * samples[i];
        c.level[(size_t) f] = (float) std::sqrt (sum / c.hop);
    }
    if (frames == 0)
        return c;

    const auto loudest = std::max_element (c.level.begin(), c.level.end());
    c.peak = *loudest;
    c.peakFrame = (int) (loudest - c.level.begin());
    // The peak frame bounds the search, so onset never passes it; in pure silence peak is 0 and
    // onset stays at 0.
    while (c.onset < c.peakFrame && c.level[(size_t) c.onset] < 0.1f * c.peak)
        ++c.onset;
    return c;
}

std::vector<float> LevelContour::smoothed() const
{
    const int n = frames();
    std::vector<float> smooth ((size_t) n);
    for (int f = 0; f < n; ++f)
    {
        const int lo = std::max (0, f - 1), hi = std::min (n - 1, f + 1);
        float sum = 0.0f;
        for (int g = lo; g <= hi; ++g)
            sum += level[(size_t) g];
        smooth[(size_t) f] = sum / (float) (hi - lo + 1);
    }
    return smooth;
}

int LevelContour::lastSounding() const noexcept
{
    int last = frames() - 1;
    while (last > onset && level[(size_t) last] < 0.1f * peak)
        --last;
    return last;
}

int LevelContour::soundStart() const noexcept
{
    int f = 0;
    while (f < frames() && level[(size_t) f] < 0.01f * peak)
        ++f;
    return f < frames() ? std::max (0, f - 1) * hop : 0;
}

int endOfRise (const LevelContour& contour)
{
    if (contour.frames() == 0)
        return 0;
    const std::vector<float> smooth = contour.smoothed();
    const int onset = contour.onset;
    const int last = std::max (onset, contour.lastSounding());

    // The range holds at least one frame because last is never below onset. It is a copy because
    // nth_element reorders it, while smooth must keep its time order.
    std::vector<float> held (smooth.begin() + onset, smooth.begin() + last + 1);
    std::nth_element (held.begin(), held.begin() + (long) held.size() / 2, held.end());
    const float target = 0.9f * held[held.size() / 2];

    int f = onset;
    while (f < last && smooth[(size_t) f] < target)
        ++f;
    const int crossed = f;
    const int ahead = std::max (1, contour.framesIn (0.03));
    for (;;)
    {
        int higher = f;
        for (int g = f + 1; g <= std::min (f + ahead, contour.frames() - 1); ++g)
            if (smooth[(size_t) g] > smooth[(size_t) higher])
                higher = g;
        // Each jump needs a gain above 12 %: from 0.50, a best of 0.55 ahead ends the search,
        // while 0.60 moves f to that frame. f only grows, so the loop ends.
        if (higher == f || smooth[(size_t) higher] <= 1.12f * smooth[(size_t) f])
            break;
        f = higher;
    }

    // A swell well above the held level goes on to its top.
    if (smooth[(size_t) f] >= 1.25f * smooth[(size_t) crossed])
        while (f + 1 < contour.frames() && smooth[(size_t) f + 1] > smooth[(size_t) f])
            ++f;
    return f;
}
} // namespace TyvDSP::analysis
