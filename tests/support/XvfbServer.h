#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTest>
#include <cstdlib>

// A private X server for a test (Xvfb, which reports its display number on a pipe), and a
// client that presses keys on it through XTEST. Only the code under test talks to it; Qt
// itself stays on the offscreen platform.
class XvfbServer {
 public:
  XvfbServer() {
    m_process.start(QStringLiteral("Xvfb"),
                    {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
    QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning &&
           !out.contains('\n')) {
      m_process.waitForReadyRead(100);
      out += m_process.readAllStandardOutput();
    }
    if (out.contains('\n')) m_display = u':' + QString::fromLatin1(out.trimmed());
  }
  ~XvfbServer() {
    closeClient();
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(5000);
  }

  // ":N"; empty when the server did not start.
  const QString& display() const { return m_display; }

  // Presses the modifiers (as keysyms), then the key, and lets go in reverse order.
  void press(quint32 keysym, QList<quint32> modifiers = {}) {
    if (!openClient()) return;
    QList<quint8> downs;
    for (quint32 m : modifiers) downs.append(code(m));
    downs.append(code(keysym));
    for (quint8 c : downs) fake(XCB_KEY_PRESS, c);
    for (auto it = downs.rbegin(); it != downs.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
    // A round trip makes sure the server has handled the presses.
    free(xcb_get_input_focus_reply(m_client, xcb_get_input_focus(m_client), nullptr));
  }

  static constexpr quint32 altL = 0xffe9, controlL = 0xffe3, superL = 0xffeb, numLock = 0xff7f;

 private:
  bool openClient() {
    if (m_client) return true;
    m_client = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(m_client)) {
      xcb_disconnect(m_client);
      m_client = nullptr;
      return false;
    }
    m_symbols = xcb_key_symbols_alloc(m_client);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_client)).data->root;
    return true;
  }
  void closeClient() {
    if (m_symbols) xcb_key_symbols_free(m_symbols);
    if (m_client) xcb_disconnect(m_client);
    m_symbols = nullptr;
    m_client = nullptr;
  }
  quint8 code(quint32 keysym) {
    xcb_keycode_t* list = xcb_key_symbols_get_keycode(m_symbols, keysym);
    const quint8 c = list ? list[0] : 0;
    free(list);
    return c;
  }
  void fake(quint8 type, quint8 keycode) {
    xcb_test_fake_input(m_client, type, keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
  }

  QProcess m_process;
  QString m_display;
  xcb_connection_t* m_client = nullptr;
  xcb_key_symbols_t* m_symbols = nullptr;
  xcb_window_t m_root = 0;
};
