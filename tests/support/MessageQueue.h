#pragma once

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
} // namespace tyvtest
