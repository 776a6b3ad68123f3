#pragma once

#include <JuceHeader.h>

// A host runs its user interface on a thread of its own and expects the
// plug-in's calls to it (parameter edits, a new latency) there. JUCE's
// messages (timers, asynchronous calls) run on that thread in the standalone
// program and in a VST3 host whose event loop JUCE has joined, which it does
// while an editor is open. Hosted as a VST3 on Linux without that loop, JUCE
// runs its messages on a thread it started itself, and the host's own thread
// is reached only when the host calls in.
namespace HostThread
{
// True on the message thread when that thread is the host's (or the
// standalone program's) and not one JUCE started.
inline bool messageThreadIsHosts()
{
    return juce::MessageManager::existsAndIsCurrentThread() && juce::Thread::getCurrentThread() == nullptr;
}
} // namespace HostThread
