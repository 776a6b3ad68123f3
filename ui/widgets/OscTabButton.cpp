/*
 * Draws two mouse-driven controls for the oscillator strip. The tab holds no logic of its own: a
 * press goes to one of two callbacks, and paint() shows whatever `selected` and `ledOn` hold at
 * that time. The route toggle does keep its state, and clicks and menu results both go through
 * setRouteState(), which updates the tooltip, repaints and then reports the change. Its state also
 * indexes the tooltip and badge tables, so it must stay within 0 to 2.
 */
#include "ui/widgets/OscTabButton.h"

#include "ui/widgets/AsyncMenu.h"
#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"

namespace TyvUI
{
OscTabButton::OscTabButton (const juce::String& name) : label (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (name + " - Click tab to select, click LED indicator to toggle ON/OFF");
}

void OscTabButton::mouseDown (const juce::MouseEvent& e)
{
    // The action happens on press, not on release. With a zone of 24, x = 23 toggles the LED and x
    // = 24 selects the tab. The right button toggles at any x.
    if (e.x < ledZone || e.mods.isRightButtonDown())
    {
        if (onLedToggle)
            onLedToggle();
    }
    else if (onSelect)
    {
        onSelect();
    }
}

// Hover is not stored: paint() asks isMouseOver(), so entering and leaving only need a repaint.
void OscTabButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void OscTabButton::mouseExit (const juce::MouseEvent&) { repaint(); }

void OscTabButton::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the centre of a one-pixel outline in the middle of the edge
    // pixels, which keeps it sharp and inside the component.
    const auto b = getLocalBounds().toFloat().reduced (0.5f);
    const bool hovered = isMouseOver (false);

    juce::Path tab;
    // The four flags round the top corners only; the bottom edge stays square.
    tab.addRoundedRectangle (b.getX(), b.getY(), b.getWidth(), b.getHeight(), 3.5f, 3.5f, true, true, false, false);

    if (! selected)
    {
        g.setGradientFill (Paint::vertical (juce::Colour (hovered ? 0xFF1E222Au : 0xFF121419u),
                                            juce::Colour (hovered ? 0xFF14171Du : 0xFF0A0C10u), b));
        g.fillPath (tab);
        g.setColour (juce::Colour (hovered ? 0xFF3B4354u : 0xFF20242Eu));
        g.strokePath (tab, juce::PathStrokeType (1.0f));
        g.setColour (juce::Colours::white.withAlpha (hovered ? 0.12f : 0.05f));
        g.drawLine (b.getX() + 3.0f, b.getY() + 1.0f, b.getRight() - 3.0f, b.getY() + 1.0f, 0.8f);
    }
    else
    {
        g.setGradientFill (Paint::vertical (juce::Colour (0xFF2D3444u), juce::Colour (0xFF181B24u), b));
        g.fillPath (tab);
        // A thin amber wash over the whole tab, laid down before the outline so that it does not
        // tint it.
        g.setColour (juce::Colour (0xFFFF9426u).withAlpha (0.18f));
        g.fillPath (tab);
        g.setColour (juce::Colour (0xFFFF9933u).withAlpha (0.9f));
        g.strokePath (tab, juce::PathStrokeType (1.4f));

        const juce::Rectangle<float> bar (b.getX() + 3.0f, b.getY() + 0.5f, b.getWidth() - 6.0f, 2.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFBB44u), bar.getX(), bar.getY(),
                                                 juce::Colour (0xFFFF7700u), bar.getRight(), bar.getY(), false));
        g.fillRoundedRectangle (bar, 1.2f);
        g.setColour (juce::Colour (0xFFFF9933u).withAlpha (0.35f));
        // A translucent glow reaches one pixel past the bar on either side and is painted over it.
        g.fillRoundedRectangle ({ b.getX() + 2.0f, b.getY(), b.getWidth() - 4.0f, 3.5f }, 1.5f);

        const float cx = b.getCentreX(), bottom = b.getBottom();
        juce::Path notch;
        // The triangle points down, with its base one pixel above the tab's bottom edge and its
        // tip one pixel below that edge.
        notch.addTriangle (cx - 4.0f, bottom - 1.0f, cx, bottom + 1.0f, cx + 4.0f, bottom - 1.0f);
        g.setColour (juce::Colour (0xFFFF9426u));
        g.fillPath (notch);
    }

    // The LED's centre is 11.5 pixels from the component's left edge, well inside the 24-pixel
    // zone that mouseDown() treats as the LED. Moving it means checking `ledZone` too.
    const juce::Point<float> led (b.getX() + 11.0f, b.getCentreY());
    constexpr float radius = 3.2f;
    if (! ledOn)
    {
        Paint::fillDisc (g, led, 2.0f * radius, juce::Colour (0xFF101217u));
        Paint::strokeCircle (g, led, 2.0f * radius, 0.8f, juce::Colour (0xFF2A2E38u));
        Paint::fillDisc (g, led, 4.8f, juce::Colour (0xFF181B22u));
    }
    else
    {
        Paint::fillDisc (g, led, 11.4f, juce::Colour (0xFFFF9426u).withAlpha (selected ? 0.45f : 0.28f));
        // The gradient is radial and starts one pixel up and left of the centre, where the small
        // white glint is drawn as well.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFE6BBu), led.x - 1.0f, led.y - 1.0f,
                                                 juce::Colour (0xFFFF7700u), led.x + radius, led.y + radius, true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (led));
        Paint::strokeCircle (g, led, 2.0f * radius, 0.8f, juce::Colour (0xFFCC5500u));
        g.setColour (juce::Colours::white);
        g.fillEllipse (led.x - 1.0f, led.y - 1.0f, 1.5f, 1.0f);
    }

    g.setFont (defaultFont (11.0f, selected ? juce::Font::bold : juce::Font::plain));
    // Selection decides first, then hover, then the LED: an unselected tab under the mouse gets
    // the same text colour whether its LED is lit or not.
    g.setColour (selected ? juce::Colours::white
                          : juce::Colour (hovered ? 0xFFF0F4FCu : ledOn ? 0xFF9EA8BAu : 0xFF555D6Eu));
    // The text starts to the right of the LED and leaves two pixels free at the tab's right edge;
    // a name that does not fit ends in an ellipsis.
    g.drawText (label, juce::Rectangle<float> (b.getX() + 20.0f, b.getY(), b.getWidth() - 22.0f, b.getHeight()),
                juce::Justification::centredLeft, true);
}

//==============================================================================
namespace
{
    // Indexed by the route state. Each text names the current route and what the next click does,
    // so its order must follow the cycle in mouseDown().
    const char* const routeTooltips[] = {
        "LFO Route: OFF (Click to activate LFO 1, right-click for menu)",
        "LFO Route: LFO 1 active (Click to switch to LFO 2, right-click for menu)",
        "LFO Route: LFO 2 active (Click to turn OFF, right-click for menu)",
    };

    // The badge's look per route (LFO 1 amber, LFO 2 cyan).
    struct BadgeLook
    {
        juce::uint32 glow;
        float glowAlpha, glowAlphaHovered;
        juce::uint32 top, bottom, outline, dot, text;
        const char* caption;
    };
    // Holds no entry for OFF: state 1 reads index 0 and state 2 reads index 1. paint() reads it
    // only when a route is on.
    const BadgeLook lfoBadges[] = {
        { 0xFFFF9426u, 0.16f, 0.28f, 0xFF2A1B10u, 0xFF170F09u, 0xFFFF9922u, 0xFFFFBB44u, 0xFFFFE5CCu, "LFO 1" },
        { 0xFF00D2FFu, 0.18f, 0.30f, 0xFF0D232Cu, 0xFF071318u, 0xFF00D2FFu, 0xFF66E5FFu, 0xFFE0F8FFu, "LFO 2" },
    };
} // namespace

LfoRouteToggle::LfoRouteToggle()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The tooltip has to be set here, because setRouteState() returns early when asked for the
    // state the toggle already has.
    updateTooltip();
}

LfoRouteToggle::~LfoRouteToggle()
{
    // An open menu uses this component's look-and-feel, so it must not outlast the toggle. The
    // call closes every open popup menu of the program, not just this one.
    juce::PopupMenu::dismissAllActiveMenus();
}

void LfoRouteToggle::updateTooltip()
{
    setTooltip (routeTooltips[juce::jlimit (0, 2, routeState)]);
}

void LfoRouteToggle::setRouteState (int state, juce::NotificationType notification)
{
    // Clamping comes before the comparison, so a request for 7 while the state is 2 counts as no
    // change and notifies nobody.
    state = juce::jlimit (0, 2, state);
    if (state == routeState)
        return;
    routeState = state;
    updateTooltip();
    repaint();
    // The new state is already stored, so a handler that calls getRouteState() sees it. Any
    // notification type other than dontSendNotification calls the handler at once, the
    // asynchronous one included.
    if (notification != juce::dontSendNotification && onChange)
        onChange (state);
}

juce::PopupMenu LfoRouteToggle::buildPopupMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Item ids are the route state plus one, because JUCE reports 0 for a menu closed without a
    // choice. The last argument ticks the current route.
    menu.addItem (1, "OFF", true, routeState == 0);
    menu.addItem (2, "LFO 1", true, routeState == 1);
    menu.addItem (3, "LFO 2", true, routeState == 2);
    return menu;
}

void LfoRouteToggle::handleMenuResult (int result)
{
    // A result of 0, from a dismissed menu, leaves the route alone; 3 becomes state 2.
    if (result >= 1 && result <= 3)
        setRouteState (result - 1, juce::sendNotificationSync);
}

void LfoRouteToggle::showPopupMenu()
{
    showMenuFor (*this, buildPopupMenu());
}

void LfoRouteToggle::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        showPopupMenu();
    else
        setRouteState ((routeState + 1) % 3, juce::sendNotificationSync);
}

void LfoRouteToggle::mouseEnter (const juce::MouseEvent&) { repaint(); }
void LfoRouteToggle::mouseExit (const juce::MouseEvent&) { repaint(); }

void LfoRouteToggle::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), cy = (float) getHeight() / 2.0f;
    const bool hovered = isMouseOver (false);
    const bool on = routeState >= 1;

    // Rocker and badge are both centred one pixel below the component's middle, at cy + 1. The LED
    // sits above the rocker on its centre line, x = 3 + 16 / 2 = 11.
    const juce::Rectangle<float> rocker (3.0f, cy - 9.0f, 16.0f, 20.0f);
    Paint::drawRockerBezel (g, rocker, juce::Colour (hovered ? 0xFF383E4Au : 0xFF252932u));
    Paint::drawRocker (g, rocker, on);

    const juce::Point<float> led (11.0f, cy - 11.8f);
    if (routeState == 1)
        Paint::drawLitLed (g, led, { 7.6f, juce::Colour (0xFFFF9911u).withAlpha (0.45f), 3.6f, juce::Colour (0xFFFFAA22u), 1.2f, 0.95f });
    else if (routeState == 2)
        Paint::drawLitLed (g, led, { 7.6f, juce::Colour (0xFF00D2FFu).withAlpha (0.5f), 3.6f, juce::Colour (0xFF33DDFFu), 1.2f, 0.95f });
    else
    {
        Paint::fillDisc (g, led, 3.6f, juce::Colour (0xFF14171Du));
        Paint::strokeCircle (g, led, 3.6f, 0.6f, juce::Colour (0xFF222730u));
    }

    // The badge starts at 23.5 and normally ends two pixels before the right edge: a width of 80
    // gives 54.5, ending at 78. Below a width of 61.5 the minimum of 36 takes over and that gap
    // shrinks.
    const float bw = juce::jmax (36.0f, w - 25.5f);
    const juce::Rectangle<float> box (23.5f, cy - 8.5f, bw, 19.0f);
    if (on)
    {
        const auto& look = lfoBadges[routeState - 1];
        g.setColour (juce::Colour (look.glow).withAlpha (hovered ? look.glowAlphaHovered : look.glowAlpha));
        // The glow extends 1.5 pixels past the badge on all sides and must be drawn first, or it
        // would tint the badge.
        g.fillRoundedRectangle ({ 22.0f, cy - 10.0f, bw + 3.0f, 22.0f }, 4.5f);
        Paint::fillRoundedVertical (g, box, 3.5f, juce::Colour (look.top), juce::Colour (look.bottom));
        g.setColour (juce::Colour (look.outline).withAlpha (hovered ? 0.95f : 0.85f));
        g.drawRoundedRectangle (box, 3.5f, 1.2f);
        Paint::fillDisc (g, { 29.5f, cy + 1.0f }, 3.6f, juce::Colour (look.dot));
        g.setFont (defaultFont (9.5f, juce::Font::bold));
        g.setColour (juce::Colour (look.text));
        // The caption is centred in what remains to the right of the dot: 34.5 + bw - 11 ends
        // exactly at the badge's right edge.
        g.drawText (look.caption, juce::Rectangle<float> (34.5f, cy - 8.5f, bw - 11.0f, 19.0f), juce::Justification::centred, false);
    }
    else
    {
        Paint::fillRoundedVertical (g, box, 3.5f, juce::Colour (hovered ? 0xFF181B22u : 0xFF101217u),
                                    juce::Colour (hovered ? 0xFF121419u : 0xFF0A0C10u));
        g.setColour (juce::Colour (hovered ? 0xFF3B4352u : 0xFF252932u));
        g.drawRoundedRectangle (box, 3.5f, 1.0f);
        g.setFont (defaultFont (9.0f));
        g.setColour (juce::Colour (hovered ? 0xFF8C96A8u : 0xFF5A6272u));
        g.drawText ("OFF", box, juce::Justification::centred, false);
    }
}
} // namespace TyvUI
