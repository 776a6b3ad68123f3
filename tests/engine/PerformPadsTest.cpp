/*
 * Checks how a performance pad axis drives the parameter it points at, and how that target is
 * chosen. Writing a pad parameter leaves the target alone; forwardPadMoves(), called by a test or
 * by the processor's timer, later writes the latest position to it. The usual test therefore moves
 * a pad, forwards, and reads the target back in its own units. Targets are set one axis at a time
 * or for the four pads together through a configuration string, and some tests make these calls
 * from several threads.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

using tyvtest::ProcessorFixture;

namespace
{
class PerformPadsTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare();
    }

    float engineValue (const juce::String& id) { return tyvtest::engineValue (*processor, id); }

    float normalised (const juce::String& id) { return processor->parameters.getParameter (id)->getValue(); }

    // Moves a pad parameter as a host's automation would, then lets the pad
    // timer tick once.
    void movePad (const juce::String& id, float position)
    {
        // The position is normalised, 0 to 1. The target has not moved when this returns, so it
        // can be read only after the tick below.
        processor->parameters.getParameter (id)->setValueNotifyingHost (position);
        processor->forwardPadMoves();
    }


    // IDs whose normalised value differs between two snapshots.
    static juce::StringArray changed (const std::map<juce::String, float>& a, const std::map<juce::String, float>& b)
    {
        // Both snapshots must hold the same ids: at() throws for one missing from b. Values are
        // compared exactly, and the ids come out in the map's sorted order.
        juce::StringArray ids;
        for (const auto& [id, value] : a)
            if (b.at (id) != value)
                ids.add (id);
        return ids;
    }

    // Compares the ids as stored, whether or not such a parameter exists. Pads count from 0, so
    // PERF_PAD1 is pad 0.
    void expectTargets (int pad, const juce::String& x, const juce::String& y)
    {
        const auto t = processor->getPerformPadTargets (pad);
        EXPECT_EQ (t.xParamId, x) << "pad " << pad;
        EXPECT_EQ (t.yParamId, y) << "pad " << pad;
    }
};
} // namespace

TEST_F (PerformPadsTest, EachPadAxisDrivesItsDefaultTargetAcrossItsWholeRange)
{
    struct Case
    {
        const char* pad;
        const char* target;
    };
    const Case cases[] = {
        { "PERF_PAD1_X", "SYNTH_VCF_CUTOFF" }, { "PERF_PAD1_Y", "SYNTH_EG_DECAY" },
        { "PERF_PAD2_X", "SYNTH_CROSS_MOD" },  { "PERF_PAD2_Y", "SYNTH_FILTER_FM" },
        { "PERF_PAD3_X", "SYNTH_EG_SUSTAIN" }, { "PERF_PAD3_Y", "SYNTH_EG_RELEASE" },
        { "PERF_PAD4_X", "SYNTH_JUNO_CHORUS" }, { "PERF_PAD4_Y", "FLANGER_SPEED" },
    };

    for (const auto& c : cases)
    {
        auto* target = processor->parameters.getParameter (c.target);
        ASSERT_NE (target, nullptr) << c.target;

        for (float position : { 0.0f, 1.0f, 0.5f })
        {
            const auto before = tyvtest::parameterValues (*processor);
            movePad (c.pad, position);
            // The expected value comes from the target's own conversion, so the table needs no
            // figures for the different ranges.
            EXPECT_NEAR (engineValue (c.target), target->convertFrom0to1 (position), 1.0e-3f)
                << c.pad << " at " << position;

            // The pad and its target move; nothing else does.
            for (const auto& id : changed (before, tyvtest::parameterValues (*processor)))
                EXPECT_TRUE (id == c.pad || id == c.target) << c.pad << " moved " << id;
        }
    }
}

TEST_F (PerformPadsTest, AQuarterOfPadTwoYGivesAQuarterOfTheFilterFm)
{
    movePad ("PERF_PAD2_Y", 0.25f);
    EXPECT_NEAR (engineValue ("SYNTH_FILTER_FM"), 2.5f, 1.0e-4f);
}

// A pad's listener runs inside the pad parameter's listener lock; writing the
// target there took a second parameter's lock inside the first, in whichever
// order the pads happened to point. The target is written later, on the
// message thread, outside every listener.
TEST_F (PerformPadsTest, AutomationFromAnotherThreadIsForwardedOnTheMessageThread)
{
    // Counts target writes and notes their thread. The members are atomic because a write made on
    // the host thread would call the listener there.
    struct TargetWatch : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override
        {
            ++writes;
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }
        void parameterGestureChanged (int, bool) override {}

        std::atomic<int> writes { 0 };
        std::atomic<bool> onMessageThread { true };
    } watch;

    auto* target = processor->parameters.getParameter ("SYNTH_VCF_CUTOFF");
    target->addListener (&watch);

    std::thread host ([&] { processor->parameters.getParameter ("PERF_PAD1_X")->setValueNotifyingHost (0.8f); });
    host.join();
    EXPECT_EQ (watch.writes.load(), 0) << "the target is not written on the host's thread";

    processor->forwardPadMoves();
    // The listener is a local while the processor belongs to the fixture, so it must be
    // unregistered before it goes out of scope.
    target->removeListener (&watch);
    EXPECT_EQ (watch.writes.load(), 1);
    EXPECT_TRUE (watch.onMessageThread.load());
    EXPECT_NEAR (engineValue ("SYNTH_VCF_CUTOFF"), 8.0f, 1.0e-4f);
}

// Nobody needs to ask: the processor's own timer forwards the move.
TEST_F (PerformPadsTest, ThePadTimerForwardsMovesByItself)
{
    // Runs the message loop until the target has moved (or a generous while has passed).
    struct Watch : juce::Timer
    {
        explicit Watch (const TyvAudioProcessor& p) : processor (p) { startTimer (5); }
        void timerCallback() override
        {
            // Gives up after 1000 ticks of 5 ms, some five seconds, so a move that is not
            // forwarded fails the check below instead of hanging the test.
            if (++ticks > 1000 || std::abs (tyvtest::engineValue (processor, "SYNTH_FILTER_FM") - 2.5f) < 1.0e-4f)
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }
        const TyvAudioProcessor& processor;
        int ticks = 0;
    } watch (*processor);

    processor->parameters.getParameter ("PERF_PAD2_Y")->setValueNotifyingHost (0.25f);
    // The processor's timer and Watch both need the message loop to run; this test itself does not
    // call forwardPadMoves().
    juce::MessageManager::getInstance()->runDispatchLoop();
    EXPECT_NEAR (engineValue ("SYNTH_FILTER_FM"), 2.5f, 1.0e-4f);
}

// Only each axis's latest position is forwarded, once.
TEST_F (PerformPadsTest, MovesBetweenTwoTicksForwardTheLatestPosition)
{
    struct Count : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++writes; }
        void parameterGestureChanged (int, bool) override {}
        int writes = 0;
    } count;

    auto* pad = processor->parameters.getParameter ("PERF_PAD3_X");
    auto* target = processor->parameters.getParameter ("SYNTH_EG_SUSTAIN");
    target->addListener (&count);
    for (float position : { 0.1f, 0.7f, 0.4f })
        pad->setValueNotifyingHost (position);
    // The first call writes 0.4, skipping 0.1 and 0.7; the second finds nothing waiting and must
    // not write again.
    processor->forwardPadMoves();
    processor->forwardPadMoves();
    target->removeListener (&count);

    EXPECT_EQ (count.writes, 1);
    EXPECT_NEAR (target->getValue(), 0.4f, 1.0e-6f);
}

// Moves made by a MIDI controller wait for the tick as automation does. Value 127 maps to the top
// of the assigned 0 to 1 range, so the pad stands at 1 and the decay at 10.
TEST_F (PerformPadsTest, ALearnedControllerOnAPadMovesThePadsTarget)
{
    processor->midiLearn.assignMidiCc (16, "PERF_PAD1_Y", 0.0f, 1.0f, false);
    EXPECT_TRUE (processor->midiLearn.handleController (16, 127));
    processor->forwardPadMoves();
    EXPECT_NEAR (engineValue ("PERF_PAD1_Y"), 1.0f, 1.0e-4f);
    EXPECT_NEAR (engineValue ("SYNTH_EG_DECAY"), 10.0f, 1.0e-4f);
}

// Forwarding stops after one hop: a write that forwarding makes to a pad parameter does not count
// as a move of that pad. Without this rule, pads pointing at each other would keep passing
// positions on.
TEST_F (PerformPadsTest, AForwardedWriteToAnotherPadIsNotForwardedAgain)
{
    processor->setPerformPadTarget (0, true, "PERF_PAD3_X"); // pad 1 X -> pad 3 X -> cutoff
    processor->setPerformPadTarget (2, true, "SYNTH_VCF_CUTOFF");
    const float cutoffBefore = engineValue ("SYNTH_VCF_CUTOFF");

    movePad ("PERF_PAD1_X", 0.3f);
    processor->forwardPadMoves(); // a later tick finds nothing more to forward
    EXPECT_NEAR (engineValue ("PERF_PAD3_X"), 0.3f, 1.0e-4f);
    // The 0.3 stopped at pad 3 X; one hop further it would have set the cutoff to 3.0.
    EXPECT_EQ (engineValue ("SYNTH_VCF_CUTOFF"), cutoffBefore);

    // The guard is released: pad 3 moved by itself still drives its target.
    movePad ("PERF_PAD3_X", 0.9f);
    EXPECT_NEAR (engineValue ("SYNTH_VCF_CUTOFF"), 9.0f, 1.0e-4f);

    // Two pads pointing at each other settle after one forwarded write.
    processor->setPerformPadTarget (1, false, "PERF_PAD2_X");
    processor->setPerformPadTarget (1, true, "PERF_PAD2_Y");
    movePad ("PERF_PAD2_Y", 0.6f);
    processor->forwardPadMoves();
    EXPECT_NEAR (engineValue ("PERF_PAD2_X"), 0.6f, 1.0e-4f);
    EXPECT_NEAR (engineValue ("PERF_PAD2_Y"), 0.6f, 1.0e-4f);
    movePad ("PERF_PAD2_X", 0.1f);
    processor->forwardPadMoves();
    EXPECT_NEAR (engineValue ("PERF_PAD2_Y"), 0.1f, 1.0e-4f);
    EXPECT_NEAR (engineValue ("PERF_PAD2_X"), 0.1f, 1.0e-4f);
}

TEST_F (PerformPadsTest, AnEmptyOrUnknownTargetDrivesNothing)
{
    processor->setPerformPadTarget (0, true, {});
    processor->setPerformPadTarget (0, false, "NO_SUCH_PARAMETER");

    for (const char* pad : { "PERF_PAD1_X", "PERF_PAD1_Y" })
    {
        const auto before = tyvtest::parameterValues (*processor);
        movePad (pad, 0.9f);
        EXPECT_EQ (changed (before, tyvtest::parameterValues (*processor)), juce::StringArray (pad));
    }
}

// A string is judged by its number of items between semicolons. Thirteen or more are read as a
// leading item, then X, Y and a flag for each pad; twelve are the same without the leading item;
// fewer leave the targets as they were.
TEST_F (PerformPadsTest, ConfigurationStrings)
{
    struct Case
    {
        const char* config;
        bool changes;
    };
    const Case cases[] = {
        { "1;A;B;0;C;D;1;E;F;0;G;H;1", true },       // current form
        { "A;B;0;C;D;1;E;F;0;G;H;1", true },         // older form
        { "1;A;B;0;C;D;1;E;F;0;G;H;1;extra;", true }, // trailing items ignored
        { "A;B", false },
        { "", false },
        { ";;;;;;;;;;", false },                     // eleven empty items
        { "A;B;0;C;D;1;E;F;0;G;H", false },          // eleven items
        { "1,A,B,0,C,D,1,E,F,0,G,H,1", false },      // wrong separator: one item
    };

    for (const auto& c : cases)
    {
        // Known targets go in first, so a rejected string shows as p, q and v, w still in place
        // and no case depends on the one before.
        processor->applyPerformXYConfig ("1;p;q;0;r;s;0;t;u;0;v;w;0");
        processor->applyPerformXYConfig (c.config);

        SCOPED_TRACE (c.config);
        if (c.changes)
        {
            expectTargets (0, "A", "B");
            expectTargets (1, "C", "D");
            expectTargets (2, "E", "F");
            expectTargets (3, "G", "H");
        }
        else
        {
            expectTargets (0, "p", "q");
            expectTargets (3, "v", "w");
        }
    }

    // Empty items are kept in place: pad 1 is left without targets.
    processor->applyPerformXYConfig ("1;;;0;C;D;1;E;F;0;G;H;1");
    expectTargets (0, "", "");
    expectTargets (1, "C", "D");

    // Twelve empty separators give thirteen empty items: every pad cleared.
    processor->applyPerformXYConfig (";;;;;;;;;;;;");
    for (int pad = 0; pad < numPerformPads; ++pad)
        expectTargets (pad, "", "");
}

TEST_F (PerformPadsTest, AppliedConfigurationDrivesTheNamedParameters)
{
    // After the leading 0, pad 2 gets two empty ids and pad 4 gets NO_SUCH for X and
    // SYNTH_VCF_CUTOFF for Y. The unknown X must not keep that Y from working.
    processor->applyPerformXYConfig (
        "0;SYNTH_VCF_RESO;SYNTH_VOLUME;1;;;0;SYNTH_EG_ATTACK;BRASS_VOLUME;0;NO_SUCH;SYNTH_VCF_CUTOFF;1");

    movePad ("PERF_PAD1_X", 0.4f);
    EXPECT_NEAR (normalised ("SYNTH_VCF_RESO"), 0.4f, 1.0e-4f);
    movePad ("PERF_PAD4_Y", 0.7f);
    EXPECT_NEAR (engineValue ("SYNTH_VCF_CUTOFF"), 7.0f, 1.0e-4f);

    const auto before = tyvtest::parameterValues (*processor);
    movePad ("PERF_PAD2_X", 0.2f);
    EXPECT_EQ (changed (before, tyvtest::parameterValues (*processor)), juce::StringArray ("PERF_PAD2_X"));
}

// Setting an index outside 0 to 3 changes no pad, and reading one gives empty ids.
TEST_F (PerformPadsTest, PadsOutsideTheFourAreIgnored)
{
    for (int pad : { -1, 4, 7 })
    {
        processor->setPerformPadTarget (pad, true, "SYNTH_VCF_RESO");
        expectTargets (pad, "", "");
    }

    processor->setPerformPadTarget (3, false, "SYNTH_VCF_RESO");
    expectTargets (3, "SYNTH_JUNO_CHORUS", "SYNTH_VCF_RESO");
    expectTargets (0, "SYNTH_VCF_CUTOFF", "SYNTH_EG_DECAY");
}

TEST_F (PerformPadsTest, ForwardingAllocatesNothing)
{
    // Looked up before the counter exists, so that strings made for the lookup stay out of the
    // count.
    juce::RangedAudioParameter* pads[] = { processor->parameters.getParameter ("PERF_PAD1_X"),
                                           processor->parameters.getParameter ("PERF_PAD3_Y") };
    size_t allocations = 0;
    std::thread audio ([&] {
        tyvtest::AllocationCounter counter;
        // Even passes move the first pad and end at i = 98, position 0.8; odd passes move the
        // second and end at i = 99, position 0.9.
        for (int i = 0; i < 100; ++i)
            pads[i % 2]->setValueNotifyingHost ((float) (i % 10) / 10.0f);
        allocations = counter.count();
    });
    audio.join();
    EXPECT_EQ (allocations, 0u);

    // The latest positions reach their targets at the next tick.
    processor->forwardPadMoves();
    EXPECT_NEAR (engineValue ("SYNTH_VCF_CUTOFF"), 8.0f, 1.0e-4f);
    EXPECT_NEAR (engineValue ("SYNTH_EG_RELEASE"),
                 processor->parameters.getParameter ("SYNTH_EG_RELEASE")->convertFrom0to1 (0.9f), 1.0e-3f);
}

// The editor re-targets the pads while a host thread automates them.
TEST_F (PerformPadsTest, RetargetingWhileAutomatingIsSafe)
{
    const char* ids[] = { "SYNTH_VCF_CUTOFF", "SYNTH_VCF_RESO", "", "SYNTH_EG_DECAY", "NO_SUCH_PARAMETER" };

    std::atomic<bool> done { false };
    std::thread host ([&] {
        int i = 0;
        while (! done.load())
        {
            // movePad also forwards, so forwardPadMoves() runs on this thread while the loop below
            // calls it too.
            movePad (i % 2 == 0 ? "PERF_PAD1_X" : "PERF_PAD2_Y", (float) (i % 100) / 100.0f);
            ++i;
        }
    });

    for (int i = 0; i < 4000; ++i)
    {
        const juce::String id (ids[i % 5]); // a fresh string each time
        // Every third pass replaces the targets of all pads. The others pick an axis of the first
        // two pads, where the automated axes are: i = 1 sets X of index 1, i = 2 sets Y of index
        // 0.
        if (i % 3 == 0)
            processor->applyPerformXYConfig ("1;" + id + ";" + id + ";0;" + id + ";x;1;;;0;;;1");
        else
            processor->setPerformPadTarget (i % 2, i % 4 < 2, id);
        (void) processor->getPerformPadTargets (i % 4);
        processor->performXYConfig.set (id);
        (void) processor->performXYConfig.get();
        processor->forwardPadMoves();
    }
    // The host thread loops until this is set, so it has to come before the join.
    done = true;
    host.join();

    // The threads interleave differently on each run, so no exact value can be expected here.
    for (const char* id : { "SYNTH_VCF_CUTOFF", "SYNTH_VCF_RESO", "SYNTH_EG_DECAY" })
        EXPECT_TRUE (std::isfinite (engineValue (id)));
}
