/*
 * Filters incoming paths down to the accepted file types and brings each file up in exactly one
 * place. open() does the work, and presentOpenPanel() merely collects paths for it. For each file
 * it first looks for a document window that has it, then either gives it to the application state
 * for the main window or, if no live editor there comes forward, opens a document window.
 */
#include "app/outside/ExternalFileOpener.h"

#include <QFileDialog>
#include <QUrl>

#include "app/outside/FileWindowManager.h"
#include "app/outside/RecentDocuments.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppServices.h"
#include "core/text/CanonicalPath.h"
#include "core/vault/OutsideFileTypes.h"
#include "platform/DefaultApp.h"

// One list for every way outside files come in (the sidebar's drop takes the same).
const QStringList& ExternalFileOpener::allowedExtensions() {
  return OutsideFileTypes::extensions();
}

bool ExternalFileOpener::isAllowed(const QString& path) { return OutsideFileTypes::accepts(path); }

QStringList ExternalFileOpener::nameFilterPatterns() {
  QStringList patterns;
  for (const QString& ext : allowedExtensions()) {
    QString pattern = QStringLiteral("*.");
    // Both cases of each letter are listed, so the filter also finds "NOTIZ.TXT" where patterns
    // match case exactly.
    for (const QChar c : ext) pattern += u'[' + QString(c) + QString(c.toUpper()) + u']';
    patterns.append(pattern);
  }
  return patterns;
}

bool ExternalFileOpener::isDefaultMarkdownApp() { return DefaultApp::isDefault(); }

QString ExternalFileOpener::makeDefaultMarkdownApp() { return DefaultApp::makeDefault(); }

ExternalFileOpener::ExternalFileOpener(AppServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_windows(new FileWindowManager(services, this)) {}

ExternalFileOpener::~ExternalFileOpener() = default;

void ExternalFileOpener::open(const QStringList& paths, std::optional<ExternalFileMode> mode) {
  QStringList files;
  for (const QString& raw : paths) {
    QString path = raw;
    // Only text with a scheme is parsed as a URL; in a plain path, characters such as "#" or "%"
    // belong to the name and must stay as they are.
    if (raw.contains(QStringLiteral("://"))) {
      const QUrl url(raw);
      if (!url.isLocalFile()) continue;  // web addresses and the like are not files
      path = url.toLocalFile();
    }
    if (path.isEmpty() || !isAllowed(path)) continue;
    files.append(CanonicalPath::standardized(path));
  }
  if (files.isEmpty()) return;

  // Both settings are read once, so all files of one call are treated alike.
  const ExternalFileMode chosen = mode.value_or(m_services.settings().externalFileMode());
  const bool asTabs = m_services.settings().externalFilesAsTabs();
  AppState& state = m_services.appState();
  bool toMainWindow = false;
  for (const QString& file : files) {
    // Done before the search for an open editor, so a file that is merely brought forward is
    // listed too.
    RecentDocuments::add(
        file, recentListPath.isEmpty() ? RecentDocuments::defaultListPath() : recentListPath);
    // Where the file is open already, that editor comes forward: never a second one.
    if (m_windows->reveal(file)) continue;
    if (chosen == ExternalFileMode::inApp) {
      state.openFile(file);
      toMainWindow = true;
    } else if (!state.revealLive(file)) {
      m_windows->show(file, asTabs);
    }
  }
  // After the loop, so the main window is shown once however many files went there.
  if (toMainWindow) m_services.showMainWindow();
}

void ExternalFileOpener::presentOpenPanel(std::optional<ExternalFileMode> mode) {
  QFileDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Markdown-Datei öffnen"));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Öffnen"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(QStringLiteral("Markdown und Text (") + nameFilterPatterns().join(u' ') +
                       u')');
  QStringList chosen;
  // A set runDialog replaces exec() entirely. Cancelling leaves the list empty, and nothing is
  // opened.
  if (runDialog) {
    chosen = runDialog(dialog);
  } else if (dialog.exec() == QDialog::Accepted) {
    chosen = dialog.selectedFiles();
  }
  if (!chosen.isEmpty()) open(chosen, mode);
}
