/*
 * Drives the processor through its parameters and then measures what reached its undo manager.
 * Changes arrive by different routes: plain host writes, drags bracketed by gestures, a gesture on
 * a second thread, a state restore, and MIDI through processBlock. Two helpers carry the checks:
 * flushTree pushes pending values into the parameter tree, where a stray entry would be recorded,
 * and undoSteps counts the history without moving its position. Parameter values are normalised
 * from 0 to 1 except where a test converts them.
 */
#include "support/ProcessorFixture.h"

#include <thread>

// The undo history holds the user's gestures in the editor, one step each,
// and nothing that automation, pads or restores write.

namespace
{
class UserEditHistoryTest : public tyvtest::ProcessorFixture
{
protected:
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor->parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // What the editor's control does for one drag: a gesture around the moves.
    void drag (juce::RangedAudioParameter& p, std::initializer_list<float> normalisedMoves)
    {
        p.beginChangeGesture();
        for (float v : normalisedMoves)
            p.setValueNotifyingHost (v);
        p.endChangeGesture();
    }

    // Counts by undoing until nothing is left and then redoing the same number, so the history
    // ends where it stood and a test can go on undoing. The parameters really move during the
    // walk. The cap of 1000 ends the loop should undoing keep producing new steps.
    int undoSteps()
    {
        auto& undo = processor->undoManager;
        int steps = 0;
        while (undo.canUndo() && steps < 1000)
        {
            undo.undo();
            ++steps;
        }
        for (int i = 0; i < steps; ++i)
            undo.redo();
        return steps;
    }

    // The tree takes the parameters' values on its own timer; do it now.
    void flushTree() { processor->parameters.copyState(); }
};
} // namespace

TEST_F (UserEditHistoryTest, AutomationOfEveryParameterLeavesTheHistoryEmpty)
{
    auto& undo = processor->undoManager;
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    juce::Random random (17);
    std::vector<juce::RangedAudioParameter*> ranged;
    for (auto* p : processor->getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged.push_back (r);
    ASSERT_GT (ranged.size(), 200u);

    // Hundreds of thousands of host changes, taken into the tree as they
    // would be between its timer ticks.
    size_t changes = 0;
    for (int round = 0; round < 800; ++round)
    {
        for (auto* p : ranged)
            p->setValueNotifyingHost (random.nextFloat());
        changes += ranged.size();
        flushTree();
    }
    // With 800 rounds the total passes 200000 only from 251 parameters on (251 * 800 = 200800), so
    // this asks for more than the size check above.
    ASSERT_GT (changes, 200000u);

    // The unit count also covers steps that could only be redone, which canUndo does not see.
    EXPECT_EQ (undo.getNumberOfUnitsTakenUpByStoredCommands(), 0);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (UserEditHistoryTest, OneGestureIsOneUndoStepAndAutomationStaysOut)
{
    auto& cutoff = parameter ("SYNTH_VCF_CUTOFF");
    auto& automated = parameter ("FLANGER_SPEED");
    const float start = cutoff.getValue();

    drag (cutoff, { 0.2f, 0.3f, 0.45f });
    flushTree();
    for (int i = 0; i < 5000; ++i)
    {
        automated.setValueNotifyingHost ((float) (i % 100) / 100.0f);
        if (i % 50 == 0)
            flushTree();
    }
    // Read back rather than computed, since a parameter may snap the last value written, 4999 %
    // 100 / 100 = 0.99, to a step of its own.
    const float automatedValue = automated.getValue();

    EXPECT_EQ (undoSteps(), 1);
    processor->undoManager.undo();
    EXPECT_FLOAT_EQ (cutoff.getValue(), start);
    EXPECT_FLOAT_EQ (automated.getValue(), automatedValue) << "undo touches only what the user edited";
    EXPECT_FLOAT_EQ (processor->parameterCache.read ("SYNTH_VCF_CUTOFF", -1.0f), cutoff.convertFrom0to1 (start))
        << "undo reaches the engine";

    processor->undoManager.redo();
    EXPECT_FLOAT_EQ (cutoff.getValue(), 0.45f);
}

TEST_F (UserEditHistoryTest, GesturesMakeOneStepEachAndOverlappingOnesShareIt)
{
    auto& a = parameter ("SYNTH_VCF_RESO");
    auto& b = parameter ("BRASS_VCF_CUTOFF");
    const float a0 = a.getValue(), b0 = b.getValue();

    drag (a, { 0.9f });
    drag (a, { 0.8f });
    drag (a, { 0.8f }); // no change: no step
    EXPECT_EQ (undoSteps(), 2);

    // A control that moves two parameters at once.
    a.beginChangeGesture();
    // b's gesture opens and closes inside a's, so the shared step runs from the first begin to the
    // last end: the count goes from 2 to 3, not to 4.
    b.beginChangeGesture();
    a.setValueNotifyingHost (0.1f);
    b.setValueNotifyingHost (0.2f);
    b.endChangeGesture();
    a.endChangeGesture();
    EXPECT_EQ (undoSteps(), 3);

    processor->undoManager.undo();
    EXPECT_FLOAT_EQ (a.getValue(), 0.8f);
    EXPECT_FLOAT_EQ (b.getValue(), b0);
    // Two steps are left, 0.9 to 0.8 and a0 to 0.9, so two more undos bring a back to its start.
    processor->undoManager.undo();
    processor->undoManager.undo();
    EXPECT_FLOAT_EQ (a.getValue(), a0);

    // An editor action without a gesture brackets its change itself.
    processor->beginUserEdit ("BRASS_VCF_CUTOFF");
    b.setValueNotifyingHost (0.6f);
    processor->endUserEdit ("BRASS_VCF_CUTOFF");
    processor->undoManager.undo();
    EXPECT_FLOAT_EQ (b.getValue(), b0);
}

TEST_F (UserEditHistoryTest, PadsOtherThreadsAndRestoresStayOut)
{
    auto& pad = parameter ("PERF_PAD1_X");
    drag (pad, { 0.9f, 0.1f, 0.7f }); // moves the pad's target too
    EXPECT_EQ (undoSteps(), 0) << "a pad is played, not edited";

    auto& drive = parameter ("SYNTH_VCF_DRIVE");
    std::thread host ([&drive] {
        drive.beginChangeGesture();
        drive.setValueNotifyingHost (0.9f);
        drive.endChangeGesture();
    });
    // Joining first means the gesture is complete before the count, and the captured reference
    // stays valid for the thread's whole life.
    host.join();
    EXPECT_EQ (undoSteps(), 0) << "only the editor's thread edits";

    drag (drive, { 0.3f });
    // A real step has to exist here, or the zero after the restore would prove nothing.
    ASSERT_EQ (undoSteps(), 1);

    juce::MemoryBlock state;
    // Saved after the drag, so the state carries 0.3: the restore keeps the value and drops the
    // step.
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (undoSteps(), 0) << "a restore replaces every value the history knew";
    EXPECT_FLOAT_EQ (drive.getValue(), 0.3f);
}

TEST_F (UserEditHistoryTest, MidiControllersThroughTheAudioPathStayOut)
{
    prepare (44100.0, 64);
    processor->midiLearn.learn ("SYNTH_VCF_CUTOFF");
    ASSERT_TRUE (processor->midiLearn.handleController (20, 0));

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int b = 0; b < 2000; ++b)
    {
        // A learned controller and the mod wheel, as a host's automation lane sends them.
        midi.clear();
        // Eight values a block make a ramp of 128 in 16 blocks. The last block, b = 1999, ends on
        // (15992 + 7) % 128 = 127, so the learned parameter does not finish at the bottom.
        // Positions reach 57, inside the block of 64.
        for (int i = 0; i < 8; ++i)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, (b * 8 + i) % 128), i * 8);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (b + i) % 128), i * 8 + 1);
        }
        buffer.clear();
        processor->processBlock (buffer, midi);
        if (b % 20 == 0)
            flushTree();
    }
    flushTree();

    EXPECT_NE (parameter ("SYNTH_VCF_CUTOFF").getValue(), 0.0f) << "the controller drives the parameter";
    EXPECT_EQ (processor->undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 0);
    EXPECT_EQ (undoSteps(), 0);
}
