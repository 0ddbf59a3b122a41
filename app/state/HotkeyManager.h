#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "app/settings/SettingEnums.h"
#include "platform/GlobalHotkey.h"

// The holder of the global quick-capture hot key: grabs the configured combination (in
// place of the one before) and runs `onTrigger` when it is pressed. Where the combination
// cannot be had, `report` gets one German line saying why, once per combination and kind
// of failure.
class HotkeyManager final : public QObject {
  Q_OBJECT
 public:
  // `backend` may be null: then one over the session's X display is made on first use.
  explicit HotkeyManager(std::unique_ptr<GlobalHotkey> backend = {}, QObject* parent = nullptr);
  ~HotkeyManager() override;

  std::function<void()> onTrigger;
  std::function<void(const QString& message)> report;

  // Registers that combination in place of the current one.
  void apply(CaptureHotkey hotkey);
  std::optional<CaptureHotkey> current() const { return m_current; }
  GlobalHotkey::Status lastStatus() const { return m_status; }

  // The X combination of a setting: Alt+Space, Ctrl+Alt+N, Super+Alt+N (Super stands for
  // the Command key, so that the two N settings stay apart).
  static GlobalHotkey::Combination combination(CaptureHotkey hotkey);
  // How the combination is written for the user.
  static QString label(CaptureHotkey hotkey);
  // The line for a failed grab; empty for a grab that worked.
  static QString message(CaptureHotkey hotkey, GlobalHotkey::Status status);

 private:
  GlobalHotkey& backend();

  std::unique_ptr<GlobalHotkey> m_backend;
  std::optional<CaptureHotkey> m_current;
  GlobalHotkey::Status m_status = GlobalHotkey::Status::failed;
  QSet<QString> m_told;
};
