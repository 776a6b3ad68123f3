#include "dsp/core/FastMath.h"
#include "dsp/lanes/WideLanes.h"
#include "engine/ParameterReader.h"
#include "engine/ResidentCode.h"
#include "engine/TyvAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Quiet enough to let the engine sleep.
constexpr float silenceThreshold = 0.0001f;

// Blocks that must pass quietly before the engine sleeps.
constexpr int quietBlocksBeforeSleep = 16;
} // namespace

// What the block reads once from the host and the parameters.
struct TyvAudioProcessor::BlockValues
{
    double rate = 44100.0; // the host's rate, or 44100 when it is not positive
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    double samplesPerBeat = 22050.0;

    float masterPitch = 0.0f; // semitones
    float joystickX = 0.0f, joystickY = 0.0f;
    float joystickIntensity = 0.5f;
    float joystickSpeed = 4.5f; // Hz
    bool delayVibratoOn = false;
    float delayVibratoDepth = 0.4f;
    float delayVibratoSpeed = 4.5f; // Hz
    float delayVibratoOnset = 0.4f; // seconds
    bool hold = false, latch = false, mpe = false;
    float bendRange = 2.0f; // semitones at full deflection
    float trillCoefficient = 1.0f;
    float sectionGain = 1.0f;
    bool flangerOn = false;
    int sagClock = 0; // samples since the sag's last tick when the block starts
};

void TyvAudioProcessor::beginProgramFade() noexcept
{
    fadeOutLength = fadeOutRemaining = programFadeLength();
}

void TyvAudioProcessor::readBlockSettings (BlockValues& values) noexcept
{
    blockReads.hold (fadeOutRemaining > 0);
    updateEngineSettings();
    readBlockValues (values);
}

int TyvAudioProcessor::programFadeLength() const noexcept
{
    // 10 ms, never shorter than 32 samples; a nonsense rate gets the floor.
    const double samples = sampleRate * 0.01;
    if (! (samples > 32.0))
        return 32;
    return (int) juce::jmin (samples, 1.0e6);
}

void TyvAudioProcessor::readBlockValues (BlockValues& v) noexcept
{
    v.rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            if (const auto bpm = position->getBpm())
                v.bpm = *bpm;
            if (const auto ppq = position->getPpqPosition())
                v.ppq = *ppq;
            v.playing = position->getIsPlaying();
        }
    }

    // A host tempo that is not a positive number plays at 120 BPM.
    if (! (std::isfinite (v.bpm) && v.bpm > 0.0))
        v.bpm = 120.0;
    if (! std::isfinite (v.ppq))
        v.ppq = 0.0;
    v.samplesPerBeat = v.rate * 60.0 / v.bpm;

    auto& cache = blockReads;
    v.masterPitch = conv::transposeSemitones (cache.read ("MASTER_TRANSPOSE", 2.0f))
                    + conv::hundredth (conv::finiteOr (cache.read ("TOTAL_TUNE", 0.0f), 0.0f));

    v.joystickIntensity = conv::tenth (cache.read ("JOYSTICK_INTENSITY", 5.0f));
    v.joystickSpeed = cache.read ("JOYSTICK_SPEED", 4.5f);
    v.delayVibratoOn = conv::flag (cache.read ("DELAY_VIBRATO_ON", 0.0f));
    v.delayVibratoDepth = conv::tenth (cache.read ("DELAY_VIBRATO_INT", 4.0f));
    v.delayVibratoSpeed = cache.read ("DELAY_VIBRATO_SPEED", 0.0f);
    if (! (v.delayVibratoSpeed > 0.05f))
        v.delayVibratoSpeed = v.joystickSpeed;
    v.delayVibratoOnset = cache.read ("DELAY_VIBRATO_TIME", 0.4f);
    v.hold = conv::flag (cache.read ("KEY_HOLD", 0.0f));
    v.latch = conv::flag (cache.read ("ARP_LATCH", 0.0f));
    v.mpe = conv::flag (cache.read ("MPE_ENABLED", 1.0f));
    v.bendRange = (float) conv::index (conv::finiteOr (cache.read ("SYNTH_PITCH_BEND_RANGE", 2.0f), 2.0f));
    v.trillCoefficient = (float) (1.0 - std::exp (-1.0 / (0.005 * v.rate)));

    // The joystick component stores these; anything it hands over that is
    // not a position inside the square counts as the centre.
    v.joystickX = juce::jlimit (-1.0f, 1.0f, conv::finiteOr (joystickX.load (std::memory_order_relaxed), 0.0f));
    v.joystickY = juce::jlimit (-1.0f, 1.0f, conv::finiteOr (joystickY.load (std::memory_order_relaxed), 0.0f));
}

bool TyvAudioProcessor::blockIsQuiet (bool hostMidi, bool uiNotesHandled, bool hold) const noexcept
{
    // Voices of a section that is not rendered make no sound.
    if ((SynthSection::renders (synthSettings) && synthSection.hasActiveVoice())
        || (BrassSection::renders (brassSettings) && brassSection.hasSoundingVoice())
        || (StringsSection::renders (stringsSettings) && stringsSection.hasSoundingVoice()))
        return false;

    const bool arpHasNotes = arpSettings.on
                             && (! arpeggiator.heldNotes.empty() || ! arpeggiator.latchedNotes.empty()
                                 || arpeggiator.notesSounding);
    if (heldKeyCount > 0 || hold || sustainDown || arpHasNotes)
        return false;

    return ! (hostMidi || uiNotesHandled || fadeInRemaining > 0 || fadeOutRemaining > 0
              || outputPeak >= silenceThreshold || lastMixLevel >= silenceThreshold);
}

void TyvAudioProcessor::handleHostEvent (const juce::MidiMessageMetadata& event, const MidiBlockContext& context) noexcept
{
    // Only whole channel messages become a juce::MidiMessage. System
    // exclusive would need the heap and means nothing to the engine; a stray
    // data byte or a message cut short is not a message at all.
    if (event.data == nullptr || event.numBytes < 1 || event.numBytes > 3)
        return;
    const auto status = event.data[0];
    if (status < 0x80 || status >= 0xf0 || event.numBytes != juce::MidiMessage::getMessageLengthFromFirstByte (status))
        return;

    handleMidiMessage (juce::MidiMessage (event.data, event.numBytes, (double) event.samplePosition), context);
}

namespace
{
// The largest magnitude of the block's samples (of left alone in mono); a
// NaN sample counts for nothing, as juce::jmax passes it over.
float peakOf (const float* left, const float* right, int numSamples) noexcept
{
    using namespace lanes;
    // maxOf keeps its second operand where the first is NaN.
    F4 most = splat (0.0f);
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        most = maxOf (abs (load (left + i)), most);
        if (right != nullptr)
            most = maxOf (abs (load (right + i)), most);
    }
    float lanesOf[4];
    store (most, lanesOf);
    float peak = 0.0f;
    for (float v : lanesOf)
        peak = juce::jmax (peak, v);
    for (; i < numSamples; ++i)
        peak = juce::jmax (peak, std::abs (left[i]), right != nullptr ? std::abs (right[i]) : 0.0f);
    return peak;
}
} // namespace

void TyvAudioProcessor::advanceSupplySag() noexcept
{
    auto& sag = supplySag;

    const float target = juce::jlimit (0.0f, 0.055f, lastMixLevel * 0.018f);
    sag.velocity = sag.velocity + (target - sag.position) * sag.rateCoefficient * sag.rateCoefficient
                   - sag.velocity * sag.damping;
    sag.position += sag.velocity;
    if (! std::isfinite (sag.position) || ! std::isfinite (sag.velocity))
        sag.position = sag.velocity = 0.0f;

    sag.level = juce::jlimit (0.0f, 0.065f, sag.position);

    sag.wowPhase += sag.wowIncrement;
    if (sag.wowPhase >= 1.0)
        sag.wowPhase -= std::floor (sag.wowPhase);
    sag.wowValue = sag.level > 0.0005f
                       ? (float) (fastmath::sinTwoPi (sag.wowPhase) * 0.0035
                                  + fastmath::sinTwoPi (2.0 * sag.wowPhase) * 0.0012)
                             * sag.level
                       : 0.0f;

    // The voices take a new cutoff factor every second tick.
    if (--sagTickCounter <= 0)
    {
        sagTickCounter = 2;
        synthSettings.sagCutoffFactor = brassSettings.sagCutoffFactor = 1.0f - 0.18f * sag.level + sag.wowValue;
    }
}

//==============================================================================
void TyvAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    // Hosted where the timers cannot reach the host, the block forwards the
    // pads' moves: written here, the wrapper hands them to the host with the
    // block's output, as a processor's own changes travel.
    if (! timersReachHost.load (std::memory_order_relaxed))
        forwardPadMoves();

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    // The sag ticks on every 16th sample of the stream, not of the block, so
    // that it moves alike whatever blocks the host splits the stream into.
    const int sagClockAtStart = sagClock;
    sagClock = (sagClock + numSamples) & 15;

    // Once per audio thread, in a block that may well be silent, rather than
    // in the first block that plays a chord.
    if (const auto thread = juce::Thread::getCurrentThreadId(); thread != stackTouchedOn)
    {
        residentCode::touchStack();
        stackTouchedOn = thread;
    }

    // Asleep, a block costs nothing until something could make a sound.
    const bool hostMidi = ! midi.isEmpty();
    const bool hasInput = hostMidi || uiNoteFifo.getNumReady() > 0;
    const bool holding = heldKeyCount > 0 || keyHoldActive.load() || sustainDown;
    if (sleeping)
    {
        if (! hasInput && ! holding && ! programChangePending.load())
            return;
        sleeping = false;
        quietBlockCount = 0;
    }

    // A program change writes the new sound's parameters at once, but the
    // fade-out must still play the old sound: until it ends, the engine goes
    // on hearing what it read before the change began (the reads are held).
    const bool changeTaken = programChangePending.exchange (false);
    if (fadeOutRemaining == 0)
    {
        if (changeTaken)
            beginProgramFade();
        else
            blockReads.keep(); // all read before any change began
    }

    BlockValues values;
    values.sagClock = sagClockAtStart;
    readBlockSettings (values);

    // A change that began while they were read may show in some of them; the
    // change writes its values only after raising the flag, so a flag still
    // down here means none of them was seen.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (fadeOutRemaining == 0 && programChangePending.exchange (false))
    {
        beginProgramFade();
        readBlockSettings (values);
    }

    // The new sound's step pattern waits for the fade-out too.
    if (fadeOutRemaining == 0)
    {
        const int pattern = stepSequencer.pendingPattern.exchange (-1);
        if (pattern >= 0)
            stepSequencer.loadPattern (pattern);
        sequencerStepsHandover.take (stepSequencer);
    }

    applyKeyHold (values.hold, values.latch);

    const MidiBlockContext context { values.hold, values.latch, values.mpe };

    const float decayed = aftertouchDisplay.load() * 0.9f;
    aftertouchDisplay = decayed < 0.001f ? 0.0f : decayed;

    // The on-screen keyboard plays before the host's MIDI of the same block.
    const bool uiNotesHandled = uiNoteFifo.drain ([this, &context] (const UiNoteFifo::Entry& e) {
        handleMidiMessage (juce::MidiMessage (e.status, e.data1, e.data2, 0.0), context);
    }) > 0;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    // The joystick's Y axis opens the filter; X bends the pitch in the loop.
    if (std::abs (values.joystickY) > 0.01f || std::abs (values.joystickX) > 0.01f)
        synthSettings.vcfCutoff = juce::jlimit (0.0f, 10.0f,
                                                synthSettings.vcfCutoff
                                                    + values.joystickY * values.joystickIntensity * 2.2f);

    const auto fields = smoothedFields();
    for (size_t k = 0; k < fields.size(); ++k)
    {
        smoothers[k].target = *fields[k];
        // The new sound starts where its settings are, not on a glide from
        // the old one's, even in a span that starts off the grid.
        if (soundStartsAfresh)
        {
            smoothers[k].snap();
            gridSettings[k] = smoothers[k].current;
        }
    }

    // A section that is not rendered stands still. Its released notes would
    // wait there to ring out, stale, whenever it comes back, and would keep
    // the engine awake meanwhile: they stop at once. Held keys wait.
    if (! SynthSection::renders (synthSettings))
        synthSection.stopReleasedVoices();
    if (! BrassSection::renders (brassSettings))
        brassSection.stopReleasedVoices();
    if (! StringsSection::renders (stringsSettings))
        stringsSection.stopReleasedVoices();

    synthSection.updateVoices (synthSettings);
    brassSection.updateVoices (brassSettings);
    stringsSection.updateVoices (stringsSettings);

    if (blockIsQuiet (hostMidi, uiNotesHandled, values.hold))
    {
        if (++quietBlockCount > quietBlocksBeforeSleep)
        {
            lastMixLevel = outputPeak = 0.0f;
            snapSmoothers();
            sleeping = true;
            buffer.clear();
            return;
        }
    }
    else
    {
        quietBlockCount = 0;
    }

    const int sectionsOn = (synthSettings.output ? 1 : 0) + (brassSettings.output ? 1 : 0)
                           + (stringsSettings.output ? 1 : 0);
    values.sectionGain = sectionsOn == 3 ? 0.62f : (sectionsOn == 2 ? 0.74f : 1.0f);
    values.flangerOn = flanger.routeSynth || flanger.routeBrass || flanger.routeStrings;

    renderInstrument (left, right, numSamples, midi, values, context);

    lfoDisplay[0] = synthSection.filterRouteDisplay;
    lfoDisplay[1] = synthSection.pitchRouteDisplay;

    runFxRack (buffer, numSamples);
    applyMasterStage (buffer, numSamples);
    applyProgramFade (buffer, numSamples);

    outputPeak = peakOf (left, right, numSamples);

    if (hasLiveEditor())
        writeScope (left, right, numSamples);
}

void TyvAudioProcessor::renderInstrument (float* left, float* right, int numSamples, juce::MidiBuffer& midi,
                                          const BlockValues& v, const MidiBlockContext& context) noexcept
{
    // Sections run only while they sound or have just been given a note.
    bool renderSynth = synthSettings.output && synthSection.hasActiveVoice();
    bool renderBrass = brassSettings.output && brassSection.hasSoundingVoice();
    bool renderStrings = stringsSettings.output && stringsSection.hasSoundingVoice();

    // A note-off goes where its note-on went (routeArpEvents keeps track).
    const auto routeArpNotes = [&] {
        const uint8_t started = routeArpEvents();
        renderSynth = renderSynth || (started & NoteRouting::synth) != 0;
        renderBrass = renderBrass || (started & NoteRouting::brass) != 0;
        renderStrings = renderStrings || (started & NoteRouting::strings) != 0;
        arpEvents.clear();
    };

    const auto fields = smoothedFields();
    const double rate = v.rate;
    auto event = midi.cbegin();
    const auto lastEvent = midi.cend();

    // The block goes in spans of up to 16 samples that end at every MIDI
    // event, every arpeggiator event and every 16th sample of the stream
    // (where the supply sag moves). Within a span the per-sample modulation
    // is worked out first, then the sections render the span, then the mix,
    // the sequencer's gate and the delay run sample by sample; the reverb
    // takes the whole block at the end (in mono each span as a whole).
    constexpr int spanLength = 16;
    float pitchFactor[spanLength], semitoneOffset[spanLength];
    float volumes[3][spanLength]; // the synth, brass and strings volumes as they glide
    float sequencerValue[spanLength], sequencerGain[spanLength];
    float synthL[spanLength], synthR[spanLength], brassL[spanLength], brassR[spanLength];
    float stringsL[spanLength], stringsR[spanLength];
    float spanL[spanLength], spanR[spanLength]; // in mono the mix, then the reverb's output
    constexpr size_t synthVolume = 5, brassVolume = 10, stringsVolume = 11;
    bool arpAhead = false; // the arpeggiator has already run for the span's first sample

    // The phase steps are the same all block. The pitch factor of the last
    // sample, for the samples (most of them) whose offset has not moved.
    const double joystickStep = v.joystickSpeed / rate;
    const double secondsStep = 1.0 / rate;
    const double delayVibratoStep = v.delayVibratoSpeed / rate;
    float factorSemis = std::numeric_limits<float>::quiet_NaN(), factor = 1.0f;

    // The scratch rows are filled whole: a fixed length fills in a few
    // stores, and what lies past a span's end is never read.
    const auto fillRow = [] (float* row, float value) { std::fill (row, row + spanLength, value); };

    // Nothing in the block moves the smoothers but their own steps, so once
    // at rest they stay at rest to its end. From the first span at rest on
    // the grid on, the fields, the grid and the volume rows hold what every
    // later span would give them again.
    bool settled = false;
    bool settledTaken = false;

    // Once the arpeggiator has taken the block's settings it holds them, and
    // only its being on or sounding can make it act.
    bool arpHoldsSettings = false;

    int i = 0;
    while (i < numSamples)
    {
        for (; event != lastEvent && (*event).samplePosition <= i; ++event)
        {
            handleHostEvent (*event, context);
            renderSynth = synthSettings.output;
            renderBrass = brassSettings.output;
            renderStrings = stringsSettings.output;
        }

        int end = std::min (numSamples, ((i + v.sagClock) / spanLength + 1) * spanLength - v.sagClock);
        if (event != lastEvent)
            end = std::min (end, (*event).samplePosition);

        // The arpeggiator runs every sample, even while off, to release
        // what it still sounds. Its events start a span of their own. Off
        // and silent it has nothing to do for the span (no event in it
        // changes its keys or settings).
        bool arpIdle = false;
        if (! arpAhead)
        {
            if (arpHoldsSettings)
                arpIdle = ! arpSettings.on && ! arpeggiator.notesSounding;
            else
                arpIdle = arpHoldsSettings = arpeggiator.takeSettingsIfIdle (arpSettings);
        }

        // The sections take the smoothed settings once a span, as they stood
        // at the span grid's latest tick: a span that a block's edge or an
        // event cut short sees what the whole span would have seen.
        const bool onGrid = ((i + v.sagClock) & 15) == 0;
        const auto takeField = [&] (size_t f, float value) {
            if (onGrid)
                gridSettings[f] = value;
            *fields[f] = gridSettings[f];
        };

        // Settings at rest need no stepping through the span: the fields
        // and the volumes hold their values.
        if (! settled)
        {
            settled = true;
            for (size_t f = 0; f < fields.size() && settled; ++f)
                settled = smoothers[f].atRest();
        }
        if (settled && ! settledTaken)
        {
            for (size_t f = 0; f < fields.size(); ++f)
                takeField (f, smoothers[f].current);
            fillRow (volumes[0], smoothers[synthVolume].current);
            fillRow (volumes[1], smoothers[brassVolume].current);
            fillRow (volumes[2], smoothers[stringsVolume].current);
            settledTaken = onGrid;
        }

        // Only its own tick moves a resting sequencer, and without the
        // arpeggiator no note reaches it in the span: it rests throughout.
        const bool sequencerRests = arpIdle && stepSequencer.resting();

        const auto stepSmoothers = [&] (int k, int n) {
            for (size_t f = 0; f < fields.size(); ++f)
            {
                const float value = smoothers[f].step();
                if (k == i)
                    takeField (f, value);
                if (f == synthVolume)
                    volumes[0][n] = value;
                else if (f == brassVolume)
                    volumes[1][n] = value;
                else if (f == stringsVolume)
                    volumes[2][n] = value;
            }
        };
        const auto advanceJoystickPhase = [&] {
            joystickPhase += joystickStep;
            if (joystickPhase >= 1.0)
                joystickPhase -= std::floor (joystickPhase);
        };
        // The sag moves on the mix of the sample before; spans start on its ticks.
        const auto advanceSagAt = [&] (int k) {
            if (((k + v.sagClock) & 15) == 0)
                advanceSupplySag();
        };
        const auto pitchFactorFor = [&] (float vibrato, float delayedVibrato) {
            const float semis = 0.2f * supplySag.wowValue - 0.06f * supplySag.level + v.bendRange * pitchBend
                                + 2.0f * v.joystickX + vibrato + delayedVibrato;
            if (! (semis == factorSemis))
            {
                factorSemis = semis;
                factor = std::abs (semis) > 0.0001f ? std::exp2 (semis / 12.0f) : 1.0f;
            }
            return factor;
        };

        // Nothing but events between spans moves the vibrato's depth.
        const float depth = modWheel * 0.6f + (v.joystickY > 0.01f ? v.joystickY * v.joystickIntensity * 1.5f : 0.0f);

        // With no vibrato, trill or delayed vibrato, and the sequencer and
        // the arpeggiator at rest, the pitch and the sequencer's values hold
        // for the whole span (the sag moves only on its first sample).
        const bool steady = sequencerRests && ! (depth > 0.0f) && ! (v.joystickY < -0.01f) && ! v.delayVibratoOn;

        int n = 0;
        if (steady)
        {
            n = end - i;
            for (int k = i; ! settled && k < end; ++k)
                stepSmoothers (k, k - i);
            // A phase that rises (the step is not negative) and ends the
            // span below 1 stayed below 1 at every sample: no sample wraps.
            // Four steps a round, added one after another as before: the
            // loop's own count and branch cost more than the additions.
            double phase = joystickPhase;
            int at = i;
            for (; at + 4 <= end; at += 4)
                phase = phase + joystickStep + joystickStep + joystickStep + joystickStep;
            for (; at < end; ++at)
                phase += joystickStep;
            if (joystickStep >= 0.0 && phase < 1.0)
                joystickPhase = phase;
            else
                for (int k = i; k < end; ++k)
                    advanceJoystickPhase();
            advanceSagAt (i);
            fillRow (pitchFactor, pitchFactorFor (0.0f, 0.0f));
            fillRow (semitoneOffset, stepSequencer.pitchOffset + v.masterPitch);
            fillRow (sequencerValue, stepSequencer.currentValue);
            fillRow (sequencerGain, stepSequencer.gain);
        }

        for (int k = i; ! steady && k < end; ++k, ++n)
        {
            if (! arpIdle && ! (k == i && arpAhead))
            {
                arpEvents.clear();
                arpeggiator.process (arpSettings, v.bpm, v.ppq, v.playing, arpEvents);
                if (! arpEvents.empty())
                {
                    if (k > i)
                    {
                        arpAhead = true;
                        break;
                    }
                    routeArpNotes();
                }
            }
            arpAhead = false;

            if (! settled)
                stepSmoothers (k, n);

            advanceJoystickPhase();
            float vibrato = depth > 0.0f ? (float) fastmath::sinTwoPi (joystickPhase) * depth : 0.0f;

            // Pulling the joystick down trills upwards.
            if (v.joystickY < -0.01f)
            {
                const float square = joystickPhase < 0.5 ? 0.0f : 1.0f;
                joystickTrill += (square - joystickTrill) * v.trillCoefficient;
                vibrato -= v.joystickY * v.joystickIntensity * 2.0f * joystickTrill;
            }

            float delayedVibrato = 0.0f;
            if (v.delayVibratoOn)
            {
                vibratoDelayTime += secondsStep;
                if (vibratoDelayTime > v.delayVibratoOnset)
                {
                    const double fade = juce::jmin (2.0 * (vibratoDelayTime - v.delayVibratoOnset), 1.0);
                    vibratoDelayPhase += delayVibratoStep;
                    if (vibratoDelayPhase >= 1.0)
                        vibratoDelayPhase -= std::floor (vibratoDelayPhase);
                    delayedVibrato = (float) (fastmath::sinTwoPi (vibratoDelayPhase) * fade) * v.delayVibratoDepth * 0.8f;
                }
            }

            // Off and faded out, the sequencer's clock stands still.
            if (! sequencerRests && ! stepSequencer.resting())
                stepSequencer.tick (v.bpm, v.ppq + (double) k / v.samplesPerBeat, v.playing);
            semitoneOffset[n] = stepSequencer.pitchOffset + v.masterPitch;
            sequencerValue[n] = stepSequencer.currentValue;
            sequencerGain[n] = stepSequencer.gain;

            advanceSagAt (k);
            pitchFactor[n] = pitchFactorFor (vibrato, delayedVibrato);
        }

        if (n > 0)
        {
            // A section that renders clears its own span. Without the
            // flanger, the silence of brass and strings both at rest is
            // added in the mix below rather than read from their rows.
            const bool synthAlone = ! renderBrass && ! renderStrings && ! v.flangerOn;
            const auto renderOrSilence = [&fillRow] (bool render, float* l, float* r, auto&& renderSection) {
                if (render)
                {
                    renderSection();
                    return;
                }
                fillRow (l, 0.0f);
                fillRow (r, 0.0f);
            };
            renderOrSilence (renderSynth, synthL, synthR, [&] {
                synthSection.renderBlock (synthSettings, pitchFactor, semitoneOffset, volumes[0], synthL, synthR, n,
                                          v.bpm, v.ppq, v.playing);
            });
            if (! synthAlone)
            {
                renderOrSilence (renderBrass, brassL, brassR, [&] {
                    brassSection.renderBlock (brassSettings, pitchFactor, semitoneOffset, volumes[1], brassL, brassR,
                                              n);
                });
                renderOrSilence (renderStrings, stringsL, stringsR, [&] {
                    stringsSection.renderBlock (stringsSettings, pitchFactor, semitoneOffset, volumes[2], stringsL,
                                                stringsR, n);
                });
            }

            // The flanger, the mix, the sequencer's gate and the delay each
            // keep a state of their own and read no other's, so each takes
            // the span in turn.
            if (v.flangerOn)
                for (int k = 0; k < n; ++k)
                    flanger.process (synthL[k], synthR[k], brassL[k], brassR[k], stringsL[k], stringsR[k]);

            // With both channels at hand the mix goes straight to the output.
            float* const mixL = right != nullptr ? left + i : spanL;
            float* const mixR = right != nullptr ? right + i : spanR;
            const float g = v.sectionGain * (1.0f - 0.1f * supplySag.level);
            if (synthAlone)
            {
                // x + 0 + 0 is x + 0 (which turns -0 into +0): one addition
                // of the silence stands for both.
                for (int k = 0; k < n; ++k)
                {
                    mixL[k] = (synthL[k] + 0.0f) * g;
                    mixR[k] = (synthR[k] + 0.0f) * g;
                }
            }
            else
            {
                for (int k = 0; k < n; ++k)
                {
                    mixL[k] = (synthL[k] + brassL[k] + stringsL[k]) * g;
                    mixR[k] = (synthR[k] + brassR[k] + stringsR[k]) * g;
                }
            }

            // The sag moves on the mix of the span's last sample.
            const float mixLevel = std::abs (mixL[n - 1]) + std::abs (mixR[n - 1]);
            lastMixLevel = std::isfinite (mixLevel) ? mixLevel : 0.0f;

            // Only its own process moves a resting delay.
            bool shaped = ! stereoDelay.resting();
            const int distinctGains = steady ? 1 : n; // a steady span's gains are all the same
            for (int k = 0; k < distinctGains; ++k)
                shaped = shaped || stepSequencer.shapesSamples (sequencerGain[k]);
            for (int k = 0; shaped && k < n; ++k)
            {
                if (stepSequencer.shapesSamples (sequencerGain[k]))
                    stepSequencer.process (mixL[k], mixR[k], sequencerValue[k], sequencerGain[k]);
                if (! stereoDelay.resting())
                    stereoDelay.process (mixL[k], mixR[k]);
            }

            // The reverb depends on nothing above but its input (its settings
            // hold for the block), so with both channels at hand it takes the
            // whole block at the end, otherwise each span in one run.
            if (right == nullptr)
            {
                plateReverb.processBlock (spanL, spanR, n);
                std::copy (spanL, spanL + n, left + i);
            }
        }

        // An arpeggiator event cut the span short: it starts the next one.
        if (arpAhead)
            routeArpNotes();
        i += n;
    }

    if (right != nullptr)
        plateReverb.processBlock (left, right, numSamples);

    // The settings leave the block at the values their smoothing reached.
    for (size_t f = 0; f < fields.size(); ++f)
        *fields[f] = smoothers[f].current;

    // Events stamped past the block still count, after its last sample.
    for (; event != lastEvent; ++event)
        handleHostEvent (*event, context);
}

void TyvAudioProcessor::applyProgramFade (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto scale = [&buffer, numChannels] (int i, float gain) {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.getWritePointer (ch)[i] *= gain;
    };

    if (fadeOutRemaining > 0)
    {
        int i = 0;
        for (; i < numSamples && fadeOutRemaining > 0; ++i)
        {
            scale (i, (float) fadeOutRemaining / (float) fadeOutLength);
            --fadeOutRemaining;
        }

        // Silence to the end of the block, then the new sound starts from rest.
        if (fadeOutRemaining == 0)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::clear (buffer.getWritePointer (ch) + i, numSamples - i);
            resetAll();
            fadeInLength = fadeInRemaining = programFadeLength();
            soundStartsAfresh = true;
        }
    }
    else if (fadeInRemaining > 0)
    {
        for (int i = 0; i < numSamples && fadeInRemaining > 0; ++i)
        {
            scale (i, 1.0f - (float) fadeInRemaining / (float) fadeInLength);
            --fadeInRemaining;
        }
    }
}

void TyvAudioProcessor::writeScope (const float* left, const float* right, int numSamples) noexcept
{
    static_assert ((scopeSize & (scopeSize - 1)) == 0, "the ring index wraps by masking");
    int index = scopeWriteIndex & (scopeSize - 1);
    for (int i = 0; i < numSamples; ++i)
    {
        scopeBuffer[0][index] = left[i];
        scopeBuffer[1][index] = right != nullptr ? right[i] : left[i];
        index = (index + 1) & (scopeSize - 1);
    }
    // Publishes the block's samples with the index: a reader that loads the
    // index and then fences with acquire sees every sample before it.
    std::atomic_thread_fence (std::memory_order_release);
    scopeWriteIndex = index;
}
