#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::runFxRack (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int numChannels = juce::jmin (2, buffer.getNumChannels());
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    if (numChannels <= 0)
        return;

    // The audio thread never waits: while the timer reconfigures the rack,
    // this block goes through untouched.
    if (! fxBusy.tryEnter())
        return;

    fxRack.unpackOrder();

    const bool rackOn = fxRack.on;
    juce::dsp::Oversampling<float>* oversampler = nullptr;
    if (fxOversamplingIndex >= 1 && fxOversamplingIndex <= 3)
        oversampler = fxOversamplers[fxOversamplingIndex - 1].get();

    if (rackOn)
    {
        if (! fxRackWasOn)
        {
            fxRack.resetAllSlots();
            if (oversampler != nullptr)
                oversampler->reset();
        }

        float* left = buffer.getWritePointer (0);
        float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

        if (oversampler != nullptr)
        {
            // The oversamplers were initialised for fxChunkSize host samples;
            // never hand them more.
            const int chunk = juce::jmax (1, (int) fxChunkSize);

            for (int start = 0; start < numSamples; start += chunk)
            {
                const int n = juce::jmin (chunk, numSamples - start);
                float* channels[2] { left + start, right != nullptr ? right + start : nullptr };
                juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) n);

                auto up = oversampler->processSamplesUp (block);
                if (up.getNumChannels() < (size_t) numChannels || up.getNumSamples() == 0)
                    continue;

                // A mono block still comes back with the oversampler's two
                // channels; only the first carries our signal.
                fxRack.processSamples (up.getChannelPointer (0),
                                       numChannels > 1 ? up.getChannelPointer (1) : nullptr,
                                       (int) up.getNumSamples());
                oversampler->processSamplesDown (block);
            }
        }
        else
        {
            fxRack.processSamples (left, right, numSamples);
        }
    }

    fxRackWasOn = rackOn;
    fxBusy.exit();
}

void TyvAudioProcessor::reconfigureFxRack()
{
    // Off when missing or not a number.
    const int wantedOversampling = conv::nearestIntClamped (parameterCache.read ("OVERSAMPLING", 0.0f), 0, 3);

    int wantedType[numFxRackSlots];
    for (int n = 0; n < numFxRackSlots; ++n)
    {
        wantedType[n] = ParameterReader::convertOr (fxSlotParams[n].type, fxTypeEmpty, fxSlotTypeFromValue);
    }

    // The same substitute the blocks use, so that a host rate the rack cannot
    // take does not look like a new rate at every tick.
    const double hostRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double rackRate = hostRate * (double) (1 << wantedOversampling);
    const bool rateChanged = std::abs (fxRack.sampleRate - rackRate) > 0.5;

    bool typeChanged = false;
    for (int n = 0; n < numFxRackSlots; ++n)
        typeChanged = typeChanged || wantedType[n] != fxRack.preparedType[n];

    if (rateChanged || typeChanged || wantedOversampling != fxOversamplingIndex)
    {
        const juce::SpinLock::ScopedLockType lock (fxBusy);

        if (rateChanged)
            fxRack.setSampleRate (rackRate);

        for (int n = 0; n < numFxRackSlots; ++n)
        {
            if (wantedType[n] == fxRack.preparedType[n])
                continue;

            if (wantedType[n] != fxTypeEmpty)
            {
                fxRack.prepareSlotModule (n, wantedType[n], fxRack.sampleRate);
                fxRack.resetSlotModule (n, wantedType[n]);
            }
            fxRack.preparedType[n] = wantedType[n];
        }

        if (wantedOversampling != fxOversamplingIndex)
        {
            if (wantedOversampling > 0 && fxOversamplers[wantedOversampling - 1] != nullptr)
                fxOversamplers[wantedOversampling - 1]->reset();
            fxOversamplingIndex = wantedOversampling;
        }
    }

    int latency = 0;
    if (fxOversamplingIndex >= 1 && fxOversamplingIndex <= 3 && fxOversamplers[fxOversamplingIndex - 1] != nullptr)
        latency = juce::roundToInt (fxOversamplers[fxOversamplingIndex - 1]->getLatencyInSamples());

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}
