/*
 * Turns a step pattern into one control value per sample and applies that value to a stereo
 * signal. For each sample tick() must run first: it fades the on/off gain, finds the step and the
 * position within it from the host position or its own phase, and leaves the value, pitch offset
 * and gain. process() then uses that value and gain for volume, filter and pan. The key methods
 * only open or close the gate that tick() and process() test.
 */
#include "dsp/sequencing/StepSequencer.h"

#include <algorithm>
#include <cmath>

using TyvDSP::TriggerMode;

namespace
{
// 1/sqrt(2) gives a lowpass without a resonant peak. filter2 stays at this value, while
// setFilter() raises filter1 above it.
constexpr float openResonance = 0.7071f;

// std::clamp passes a NaN through, so settings come through here before they are clamped.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// f runs 0..1 across the step. Decay at f = 0.5 gives 0.5^1.75, about 0.30. An unknown shape
// yields 0, which silences the step.
float shapeValue (int shape, float f) noexcept
{
    switch (shape)
    {
        case TyvDSP::stepFlat: return 1.0f;
        case TyvDSP::stepDecay: return std::pow (std::max (1.0f - f, 0.0f), 1.75f);
        case TyvDSP::stepRise: return std::pow (f, 1.75f);
        case TyvDSP::stepTriangle: return 1.0f - 2.0f * std::abs (f - 0.5f);
        case TyvDSP::stepCosineBell: return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * f);
        default: return 0.0f;
    }
}
} // namespace

StepSequencer::StepSequencer()
{
    // Ready to run at 44100 Hz before the host prepares it.
    prepareFilters();
    fadeCoeff = (float) (1.0 - std::exp (-1.0 / (0.015 * sampleRate)));
}

void StepSequencer::prepareFilters()
{
    const juce::dsp::ProcessSpec spec { sampleRate, 1, 2 };

    for (auto* f : { &filter1, &filter2 })
    {
        f->prepare (spec);
        f->setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        f->setResonance (openResonance);
    }

    // setFilter() never receives a negative value, so -1 makes its next call write both settings
    // to the filters.
    filterCutoffSet = -1.0f;
    filterResoSet = -1.0f;
}

void StepSequencer::prepare (double newSampleRate)
{
    sampleRate = (newSampleRate > 1000.0 && std::isfinite (newSampleRate)) ? newSampleRate : 44100.0;
    prepareFilters();
    pitchCoeff = (float) (1.0 - std::exp (-1.0 / (0.006 * sampleRate)));
    fadeCoeff = (float) (1.0 - std::exp (-1.0 / (0.015 * sampleRate)));
    // No clamped smooth value lies near -1, so the next smoothed tick() recomputes smoothCoeff for
    // the new sample rate.
    lastSmooth = -1.0f;
    smoothCoeff = 0.5f;
    reset();
}

void StepSequencer::reset()
{
    phase = 0.0;
    activeStep = 0;
    currentValue = 1.0f;
    pitchOffset = 0.0f;
    smoothedValue = 1.0f;
    // Puts the fade at its end point, so a reset causes no fade in or out.
    gain = on ? 1.0f : 0.0f;
    pitchSmoothed = 0.0f;
    heldKeyCount = 0;
    keysActive = false;
    filter1.reset();
    filter2.reset();
}

double StepSequencer::rateBeats() const noexcept
{
    static constexpr double beats[] = { 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.75, 0.25, 1.0 / 6.0, 0.375, 0.125, 0.0625 };
    // Read once, so that the range check and the lookup use the same value even if the editor
    // changes it in between.
    const int index = rateIndex;
    return (index >= 0 && index < (int) std::size (beats)) ? beats[index] : 0.25;
}

void StepSequencer::tick (double bpm, double ppqPosition, bool hostPlaying)
{
    const bool isOn = on;
    gain += ((isOn ? 1.0f : 0.0f) - gain) * fadeCoeff;

    // Tests the switch as well as the gain, because the gain is also near 0 when a fade-in begins.
    if (gain < 0.0001f && ! isOn)
    {
        currentValue = 1.0f;
        pitchOffset = 0.0f;
        pitchSmoothed = 0.0f;
        return;
    }

    const TriggerMode mode = triggerMode;
    const bool hostSynced = mode == TriggerMode::hostSync && hostPlaying;

    // With no key or hold, host sync needs a playing host. Note that phase keeps its place here.
    if (! (mode == TriggerMode::freeRun || hostSynced || keysActive || holdActive))
    {
        activeStep = 0;
        currentValue = 1.0f;
        pitchOffset = 0.0f;
        pitchSmoothed = 0.0f;
        return;
    }

    const int steps = std::clamp ((int) length, 2, maxSteps);
    const double beats = rateBeats();
    int step;
    double frac;

    if (hostSynced)
    {
        const double position = std::isfinite (ppqPosition) ? std::max (ppqPosition, 0.0) : 0.0;
        // With 16 steps of 0.25 beats the pattern lasts 4 beats: position 5.3 gives p = 1.3, so
        // step 5 and frac 0.2.
        const double p = std::fmod (position, steps * beats);
        step = std::clamp ((int) std::floor (p / beats), 0, steps - 1);
        frac = (p - step * beats) / beats;
    }
    else
    {
        const double tempo = (std::isfinite (bpm) && bpm > 20.0) ? bpm : 120.0;
        // phase counts steps, not beats. At 120 BPM, 0.25 beats and 44100 Hz a step takes 5512.5
        // samples.
        phase += tempo / 60.0 / beats / sampleRate;
        // Keeps the fractional overshoot, and also brings phase back into range after the length
        // is shortened.
        if (phase >= steps)
            phase = std::fmod (phase, (double) steps);
        step = std::clamp ((int) std::floor (phase), 0, steps - 1);
        frac = phase - std::floor (phase);
    }

    // Swing delays every odd step and plays its shape in what remains.
    const float swingAmount = std::clamp (finiteOr (swing, 0.0f), 0.0f, 0.85f);
    if ((step & 1) != 0 && swingAmount > 0.01f)
    {
        // Swing 0.5 gives s = 0.175: the shape waits at its start until frac 0.175, and frac
        // 0.5875 then maps to 0.5.
        const double s = 0.35 * swingAmount;
        frac = frac < s ? 0.0 : (frac - s) / (1.0 - s);
    }

    activeStep = step;
    const float f = (float) std::clamp (frac, 0.0, 1.0);

    float raw = 0.0f;
    if (gates[step])
    {
        const float level = std::clamp (finiteOr (levels[step], 0.0f), 0.0f, 1.0f);
        raw = level * shapeValue (shapes[step], f);
    }

    const float s = std::clamp (finiteOr (smooth, 0.0f), 0.0f, 0.999f);
    if (s < 0.005f)
    {
        smoothedValue = raw;
    }
    else
    {
        // Recomputes the exponential only when the setting moves. Smooth 0.05 gives a time
        // constant of 2.25 ms.
        if (std::abs (s - lastSmooth) > 0.001f)
        {
            lastSmooth = s;
            smoothCoeff = (float) (1.0 - std::exp (-1.0 / ((0.035 * s + 0.0005) * sampleRate)));
        }
        smoothedValue += (raw - smoothedValue) * smoothCoeff;
    }

    currentValue = std::clamp (smoothedValue, 0.0f, 1.0f);

    const float depth = finiteOr (pitchDepth, 0.0f);
    const float target = std::abs (depth) > 0.01f ? depth * currentValue : 0.0f;
    const float wet = std::clamp (finiteOr (mix, 1.0f), 0.0f, 1.0f);
    // Scaling the target by gain and mix makes the pitch offset fade together with the audio
    // effect.
    pitchSmoothed += (gain * wet * target - pitchSmoothed) * pitchCoeff;
    pitchOffset = pitchSmoothed;
}

// Writes a setting only when it differs from the last one written, since this is reached for each
// filtered sample.
void StepSequencer::setFilter (float cutoff, float resonance)
{
    if (cutoff != filterCutoffSet)
    {
        filter1.setCutoffFrequency (cutoff);
        filter2.setCutoffFrequency (cutoff);
        filterCutoffSet = cutoff;
    }

    if (resonance != filterResoSet)
    {
        filter1.setResonance (resonance);
        filterResoSet = resonance;
    }
}

void StepSequencer::process (float& left, float& right)
{
    process (left, right, currentValue, gain);
}

void StepSequencer::process (float& left, float& right, float value, float fadeGain)
{
    if (! shapesSamples (fadeGain))
        return;

    // Without a key, this mode leaves the samples dry instead of applying the neutral value.
    if (triggerMode == TriggerMode::noteRetrig && ! keysActive && ! holdActive)
        return;

    const float v = value;
    float wetL = left, wetR = right;

    const float vol = finiteOr (volDepth, 0.0f);
    if (vol > 0.001f)
    {
        // Depth sets how far the value can pull the level down: depth 0.5 and value 0.2 give a
        // gain of 0.6.
        const float g = vol * v + (1.0f - vol);
        wetL *= g;
        wetR *= g;
    }

    const float baseCutoff = finiteOr (filterCutoff, 19500.0f);
    const float depth = finiteOr (filterDepth, 0.0f);
    const float reso = finiteOr (filterReso, 0.0f);

    if (baseCutoff < 19200.0f || std::abs (depth) > 0.005f || reso > 0.05f)
    {
        float c = baseCutoff;
        // Positive depth opens the filter upwards as the value rises, negative depth closes it as
        // the value falls. From 500 Hz, depth 0.4 reaches 2000 Hz at value 1, and depth -0.4
        // reaches 125 Hz at value 0.
        if (std::abs (depth) > 0.005f)
            c *= std::exp2 (5.0f * depth * (depth > 0.0f ? v : 1.0f - v));

        // The upper limit stays below half the sample rate, where the filter's tangent term would
        // blow up.
        c = std::clamp (finiteOr (c, 19500.0f), 20.0f, (float) (0.485 * sampleRate));
        setFilter (c, 6.5f * std::clamp (reso, 0.0f, 0.95f) + openResonance);

        wetL = filter2.processSample (0, filter1.processSample (0, wetL));
        wetR = filter2.processSample (1, filter1.processSample (1, wetR));

        // The filters feed back their own state, so a NaN left in it would spoil the samples that
        // follow.
        if (! std::isfinite (wetL) || ! std::isfinite (wetR))
        {
            filter1.reset();
            filter2.reset();
            wetL = wetR = 0.0f;
        }
    }

    const float pan = finiteOr (panDepth, 0.0f);
    if (std::abs (pan) > 0.001f)
    {
        // Value 0.5 is the centre, where the factor 1.4142 brings both channels back to unity
        // gain.
        const float p = std::clamp ((2.0f * v - 1.0f) * pan, -1.0f, 1.0f);
        const float angle = (p + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
        wetL *= 1.4142f * std::cos (angle);
        wetR *= 1.4142f * std::sin (angle);
    }

    const float wet = std::clamp (finiteOr (mix, 1.0f), 0.0f, 1.0f);
    left = ((1.0f - wet) * left + wet * wetL) * fadeGain + (1.0f - fadeGain) * left;
    right = ((1.0f - wet) * right + wet * wetR) * fadeGain + (1.0f - fadeGain) * right;
}

void StepSequencer::loadPattern (int index)
{
    if (index < 0 || index >= (int) patterns.size())
        return;

    const auto& p = patterns[(size_t) index];
    currentPattern = index;
    length = p.length;
    rateIndex = p.rateIndex;
    swing = p.swing;
    smooth = p.smooth;
    volDepth = p.volDepth;
    filterDepth = p.filterDepth;
    filterCutoff = p.filterCutoff;
    filterReso = p.filterReso;
    pitchDepth = p.pitchDepth;
    panDepth = p.panDepth;
    mix = p.mix;

    // Copies the steps beyond the length too, so lengthening the pattern later reveals its own
    // steps.
    for (int i = 0; i < maxSteps; ++i)
    {
        levels[i] = p.levels[i];
        shapes[i] = p.shapes[i];
        gates[i] = p.gates[i];
    }
}

void StepSequencer::reverseSteps() noexcept
{
    // The limit keeps both indices inside the arrays. With length 5, steps 0 and 4 and steps 1 and
    // 3 swap, and step 2 stays.
    const int n = juce::jlimit (0, (int) maxSteps, (int) length.load());
    for (int i = 0, j = n - 1; i < j; ++i, --j)
    {
        const float level = levels[i];
        levels[i] = levels[j].load();
        levels[j] = level;

        const int32_t shape = shapes[i];
        shapes[i] = shapes[j].load();
        shapes[j] = shape;

        const bool gate = gates[i];
        gates[i] = gates[j].load();
        gates[j] = gate;
    }
}

void StepSequencer::buildFactoryPatterns()
{
    SequencerPatterns::buildFactoryPatterns (patterns);
}

// The first key restarts the clock in any mode. Further overlapping keys restart it only in note
// retrigger mode.
void StepSequencer::keyPressed() noexcept
{
    ++heldKeyCount;
    keysActive = true;

    if (heldKeyCount == 1 || triggerMode == TriggerMode::noteRetrig)
    {
        phase = 0.0;
        activeStep = 0;
    }
}

void StepSequencer::keyReleased() noexcept
{
    // Stopping at 0 keeps a surplus release from making the next press miss its count of 1.
    heldKeyCount = std::max (heldKeyCount - 1, 0);

    // While holdActive is set the gate stays open after the last release, so the pattern plays on.
    if (heldKeyCount == 0 && ! holdActive)
    {
        keysActive = false;
        if (triggerMode != TriggerMode::freeRun)
        {
            phase = 0.0;
            activeStep = 0;
        }
    }
}

// Leaves holdActive alone, so a tick() after this still runs the clock if hold is set.
void StepSequencer::closeKeyGate() noexcept
{
    heldKeyCount = 0;
    keysActive = false;
    phase = 0.0;
    activeStep = 0;
}
