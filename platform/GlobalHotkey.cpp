/*
 * The constructor decides whether there is a connection: a Wayland session, no display name or a
 * failed connect leaves m_connection null, and grab then just returns the stored status. With a
 * connection, grab turns the keysym into key codes, requests each code with each lock variant and
 * keeps the set only if no request was refused. readEvents, called by the socket notifier and once
 * more after a successful grab, turns matching presses into activated. ungrabAll works from
 * m_combination and m_keycodes, so it must run before they are overwritten.
 */
#include "platform/GlobalHotkey.h"
#include "platform/WindowActivation.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcHotkey, "tamblix.hotkey")

namespace {

// CapsLock and NumLock (Mod2 on every common keyboard map) must not stop the combination.
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr quint16 kIgnored = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

QMap<QString, QString> processEnvironment() {
  QMap<QString, QString> env;
  const QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& key : e.keys()) env.insert(key, e.value(key));
  return env;
}

}  // namespace

// Either sign is enough: XDG_SESSION_TYPE "x11" together with a non-empty WAYLAND_DISPLAY still
// counts as Wayland.
bool GlobalHotkey::isWaylandSession(const QMap<QString, QString>& environment) {
  return environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1StringView("wayland") ||
         !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

GlobalHotkey::GlobalHotkey(const QString& display, QObject* parent)
    : GlobalHotkey(display, processEnvironment(), parent) {}

GlobalHotkey::GlobalHotkey(const QString& display, const QMap<QString, QString>& environment,
                           QObject* parent)
    : QObject(parent) {
  if (isWaylandSession(environment)) {
    m_connectionStatus = Status::wayland;
    return;
  }
  const QString name = display.isEmpty() ? environment.value(QStringLiteral("DISPLAY")) : display;
  if (name.isEmpty()) return;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(name.toLocal8Bit().constData(), &screenNumber);
  // xcb_connect returns an object even when it fails, and that object has to be disconnected too.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Roots can only be walked one by one; rem reaches 0 when the display name asks for a screen the
  // server does not have.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return;
  }
  m_connection = c;
  m_root = it.data->root;
  m_symbols = xcb_key_symbols_alloc(c);
  m_connectionStatus = Status::grabbed;
  m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &GlobalHotkey::readEvents);
}

GlobalHotkey::~GlobalHotkey() {
  // The notifier goes first, since xcb_disconnect closes the descriptor it watches.
  m_notifier.reset();
  if (m_connection) {
    ungrabAll();
    xcb_flush(m_connection);
  }
  if (m_symbols) xcb_key_symbols_free(m_symbols);
  if (m_connection) xcb_disconnect(m_connection);
}

QList<quint8> GlobalHotkey::keycodes(quint32 keysym) const {
  QList<quint8> codes;
  if (!m_symbols) return codes;
  // The list is allocated for the caller and ends with XCB_NO_SYMBOL; it is null when no key
  // carries the keysym.
  xcb_keycode_t* list = xcb_key_symbols_get_keycode(m_symbols, keysym);
  if (!list) return codes;
  for (xcb_keycode_t* k = list; *k != XCB_NO_SYMBOL; ++k)
    if (!codes.contains(*k)) codes.append(*k);
  std::free(list);
  return codes;
}

void GlobalHotkey::ungrabAll() {
  for (quint8 code : std::as_const(m_keycodes))
    for (quint16 variant : kLockVariants)
      xcb_ungrab_key(m_connection, code, m_root, m_combination.modifiers | variant);
  m_keycodes.clear();
  m_grabbed = false;
}

void GlobalHotkey::release() {
  if (!m_connection || !m_grabbed) return;
  ungrabAll();
  xcb_flush(m_connection);
}

GlobalHotkey::Status GlobalHotkey::grab(const Combination& combination) {
  if (!m_connection) return m_connectionStatus;
  // From here the old combination is gone, even when the new one turns out to be unavailable.
  release();
  const QList<quint8> codes = keycodes(combination.keysym);
  if (codes.isEmpty()) return Status::failed;

  // Every grab is checked: BadAccess means another client holds that variant.
  QList<xcb_void_cookie_t> cookies;
  for (quint8 code : codes)
    for (quint16 variant : kLockVariants)
      cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, combination.modifiers | variant,
                                          code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  Status status = Status::grabbed;
  // All requests are queued before the first check, so one key code's four variants need not wait
  // for the server one after another. The loop goes on after a refusal so that each error is
  // collected and freed; the first one decides the status.
  for (const xcb_void_cookie_t& cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
      const bool access = error->error_code == 10;  // BadAccess
      if (status == Status::grabbed) status = access ? Status::taken : Status::failed;
      qCWarning(lcHotkey) << "key grab refused, X error" << error->error_code;
      std::free(error);
    }
  }
  // Stored before the status is looked at, because ungrabAll reads both fields to undo a partial
  // grab.
  m_combination = combination;
  m_keycodes = codes;
  if (status != Status::grabbed) {
    // Half a grab is none: give back the variants we did get.
    ungrabAll();
    xcb_flush(m_connection);
    return status;
  }
  m_grabbed = true;
  xcb_flush(m_connection);
  // Waiting for the replies may have queued events inside xcb, which the notifier never
  // sees: read them on the next turn of the event loop.
  QMetaObject::invokeMethod(this, &GlobalHotkey::readEvents, Qt::QueuedConnection);
  return status;
}

void GlobalHotkey::readEvents() {
  if (!m_connection) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS && m_grabbed) {
      const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
      // The lock bits are dropped, and 0xff cuts off the mouse button bits above the modifiers.
      // Control+Alt with NumLock on arrives as 4 + 8 + 16 = 28 and becomes 12, which equals
      // control | alt.
      const quint16 mods = press->state & ~kIgnored & 0xff;
      if (m_keycodes.contains(press->detail) && mods == m_combination.modifiers) {
        WindowActivation::noteKeyTime(press->time);
        // press points into event, so its time is handed on before the free; both happen before
        // the signal, so slots run with the time already noted.
        std::free(event);
        emit activated();
        continue;
      }
    }
    std::free(event);
  }
  // xcb_poll_for_event returns null for an empty queue and for a broken connection alike; only
  // this check tells them apart.
  if (xcb_connection_has_error(m_connection)) {
    // The server went away: stop listening, keep the object harmless.
    qCWarning(lcHotkey) << "X connection lost";
    m_notifier.reset();
    m_grabbed = false;
  }
}
