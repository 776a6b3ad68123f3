/*
 * Checks the on-screen keyboard in two parts: the pure geometry that maps points to notes, and the
 * path of a note from the mouse through the processor's queue into the engine and back as a lit
 * key. The geometry tests need no component, since noteAt and keyBounds work on any rectangle they
 * are given. The playing tests either empty the queue themselves to see the exact messages, or
 * render a block so that the engine takes them; a block consumes the queue, so one test does not
 * do both.
 */
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"
#include "support/ProcessorFixture.h"
#include "support/TestNames.h"
#include "ui/UiTestSupport.h"
#include "ui/performance/KeyboardComponent.h"

#include <ostream>
#include <vector>

using TyvUI::KeyboardComponent;

namespace
{
// The keyboard at the size the editor gives it: white keys 1466 / 36 =
// 40.72 px wide, black keys 25.25 px wide and 110.4 px high.
constexpr int width = 1466, height = 178;

struct KeyCase
{
    // The name serves both as the failure text and, turned into an identifier, as the test's name,
    // so each row needs a different one.
    const char* name;
    float x, y;
    // The MIDI note expected at the point, or -1 where no key lies.
    int note;
};

// GoogleTest finds this overload by argument lookup and prints a failing row as readable text
// instead of raw bytes.
void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.name << " (" << c.x << ", " << c.y << ") -> " << c.note; }

class KeyAtPosition : public testing::TestWithParam<KeyCase>
{
};

TEST_P (KeyAtPosition, FindsTheKeyUnderThePoint)
{
    const auto& c = GetParam();
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    EXPECT_EQ (KeyboardComponent::noteAt ({ c.x, c.y }, area), c.note);
}

// Black keys are centred on the joint between two white keys and win where they overlap them. The
// first spans about x 28.1 to 53.3, so at y 50 both x 30 and x 45 give 37, while below y 110.4 the
// same columns give 36 and 38.
const KeyCase keyCases[] = {
    { "lowest C", 5.0f, 170.0f, 36 },
    { "lowest C beside its black neighbour", 20.0f, 50.0f, 36 },
    { "black key over the C", 30.0f, 50.0f, 37 },
    { "black key over the D", 45.0f, 50.0f, 37 },
    { "below the black key the C plays", 30.0f, 150.0f, 36 },
    { "below the black key the D plays", 45.0f, 150.0f, 38 },
    { "black key to its last row", 45.0f, 110.0f, 37 },
    { "white key just under the black key", 45.0f, 111.0f, 38 },
    { "E where no black key lies", 120.0f, 50.0f, 40 },
    { "F where no black key lies", 125.0f, 50.0f, 41 },
    { "middle C", 590.0f, 170.0f, 60 },
    { "top C at the far right", 1465.5f, 170.0f, 96 },
    { "top C at its upper right corner", 1465.5f, 1.0f, 96 },
    { "right of the keyboard", 1466.5f, 20.0f, -1 },
    { "left of the keyboard", -0.5f, 20.0f, -1 },
    { "below the keyboard", 700.0f, 178.5f, -1 },
    { "above the keyboard", 700.0f, -1.0f, -1 },
};

// GoogleTest accepts only letters, digits and underscores in these names, so the words of each row
// have to be converted.
INSTANTIATE_TEST_SUITE_P (Keyboard, KeyAtPosition, testing::ValuesIn (keyCases),
                          [] (const testing::TestParamInfo<KeyCase>& row) { return tyvtest::identifierWords (row.param.name, false); });

TEST (KeyboardLayout, KeysTileTheWidthWithoutGapsOrOverlaps)
{
    // The area starts away from the origin, so a layout that forgot to add the area's position
    // would fail here.
    const juce::Rectangle<float> area (10.0f, 5.0f, (float) width, (float) height);
    int white = 0;
    float right = area.getX();
    for (int note = KeyboardComponent::lowestNote; note <= KeyboardComponent::highestNote; ++note)
    {
        if (KeyboardComponent::isBlackKey (note))
            continue;
        const auto key = KeyboardComponent::keyBounds (note, area);
        // Each white key has to begin where the previous one ended, the first at the area's left
        // edge; black keys are skipped because they overlap.
        EXPECT_NEAR (key.getX(), right, 0.01f) << note;
        right = key.getRight();
        ++white;
    }
    EXPECT_EQ (white, KeyboardComponent::numWhiteKeys);
    EXPECT_NEAR (right, area.getRight(), 0.01f);
}

// A keyboard over a processor that renders blocks, so notes travel the
// whole way: mouse, note queue, engine, and the held state read back.
class KeyboardPlayTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        // Has to come before the first renderBlock(), since the processor must be prepared before
        // it processes audio.
        tyvtest::prepareProcessor (processor);
        keyboard.setSize (width, height);
    }

    // The queue's messages as (status, note) pairs, oldest first; the
    // queue is empty afterwards.
    std::vector<std::pair<int, int>> takeQueue()
    {
        std::vector<std::pair<int, int>> messages;
        processor.uiNoteFifo.drain ([&] (const UiNoteFifo::Entry& e) {
            messages.emplace_back (e.status, e.data1);
            // 0x90 is a note-on and 0x80 a note-off, both on the first MIDI channel. Mouse presses
            // carry the fixed velocity 108, which is checked here so that the pairs can leave it
            // out.
            if (e.status == 0x90)
            {
                EXPECT_EQ (e.data2, 108);
            }
        });
        return messages;
    }

    void renderBlock()
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
    }

    // Declared before the keyboard so that it is still alive when the keyboard is destroyed, which
    // can itself queue a note-off.
    TyvAudioProcessor processor;
    KeyboardComponent keyboard { processor };
};

TEST_F (KeyboardPlayTest, SlidingAcrossTheKeysPlaysEachKeyAndReleasesTheOneLeft)
{
    keyboard.mouseDown (tyvtest::mouseAt (keyboard, { 5.0f, 170.0f }));   // C
    keyboard.mouseDrag (tyvtest::mouseAt (keyboard, { 10.0f, 170.0f }));  // still C
    keyboard.mouseDrag (tyvtest::mouseAt (keyboard, { 45.0f, 50.0f }));   // C#
    keyboard.mouseDrag (tyvtest::mouseAt (keyboard, { 45.0f, 150.0f }));  // D
    keyboard.mouseDrag (tyvtest::mouseAt (keyboard, { 45.0f, 400.0f }));  // off the keys: D goes on
    EXPECT_EQ (keyboard.getMouseNote(), 38);
    keyboard.mouseUp (tyvtest::mouseAt (keyboard, { 45.0f, 400.0f }));
    EXPECT_EQ (keyboard.getMouseNote(), -1);

    // Each key left is released before the next one sounds. The move within the C adds nothing,
    // and D ends only with the mouse button, although the pointer has left the keys by then.
    const std::vector<std::pair<int, int>> expected = { { 0x90, 36 }, { 0x80, 36 }, { 0x90, 37 }, { 0x80, 37 }, { 0x90, 38 }, { 0x80, 38 } };
    EXPECT_EQ (takeQueue(), expected);
}

TEST_F (KeyboardPlayTest, APressedKeyIsHeldInTheEngineAndLitUntilReleased)
{
    keyboard.setVisible (true);
    keyboard.mouseDown (tyvtest::mouseAt (keyboard, { 590.0f, 170.0f }));
    renderBlock();
    EXPECT_TRUE (processor.isNoteDown (60));

    // x 590 lies in the middle of middle C, which spans about 570 to 611, and y 150 is below the
    // black keys, so the pixel shows this key's face alone.
    const auto litKey = tyvtest::pixel (tyvtest::render (keyboard), 590.0f, 150.0f);
    EXPECT_GT (litKey.getRed(), litKey.getBlue() + 100) << tyvtest::describe (litKey);

    keyboard.mouseUp (tyvtest::mouseAt (keyboard, { 590.0f, 170.0f }));
    renderBlock();
    EXPECT_FALSE (processor.isNoteDown (60));
    const auto unlit = tyvtest::pixel (tyvtest::render (keyboard), 590.0f, 150.0f);
    EXPECT_GT (unlit.getBlue(), 200) << tyvtest::describe (unlit);
}

TEST_F (KeyboardPlayTest, NotesHeldByMidiInputLightAtTheNextPoll)
{
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
    processor.processBlock (audio, midi);

    EXPECT_TRUE (processor.isNoteDown (72));
    const auto key = KeyboardComponent::keyBounds (72, keyboard.getLocalBounds().toFloat());
    // The mouse has pressed nothing here, so the light can only come from the note held in the
    // engine.
    const auto lit = tyvtest::pixel (tyvtest::render (keyboard), key.getCentreX(), 160.0f);
    EXPECT_GT (lit.getRed(), lit.getBlue() + 100) << tyvtest::describe (lit);
}

TEST_F (KeyboardPlayTest, HidingTheKeyboardDuringAPressReleasesItsNote)
{
    // JUCE reports a change of visibility only when the flag really changes, so the keyboard has
    // to be visible before hiding it can release the note.
    keyboard.setVisible (true);
    keyboard.mouseDown (tyvtest::mouseAt (keyboard, { 590.0f, 170.0f }));
    keyboard.setVisible (false);
    const std::vector<std::pair<int, int>> expected = { { 0x90, 60 }, { 0x80, 60 } };
    EXPECT_EQ (takeQueue(), expected);
    // The note has already been released by hiding, so the late mouse-up must not send a second
    // note-off.
    keyboard.mouseUp (tyvtest::mouseAt (keyboard, { 590.0f, 170.0f }));
    EXPECT_TRUE (takeQueue().empty());
}

TEST_F (KeyboardPlayTest, ClosingTheKeyboardDuringAPressReleasesItsNote)
{
    {
        // A keyboard of its own in an inner scope: its destructor runs at the closing brace,
        // before the queue is read, while the processor lives on.
        KeyboardComponent transient (processor);
        transient.setSize (width, height);
        transient.mouseDown (tyvtest::mouseAt (transient, { 5.0f, 170.0f }));
    }
    const std::vector<std::pair<int, int>> expected = { { 0x90, 36 }, { 0x80, 36 } };
    EXPECT_EQ (takeQueue(), expected);
}

TEST_F (KeyboardPlayTest, KeyHoldShowsItsBadge)
{
    const auto badgeRed = [] (const juce::Image& image) {
        // Counts the pixels near the badge's red in a 64 by 16 px area at the top left. A count
        // with a low threshold does not depend on the exact shape of the lettering.
        int count = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = 6; x < 70; ++x)
                count += tyvtest::colourNear (image.getPixelAt (x, y), juce::Colour (0xFFFF2211u), 40) ? 1 : 0;
        return count;
    };
    EXPECT_EQ (badgeRed (tyvtest::render (keyboard)), 0);
    tyvtest::setParameter (processor, "KEY_HOLD", 1.0f);
    ASSERT_TRUE (processor.isKeyHoldOn());
    const auto on = tyvtest::render (keyboard);
    tyvtest::saveArtefact (on, "keyboard-hold");
    EXPECT_GT (badgeRed (on), 20);
}
} // namespace
