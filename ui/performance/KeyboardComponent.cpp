/*
 * Turns mouse presses into notes on the processor and draws the keys lit from the processor's own
 * note state, so a clicked key and one held elsewhere look the same. Mouse handlers map a point to
 * a note through noteAt and hand it to playMouseNote or releaseMouseNote, which keep mouseNote as
 * the one note the mouse owes a note-off. A timer compares the processor's notes with shownDown
 * and asks for a repaint when they differ. Drawing and hit testing share keyBounds, so a key is
 * hit where it is seen.
 */
#include "ui/performance/KeyboardComponent.h"

#include "engine/TyvAudioProcessor.h"

namespace TyvUI
{
namespace
{
// Scales a black key's width and height against a white key; noteAt uses the same share as the
// depth of its black-key zone.
constexpr float blackKeyShare = 0.62f;

// White keys counted from the lowest C up to (not including) the note.
int whiteKeysBelow (int note) noexcept
{
    int count = 0;
    for (int n = KeyboardComponent::lowestNote; n < note; ++n)
        count += KeyboardComponent::isBlackKey (n) ? 0 : 1;
    return count;
}
} // namespace

KeyboardComponent::KeyboardComponent (TyvAudioProcessor& p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // JUCE components start hidden, so polling normally begins in visibilityChanged.
    if (isVisible())
        startTimerHz (30);
}

KeyboardComponent::~KeyboardComponent()
{
    // The release below still calls the processor, so the processor must outlive this component.
    stopTimer();
    // A press that outlives the keyboard must not leave its note hanging.
    releaseMouseNote();
}

bool KeyboardComponent::isBlackKey (int note) noexcept
{
    // The remainder of a negative number is negative in C++; adding 12 and reducing again maps -1
    // to 11.
    switch (((note % 12) + 12) % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

juce::Rectangle<float> KeyboardComponent::keyBounds (int note, juce::Rectangle<float> area) noexcept
{
    const float whiteWidth = area.getWidth() / (float) numWhiteKeys;
    // The left edge of a white key, but the centre line of a black one. In an area 720 wide a
    // white key is 20 wide, so note 61 is centred on 300 and spans 293.8 to 306.2.
    const float boundary = area.getX() + whiteWidth * (float) whiteKeysBelow (note);
    if (! isBlackKey (note))
        return { boundary, area.getY(), whiteWidth, area.getHeight() };

    const float width = whiteWidth * blackKeyShare;
    return { boundary - width * 0.5f, area.getY(), width, area.getHeight() * blackKeyShare };
}

int KeyboardComponent::noteAt (juce::Point<float> position, juce::Rectangle<float> area) noexcept
{
    if (! area.contains (position))
        return -1;

    // Black keys overlap their white neighbours, so they must be tried first; below their depth
    // the search is skipped.
    if (position.y < area.getY() + area.getHeight() * blackKeyShare)
        for (int note = lowestNote; note <= highestNote; ++note)
            if (isBlackKey (note) && keyBounds (note, area).contains (position))
                return note;

    for (int note = lowestNote; note <= highestNote; ++note)
        if (! isBlackKey (note) && keyBounds (note, area).contains (position))
            return note;
    // Reached if float rounding leaves a point at the edge inside no key.
    return -1;
}

int KeyboardComponent::noteAtPosition (juce::Point<float> position) const noexcept
{
    return noteAt (position, getLocalBounds().toFloat());
}

void KeyboardComponent::playMouseNote (int note)
{
    // The old note ends before the new one starts, and a negative note only ends the old one.
    if (mouseNote >= 0)
        processor.keyboardNoteOff (mouseNote);
    mouseNote = note;
    if (note >= 0)
        processor.keyboardNoteOn (note, mouseVelocity);
}

void KeyboardComponent::releaseMouseNote()
{
    // With nothing held this does nothing, so mouse-up, hiding and destruction may each call it
    // without sending a second note-off.
    if (mouseNote < 0)
        return;
    processor.keyboardNoteOff (mouseNote);
    mouseNote = -1;
}

void KeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    const int note = noteAtPosition (e.position);
    if (note >= 0)
        playMouseNote (note);
    repaint();
}

void KeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Off the keys the last note keeps sounding until the button is released.
    const int note = noteAtPosition (e.position);
    // Staying on the same key must not retrigger it at each mouse movement.
    if (note < 0 || note == mouseNote)
        return;
    playMouseNote (note);
    repaint();
}

void KeyboardComponent::mouseUp (const juce::MouseEvent&)
{
    releaseMouseNote();
    repaint();
}

void KeyboardComponent::visibilityChanged()
{
    if (isVisible())
    {
        startTimerHz (30);
        return;
    }
    stopTimer();
    // Hidden in the middle of a press, it would never see the release.
    releaseMouseNote();
}

void KeyboardComponent::pollHeldNotes()
{
    bool changed = false;
    for (int i = 0; i < numKeys; ++i)
    {
        const bool down = processor.isNoteDown (lowestNote + i);
        // shownDown only decides whether to repaint; paint asks the processor afresh. A chord that
        // changes several entries still causes one repaint.
        if (down != shownDown[(size_t) i])
        {
            shownDown[(size_t) i] = down;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

void KeyboardComponent::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.fillAll (juce::Colour (0xFF111216u));
    const auto outline = juce::Colour (0xFF252932u);

    // White keys go first because the black ones, drawn in the second pass, lie over their edges.
    for (int note = lowestNote; note <= highestNote; ++note)
    {
        if (isBlackKey (note))
            continue;
        const auto key = keyBounds (note, area);
        const bool lit = processor.isNoteDown (note);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (lit ? 0xFFFFA64Du : 0xFFF8F6F0u), key.getY(),
                                                           juce::Colour (lit ? 0xFFFF851Au : 0xFFE2DED2u), key.getBottom()));
        // Half a pixel is left free at each side, which keeps neighbouring keys apart.
        g.fillRect (key.getX() + 0.5f, key.getY(), key.getWidth() - 1.0f, key.getHeight());

        if (note == 60)
        {
            const juce::Rectangle<float> label (key.getX() + 2.0f, key.getBottom() - 14.0f, key.getWidth() - 4.0f, 10.0f);
            g.setColour (juce::Colour (0xFF16181Du).withAlpha (0.92f));
            g.fillRoundedRectangle (label, 2.0f);
            g.setColour (outline);
            g.drawRoundedRectangle (label, 2.0f, 0.7f);
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (8.0f, juce::Font::bold));
            g.drawText ("SPLIT", juce::Rectangle<float> (key.getX(), key.getBottom() - 14.0f, key.getWidth(), 10.0f),
                        juce::Justification::centred, false);
        }

        g.setColour (outline);
        g.drawRect (key, 0.5f);
    }

    for (int note = lowestNote; note <= highestNote; ++note)
    {
        if (! isBlackKey (note))
            continue;
        const auto key = keyBounds (note, area);
        const bool lit = processor.isNoteDown (note);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // The offset shadow has to precede the key body, which then covers all but its right and
        // lower rim.
        g.fillRect (key.translated (1.5f, 2.0f));
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (lit ? 0xFFFF6600u : 0xFF16181Du), key.getY(),
                                                           juce::Colour (lit ? 0xFFCC4400u : 0xFF111216u), key.getBottom()));
        g.fillRoundedRectangle (key, 1.5f);
        g.setColour (lit ? juce::Colours::white.withAlpha (0.5f) : outline);
        g.drawRoundedRectangle (key.reduced (0.5f), 1.5f, 0.8f);
    }

    // Drawn last so that the badge stays on top of the keys.
    if (processor.isKeyHoldOn())
    {
        const juce::Rectangle<float> badge (area.getX() + 6.0f, area.getY() + 4.0f, 64.0f, 16.0f);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (juce::Colour (0xFFFF2211u));
        g.drawRoundedRectangle (badge, 3.0f, 1.0f);
        g.setFont (juce::Font (8.5f, juce::Font::bold));
        g.drawText ("HOLD ON", badge, juce::Justification::centred, false);
    }
}
} // namespace TyvUI
