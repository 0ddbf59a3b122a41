/*
 * Turns a hot key setting into a grab and turns a failed grab into a message for the user. apply
 * maps the setting to a combination, has the backend grab it and, on failure, passes a text to
 * `report` unless the same failure was told before. Presses come back through the backend's signal
 * to `onTrigger`. Set `report` before the first apply: a failure counts as told even when nobody
 * listens.
 */
#include "app/state/HotkeyManager.h"

HotkeyManager::HotkeyManager(std::unique_ptr<GlobalHotkey> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)) {
  // Only a backend that was passed in is connected here; one made later is connected in backend().
  if (m_backend)
    connect(m_backend.get(), &GlobalHotkey::activated, this, [this] {
      if (onTrigger) onTrigger();
    });
}

HotkeyManager::~HotkeyManager() = default;

GlobalHotkey& HotkeyManager::backend() {
  if (!m_backend) {
    m_backend = std::make_unique<GlobalHotkey>();
    connect(m_backend.get(), &GlobalHotkey::activated, this, [this] {
      if (onTrigger) onTrigger();
    });
  }
  return *m_backend;
}

GlobalHotkey::Combination HotkeyManager::combination(CaptureHotkey hotkey) {
  constexpr quint32 space = 0x20, n = 0x6e;
  switch (hotkey) {
    case CaptureHotkey::optionSpace:
      return {space, GlobalHotkey::alt};
    case CaptureHotkey::controlOptionN:
      return {n, GlobalHotkey::control | GlobalHotkey::alt};
    case CaptureHotkey::optionCommandN:
      return {n, GlobalHotkey::super | GlobalHotkey::alt};
  }
  // Reached only by a value outside the enum, which then acts like optionSpace.
  return {space, GlobalHotkey::alt};
}

QString HotkeyManager::label(CaptureHotkey hotkey) {
  switch (hotkey) {
    case CaptureHotkey::optionSpace:
      return QStringLiteral("Alt+Leertaste");
    case CaptureHotkey::controlOptionN:
      return QStringLiteral("Strg+Alt+N");
    case CaptureHotkey::optionCommandN:
      return QStringLiteral("Super+Alt+N");
  }
  return {};
}

QString HotkeyManager::message(CaptureHotkey hotkey, GlobalHotkey::Status status) {
  // Starts with a space because it is appended to a finished sentence. The `taken` case leaves it
  // out, since another combination may still work there.
  const QString proposal = QStringLiteral(
      " Lege in den Systemeinstellungen ein Tastenkürzel für „tamblix --capture“ an.");
  switch (status) {
    case GlobalHotkey::Status::grabbed:
      return {};
    case GlobalHotkey::Status::taken:
      return QStringLiteral("Das Tastenkürzel ") + label(hotkey) +
             QStringLiteral(" ist schon vergeben. Wähle in den Einstellungen ein anderes.");
    case GlobalHotkey::Status::wayland:
      return QStringLiteral(
                 "In einer Wayland-Sitzung kann Tamblix! kein globales Tastenkürzel "
                 "belegen.") +
             proposal;
    case GlobalHotkey::Status::noDisplay:
      return QStringLiteral("Ohne X-Server kann Tamblix! kein globales Tastenkürzel belegen.") +
             proposal;
    case GlobalHotkey::Status::failed:
      return QStringLiteral("Das Tastenkürzel ") + label(hotkey) +
             QStringLiteral(" konnte nicht belegt werden.") + proposal;
  }
  return {};
}

void HotkeyManager::apply(CaptureHotkey hotkey) {
  // Recorded before the grab, so current() names the requested setting even when the grab fails;
  // lastStatus() tells whether it is held.
  m_current = hotkey;
  m_status = backend().grab(combination(hotkey));
  if (m_status == GlobalHotkey::Status::grabbed) return;
  // Once per combination and kind of failure; a session without grabs is told once only.
  const bool sessionWide =
      m_status == GlobalHotkey::Status::wayland || m_status == GlobalHotkey::Status::noDisplay;
  // A taken combination gets the status number, "/" and the setting's raw text, so each setting is
  // told separately. Under Wayland the key is the number alone, so switching settings stays quiet.
  const QString key =
      QString::number(int(m_status)) + (sessionWide ? QString() : u'/' + toRaw(hotkey));
  if (m_told.contains(key)) return;
  m_told.insert(key);
  if (report) report(message(hotkey, m_status));
}
