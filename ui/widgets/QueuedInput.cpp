// The window system's own headers, which JUCE includes only on request, for
// its connection to the X server. Their macros (None, Status, Bool) clash
// with other JUCE modules, so this file includes the GUI module alone and
// not its own header, whose declaration it repeats.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 // JUCE's hook for a host's event loop to run the handler of one of its
 // descriptors, which its plug-in wrappers use the same way.
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace TyvUI
{
bool dispatchQueuedInput();

#if JUCE_LINUX || JUCE_BSD
bool dispatchQueuedInput()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;

    auto* display = windowSystem->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    int waiting = 0, connection = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Also takes in whatever has reached the connection meanwhile, as the
        // loop's own handler would.
        waiting = x11->xEventsQueued (display, QueuedAfterReading);
        connection = x11->xConnectionNumber (display);
    }
    if (waiting <= 0)
        return false;

    // The loop's own handler for the connection dispatches the whole queue.
    // It runs as a message of its own, not inside the caller's.
    juce::MessageManager::callAsync ([connection] { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection); });
    return true;
}
#else
bool dispatchQueuedInput()
{
    return false;
}
#endif
} // namespace TyvUI
