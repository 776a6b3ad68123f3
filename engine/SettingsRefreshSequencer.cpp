#include "engine/TyvAudioProcessor.h"

#include <cmath>

namespace
{
// Reads a parameter's raw value; false when the parameter is missing or its
// value is not a number, in which case the field keeps its value.
bool readValue (const ParameterCache& cache, const char* id, float& value) noexcept
{
    const auto* cell = cache.find (id);
    if (cell == nullptr)
        return false;

    value = cell->load (std::memory_order_relaxed);
    return std::isfinite (value);
}

// Nearest integer, halves away from zero, then clamped.
int nearestInt (float value, int lo, int hi) noexcept
{
    return juce::jlimit (lo, hi, (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, value)));
}

float percent (float value, float lo, float hi) noexcept
{
    return juce::jlimit (lo, hi, value / 100.0f);
}
} // namespace

void TyvAudioProcessor::refreshSequencerSettings() noexcept
{
    auto& seq = stepSequencer;
    float v = 0.0f;

    if (readValue (parameterCache, "SEQ_ON", v))
        seq.on = v > 0.5f;
    if (readValue (parameterCache, "SEQ_LENGTH", v))
        seq.length = nearestInt (v, 2, 32);
    if (readValue (parameterCache, "SEQ_RATE", v))
        seq.rateIndex = nearestInt (v, 0, 11);
    if (readValue (parameterCache, "SEQ_TRIG", v))
        seq.triggerMode = (TyvDSP::TriggerMode) nearestInt (v, 0, 2);
    if (readValue (parameterCache, "SEQ_SWING", v))
        seq.swing = percent (v, 0.0f, 0.85f);
    if (readValue (parameterCache, "SEQ_SMOOTH", v))
        seq.smooth = percent (v, 0.0f, 1.0f);
    if (readValue (parameterCache, "SEQ_VOL_DEPTH", v))
        seq.volDepth = percent (v, 0.0f, 1.0f);
    if (readValue (parameterCache, "SEQ_FILTER_DEPTH", v))
        seq.filterDepth = percent (v, -1.0f, 1.0f);
    if (readValue (parameterCache, "SEQ_FILTER_CUTOFF", v))
        seq.filterCutoff = juce::jlimit (20.0f, 20000.0f, v);
    if (readValue (parameterCache, "SEQ_FILTER_RESO", v))
        seq.filterReso = percent (v, 0.0f, 0.95f);
    if (readValue (parameterCache, "SEQ_PAN_DEPTH", v))
        seq.panDepth = percent (v, -1.0f, 1.0f);
    if (readValue (parameterCache, "SEQ_PITCH_DEPTH", v))
        seq.pitchDepth = juce::jlimit (-24.0f, 24.0f, v);
    if (readValue (parameterCache, "SEQ_MIX", v))
        seq.mix = percent (v, 0.0f, 1.0f);
}
