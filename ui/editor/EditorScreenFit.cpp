/*
 * Turns the screen's free space into a size for the editor. roomOnScreen measures the space, and
 * its result has the form that the other two functions take as `room`. fitRequest passes a request
 * that fits straight through and otherwise hands it to largestFitting as the upper limit, so a
 * request is never enlarged.
 */
#include "ui/editor/EditorScreenFit.h"

#include <cmath>

namespace EditorScreenFit
{
juce::Point<int> largestFitting (juce::Point<int> room, juce::Point<int> largest, double aspect) noexcept
{
    // A hair over the exact quotient keeps 1440 * 13 / 6 at 3120 and not 3119.
    constexpr double roundingSlack = 1.0e-6;
    const int widthForHeight = (int) std::floor ((double) juce::jmin (room.y, largest.y) * aspect + roundingSlack);
    // The tightest of three limits sets the width, and the height follows from it. Room 1000 x 600
    // with largest 1440 x 900 at 13 / 6 allows widths 1440, 1000 and 1300, giving 1000 x 461. The
    // floor of 1 covers a room that is zero or negative.
    const int width = juce::jmax (1, juce::jmin (largest.x, room.x, widthForHeight));
    const int height = juce::jmax (1, juce::jmin (largest.y, room.y, (int) std::floor ((double) width / aspect + roundingSlack)));
    return { width, height };
}

juce::Point<int> fitRequest (juce::Point<int> requested, juce::Point<int> room, double aspect) noexcept
{
    if (requested.x <= room.x && requested.y <= room.y)
        return requested;
    return largestFitting (room, requested, aspect);
}

std::optional<juce::Point<int>> roomOnScreen (const juce::Component& editor)
{
    const auto* window = editor.getTopLevelComponent();
    const auto* peer = window->getPeer();
    if (peer == nullptr)
        return std::nullopt;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    if (display == nullptr)
        return std::nullopt;

    // The window manager may not have told us its frame yet; none is the best guess then.
    const auto known = peer->getFrameSizeIfPresent();
    const auto frame = known ? *known : juce::BorderSize<int>();
    // Window less editor is what the window itself draws around it; the native frame lies outside
    // the window's own size and is added on top.
    const int aroundWidth = window->getWidth() - editor.getWidth() + frame.getLeftAndRight();
    const int aroundHeight = window->getHeight() - editor.getHeight() + frame.getTopAndBottom();
    return juce::Point<int> (display->userArea.getWidth() - aroundWidth, display->userArea.getHeight() - aroundHeight);
}
} // namespace EditorScreenFit
