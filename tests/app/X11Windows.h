#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small window-system client for tests that run a real program: finds the
// top-level window a process shows, reads its pixels and asks it to close,
// as a window manager's close button would. Kept apart from JUCE because the
// X11 headers define names (None, Status, Bool) that clash with it.
namespace tyvtest::x11
{
struct WindowInfo
{
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0; // on the screen
};

struct Capture
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // row by row, opaque

    bool isEmpty() const noexcept { return argb.empty(); }
};

class Connection
{
public:
    Connection();  // to $DISPLAY
    ~Connection();
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    // The largest viewable window that belongs to the process (by its
    // _NET_WM_PID) and whose title contains `title`; 0 when there is none yet.
    unsigned long findWindow (long pid, const std::string& title);

    // The window's pixels as they are on the screen now.
    Capture capture (unsigned long window);

    // Sends WM_DELETE_WINDOW; false when the window does not take it.
    bool requestClose (unsigned long window);

    // Every viewable window of the process, whatever its title: the main
    // window and the pop-up menus it shows beside it.
    std::vector<WindowInfo> windowsOf (long pid);

    // The whole screen, which holds the pop-up menus beside the window.
    Capture captureScreen();
    // The screen's size in pixels; false without a display.
    bool screenSize (int& width, int& height);
    // Where the window's top-left pixel lies on the screen.
    bool screenPosition (unsigned long window, int& x, int& y);
    // Asks for the window to be moved, as dragging its title bar would.
    void moveWindow (unsigned long window, int x, int y);

    // Synthetic input through the XTEST extension, as a user's hand would
    // give it: false when the server lacks the extension. Positions are on
    // the screen; buttons count from 1 (left), 3 is the right button.
    bool canFakeInput();
    void moveMouse (int x, int y);
    void pressButton (int button);
    void releaseButton (int button);
    void click (int x, int y, int button = 1);
    // A key by its X keysym name ("Escape", "a").
    void tapKey (const char* keysymName);
    // Sends the window's program an event that means nothing to it. The
    // program waits on its connection for input, but its painting reads
    // whatever has arrived into the library's queue, where input can then
    // lie unseen until more arrives: a real hand's mouse is never so still
    // for long, and this stands in for its next movement.
    void wake (unsigned long window);

private:
    void* display = nullptr;
};
} // namespace tyvtest::x11
