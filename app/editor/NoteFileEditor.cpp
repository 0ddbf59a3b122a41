#include "app/editor/NoteFileEditor.h"

#include <sys/stat.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "app/editor/EditorText.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/look/Cards.h"
#include "app/state/AppState.h"
#include "app/state/FileMoves.h"
#include "core/notes/Frontmatter.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/vault/ConflictCopyName.h"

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
  connect(&FileMoves::of(m_appState), &FileMoves::moved, this, &NoteFileEditor::followMove);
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
  // After a deletion outside, the next edit is what writes the file anew.
  m_deletedOutside = false;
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
  // Taken before the read: a change in between makes the next write look again.
  m_diskStamp = stampOf(path);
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
  registerBuffer();
  if (!text.isEmpty()) emit textChanged(m_text, false);
}

void NoteFileEditor::registerBuffer() {
  if (m_buffer) {
    m_appState.unregisterEditorBuffer(m_buffer);
    m_buffer->onExternalReplace = nullptr;
    m_buffer->onFlush = nullptr;
    m_buffer->onReveal = nullptr;
  }
  m_buffer = std::make_shared<EditorBuffer>(m_options.fileURL, m_text);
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
}

// ---- Changes and saving
// ----------------------------------------------------------------------------

void NoteFileEditor::changed() {
  m_unreported = false;
  // After a deletion outside, the next edit is what writes the file anew.
  m_deletedOutside = false;
  if (m_buffer) m_buffer->setText(m_text);
  emit textChanged(m_text, m_text != m_loadedText);
  scheduleSave();
}

void NoteFileEditor::scheduleSave() {
  if (m_readOnly) return;
  m_saveTimer->start();
}

NoteFileEditor::DiskStamp NoteFileEditor::stampOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return DiskStamp{true, quint64(st.st_ino), qint64(st.st_size),
                   qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QString NoteFileEditor::outsideCopyName(const QString& notePath, const QDateTime& at, int number) {
  return ConflictCopyName::make(QFileInfo(notePath).completeBaseName(), QStringLiteral("Extern"),
                                at, QStringLiteral(".md"), number);
}

std::optional<QString> NoteFileEditor::keepOutsideVersion(const QByteArray& bytes) {
  const QString folder = CanonicalPath::parentFolder(m_options.fileURL);
  const QDateTime at = QDateTime::currentDateTime();
  for (int n = 1; n <= 100; ++n) {
    const QString path = Files::join(folder, outsideCopyName(m_options.fileURL, at, n));
    if (Files::exists(path) || QFileInfo(path).isSymLink()) {
      if (Files::read(path) == bytes) return path;  // kept a moment ago
      continue;
    }
    if (Files::createNew(path, bytes, true)) return path;
    // Lost a race for the name: try the next one; any other failure ends here.
    if (!Files::exists(path) && !QFileInfo(path).isSymLink()) return std::nullopt;
  }
  return std::nullopt;
}

void NoteFileEditor::noticeDeleted() {
  m_deletedOutside = true;
  m_diskStamp = {};
  m_appState.setStatusMessage(displayName() +
                              QStringLiteral(" wurde außerhalb gelöscht; Tippen legt die Datei "
                                             "neu an."));
}

bool NoteFileEditor::takeOutsideChange(bool closing) {
  const QString path = m_options.fileURL;
  const DiskStamp now = stampOf(path);
  if (now == m_diskStamp) return true;
  if (!now.exists) {
    // Deleted since it was read. The closing save keeps the typing all the same.
    if (closing) return true;
    noticeDeleted();
    return false;
  }
  const std::optional<QString> disk = Files::readText(path);
  if (disk && *disk == m_loadedText) {  // touched, or rewritten with the same text
    m_diskStamp = now;
    return true;
  }
  if (disk && disk->startsWith(m_loadedText)) {
    takeAppended(*disk);
    m_diskStamp = now;
    return true;
  }
  const std::optional<QByteArray> bytes = Files::read(path);
  const std::optional<QString> copy = bytes ? keepOutsideVersion(*bytes) : std::nullopt;
  if (!copy) {
    // Never overwrite a text that could not be kept.
    m_appState.setStatusMessage(displayName() +
                                QStringLiteral(" wurde außerhalb geändert und konnte nicht "
                                               "gespeichert werden: die andere Fassung ließ sich "
                                               "nicht sichern"));
    return false;
  }
  m_diskStamp = now;
  m_appState.setStatusMessage(displayName() +
                              QStringLiteral(" wurde außerhalb geändert; die andere Fassung liegt "
                                             "daneben als ") +
                              CanonicalPath::lastComponent(*copy));
  // Our own writes do not wake the watcher: the copy is listed by a reload.
  m_appState.reload();
  return true;
}

bool NoteFileEditor::writeFile(bool closing) {
  // A rename the watcher has not read yet changes where this text belongs.
  FileMoves::of(m_appState).readPending();
  if (m_readOnly || m_text == m_loadedText) return true;
  if (!takeOutsideChange(closing)) return false;
  const Files::WriteResult written = Files::writeText(m_options.fileURL, m_text, true);
  if (!written) {
    m_appState.setStatusMessage(
        displayName() + QStringLiteral(" konnte nicht gespeichert werden: ") + written.error);
    return false;
  }
  m_diskStamp = stampOf(m_options.fileURL);
  m_loadedText = m_text;
  m_saveTimer->stop();
  m_appState.scheduleIndexRebuild(AppState::reloadIndexDelay);
  m_appState.announceSaved(m_options.fileURL);
  return true;
}

void NoteFileEditor::saveNow() {
  m_saveTimer->stop();
  reportEdits();
  if (m_readOnly || m_deletedOutside || m_text == m_loadedText) return;
  writeFile(false);
}

void NoteFileEditor::close() {
  if (m_closed) return;
  m_closed = true;
  m_saveTimer->stop();
  takeEdits();
  const bool written = m_readOnly || m_text == m_loadedText || writeFile(true);
  if (!written && m_text != m_loadedText) {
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

void NoteFileEditor::takeAppended(const QString& disk) {
  QString appended = disk.mid(m_loadedText.size());
  // The other program began a new line; after the typing it stays a line of its own.
  const bool newLine = m_loadedText.isEmpty() || m_loadedText.endsWith(u'\n');
  if (newLine && !m_text.isEmpty() && !m_text.endsWith(u'\n') && !appended.startsWith(u'\n') &&
      !appended.startsWith(u'\r'))
    appended.prepend(m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
  m_loadedText = disk;
  // The text arrives after everything the caret or selection covers: they stay where the
  // user is typing, not after the new lines.
  MarkdownTextView* view = m_editor->textView();
  const QTextCursor before = view->textCursor();
  const int anchor = before.anchor();
  const int position = before.position();
  setFullText(m_text + appended);
  const QTextCursor after = view->textCursor();
  if (after.anchor() != anchor || after.position() != position) {
    QTextCursor kept(view->document());
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    view->setTextCursor(kept);
  }
}

void NoteFileEditor::syncFromDisk() {
  if (m_readOnly || m_closed) return;
  takeEdits();
  const DiskStamp now = stampOf(m_options.fileURL);
  if (!now.exists) {
    // Gone from disk: the text stays on screen. A file never written yet, a removal already
    // told and one of our own (a rename by the program) say nothing.
    if (m_diskStamp.exists && !m_deletedOutside && !Files::isRecentOwnChange(m_options.fileURL))
      noticeDeleted();
    return;
  }
  // A file that cannot be read now (not UTF-8) changes nothing here.
  const std::optional<QString> disk = Files::readText(m_options.fileURL);
  if (!disk || *disk == m_loadedText) {
    if (disk) m_diskStamp = now;
    return;
  }
  if (m_text == m_loadedText) {
    m_crlf = EditorText::isCrlf(*disk);
    m_loadedText = *disk;
    m_diskStamp = now;
    setFullText(*disk);
  } else if (disk->startsWith(m_loadedText)) {
    takeAppended(*disk);
    m_diskStamp = now;
  }
  // Any other change meets the next save, which keeps it beside the note before writing.
  if (m_buffer) m_buffer->setText(m_text);
}

void NoteFileEditor::followMove(const QString& from, const QString& to) {
  const QString key = AppState::pathKey(m_options.fileURL);
  const QString fromKey = AppState::pathKey(from);
  QString moved;
  if (key == fromKey)
    moved = to;
  else if (key.startsWith(fromKey + u'/'))
    moved = to + key.mid(fromKey.size());
  else
    return;
  // Renamed in its folder: the folder keeps the spelling the editor was given.
  const QString folder = CanonicalPath::parentFolder(m_options.fileURL);
  if (AppState::pathKey(folder) == AppState::pathKey(CanonicalPath::parentFolder(moved)))
    moved = Files::join(folder, CanonicalPath::lastComponent(moved));
  m_options.fileURL = moved;
  m_editor->setFileURL(moved);
  m_deletedOutside = false;
  // Also while closing: the closing save then goes to the new path.
  if (!m_readOnly && !m_closed) registerBuffer();
  emit fileFollowed(moved);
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
