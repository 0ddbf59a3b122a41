#pragma once

#include <QtGlobal>

class QWidget;

// What a floating panel or a handed-over window needs from an X11 window manager beyond Qt's
// own window flags. The X11 requests are left out where the session is not X11 (Wayland,
// the offscreen platform).
namespace WindowActivation {

// Marks the window as used at `userTime`, the server time of the key press that asked for
// it, so focus-stealing prevention lets it take the keyboard although the press went to
// another program's window. 0 (unknown) does nothing.
void setUserTime(QWidget* window, quint32 userTime);

// The server time of the last press of the global hot key (0 before the first), kept by the
// hot key's connection for the window the press shows.
quint32 lastKeyTime();
void noteKeyTime(quint32 time);

// Shows, raises and activates the window for a request the user made elsewhere (a file
// handed over by a launch). Besides Qt's own activation it asks the window manager as a
// pager would, which focus-stealing prevention lets through for a direct user request.
void bringForward(QWidget* window);

// Puts the window on every workspace (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP all). Call after
// the window is shown; the request goes to the window manager.
void setOnAllWorkspaces(QWidget* window);

}  // namespace WindowActivation
