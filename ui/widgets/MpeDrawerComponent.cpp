/*
 * Hosts borrowed controls in a floating panel and animates a pressure lamp in its header.
 * Visibility drives the timer, each tick polls the level source, and a relevant reading is stored
 * in `level` and triggers a repaint, from which the lamp takes its colour. Layout uses fixed pixel
 * positions, so the caption table and resized() have to agree.
 */
#include "ui/widgets/MpeDrawerComponent.h"

#include "ui/widgets/InterFonts.h"

#include <cmath>

namespace TyvUI
{
namespace
{
constexpr int timerHz = 30;

// Captions of the switch and the five knobs, centred over each.
struct Caption
{
    const char* text;
    float centreX;
};
// The centres follow from the bounds in resized(): the switch is at 18 + 68 / 2 = 52, and knob i
// at 110 + 76 * i + 22, which gives 132 for the first and 436 for the last. The order must match
// the `knobs` array.
constexpr Caption captions[] = { { "MPE MODE", 52.0f }, { "VCF CUT", 132.0f }, { "VIBRATO", 208.0f },
                                 { "POLY-MOD", 284.0f }, { "STR BOW", 360.0f }, { "TIMBRE", 436.0f } };
} // namespace

MpeDrawerComponent::MpeDrawerComponent (std::function<float()> levelSource, juce::Button& mpe, juce::Slider& cutoff,
                                        juce::Slider& vibrato, juce::Slider& crossMod, juce::Slider& bowing,
                                        juce::Slider& timbre, FontFunction font)
    : getLevel (std::move (levelSource)), mpeSwitch (mpe), knobs { &cutoff, &vibrato, &crossMod, &bowing, &timbre },
      fontFn (std::move (font))
{
    setAlwaysOnTop (true);

    closeButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Hiding the drawer here also stops the timer, through visibilityChanged(). With a handler
    // set, hiding is left to that handler.
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
        else
            setVisible (false);
    };

    addAndMakeVisible (closeButton);
    // Adding a control here takes it out of its previous parent, but ownership stays where it was.
    addAndMakeVisible (mpeSwitch);
    for (auto* knob : knobs)
        addAndMakeVisible (*knob);

    // A new component starts hidden: showing it starts the timer.
    if (isVisible())
        startTimerHz (timerHz);
}

MpeDrawerComponent::~MpeDrawerComponent()
{
    // No tick may reach the level source or the lamp once the members start to go.
    stopTimer();
}

void MpeDrawerComponent::resized()
{
    closeButton.setBounds (getWidth() - 28, 6, 22, 22);
    mpeSwitch.setBounds (18, 72, 68, 28);
    for (int i = 0; i < (int) knobs.size(); ++i)
        knobs[(size_t) i]->setBounds (110 + 76 * i, 70, 44, 44);
}

void MpeDrawerComponent::visibilityChanged()
{
    if (isVisible())
        startTimerHz (timerHz);
    else
        stopTimer();
}

// A level resting at zero costs nothing; any pressure repaints every tick so
// that the glow breathes with it.
void MpeDrawerComponent::timerCallback()
{
    // The callback is public and can be called directly, so it checks visibility even though
    // hiding stops the timer.
    if (! isVisible())
        return;
    const float v = getLevel ? getLevel() : 0.0f;
    // The first test catches movement, the second a held pressure: a steady 0.5 repaints on every
    // tick, while a steady 0 does not. A fall from 0.5 to 0 passes the first test once, which puts
    // the lamp out. A remainder of up to 0.01 may stay in `level`, but the lamp counts anything up
    // to 0.02 as unlit.
    if (std::abs (v - level) > 0.01f || (v > 0.01f && level > 0.01f))
    {
        level = v;
        repaint();
    }
}

juce::Font MpeDrawerComponent::fontFrom (const FontFunction& fn, float height) const
{
    return fn ? fn (height) : defaultFont (height, juce::Font::bold);
}

void MpeDrawerComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The one-pixel inset leaves room for the outline; the shadow is the same shape moved down by
    // three pixels.
    const juce::Rectangle<float> p (1.0f, 1.0f, w - 2.0f, h - 2.0f);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (p.translated (0.0f, 3.0f), 8.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF22252Du), 0.0f, p.getY(), juce::Colour (0xFF121418u), 0.0f, p.getBottom(), false));
    g.fillRoundedRectangle (p, 8.0f);
    g.setColour (juce::Colour (0xFFF59E0Bu).withAlpha (0.4f));
    g.drawRoundedRectangle (p, 8.0f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.drawLine (8.0f, 1.5f, w - 8.0f, 1.5f, 1.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF181A20u), 0.0f, 0.0f, juce::Colour (0xFF111317u), 0.0f, 36.0f, false));
    g.fillRoundedRectangle ({ 1.0f, 1.0f, w - 2.0f, 34.0f }, 8.0f);
    g.setColour (juce::Colour (0xFF0D0E12u));
    g.drawHorizontalLine (35, 2.0f, w - 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawHorizontalLine (36, 2.0f, w - 2.0f);

    g.setFont (fontFrom (titleFont, 12.0f));
    g.setColour (juce::Colour (0xFFFBBF24u));
    g.drawText ("EXPRESSION", juce::Rectangle<float> (14.0f, 0.0f, 90.0f, 36.0f), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFFDCE0EAu));
    g.drawText ("POLY-AFTERTOUCH / MPE CONTROLS", juce::Rectangle<float> (108.0f, 0.0f, 260.0f, 36.0f), juce::Justification::centredLeft, true);

    // The lamp's centre is measured from the right edge, so it keeps its distance to the close
    // button at any width.
    paintPressureLamp (g, w - 110.0f);

    g.setFont (fontFrom (labelFont, 11.0f));
    for (const auto& caption : captions)
    {
        // A box is 70 pixels wide against a knob spacing of 76, so neighbouring captions cannot
        // overlap. It ends at y = 69, just above the knobs at 70. Long text is squeezed to 80
        // percent of its width at most.
        const juce::Rectangle<int> box (juce::roundToInt (caption.centreX - 35.0f), 54, 70, 15);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawFittedText (caption.text, box.translated (0, 1), juce::Justification::centred, 1, 0.8f);
        g.setColour (juce::Colours::white);
        g.drawFittedText (caption.text, box, juce::Justification::centred, 1, 0.8f);
    }
}

void MpeDrawerComponent::paintPressureLamp (juce::Graphics& g, float x0)
{
    g.setFont (fontFrom (labelFont, 10.0f));
    g.setColour (juce::Colour (0xFF94A3B8u));
    g.drawText ("PRESSURE", juce::Rectangle<float> (x0 - 68.0f, 0.0f, 60.0f, 36.0f), juce::Justification::centredRight, false);

    // Bezel, lamp and halo share the centre (x0, 18), the middle of the 36-pixel header. Changing
    // one offset means changing its size to match.
    const juce::Rectangle<float> bezel (x0 - 8.0f, 10.0f, 16.0f, 16.0f);
    g.setColour (juce::Colour (0xFF2D313Au));
    g.fillEllipse (bezel);
    g.setColour (juce::Colour (0xFF121418u));
    g.drawEllipse (bezel, 1.0f);

    const juce::Rectangle<float> lamp (x0 - 6.5f, 11.5f, 13.0f, 13.0f);
    if (level <= 0.02f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF45341Au), x0 - 1.0f, 17.0f, juce::Colour (0xFF1A140Au), x0 + 6.5f, 24.5f, true));
        g.fillEllipse (lamp);
        return;
    }

    // The clamp keeps readings above 1 from pushing the colour mix and halo alpha out of range. A
    // level of 0.5 gives a colour halfway between orange and yellow and a halo alpha of 0.175.
    const float amount = juce::jlimit (0.0f, 1.0f, level);
    const auto c = juce::Colour (0xFFFF8A00u).interpolatedWith (juce::Colour (0xFFFFEA55u), amount);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.95f), x0 - 2.0f, 16.0f, c, x0 + 6.5f, 24.5f, true));
    g.fillEllipse (lamp);
    g.setColour (c.withAlpha (0.35f * amount));
    g.fillEllipse (x0 - 11.5f, 6.5f, 23.0f, 23.0f);
}
} // namespace TyvUI
