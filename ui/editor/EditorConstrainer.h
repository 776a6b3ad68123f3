#pragma once

#include <JuceHeader.h>

// The editor's size rules: a resize keeps 13:6 within the limits, but a
// check at the present size (a window being placed or moved, as the
// standalone program does when it opens) leaves the size alone, so that the
// editor opens at its stored size even when that is not 13:6. A request for
// the size it opened at is taken as it is too: a window manager that shrinks
// a new window for a moment while it frames it, then gives the size back,
// must not leave the editor bent to 13:6 a few pixels short.
class EditorConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void setOpeningSize (int width, int height) noexcept { openingSize = { width, height }; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override
    {
        const auto size = juce::Point<int> (bounds.getWidth(), bounds.getHeight());
        if (size == juce::Point<int> (previous.getWidth(), previous.getHeight()) || size == openingSize)
        {
            bounds.setSize (juce::jlimit (getMinimumWidth(), getMaximumWidth(), bounds.getWidth()),
                            juce::jlimit (getMinimumHeight(), getMaximumHeight(), bounds.getHeight()));
            return;
        }
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom,
                                                       stretchingRight);
    }

private:
    juce::Point<int> openingSize;
};
