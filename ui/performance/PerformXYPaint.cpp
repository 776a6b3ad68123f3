#include "ui/performance/PerformXYComponent.h"

#include "ui/performance/PageText.h"

namespace TyvUI
{
namespace
{
void dashedLine (juce::Graphics& g, juce::Line<float> line)
{
    const float dashes[] = { 3.0f, 3.0f };
    g.drawDashedLine (line, dashes, 2, 0.8f);
}
} // namespace

void PerformXYComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff0d0f14u), bounds.getY(), juce::Colour (0xff141720u), bounds.getBottom()));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colour (0xff2a303du));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    g.setColour (juce::Colour (0xff090b0fu).withAlpha (0.65f));
    g.fillRect (bounds.withHeight (46.0f));
    g.setColour (juce::Colour (0xff222834u));
    g.drawLine (0.0f, 46.0f, bounds.getWidth(), 46.0f, 1.0f);

    PageText::draw (g, "PERFORMANCE XY MATRIX", { 20.0f, 6.0f, 220.0f, 20.0f }, 13.0f, juce::Font::bold, juce::Colour (0xfffbbf24u),
          juce::Justification::centredLeft);
    PageText::draw (g, "Four multi-assignable XY pads with a real-time hardware feel: drag, spring back, or let them follow",
          { 20.0f, 24.0f, 420.0f, 16.0f }, 9.5f, juce::Font::plain, juce::Colour (0xff64748bu), juce::Justification::centredLeft);

    for (const auto& pad : pads)
        paintPad (g, pad);
}

void PerformXYComponent::paintPad (juce::Graphics& g, const PerformPad& pad)
{
    const auto& card = pad.cardBounds;
    if (card.getWidth() <= 0.0f || card.getHeight() <= 0.0f)
        return;

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (card.translated (0.0f, 2.0f), 8.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff161a22u), card.getY(), juce::Colour (0xff0f1218u), card.getBottom()));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (juce::Colour (0xff262e3du));
    g.drawRoundedRectangle (card, 8.0f, 1.2f);

    const juce::Rectangle<float> badge (card.getX() + 10.0f, card.getY() + 7.0f, 54.0f, 18.0f);
    const juce::Colour accent (0xfff59e0bu);
    g.setColour (accent.withAlpha (0.2f));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (accent.withAlpha (0.7f));
    g.drawRoundedRectangle (badge, 3.0f, 1.0f);
    PageText::draw (g, pad.name, badge, 10.0f, juce::Font::bold, juce::Colour (0xfffde68au), juce::Justification::centred);

    const auto& area = pad.padBounds;
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (area, 10.0f);
    const auto inner = area.reduced (juce::jmin (1.0f, area.getWidth() / 2.0f), juce::jmin (1.0f, area.getHeight() / 2.0f));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff07080cu), inner.getY(), juce::Colour (0xff0e1118u), inner.getBottom()));
    g.fillRoundedRectangle (inner, 10.0f);
    g.setColour (juce::Colour (0xff222a38u));
    g.drawRoundedRectangle (area, 10.0f, 1.2f);

    const float left = area.getX(), top = area.getY(), right = area.getRight(), bottom = area.getBottom();
    const auto centre = area.getCentre();
    g.setColour (juce::Colour (0xff181f2au));
    for (float f : { 0.25f, 0.75f })
    {
        const float x = left + f * area.getWidth(), y = top + f * area.getHeight();
        dashedLine (g, { x, top + 4.0f, x, bottom - 4.0f });
        dashedLine (g, { left + 4.0f, y, right - 4.0f, y });
    }
    g.setColour (juce::Colour (0xff3b4556u));
    g.drawLine (centre.x, top + 4.0f, centre.x, bottom - 4.0f, 1.3f);
    g.drawLine (left + 4.0f, centre.y, right - 4.0f, centre.y, 1.3f);

    const auto axis = juce::Colour (0xff64748bu).withAlpha (0.6f);
    PageText::draw (g, "+Y", { centre.x - 14.0f, top + 4.0f, 28.0f, 12.0f }, 8.5f, juce::Font::bold, axis, juce::Justification::centred);
    PageText::draw (g, "-Y", { centre.x - 14.0f, bottom - 16.0f, 28.0f, 12.0f }, 8.5f, juce::Font::bold, axis, juce::Justification::centred);
    PageText::draw (g, "-X", { left + 4.0f, centre.y - 12.0f, 18.0f, 24.0f }, 8.5f, juce::Font::bold, axis, juce::Justification::centredLeft);
    PageText::draw (g, "+X", { right - 22.0f, centre.y - 12.0f, 18.0f, 24.0f }, 8.5f, juce::Font::bold, axis, juce::Justification::centredRight);

    // The puck and its halo stay inside the pad: at an edge they are cut by
    // it rather than spreading over the readout and the card below.
    {
        juce::Graphics::ScopedSaveState keepPuckInPad (g);
        juce::Path padShape;
        padShape.addRoundedRectangle (area, 10.0f);
        g.reduceClipRegion (padShape);

        const float cx = left + pad.puckX * area.getWidth(), cy = bottom - pad.puckY * area.getHeight();
        const float r = pad.dragging ? 12.5f : 10.5f;
        const auto disc = [cx, cy] (float radius) {
            return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre ({ cx, cy });
        };
        g.setColour (accent.withAlpha (pad.dragging ? 0.35f : 0.2f));
        g.fillEllipse (disc (r + 7.0f));
        g.setColour (juce::Colour (0xfffbbf24u).withAlpha (0.55f));
        g.fillEllipse (disc (r + 2.5f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffef08au), cx - 0.4f * r, cy - 0.4f * r,
                                                 juce::Colour (0xffb45309u), cx + 0.6f * r, cy + 0.6f * r, false));
        g.fillEllipse (disc (r));
        g.setColour (juce::Colour (0xff451a03u));
        g.drawEllipse (disc (r), 1.0f);
        g.setColour (juce::Colour (0xfffde047u));
        g.fillEllipse (disc (0.55f * r));
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.fillEllipse (cx - 0.275f * r, cy - 0.33f * r, 0.385f * r, 0.275f * r);
    }

    const float c = card.getWidth();
    const juce::Rectangle<float> bar (card.getX() + 10.0f, bottom + 6.0f, c - 20.0f, 22.0f);
    g.setColour (juce::Colour (0xff090b0fu).withAlpha (0.8f));
    g.fillRoundedRectangle (bar, 4.0f);
    g.setColour (juce::Colour (0xff222a38u));
    g.drawRoundedRectangle (bar, 4.0f, 0.8f);
    const float half = (c - 20.0f) / 2.0f;
    PageText::draw (g, "X: " + getValueText (pad.xParamId, pad.puckX), { bar.getX() + 4.0f, bar.getY(), half - 4.0f, 22.0f }, 9.5f,
          juce::Font::bold, juce::Colour (0xff38bdf8u), juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xff334155u));
    g.drawLine (bar.getX() + half, bar.getY() + 3.0f, bar.getX() + half, bar.getY() + 19.0f, 1.0f);
    PageText::draw (g, "Y: " + getValueText (pad.yParamId, pad.puckY), { bar.getX() + half + 4.0f, bar.getY(), half - 8.0f, 22.0f }, 9.5f,
          juce::Font::bold, juce::Colour (0xfffbbf24u), juce::Justification::centredLeft);
}
} // namespace TyvUI
