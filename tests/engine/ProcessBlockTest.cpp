/*
 * Renders notes, controllers and program changes through processBlock and compares the samples
 * with exact expectations or with a second processor. The fixture's host renderer queues events at
 * absolute sample positions and cuts time into blocks, while some tests call processBlock
 * themselves to control one block. A twin processor with the same history serves as the reference
 * where a gain, a fade or an effect has to be told apart from the sound itself. Parameters are
 * mostly set before start(), so that smoothers begin at their targets. Tests that loop over cases
 * begin each one with a fresh processor or a new pair.
 */
#include "engine/EngineFixture.h"

#include "support/SignalMeasure.h"
#include "presets/Preset.h"

using tyvtest::EngineFixture;
using tyvtest::OfflineRender;
using tyvtest::Rendered;

namespace
{
class ProcessBlockTest : public EngineFixture
{
protected:
    // A second, independent processor for side-by-side renders.
    struct Twin
    {
        // The renderer is bound to the processor here, while the default preset and the
        // preparation follow in the body. A test that wants other settings on the twin has to
        // apply them after construction.
        Twin (double rate, int blockSize, int channels = 2) : render (processor, blockSize, channels)
        {
            tyvtest::startFromDefaultPreset (processor); // as the fixture's processor starts
            tyvtest::prepareProcessor (processor, rate, blockSize);
        }

        // Has to stay declared before render: members are built in this order, and the renderer
        // takes the processor in its constructor.
        TyvAudioProcessor processor;
        OfflineRender render;
    };
};
} // namespace

TEST_F (ProcessBlockTest, ANoteSoundsFromItsOwnSample)
{
    struct Case
    {
        int blockSize;
        int at; // absolute sample of the note-on
    };
    // The positions cover the middle and the very last sample of a first block, later blocks (700
    // is sample 60 of the sixth 128-sample block), blocks of one sample and one large block.
    const Case cases[] = { { 512, 300 }, { 512, 511 }, { 128, 700 }, { 64, 64 * 3 + 17 }, { 1, 40 }, { 4096, 1000 } };

    // The voices' own rise (envelope attack, decimation filters) is measured
    // from a note at the very first sample; a later note must rise the same
    // number of samples after its own position.
    start (44100.0, 512);
    host->noteOn (0, 60, 127);
    // The first sample above one millionth is the yardstick for the cases below.
    const int ownRise = host->render (2048).firstAbove (1.0e-6f);
    ASSERT_GE (ownRise, 0);
    ASSERT_LT (ownRise, 32) << "a note is heard within a fraction of a millisecond";

    for (const auto& c : cases)
    {
        freshProcessor();
        start (44100.0, c.blockSize);
        host->noteOn (c.at, 60, 127);
        const auto out = host->render (c.at + 2048);

        ASSERT_TRUE (out.allFinite());
        // Compared with exactly 0, since a fresh engine without a note has nothing to output.
        EXPECT_EQ (out.peak (0, c.at), 0.0f) << "nothing before the note, block " << c.blockSize << " at " << c.at;
        EXPECT_EQ (out.firstAbove (1.0e-6f), c.at + ownRise) << "block " << c.blockSize << " at " << c.at;
        EXPECT_GT (out.peak (c.at, c.at + 441), 0.001f) << "audible within 10 ms";
    }
}

TEST_F (ProcessBlockTest, EventsStampedPastTheBlockPlayFromTheNextOne)
{
    start (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Sample 300 lies 44 samples past the end of the 256-sample block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 300);

    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (processor->isNoteDown (60)) << "handled after the block's last sample";

    // The event must not be sent twice: the second block gets no MIDI, so what sounds there comes
    // from the first call.
    midi.clear();
    processor->processBlock (buffer, midi);
    // The first 32 samples are enough, because a note rises in fewer than 32, as the test above
    // asserts. A note delayed by the 44 samples it was late would still be silent here.
    EXPECT_GT (buffer.getMagnitude (0, 0, 32), 0.0f) << "sounding from the start of the next block";
}

TEST_F (ProcessBlockTest, AnEmptyBlockChangesNothing)
{
    start();
    // Two channels but no samples, a size a host may pass. The note and the pending change both
    // have to be left alone.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor->programChangePending = true;

    processor->processBlock (empty, midi);
    EXPECT_FALSE (processor->isNoteDown (60));
    // The request stays pending and no fade has begun, so a later block with samples can still
    // carry it out.
    EXPECT_TRUE (processor->programChangePending.load());
    EXPECT_EQ (processor->fadeOutRemaining, 0);
}

TEST_F (ProcessBlockTest, SleepsAfter17QuietBlocksAndWakesOnInput)
{
    // One way to disturb a sleeping engine. wakes is false for changes that make no sound by
    // themselves: they leave it asleep.
    struct Waker
    {
        const char* name;
        std::function<void()> wake;
        bool wakes;
    };
    const Waker wakers[] = {
        { "host note", [this] { host->noteOn (host->position, 60); }, true },
        { "host controller", [this] { host->controller (host->position, 1, 20); }, true },
        { "on-screen note", [this] { processor->keyboardNoteOn (64, 0.8f); }, true },
        { "program change", [this] { processor->applyPreset (Preset {}); }, true },
        { "parameter change", [this] { setParameter ("SYNTH_VCF_CUTOFF", 1.0f); }, false },
        { "key hold switched on", [this] { setParameter ("KEY_HOLD", 1.0f); }, false },
    };

    for (const auto& w : wakers)
    {
        freshProcessor();
        start (44100.0, 128);

        // Sixteen quiet blocks still have to be rendered; falling asleep at any of them would be
        // too early.
        for (int b = 1; b <= 16; ++b)
        {
            host->render (128);
            ASSERT_FALSE (processor->sleeping) << "block " << b;
        }
        host->render (128);
        EXPECT_TRUE (processor->sleeping) << "the 17th quiet block";

        // Asleep, later blocks are skipped: the pending pattern is not even taken.
        processor->stepSequencer.pendingPattern = 3;
        host->render (128);
        EXPECT_EQ (processor->stepSequencer.pendingPattern.load(), 3);
        // Takes the marker back, so that the block after the wake-up does not start a pattern
        // change of its own.
        processor->stepSequencer.pendingPattern = -1;

        w.wake();
        host->render (128);
        // Sleeping has to be the opposite of wakes, so rows that must not wake the engine are
        // checked as strictly as the others.
        EXPECT_EQ (processor->sleeping, ! w.wakes) << w.name;
    }
}

TEST_F (ProcessBlockTest, ANoteKeepsTheEngineAwakeUntilItsTailHasDied)
{
    start (44100.0, 256);
    noteOn (60);
    const auto held = renderSeconds (0.3);
    EXPECT_GT (held.peak(), 0.01f);
    noteOff (60);

    int blocks = 0;
    // The limit of 2000 blocks, about 11.6 seconds, turns a tail that never dies into a failure
    // instead of an endless loop.
    while (! processor->sleeping && blocks < 2000)
    {
        host->render (256);
        ++blocks;
    }
    ASSERT_TRUE (processor->sleeping);

    // The tail has gone quiet before the engine went to sleep.
    EXPECT_GT (blocks, 17);
    // outputPeak still holds the level of the last block that was rendered, so it tells how quiet
    // the engine was when it stopped.
    EXPECT_LT (processor->outputPeak, 1.0e-4f);
    const auto asleep = host->render (2048);
    EXPECT_EQ (asleep.peak(), 0.0f);
}

// A section that is switched off renders nothing. The notes it was given
// must neither keep the engine awake nor ring out, stale, when it comes back.
TEST_F (ProcessBlockTest, ASectionThatIsOffNeitherKeepsTheEngineAwakeNorSoundsStaleLater)
{
    using tyvtest::Section;
    for (Section off : { Section::synth, Section::brass, Section::strings })
    {
        SCOPED_TRACE (tyvtest::sectionName (off));
        freshProcessor();
        start (44100.0, 256);
        // Switches off just the section under test; the other two play the note and let the engine
        // reach sleep in the ordinary way.
        sectionsOn (off != Section::synth, off != Section::brass, off != Section::strings);

        noteOn (60);
        renderSeconds (0.3);
        noteOff (60);

        int blocks = 0;
        // Bounded like the loop above, here to about 17 seconds, so that notes kept alive in the
        // silent section show up as a failure.
        while (! processor->sleeping && blocks < 3000)
        {
            host->render (256);
            ++blocks;
        }
        EXPECT_TRUE (processor->sleeping);

        // Only that section on again, woken by a controller: nothing left to hear.
        sectionsOn (off == Section::synth, off == Section::brass, off == Section::strings);
        // A parameter change alone does not wake the engine, so a controller does it without
        // starting a new note.
        cc (1, 10);
        EXPECT_LT (renderSeconds (0.5).peak(), 1.0e-4f);
    }
}

TEST_F (ProcessBlockTest, ProgramChangeFadesOutResetsAndFadesIn)
{
    struct Case
    {
        double rate;
        int blockSize;
        int fadeSamples; // max(32, 10 ms)
    };
    // 10 ms are 441 samples at 44100 Hz and 960 at 96000 Hz. At 3000 Hz they would be 30, so the
    // lower limit of 32 applies. Each block is longer than its fade, so the fade-out ends within
    // one block.
    const Case cases[] = { { 44100.0, 512, 441 }, { 96000.0, 1024, 960 }, { 3000.0, 64, 32 } };

    for (const auto& c : cases)
    {
        freshProcessor();
        start (c.rate, c.blockSize);
        Twin twin (c.rate, c.blockSize);

        // Identical histories; then only this processor changes program. The
        // new sound differs in settings that no smoother glides.
        Preset next;
        next.synth.vco1Wave = 1;
        next.synth.vco1Scale = 2;
        host->noteOn (0, 57);
        twin.render.noteOn (0, 57);
        // Rounds 0.3 seconds up to whole blocks: at 44100 Hz, 13230 / 512 gives 26 blocks or 13312
        // samples. The program change then begins exactly at a block's first sample.
        const int warm = c.blockSize * (int) std::ceil (0.3 * c.rate / c.blockSize);
        host->render (warm);
        twin.render.render (warm);
        processor->applyPreset (next);

        // The fade-out plays the old sound, which the twin goes on playing.
        const auto faded = host->render (c.blockSize);
        const auto plain = twin.render.render (c.blockSize);
        // The old sound has to be audible, or the comparison that follows would hold for silence
        // as well.
        ASSERT_GT (plain.peak (0, c.fadeSamples), 0.01f) << c.rate;
        EXPECT_EQ (processor->fadeOutLength, c.fadeSamples) << c.rate;

        for (int j = 0; j < c.fadeSamples; ++j)
        {
            // The first sample keeps its full level and the last one of the fade has 1 /
            // fadeSamples of it; the value after that would be 0.
            const float gain = (float) (c.fadeSamples - j) / (float) c.fadeSamples;
            ASSERT_NEAR (faded.left[(size_t) j], plain.left[(size_t) j] * gain, 1.0e-6f) << c.rate << " sample " << j;
        }
        EXPECT_EQ (faded.peak (c.fadeSamples, c.blockSize), 0.0f) << "silent after the fade-out";
        EXPECT_FALSE (processor->synthSection.hasActiveVoice()) << "every voice was reset";
        EXPECT_FALSE (processor->isNoteDown (57));

        // The twin takes the new sound and is reset by hand at the same
        // point; a new note then rises through the fade-in only here.
        twin.processor.applyPreset (next);
        // Applying a preset asks for a faded change. Taking the request back and resetting by hand
        // gives the twin the new sound without a fade, which makes it the unfaded reference.
        twin.processor.programChangePending = false;
        twin.processor.resetAll();
        host->noteOn (host->position, 64);
        twin.render.noteOn (twin.render.position, 64);
        // One whole block more than the fade-in, so the samples after the fade are compared at
        // full gain too.
        const auto risen = host->render (c.blockSize + c.fadeSamples);
        const auto reference = twin.render.render (c.blockSize + c.fadeSamples);
        ASSERT_GT (reference.peak(), 0.001f);
        for (int j = 0; j < c.blockSize + c.fadeSamples; ++j)
        {
            // The fade-in starts at exactly 0 and reaches 1 at sample fadeSamples, the mirror
            // image of the fade-out.
            const float gain = j < c.fadeSamples ? (float) j / (float) c.fadeSamples : 1.0f;
            ASSERT_NEAR (risen.left[(size_t) j], reference.left[(size_t) j] * gain, 1.0e-6f)
                << c.rate << " sample " << j;
        }
    }
}

TEST_F (ProcessBlockTest, AProgramChangeDuringAFadeOutDoesNotRestartIt)
{
    start (44100.0, 128);
    noteOn (60);
    processor->applyPreset (Preset {});
    host->render (128);
    // With blocks of 128 samples the fade of 441 spans several blocks; 313 samples are left after
    // the first.
    EXPECT_EQ (processor->fadeOutRemaining, 441 - 128);

    processor->applyPreset (Preset {});
    host->render (128);
    // 185 samples are left, so the fade went on counting. A restart would show 313 again.
    EXPECT_EQ (processor->fadeOutRemaining, 441 - 256);
    EXPECT_FALSE (processor->programChangePending.load()) << "consumed";
}

TEST_F (ProcessBlockTest, MonoOutputIsTheLeftChannelEqualisedOnce)
{
    // An audible equaliser band on both processors: were the single channel
    // equalised twice, it would differ from the stereo left channel.
    const auto addBand = [] (TyvAudioProcessor& p) {
        // Writes one 12 dB bell at 800 Hz straight into the equaliser, the same on both
        // processors, so that any difference comes from how the channels are handled.
        auto& band = p.masterEq.bands[0];
        band.active = true;
        band.enabled = true;
        band.type = MasterEqualizer::bell;
        band.freq = 800.0f;
        band.gain = 12.0f;
        band.q = 1.0f;
        p.masterEq.updateBandCoefficients (0);
        p.masterEq.jumpToTarget (0, true);
    };

    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is changed before start(), which then prepares the processor and its renderer for
    // one channel.
    ASSERT_TRUE (processor->setBusesLayout (mono));
    // The console lets each channel leak into the other at -72 dB, which a
    // mono output cannot mirror; it fades out gently when switched off.
    setParameter ("MASTER_CONSOLE", 0.0f);
    start (44100.0, 256, 1);
    addBand (*processor);
    // The scope ring is written only while an editor exists, and the end of this test reads it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());

    Twin stereo (44100.0, 256);
    tyvtest::setParameter (stereo.processor, "MASTER_CONSOLE", 0.0f);
    addBand (stereo.processor);

    // Both renderers get the same events at the same positions, so their left channels can be
    // compared sample by sample.
    for (auto* r : { host.get(), &stereo.render })
    {
        r->noteOn (0, 60);
        r->noteOn (0, 67);
        r->noteOff (20000, 60);
    }
    // 118 blocks are 30208 samples, which takes in the release at 20000 and the start of its tail.
    const auto m = host->render (256 * 118);
    const auto s = stereo.render.render (256 * 118);

    ASSERT_TRUE (m.right.empty());
    ASSERT_GT (s.peak(), 0.01f);
    // One thousandth of the peak leaves room for small rounding differences, while a second pass
    // through the band would multiply the sound near 800 Hz by almost 4.
    const float tolerance = 1.0e-3f * s.peak(); // far below the band's 12 dB
    for (size_t i = 0; i < m.left.size(); ++i)
        ASSERT_NEAR (m.left[i], s.left[i], tolerance) << i;

    // The scope shows the one channel on both traces; the peak is its own.
    const int last = (processor->scopeWriteIndex - 1 + TyvAudioProcessor::scopeSize) % TyvAudioProcessor::scopeSize;
    EXPECT_EQ ((float) processor->scopeBuffer[0][last], m.left.back());
    EXPECT_EQ ((float) processor->scopeBuffer[1][last], m.left.back());
    // The peak covers the most recent block alone, hence the comparison with just the last 256
    // samples.
    EXPECT_EQ (processor->outputPeak, tyvtest::peakAbs (m.left, m.left.size() - 256));
}

TEST_F (ProcessBlockTest, ScopeRingIsWrittenOnlyWhileAnEditorExists)
{
    start (44100.0, 500);
    noteOn (60);
    host->render (1000);
    // Neither the write position nor the contents may move while nobody can see the scope.
    EXPECT_EQ ((int) processor->scopeWriteIndex, 0);
    for (int i = 0; i < TyvAudioProcessor::scopeSize; ++i)
        ASSERT_EQ ((float) processor->scopeBuffer[0][i], 0.0f);

    auto* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    // Ten blocks of 500 samples. The comparison below needs at least as many samples as the ring
    // holds, or its index into the render would fall below 0.
    const auto shown = host->render (5000);
    EXPECT_EQ ((int) processor->scopeWriteIndex, 5000 % TyvAudioProcessor::scopeSize);
    for (int k = 1; k <= TyvAudioProcessor::scopeSize; ++k)
    {
        // Walks back from the write position, k = 1 being the newest sample. Adding scopeSize
        // before the remainder keeps the index from going negative when the position is smaller
        // than k.
        const int ring = (processor->scopeWriteIndex - k + TyvAudioProcessor::scopeSize) % TyvAudioProcessor::scopeSize;
        ASSERT_EQ ((float) processor->scopeBuffer[0][ring], shown.left[(size_t) (5000 - k)]) << k;
        ASSERT_EQ ((float) processor->scopeBuffer[1][ring], shown.right[(size_t) (5000 - k)]) << k;
    }

    // The test owns the editor. Deleting it has to make the processor forget it, which is also
    // what stops the scope.
    delete editor;
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    host->render (1000);
    // The position stays where it was when the editor closed, although another 1000 samples were
    // rendered.
    EXPECT_EQ ((int) processor->scopeWriteIndex, 5000 % TyvAudioProcessor::scopeSize);
}

TEST_F (ProcessBlockTest, RackSlotChangesTheSound)
{
    struct Case
    {
        int type;
        float wet;
    };
    // Crush delay, 12-bit decimator, ring resonator: each changes what is heard.
    for (const auto c : { Case { 13, 10.0f }, Case { 15, 10.0f }, Case { 10, 10.0f } })
    {
        freshProcessor();
        setParameter ("FX_RACK_ON", 1.0f);
        setParameter (tyvtest::fxSlotId (0, "TYPE"), (float) c.type);
        setParameter (tyvtest::fxSlotId (0, "ON"), 1.0f);
        for (const char* knob : { "P1", "P2", "P3", "P4" })
            setParameter (tyvtest::fxSlotId (0, knob), 7.0f);
        setParameter (tyvtest::fxSlotId (0, "P5"), c.wet);
        start (44100.0, 256);
        // The twin keeps the default preset with nothing set in the rack, so it supplies the dry
        // sound for the same note.
        Twin dry (44100.0, 256);

        host->noteOn (0, 60);
        dry.render.noteOn (0, 60);
        const auto wet = host->render (22050);
        const auto plain = dry.render.render (22050);

        double difference = 0.0, reference = 0.0;
        // Leaves out the first 100 ms and compares the sustained part of the sound.
        for (int i = 4410; i < 22050; ++i)
        {
            const double d = (double) wet.left[(size_t) i] - plain.left[(size_t) i];
            difference += d * d;
            reference += (double) plain.left[(size_t) i] * plain.left[(size_t) i];
        }
        // A ratio of energies: 0.01 means the difference reaches a tenth of the dry sound's level,
        // or -20 dB.
        EXPECT_GT (difference / reference, 0.01) << "type " << c.type;
        EXPECT_TRUE (wet.allFinite());
        EXPECT_LE (wet.peak(), 2.0f);
    }
}

TEST_F (ProcessBlockTest, OutputLevelIsVolumeTimesControllersTimesPresetTrim)
{
    struct Case
    {
        float totalVolume;
        int cc7, cc11;
        float trimDb;
        double gain; // relative to the defaults
    };
    // The gains are ratios to a twin at volume 5 with both controllers at 127 and no trim. Volume
    // 10 lies 5 units above the default, so 5 x 2.4 = 12 dB, a factor of about 3.98. Controllers
    // act linearly: 64 gives 64 / 127, about 0.504.
    const Case cases[] = {
        { 5.0f, 127, 127, 0.0f, 1.0 },
        { 5.0f, 64, 127, 0.0f, 64.0 / 127.0 },
        { 5.0f, 127, 32, 0.0f, 32.0 / 127.0 },
        { 10.0f, 127, 127, 0.0f, std::pow (10.0, 12.0 / 20.0) }, // +2.4 dB per unit above 5
        { 5.0f, 127, 127, -6.0f, std::pow (10.0, -6.0 / 20.0) },
        { 0.0f, 127, 127, 0.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        freshProcessor();
        setParameter ("MASTER_CONSOLE", 0.0f); // linear, so that levels compare
        setParameter ("TOTAL_VOLUME", c.totalVolume);
        start (44100.0, 256);
        Twin reference (44100.0, 256);
        tyvtest::setParameter (reference.processor, "MASTER_CONSOLE", 0.0f);

        Preset preset;
        preset.gainTrimDb = c.trimDb;
        preset.totalVolume = c.totalVolume; // applying a preset sets the volume too
        processor->applyPreset (preset);
        // The reference gets a program change as well, so both processors pass through the same
        // fades and resets before they are compared.
        reference.processor.applyPreset (Preset {});
        host->render (2048); // past the program-change fade
        reference.render.render (2048);

        // The notes begin at each renderer's current position, which is 2048 for both after the
        // renders above.
        for (auto* r : { host.get(), &reference.render })
            r->noteOn (r->position, 60);
        host->controller (host->position, 7, c.cc7);
        host->controller (host->position, 11, c.cc11);
        const auto out = host->render (22050);
        const auto ref = reference.render.render (22050);

        // The first 100 ms are skipped, so that volume and controllers have settled before the
        // levels are measured.
        const double ratio = out.rms (4410, 22050) / ref.rms (4410, 22050);
        // The fixed part of the tolerance serves the silent row, where a purely relative one would
        // be zero; at a gain of 3.98 the limit is about 0.013.
        EXPECT_NEAR (ratio, c.gain, 0.005 + 0.002 * c.gain)
            << "volume " << c.totalVolume << " cc7 " << c.cc7 << " cc11 " << c.cc11 << " trim " << c.trimDb;
    }
}

TEST_F (ProcessBlockTest, PitchFollowsTransposeTuneAndJoystick)
{
    struct Case
    {
        const char* what;
        std::function<void()> apply;
        double cents;
    };
    // The transpose parameter is a position and not a number of semitones: 0 stands for -24 and 3
    // for +12. Half a joystick deflection bends by 100 cents, so the value 7, held to 1, has to
    // give 200.
    const Case cases[] = {
        { "transpose +12", [this] { setParameter ("MASTER_TRANSPOSE", 3.0f); }, 1200.0 },
        { "transpose -24", [this] { setParameter ("MASTER_TRANSPOSE", 0.0f); }, -2400.0 },
        { "tune +50", [this] { setParameter ("TOTAL_TUNE", 50.0f); }, 50.0 },
        { "joystick X bends without intensity",
          [this] {
              setParameter ("JOYSTICK_INTENSITY", 0.0f);
              processor->joystickX = 0.5f;
              processor->joystickY = 0.8f; // no vibrato, no filter move at intensity 0
          },
          100.0 },
        { "joystick outside the square is held to it",
          [this] { processor->joystickX = 7.0f; }, 200.0 },
        { "joystick not a number is the centre",
          [this] { processor->joystickX = std::numeric_limits<float>::quiet_NaN(); }, 0.0 },
    };

    for (const auto& c : cases)
    {
        freshProcessor();
        // One section alone, with drift and ageing at 0, gives a steady single pitch that can be
        // measured to within a few cents.
        sectionsOn (true, false, false);
        setParameter ("SYNTH_ANALOG_DRIFT", 0.0f);
        setParameter ("CIRCUIT_AGE", 0.0f);
        // Runs after the settings above and before start(), so the note is played with the change
        // in place from the beginning.
        c.apply();
        start (44100.0, 256);
        noteOn (57); // 220 Hz
        const auto out = renderSeconds (1.6);
        ASSERT_TRUE (out.allFinite());
        const double hz = tyvtest::measureFundamentalHz (out.left, 2000, 44100.0);
        // Cents are counted from the untransposed 220 Hz: an octave up measures 440 Hz and gives
        // 1200.
        EXPECT_NEAR (tyvtest::cents (hz / 220.0), c.cents, 8.0) << c.what;
    }
}

TEST_F (ProcessBlockTest, SmoothedSettingsGlideAndSagFollowsTheLoad)
{
    // Blocks of 441 samples last exactly 10 ms, half the smoother's 20 ms, which leads to the
    // factor e^-0.5 below.
    start (44100.0, 441);
    EXPECT_EQ (processor->synthSettings.volume, 8.0f);

    setParameter ("SYNTH_VOLUME", 0.0f);
    send ({});
    // One 20 ms one-pole over 441 samples: 8 x e^-0.5.
    EXPECT_NEAR (processor->synthSettings.volume, 8.0f * std::exp (-0.5f), 0.01f);
    // The target jumps to 0 at once while the value in use is still near 4.85; the two are
    // separate.
    EXPECT_EQ (processor->smoothers[5].target, 0.0f);
    // Brings the synth back to full volume before the chord, as the load has to come from its
    // sound.
    setParameter ("SYNTH_VOLUME", 8.0f);

    // Silence leaves the filters alone; a loud chord pulls the cutoff
    // factor of synth and brass below 1.
    for (int b = 0; b < 20; ++b)
        send ({});
    // Exactly 1, because without sound there is no load to pull the factor down.
    EXPECT_EQ (processor->synthSettings.sagCutoffFactor, 1.0f);
    for (int note : { 48, 55, 60, 64, 67, 72 })
        host->noteOn (host->position, note, 127);
    float lowest = 1.0f;
    for (int b = 0; b < 100; ++b)
    {
        send ({});
        // The sag varies with the sound, so the deepest value in one second is what counts.
        lowest = std::min (lowest, processor->synthSettings.sagCutoffFactor);
        EXPECT_EQ (processor->synthSettings.sagCutoffFactor, processor->brassSettings.sagCutoffFactor);
    }
    EXPECT_LT (lowest, 0.9997f);
    // The lower limit works out at 1 - 0.0117 - 0.0003, about 0.988, so even a loud chord moves
    // the cutoff by little more than one percent.
    EXPECT_GT (lowest, 1.0f - 0.18f * 0.065f - 0.0047f * 0.065f);
}

TEST_F (ProcessBlockTest, LfoDisplayFollowsTheSynthSection)
{
    setParameter ("LFO_ON", 1.0f);
    setParameter ("LFO_DEPTH", 10.0f);
    setParameter ("LFO_TARGET", 1.0f);
    start (44100.0, 256);
    noteOn (60);

    bool moved = false;
    for (int b = 0; b < 100; ++b)
    {
        send ({});
        // The display values must equal the section's own after each block and not merely at the
        // end.
        EXPECT_EQ ((float) processor->lfoDisplay[0], processor->synthSection.filterRouteDisplay);
        EXPECT_EQ ((float) processor->lfoDisplay[1], processor->synthSection.pitchRouteDisplay);
        // A modulation may pass through zero at the end of a block, so one non-zero reading in 100
        // blocks, on either route, is enough.
        moved = moved || processor->lfoDisplay[0] != 0.0f || processor->lfoDisplay[1] != 0.0f;
    }
    EXPECT_TRUE (moved);
}

TEST_F (ProcessBlockTest, AProgramChangeClearsEveryTail)
{
    setParameter ("DELAY_MIX", 8.0f);
    setParameter ("DELAY_FEEDBACK", 9.0f);
    setParameter ("REVERB_MIX", 8.0f);
    setParameter ("REVERB_SIZE", 10.0f);
    setParameter ("FLANGER_ROUTE_SYNTHE", 1.0f);
    start (44100.0, 512);
    noteOn (60);
    renderSeconds (0.5);
    noteOff (60);
    renderSeconds (0.1);
    // Fatal, because the silence expected at the end would prove nothing if no tail were ringing
    // here.
    ASSERT_GT (host->render (512).peak(), 0.01f) << "echoes and reverb still ringing";

    processor->applyPreset (Preset {});
    // One block of 512 samples is longer than the 441 of the fade-out, so the reset is done when
    // this call returns.
    host->render (512); // fade-out, then the reset
    const auto after = renderSeconds (1.0);
    // Exactly 0 and not just quiet: anything left in a delay line, the reverb or the flanger would
    // show within this second.
    EXPECT_EQ (after.peak(), 0.0f);
}

TEST_F (ProcessBlockTest, TheFirstBlockAfterPrepareStartsAtTheSettings)
{
    // Smoothers begin where the parameters are: a first note does not
    // swell in from silence or sweep its filter from 0.
    setParameter ("SYNTH_VCF_CUTOFF", 3.0f);
    // Differs from the cutoff's value and belongs to another smoother, so mixed-up slots would be
    // noticed.
    setParameter ("BRASS_VOLUME", 9.0f);
    start (44100.0, 256);
    EXPECT_EQ (processor->smoothers[0].target, 3.0f);
    // Target and current value agree before a single block has run, so there is no distance left
    // to glide.
    EXPECT_EQ (processor->smoothers[0].current, 3.0f);
    EXPECT_EQ (processor->smoothers[10].current, 9.0f);

    noteOn (60);
    EXPECT_EQ (processor->synthSettings.vcfCutoff, 3.0f);
    EXPECT_EQ (processor->synthSettings.volume, 8.0f);
    EXPECT_EQ (processor->brassSettings.volume, 9.0f);
    // The fallback of -1 is no sensible volume, so an unknown parameter name would make the
    // comparison fail.
    EXPECT_EQ (processor->stringsSettings.volume, processor->parameterCache.read ("STRINGS_VOLUME", -1.0f));
}

TEST_F (ProcessBlockTest, AParameterThatIsNotANumberLeavesTheEnginePlaying)
{
    start();
    // A host can hand over NaN; the engine keeps each value's last good
    // reading (or its default) instead of carrying NaN into a smoother, a
    // filter or a delay line.
    const char* ids[] = { "TOTAL_VOLUME", "SYNTH_VCF_CUTOFF", "SYNTH_EG_RELEASE", "DELAY_MIX", "REVERB_MIX" };
    for (const char* id : ids)
    {
        auto* cell = processor->parameterCache.find (id);
        ASSERT_NE (cell, nullptr) << id;
        // Writes straight into the cached value, past the parameter object and its range, so the
        // NaN really gets to the engine's reader.
        cell->store (std::numeric_limits<float>::quiet_NaN());
    }

    noteOn (60);
    const auto out = host->render (8192);
    ASSERT_TRUE (out.allFinite());
    // Measured in the second half, when the note has been sounding for a while, so a short burst
    // before falling silent would not pass.
    EXPECT_GT (out.peak (4096, 8192), 0.01f) << "the note is still heard";
}
