#pragma once

#include <JuceHeader.h>

namespace TyvUI
{
// Spaces an animation's frames so that painting them takes at most a given
// share of the message thread: a frame is asked for no sooner than its
// paint, as measured, divided by that share. On a fast machine every tick
// gets its frame; when painting grows slow (a large zoom, a busy machine)
// frames are left out and the thread keeps time for input. The animation
// itself keeps its pace; only frames are dropped. Times are in
// milliseconds of the high-resolution clock unless given.
class FramePacer
{
public:
    explicit FramePacer (double shareOfThread) : share (shareOfThread) {}

    // Whether a frame may be asked for now; when it may, the request is
    // counted from now.
    bool request() noexcept { return request (juce::Time::getMillisecondCounterHiRes()); }
    bool request (double nowMs) noexcept
    {
        if (nowMs - lastRequest < paintMs / share)
            return false;
        lastRequest = nowMs;
        return true;
    }

    // Around a paint whose cost is a frame's (not one that also builds a
    // cache for a new size).
    void paintStarted() noexcept { started = juce::Time::getMillisecondCounterHiRes(); }
    void paintEnded() noexcept { paintTook (juce::Time::getMillisecondCounterHiRes() - started); }
    void paintTook (double ms) noexcept { paintMs = paintMs <= 0.0 ? ms : 0.5 * (paintMs + ms); }

    double paintCost() const noexcept { return paintMs; }

private:
    const double share;
    double paintMs = 0.0, started = 0.0, lastRequest = -1.0e9;
};
} // namespace TyvUI
