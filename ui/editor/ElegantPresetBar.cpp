/*
 * Draws the preset bar and turns mouse input on it into program changes. zoneAt divides the bar by
 * x alone, and hovering, clicking and painting share its zones. Arrows, wheel and menu choices
 * change the program through the processor and then go through changed(), which refreshes the
 * shown copy and tells the listener. The shown fields are that copy: updateDisplay compares them
 * with the processor's state, so it can be called often and repaints only on a difference.
 */
#include "ui/editor/ElegantPresetBar.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/widgets/AsyncMenu.h"
#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"
#include "ui/widgets/PresetBarGlyphs.h"
#include "ui/widgets/TridentLookAndFeel.h"
#include "ui/editor/PresetMenu.h"

namespace TyvUI
{
ElegantPresetBar::ElegantPresetBar (TyvAudioProcessor& p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ElegantPresetBar::~ElegantPresetBar()
{
    // A menu opened from the bar must not outlive it. The call closes every active popup menu, not
    // just this one's.
    juce::PopupMenu::dismissAllActiveMenus();
}

bool ElegantPresetBar::updateDisplay()
{
    const int index = processor.getCurrentProgram();
    // This name stays when the current program is not a valid index in the library, and the heart
    // is then shown empty.
    juce::String name ("Preset");
    bool favourite = false;
    {
        // The view of the library is held only inside this block; the name and mark are copied out
        // before it is let go.
        const auto list = processor.presetLibrary.view();
        if (list->isValidIndex (index))
        {
            const auto& preset = list->presets[(size_t) index];
            name = juce::String::fromUTF8 (preset.name.c_str(), (int) preset.name.size());
            favourite = preset.favorite;
        }
    }
    const bool browsing = processor.browsingFavorites.load();

    if (index == shownIndex && name == shownName && favourite == shownFavorite && browsing == shownBrowsingFavorites)
        return false;

    shownIndex = index;
    shownName = name;
    shownFavorite = favourite;
    shownBrowsingFavorites = browsing;
    repaint();
    return true;
}

ElegantPresetBar::Zone ElegantPresetBar::zoneAt (float x, int width) noexcept
{
    // In this order, so that on a very narrow bar the browse button and the
    // heart keep their places over the arrows.
    if (x < 32.0f)
        return browse;
    if (x < 58.0f)
        return heart;
    if (x >= (float) width - 20.0f)
        return next;
    if (x >= (float) width - 38.0f)
        return previous;
    return nameZone;
}

juce::String ElegantPresetBar::tooltipFor (Zone zone, bool favourite, bool browsing)
{
    switch (zone)
    {
        case browse: return "Browse All Presets & Banks (Search, Tags, Favorites)";
        case heart:
            if (! favourite)
                return "Add to Favorites";
            return browsing ? "Favorite Preset (Right-click to toggle Favorites bank navigation)" : "Remove from Favorites";
        case nameZone:
            return browsing ? "Playing Favorites Bank (Click for categorized menu or use scroll wheel)"
                            : "Select Preset (Click for categorized menu or use scroll wheel)";
        case previous: return browsing ? "Previous Favorite Preset" : "Previous Preset";
        case next: return browsing ? "Next Favorite Preset" : "Next Preset";
        case none: break;
    }
    return {};
}

//==============================================================================
void ElegantPresetBar::changed()
{
    // The refresh comes before the callback, so a listener that asks for the shown index or name
    // gets the new preset. The callback runs even when the refresh found no difference.
    updateDisplay();
    if (onPresetChanged)
        onPresetChanged();
}

void ElegantPresetBar::stepProgram (bool forward)
{
    if (forward)
        processor.nextProgram();
    else
        processor.previousProgram();
    changed();
}

void ElegantPresetBar::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = zoneAt (e.position.x, getWidth());
    // Moves within one zone end here, so the tooltip and the repaint are dealt with only on
    // crossing into another.
    if (zone == hoverZone)
        return;
    hoverZone = zone;
    setTooltip (tooltipFor (zone, shownFavorite, processor.browsingFavorites.load()));
    repaint();
}

void ElegantPresetBar::mouseExit (const juce::MouseEvent&)
{
    hoverZone = none;
    repaint();
}

void ElegantPresetBar::mouseDown (const juce::MouseEvent& e)
{
    // The zone comes from the press itself and not from hoverZone, so it is right even if no move
    // came before.
    switch (zoneAt (e.position.x, getWidth()))
    {
        case browse:
            if (onBrowseClicked)
                onBrowseClicked();
            break;
        case heart:
            if (e.mods.isRightButtonDown())
            {
                // A right click switches favourites browsing and leaves the preset's own mark
                // alone; the break skips the toggle below.
                processor.browsingFavorites = ! processor.browsingFavorites.load();
                repaint();
                break;
            }
            processor.presetLibrary.toggleFavorite (shownIndex);
            {
                // The mark is read back after the toggle instead of being flipped here, so the
                // heart shows what the library holds, and an invalid index gives false.
                const auto list = processor.presetLibrary.view();
                shownFavorite = list->isValidIndex (shownIndex) && list->presets[(size_t) shownIndex].favorite;
            }
            if (onFavoriteToggled)
                onFavoriteToggled();
            repaint();
            break;
        case next: stepProgram (true); break;
        case previous: stepProgram (false); break;
        case nameZone: showPresetPopupMenu(); break;
        case none: break;
    }
}

void ElegantPresetBar::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Movement of 0.01 or less is ignored, and one event makes one step however large it is.
    // Stepping back is tested first, so a diagonal move with both deltas positive goes to the
    // previous preset.
    if (wheel.deltaY > 0.01f || wheel.deltaX < -0.01f)
        stepProgram (false);
    else if (wheel.deltaY < -0.01f || wheel.deltaX > 0.01f)
        stepProgram (true);
}

void ElegantPresetBar::visibilityChanged()
{
    if (! isVisible())
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
juce::PopupMenu ElegantPresetBar::buildPresetPopupMenu()
{
    const auto list = processor.presetLibrary.view();
    return PresetMenu::build (*list, processor.getCurrentProgram(), processor.browsingFavorites.load(), &getLookAndFeel());
}

void ElegantPresetBar::handleMenuResult (int result)
{
    const auto choice = PresetMenu::decode (result);
    if (! choice)
        return;
    // The browsing mode is set before the program changes, so anything the change sets off already
    // finds the new mode.
    processor.browsingFavorites = choice->fromFavourites;
    processor.setCurrentProgram (choice->program);
    changed();
}

void ElegantPresetBar::showPresetPopupMenu()
{
    showMenuFor (*this, buildPresetPopupMenu());
}

//==============================================================================
void ElegantPresetBar::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), cy = h / 2.0f;
    const auto bounds = getLocalBounds().toFloat();
    const auto ink = [this] (Zone zone) { return hoverZone == zone ? amber : juce::Colours::white; };

    g.setGradientFill (Paint::vertical (juce::Colour (0xFF16181Du), juce::Colour (0xFF111216u), bounds));
    g.fillRect (bounds);
    g.setColour (juce::Colour (hoverZone != none ? 0xFF3A404Eu : 0xFF252932u));
    g.drawRect (bounds.reduced (0.5f), 1.0f);
    g.setColour (juce::Colour (0xFF303642u).withAlpha (0.4f));
    g.drawRect (bounds.reduced (1.2f), 0.7f);

    BarGlyphs::strokeLibraryIcon (g, cy, hoverZone == browse || browserOpen ? amber : juce::Colours::white);

    g.setColour (juce::Colour (0xFF262A34u));
    // The divider stands at x = 32, where zoneAt passes from browse to heart; the two must move
    // together.
    g.drawLine (32.0f, 4.0f, 32.0f, h - 4.0f, 1.0f);

    if (shownFavorite && processor.browsingFavorites.load())
    {
        g.setColour (amber.withAlpha (0.28f));
        g.fillEllipse (39.2f, cy - 6.76f, 15.6f, 15.6f);
    }
    BarGlyphs::drawHeart (g, cy, shownFavorite, ink (heart));

    // The 96 is the 58 left of the name plus the 38 that zoneAt gives the arrows.
    const float available = juce::jmax (20.0f, w - 96.0f);
    auto font = defaultFont (13.0f, juce::Font::bold);
    const float textWidth = font.getStringWidthFloat (shownName);
    // A long name is shrunk in proportion, but not below 10.5. With 104 available, a name 120 wide
    // gets a height of about 11.3; one 130 wide would need 10.4, so it gets 10.5 and drawText
    // shortens it with an ellipsis.
    if (textWidth > available && textWidth > 0.0f)
        font.setHeight (juce::jmax (10.5f, 13.0f * available / textWidth));
    g.setFont (font);
    g.setColour (ink (nameZone));
    g.drawText (shownName, juce::Rectangle<float> (58.0f, 0.0f, available, h), juce::Justification::centred, true);

    g.setColour (ink (previous));
    g.fillPath (BarGlyphs::previousArrow (w, cy));
    g.setColour (ink (next));
    g.fillPath (BarGlyphs::nextArrow (w, cy));
}
} // namespace TyvUI
