#pragma once

#include <JuceHeader.h>

// The editor's size rules: a resize keeps 13:6 within the limits, but a
// check at the present size (a window being placed or moved, as the
// standalone program does when it opens) leaves the size alone, so that the
// editor opens at its stored size even when that is not 13:6.
class EditorConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override
    {
        if (bounds.getWidth() == previous.getWidth() && bounds.getHeight() == previous.getHeight())
        {
            bounds.setSize (juce::jlimit (getMinimumWidth(), getMaximumWidth(), bounds.getWidth()),
                            juce::jlimit (getMinimumHeight(), getMaximumHeight(), bounds.getHeight()));
            return;
        }
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom,
                                                       stretchingRight);
    }
};
