#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;
class QSocketNotifier;

// A key combination grabbed for the whole X session, over a connection of its own (read
// through a socket notifier on the main thread), so it fires whichever window has focus.
// The grab covers every variant with NumLock and CapsLock on. Where no X server can be
// reached, or the session is Wayland (whose X server sees keys only while an X window has
// focus), nothing is grabbed and the status says so.
class GlobalHotkey : public QObject {
  Q_OBJECT
 public:
  // X modifier masks.
  enum Modifier : quint16 { shift = 1, control = 4, alt = 8, super = 64 };
  struct Combination {
    quint32 keysym = 0;     // e.g. 0x20 space, 0x6e "n"
    quint16 modifiers = 0;  // Modifier bits
    bool operator==(const Combination&) const = default;
  };
  enum class Status {
    grabbed,
    taken,      // another program holds the combination
    wayland,    // a Wayland session: grabs would not see keys
    noDisplay,  // no X server to talk to
    failed,     // the key has no key code, or the server refused otherwise
  };

  // What a session is, from its environment.
  static bool isWaylandSession(const QMap<QString, QString>& environment);

  // Connects to `display` (empty: $DISPLAY) unless the session is Wayland.
  explicit GlobalHotkey(const QString& display = {}, QObject* parent = nullptr);
  // The same with an explicit environment (for tests and for the session check).
  GlobalHotkey(const QString& display, const QMap<QString, QString>& environment,
               QObject* parent = nullptr);
  ~GlobalHotkey() override;

  // Grabs the combination in place of the current one; the old one is released first.
  Status grab(const Combination& combination);
  // Releases the current grab, if any.
  void release();
  bool isGrabbed() const { return m_grabbed; }
  // Why there is no connection: wayland or noDisplay; grabbed when there is one.
  Status connectionStatus() const { return m_connectionStatus; }

 signals:
  // The combination was pressed.
  void activated();

 private:
  void readEvents();
  QList<quint8> keycodes(quint32 keysym) const;
  void ungrabAll();

  xcb_connection_t* m_connection = nullptr;
  xcb_key_symbols_t* m_symbols = nullptr;
  quint32 m_root = 0;
  std::unique_ptr<QSocketNotifier> m_notifier;
  Status m_connectionStatus = Status::noDisplay;
  Combination m_combination;
  QList<quint8> m_keycodes;
  bool m_grabbed = false;
};
