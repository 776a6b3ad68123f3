#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

namespace
{
// A slot changing its module fades the old one out and the new one in over
// this long each; a new oversampling factor crossfades the whole rack.
constexpr double slotFadeSeconds = 0.01;
constexpr double rackCrossfadeSeconds = 0.02;
} // namespace

RackOversampler* TyvAudioProcessor::rackOversampler (int oversampling) const noexcept
{
    return oversampling >= 1 && oversampling <= 3 ? fxOversamplers[oversampling - 1].get() : nullptr;
}

//==============================================================================
// Audio thread.

void TyvAudioProcessor::runFxRack (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int numChannels = juce::jmin (2, buffer.getNumChannels());
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    if (numChannels <= 0)
        return;

    // The audio thread never waits. Only prepare and release hold the flag,
    // and never while blocks are processed.
    if (! fxBusy.tryEnter())
        return;

    fxRack.unpackOrder();

    // Modules that a program change asked for join once its fade-out has
    // played the old sound through the old ones.
    FxRackSetup offered;
    if (! blockReads.isHolding() && fxHandOver.take (offered))
        adoptRackSetup (offered);

    const bool rackOn = fxRack.on;
    if (rackOn)
    {
        if (! fxRackWasOn)
            restartRack();

        float* left = buffer.getWritePointer (0);
        float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
        runRackViews (left, right, numChannels, numSamples);
    }
    else
    {
        // The rack passes audio untouched; a crossfade has nothing to blend.
        fxRack.crossfadeRemaining = 0;
        fxRack.clearSlotMeters();
    }

    fxRackWasOn = rackOn;
    if (! fxRack.isCrossfading())
        fxHandOver.settle();
    fxBusy.exit();
}

void TyvAudioProcessor::adoptRackSetup (const FxRackSetup& setup) noexcept
{
    auto& live = fxRack.live;
    const bool hadLive = fxRack.hasLive;
    const bool newBank = ! hadLive || setup.bank != live.bank || setup.oversampling != live.oversampling;

    // Another rack rate: keep playing the old bank beside the new one until
    // the crossfade is over. The preparing side offers no other bank before
    // that, so a crossfade never meets another one.
    if (hadLive && newBank && fxRack.on && fxRackWasOn && ! fxRack.isCrossfading())
    {
        fxRack.outgoing = live;
        fxRack.crossfadeLength = fxRack.crossfadeRemaining
            = juce::jmax (1, (int) (fxHostRate * rackCrossfadeSeconds));
    }

    live.bank = setup.bank;
    live.oversampling = setup.oversampling;
    for (int n = 0; n < numFxRackSlots; ++n)
        live.types[n] = setup.types[n];
    const double rackRate = fxHostRate * (double) (1 << juce::jlimit (0, 3, setup.oversampling));
    live.fadeStep = (float) juce::jmin (1.0, 1.0 / (slotFadeSeconds * rackRate));
    live.rate = rackRate;

    // A bank nothing has played yet starts settled: its modules were just
    // prepared and cleared.
    if (newBank)
        fxRack.snapView (live);

    fxRack.hasLive = true;
    fxRack.liveBank.store (live.bank, std::memory_order_relaxed);
}

void TyvAudioProcessor::restartRack() noexcept
{
    fxRack.crossfadeRemaining = 0;
    fxRack.clearSlotMeters();
    if (! fxRack.hasLive)
        return;

    fxRack.restartView (fxRack.live);
    if (auto* oversampler = rackOversampler (fxRack.live.oversampling))
        oversampler->reset();
}

void TyvAudioProcessor::runRackView (FxChainView& view, float* left, float* right, int numChannels,
                                     int numSamples) noexcept
{
    auto* oversampler = rackOversampler (view.oversampling);
    if (oversampler == nullptr)
    {
        fxRack.processSamplesIn (view, left, right, numSamples);
        return;
    }

    float* channels[2] { left, right };
    const int upSamples = oversampler->processSamplesUp (channels, numChannels, numSamples);
    if (upSamples == 0)
        return;

    fxRack.processSamplesIn (view, oversampler->upSamples (0), numChannels > 1 ? oversampler->upSamples (1) : nullptr,
                             upSamples);
    oversampler->processSamplesDown (channels, numChannels, numSamples);
}

void TyvAudioProcessor::runRackViews (float* left, float* right, int numChannels, int numSamples) noexcept
{
    // The oversamplers were initialised for fxChunkSize host samples, and the
    // crossfade's copy holds as many; never hand either more.
    const int chunk = juce::jmax (1, (int) fxChunkSize);

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;

        if (! fxRack.isCrossfading() || (int) fxScratch.size() < 2 * chunk)
        {
            fxRack.crossfadeRemaining = 0;
            runRackView (fxRack.live, l, r, numChannels, n);
            continue;
        }

        // The outgoing bank plays a copy of the input; the live one the block.
        float* oldL = fxScratch.data();
        float* oldR = r != nullptr ? oldL + chunk : nullptr;
        juce::FloatVectorOperations::copy (oldL, l, n);
        if (r != nullptr)
            juce::FloatVectorOperations::copy (oldR, r, n);

        runRackView (fxRack.outgoing, oldL, oldR, numChannels, n);
        runRackView (fxRack.live, l, r, numChannels, n);

        const float length = (float) fxRack.crossfadeLength;
        for (int i = 0; i < n && fxRack.crossfadeRemaining > 0; ++i)
        {
            const float g = 1.0f - (float) fxRack.crossfadeRemaining / length;
            l[i] = oldL[i] + g * (l[i] - oldL[i]);
            if (r != nullptr)
                r[i] = oldR[i] + g * (r[i] - oldR[i]);
            --fxRack.crossfadeRemaining;
        }
    }
}

//==============================================================================
// The preparing side: the engine timer on the message thread, and prepare on
// the host's thread. Serialised by fxConfigLock, so the two never interleave.

void TyvAudioProcessor::reconfigureFxRack (bool reportLatency)
{
    {
        const std::lock_guard<std::mutex> lock (fxConfigLock);

        FxRackSetup wanted;
        // Off when missing or not a number.
        wanted.oversampling = conv::nearestIntClamped (parameterCache.read ("OVERSAMPLING", 0.0f), 0, 3);
        for (int n = 0; n < numFxRackSlots; ++n)
            wanted.types[n] = ParameterReader::convertOr (fxSlotParams[n].type, fxTypeEmpty, fxSlotTypeFromValue);

        const double rackRate = fxHostRate * (double) (1 << wanted.oversampling);

        fxHandOver.refresh();
        if (! rackIsPreparedFor (wanted, rackRate))
            offerRackSetup (wanted, rackRate);
    }

    if (reportLatency)
        reportRackLatency();
}

void TyvAudioProcessor::runEngineTimerWork (bool reportLatency)
{
    // The undo history belongs to the message thread; prepare may run this
    // on a host's thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        userEdits.clearIfStale();

    if (engineReady)
        reconfigureFxRack (reportLatency);
}

bool TyvAudioProcessor::rackIsPreparedFor (const FxRackSetup& wanted, double rackRate) const noexcept
{
    const FxRackSetup* latest = fxHandOver.pendingOffer();
    if (latest == nullptr && fxHandOver.audioHasSetup())
        latest = &fxHandOver.audioSetup();
    if (latest == nullptr || std::abs (fxRack.bankRate (latest->bank) - rackRate) > 0.5)
        return false;

    FxRackSetup sameBank = wanted;
    sameBank.bank = latest->bank;
    return sameBank.sameAs (*latest);
}

void TyvAudioProcessor::offerRackSetup (FxRackSetup wanted, double rackRate)
{
    const bool audioPlays = fxHandOver.audioHasSetup();
    const FxRackSetup playing = fxHandOver.audioSetup();
    const bool hasPending = fxHandOver.pendingOffer() != nullptr;
    const FxRackSetup pending = hasPending ? *fxHandOver.pendingOffer() : FxRackSetup {};
    const auto atRate = [this, rackRate] (int bank) { return std::abs (fxRack.bankRate (bank) - rackRate) <= 0.5; };

    if (audioPlays && atRate (playing.bank))
    {
        // Same rate: new modules join the bank the audio thread plays. Only
        // states never prepared at this rate are prepared, and the audio
        // thread has never been handed those.
        wanted.bank = playing.bank;
    }
    else
    {
        // Another rate, or nothing played yet: a bank the audio thread does
        // not play, once it has let go of the one it crossfaded from.
        if (audioPlays && ! fxHandOver.audioSettled())
            return;

        if (audioPlays)
            wanted.bank = 1 - playing.bank;
        else if (hasPending)
            wanted.bank = atRate (pending.bank) ? pending.bank : 1 - pending.bank;
        else
            wanted.bank = 0;

        // The audio thread may still take the pending offer, so what it names
        // stays as it is: it was cleared when it was offered and has not
        // played since. A new rate for its bank takes the offer back first.
        bool pendingHere = hasPending && pending.bank == wanted.bank;
        if (! atRate (wanted.bank))
        {
            if (pendingHere && ! fxHandOver.withdraw())
                return; // taken meanwhile: the next tick decides again
            pendingHere = false;
            fxRack.startBank (wanted.bank, rackRate);
        }

        // Everything else the setup uses may hold what an earlier visit to
        // this bank left in it.
        for (int n = 0; n < numFxRackSlots; ++n)
        {
            if (pendingHere && pending.types[n] == wanted.types[n])
                continue;
            fxRack.prepareInBank (wanted.bank, n, wanted.types[n]);
            fxRack.resetInBank (wanted.bank, n, wanted.types[n]);
        }

        if (! (pendingHere && pending.oversampling == wanted.oversampling))
            if (auto* oversampler = rackOversampler (wanted.oversampling))
                oversampler->reset();
    }

    for (int n = 0; n < numFxRackSlots; ++n)
        fxRack.prepareInBank (wanted.bank, n, wanted.types[n]);

    if (! fxHandOver.offer (wanted))
        return; // the audio thread took the previous offer meanwhile: the next tick decides again

    fxRack.preparedBank = wanted.bank;
    fxRack.sampleRate = rackRate;
    for (int n = 0; n < numFxRackSlots; ++n)
        fxRack.preparedType[n] = wanted.types[n];
    fxOversamplingIndex = wanted.oversampling;
}

void TyvAudioProcessor::reportRackLatency (bool asWanted)
{
    // Reports follow each other whole, so a later one is never overwritten
    // by an earlier one's stale figure.
    const std::lock_guard<std::recursive_mutex> reporting (latencyReportLock);

    // Only an oversampled rack that is on delays the audio.
    int latency = 0;
    {
        const std::lock_guard<std::mutex> lock (fxConfigLock);
        const int oversampling = asWanted ? conv::nearestIntClamped (parameterCache.read ("OVERSAMPLING", 0.0f), 0, 3)
                                          : fxOversamplingIndex;
        if (conv::flag (parameterCache.read ("FX_RACK_ON", 0.0f)))
            if (auto* oversampler = rackOversampler (oversampling))
                latency = juce::roundToInt (oversampler->getLatencyInSamples());
    }

    // Outside the rack's lock: a host may answer the report by preparing
    // the plug-in again, from inside it.
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void TyvAudioProcessor::reportLatencyHeldBack()
{
    // The next prepare sets the rack up as the parameters now want it,
    // whether or not the timers got round to it while the audio ran.
    if (! timersReachHost.load (std::memory_order_relaxed) && engineReady)
        reportRackLatency (true);
}
