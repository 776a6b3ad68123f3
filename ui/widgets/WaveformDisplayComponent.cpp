/*
 * Shows the selected oscillator waveform on a small screen with an arrow at either side, and lets
 * the user change it by arrow, wheel or menu. Arrows and wheel go through stepWaveform, which
 * wraps round at the ends, while menu results go through setWaveformIndex, which clamps. Both
 * store the index first and then report it through onChange, and neither does anything if the
 * index stays the same. The hover and pressed flags set by the mouse handlers serve only to colour
 * the arrows in paint.
 */
#include "ui/widgets/WaveformDisplayComponent.h"

#include "dsp/oscillators/WaveShapes.h"
#include "dsp/oscillators/WavetableBank.h"
#include "ui/widgets/AsyncMenu.h"
#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"
#include "ui/widgets/WaveGlyphs.h"

#include <cmath>

namespace TyvUI
{
namespace
{
    // One caption for each block of perGroup waveforms, indexed by group in buildWaveformMenu;
    // adding a further group of waveforms needs a further caption here.
    const char* const groupCaptions[] = { "1. ANALOG (Vintage Circuits)", "2. DIGITAL & FM (Metallic / Bells)",
                                          "3. SPECTRAL & HARMONIC (Organs / Overtones)",
                                          "4. VOWEL & FORMANT (Vocal Formants / Choir)" };
    constexpr int perGroup = 12;

    int wrapIndex (int index) noexcept
    {
        const int n = WaveformDisplayComponent::numWaveforms;
        // In C++ the remainder of a negative number is negative, so n is added before the second
        // one. With n = 10, an index of -1 gives -1, then 9, and 10 gives 0.
        return ((index % n) + n) % n;
    }

    // Samples the wavetable at 81 points over two cycles and joins them with straight lines.
    juce::Path tablePreview (int index, juce::Rectangle<float> box)
    {
        constexpr int points = 80;
        constexpr int size = WavetableBank::tableSize;
        // The richest level of the shape; the bank is built once per process,
        // by whichever thread asks first.
        const float* table = WavetableBank::table (WavetableBank::get(), index, 0);
        const float top = box.getY(), bottom = box.getBottom(), middle = box.getCentreY();

        juce::Path path;
        for (int j = 0; j <= points; ++j)
        {
            // For j = 50 this is 100 / 80 = 1.25, so t is 0.25 in the second cycle. At j = 40 and
            // 80 it returns to 0.
            const float t = std::fmod (2.0f * (float) j / (float) points, 1.0f); // two cycles
            const float q = t * (float) size;
            // The mask stands in for a remainder and works only while tableSize is a power of two.
            // It lets i1 wrap from the last sample to the first, so the interpolation closes the
            // cycle without reading past the table.
            const int i0 = (int) q & (size - 1);
            const int i1 = (i0 + 1) & (size - 1);
            const float v = table[i0] + (table[i1] - table[i0]) * (q - (float) i0);
            const juce::Point<float> p (box.getX() + (float) j / (float) points * box.getWidth(),
                                        juce::jlimit (top + 1.0f, juce::jmax (top + 1.0f, bottom - 1.0f),
                                                      middle - v * 0.44f * box.getHeight()));
            if (j == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        return path;
    }
} // namespace

WaveformDisplayComponent::WaveformDisplayComponent()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Select Oscillator Waveform - Click < > to browse, or click screen to choose");
}

WaveformDisplayComponent::~WaveformDisplayComponent()
{
    // The waveform menu uses this component's look-and-feel and reports a choice made for it, so
    // it should not stay open once the component is gone. The call closes all open JUCE popup
    // menus, not just this one.
    juce::PopupMenu::dismissAllActiveMenus();
}

// Changes the index and the picture without telling anyone; the callers decide whether onChange
// follows.
void WaveformDisplayComponent::store (int index)
{
    waveformIndex = index;
    repaint();
}

void WaveformDisplayComponent::setWaveformIndex (int index, juce::NotificationType notification)
{
    // Clamped before the comparison, so an index beyond the end counts as no change when the last
    // waveform is already selected.
    index = juce::jlimit (0, numWaveforms - 1, index);
    if (index == waveformIndex)
        return;
    store (index);
    // Every notification type except dontSendNotification calls onChange at once, the asynchronous
    // one included. The index is already stored, so a handler that reads it back sees the new
    // value.
    if (notification != juce::dontSendNotification && onChange)
        onChange (index);
}

void WaveformDisplayComponent::stepWaveform (int delta)
{
    // Stepping forward from the last waveform leads to the first, and back from the first to the
    // last.
    const int index = wrapIndex (waveformIndex + delta);
    if (index == waveformIndex)
        return;
    store (index);
    if (onChange)
        onChange (index);
}

juce::PopupMenu WaveformDisplayComponent::buildWaveformMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("TYVESSA WAVEFORMS (" + juce::String (numWaveforms) + ")");
    for (int group = 0; group < numWaveforms / perGroup; ++group)
    {
        juce::PopupMenu sub;
        sub.setLookAndFeel (&getLookAndFeel());
        // Item ids are the waveform index plus one, because JUCE returns 0 for a menu closed
        // without a choice. The second group, with group = 1, holds the numbers 13 to 24, which
        // are the indices 12 to 23.
        for (int number = group * perGroup + 1; number <= (group + 1) * perGroup; ++number)
            sub.addItem (number, juce::String (number) + ". " + waveShapeInfo (number - 1).name, true,
                         number - 1 == waveformIndex);
        menu.addSubMenu (groupCaptions[group], sub, true);
    }
    return menu;
}

void WaveformDisplayComponent::handleMenuResult (int result)
{
    // Undoes the plus one of the menu ids. A result of 0, from a dismissed menu, falls outside the
    // range and leaves the waveform alone.
    if (result >= 1 && result <= numWaveforms)
        setWaveformIndex (result - 1, juce::sendNotificationSync);
}

void WaveformDisplayComponent::showWaveformMenu()
{
    showMenuFor (*this, buildWaveformMenu());
}

juce::Path WaveformDisplayComponent::previewPath (int index, juce::Rectangle<float> box)
{
    index = juce::jlimit (0, numWaveforms - 1, index);
    // The first six waveforms have hand-drawn pictures; the others are drawn from their
    // wavetables. The clamp above keeps the table lookup within the known waveforms.
    switch (index)
    {
        case 0: return waveGlyphPath ("SAW", box);
        case 1: return waveGlyphPath ("PLS", box);
        case 2: return waveGlyphPath ("PWM", box);
        case 3: // a rougher noise than the switch glyph
            return Paint::polyline (box, { { 0, 0.5f }, { 0.1f, 0.15f }, { 0.22f, 0.9f }, { 0.35f, 0 }, { 0.48f, 0.65f },
                                           { 0.6f, 1 }, { 0.74f, 0.25f }, { 0.86f, 0.82f }, { 1, 0.5f } });
        case 4: return waveGlyphPath ("TRI", box);
        case 5: return sineGlyphPath (box);
        default: return tablePreview (index, box);
    }
}

void WaveformDisplayComponent::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat().reduced (0.5f);
    Paint::fillRoundedVertical (g, b, 4.0f, juce::Colour (0xFF1F232Cu), juce::Colour (0xFF12141Au));
    g.setColour (juce::Colour (0xFF2D3442u));
    g.drawRoundedRectangle (b, 4.0f, 1.0f);

    // The screen leaves 17.5 px at each side for the arrows: a component 120 wide gives it x 18 to
    // 102. The jmax calls avoid a negative size when the component is very small.
    const juce::Rectangle<float> s (b.getX() + 17.5f, b.getY() + 1.5f, juce::jmax (0.0f, b.getWidth() - 35.0f),
                                    juce::jmax (0.0f, b.getHeight() - 3.0f));
    Paint::fillRoundedVertical (g, s, 3.0f, juce::Colour (0xFF090B10u), juce::Colour (0xFF10131Au));
    g.setColour (juce::Colour (0xFF1C222Eu));
    g.drawRoundedRectangle (s, 3.0f, 1.0f);

    if (s.getWidth() > 6.0f)
    {
        const float zeroY = (float) (int) (s.getY() + 0.4f * s.getHeight());
        g.setColour (juce::Colour (0xFF1E2636u).withAlpha (0.6f));
        g.drawLine (s.getX() + 3.0f, zeroY, s.getRight() - 3.0f, zeroY, 1.0f);
    }

    // The picture takes the upper part of the screen and leaves the lower part to the name. On a
    // screen 40 high it gets 19.2 px, starting 3 px down, and the name the last 11. A screen no
    // more than 10 wide leaves no width, and the check below then skips the picture.
    const juce::Rectangle<float> p (s.getX() + 5.0f, s.getY() + 3.0f, s.getWidth() - 10.0f, 0.48f * s.getHeight());
    if (p.getWidth() > 0.0f && p.getHeight() > 0.0f)
    {
        const auto preview = previewPath (waveformIndex, p);
        g.setColour (juce::Colour (0xFFFF9933u).withAlpha (0.28f));
        Paint::strokeRounded (g, preview, 3.0f);
        g.setColour (juce::Colour (0xFFFFAA44u));
        Paint::strokeRounded (g, preview, 1.4f);
    }

    const float nameHeight = juce::jmin (s.getHeight(), 11.0f);
    g.setFont (defaultFont (8.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xFFD5DCE8u));
    g.drawText (waveShapeInfo (juce::jlimit (0, numWaveforms - 1, waveformIndex)).shortName,
                juce::Rectangle<float> (s.getX(), s.getBottom() - nameHeight, s.getWidth(), nameHeight),
                juce::Justification::centred, true);

    const auto arrowColour = [] (bool pressed, bool hover) {
        // Pressed is tested before hover, as the mouse is normally over the arrow while pressing
        // it.
        return juce::Colour (pressed ? 0xFFFF7700u : hover ? 0xFFFFAA44u : 0xFF7A879Du);
    };
    for (const bool left : { true, false })
    {
        const juce::Rectangle<float> zone (left ? b.getX() : b.getRight() - (float) arrowZone, b.getY(), (float) arrowZone, b.getHeight());
        // The sign of dx mirrors the chevron: the tip lies 1.75 px left of the centre for the left
        // arrow and 1.75 px right of it for the right one.
        const float cx = zone.getCentreX(), cy = zone.getCentreY(), dx = left ? 1.75f : -1.75f;
        juce::Path chevron;
        chevron.startNewSubPath (cx + dx, cy - 5.0f);
        chevron.lineTo (cx - dx, cy);
        chevron.lineTo (cx + dx, cy + 5.0f);
        g.setColour (left ? arrowColour (leftPressed, leftHover) : arrowColour (rightPressed, rightHover));
        Paint::strokeRounded (g, chevron, 1.6f);
    }
}

void WaveformDisplayComponent::mouseMove (const juce::MouseEvent& e)
{
    const bool left = e.x < arrowZone;
    const bool right = (float) e.x > (float) (getWidth() - arrowZone);
    // Repaints only when the mouse enters or leaves an arrow zone, not on each small movement.
    if (left != leftHover || right != rightHover)
    {
        leftHover = left;
        rightHover = right;
        repaint();
    }
}

void WaveformDisplayComponent::mouseExit (const juce::MouseEvent&)
{
    leftHover = rightHover = false;
    repaint();
}

void WaveformDisplayComponent::mouseDown (const juce::MouseEvent& e)
{
    // Tested before the position, so a right click opens the menu even on an arrow.
    if (e.mods.isRightButtonDown())
    {
        showWaveformMenu();
    }
    else if (e.x < arrowZone)
    {
        leftPressed = true;
        stepWaveform (-1);
        // stepWaveform repaints only if the index changes, so the pressed colour needs its own
        // repaint.
        repaint();
    }
    else if ((float) e.x > (float) (getWidth() - arrowZone))
    {
        rightPressed = true;
        stepWaveform (+1);
        repaint();
    }
    else
    {
        showWaveformMenu();
    }
}

void WaveformDisplayComponent::mouseUp (const juce::MouseEvent&)
{
    // Clears both flags wherever the button is released: JUCE sends the release to the component
    // that was pressed, even if the mouse has left it.
    leftPressed = rightPressed = false;
    repaint();
}

// Takes one step per wheel event, however large the movement; movements of up to 0.02 are ignored.
// The backward test comes first, so it wins if the two axes disagree.
void WaveformDisplayComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Wheel up goes to the previous waveform.
    if (wheel.deltaY > 0.02f || wheel.deltaX < -0.02f)
        stepWaveform (-1);
    else if (wheel.deltaY < -0.02f || wheel.deltaX > 0.02f)
        stepWaveform (+1);
}
} // namespace TyvUI
