#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/settings/SettingEnums.h"

class AppServices;
class FileWindowManager;
class QFileDialog;

// The one way outside Markdown and text files come in: handed over at launch or by a second
// launch, chosen in the open dialog, dropped on the sidebar. Keeps the files with one of the
// five extensions (in any letter case), lists each among the desktop's recent files and shows
// it in the main window or in a document window, as asked or as the settings say.
//
// One live editor per file: a file already open somewhere (a document window, the main
// window's page, by any spelling or link) is brought forward there instead of opened twice.
class ExternalFileOpener : public QObject {
  Q_OBJECT
 public:
  static const QStringList& allowedExtensions();  // "md", "markdown", "mdown", "txt", "text"
  static bool isAllowed(const QString& path);
  // The open dialog's name filter: each extension in any letter case ("*.[mM][dD]" …).
  static QStringList nameFilterPatterns();

  // Whether this installed copy opens Markdown files on the desktop; false when it cannot
  // tell. Registering it gives one German line on failure, empty on success (nothing is done
  // for a copy that is not installed).
  static bool isDefaultMarkdownApp();
  static QString makeDefaultMarkdownApp();

  explicit ExternalFileOpener(AppServices& services, QObject* parent = nullptr);
  ~ExternalFileOpener() override;

  FileWindowManager& windows() const { return *m_windows; }

  // Opens the files (absolute or relative paths, or file URLs) in that mode or the set one.
  void open(const QStringList& paths, std::optional<ExternalFileMode> mode = std::nullopt);
  // "Markdown-Datei öffnen": the open dialog, then open() with what was chosen.
  void presentOpenPanel(std::optional<ExternalFileMode> mode = std::nullopt);
  // Runs the configured dialog and gives the chosen files; tests stand in for the user.
  std::function<QStringList(QFileDialog& dialog)> runDialog;

  // The desktop's recent-files list written to; empty is the user's.
  QString recentListPath;

 private:
  AppServices& m_services;
  FileWindowManager* m_windows = nullptr;
};
