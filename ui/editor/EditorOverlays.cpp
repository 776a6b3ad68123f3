/*
 * Paints short-lived messages from the state of the processor and the editor, and changes none of
 * that state. paintOverChildren chooses which helpers run, and each helper works out its own box
 * from the editor's bounds. The learn banner is independent of the other two, while a drag
 * highlight suppresses the status message for as long as it lasts.
 */
#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"

// What the editor draws over everything, in window pixels: the MIDI-learn
// banner, then either the drop overlay or the status banner.

namespace
{
void drawMidiLearnBanner (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& label)
{
    // The strip is cut to 32 pixels, or less in a lower window, and then inset. A 1300-pixel-wide
    // editor gets a banner 1060 wide and 26 high, starting at x 120.
    const auto banner = bounds.withHeight (juce::jmin (32.0f, bounds.getHeight())).reduced (120.0f, 3.0f);
    g.setColour (juce::Colour (0xFF121318u).withAlpha (0.92f));
    g.fillRoundedRectangle (banner, 6.0f);
    g.setColour (TyvUI::amber);
    g.drawRoundedRectangle (banner, 6.0f, 1.5f);
    g.setFont (TyvUI::defaultFont (12.0f, juce::Font::bold));
    g.drawText ("[MIDI LEARN ACTIVE] Move a hardware knob/fader to assign \"" + label + "\" (Right-click to cancel)", banner,
                juce::Justification::centred, false);
}

void drawDropOverlay (juce::Graphics& g, juce::Rectangle<float> bounds, const TyvUI::TridentLookAndFeel& lf)
{
    const auto panel = bounds.reduced (24.0f);
    g.setColour (juce::Colour (0xFF090A0Fu).withAlpha (0.94f));
    g.fillRoundedRectangle (panel, 14.0f);
    g.setColour (TyvUI::amber);
    g.drawRoundedRectangle (panel, 14.0f, 2.5f);

    auto inside = panel.reduced (20.0f);
    // removeFromTop also shrinks the rectangle it is called on, so from here "inside" is the lower
    // half. Bottom-aligned text above and top-aligned text below then meet at the middle of the
    // panel.
    const auto upper = inside.removeFromTop (inside.getHeight() / 2.0f);
    g.setFont (lf.getInterExtraBoldFont (24.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("DROP YOUR AUDIO SAMPLE HERE", upper, juce::Justification::centredBottom, false);
    g.setFont (lf.getInterFont (14.0f));
    g.setColour (TyvUI::amber);
    g.drawText ("F0 Pitch Analysis | Waveform Detection | VCF Filter & ADSR Envelope", inside, juce::Justification::centredTop, false);
}

void drawStatusBanner (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& message,
                       const TyvUI::TridentLookAndFeel& lf)
{
    const auto banner = bounds.withHeight (juce::jmin (36.0f, bounds.getHeight())).reduced (80.0f, 2.0f);
    g.setColour (juce::Colour (0xFF10131Au).withAlpha (0.96f));
    g.fillRoundedRectangle (banner, 8.0f);
    g.setColour (juce::Colour (0xFF10B981u));
    g.drawRoundedRectangle (banner, 8.0f, 1.5f);
    g.setFont (lf.getInterFont (13.0f));
    g.setColour (juce::Colour (0xFF34D399u));
    g.drawText (message, banner, juce::Justification::centred, false);
}
} // namespace

void TyvAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (processor.midiLearn.isLearnArmed())
    {
        const auto id = processor.midiLearn.getPendingParamId();
        auto* parameter = processor.parameters.getParameter (id);
        // Falls back to the raw ID when no parameter has it, so the banner still names something.
        drawMidiLearnBanner (g, bounds, parameter != nullptr ? parameter->getName (64) : id);
    }

    if (dropHighlight)
        drawDropOverlay (g, bounds, lookAndFeel);
    else if (statusTicks > 0 && statusMessage.isNotEmpty())
        drawStatusBanner (g, bounds, statusMessage, lookAndFeel);
}
