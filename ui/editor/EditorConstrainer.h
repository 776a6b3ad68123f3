#pragma once

#include <JuceHeader.h>

#include "ui/editor/EditorScreenFit.h"

// The editor's size rules: a resize keeps 13:6 within the limits, but a
// check at the present size (a window being placed or moved, as the
// standalone program does when it opens) leaves the size alone, so that the
// editor opens at its stored size even when that is not 13:6. A request for
// the size it opened at is taken as it is too: a window manager that shrinks
// a new window for a moment while it frames it, then gives the size back,
// must not leave the editor bent to 13:6 a few pixels short.
//
// On the screen the limits shrink to what the display the window is on has
// room for, so that no drag, host request or placing makes the window larger
// than the screen.
class EditorConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void setOpeningSize (int width, int height) noexcept { openingSize = { width, height }; }

    // The limits that hold when the screen is large enough, and the editor
    // whose window decides which screen that is.
    void setLimits (juce::Point<int> smallest, juce::Point<int> largest, double aspect, const juce::Component* editorToFit)
    {
        normalSmallest = smallest;
        normalLargest = largest;
        editor = editorToFit;
        setFixedAspectRatio (aspect);
        fitLimitsToScreen();
    }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override
    {
        fitLimitsToScreen();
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
    void fitLimitsToScreen()
    {
        auto largest = normalLargest;
        if (editor != nullptr)
            if (const auto room = EditorScreenFit::roomOnScreen (*editor))
                largest = EditorScreenFit::largestFitting (*room, normalLargest, getFixedAspectRatio());
        // A screen smaller than the usual smallest size wins over it.
        setSizeLimits (juce::jmin (normalSmallest.x, largest.x), juce::jmin (normalSmallest.y, largest.y), largest.x, largest.y);
    }

    juce::Point<int> openingSize, normalSmallest, normalLargest;
    const juce::Component* editor = nullptr;
};
