// The window system's headers, which JUCE includes only on request; their
// macros clash with other JUCE modules, so only the GUI module is included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/WindowSystemQueue.h"

namespace tyvtest
{
int readWindowSystemInputWithoutDispatching()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (windowSystem->getDisplay(), QueuedAfterReading);
#else
    return 0;
#endif
}
} // namespace tyvtest
