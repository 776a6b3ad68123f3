/*
 * The tests drive the processor by hand, without a host or an audio device: they set parameters,
 * call prepare, processBlock or timerCallback themselves, then read the result from the
 * processor's own fields and from parameterCache. Order matters in many of them, because a changed
 * oversampling setting takes effect only at a timer tick or at the next prepare. Presets are
 * checked on two paths, applied to a processor and carried through XML, and the XML and library
 * tests need no processor at all.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include "presets/PresetXml.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using tyvtest::ProcessorFixture;


namespace
{
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ProcessorLifecycleTest : public ProcessorFixture
{
};

juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout l;
    if (! in.isDisabled())
        l.inputBuses.add (in);
    // The output bus is added even when it is disabled, so the disabled-to-disabled case asks
    // about a layout with one switched-off output, not about one without buses.
    l.outputBuses.add (out);
    return l;
}
} // namespace

TEST_F (ProcessorLifecycleTest, FactoryCreatesTheEngine)
{
    // The factory hands over ownership, so the pointer goes straight into a unique_ptr and is
    // freed even when the assertion below ends the test.
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    ASSERT_NE (dynamic_cast<TyvAudioProcessor*> (created.get()), nullptr);
    EXPECT_EQ (created->getName(), "Tyvessa");
    EXPECT_EQ (created->getTailLengthSeconds(), 6.0);
    EXPECT_TRUE (created->acceptsMidi());
    EXPECT_FALSE (created->producesMidi());
    EXPECT_TRUE (created->hasEditor());
    EXPECT_EQ (created->getTotalNumInputChannels(), 0);
    EXPECT_EQ (created->getTotalNumOutputChannels(), 2);
}

TEST_F (ProcessorLifecycleTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in;
        Set out;
        bool supported;
    };
    // Only mono or stereo output without an input is accepted. The input rows pair outputs that
    // are fine on their own with an input, so the input alone must cause the refusal.
    const Case cases[] = {
        { Set::disabled(), Set::stereo(), true },   { Set::disabled(), Set::mono(), true },
        { Set::disabled(), Set::create5point1(), false }, { Set::disabled(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), false },    { Set::mono(), Set::mono(), false },
        { Set::disabled(), Set::discreteChannels (3), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST_F (ProcessorLifecycleTest, LatencyFollowsRackOversamplingAtTheTimerTick)
{
    prepare();
    setParameter ("FX_RACK_ON", 1.0f); // only a rack that is on delays the audio
    EXPECT_EQ (processor->getLatencySamples(), 0);

    setParameter ("OVERSAMPLING", 2.0f);
    EXPECT_EQ (processor->getLatencySamples(), 0) << "changes wait for the timer";

    processor->timerCallback();
    // Setting 0 means no oversampler, so setting n uses entry n - 1: setting 2 reads
    // fxOversamplers[1]. An oversampler's latency can be a fraction of a sample while the host is
    // told whole samples, hence the rounding.
    const int expected = juce::roundToInt (processor->fxOversamplers[1]->getLatencyInSamples());
    EXPECT_GT (expected, 0);
    EXPECT_EQ (processor->getLatencySamples(), expected);
    EXPECT_EQ (processor->fxOversamplingIndex, 2);

    setParameter ("OVERSAMPLING", 0.0f);
    processor->timerCallback();
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

// A host may answer a new latency by activating the plug-in again at once,
// from inside the report. The report held the rack's lock, which preparing
// takes too, and the host's thread waited on itself for good.
TEST_F (ProcessorLifecycleTest, AHostThatPreparesAgainFromInsideTheLatencyReportIsServed)
{
    struct ReactivatingHost : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            // Preparing from inside the callback can report a latency again. The count is raised
            // before the nested calls, so such a report returns here instead of recursing.
            if (! details.latencyChanged || reactivations > 0)
                return;
            ++reactivations;
            p->releaseResources();
            p->prepareToPlay (48000.0, 256);
        }
        // Atomic because the callback runs on the worker thread while the test thread reads the
        // count.
        std::atomic<int> reactivations { 0 };
    };

    prepare (48000.0, 256);
    setParameter ("FX_RACK_ON", 1.0f);
    // No timer tick follows, so this setting is still waiting when the thread below prepares, and
    // that prepare is what reports the new latency.
    setParameter ("OVERSAMPLING", 1.0f);
    // Host and flag are shared pointers copied into the detached thread, so they stay alive if the
    // test gives up and returns while that thread is still stuck.
    auto host = std::make_shared<ReactivatingHost>();
    processor->addListener (host.get());

    // The host activates the plug-in with the new setting, on a thread of
    // its own here, so that a host stuck on itself fails the test rather
    // than hanging it.
    auto finished = std::make_shared<std::atomic<bool>> (false);
    auto* p = processor.get();
    std::thread ([p, host, finished] {
        p->releaseResources();
        p->prepareToPlay (48000.0, 256);
        *finished = true;
    }).detach();

    // Waits at most 2000 times 10 ms, about 20 seconds, and leaves as soon as the thread is done.
    for (int i = 0; i < 2000 && ! *finished; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    if (! *finished)
    {
        processor.release(); // still in use by the stuck thread
        FAIL() << "the host's call back into the plug-in never returned";
    }
    // The processor keeps only a plain pointer to its listener, so the host is taken off before
    // the shared pointer lets go of it.
    processor->removeListener (host.get());
    EXPECT_EQ (host->reactivations.load(), 1);
    EXPECT_EQ (processor->getLatencySamples(), juce::roundToInt (processor->fxOversamplers[0]->getLatencyInSamples()));
}

TEST_F (ProcessorLifecycleTest, TimerIsInertAfterRelease)
{
    prepare();
    processor->releaseResources();
    setParameter ("FX_RACK_ON", 1.0f);

    // After a release the tick must not act on the setting: index and latency stay at 0. The value
    // is not lost, as the next prepare picks it up without needing a tick.
    setParameter ("OVERSAMPLING", 3.0f);
    processor->timerCallback();
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_EQ (processor->fxOversamplingIndex, 0);

    prepare (48000.0, 256);
    EXPECT_EQ (processor->fxOversamplingIndex, 3);
    EXPECT_GT (processor->getLatencySamples(), 0);
}

TEST_F (ProcessorLifecycleTest, PrepareSetsSmoothersAndHighPass)
{
    setParameter ("TOTAL_VOLUME", 10.0f);
    prepare (48000.0, 128);

    for (const auto& s : processor->smoothers)
    {
        // A one-pole smoother with a 20 ms time constant: at 48 kHz that is 960 samples, so the
        // coefficient is 1 - exp(-1/960), about 0.00104. Current equals target after preparing, so
        // playback starts without a glide.
        EXPECT_NEAR (s.coefficient, 1.0 - std::exp (-1.0 / (0.02 * 48000.0)), 1.0e-7);
        EXPECT_EQ (s.current, s.target);
    }
    // 3.981 is 10^(12/20), so a TOTAL_VOLUME of 10 means +12 dB. The target also carries the
    // preset's gain, which must be 1 here for the number to hold.
    EXPECT_NEAR (processor->smoothers[12].target, 3.981f, 1.0e-3f);

    // A 5 Hz high-pass: unity gain at Nyquist, nothing at DC.
    const auto& hp = processor->outputHighPass;
    // The filter's response at z = -1, which is Nyquist, where odd powers of z change sign. The
    // next check takes z = 1, which is DC; there the numerator alone has to vanish.
    EXPECT_NEAR ((hp.b0 - hp.b1 + hp.b2) / (1.0f - hp.a1 + hp.a2), 1.0f, 1.0e-4f);
    EXPECT_NEAR (hp.b0 + hp.b1 + hp.b2, 0.0f, 1.0e-6f);
    EXPECT_EQ (processor->fxChunkSize, 128.0);
    EXPECT_EQ (processor->mpeBendRange[16], 48.0f);
    // In MIDI, 127 as a registered parameter number byte is the null value: no parameter is
    // selected.
    EXPECT_EQ (processor->rpnMsb[1], 127);
}

TEST_F (ProcessorLifecycleTest, ProcessBlockClearsAndDoesNotAllocate)
{
    prepare (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Space is reserved before counting starts, so growth of the MIDI buffer cannot be mistaken
    // for an allocation by the processor.
    midi.ensureSize (256);

    for (int pass = 0; pass < 3; ++pass)
    {
        // The buffer is refilled before each pass, so a block that left its contents alone would
        // show up as a magnitude of 0.7 instead of 0.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.7f, 256);

        tyvtest::AllocationCounter allocations;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    }
}

TEST_F (ProcessorLifecycleTest, ProgramsOfTheFactorySet)
{
    // Valid indices run from 0 to 585, so 586 below is the first one past the end.
    EXPECT_EQ (processor->getNumPrograms(), 586) << "every factory entry is a program";
    EXPECT_EQ (processor->getProgramName (0), "Default");
    EXPECT_EQ (processor->getProgramName (1), "SYN 01: Jupiter Great Red Spot");
    EXPECT_EQ (processor->getProgramName (586), "");
    EXPECT_EQ (processor->getProgramName (-1), "");

    // A program beyond the list changes nothing.
    processor->setCurrentProgram (586);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_FALSE (processor->programChangePending.load());
}

TEST_F (ProcessorLifecycleTest, ApplyPresetWritesThroughTheTreeAndHonoursTheRackLock)
{
    Preset preset;
    preset.gainTrimDb = -6.0f;
    // Slot 2 gets type 9, five parameter values and the parallel flag, which the reads below find
    // again under the FX_SLOT_2 names.
    setPresetFxSlot (preset, 2, 9, 1.0f, 2.0f, 3.0f, 4.0f, 5.5f, true);

    processor->applyPreset (preset);
    EXPECT_TRUE (processor->programChangePending.load());
    // The trim is in decibels and the stored gain is linear: 10^(-6/20) is about 0.501.
    EXPECT_NEAR (processor->presetGain.load(), 0.501f, 1.0e-3f);
    EXPECT_EQ (processor->parameterCache.read ("FX_RACK_ON", -1), 1.0f);
    EXPECT_EQ (processor->parameterCache.read ("FX_SLOT_2_TYPE", -1), 9.0f);
    EXPECT_EQ (processor->parameterCache.read ("FX_SLOT_2_PARALLEL", -1), 1.0f);
    EXPECT_FLOAT_EQ (processor->parameterCache.read ("FX_SLOT_2_P5", -1), 5.5f);

    // The lock covers the rack only. Applying a default preset leaves type 9 in the slot, yet the
    // gain still follows the new preset, whose 0 dB trim gives 1.
    processor->fxRackLocked = true;
    processor->applyPreset (Preset {});
    EXPECT_EQ (processor->parameterCache.read ("FX_SLOT_2_TYPE", -1), 9.0f);
    EXPECT_EQ (processor->presetGain.load(), 1.0f);
}

TEST (PresetLibrary, ProgramSlotsAreNamedByBankAndPosition)
{
    PresetLibrary library;
    Preset p;
    p.name = "Original";

    // Banks hold eight programs, so bank 1, position 2 lands at 1 * 8 + 2 = 10. The stored name is
    // built from the slot, with letters for banks and positions counted from 1, and replaces the
    // preset's own.
    library.storeProgram (1, 2, p);
    EXPECT_EQ (library.programs[10].name, "Program B-3");
    library.storeProgram (0, 0, p);
    EXPECT_EQ (library.programs[0].name, "Program A-1");

    // A copy, not a reference, so the loop compares against the names as they were before the two
    // out-of-range banks were tried.
    const auto before = library.programs;
    library.storeProgram (2, 0, p);
    library.storeProgram (-1, 3, p);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (library.programs[i].name, before[i].name);
}

TEST (PresetXml, RoundTripAndOlderNameKey)
{
    Preset p;
    // Quotes, ampersand and angle brackets have to be escaped in XML, so the name survives only if
    // writing and parsing agree on it. The numbers used here are exact in binary, which allows
    // exact comparison.
    p.name = "Glass \"Bells\" & <Pads>";
    p.gainTrimDb = -3.5f;
    setPresetFxSlot (p, 5, 44, 0.0f, 10.0f, 2.5f, 7.25f, 1.0f, false);

    const auto xml = presetToXml (p);
    EXPECT_EQ (xml->getTagName(), "TYVESSA_PRESET");

    Preset back;
    ASSERT_TRUE (presetFromXml (*juce::parseXML (xml->toString()), back));
    EXPECT_EQ (back.name, p.name);
    EXPECT_EQ (back.gainTrimDb, -3.5f);
    EXPECT_EQ (back.fxSlots[5].typeId, 44);
    EXPECT_EQ (back.fxSlots[5].params[3], 7.25f);
    EXPECT_TRUE (back.fxRackOn);

    // An element with another tag and the name under "n" is still read; the category, which it
    // lacks, comes out as "Keys".
    juce::XmlElement older ("P");
    older.setAttribute ("n", "Old Name");
    Preset fromOlder;
    presetFromXml (older, fromOlder);
    EXPECT_EQ (fromOlder.name, "Old Name");
    EXPECT_EQ (fromOlder.category, "Keys");
}

TEST_F (ProcessorLifecycleTest, PlaceholderEditorHasTheStoredSize)
{
    processor->uiWidth = 1300;
    processor->uiHeight = 600;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1300);
    EXPECT_EQ (editor->getHeight(), 600);

    // Taking a snapshot makes the editor paint itself, so the drawing code runs without a window.
    auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1300);
}

TEST_F (ProcessorLifecycleTest, StateSurvivesARoundTripAndIgnoresGarbage)
{
    setParameter ("SYNTH_VCF_CUTOFF", 3.21f);
    setParameter ("OVERSAMPLING", 2.0f);
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    // A second processor is used so that the values read back can only have come from the blob.
    TyvAudioProcessor other;
    other.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (other.parameterCache.read ("SYNTH_VCF_CUTOFF", -1), 3.21f);
    EXPECT_FLOAT_EQ (other.parameterCache.read ("OVERSAMPLING", -1), 2.0f);

    // The text has a header and a length in front but breaks off inside a tag. Together with an
    // empty block and the first 12 bytes of a good blob it must leave the restored values
    // untouched.
    const char garbage[] = "VC2!\x10\x00\x00\x00<Parameters><PARAM id=";
    other.setStateInformation (garbage, (int) sizeof (garbage));
    other.setStateInformation (nullptr, 0);
    other.setStateInformation (blob.getData(), 12);
    EXPECT_FLOAT_EQ (other.parameterCache.read ("SYNTH_VCF_CUTOFF", -1), 3.21f);
}

// Some texts are valid numbers that do not fit: 1e39 and 1e300 exceed a float's largest value,
// about 3.4e38, and 4294967305 is 2^32 + 9, which would pass for type 9 if cut to 32 bits. Type 45
// is one past 44, which is accepted further down.
TEST (PresetXml, UnreadableNumbersKeepTheFieldsValues)
{
    // Each attribute is broken on its own; the field keeps the default.
    const struct
    {
        const char* attribute;
        const char* text;
    } cases[] = {
        { "ef_trim", "nan" },      { "ef_trim", "inf" },     { "ef_trim", "1e300" },   { "ef_trim", "loud" },
        { "fx_vol", "-nan" },      { "fx_1_p3", "1e39" },    { "fx_1_p3", "" },        { "fx_1_t", "45" },
        { "fx_1_t", "-1" },        { "fx_1_t", "4294967305" }, { "fx_1_t", "3.5" },    { "seq_pat", "99999999999" },
        { "fx_on", "yes" },
    };

    // Reading resolves the inherit markers, so the reference is a read too.
    Preset defaults;
    {
        juce::XmlElement nameOnly ("TYVESSA_PRESET");
        nameOnly.setAttribute ("name", "");
        presetFromXml (nameOnly, defaults);
    }
    for (const auto& c : cases)
    {
        juce::XmlElement e ("TYVESSA_PRESET");
        e.setAttribute ("name", "");
        e.setAttribute (c.attribute, c.text);
        Preset p;
        presetFromXml (e, p);
        // Writing both presets back to XML compares every field that is written in one step, so a
        // bad value that spilled into another field shows too. The false makes attribute order
        // count, which is harmless as one function wrote both.
        const auto back = presetToXml (p);
        EXPECT_TRUE (back->isEquivalentTo (presetToXml (defaults).get(), false)) << c.attribute << "=\"" << c.text << "\"";
    }

    // Readable values in range still arrive.
    juce::XmlElement e ("TYVESSA_PRESET");
    // Exponent notation is legal: -1.5e1 reads as -15.
    e.setAttribute ("ef_trim", "-1.5e1");
    e.setAttribute ("fx_1_t", "44");
    Preset p;
    presetFromXml (e, p);
    EXPECT_EQ (p.gainTrimDb, -15.0f);
    EXPECT_EQ (p.fxSlots[1].typeId, 44);
}

TEST_F (ProcessorLifecycleTest, APresetWithValuesBeyondAFloatStillPlays)
{
    prepare();
    // One trim is not a number; the other is finite, but as decibels it would overflow to an
    // infinite gain. Both must end as a gain of 1, as if there were no trim.
    for (const float trim : { std::numeric_limits<float>::quiet_NaN(), 1.0e30f })
    {
        Preset preset;
        preset.gainTrimDb = trim;
        preset.fxRackVolume = std::numeric_limits<float>::quiet_NaN();
        const float rackVolumeBefore = processor->parameterCache.read ("FX_RACK_OUT_VOL", -1.0f);
        // An infinite volume would equal itself and let the later comparison pass, so the starting
        // value has to be finite first.
        ASSERT_TRUE (std::isfinite (rackVolumeBefore));
        processor->applyPreset (preset);
        EXPECT_EQ (processor->presetGain.load(), 1.0f) << trim;
        EXPECT_EQ (processor->parameterCache.read ("FX_RACK_OUT_VOL", -1.0f), rackVolumeBefore)
            << "a NaN never reaches a parameter: the rack keeps its volume";
    }
}
