/*
 * Exercises two controls, mainly through their mouse handling. The switch tests connect a
 * SegmentedSwitchSlider to a choice parameter, send it mouse events directly and compare the
 * parameter, the change count and the hovered step. The windowed combo box tests put an
 * ElegantComboBox on the desktop, move the real pointer and run the message loop; they are skipped
 * where DISPLAY is empty. The last combo box test opens no window and checks colours and cursor.
 */
#include "ui/UiTestSupport.h"

#include "support/ParameterHost.h"
#include "ui/widgets/SegmentedSwitchSlider.h"

namespace
{
using tyvtest::mouseAt;

// The parameter has as many entries as the slider has captions, so segment index, slider value and
// choice index are the same number. It starts at index 0.
juce::AudioProcessorValueTreeState::ParameterLayout chorusLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "MODE", 1 }, "Mode",
                                                              juce::StringArray { "OFF", "I", "II", "BOTH" }, 0));
    return layout;
}

class SegmentedSwitchSliderTest : public tyvtest::UiTest, private juce::AudioProcessorValueTreeState::Listener
{
protected:
    void SetUp() override
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setBounds (0, 0, 120, 24);
        slider.getProperties().set ("labels", juce::Array<juce::var> { "OFF", "I", "II", "BOTH" });
        // The attachment gives the slider the parameter's range and value, here 0..3 starting at
        // 0. The listener is added after it, so the count starts with the first change a test
        // makes.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (host.tree, "MODE", slider);
        host.tree.addParameterListener ("MODE", this);
    }

    // The listener must go before the fixture's members are destroyed, while the tree still
    // exists.
    void TearDown() override { host.tree.removeParameterListener ("MODE", this); }

    void parameterChanged (const juce::String&, float value) override
    {
        ++parameterChanges;
        lastParameterValue = value;
    }

    // The raw value of a choice parameter is its index as a float, so rounding gives the segment
    // number.
    int choice() const { return juce::roundToInt (host.tree.getRawParameterValue ("MODE")->load()); }

    // Declaration order matters: members are destroyed in reverse, so the attachment goes first,
    // while the slider and the tree it refers to are still there.
    tyvtest::ParameterHost host { chorusLayout() };
    SegmentedSwitchSlider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    int parameterChanges = 0;
    float lastParameterValue = -1.0f;
};
} // namespace

TEST_F (SegmentedSwitchSliderTest, PressAndDragSelectTheSegmentUnderThePointerAtOnce)
{
    struct Step
    {
        bool drag;
        float x;
        int segment;
    };
    // 120 px, four segments of 30: the boundaries fall on whole multiples.
    const Step steps[] = { { false, 30.0f, 1 }, { false, 29.9f, 0 }, { false, 119.0f, 3 }, { true, -10.0f, 0 },
                           { true, 500.0f, 3 }, { true, 61.0f, 2 } };
    // The order counts: starting from 0 the steps select 1, 0, 3, 0, 3 and 2, so each one changes
    // the choice and must report exactly once. The positions -10 and 500 lie outside the slider
    // and are held to the first and last segment.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.x);
        const int before = parameterChanges;
        const auto e = mouseAt (slider, { step.x, 12.0f });
        if (step.drag)
            slider.mouseDrag (e);
        else
            slider.mouseDown (e);
        // The parameter has the new value before the handler returns.
        EXPECT_EQ (choice(), step.segment);
        EXPECT_EQ (parameterChanges, before + 1);
        // The pressed segment counts as hovered too, and the copy in the properties must agree
        // with the getter.
        EXPECT_EQ (slider.getHoveredStep(), step.segment);
        EXPECT_EQ ((int) slider.getProperties()["hoveredStep"], step.segment);
        slider.mouseUp (e);
    }
}

TEST_F (SegmentedSwitchSliderTest, PressingTheSelectedSegmentReportsNoChange)
{
    slider.mouseDown (mouseAt (slider, { 45.0f, 12.0f }));
    ASSERT_EQ (choice(), 1);
    // Both 45 and 50 fall in segment 1, which spans 30 to 60. The count is taken after the first
    // press, since that one does change the choice.
    const int before = parameterChanges;
    slider.mouseDown (mouseAt (slider, { 50.0f, 12.0f }));
    EXPECT_EQ (choice(), 1);
    EXPECT_EQ (parameterChanges, before);
}

TEST_F (SegmentedSwitchSliderTest, HoverFollowsThePointerAndClearsOnExit)
{
    slider.mouseMove (mouseAt (slider, { 100.0f, 12.0f }, {}));
    EXPECT_EQ (slider.getHoveredStep(), 3);
    // The pointer jumps from segment 3 to 0 with no exit between, so entering must replace the old
    // step by itself.
    slider.mouseEnter (mouseAt (slider, { 5.0f, 12.0f }, {}));
    EXPECT_EQ (slider.getHoveredStep(), 0);
    slider.mouseExit (mouseAt (slider, { 130.0f, 12.0f }, {}));
    EXPECT_EQ (slider.getHoveredStep(), -1);
    EXPECT_EQ ((int) slider.getProperties()["hoveredStep"], -1);
    // Hovering never changes the value.
    EXPECT_EQ (parameterChanges, 0);
}

TEST_F (SegmentedSwitchSliderTest, WithoutTwoCaptionsOrWhenVerticalItIsAnOrdinarySlider)
{
    // One caption, an empty list and no value at all: none of them makes a switch, though the
    // parameter still has its four choices.
    for (const auto& labels : { juce::var (juce::Array<juce::var> { "ONLY" }), juce::var (juce::Array<juce::var>()), juce::var() })
    {
        slider.getProperties().set ("labels", labels);
        // Calling selectSegmentAt instead of mouseDown tests the switch's own answer alone: false
        // means that it selected nothing.
        EXPECT_FALSE (slider.selectSegmentAt (mouseAt (slider, { 100.0f, 12.0f })));
        slider.mouseMove (mouseAt (slider, { 100.0f, 12.0f }, {}));
        EXPECT_EQ (slider.getHoveredStep(), -1);
    }

    slider.getProperties().set ("labels", juce::Array<juce::var> { "A", "B", "C", "D" });
    // Four captions are present again, so the vertical style alone is the reason to refuse.
    slider.setSliderStyle (juce::Slider::LinearVertical);
    EXPECT_FALSE (slider.selectSegmentAt (mouseAt (slider, { 100.0f, 12.0f })));
    EXPECT_EQ (slider.segmentAt (100.0f), -1);

    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // With no width there is no segment to hit, so the press is refused even though style and
    // captions are right.
    slider.setBounds (0, 0, 0, 24);
    EXPECT_FALSE (slider.selectSegmentAt (mouseAt (slider, { 0.0f, 12.0f })));
    EXPECT_EQ (parameterChanges, 0);
}

//==============================================================================
namespace
{
class ElegantComboBoxTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so no test goes on with a box that has no
        // window.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "moves a real pointer over a window: needs a display";

        box.addItem ("Sixteen voices", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (0, 0, 160, 26);
        box.addToDesktop (0);
        box.setVisible (true);
        // Let the window system map the window and report where it is.
        juce::Timer::callAfterDelay (300, [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        // This call blocks, so the stop after 300 ms has to be scheduled before it.
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    // Moves the real pointer there (JUCE asks the window system where the
    // pointer is) and delivers the move as the window would.
    void moveTo (juce::Point<float> position)
    {
        juce::Desktop::setMousePosition (box.localPointToGlobal (position).roundToInt());
        // The box is the window itself, so a position in the box is also a position in its peer.
        // The peer must exist, which the test asserts before its first move.
        box.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                         juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                         juce::Time::currentTimeMillis());
    }

    // Reads the colour from the label child and not from the box. Without a label it returns
    // transparent black, which is neither white nor amber, so the comparison fails.
    juce::Colour labelColour()
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->findColour (juce::Label::textColourId);
        return {};
    }

    ElegantComboBox box;
};
} // namespace

// JUCE tells a parent that the pointer has left when it enters a child, so the box must not take
// the step onto its label as the end of the hover.
TEST_F (ElegantComboBoxTest, StaysAmberWhileThePointerMovesOntoItsLabel)
{
    ASSERT_NE (box.getPeer(), nullptr);
    EXPECT_FALSE (box.isHovered());
    EXPECT_EQ (labelColour(), juce::Colours::white);

    moveTo ({ 150.0f, 13.0f }); // the chevron, outside the label
    EXPECT_TRUE (box.isHovered());
    EXPECT_EQ (labelColour(), TyvUI::amber);
    EXPECT_EQ (box.findColour (juce::ComboBox::arrowColourId), TyvUI::amber);

    moveTo ({ 40.0f, 13.0f }); // onto the label
    EXPECT_TRUE (box.isHovered());
    EXPECT_EQ (labelColour(), TyvUI::amber);

    moveTo ({ 60.0f, 13.0f });
    EXPECT_TRUE (box.isHovered());

    moveTo ({ 400.0f, 13.0f }); // off the box altogether
    EXPECT_FALSE (box.isHovered());
    EXPECT_EQ (labelColour(), juce::Colours::white);
    EXPECT_EQ (box.findColour (juce::ComboBox::arrowColourId), juce::Colours::white);
}

namespace
{
// A box in a focused window whose message loop keeps running, so that its
// menu opens, stays and reports its end as in the application.
class ElegantComboBoxMenuTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "opens a menu over a window: needs a display";

        box.addItem ("Sixteen voices", 1);
        box.addItem ("Eight voices", 2);
        box.setBounds (0, 0, 160, 26);
        box.addToDesktop (0);
        box.setVisible (true);
        box.toFront (true); // a menu closes itself while its application has no focus
        tyvtest::runMessageLoop (300);
    }

    // Also runs after a failed assertion, so a menu left open does not stay modal into the next
    // test.
    void TearDown() override { juce::PopupMenu::dismissAllActiveMenus(); }

    // The real pointer there, and the move delivered as the window would.
    void moveTo (juce::Point<float> position)
    {
        juce::Desktop::setMousePosition (box.localPointToGlobal (position).roundToInt());
        box.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                         juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                         juce::Time::currentTimeMillis());
        // Gives queued messages time to be handled before the caller looks at the box.
        tyvtest::runMessageLoop (30);
    }

    juce::Colour labelColour()
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->findColour (juce::Label::textColourId);
        return {};
    }

    ElegantComboBox box;
};
} // namespace

// The open menu is modal, so the box hears nothing while the pointer leaves
// it for the menu; once the menu closes the box must not stay amber.
TEST_F (ElegantComboBoxMenuTest, LetsGoOfTheHoverWhenItsMenuClosesElsewhere)
{
    ASSERT_NE (box.getPeer(), nullptr);
    for (const bool choose : { true, false })
    {
        SCOPED_TRACE (choose ? "an item chosen" : "the menu dismissed");
        // Both ways of closing are tried on the same box, and the first pass leaves id 2 selected,
        // so each pass starts by going back to id 1.
        box.setSelectedId (1, juce::dontSendNotification);
        moveTo ({ 150.0f, 13.0f });
        ASSERT_TRUE (box.isHovered());

        box.showPopup();
        tyvtest::runMessageLoop (50);
        // Index 0 is the frontmost modal component, here the open menu. The pointer is not owned
        // here and is not used again once the loop has run and the menu has closed.
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr);

        moveTo ({ 700.0f, 400.0f }); // far from the box and its menu
        if (choose)
        {
            // From the selected first item, down moves to the second and return chooses it, so id
            // 2 is expected; a dismissal leaves id 1.
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
        {
            juce::PopupMenu::dismissAllActiveMenus();
        }
        // The end of the menu is reported through the message loop, so without this wait the box
        // could still count as open and hovered.
        tyvtest::runMessageLoop (200);

        EXPECT_FALSE (box.isPopupActive());
        EXPECT_EQ (box.getSelectedId(), choose ? 2 : 1);
        EXPECT_FALSE (box.isHovered());
        EXPECT_EQ (labelColour(), juce::Colours::white);
        EXPECT_EQ (box.findColour (juce::ComboBox::arrowColourId), juce::Colours::white);
    }
}

TEST (ElegantComboBox, StartsWhiteWithAPointingHand)
{
    // Declared before the box, so JUCE is running while the box is built and is shut down after it
    // has gone.
    juce::ScopedJuceInitialiser_GUI juce;
    ElegantComboBox box;
    EXPECT_FALSE (box.isHovered());
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::white);
    EXPECT_EQ (box.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    box.setHovered (true);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), TyvUI::amber);
    box.setHovered (false);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::white);
}
