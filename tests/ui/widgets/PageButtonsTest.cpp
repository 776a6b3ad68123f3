/*
 * Renders the page, menu, dice, power and lock buttons and checks their looks by sampling single
 * pixels of the images. A test puts a button into a state, renders it at a known scale and reads
 * points given in button coordinates times that scale, so the factor in a pixel call must match
 * the render before it. Colours are compared with tolerances or channel limits, and the images are
 * also saved as artefacts. The lock test adds mouse events and the callback.
 */
#include "ui/UiTestSupport.h"

#include "ui/widgets/PageButtons.h"
#include "ui/widgets/PowerButtons.h"

#include <memory>
#include <vector>

namespace
{
using tyvtest::pixel;

class PageButtonsTest : public tyvtest::UiTest
{
};

// Builds a fresh set, so the toggle state and bounds left by one pass do not reach the next call.
// The two tests that loop over the result work through the PageButton base, and a page button not
// added here is not checked by them.
std::vector<std::unique_ptr<TyvUI::PageButton>> allPageButtons()
{
    std::vector<std::unique_ptr<TyvUI::PageButton>> buttons;
    buttons.push_back (std::make_unique<TyvUI::ZenPageButton>());
    buttons.push_back (std::make_unique<TyvUI::SeqPageButton>());
    buttons.push_back (std::make_unique<TyvUI::FxPageButton>());
    buttons.push_back (std::make_unique<TyvUI::ScopePageButton>());
    buttons.push_back (std::make_unique<TyvUI::PerformPageButton>());
    return buttons;
}

// Colours at a grid of points agree within a small tolerance.
testing::AssertionResult looksTheSame (const juce::Image& a, const juce::Image& b)
{
    // The grid starts at 1 and moves 3 pixels, so about one pixel in nine is compared and the
    // first mismatch ends the search. A 180 by 48 image is read at x = 1, 4, ... 178 and y = 1, 4,
    // ... 46. The size comes from the first image alone, so both must be rendered at the same size
    // and scale.
    for (int y = 1; y < a.getHeight(); y += 3)
        for (int x = 1; x < a.getWidth(); x += 3)
            if (! tyvtest::colourNear (a.getPixelAt (x, y), b.getPixelAt (x, y), 2))
                return testing::AssertionFailure() << "differs at " << x << ", " << y;
    return testing::AssertionSuccess();
}

// The state stays on the button after rendering, while the toggle state is left as the caller set
// it. A caller must therefore take its off pictures before switching the toggle on.
juce::Image renderInState (juce::Button& button, juce::Button::ButtonState state, float scale = 2.0f)
{
    button.setState (state);
    return tyvtest::render (button, scale);
}
} // namespace

TEST_F (PageButtonsTest, LampLightsInThePageColourWhenOnAndOnlyTheZenLampHasNoRing)
{
    for (auto& button : allPageButtons())
    {
        const juce::String name = button->getName();
        SCOPED_TRACE (name);
        button->setBounds (0, 0, 84, 26);
        const auto off = renderInState (*button, juce::Button::buttonNormal, 8.0f);
        const auto hovered = renderInState (*button, juce::Button::buttonOver, 8.0f);
        button->setToggleState (true, juce::dontSendNotification);
        const auto on = renderInState (*button, juce::Button::buttonNormal, 8.0f);
        tyvtest::saveArtefact (off, name + "-off");
        tyvtest::saveArtefact (hovered, name + "-hovered");
        tyvtest::saveArtefact (on, name + "-on");

        const auto& style = button->getStyle();
        // Lamp centre in button coordinates. At scale 8 the lit sample, 1.5 px to its right, is
        // image point (117.6, 104), and the ring sample, 2.6 px to the right, is (126.4, 104).
        const juce::Point<float> lamp (13.2f, 13.0f);
        EXPECT_TRUE (tyvtest::colourNear (pixel (on, 8 * (lamp.x + 1.5f), 8 * lamp.y), juce::Colour (style.lamp), 24));

        // Unlit lamp 0xFF454A55; 2.6 px out the ring darkens it, except on Zen.
        EXPECT_TRUE (tyvtest::colourNear (pixel (off, 8 * lamp.x, 8 * lamp.y), juce::Colour (0xFF454A55u), 8));
        const auto edge = pixel (off, 8 * (lamp.x + 2.6f), 8 * lamp.y);
        // The style decides which colour to expect, so a missing ring fails just as a ring drawn
        // where the style has none.
        if (style.ringsUnlitLamp)
        {
            EXPECT_TRUE (tyvtest::colourNear (edge, juce::Colour (0xFF22252Au), 10));
        }
        else
        {
            EXPECT_TRUE (tyvtest::colourNear (edge, juce::Colour (0xFF454A55u), 10));
        }

        // Hovering lightens the off face.
        EXPECT_GT (tyvtest::brightness (pixel (hovered, 8 * 70.0f, 8 * 20.0f)),
                   tyvtest::brightness (pixel (off, 8 * 70.0f, 8 * 20.0f)) + 0.02f);
    }
}

TEST_F (PageButtonsTest, ButtonsNarrowerThanTheirCaptionDrawNoCaption)
{
    // The caption starts 25.2 px in and ends 2.2 px before the right edge:
    // from 27 px down there is no room, and every derived size stays at zero
    // or more. Drawn clipped to the button, as its parent does.
    for (const int width : { 27, 20, 8, 2, 0 })
        for (auto& button : allPageButtons())
        {
            button->setBounds (0, 0, width, 26);
            // The canvas is fixed at 40 by 30 button pixels at scale 4. That holds the widest
            // case, 27 by 26, and gives a button of width 0 an image to draw into.
            juce::Image image (juce::Image::ARGB, 4 * 40, 4 * 30, true, juce::SoftwareImageType());
            {
                // The Graphics object ends with this block, so drawing is finished before the
                // pixels are read.
                juce::Graphics g (image);
                g.fillAll (juce::Colours::black);
                g.addTransform (juce::AffineTransform::scale (4.0f));
                // Clipping comes after the transform, so the bounds are taken in button
                // coordinates and scaled with the drawing.
                g.reduceClipRegion (button->getLocalBounds());
                button->paintEntireComponent (g, false);
            }
            if (width == 20)
                tyvtest::saveArtefact (image, button->getName() + "-20px");

            // A pixel brighter than 0.7 counts as caption wherever it lies. The black fill adds
            // nothing, but the lamp and the face must stay below that limit too for the count to
            // be zero.
            int captionInk = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    captionInk += tyvtest::brightness (image.getPixelAt (x, y)) > 0.7f ? 1 : 0;
            EXPECT_EQ (captionInk, 0) << button->getName() << " " << width;
        }
}

TEST_F (PageButtonsTest, MenuAndDiceButtonsLightOnHover)
{
    TyvUI::MenuPageButton menu;
    MutateButton dice;
    menu.setBounds (0, 0, 80, 26);
    dice.setBounds (0, 0, 70, 26);

    const auto menuOff = renderInState (menu, juce::Button::buttonNormal);
    const auto menuHover = renderInState (menu, juce::Button::buttonOver);
    const auto diceOff = renderInState (dice, juce::Button::buttonNormal);
    const auto diceHover = renderInState (dice, juce::Button::buttonOver);
    tyvtest::saveArtefact (menuOff, "menu-button");
    tyvtest::saveArtefact (menuHover, "menu-button-hovered");
    tyvtest::saveArtefact (diceOff, "dice-button");
    tyvtest::saveArtefact (diceHover, "dice-button-hovered");

    // The menu button's outline turns amber.
    EXPECT_LT (pixel (menuOff, 2 * 40.0f, 2 * 2.3f).getRed(), 90);
    EXPECT_GT (pixel (menuHover, 2 * 40.0f, 2 * 2.3f).getRed(), 150);
    // The die (its outline at x = 8.5) turns from white to amber.
    const auto dieOff = pixel (diceOff, 2 * 8.5f, 2 * 13.0f);
    const auto dieHover = pixel (diceHover, 2 * 8.5f, 2 * 13.0f);
    // White and amber both have a high red value, so blue tells them apart: above 180 before the
    // hover, below 90 during it.
    EXPECT_GT (dieOff.getBlue(), 180);
    EXPECT_GT (dieHover.getRed(), 200);
    EXPECT_LT (dieHover.getBlue(), 90);
}

TEST_F (PageButtonsTest, OutputPowerRockerShowsIWhenOnAndOWhenOff)
{
    TyvUI::OutputPowerButton power;
    power.setBounds (0, 0, 30, 40);
    const auto off = renderInState (power, juce::Button::buttonNormal, 4.0f);
    power.setToggleState (true, juce::dontSendNotification);
    const auto on = renderInState (power, juce::Button::buttonNormal, 4.0f);
    const auto pressed = renderInState (power, juce::Button::buttonDown, 4.0f);
    tyvtest::saveArtefact (off, "output-power-off");
    tyvtest::saveArtefact (on, "output-power-on");
    tyvtest::saveArtefact (pressed, "output-power-on-pressed");

    // Rocker (6.5, 6.5, 17, 27): dark red off, amber on.
    const auto offBody = pixel (off, 4 * 9.0f, 4 * 20.0f);
    EXPECT_GT (offBody.getRed(), 60);
    EXPECT_LT (offBody.getGreen(), 30);
    const auto onBody = pixel (on, 4 * 9.0f, 4 * 28.0f);
    EXPECT_GT (onBody.getRed(), 150);
    EXPECT_GT (onBody.getGreen(), 60);
    // The I bar at (15, 6.5 + 0.3 x 27) when on; the O ring at 6.5 + 0.68 x 27
    // with a hollow centre when off.
    EXPECT_GT (tyvtest::brightness (pixel (on, 4 * 15.0f, 4 * 14.6f)), 0.9f);
    // These give oY = 24.86 and oRadius = 3.64, so the ring is sampled at (18.64, 24.86), to the
    // right of its centre at x = 15.
    const float oY = 6.5f + 0.68f * 27.0f, oRadius = 0.13f * 28.0f;
    EXPECT_GT (tyvtest::brightness (pixel (off, 4 * (15.0f + oRadius), 4 * oY)), 0.6f);
    EXPECT_LT (tyvtest::brightness (pixel (off, 4 * 15.0f, 4 * oY)), 0.4f);
}

TEST_F (PageButtonsTest, MasterPowerLooksTheSameHoveredOrPressed)
{
    TyvUI::MasterPowerButton power ("SEQ", "Master Sequencer Power (Click to enable/bypass sequencer)");
    power.setBounds (0, 0, 90, 24);
    EXPECT_EQ (power.getTooltip(), "Master Sequencer Power (Click to enable/bypass sequencer)");
    EXPECT_TRUE (TyvUI::MasterPowerButton ("FX RACK", {}).getTooltip().isEmpty());

    for (const bool on : { false, true })
    {
        power.setToggleState (on, juce::dontSendNotification);
        const auto normal = renderInState (power, juce::Button::buttonNormal);
        const auto over = renderInState (power, juce::Button::buttonOver);
        const auto down = renderInState (power, juce::Button::buttonDown);
        tyvtest::saveArtefact (normal, on ? "master-power-on" : "master-power-off");
        EXPECT_TRUE (looksTheSame (normal, over));
        EXPECT_TRUE (looksTheSame (normal, down));

        // The lamp at (10.5, 12): amber when on, alarm red when off.
        const auto lamp = pixel (normal, 2 * 12.0f, 2 * 12.0f);
        // Red is high in both lamp colours, so green decides: above 120 for amber, below 90 for
        // alarm red.
        EXPECT_GT (lamp.getRed(), 220);
        if (on)
        {
            EXPECT_GT (lamp.getGreen(), 120);
        }
        else
        {
            EXPECT_LT (lamp.getGreen(), 90);
        }
    }
}

TEST_F (PageButtonsTest, LockReportsItsNewStateAndWorksWithoutACallback)
{
    TyvUI::LockIconButton lock;
    lock.setBounds (0, 0, 26, 24);
    lock.setVisible (true); // a hidden button ignores the mouse
    // A press and release on the button, as the mouse delivers them.
    const auto click = [&lock] {
        // The handlers are public in Component but protected in juce::Button, so the call goes
        // through the base reference and still reaches the button's overrides.
        juce::Component& component = lock;
        component.mouseDown (tyvtest::mouseAt (lock, { 13.0f, 12.0f }));
        component.mouseUp (tyvtest::mouseAt (lock, { 13.0f, 12.0f }));
    };

    click(); // no callback yet: it still toggles
    EXPECT_TRUE (lock.getToggleState());

    std::vector<bool> reported;
    // The first click has left the lock on, so the next two report false and then true. The value
    // passed is the state after the click, not the one before it.
    lock.callback = [&] (bool locked) { reported.push_back (locked); };
    click();
    click();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ (reported, (std::vector<bool> { false, true }));
    EXPECT_EQ (lock.getName(), "LockIconButton");

    // The third click left the lock on, so the locked picture needs no setToggleState call.
    const auto locked = renderInState (lock, juce::Button::buttonNormal, 4.0f);
    lock.setToggleState (false, juce::dontSendNotification);
    const auto open = renderInState (lock, juce::Button::buttonNormal, 4.0f);
    tyvtest::saveArtefact (locked, "lock-locked");
    tyvtest::saveArtefact (open, "lock-open");
    // The padlock body beside its keyhole: orange when locked, grey when open.
    EXPECT_GT (pixel (locked, 4 * 10.0f, 4 * 16.5f).getRed(), 200);
    EXPECT_LT (pixel (open, 4 * 10.0f, 4 * 16.5f).getRed(), 90);
}
