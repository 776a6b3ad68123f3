#pragma once

#include <JuceHeader.h>

#include <optional>

// How large the editor may be on the screen its window is on. The window,
// with whatever it puts around the editor, stays inside the display's user
// area (the screen less its panels and docks).
namespace EditorScreenFit
{
// The largest size of the aspect ratio (width / height) that is no larger
// than `largest` and fits inside `room`.
juce::Point<int> largestFitting (juce::Point<int> room, juce::Point<int> largest, double aspect) noexcept;

// A requested size as the screen allows it: unchanged when it fits inside
// `room`, else the largest size of the aspect ratio that does.
juce::Point<int> fitRequest (juce::Point<int> requested, juce::Point<int> room, double aspect) noexcept;

// The room for the editor on the display holding most of its window: that
// display's user area less the window's frame and what the window puts
// around the editor (a title bar, a button row). Nothing while the editor is
// in no window on the screen.
std::optional<juce::Point<int>> roomOnScreen (const juce::Component& editor);
} // namespace EditorScreenFit
