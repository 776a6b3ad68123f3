#pragma once

#include <JuceHeader.h>

namespace juce
{
// JUCE's own dispatcher of one pending message (its plug-in wrappers use it
// the same way); modal loops, which would offer a public form, are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tyvtest
{
// Runs every message waiting on the message thread's queue.
inline void drainMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Runs the message loop for a while, as the application would between
// events: posted calls (a button's click), timers and, with a display,
// window events. Unlike runDispatchLoop, whose stop cannot be undone, it
// can run again in the same test.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}
} // namespace tyvtest
