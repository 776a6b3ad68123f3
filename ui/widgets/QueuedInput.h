#pragma once

namespace TyvUI
{
// Input that the window system has delivered but the message loop has not
// seen. On Linux, JUCE dispatches the X server's events only when the
// message loop finds data on the connection's socket; but every request that
// waits for the server (a window's paint waiting for its previous frame,
// the position of the mouse that tooltips and drags ask for) reads whatever
// has arrived into the library's queue without dispatching it. Input read
// that way lies unseen until more data reaches the socket: while pages
// animate, and after the last frame of one, a click or a dropped file can
// wait for seconds, for ever if the hand stays still.
//
// Called on the message thread (the editor's timer does), this looks for
// such input and, when there is some, has the loop's own handler dispatch
// the queue at once, as a message of its own. Returns true when it did.
// Elsewhere it does nothing.
bool dispatchQueuedInput();
} // namespace TyvUI
