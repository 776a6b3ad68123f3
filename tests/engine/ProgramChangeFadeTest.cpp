#include "engine/EngineFixture.h"

#include "presets/Preset.h"
#include "support/TestNames.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <string>

// A program change fades the sound out over 10 ms, resets everything and
// fades the new sound in. The parameters (and the host) take the new values
// at once; the engine must go on hearing the old ones until the fade-out has
// ended, or the old voices play through the new settings while they fade.
using tyvtest::EngineFixture;
using tyvtest::OfflineRender;

namespace
{
// The library entry whose name starts with `prefix` ("SEQ 16:"), or -1.
int programNamed (TyvAudioProcessor& p, const std::string& prefix)
{
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i).startsWith (juce::String (prefix)))
            return i;
    return -1;
}

double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-9));
}

//==============================================================================
// Factory pairs whose change used to blare: the old program's note, caught
// while the pad swells or between the sequencer's steps, played through the
// new program's settings. Beside each processor runs a twin that keeps the
// old program: the fade-out must be the twin's sound, faded.
struct LoudChange
{
    const char* from;
    const char* to;
    int note;
    int changeAfter; // samples after the note-on
};

void PrintTo (const LoudChange& c, std::ostream* os)
{
    *os << c.from << " -> " << c.to;
}

class LoudProgramChange : public tyvtest::ProcessorFixture, public testing::WithParamInterface<LoudChange>
{
};

TEST_P (LoudProgramChange, TheFadeOutPlaysTheOldSoundNoLouderThanBefore)
{
    const auto& c = GetParam();
    constexpr int block = 512;
    constexpr int fade = 441;
    TyvAudioProcessor twin;
    prepare (44100.0, block);
    tyvtest::prepareProcessor (twin, 44100.0, block);
    OfflineRender host (*processor, block), twinHost (twin, block);

    const int from = programNamed (*processor, c.from);
    const int to = programNamed (*processor, c.to);
    ASSERT_GE (from, 0) << c.from;
    ASSERT_GE (to, 0) << c.to;

    for (auto* render : { &host, &twinHost })
    {
        render->processor.setCurrentProgram (from);
        render->render (4 * block);
        render->noteOn (render->position, c.note, 100);
    }
    const auto played = host.render (c.changeAfter);
    twinHost.render (c.changeAfter);
    const float before = played.peak (c.changeAfter - 4410, c.changeAfter); // the last 100 ms

    processor->setCurrentProgram (to);
    const auto changed = host.render (block);
    const auto kept = twinHost.render (block);

    float fromOld = 0.0f;
    for (int i = 0; i < fade; ++i)
    {
        const float gain = (float) (fade - i) / (float) fade;
        fromOld = std::max ({ fromOld, std::abs (changed.left[(size_t) i] - kept.left[(size_t) i] * gain),
                              std::abs (changed.right[(size_t) i] - kept.right[(size_t) i] * gain) });
    }
    const float fading = changed.peak (0, fade);
    std::printf ("[ fade     ] %s -> %s: fade-out peak %.1f dB against the 100 ms before\n", c.from, c.to,
                 toDb (fading / before));

    EXPECT_LT (fromOld, 1.0e-4f) << "the fade-out strays from the old sound by " << toDb (fromOld / before) << " dB";
    EXPECT_LE (fading, before * 1.41f) << toDb (fading / before) << " dB above the sound before the change";
    EXPECT_EQ (changed.peak (fade, block), 0.0f) << "silent once faded out";
}

const LoudChange loudChanges[] = {
    { "PAD 06:", "BAS 01:", 60, 11264 },  // a quarter second into the pad's swell
    { "SEQ 16:", "SPL 06:", 48, 55808 },
};

INSTANTIATE_TEST_SUITE_P (FactoryPairs, LoudProgramChange, testing::ValuesIn (loudChanges),
                          [] (const testing::TestParamInfo<LoudChange>& row) {
                              return tyvtest::identifierWords (std::string (row.param.from) + " to " + row.param.to, true);
                          });

//==============================================================================
class ProgramChangeFadeTest : public EngineFixture
{
protected:
    // A sound unlike the default preset in every smoothed setting, its
    // level and its loudness trim.
    static Preset otherSound()
    {
        Preset p;
        p.synth.vcfCutoff = 2.0f;
        p.synth.vcfResonance = 7.0f;
        p.synth.volume = 3.0f;
        p.brass.volume = 2.0f;
        p.strings.volume = 1.0f;
        p.totalVolume = 8.0f;
        p.gainTrimDb = 6.0f;
        p.masterTranspose = 4;
        return p;
    }
};
} // namespace

TEST_F (ProgramChangeFadeTest, TheEngineHoldsTheOldSettingsUntilTheFadeOutEndsWhileTheParametersHoldTheNewOnes)
{
    start (44100.0, 128); // the 441-sample fade-out spans four blocks
    noteOn (60);
    renderSeconds (0.3);

    const float oldCutoff = processor->synthSettings.vcfCutoff;
    const float oldResonance = processor->synthSettings.vcfResonance;
    const float oldLevel = processor->smoothers[12].target;
    ASSERT_NE (oldCutoff, 2.0f);

    processor->applyPreset (otherSound());
    EXPECT_EQ (tyvtest::engineValue (*processor, "SYNTH_VCF_CUTOFF"), 2.0f) << "the parameters change at once";
    EXPECT_EQ (tyvtest::engineValue (*processor, "MASTER_TRANSPOSE"), 4.0f);

    int fadeBlocks = 0;
    do
    {
        host->render (128);
        ++fadeBlocks;
        ASSERT_EQ (processor->synthSettings.vcfCutoff, oldCutoff) << "block " << fadeBlocks;
        ASSERT_EQ (processor->synthSettings.vcfResonance, oldResonance) << "block " << fadeBlocks;
        ASSERT_EQ (processor->smoothers[12].target, oldLevel) << "block " << fadeBlocks;
    } while (processor->fadeInRemaining == 0 && fadeBlocks < 10);
    EXPECT_EQ (fadeBlocks, 4);

    // The new sound starts at its own settings: no glide from the old ones.
    host->render (128);
    EXPECT_EQ (processor->synthSettings.vcfCutoff, 2.0f);
    EXPECT_EQ (processor->smoothers[0].current, 2.0f);
    EXPECT_EQ (processor->smoothers[5].current, 3.0f) << "synth volume";
    EXPECT_EQ (processor->smoothers[12].current, processor->smoothers[12].target);
    EXPECT_NEAR (processor->smoothers[12].target, totalVolumeToGain (8.0f) * processor->presetGain.load(), 1.0e-6f);
}

// A host that changes the program while the block reads its settings (here
// from inside the play-head call, between the settings and the block's own
// values): whatever part of the new sound the block saw, it fades out the
// old one, exactly as a twin that never changed.
namespace
{
struct MeddlingPlayHead : juce::AudioPlayHead
{
    std::function<void()> meddle;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (meddle)
            std::exchange (const_cast<MeddlingPlayHead*> (this)->meddle, {}) ();
        return {};
    }
};
} // namespace

TEST_F (ProgramChangeFadeTest, AChangeThatLandsWhileTheBlockReadsItsSettingsStillFadesOutTheOldSound)
{
    start (44100.0, 128);
    TyvAudioProcessor twin;
    tyvtest::startFromDefaultPreset (twin);
    tyvtest::prepareProcessor (twin, 44100.0, 128);
    OfflineRender twinRender (twin, 128);

    for (auto* render : { host.get(), &twinRender })
        render->noteOn (0, 57);
    host->render (128 * 40);
    twinRender.render (128 * 40);

    MeddlingPlayHead head;
    head.meddle = [this] { processor->applyPreset (otherSound()); };
    processor->setPlayHead (&head);

    const auto faded = host->render (128);
    const auto plain = twinRender.render (128);
    processor->setPlayHead (nullptr);

    EXPECT_EQ (processor->fadeOutRemaining, 441 - 128) << "the fade-out started in this very block";
    ASSERT_GT (plain.peak(), 0.01f);
    for (int j = 0; j < 128; ++j)
        ASSERT_NEAR (faded.left[(size_t) j], plain.left[(size_t) j] * (float) (441 - j) / 441.0f, 1.0e-6f) << "sample " << j;
}

TEST_F (ProgramChangeFadeTest, TheNewSoundsPatternAndRackModulesWaitForTheFadeOut)
{
    start (44100.0, 64); // seven blocks of fade-out
    noteOn (60);
    renderSeconds (0.1);
    processor->timerCallback();
    host->render (64);
    const int oldPattern = processor->stepSequencer.currentPattern;
    const int oldModule = processor->fxRack.live.types[0];

    Preset next;
    next.category = "SEQ";
    next.seqPattern = oldPattern == 5 ? 6 : 5;
    setPresetFxSlot (next, 0, 9, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, false); // a studio equaliser
    ASSERT_NE (oldModule, 9);

    processor->applyPreset (next);
    processor->timerCallback(); // prepares the new module and offers it
    do
    {
        host->render (64);
        ASSERT_EQ ((int) processor->stepSequencer.currentPattern, oldPattern);
        ASSERT_EQ (processor->fxRack.live.types[0], oldModule);
    } while (processor->fadeOutRemaining > 0);

    host->render (64);
    EXPECT_EQ ((int) processor->stepSequencer.currentPattern, next.seqPattern);
    EXPECT_EQ (processor->fxRack.live.types[0], 9);
}

// The same from another thread, as a host or the editor changes programs
// while the audio thread runs unpaced: each change lands wherever it lands
// in a block. A note caught early in a slow swell must fade out from where
// it was, never leap to the level that a sound with a fast attack gives it.
TEST_F (ProgramChangeFadeTest, ChangesFromAnotherThreadNeverLetTheNewSoundIntoTheFadeOut)
{
    // One sine oscillator whose period fits a block, so that each block's
    // peak is the level of the moment.
    Preset swelling;
    swelling.synth.vco1Wave = 5;
    swelling.synth.vco2On = false;
    swelling.synth.analogDrift = 0.0f;
    swelling.brass.output = false;
    swelling.strings.output = false;
    swelling.synth.egAttack = 1.0f;
    swelling.synth.egSustain = 1.0f;
    Preset sudden = swelling;
    sudden.synth.egAttack = 0.001f;
    sudden.gainTrimDb = 12.0f;

    constexpr int blockSize = 64;
    start (44100.0, blockSize);
    std::atomic<int> blocks { 0 };
    std::atomic<bool> stop { false };
    std::atomic<float> worstRatio { 0.0f };
    std::atomic<int> fadesSeen { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // The sound before a change: the loudest of the last blocks that
        // together hold more than a cycle of the note.
        float recent[4] {};
        int next = 0;
        while (! stop.load())
        {
            const bool fadingBefore = processor->fadeOutRemaining > 0;
            processor->processBlock (buffer, midi);
            const bool fadeBegan = ! fadingBefore && (processor->fadeOutRemaining > 0 || processor->fadeInRemaining == processor->fadeInLength);
            const float peak = std::max (buffer.getMagnitude (0, 0, blockSize), buffer.getMagnitude (1, 0, blockSize));
            const float before = *std::max_element (std::begin (recent), std::end (recent));
            if (fadeBegan && before > 1.0e-4f)
            {
                worstRatio = std::max (worstRatio.load(), peak / before);
                ++fadesSeen;
            }
            recent[next++ % 4] = fadingBefore || fadeBegan ? 0.0f : peak;
            ++blocks;
        }
    });

    const auto waitBlocks = [&] (int n) {
        const int until = blocks.load() + n;
        while (blocks.load() < until)
            std::this_thread::yield();
    };

    for (int cycle = 0; cycle < 120; ++cycle)
    {
        processor->applyPreset (swelling);
        waitBlocks (20); // past the fade
        processor->keyboardNoteOn (84, 0.8f);
        waitBlocks (40 + cycle % 7); // far enough into the swell that a block adds little
        processor->applyPreset (sudden);
        waitBlocks (20);
        processor->keyboardNoteOff (84);
    }
    stop = true;
    audio.join();

    std::printf ("[ fade     ] %d changes from another thread: the loudest fade-out block %.2f dB against the blocks before\n",
                 fadesSeen.load(), toDb (worstRatio.load()));
    EXPECT_GE (fadesSeen.load(), 100);
    EXPECT_LT (worstRatio.load(), 1.12f) << toDb (worstRatio.load()) << " dB above the block before the change";
}

// Blocks of 100 samples leave the new sound's first block starting off the
// 16-sample grid on which the voices take the smoothed settings: a note
// struck there still takes the new sound's cutoff at once.
TEST_F (ProgramChangeFadeTest, TheNewSoundsSettingsReachANoteStruckOffTheGrid)
{
    start (44100.0, 512);
    host->noteOn (0, 60);
    for (int b = 0; b < 133; ++b)
        host->renderBlock (100);

    processor->applyPreset (otherSound());
    int fadeBlocks = 0;
    while (processor->fadeInRemaining == 0 && fadeBlocks < 20)
    {
        host->renderBlock (100);
        ++fadeBlocks;
    }
    ASSERT_GT (processor->fadeInRemaining, 0) << "the fade-out ended";
    const int offGrid = host->position % 16;
    ASSERT_NE (offGrid, 0);
    ASSERT_LE (offGrid + 5, 16) << "the next five samples fall in one span";

    host->noteOn (host->position, 64);
    host->renderBlock (5);
    const auto& s = processor->synthSettings;
    int struck = 0;
    for (const auto& v : processor->synthSection.voices)
    {
        if (! (v.gate && v.note == 64))
            continue;
        ++struck;
        EXPECT_EQ (v.cutoffKnob1, s.vcfCutoff + s.cutoffFine);
    }
    EXPECT_GT (struck, 0);
    EXPECT_EQ (s.vcfCutoff, 2.0f);
}
