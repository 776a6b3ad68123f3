/*
 * Guesses effect settings from a recording and writes them into the result: reverb from a wide
 * tail, delay from a repeating level contour, tape from a low crest factor. The three detectors
 * run one after another and share only the result, where each can switch the effects rack on and
 * none switches it off. The stereo width and filter drive already in the result are read here, so
 * they must be set beforehand. A detector that finds too little sound leaves its fields as they
 * came.
 */
#include "analysis/AnalysisMath.h"
#include "analysis/SampleAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TyvDSP::analysis
{
namespace
{
    // Samples per point of the level contour, and so the step in which echo times are found: about
    // 5.8 ms at 44.1 kHz.
    constexpr int echoFrame = 256;

    // A wide, still loud tail after the note is reverb.
    void detectReverb (const juce::AudioBuffer<float>& buffer, double sampleRate, SampleAnalysisResult& result)
    {
        const int n = buffer.getNumSamples();
        // The tail starts 45 % in, but not within the first 1024 samples nor the last 1024. One
        // second at 44.1 kHz starts at 19845 and leaves 24255 samples.
        const int tailStart = std::min (std::max (1024, nearestEvenInt (0.45 * n)), n - 1024);
        const int tailLength = n - tailStart;
        if (tailLength <= 2048)
            return;

        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;
        double midSum = 0.0, sideSum = 0.0;
        for (int i = tailStart; i < n; ++i)
        {
            // A mono sample has no side signal, so its share stays 0 and it never passes as
            // reverb.
            const double mid = right != nullptr ? 0.5 * ((double) left[i] + right[i]) : (double) left[i];
            const double side = right != nullptr ? 0.5 * ((double) left[i] - right[i]) : 0.0;
            midSum += mid * mid;
            sideSum += side * side;
        }
        const double midRms = std::sqrt (midSum / tailLength);
        const double sideRms = std::sqrt (sideSum / tailLength);
        // The share is 0 when both channels are equal, 0.5 when one is silent and 1 when they are
        // opposite. The floor avoids dividing by zero in silence.
        const double share = midRms + sideRms > 1.0e-5 ? sideRms / (midRms + sideRms) : 0.0;

        if (midRms > 0.012 && share > 0.22)
        {
            // A wider or louder tail gives more mix: a share of 0.4 with a level of 0.1 gives 1.2
            // + 2.0 = 3.2. The size follows the tail's length, so 2 s give 5.
            result.reverbMix = (float) std::clamp (3.0 * share + 20.0 * midRms, 2.0, 6.0);
            result.reverbSize = (float) std::clamp (2.5 * tailLength / sampleRate, 3.5, 8.5);
            result.reverbDamp = 3.0f;
            result.fxRackOn = true;
        }
        else
        {
            result.reverbMix = 0.0f;
        }
    }

    // Correlation of the level contour with itself `lag` frames later.
    double contourCorrelation (const std::vector<double>& e, double mean, int lag)
    {
        // Each side is scaled by the energy of its own overlapping part, so the value stays within
        // -1 to 1 however much the lag shortens the overlap. A flat contour gives 0 instead of a
        // division by zero.
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (size_t i = 0; i + (size_t) lag < e.size(); ++i)
        {
            const double a = e[i] - mean, b = e[i + (size_t) lag] - mean;
            ab += a * b;
            aa += a * a;
            bb += b * b;
        }
        return aa > 1.0e-6 && bb > 1.0e-6 ? ab / std::sqrt (aa * bb) : 0.0;
    }

    // A level contour that repeats after a clear dip is an echo.
    void detectEcho (const juce::AudioBuffer<float>& buffer, double sampleRate, SampleAnalysisResult& result)
    {
        const int frames = buffer.getNumSamples() / echoFrame;
        if (frames <= 30)
            return;

        const float* x = buffer.getReadPointer (0);
        std::vector<double> e ((size_t) frames);
        double mean = 0.0;
        for (int f = 0; f < frames; ++f)
        {
            double sum = 0.0;
            for (int i = f * echoFrame; i < (f + 1) * echoFrame; ++i)
                sum += (double) x[i] * x[i];
            e[(size_t) f] = std::sqrt (sum / echoFrame);
            mean += e[(size_t) f];
        }
        mean /= frames;
        double variance = 0.0;
        for (const double v : e)
            variance += (v - mean) * (v - mean);
        variance /= frames;

        // Cleared before the tests below, so each early return from here on leaves the delay
        // silent.
        result.delayMix = 0.0f;
        // The level must move both in absolute terms (a deviation above about 0.055) and against
        // its mean; a steady tone would correlate with itself at any lag. Written as a negation,
        // the test also turns away NaN.
        if (! (variance > 0.003 && std::sqrt (variance) > 0.15 * mean))
            return;

        const int lo = nearestEvenInt (0.12 * sampleRate / echoFrame);
        // Lags stop at half the contour, so at least half of it overlaps in each correlation. At
        // 44.1 kHz the range of 0.12 to 0.7 s is 21 to 121 frames.
        const int hi = std::min (nearestEvenInt (0.7 * sampleRate / echoFrame), frames / 2);
        if (hi - lo < 2)
            return;
        std::vector<double> corr ((size_t) (hi - lo + 1));
        for (int lag = lo; lag <= hi; ++lag)
            corr[(size_t) (lag - lo)] = contourCorrelation (e, mean, lag);

        int bestLag = -1;
        double best = 0.65;
        for (int lag = lo + 1; lag <= hi - 1; ++lag)
        {
            const double c = corr[(size_t) (lag - lo)];
            // Only a true local peak counts, which is why the loop leaves out both ends of the
            // range: a correlation that merely falls from the shortest lag is a slow decay, not an
            // echo.
            if (c > best && c > corr[(size_t) (lag - lo - 1)] && c > corr[(size_t) (lag - lo + 1)])
            {
                best = c;
                bestLag = lag;
            }
        }
        if (bestLag < 0)
            return;

        // The loudest frame of the first 0.35 s is taken as the direct sound whose echo is sought.
        const int searchEnd = std::min (nearestEvenInt (0.35 * sampleRate / echoFrame), frames);
        int peakIdx = 0;
        double peakVal = searchEnd > 0 ? e[0] : 0.0;
        for (int f = 1; f < searchEnd; ++f)
            if (e[(size_t) f] > peakVal)
            {
                peakVal = e[(size_t) f];
                peakIdx = f;
            }
        double dip = peakVal;
        // The lowest level between the direct sound and its echo, from two frames after the peak.
        // With no frame in between, the dip stays at the peak and the test below fails.
        for (int f = peakIdx + 2; f < std::min (peakIdx + bestLag, frames); ++f)
            dip = std::min (dip, e[(size_t) f]);

        if (peakVal > 0.02 && 0.4 * peakVal > dip)
        {
            // A lag of 50 frames at 44.1 kHz is 12800 samples, or 0.29 s. A correlation of 0.8
            // then gives a feedback of 5.2 and a mix of 2.8.
            result.delayTime = (float) (echoFrame * bestLag / sampleRate);
            result.delayFeedback = (float) std::clamp (6.5 * best, 2.0, 6.0);
            result.delayPingPong = result.stereoWidth > 0.15f;
            result.fxRackOn = true;
            result.delayMix = (float) std::clamp (8.0 * (best - 0.45), 1.5, 5.5);
        }
    }

    // A dense, low-crest sound suits the tape module.
    void detectTape (const juce::AudioBuffer<float>& buffer, SampleAnalysisResult& result)
    {
        const int n = buffer.getNumSamples();
        const float* x = buffer.getReadPointer (0);
        double peak = 0.0, sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            peak = std::max (peak, (double) std::abs (x[i]));
            sum += (double) x[i] * x[i];
        }
        const double rms = std::sqrt (sum / n);
        // The level test comes first so that silence never reaches the division. A sine has a
        // crest of about 1.4, while sharp peaks above a quiet body go well past 2.5.
        if (rms > 1.0e-4 && peak / rms < 2.5 && result.vcfDrive > 2.0f)
        {
            result.fxRackOn = true;
            result.tapeSlotOn = true;
            // A lower crest gives more tape: 2.0 gives 5.7, and from about 1.9 down the cap of 6
            // holds.
            result.tapeAmount = (float) std::clamp (2.5 + 4.0 * (2.8 - peak / rms), 2.0, 6.0);
        }
    }
} // namespace

void detectSpace (const juce::AudioBuffer<float>& buffer, double sampleRate, SampleAnalysisResult& result)
{
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 2048)
        return;
    detectReverb (buffer, sampleRate, result);
    detectEcho (buffer, sampleRate, result);
    detectTape (buffer, result);
}
} // namespace TyvDSP::analysis
