/*
 * Divides a bar's width into zones and turns presses and wheel turns on it into calls to callbacks
 * its owner sets. Hovering and pressing both go through zoneAt, and paint draws at fixed offsets
 * that match its limits, so a limit changed in one place must be changed in the other. The hovered
 * zone is kept between events and picks the highlight colours. The shown name is only read here,
 * while the favourite flag is flipped here.
 */
#include "ui/widgets/CapsulePresetBar.h"

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"
#include "ui/widgets/PresetBarGlyphs.h"
#include "ui/widgets/TridentLookAndFeel.h"

namespace TyvUI
{
namespace
{
    // Calling an empty std::function throws, so a callback the owner left unset is skipped.
    void run (const std::function<void()>& callback)
    {
        if (callback)
            callback();
    }
} // namespace

CapsulePresetBar::CapsulePresetBar() = default;

CapsulePresetBar::~CapsulePresetBar()
{
    // This closes every open JUCE popup menu, not just one opened from this bar.
    juce::PopupMenu::dismissAllActiveMenus();
}

CapsulePresetBar::Zone CapsulePresetBar::zoneAt (float x, int width) noexcept
{
    // In this order, so that on a bar narrower than 106 px the heart wins
    // over the arrows.
    if (x < 32.0f)
        return library;
    if (x < 62.0f)
        return heart;
    // The arrows are measured from the right edge: on a 200 px bar the name runs from 62 to 156,
    // previous to 178 and next from there on.
    if (x >= (float) width - 22.0f)
        return next;
    if (x >= (float) width - 44.0f)
        return previous;
    return nameZone;
}

juce::String CapsulePresetBar::tooltipFor (Zone zone, bool favourite)
{
    switch (zone)
    {
        case library:
        case nameZone: return "Select Preset (Click to open menu or use mouse wheel)";
        case heart: return favourite ? "Favorite active" : "Mark as favorite";
        case previous: return "Previous Preset";
        case next: return "Next Preset";
        case none: break;
    }
    return {};
}

void CapsulePresetBar::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = zoneAt (e.position.x, getWidth());
    // Moves within one zone end here, so they cost no repaint.
    if (zone == hoverZone)
        return;
    hoverZone = zone;
    setTooltip (tooltipFor (zone, isFavourite));
    repaint();
}

void CapsulePresetBar::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone == none)
        return;
    hoverZone = none;
    repaint();
}

void CapsulePresetBar::mouseDown (const juce::MouseEvent& e)
{
    switch (zoneAt (e.position.x, getWidth()))
    {
        case library:
        case nameZone: run (onMenu); break;
        case heart:
            // Flipped before the callback runs, so that the owner's handler reads the new state.
            isFavourite = ! isFavourite;
            run (onFavourite);
            repaint();
            break;
        case previous: run (onPrevious); break;
        case next: run (onNext); break;
        case none: break;
    }
}

void CapsulePresetBar::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // One event gives at most one step, however large its delta. Movements up to 0.01 are ignored,
    // and when the axes disagree the previous item wins because it is tested first.
    if (wheel.deltaY > 0.01f || wheel.deltaX < -0.01f)
        run (onPrevious);
    else if (wheel.deltaY < -0.01f || wheel.deltaX > 0.01f)
        run (onNext);
}

void CapsulePresetBar::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), m = h / 2.0f;
    const auto bounds = getLocalBounds().toFloat();
    const auto ink = [this] (Zone zone) { return hoverZone == zone ? amber : juce::Colours::white; };

    Paint::fillRoundedVertical (g, bounds, 5.0f, juce::Colour (0xFF16181Du), juce::Colour (0xFF111216u));
    g.setColour (juce::Colour (hoverZone != none ? 0xFF3A404Eu : 0xFF252932u));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colour (0xFF303642u).withAlpha (0.4f));
    g.drawRoundedRectangle (bounds.reduced (1.2f), 4.5f, 0.7f);

    BarGlyphs::strokeLibraryIcon (g, m, ink (library));

    g.setColour (juce::Colour (0xFF262A34u));
    g.drawLine (32.0f, 4.0f, 32.0f, h - 4.0f, 1.0f);

    BarGlyphs::drawHeart (g, m, isFavourite, ink (heart));

    g.setFont (defaultFont (13.0f, juce::Font::bold));
    g.setColour (ink (nameZone));
    // The 106 px are the 62 left of the name plus the 44 of the arrows; the floor of 20 keeps the
    // rectangle's width positive on a narrow bar.
    g.drawText (name, juce::Rectangle<float> (62.0f, 0.0f, juce::jmax (w - 106.0f, 20.0f), h), juce::Justification::centred, true);

    g.setColour (ink (previous));
    g.fillPath (BarGlyphs::previousArrow (w, m));
    g.setColour (ink (next));
    g.fillPath (BarGlyphs::nextArrow (w, m));
}
} // namespace TyvUI
