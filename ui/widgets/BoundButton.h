#pragma once

#include <JuceHeader.h>

namespace TyvUI
{
// A right click on a control bound to a parameter belongs to the control's
// MIDI-learn menu, which the editor opens on the press.
inline bool isLearnMenuClick (const juce::MouseEvent& e) noexcept
{
    return e.mods.isRightButtonDown();
}

// A button bound to a parameter. JUCE buttons press and click with any
// mouse button, so a right click would flip the parameter behind the menu
// it opens; this one leaves that click to the menu alone. Left clicks, the
// keyboard and changes from the host reach it as before.
template <class ButtonType>
class BoundButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isLearnMenuClick (e))
            ButtonType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! isLearnMenuClick (e))
            ButtonType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! isLearnMenuClick (e))
            ButtonType::mouseUp (e);
    }
};
} // namespace TyvUI
