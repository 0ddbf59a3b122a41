/*
 * Sends requests about a window to the X11 window manager through xcb. The window functions borrow
 * Qt's own connection, look up the atoms they need by name, then set a property on the window or
 * send a client message to the root window, and flush at the end because xcb only queues requests.
 * Without an X11 connection the xcb part is skipped. The last key time is a plain global, stored
 * by one caller and read back by another.
 */
#include "platform/WindowActivation.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Null without an application object or on a platform other than X11. Qt owns the connection, so
// callers must not close it.
xcb_connection_t* connection() {
  auto* app = qGuiApp;
  if (!app) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  // The 0 asks the server to create an unknown atom, so XCB_ATOM_NONE from here means the request
  // failed, not that the name is new.
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t a = reply->atom;
  std::free(reply);
  return a;
}

xcb_window_t rootOf(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

quint32 g_lastKeyTime = 0;

// A request to the window manager about `id`: sent to the root window, where the manager
// listens through its substructure redirect.
void sendToManager(xcb_connection_t* c, xcb_window_t id, xcb_atom_t type,
                   std::array<quint32, 5> data) {
  const xcb_window_t root = rootOf(c);
  if (root == XCB_WINDOW_NONE || type == XCB_ATOM_NONE) return;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = id;
  event.type = type;
  std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace

namespace WindowActivation {

quint32 lastKeyTime() { return g_lastKeyTime; }
void noteKeyTime(quint32 time) { g_lastKeyTime = time; }

void setUserTime(QWidget* window, quint32 userTime) {
  xcb_connection_t* c = connection();
  // A user time of 0 on a window asks the manager not to focus it when it is mapped, so an unknown
  // time must not be written.
  if (!c || !window || userTime == 0) return;
  const auto id = xcb_window_t(window->winId());
  const xcb_atom_t userTimeAtom = atom(c, "_NET_WM_USER_TIME");
  if (userTimeAtom == XCB_ATOM_NONE) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, userTimeAtom, XCB_ATOM_CARDINAL, 32, 1,
                      &userTime);
  xcb_flush(c);
}

void bringForward(QWidget* window) {
  if (!window) return;
  // show() keeps the minimized state, so a minimized window has to be restored first.
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
  xcb_connection_t* c = connection();
  if (!c) return;
  // Source 2: a pager's request, made for the user; the current time, as the launch that
  // asked carries none the window manager would trust more.
  sendToManager(c, xcb_window_t(window->winId()), atom(c, "_NET_ACTIVE_WINDOW"),
                {2, XCB_CURRENT_TIME, 0, 0, 0});
  xcb_flush(c);
}

void setOnAllWorkspaces(QWidget* window) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  const auto id = xcb_window_t(window->winId());
  const xcb_atom_t state = atom(c, "_NET_WM_STATE");
  const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
  const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
  if (state == XCB_ATOM_NONE) return;
  const auto send = [&](xcb_atom_t type, std::array<quint32, 5> data) {
    sendToManager(c, id, type, data);
  };
  send(state, {1 /* add */, sticky, 0, 1 /* normal application */, 0});
  // 0xFFFFFFFF stands for all desktops; the 1 after it names a normal application as the source.
  if (desktop != XCB_ATOM_NONE) send(desktop, {0xFFFFFFFFu, 1, 0, 0, 0});
  xcb_flush(c);
}

}  // namespace WindowActivation
