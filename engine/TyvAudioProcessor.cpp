#include "engine/TyvAudioProcessor.h"

#include "dsp/oscillators/WaveWarp.h"
#include "dsp/oscillators/WavetableBank.h"
#include "engine/ResidentCode.h"

const char* const TyvAudioProcessor::performPadParameterIds[8] = {
    "PERF_PAD1_X", "PERF_PAD1_Y", "PERF_PAD2_X", "PERF_PAD2_Y",
    "PERF_PAD3_X", "PERF_PAD3_Y", "PERF_PAD4_X", "PERF_PAD4_Y",
};

TyvAudioProcessor::TyvAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      // The tree records no undo of its own: every change would land in one
      // transaction that never closes. userEdits records the user's edits.
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    // The shared oscillator and warp tables are built here, once, so no audio block waits for them.
    WavetableBank::get();
    WarpTable::instance();

    stepSequencer.buildFactoryPatterns();
    stepSequencer.loadFavorites();
    stepSequencer.loadPattern (0);

    arpEvents.reserve (Arpeggiator::maxEventsPerSample);
    formatManager.registerBasicFormats();
    // The search may use a few cores, leaving one for the audio and the editor.
    sampleMatcher.searchThreads = juce::jlimit (1, 4, juce::SystemStats::getNumCpus() - 1);

    parameterCache.rebuild (parameters);

    for (int slot = 0; slot < numFxSlots; ++slot)
    {
        const juce::String prefix = "FX_SLOT_" + juce::String (slot) + "_";
        auto& p = fxSlotParams[slot];
        p.on = parameterCache.find ((prefix + "ON").toRawUTF8());
        p.type = parameterCache.find ((prefix + "TYPE").toRawUTF8());
        p.parallel = parameterCache.find ((prefix + "PARALLEL").toRawUTF8());
        for (int k = 0; k < 5; ++k)
            p.knobs[k] = parameterCache.find ((prefix + "P" + juce::String (k + 1)).toRawUTF8());
    }

    for (int ch = 0; ch < 17; ++ch)
    {
        mpeBendRange[ch] = 48.0f;
        rpnMsb[ch] = rpnLsb[ch] = 127;
    }
    clearKeyMaps();

    if (presetLibrary.size() > 0)
    {
        programChangePending = true;
        currentProgram = 0;
        applyPreset (presetLibrary.get (0));
        // The first sound starts without a fade.
        programChangePending = false;
        fadeOutLength = fadeOutRemaining = fadeInLength = fadeInRemaining = 0;
    }

    startTimerHz (15);

    performPads.attach (parameters);
    for (auto* id : performPadParameterIds)
        parameters.addParameterListener (id, this);
    padTimer.startTimerHz (60);
}

TyvAudioProcessor::~TyvAudioProcessor()
{
    // No match may reach the engine once it is gone: running ones are
    // withdrawn and waited for a short while, and one the system still holds
    // is left behind with nothing of the processor.
    sampleMatcher.shutdown();

    for (auto* id : performPadParameterIds)
        parameters.removeParameterListener (id, this);

    padTimer.stopTimer();
    stopTimer();
}

bool TyvAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainInputChannelSet().size() > 0)
        return false;

    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void TyvAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    engineReady = false;
    residentCode::prefaultOnce();
    sampleRate = newSampleRate;
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    synthSection.prepare (newSampleRate);
    brassSection.prepare (newSampleRate);
    stringsSection.prepare (newSampleRate);
    synthSection.clear();
    brassSection.clear();
    stringsSection.clear();
    flanger.prepare (newSampleRate);
    arpeggiator.prepare (newSampleRate);
    stereoDelay.prepare (newSampleRate);
    plateReverb.prepare (newSampleRate);
    stepSequencer.prepare (newSampleRate);
    masterEq.prepare (newSampleRate);

    supplySag.prepare (newSampleRate);
    consoleSaturator.prepare (newSampleRate);
    lastMixLevel = 0.0f;
    outputPeak = 0.0f;

    {
        const std::lock_guard<std::mutex> configuring (fxConfigLock);
        const juce::SpinLock::ScopedLockType lock (fxBusy);

        fxHostRate = rate;
        fxRack.setSampleRate (newSampleRate);
        fxRack.forgetBanks();
        fxRack.hasLive = false;
        fxRack.crossfadeRemaining = 0;
        fxHandOver.clear();

        fxChunkSize = (double) juce::jmax (64, samplesPerBlock);
        for (int i = 0; i < 3; ++i)
        {
            fxOversamplers[i] = std::make_unique<RackOversampler>();
            fxOversamplers[i]->prepare (i + 1, (int) fxChunkSize);
        }
        fxScratch.assign ((size_t) (2 * (int) fxChunkSize), 0.0f);

        fxOversamplingIndex = -1;
        fxRackWasOn = false;
    }

    outputHighPass.prepare (newSampleRate);

    joystickTrill = 0.0f;
    midiVolume = midiExpression = 1.0f;
    pitchBend = modWheel = 0.0f;

    for (int ch = 0; ch < 17; ++ch)
    {
        mpeBendRange[ch] = 48.0f;
        rpnMsb[ch] = rpnLsb[ch] = 127;
    }

    fadeOutLength = fadeOutRemaining = fadeInLength = fadeInRemaining = 0;
    programChangePending = false;
    sagTickCounter = sagClock = 0;

    resetArpeggiator();
    synthSection.resetAll();
    brassSection.reset();
    stringsSection.reset();
    noteRouting.clear();
    clearKeyMaps();

    if (arpEvents.capacity() < (size_t) Arpeggiator::maxEventsPerSample)
        arpEvents.reserve ((size_t) Arpeggiator::maxEventsPerSample);

    midiLearn.setParameterTree (&parameters);

    // Nothing plays yet, so there is no old sound to hold.
    blockReads.hold (false);
    blockReads.forgetKept();
    updateEngineSettings();

    const float coefficient = (float) (1.0 - std::exp (-1.0 / (0.02 * rate)));
    for (auto& s : smoothers)
        s.coefficient = coefficient;

    const auto fields = smoothedFields();
    for (size_t i = 0; i < fields.size(); ++i)
        smoothers[i].target = *fields[i];
    smoothers[12].target = totalVolumeToGain (parameterCache.read ("TOTAL_VOLUME", 5.0f)) * presetGain.load();

    snapSmoothers();

    engineReady = true;
    // The host's own call: the rack is prepared and its latency told at once.
    runEngineTimerWork (true);
}

void TyvAudioProcessor::releaseResources()
{
    // The host's own call: a host that activates the plug-in again may ask
    // for the latency before it prepares it, so a figure the timers held
    // back is told now.
    reportLatencyHeldBack();
    engineReady = false;

    {
        const std::lock_guard<std::mutex> configuring (fxConfigLock);
        const juce::SpinLock::ScopedLockType lock (fxBusy);
        for (auto& os : fxOversamplers)
            if (os != nullptr)
                os->reset();
        fxRack.resetAllSlots();
        if (fxRack.hasLive)
            fxRack.restartView (fxRack.live);
        fxRack.crossfadeRemaining = 0;
    }

    outputHighPass.clear();
}

void TyvAudioProcessor::timerCallback()
{
    // The rack is prepared wherever the tick runs; the host is told of its
    // latency only from the host's own thread.
    const bool reachesHost = HostThread::messageThreadIsHosts();
    if (juce::MessageManager::existsAndIsCurrentThread())
        timersReachHost.store (reachesHost, std::memory_order_relaxed);

    runEngineTimerWork (reachesHost);
}

void TyvAudioProcessor::resetAll()
{
    resetArpeggiator();
    synthSection.resetAll();
    brassSection.reset();
    stringsSection.reset();
    noteRouting.clear();
    stereoDelay.reset();
    plateReverb.reset();
    flanger.reset();
    stepSequencer.reset();

    supplySag.clear();
    consoleSaturator.reset();
    outputHighPass.clear();
    lastMixLevel = 0.0f;
    outputPeak = 0.0f;
    clearKeyMaps();

    // Only what the audio thread plays: the timer may be preparing the rest.
    if (fxBusy.tryEnter())
    {
        restartRack();
        fxBusy.exit();
    }

    snapSmoothers();
}

void TyvAudioProcessor::snapSmoothers() noexcept
{
    for (auto& s : smoothers)
        s.snap();
    for (int k = 0; k < numSmoothers; ++k)
        gridSettings[k] = smoothers[k].current;

    std::fill (std::begin (envelopeCache), std::end (envelopeCache), -1.0f);
    sleeping = false;
    soundStartsAfresh = false;
}

std::array<float*, 12> TyvAudioProcessor::smoothedFields() noexcept
{
    return { &synthSettings.vcfCutoff,     &synthSettings.cutoffFine,    &synthSettings.vcfResonance,
             &synthSettings.vcfDrive,      &synthSettings.warpAmount,    &synthSettings.volume,
             &synthSettings.vco2VcfCutoff, &synthSettings.vco3VcfCutoff, &brassSettings.vcfCutoff,
             &brassSettings.vcfResonance,  &brassSettings.volume,        &stringsSettings.volume };
}

void TyvAudioProcessor::setParameterValue (const char* id, float value)
{
    // convertTo0to1 does not clamp a NaN; the parameter and the host would keep it.
    if (! std::isfinite (value))
        return;
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void TyvAudioProcessor::beginUserEdit (const juce::String& parameterId)
{
    if (auto* parameter = parameters.getParameter (parameterId))
        userEdits.beginUserEdit (*parameter);
}

void TyvAudioProcessor::endUserEdit (const juce::String& parameterId)
{
    if (auto* parameter = parameters.getParameter (parameterId))
        userEdits.endUserEdit (*parameter);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TyvAudioProcessor();
}
