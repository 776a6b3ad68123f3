/*
 * Reads attack, decay, sustain, release and the moment of note-off from a sound's level contour.
 * envelopeShape does all the work in order, since each stage starts from the frame or level found
 * before it; the two public functions each run it anew and hand out different parts of the result.
 */
#include "analysis/AnalysisMath.h"
#include "analysis/LevelContour.h"
#include "analysis/SampleAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TyvDSP::analysis
{
namespace
{
    // These defaults are what callers get for a sound under four frames or nearly silent.
    struct EnvelopeShape
    {
        float attack = 0.01f, decay = 0.3f, sustain = 0.7f, release = 0.2f;
        float noteOff = -1.0f; // seconds; negative when not measured
    };

    EnvelopeShape envelopeShape (const float* samples, int count, double sampleRate)
    {
        EnvelopeShape shape;
        float& attack = shape.attack;
        float& decay = shape.decay;
        float& sustain = shape.sustain;
        float& release = shape.release;

        const LevelContour contour = levelContour (samples, count, sampleRate);
        const int frames = contour.frames();
        if (frames < 4 || contour.peak < 1.0e-5f)
            return shape;
        std::vector<float> env = contour.level;
        for (auto& e : env)
            e /= contour.peak;

        const int onset = contour.onset;
        const int riseEnd = endOfRise (contour);
        attack = clampValue ((float) (std::max (1, riseEnd - onset) * contour.secondsPerFrame), 0.001f, 4.0f);

        // Sustain, decay and release follow the rise, not the loudest frame:
        // a flat sound's loudest frame may lie anywhere.
        const int sStart = std::min (riseEnd + contour.framesIn (0.06), frames - 1);
        // The last 0.1 s is kept out of the sustain as likely release. With 5 ms frames, 200 of
        // them and a rise ending at 10, the mean covers frames 22 to 179.
        const int sEnd = std::min (std::max (sStart, frames - contour.framesIn (0.1)), frames - 1);
        float level;
        if (sEnd > sStart + 5)
        {
            double sum = 0.0;
            for (int f = sStart; f < sEnd; ++f)
                sum += env[(size_t) f];
            level = (float) (sum / (sEnd - sStart));
        }
        else
        {
            level = env[(size_t) std::min (riseEnd + 4, frames - 1)];
        }
        if (level < 0.12f)
            level = 0.0f;
        sustain = clamp01 (level);

        const float top = env[(size_t) riseEnd];
        // Decay ends once 85 % of the drop to sustain is done: from 1.0 to 0.6 that is 0.66. A top
        // at or below sustain ends it at once, leaving the shortest decay.
        const float threshold = sustain + (top - sustain) * 0.15f;
        int dEnd = riseEnd;
        while (dEnd < frames && env[(size_t) dEnd] > threshold)
            ++dEnd;
        decay = clampValue ((float) (std::max (1, dEnd - riseEnd) * contour.secondsPerFrame), 0.02f, 5.0f);

        // Walks back to the last frame still at 80 % of sustain, so a fade that began before sEnd
        // is counted in full. With sustain 0 nothing lies below the limit and rStart stays put.
        int rStart = sEnd;
        if (sEnd > riseEnd)
            while (rStart > riseEnd && env[(size_t) rStart] < 0.8f * sustain)
                --rStart;
        int rEnd = rStart;
        while (rEnd < frames && env[(size_t) rEnd] > 0.05f)
            ++rEnd;
        release = clampValue ((float) (std::max (2, rEnd - rStart) * contour.secondsPerFrame), 0.02f, 5.0f);
        // Counted from the first sample, not from the onset, so leading silence is included.
        shape.noteOff = (float) (rStart * contour.secondsPerFrame);
        return shape;
    }
} // namespace

void measureEnvelope (const float* samples, int count, double sampleRate, float& attack, float& decay,
                      float& sustain, float& release)
{
    const EnvelopeShape shape = envelopeShape (samples, count, sampleRate);
    attack = shape.attack;
    decay = shape.decay;
    sustain = shape.sustain;
    release = shape.release;
}

float measureNoteOff (const float* samples, int count, double sampleRate)
{
    return envelopeShape (samples, count, sampleRate).noteOff;
}
} // namespace TyvDSP::analysis
