#include "app/editor/NoteFileEditor.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

#include "app/editor/EditorText.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/look/Cards.h"
#include "app/state/AppState.h"
#include "core/notes/Frontmatter.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"

NoteFileEditor::NoteFileEditor(AppState& appState, PaletteState* palette, Options options,
                           QWidget* parent)
    : QWidget(parent), m_appState(appState), m_options(std::move(options)) {
  m_editor = new MarkdownEditorView(&appState, palette);
  m_editor->setBadgesEnabled(m_options.badgesEnabled);
  m_editor->setFileURL(m_options.fileURL);
  m_editor->setMarkerMode(m_options.markerMode);
  m_editor->setMaxTextWidth(m_options.maxTextWidth);
  m_editor->setOnMergeProperties([this](const QList<Frontmatter::Entry>& entries) {
    takeEdits();
    const QString merged = Frontmatter::merging(entries, m_text);
    if (merged != m_text) setFullText(merged);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (m_options.surface) {
    auto* surface = new InsetSurface(14, false, this);
    auto* inner = new QVBoxLayout(surface);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_editor);
    layout->addWidget(surface);
  } else {
    layout->addWidget(m_editor);
  }

  m_saveTimer = new QTimer(this);
  m_saveTimer->setSingleShot(true);
  m_saveTimer->setInterval(autosaveDelayMs);
  m_saveTimer->setTimerType(Qt::PreciseTimer);
  connect(m_saveTimer, &QTimer::timeout, this, &NoteFileEditor::saveNow);

  connect(m_editor, &MarkdownEditorView::edited, this, &NoteFileEditor::bodyEdited);
  connect(&m_appState, &AppState::fileVersionChanged, this, &NoteFileEditor::syncFromDisk);
  // A picture that was not there yet may have arrived with the change.
  connect(&m_appState, &AppState::fileVersionChanged, this, [this] {
    if (m_editor->textView()->hasUnresolvedEmbeds())
      m_editor->textView()->restyleUnresolvedEmbeds();
  });
  connect(&m_appState, &AppState::jumpRequestChanged, this, &NoteFileEditor::pushJump);
  // Another editor of the same file saved: take its text now, before this one saves over it.
  connect(&m_appState, &AppState::noteSaved, this, [this](const QString& key) {
    if (key == AppState::pathKey(m_options.fileURL)) syncFromDisk();
  });
  connect(&m_appState, &AppState::indexVersionChanged, this,
          [this] { m_editor->setIndexVersion(m_appState.indexVersion()); });

  load();
  m_editor->setIndexVersion(m_appState.indexVersion());
  pushJump();
}

NoteFileEditor::~NoteFileEditor() {
  close();
  // The text view goes with the widget's children, after this object's own members.
  disconnect(m_editor, nullptr, this, nullptr);
  disconnect(&m_appState, nullptr, this, nullptr);
}

QString NoteFileEditor::displayName() const { return QFileInfo(m_options.fileURL).fileName(); }

// ---- Text and body -----------------------------------------------------------------------------

QString NoteFileEditor::bodyOf(const QString& text) const {
  const QString lf = m_crlf ? EditorText::toLf(text) : text;
  return Frontmatter::split(lf).body;
}

// Typing only marks the body as changed: the full text is put together when something reads
// it (a save, another writer, the page's count), so a keystroke costs the same in a long
// note as in a short one, and the frontmatter is split once per pause instead of per key.
void NoteFileEditor::bodyEdited() {
  if (m_pushing > 0) return;
  m_editsPending = true;
  scheduleSave();
}

const QString& NoteFileEditor::text() const {
  const_cast<NoteFileEditor*>(this)->takeEdits();
  return m_text;
}

bool NoteFileEditor::takeEdits() {
  if (!m_editsPending) return false;
  m_editsPending = false;
  const QString body = m_editor->text();
  const QString lf = m_crlf ? EditorText::toLf(m_text) : m_text;
  const QString full = Frontmatter::split(lf).head + body;
  const QString file = m_crlf ? EditorText::toCrlf(full) : full;
  if (file == m_text) return false;
  m_text = file;
  m_unreported = true;
  if (m_buffer) m_buffer->setText(m_text);
  return true;
}

void NoteFileEditor::reportEdits() {
  takeEdits();
  if (!std::exchange(m_unreported, false)) return;
  emit textChanged(m_text, m_text != m_loadedText);
}

void NoteFileEditor::showBody() {
  ++m_pushing;
  m_editor->setText(bodyOf(m_text));
  --m_pushing;
}

void NoteFileEditor::setFullText(const QString& text) {
  takeEdits();
  if (text == m_text) return;
  m_text = text;
  showBody();
  changed();
}

// ---- Loading ------------------------------------------------------------------------------------

void NoteFileEditor::load() {
  const QString path = m_options.fileURL;
  QString text = m_options.templateText;
  const QFileInfo info(path);
  std::optional<QString> reason;
  if (info.exists() || info.isSymLink()) {
    if (const std::optional<QString> read = Files::readText(path)) {
      text = *read;
      if (EditorText::holdsStandIns(text))
        reason = QStringLiteral("enthält interne Zeichen des Editors");
    } else {
      reason = Files::read(path) ? QStringLiteral("keine gültige UTF-8-Datei")
                                 : QStringLiteral("Datei nicht lesbar");
    }
  }
  if (reason) {
    // Shown as far as it can be, but never written and never offered to other writers.
    m_readOnly = true;
    const std::optional<QByteArray> bytes = Files::read(path);
    text = bytes ? QString::fromUtf8(*bytes) : QString();
    m_appState.setStatusMessage(displayName() + QStringLiteral(" konnte nicht geöffnet werden: ") +
                                *reason);
  }
  m_crlf = EditorText::isCrlf(text);
  m_text = text;
  m_loadedText = text;
  ++m_pushing;
  m_editor->loadText(bodyOf(text));
  --m_pushing;
  m_editor->textView()->setReadOnly(m_readOnly);
  if (m_readOnly) return;

  if (m_buffer) m_appState.unregisterEditorBuffer(m_buffer);
  m_buffer = std::make_shared<EditorBuffer>(path, text);
  m_buffer->onExternalReplace = [this](const QString& replaced) {
    m_crlf = EditorText::isCrlf(replaced) || (m_crlf && !replaced.contains(u'\n'));
    m_loadedText = replaced;
    setFullText(replaced);
  };
  m_buffer->onFlush = [this] {
    m_saveTimer->stop();
    saveNow();
  };
  m_buffer->onReveal = [this] {
    if (m_reveal) return m_reveal();
    if (!isVisible()) return false;
    QWidget* top = window();
    if (top->isMinimized()) top->showNormal();
    top->raise();
    top->activateWindow();
    m_editor->textView()->setFocus();
    return true;
  };
  m_appState.registerEditorBuffer(m_buffer);
  if (!text.isEmpty()) emit textChanged(m_text, false);
}

// ---- Changes and saving
// ----------------------------------------------------------------------------

void NoteFileEditor::changed() {
  m_unreported = false;
  if (m_buffer) m_buffer->setText(m_text);
  emit textChanged(m_text, m_text != m_loadedText);
  scheduleSave();
}

void NoteFileEditor::scheduleSave() {
  if (m_readOnly) return;
  m_saveTimer->start();
}

bool NoteFileEditor::writeFile() {
  const Files::WriteResult written = Files::writeText(m_options.fileURL, m_text, true);
  if (!written) {
    m_appState.setStatusMessage(
        displayName() + QStringLiteral(" konnte nicht gespeichert werden: ") + written.error);
    return false;
  }
  m_loadedText = m_text;
  m_appState.scheduleIndexRebuild(AppState::reloadIndexDelay);
  m_appState.announceSaved(m_options.fileURL);
  return true;
}

void NoteFileEditor::saveNow() {
  m_saveTimer->stop();
  reportEdits();
  if (m_readOnly || m_text == m_loadedText) return;
  writeFile();
}

void NoteFileEditor::close() {
  if (m_closed) return;
  m_closed = true;
  m_saveTimer->stop();
  takeEdits();
  if (!m_readOnly && m_text != m_loadedText && !writeFile()) {
    // The last chance to keep the typing: a copy beside the state file.
    const QFileInfo state(m_appState.config().stateFile);
    const QFileInfo note(m_options.fileURL);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString copy = state.absolutePath() + QStringLiteral("/Wiederherstellung/") +
                         note.completeBaseName() + u'-' + stamp +
                         (note.suffix().isEmpty() ? QString() : u'.' + note.suffix());
    const Files::WriteResult saved = Files::writeText(copy, m_text, true);
    m_appState.setStatusMessage(
        displayName() + QStringLiteral(" konnte nicht gespeichert werden: ") +
        (saved ? QStringLiteral("Der Text liegt in ") + copy
               : QStringLiteral("auch die Kopie misslang (") + saved.error + u')'));
  }
  if (m_buffer) {
    m_appState.unregisterEditorBuffer(m_buffer);
    m_buffer->onExternalReplace = nullptr;
    m_buffer->onFlush = nullptr;
    m_buffer->onReveal = nullptr;
    m_buffer.reset();
  }
}

void NoteFileEditor::setRevealAction(std::function<bool()> reveal) { m_reveal = std::move(reveal); }

// ---- Outside changes
// ------------------------------------------------------------------------------

void NoteFileEditor::syncFromDisk() {
  if (m_readOnly || m_closed) return;
  takeEdits();
  // A file that cannot be read now (gone, not UTF-8) changes nothing here.
  const std::optional<QString> disk = Files::readText(m_options.fileURL);
  if (!disk || *disk == m_loadedText) return;
  if (m_text == m_loadedText) {
    m_crlf = EditorText::isCrlf(*disk);
    m_loadedText = *disk;
    setFullText(*disk);
  } else if (disk->startsWith(m_loadedText)) {
    const QString appended = disk->mid(m_loadedText.size());
    m_loadedText = *disk;
    setFullText(m_text + appended);
  }
  if (m_buffer) m_buffer->setText(m_text);
}

void NoteFileEditor::pushJump() {
  const std::optional<AppState::JumpRequest>& jump = m_appState.jumpRequest();
  if (!jump || jump->path != LibraryMigration::canonical(m_options.fileURL)) return;
  AppState::JumpRequest body = *jump;
  const QString lf = m_crlf ? EditorText::toLf(text()) : text();
  if (lf.startsWith(QStringLiteral("---"))) {
    const int head = Frontmatter::lineCountOf(lf);
    if (head > 0) body.line = std::max(0, body.line - head);
  }
  m_editor->setJump(body);
}
