/*
 * Turns six mono delay lines, a left and right one for each of three sections, into a flanger run
 * one sample at a time. Each process call advances one LFO and one gliding centre, then derives a
 * left and a right delay that every routed section uses. A section's line is read, filtered, mixed
 * with its feedback and written at the shared write index, which moves on only once the sections
 * are done. Sizing in prepare has to come first, since process does nothing while the length is
 * zero.
 */
#include "effects/Flanger.h"

#include "dsp/core/CubicRead.h"

#include <algorithm>
#include <cmath>

double flangerTriangle (double x) noexcept
{
    // Wrapping here lets callers pass a phase past 1: 1.1 becomes 0.1 and gives -0.6.
    const double f = x - std::floor (x);
    return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
}

void Flanger::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    // 35 ms plus headroom for the cubic read, so the longest delay (30 ms) fits.
    length = 64 + (int) (0.035 * sampleRate);
    for (auto* line : { &synthL, &synthR, &brassL, &brassR, &stringsL, &stringsR })
        line->assign ((size_t) length, 0.0f);
    writeIndex = 0;
    toneCoefficient = (float) (1.0 - std::exp (-2.0 * 3.14159265358979323846 * 7200.0 / sampleRate));
    reset();
}

void Flanger::reset() noexcept
{
    for (auto* line : { &synthL, &synthR, &brassL, &brassR, &stringsL, &stringsR })
        std::fill (line->begin(), line->end(), 0.0f);
    writeIndex = 0;
    lfoPhase = 0.0;
    std::fill (std::begin (feedbackState), std::end (feedbackState), 0.0f);
    std::fill (std::begin (toneState), std::end (toneState), 0.0f);
    centreDelay = 0.0035;
}

float Flanger::readTap (const std::vector<float>& line, double delaySamples) const noexcept
{
    if ((int) line.size() < length)
        return 0.0f;
    return catmullRomRead (line.data(), length, writeIndex, delaySamples);
}

void Flanger::process (float& synthLeft, float& synthRight,
                       float& brassLeft, float& brassRight,
                       float& stringsLeft, float& stringsRight) noexcept
{
    if (length < 1 || ! (routeSynth || routeBrass || routeStrings))
        return;

    lfoPhase += speed / sampleRate;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;

    // Closes 0.3 % of the remaining gap per sample, towards a target between 0.8 ms (manual 0) and
    // 10.5 ms (manual 1).
    centreDelay += ((0.0097 * manual + 0.0008) - centreDelay) * 0.003;

    // With manual at 0.5 the centre settles at 5.65 ms, so the 3.8 ms cap applies; intensity 0.5
    // then swings the delay between 3.75 and 7.55 ms.
    const double sweep = std::min (0.75 * centreDelay, 0.0038) * intensity;
    const double delayL = std::clamp (flangerTriangle (lfoPhase) * sweep + centreDelay, 0.0004, 0.03) * sampleRate;
    const double delayR = std::clamp (flangerTriangle (lfoPhase + 0.25) * sweep + centreDelay, 0.0004, 0.03) * sampleRate;

    if (routeSynth)
        processSection (synthL, synthR, 0, synthLeft, synthRight, delayL, delayR);
    if (routeBrass)
        processSection (brassL, brassR, 2, brassLeft, brassRight, delayL, delayR);
    if (routeStrings)
        processSection (stringsL, stringsR, 4, stringsLeft, stringsRight, delayL, delayR);

    if (++writeIndex >= length)
        writeIndex = 0;
}

void Flanger::processSection (std::vector<float>& lineL, std::vector<float>& lineR, int stateIndex,
                              float& left, float& right, double delayL, double delayR) noexcept
{
    processLine (lineR, stateIndex + 1, right, delayR);
    processLine (lineL, stateIndex, left, delayL);
}

void Flanger::processLine (std::vector<float>& line, int s, float& x, double delay) noexcept
{
    const float r = readTap (line, delay);
    toneState[s] += (r - toneState[s]) * toneCoefficient;
    // A weighted average of the old state and a tanh value, so the feedback stays within about -1
    // to 1 however loud the tap is.
    feedbackState[s] = 0.2f * std::tanh (feedback * toneState[s]) + 0.8f * feedbackState[s];

    // A non-finite input must not enter the line, and a non-finite value in
    // the loop would circulate for ever: it clears this line and its loop.
    const float dry = std::isfinite (x) ? x : 0.0f;
    const float written = dry + feedbackState[s];
    // The tone state needs its own test because tanh turns an infinite value into a finite one,
    // which would hide it from the sum.
    if (! std::isfinite (written) || ! std::isfinite (toneState[s]))
    {
        std::fill (line.begin(), line.end(), 0.0f);
        toneState[s] = feedbackState[s] = 0.0f;
        line[(size_t) writeIndex] = dry;
    }
    else
    {
        line[(size_t) writeIndex] = written;
    }

    x = 0.58f * x + 0.52f * toneState[s];
}
