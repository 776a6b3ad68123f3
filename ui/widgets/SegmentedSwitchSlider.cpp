/*
 * Turns pointer positions into segment choices for a slider, and pointer presence into an amber
 * tint for a combo box. The slider's mouse handlers first pass the event to segmentAt, publish the
 * result as the hovered step, then try to set the value; where segmentAt gives -1, presses and
 * drags fall through to juce::Slider. The combo box funnels its hover changes through setHovered,
 * which holds the state and recolours only when it changes.
 */
#include "ui/widgets/SegmentedSwitchSlider.h"

#include "ui/widgets/SwitchLayout.h"
#include "ui/widgets/TridentLookAndFeel.h"

SegmentedSwitchSlider::SegmentedSwitchSlider() = default;

void SegmentedSwitchSlider::setHoveredStep (int step)
{
    if (step == hoveredStep)
        return;
    hoveredStep = step;
    // describeSwitch reads this property, so it has to change together with the member or the
    // drawing would light another segment.
    getProperties().set ("hoveredStep", step);
    repaint();
}

int SegmentedSwitchSlider::segmentAt (float x) const
{
    const int n = TyvUI::switchCaptions (*this).size();
    // One caption offers no choice, and a zero width would make the division below meaningless.
    if (! isHorizontal() || n <= 1 || getWidth() <= 0)
        return -1;
    // With 3 captions over 300 pixels a segment is 100 wide: x = 250 gives 2, x = -20 gives 0, and
    // x = 300 gives 3, clamped to 2.
    const float segmentWidth = (float) getWidth() / (float) n;
    // Truncation towards zero, then the clamp, so a drag past either end
    // holds the end segment.
    return juce::jlimit (0, n - 1, (int) (x / segmentWidth));
}

bool SegmentedSwitchSlider::selectSegmentAt (const juce::MouseEvent& e)
{
    const int segment = segmentAt (e.position.x);
    if (segment < 0)
        return false;
    // Segments count from 0, so in a range of 1 to 3 segment 2 sets the value 3. Listeners are
    // called before this returns.
    setValue (getMinimum() + segment, juce::sendNotificationSync);
    return true;
}

void SegmentedSwitchSlider::updateHoveredStep (const juce::MouseEvent& e)
{
    setHoveredStep (segmentAt (e.position.x));
}

void SegmentedSwitchSlider::mouseMove (const juce::MouseEvent& e)
{
    updateHoveredStep (e);
    juce::Slider::mouseMove (e);
}

void SegmentedSwitchSlider::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void SegmentedSwitchSlider::mouseExit (const juce::MouseEvent& e)
{
    setHoveredStep (-1);
    juce::Slider::mouseExit (e);
}

void SegmentedSwitchSlider::mouseDown (const juce::MouseEvent& e)
{
    updateHoveredStep (e);
    // The base class sees the press only when no segment took it; otherwise its own drag handling
    // would compete for the value.
    if (! selectSegmentAt (e))
        juce::Slider::mouseDown (e);
}

void SegmentedSwitchSlider::mouseDrag (const juce::MouseEvent& e)
{
    updateHoveredStep (e);
    if (! selectSegmentAt (e))
        juce::Slider::mouseDrag (e);
}

void SegmentedSwitchSlider::mouseUp (const juce::MouseEvent& e)
{
    updateHoveredStep (e);
    juce::Slider::mouseUp (e);
}

//==============================================================================
ElegantComboBox::ElegantComboBox() : juce::ComboBox (juce::String())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Moving onto the box's own label must count as staying over the box.
    addMouseListener (this, true);
    setJustificationType (juce::Justification::centredLeft);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
}

ElegantComboBox::~ElegantComboBox()
{
    removeMouseListener (this);
}

void ElegantComboBox::setHovered (bool h)
{
    // As a listener to itself the box receives its own events twice; this return makes the second
    // one harmless.
    if (h == hovered)
        return;
    hovered = h;
    const auto colour = h ? TyvUI::amber : juce::Colours::white;
    setColour (juce::ComboBox::textColourId, colour);
    setColour (juce::ComboBox::arrowColourId, colour);
    repaint();
}

void ElegantComboBox::mouseEnter (const juce::MouseEvent&)
{
    if (! hovered)
        setHovered (true);
}

void ElegantComboBox::mouseExit (const juce::MouseEvent&)
{
    // Crossing from the box to its label also sends an exit, so the pointer's real position
    // decides.
    if (hovered && ! isMouseOver (true))
        setHovered (false);
}

void ElegantComboBox::mouseMove (const juce::MouseEvent&)
{
    refreshHover();
}

void ElegantComboBox::refreshHover()
{
    const bool over = isMouseOver (true);
    if (over != hovered)
        setHovered (over);
}

void ElegantComboBox::showPopup()
{
    juce::ComboBox::showPopup();

    // The open menu is modal, so the box hears nothing of the pointer leaving
    // it for the menu; once the menu closes, chosen or dismissed, the hover
    // is taken again from where the pointer is then.
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Index 0 is the frontmost modal component, so this must follow the base call that opens the
    // menu; it is null when nothing is modal.
    if (auto* menu = modal.getModalComponent (0))
        modal.attachCallback (menu, juce::ModalCallbackFunction::create ([safe = SafePointer<ElegantComboBox> (this)] (int) {
                                  // The box may be deleted while its menu is open; the safe
                                  // pointer is then null.
                                  if (safe != nullptr)
                                      safe->refreshHover();
                              }));
}
