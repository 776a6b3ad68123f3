/*
 * Finds, photographs and steers the windows of another process through Xlib, for tests that run a
 * real program. The constructor opens one display connection, which the methods share; without it
 * they return an empty or false result, or do nothing. Lookups walk the window tree down from the
 * root and match on the process id, and the ids they return are what the capture, close, move and
 * wake calls take. Fake input goes through XTEST to screen positions rather than to a window id.
 * Requests that expect no reply are flushed at once, because Xlib would otherwise hold them in its
 * buffer.
 */
#include "app/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace tyvtest::x11
{
namespace
{
    Display* asDisplay (void* d) { return static_cast<Display*> (d); }

    // Errors about windows that vanish while the tree is walked are expected.
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }

    // Returns -1 when the window carries no usable process id, a value no real process has.
    long windowPid (Display* d, Window w)
    {
        // With True the atom is looked up but not created; 0 means nobody has named it on this
        // server, so no window can carry the property.
        const Atom pidAtom = XInternAtom (d, "_NET_WM_PID", True);
        if (pidAtom == 0)
            return -1;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        // Xlib hands back format 32 items as C longs, even where a long has 64 bits, so the value
        // is read as an unsigned long and not as a uint32_t. A property of another type comes back
        // with a count of 0 and is refused here.
        if (XGetWindowProperty (d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
            && data != nullptr && count == 1 && format == 32)
            pid = (long) *reinterpret_cast<unsigned long*> (data);
        if (data != nullptr)
            XFree (data);
        return pid;
    }

    // WM_NAME or _NET_WM_NAME in whatever text type the program set it.
    std::string windowTitle (Display* d, Window w)
    {
        // _NET_WM_NAME is asked for only when WM_NAME is missing, empty or not made of bytes.
        for (const char* property : { "WM_NAME", "_NET_WM_NAME" })
        {
            const Atom atom = XInternAtom (d, property, True);
            if (atom == 0)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            std::string title;
            // The length counts 32-bit units, so 256 reads at most 1024 bytes of title. The bytes
            // are taken as they are, with no conversion between encodings.
            if (XGetWindowProperty (d, w, atom, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
                && data != nullptr && format == 8)
                title.assign (reinterpret_cast<const char*> (data), count);
            if (data != nullptr)
                XFree (data);
            if (! title.empty())
                return title;
        }
        return {};
    }

    // Visits every viewable window of the tree under `w` that belongs to the
    // process.
    template <typename Visit>
    void forEachWindowOf (Display* d, Window w, long pid, Visit&& visit)
    {
        XWindowAttributes attributes;
        // The attribute call returns 0 for a window that has just vanished. The pid comes last
        // because reading it costs further round trips to the server.
        if (XGetWindowAttributes (d, w, &attributes) != 0 && attributes.map_state == IsViewable && windowPid (d, w) == pid)
            visit (w, attributes);

        // The walk goes on below a window that did not match, since a window manager's frame
        // belongs to another process than the window inside it.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return;
        // The same visitor is passed down by reference, so what it gathers adds up over the whole
        // tree.
        for (unsigned int i = 0; i < count; ++i)
            forEachWindowOf (d, children[i], pid, visit);
        if (children != nullptr)
            XFree (children);
    }

    // Counts the zero bits below the mask's lowest set bit: 0xF800 gives 11. An empty mask gives 0
    // instead of looping for ever.
    int shiftOf (unsigned long mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }
} // namespace

Connection::Connection()
{
    display = XOpenDisplay (nullptr);
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the test program at the first request about a window that has closed.
    if (display != nullptr)
        XSetErrorHandler (ignoreErrors);
}

Connection::~Connection()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

unsigned long Connection::findWindow (long pid, const std::string& title)
{
    if (display == nullptr)
        return 0;
    auto* d = asDisplay (display);
    // Waits until the server has handled everything sent so far, so that the walk sees the result
    // of earlier requests.
    XSync (d, False);
    Window best = 0;
    long bestArea = 0;
    forEachWindowOf (d, DefaultRootWindow (d), pid, [&] (Window w, const XWindowAttributes& attributes) {
        const long area = (long) attributes.width * attributes.height;
        // The area is compared first, which saves reading the titles of smaller windows. Between
        // equal areas the first one visited stays. An empty `title` matches any window.
        if (area > bestArea && windowTitle (d, w).find (title) != std::string::npos)
        {
            best = w;
            bestArea = area;
        }
    });
    return best;
}

std::vector<WindowInfo> Connection::windowsOf (long pid)
{
    std::vector<WindowInfo> windows;
    if (display == nullptr)
        return windows;
    auto* d = asDisplay (display);
    XSync (d, False);
    const Window root = DefaultRootWindow (d);
    forEachWindowOf (d, root, pid, [&] (Window w, const XWindowAttributes& attributes) {
        WindowInfo info;
        info.id = w;
        info.width = attributes.width;
        info.height = attributes.height;
        Window child = 0;
        // The attributes give a position relative to the parent, which may be a frame, so the
        // window's own corner is translated to the root instead.
        XTranslateCoordinates (d, w, root, 0, 0, &info.x, &info.y, &child);
        windows.push_back (info);
    });
    return windows;
}

bool Connection::screenSize (int& width, int& height)
{
    if (display == nullptr)
        return false;
    auto* d = asDisplay (display);
    width = DisplayWidth (d, DefaultScreen (d));
    height = DisplayHeight (d, DefaultScreen (d));
    return true;
}

Capture Connection::capture (unsigned long window)
{
    Capture result;
    if (display == nullptr || window == 0)
        return result;
    auto* d = asDisplay (display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes (d, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return result;

    // The server refuses a window that is not viewable or that reaches past the screen's edge; the
    // capture then stays empty.
    XImage* image = XGetImage (d, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return result;

    // The masks say where each colour sits in a pixel. With 5 bits of red at 0xF800 the shift is
    // 11 and the largest value 31, so a red of 16 becomes 16 * 255 / 31 = 131.
    const int rs = shiftOf (image->red_mask), gs = shiftOf (image->green_mask), bs = shiftOf (image->blue_mask);
    const unsigned long rm = image->red_mask >> rs, gm = image->green_mask >> gs, bm = image->blue_mask >> bs;
    const auto to8 = [] (unsigned long value, unsigned long max) { return (std::uint32_t) (max == 0 ? 0 : value * 255 / max); };

    result.width = attributes.width;
    result.height = attributes.height;
    result.argb.resize ((size_t) result.width * (size_t) result.height);
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x)
        {
            const unsigned long p = XGetPixel (image, x, y);
            result.argb[(size_t) y * (size_t) result.width + (size_t) x] = 0xFF000000u | (to8 ((p >> rs) & rm, rm) << 16)
                                                                          | (to8 ((p >> gs) & gm, gm) << 8) | to8 ((p >> bs) & bm, bm);
        }
    XDestroyImage (image);
    return result;
}

bool Connection::requestClose (unsigned long window)
{
    if (display == nullptr || window == 0)
        return false;
    auto* d = asDisplay (display);
    const Atom protocols = XInternAtom (d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (d, "WM_DELETE_WINDOW", False);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window, whatever events it
    // selected. True means it was sent, not that the program has closed.
    const bool sent = XSendEvent (d, window, False, NoEventMask, &event) != 0;
    XFlush (d);
    return sent;
}

Capture Connection::captureScreen()
{
    return display == nullptr ? Capture {} : capture (DefaultRootWindow (asDisplay (display)));
}

bool Connection::screenPosition (unsigned long window, int& x, int& y)
{
    if (display == nullptr || window == 0)
        return false;
    auto* d = asDisplay (display);
    Window child = 0;
    return XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child) != 0;
}

// Does not wait for the move, and a window manager may alter it; screenPosition tells where the
// window ended up.
void Connection::moveWindow (unsigned long window, int x, int y)
{
    if (display == nullptr || window == 0)
        return;
    XMoveWindow (asDisplay (display), window, x, y);
    XFlush (asDisplay (display));
}

bool Connection::canFakeInput()
{
    int event = 0, error = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (asDisplay (display), &event, &error, &major, &minor) != 0;
}

void Connection::moveMouse (int x, int y)
{
    if (display == nullptr)
        return;
    // Screen -1 stands for the one the pointer is on.
    XTestFakeMotionEvent (asDisplay (display), -1, x, y, CurrentTime);
    XFlush (asDisplay (display));
}

// The button stays down on the server until releaseButton, which lets a test move the mouse in
// between for a drag.
void Connection::pressButton (int button)
{
    if (display == nullptr)
        return;
    XTestFakeButtonEvent (asDisplay (display), (unsigned int) button, True, CurrentTime);
    XFlush (asDisplay (display));
}

void Connection::releaseButton (int button)
{
    if (display == nullptr)
        return;
    XTestFakeButtonEvent (asDisplay (display), (unsigned int) button, False, CurrentTime);
    XFlush (asDisplay (display));
}

void Connection::click (int x, int y, int button)
{
    // A pause between the steps, so that the program sees a hand's pace
    // rather than three events in one read.
    const auto pause = [] { std::this_thread::sleep_for (std::chrono::milliseconds (60)); };
    // The pointer must arrive before the press, which lands wherever it is. The three pauses make
    // the call block for at least 180 ms.
    moveMouse (x, y);
    pause();
    pressButton (button);
    pause();
    releaseButton (button);
    pause();
}

void Connection::tapKey (const char* keysymName)
{
    if (display == nullptr)
        return;
    auto* d = asDisplay (display);
    const KeySym symbol = XStringToKeysym (keysymName);
    // An unknown name, or a symbol with no key on the current layout, gives 0 and the tap is
    // silently dropped. No modifier is pressed, so "A" taps the same key as "a".
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode (d, symbol);
    if (code == 0)
        return;
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XFlush (d);
    std::this_thread::sleep_for (std::chrono::milliseconds (40));
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    XFlush (d);
}

void Connection::wake (unsigned long window)
{
    if (display == nullptr || window == 0)
        return;
    auto* d = asDisplay (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, "TYVESSA_TEST_WAKE", False);
    event.xclient.format = 32;
    XSendEvent (d, window, False, NoEventMask, &event);
    XFlush (d);
}
} // namespace tyvtest::x11
