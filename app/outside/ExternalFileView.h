#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppServices;
class HeaderIconButton;
#include "platform/VaultWatcher.h"
class NotePage;

// One Markdown or text file from outside the vault as a full note page: in the main window
// (title, close button) or filling a tab of a document window (`standalone`: the window's
// title carries the name). While on screen it watches the file's folder, not the folders
// below it, and reloads the application state when another program changes something there.
class ExternalFileView : public QWidget {
  Q_OBJECT
 public:
  ExternalFileView(AppServices& services, const QString& filePath, bool standalone,
                   QWidget* parent = nullptr);
  ~ExternalFileView() override;

  // The folder line: the file's folder with a leading home folder as "~", or the fixed demo
  // folder in screenshot mode. An empty home is the user's.
  static QString subtitleFor(const QString& filePath, const QString& home, bool shots);

  const QString& filePath() const { return m_filePath; }
  bool standalone() const { return m_standalone; }
  NotePage* notePage() const { return m_note; }
  HeaderIconButton* revealButton() const { return m_reveal; }
  HeaderIconButton* closeButton() const { return m_close; }  // none when standalone
  VaultWatcher* watcher() const { return m_watcher; }
  // How its editor is brought forward when the file is opened again; set by the host.
  void setRevealAction(std::function<bool()> reveal);
  // The editor saves now (a closing tab or window).
  void flush();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void startWatcher();

  AppServices& m_services;
  QString m_filePath;
  bool m_standalone;
  NotePage* m_note = nullptr;
  HeaderIconButton* m_reveal = nullptr;
  HeaderIconButton* m_close = nullptr;
  QPointer<VaultWatcher> m_watcher;
};
