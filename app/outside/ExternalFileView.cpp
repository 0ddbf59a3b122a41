/*
 * Wraps a note page around a single outside file, either as a page of the main window or alone in
 * a document window. The constructor builds the header buttons first, because the page takes them
 * as part of its inputs, and the reveal action last, because it needs the page's editor. While the
 * view is visible, a watcher on the file's folder makes the application state reload; hiding the
 * view ends the watch.
 */
#include "app/outside/ExternalFileView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/editor/AIReformatHeaderButton.h"
#include "app/editor/NoteFileEditor.h"
#include "app/look/HeaderIconButton.h"
#include "app/note/NotePage.h"
#include "app/state/AppServices.h"
#include "app/settings/ShotsMode.h"
#include "core/text/CanonicalPath.h"
#include "platform/FileReveal.h"
#include "platform/VaultWatcher.h"

ExternalFileView::ExternalFileView(AppServices& services, const QString& filePath, bool standalone,
                                   QWidget* parent)
    : QWidget(parent), m_services(services), m_filePath(filePath), m_standalone(standalone) {
  setObjectName(QStringLiteral("externalFilePage"));
  auto* accessory = new QWidget;
  auto* row = new QHBoxLayout(accessory);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  m_reveal = new HeaderIconButton(QStringLiteral("folder"),
                                  QStringLiteral("Im Dateimanager zeigen"), accessory);
  const QString path = m_filePath;
  connect(m_reveal, &QAbstractButton::clicked, this, [path] { FileReveal::reveal(path); });
  row->addWidget(m_reveal);
  row->addWidget(new AIReformatHeaderButton(accessory));
  // A standalone view gets neither the close button nor a title on the page.
  if (!standalone) {
    m_close =
        new HeaderIconButton(QStringLiteral("xmark"),
                             QStringLiteral("Datei schließen (bleibt auf der Platte)"), accessory);
    AppState* state = &services.appState();
    connect(m_close, &QAbstractButton::clicked, this, [state, path] { state->closeFile(path); });
    row->addWidget(m_close);
  }

  NotePage::Inputs inputs;
  if (!standalone) inputs.title = QFileInfo(m_filePath).completeBaseName();
  inputs.filePath = m_filePath;
  inputs.subtitle = subtitleFor(m_filePath, QString(), ShotsMode::outputDir().has_value());
  inputs.accessory = accessory;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_note = new NotePage(services.appState(), services.settings(), services.defaults(),
                          &services.palette(), inputs, this);
  layout->addWidget(m_note);
  if (!standalone) {
    // Opened again from outside, the file comes forward on this page of the main window.
    QPointer<AppServices> weak = &services;
    setRevealAction([weak, path] {
      if (!weak) return false;
      // The page is selected before the window is shown, so the window comes up with this file.
      weak->appState().setLastSelection(QStringLiteral("f:") + path);
      weak->showMainWindow();
      return true;
    });
  }
}

ExternalFileView::~ExternalFileView() = default;

// An empty home means the default one; passing another gives a result that does not depend on the
// user's own. With shots set, the path plays no part.
QString ExternalFileView::subtitleFor(const QString& filePath, const QString& home, bool shots) {
  if (shots) return QStringLiteral("~/Dokumente/Meetings");
  const QString folder = CanonicalPath::parentFolder(CanonicalPath::standardized(filePath));
  return home.isEmpty() ? HomePath::abbreviate(folder) : HomePath::abbreviate(folder, home);
}

void ExternalFileView::setRevealAction(std::function<bool()> reveal) {
  // Without an editor the action is dropped, not kept for later.
  if (NoteFileEditor* editor = m_note->editor()) editor->setRevealAction(std::move(reveal));
}

void ExternalFileView::flush() {
  // Saves at once through the editor; without one there is nothing to save.
  if (NoteFileEditor* editor = m_note->editor()) editor->saveNow();
}

void ExternalFileView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A view can be shown more than once, and a running watcher is kept.
  if (!m_watcher) startWatcher();
}

void ExternalFileView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Deleting empties the guarded pointer, which is how the next showEvent() knows to start a new
  // watcher.
  delete m_watcher.data();
}

void ExternalFileView::startWatcher() {
  // Ensures there is never more than one watcher per view.
  delete m_watcher.data();
  QPointer<AppState> state = &m_services.appState();
  // Only the folder itself: a file in the home folder must not watch the whole home tree.
  m_watcher = new VaultWatcher(
      {CanonicalPath::parentFolder(m_filePath)}, VaultWatcher::Depth::folder,
      [state] {
        // The state is held through a guarded pointer, so a late report after its end does
        // nothing.
        if (state) state->reload();
      },
      this);
}
