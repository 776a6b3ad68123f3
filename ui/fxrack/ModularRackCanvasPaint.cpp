/*
 * Paints the rack behind its child widgets: background and rails first, then each slot in display
 * order as shadow, drag glow, faceplate, dimming, screws and drop marker. It only reads state kept
 * by the canvas, namely the cached types, the power switches and the drag positions. Slot bounds
 * come from the same getSlotBounds that the layout uses, so faces and controls line up.
 */
#include "ui/fxrack/ModularRackCanvas.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"
#include "ui/fxrack/ModuleDescriptors.h"

namespace TyvUI
{
namespace
{
constexpr float railHeight = 14.0f;
// Has to match the plateau row's place in the descriptor table.
constexpr int plateauType = 8;
const juce::Colour dragGreen (0xFF00E676u);

void paintRail (juce::Graphics& g, float y, float width)
{
    const juce::Rectangle<float> rail (0.0f, y, width, railHeight);
    g.setGradientFill (Paint::vertical (juce::Colour (0xFF2B2F38u), juce::Colour (0xFF17191Eu), rail));
    g.fillRect (rail);

    g.setColour (juce::Colour (0xFF3F4552u));
    g.fillRect (rail.withHeight (1.0f));
    g.fillRect (rail.withTrimmedTop (railHeight - 1.0f));

    g.setColour (juce::Colour (0xFF0A0B0Du));
    // Holes sit 18 apart with the first centred at 8. A width of 1000 gives 55 holes, the last
    // centred at 980.
    const int holes = (int) std::floor (width / 18.0f);
    for (int i = 0; i < holes; ++i)
        g.fillEllipse (8.0f + 18.0f * (float) i - 2.0f, y + railHeight / 2.0f - 2.0f, 4.0f, 4.0f);
}
} // namespace

void ModularRackCanvas::paintRails (juce::Graphics& g) const
{
    const float w = (float) getWidth();
    paintRail (g, 0.0f, w);
    paintRail (g, (float) getHeight() - railHeight, w);
}

void ModularRackCanvas::paintScrews (juce::Graphics& g, juce::Rectangle<float> r, int type) const
{
    const bool gold = type == plateauType;
    const float xs[] = { r.getX() + 9.0f, r.getRight() - 9.0f };
    const float ys[] = { r.getY() + 7.0f, r.getBottom() - 7.0f };
    for (float cx : xs)
        for (float cy : ys)
        {
            g.setColour (juce::Colour (0xFF0F1115u));
            g.fillRoundedRectangle (cx - 5.0f, cy - 3.0f, 10.0f, 6.0f, 2.5f);
            Paint::fillDisc (g, { cx, cy }, 7.0f, juce::Colour (gold ? 0xFFD4AF37u : 0xFF737A88u));
            g.setColour (juce::Colour (gold ? 0xFF5C4813u : 0xFF22252Au));
            g.drawLine (cx - 2.5f, cy, cx + 2.5f, cy, 1.2f);
        }
}

void ModularRackCanvas::paintPlainFace (juce::Graphics& g, int type, juce::Rectangle<float> bounds) const
{
    // moduleDescriptorFor would turn a bad type into the empty module, so this check is what makes
    // such a type paint nothing.
    if (type < 0 || type >= numModuleTypes)
        return;
    const auto& d = moduleDescriptorFor (type);
    Paint::fillRoundedVertical (g, bounds, 4.0f, juce::Colour (0xFF2A2E37u), juce::Colour (0xFF16181Du));
    g.setColour (juce::Colour (0xFF3F4552u));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);
    if (type == emptyModuleType)
        return;

    g.setColour (juce::Colours::white);
    g.setFont (defaultFont (11.5f, juce::Font::bold));
    // The title ends 86 from the right edge, just short of the power switch, which layoutSlot
    // starts at 82. Longer text is cut with an ellipsis.
    g.drawText (d.title, juce::Rectangle<float> (bounds.getX() + 14.0f, bounds.getY() + 14.0f, bounds.getWidth() - 100.0f, 16.0f),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFF9EA5B2u));
    g.setFont (defaultFont (7.5f, juce::Font::bold));
    g.drawText (d.subtitle, juce::Rectangle<float> (bounds.getX() + 14.0f, bounds.getY() + 29.0f, bounds.getWidth() - 28.0f, 12.0f),
                juce::Justification::centredLeft, true);
}

void ModularRackCanvas::paintModuleFace (juce::Graphics& g, int slot, int type, juce::Rectangle<float> bounds, bool slotOn)
{
    if (faceplatePainter)
        faceplatePainter (g, slot, type, bounds, slotOn);
    else
        paintPlainFace (g, type, bounds);
}

void ModularRackCanvas::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF0D0F12u));
    paintRails (g);

    const auto order = currentOrder();
    const int h = getHeight();
    for (int p = 0; p < numSlots; ++p)
    {
        const int n = order[(size_t) p];
        const int t = slotTypes[(size_t) n];
        const auto r = getSlotBounds (p, getWidth(), h);
        // The switch's toggle state stands in for the ON parameter, which its attachment keeps in
        // step.
        const bool on = powerSwitches[(size_t) n].getToggleState();

        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 4.0f);

        if (dragging && p == dragSource)
        {
            // The glow is painted before the face and reaches 2 pixels beyond it, so it shows as a
            // rim even around an opaque face.
            g.setColour (dragGreen.withAlpha (0.2f));
            g.fillRoundedRectangle (r.expanded (2.0f), 4.0f);
        }

        paintModuleFace (g, n, t, r, on);

        // Dimming lies over the face but under the screws, which keep their brightness. An empty
        // slot is not dimmed although it is switched off.
        if (t != emptyModuleType && ! on)
        {
            g.setColour (juce::Colours::black.withAlpha (0.24f));
            g.fillRoundedRectangle (r, 4.0f);
        }

        paintScrews (g, r, t);

        // The marker is 4 wide, straddles the target's left edge and runs between the two 14-high
        // rails. It stays away while the drag is over its own source.
        if (dragging && p == dropTarget && dropTarget != dragSource)
        {
            g.setColour (dragGreen);
            g.fillRect (r.getX() - 2.0f, 14.0f, 4.0f, (float) h - 28.0f);
        }
    }
}
} // namespace TyvUI
