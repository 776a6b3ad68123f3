/*
 * Checks how a sample file becomes a sound on the processor. A request is accepted or refused at
 * once, then a background worker analyses the file and posts its result as a message, whose
 * delivery stores it, applies a success to the parameters and reports it through onSampleAnalyzed.
 * Tests of that path must wait for the worker and then drain the messages. Others skip the worker
 * and pass a hand-made result to applyAnalysisResult, to see which parameters a match writes and
 * which it leaves. The last ones replace or abandon a request at different points on its way.
 */
#include "analysis/SampleAnalysis.h"
#include "analysis/SampleMatchWorker.h"

#include "analysis/SampleFixtures.h"
#include "support/ProcessorFixture.h"

#include <memory>

using TyvDSP::SampleAnalysisResult;
using tyvtest::engineValue;
using namespace tyvtest::samples;
namespace messages = TyvDSP::matchMessages;

namespace
{
// Runs each match with two search threads, and offers audio files, a listener and parameter
// comparisons to the tests.
class SampleMatchProcessor : public tyvtest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        processor->sampleMatcher.searchThreads = 2;
    }

    // Counts reports into a record that outlives the processor.
    struct Reports
    {
        int count = 0;
        SampleAnalysisResult last;
    };

    // The callback holds its own share of the record and the test holds another, so the count can
    // still be read after the processor and its callback are gone.
    std::shared_ptr<Reports> listen()
    {
        auto reports = std::make_shared<Reports>();
        processor->onSampleAnalyzed = [reports] (const SampleAnalysisResult& r) {
            ++reports->count;
            reports->last = r;
        };
        return reports;
    }

    // The order matters: the worker posts its result before it is idle, so draining first could
    // find an empty queue and miss the report.
    void finish()
    {
        processor->sampleMatcher.waitUntilIdle();
        drainMessages();
    }

    // The file exists and has an accepted extension, so the request is taken on. It fails later,
    // when no audio format recognises the content.
    juce::File garbageFile()
    {
        const auto file = scratchFolder().getChildFile ("garbage.wav");
        file.replaceWithText ("no audio here, only words pretending to be a wave file");
        return file;
    }

    // Long enough that its refinement runs for a good while.
    juce::File longFile()
    {
        return writeWav ("long.wav", bufferOf (saw (220.0, 2.0, 44100.0, adsr (0.05, 0.2, 0.7))), 44100.0);
    }

    // Values differ from what a match writes, so that writes show.
    void setDistinctSound()
    {
        // FX_RACK_ON starts at 0 and SEQ_ON at 1, so switching the rack on or the sequencer off
        // would be visible as a change.
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "BRASS_VCF_CUTOFF", 9.1f }, { "BRASS_VOLUME", 2.2f }, { "STRINGS_ATTACK", 9.3f },
                 { "SYNTH_VCO2_WAVE", 17.0f }, { "SYNTH_HAMMER_STRIKE", 3.3f }, { "DELAY_TIME", 1.1f },
                 { "REVERB_SIZE", 9.4f }, { "FX_SLOT_0_TYPE", 9.0f }, { "FX_SLOT_0_P1", 8.8f },
                 { "FX_SLOT_1_TYPE", 13.0f }, { "FX_RACK_ON", 0.0f }, { "SEQ_ON", 1.0f } })
            setParameter (id, value);
    }

    // Returns the new values of the parameters that differ from an earlier parameterValues map.
    // The comparison is exact, so a write of the same value does not show.
    std::map<juce::String, float> changedSince (const std::map<juce::String, float>& before)
    {
        std::map<juce::String, float> changed;
        for (const auto& [id, value] : tyvtest::parameterValues (*processor))
            if (before.at (id) != value)
                changed[id] = value;
        return changed;
    }
};

// A successful match with a few synth values set. Fields not set here keep their defaults, which
// suggest no brass, strings, delay or reverb, so a test adds just the parts it is about.
SampleAnalysisResult plainMatch()
{
    SampleAnalysisResult r;
    r.success = true;
    r.vco1Wave = 6;
    r.vcfCutoff = 7.3f;
    r.vcfMode = 2;
    r.hpfCutoff = 120.0f;
    r.egAttack = 2.5f;
    return r;
}
} // namespace

TEST_F (SampleMatchProcessor, MissingFilesAndFoldersAreRefused)
{
    const auto reports = listen();
    EXPECT_FALSE (processor->matchSampleFromFile (scratchFolder().getChildFile ("nothing.wav")));
    // A folder exists on disk, so a check for existence alone would let it through. Both refusals
    // come straight from the return value, with no report and no stored error.
    EXPECT_FALSE (processor->matchSampleFromFile (scratchFolder()));
    finish();
    EXPECT_EQ (reports->count, 0);
    EXPECT_TRUE (processor->lastAnalysis.errorMessage.isEmpty());
}

TEST_F (SampleMatchProcessor, ReadsEveryFormatAUserCanDrop)
{
    // Looks up the extension without opening a file. JUCE compiles some of these readers depending
    // on build flags, so a changed flag can show up here.
    for (const char* extension : { ".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg" })
        EXPECT_NE (processor->formatManager.findFormatForFileExtension (extension), nullptr) << extension;
}

TEST_F (SampleMatchProcessor, UnreadableFileIsReportedAndChangesNothing)
{
    const auto reports = listen();
    const auto before = tyvtest::parameterValues (*processor);
    // True means the request was taken on, not that the file could be read. The failure arrives
    // later through the callback.
    EXPECT_TRUE (processor->matchSampleFromFile (garbageFile()));
    finish();

    ASSERT_EQ (reports->count, 1);
    EXPECT_FALSE (reports->last.success);
    EXPECT_EQ (reports->last.errorMessage, messages::unknownFormat);
    EXPECT_EQ (processor->lastAnalysis.errorMessage, messages::unknownFormat);
    EXPECT_TRUE (changedSince (before).empty());
}

TEST_F (SampleMatchProcessor, FailureWithoutAnEditorIsOnlyRemembered)
{
    // The file is valid and decodes, so this failure comes from the samples being all zero. No
    // callback is set, and the error must still end up in lastAnalysis.
    const auto file = writeWav ("silent.wav", bufferOf (std::vector<float> (20000, 0.0f)), 44100.0);
    EXPECT_TRUE (processor->matchSampleFromFile (file));
    finish();
    EXPECT_EQ (processor->lastAnalysis.errorMessage, messages::silent);
}

TEST_F (SampleMatchProcessor, SuccessfulMatchIsAppliedThenReported)
{
    const auto reports = listen();
    // Takes the place of the callback set by listen but fills the same record. It also reads a
    // parameter during the report, which shows that the match was applied before the listener was
    // told.
    processor->onSampleAnalyzed = [this, reports] (const SampleAnalysisResult& r) {
        ++reports->count;
        reports->last = r;
        // Reported after the writes.
        EXPECT_EQ (engineValue (*processor, "SYNTH_VCO1_WAVE"), (float) r.vco1Wave);
    };
    const auto file = writeWav ("tone.wav", bufferOf (saw (330.0, 0.35, 22050.0, adsr (0.03, 0.1, 0.7))), 22050.0);
    EXPECT_TRUE (processor->matchSampleFromFile (file));
    finish();

    ASSERT_EQ (reports->count, 1);
    const auto& r = reports->last;
    // Stops here on failure, as the values of a failed result would make the checks below
    // meaningless.
    ASSERT_TRUE (r.success) << r.errorMessage;
    // 330 Hz is 69 + 12 * log2 (330 / 440) = 64.02, which rounds to note 64.
    EXPECT_EQ (r.midiNote, 64);
    EXPECT_GE (r.testCount, 459);
    EXPECT_EQ (processor->lastAnalysis.testCount, r.testCount);
    EXPECT_EQ (engineValue (*processor, "SYNTH_OUTPUT"), 1.0f);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCO1_ON"), 1.0f);
    EXPECT_NEAR (engineValue (*processor, "SYNTH_VCF_CUTOFF"), r.vcfCutoff, 0.01f);
    EXPECT_NEAR (engineValue (*processor, "SYNTH_EG_DECAY"), r.egDecay, 0.01f);
    EXPECT_EQ (engineValue (*processor, "BRASS_OUTPUT"), r.brassOn ? 1.0f : 0.0f);
}

TEST_F (SampleMatchProcessor, MatchIsLaidOverTheLoadedSound)
{
    // Loaded before the match, so each value checked below shows either a write or that none took
    // place.
    setDistinctSound();
    auto r = plainMatch();
    r.fxRackOn = true;
    r.tapeSlotOn = false;
    processor->applyAnalysisResult (r);

    // Written, in the parameters' own units.
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCO1_WAVE"), 6.0f);
    EXPECT_NEAR (engineValue (*processor, "SYNTH_VCF_CUTOFF"), 7.3f, 0.001f);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_MODE"), 2.0f);
    EXPECT_NEAR (engineValue (*processor, "SYNTH_HPF_CUTOFF"), 120.0f, 0.05f);
    EXPECT_NEAR (engineValue (*processor, "SYNTH_EG_ATTACK"), 2.5f, 0.001f);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCO2_ON"), 0.0f);
    // A section or effect that is not suggested is only silenced, through its output or mix. Its
    // other settings stay, as the checks further down show.
    EXPECT_EQ (engineValue (*processor, "BRASS_OUTPUT"), 0.0f);
    EXPECT_EQ (engineValue (*processor, "STRINGS_OUTPUT"), 0.0f);
    EXPECT_EQ (engineValue (*processor, "DELAY_MIX"), 0.0f);
    EXPECT_EQ (engineValue (*processor, "REVERB_MIX"), 0.0f);
    EXPECT_EQ (engineValue (*processor, "FX_RACK_ON"), 1.0f);
    EXPECT_EQ (engineValue (*processor, "FX_SLOT_0_ON"), 0.0f);
    EXPECT_EQ (engineValue (*processor, "FX_SLOT_1_ON"), 0.0f) << "a narrow sample gets no chorus";

    // Left as the loaded sound had them: what the match does not suggest.
    EXPECT_NEAR (engineValue (*processor, "BRASS_VCF_CUTOFF"), 9.1f, 0.001f);
    EXPECT_NEAR (engineValue (*processor, "BRASS_VOLUME"), 2.2f, 0.001f);
    EXPECT_NEAR (engineValue (*processor, "STRINGS_ATTACK"), 9.3f, 0.001f);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCO2_WAVE"), 17.0f);
    EXPECT_NEAR (engineValue (*processor, "SYNTH_HAMMER_STRIKE"), 3.3f, 0.001f);
    EXPECT_NEAR (engineValue (*processor, "DELAY_TIME"), 1.1f, 0.001f);
    EXPECT_NEAR (engineValue (*processor, "REVERB_SIZE"), 9.4f, 0.001f);
    // With the tape slot off, the slot is switched off but keeps its loaded type and first value.
    EXPECT_EQ (engineValue (*processor, "FX_SLOT_0_TYPE"), 9.0f);
    EXPECT_NEAR (engineValue (*processor, "FX_SLOT_0_P1"), 8.8f, 0.001f);
}

TEST_F (SampleMatchProcessor, SuggestedSectionsAndEffectsAreWrittenWhole)
{
    auto r = plainMatch();
    r.brassOn = true;
    r.brassCutoff = 3.3f;
    r.brassChorus = 1;
    r.stringsOn = true;
    r.stringsEqHigh = 1.5f;
    // A mix above zero makes the delay part of the match, so its time and ping-pong are written
    // too. The same goes for the reverb and its size.
    r.delayMix = 2.0f;
    r.delayTime = 0.5f;
    r.delayPingPong = false;
    r.reverbMix = 3.0f;
    r.reverbSize = 6.5f;
    r.fxRackOn = true;
    r.tapeSlotOn = true;
    r.tapeAmount = 4.5f;
    // Slot 1 is expected on with this width, and off in the test above where the width keeps its
    // default.
    r.stereoWidth = 0.3f;
    processor->applyAnalysisResult (r);

    EXPECT_EQ (engineValue (*processor, "BRASS_OUTPUT"), 1.0f);
    EXPECT_NEAR (engineValue (*processor, "BRASS_VCF_CUTOFF"), 3.3f, 0.001f);
    EXPECT_EQ (engineValue (*processor, "BRASS_CHORUS"), 1.0f);
    EXPECT_EQ (engineValue (*processor, "STRINGS_OUTPUT"), 1.0f);
    EXPECT_NEAR (engineValue (*processor, "STRINGS_EQ_HIGH"), 1.5f, 0.001f);
    EXPECT_NEAR (engineValue (*processor, "DELAY_TIME"), 0.5f, 0.001f);
    EXPECT_EQ (engineValue (*processor, "DELAY_PINGPONG"), 0.0f);
    EXPECT_NEAR (engineValue (*processor, "REVERB_SIZE"), 6.5f, 0.001f);
    EXPECT_EQ (engineValue (*processor, "FX_SLOT_0_ON"), 1.0f);
    EXPECT_EQ (engineValue (*processor, "FX_SLOT_0_TYPE"), 0.0f);
    // The tape amount lands unchanged in the first value of slot 0, whose type is now written as
    // well.
    EXPECT_NEAR (engineValue (*processor, "FX_SLOT_0_P1"), 4.5f, 0.001f);
    EXPECT_EQ (engineValue (*processor, "FX_SLOT_1_ON"), 1.0f);
    EXPECT_EQ (engineValue (*processor, "FX_SLOT_1_TYPE"), 5.0f);
    EXPECT_NEAR (engineValue (*processor, "FX_SLOT_1_P1"), 2.5f, 0.001f);
    EXPECT_NEAR (engineValue (*processor, "FX_SLOT_1_P2"), 5.0f, 0.001f);
}

TEST_F (SampleMatchProcessor, LockedRackAndSequencerStayAsTheyAre)
{
    setDistinctSound();
    processor->fxRackLocked = true;
    processor->seqLocked = true;
    // Taken after the distinct sound is set, so the comparison holds just what the match wrote.
    const auto before = tyvtest::parameterValues (*processor);

    auto r = plainMatch();
    // Asks for the rack, the tape slot and a wide sound, each of which writes to the rack when it
    // is unlocked.
    r.fxRackOn = true;
    r.tapeSlotOn = true;
    r.stereoWidth = 0.5f;
    processor->applyAnalysisResult (r);

    const auto changed = changedSince (before);
    // Without this the loop would pass just as well if the match had written nothing at all.
    EXPECT_FALSE (changed.empty()) << "the sections still take the match";
    for (const auto& [id, value] : changed)
    {
        EXPECT_FALSE (id.startsWith ("FX_RACK_") || id.startsWith ("FX_SLOT_")) << id << " changed under the rack lock";
        EXPECT_FALSE (id.startsWith ("SEQ_")) << id << " changed under the sequencer lock";
    }
}

TEST_F (SampleMatchProcessor, ANewRequestReplacesTheRunningOne)
{
    const auto reports = listen();
    EXPECT_TRUE (processor->matchSampleFromFile (longFile()));
    // Sent while the long match is expected to be still running. The two would end differently, so
    // the error text shows whose result arrived.
    EXPECT_TRUE (processor->matchSampleFromFile (garbageFile()));
    finish();

    ASSERT_EQ (reports->count, 1) << "only the newest request is reported";
    EXPECT_EQ (reports->last.errorMessage, messages::unknownFormat);
    EXPECT_EQ (processor->lastAnalysis.errorMessage, messages::unknownFormat);
    // The replaced request must not leave a thread behind once the processor is idle.
    EXPECT_EQ (TyvDSP::SampleMatchWorker::liveThreads(), 0);
}

TEST_F (SampleMatchProcessor, DestroyingTheProcessorStopsItsMatch)
{
    const auto reports = listen();
    EXPECT_TRUE (processor->matchSampleFromFile (longFile()));
    // Confirms that work is under way; otherwise the destructor would have nothing to stop and the
    // test would prove little.
    EXPECT_TRUE (processor->sampleMatcher.isBusy());

    processor.reset();
    // Checked directly after the reset, so the destructor itself must wait for the threads to end
    // rather than leave them to finish later.
    EXPECT_EQ (TyvDSP::SampleMatchWorker::liveThreads(), 0) << "no worker outlives its processor";
    // Delivers anything the worker may have posted before it stopped. The report count must stay
    // at 0.
    drainMessages();
    EXPECT_EQ (reports->count, 0);
}

TEST_F (SampleMatchProcessor, AResultStillQueuedWhenTheProcessorGoesIsDropped)
{
    const auto reports = listen();
    EXPECT_TRUE (processor->matchSampleFromFile (garbageFile()));
    processor->sampleMatcher.waitUntilIdle(); // the failure is posted, not yet delivered

    processor.reset();
    // The message now runs with its processor gone, so it has to notice that and do nothing. This
    // is the gap the previous test does not cover: the worker has finished, but its result is
    // still in the queue.
    drainMessages();
    EXPECT_EQ (reports->count, 0);
}
