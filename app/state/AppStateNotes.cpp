// Note mutation and the registry of the editors' live texts.

#include <QFileInfo>

#include "app/state/AppState.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/text/Text.h"

QString AppState::pathKey(const QString& path) { return LibraryMigration::canonical(path); }

bool AppState::mutateNote(const QString& path, const Transform& transform) {
  const QString name = QFileInfo(path).fileName();
  // An editor of the note takes in its typing lazily: it saves what it holds first, so the
  // transform sees every typed character and its result replaces none of them.
  const EditorBufferPtr editor = m_editorBuffers.value(pathKey(path));
  if (editor && editor->onFlush) editor->onFlush();

  QString current;
  if (const std::optional<QString> live = liveText(path)) {
    current = *live;
  } else {
    const QFileInfo info(path);
    // Only a missing file reads as empty. One that exists but cannot be read as UTF-8
    // would be replaced by the transform of an empty text, so it is left alone.
    if (info.exists() || info.isSymLink()) {
      const std::optional<QString> text = Files::readText(path);
      if (!text) {
        const QString reason = Files::read(path) ? QStringLiteral("keine gültige UTF-8-Datei")
                                                 : QStringLiteral("Datei nicht lesbar");
        setStatusMessage(name + QStringLiteral(" konnte nicht geändert werden: ") + reason);
        return false;
      }
      current = *text;
    }
  }

  const std::optional<QString> changed = transform(current);
  if (!changed) {
    // The caller saw another text: every view re-reads the note from disk.
    reload();
    return false;
  }
  if (Text::equalCanonical(*changed, current)) return true;

  const Files::WriteResult written = Files::writeText(path, *changed, true);
  if (!written) {
    setStatusMessage(name + QStringLiteral(" konnte nicht gespeichert werden: ") + written.error);
    return false;
  }
  applyExternalText(*changed, path);
  bumpFileVersion();
  return true;
}

void AppState::registerEditorBuffer(const EditorBufferPtr& buffer) {
  if (!buffer) return;
  const QString key = pathKey(buffer->filePath());
  QList<std::weak_ptr<EditorBuffer>>& displaced = m_displacedBuffers[key];
  displaced.removeIf([&buffer](const std::weak_ptr<EditorBuffer>& w) {
    const EditorBufferPtr b = w.lock();
    return !b || b == buffer;
  });
  const EditorBufferPtr previous = m_editorBuffers.value(key);
  if (previous && previous != buffer) displaced.append(previous);
  if (displaced.isEmpty()) m_displacedBuffers.remove(key);
  m_editorBuffers.insert(key, buffer);
  emit editorBuffersChanged();
}

void AppState::unregisterEditorBuffer(const EditorBufferPtr& buffer) {
  if (!buffer) return;
  const QString key = pathKey(buffer->filePath());
  auto displaced = m_displacedBuffers.find(key);
  if (displaced != m_displacedBuffers.end()) {
    displaced->removeIf([&buffer](const std::weak_ptr<EditorBuffer>& w) {
      const EditorBufferPtr b = w.lock();
      return !b || b == buffer;
    });
  }
  const auto it = m_editorBuffers.find(key);
  if (it == m_editorBuffers.end() || it->get() != buffer.get()) return;
  m_editorBuffers.erase(it);
  // The editor it displaced is still open: it takes the place back.
  if (displaced != m_displacedBuffers.end()) {
    if (!displaced->isEmpty()) m_editorBuffers.insert(key, displaced->takeLast().lock());
    if (displaced->isEmpty()) m_displacedBuffers.erase(displaced);
  }
  emit editorBuffersChanged();
}

QList<EditorBufferPtr> AppState::liveBuffers(const QString& key) const {
  QList<EditorBufferPtr> buffers;
  if (const EditorBufferPtr active = m_editorBuffers.value(key)) buffers.append(active);
  const QList<std::weak_ptr<EditorBuffer>> displaced = m_displacedBuffers.value(key);
  for (auto it = displaced.crbegin(); it != displaced.crend(); ++it)
    if (const EditorBufferPtr b = it->lock()) buffers.append(b);
  return buffers;
}

std::optional<QString> AppState::liveText(const QString& path) const {
  const auto it = m_editorBuffers.constFind(pathKey(path));
  if (it == m_editorBuffers.cend()) return std::nullopt;
  return (*it)->text();
}

void AppState::applyExternalText(const QString& text, const QString& path) {
  // Held here: the editor's callback may unregister its buffer.
  const EditorBufferPtr buffer = m_editorBuffers.value(pathKey(path));
  if (!buffer) return;
  buffer->setText(text);
  if (buffer->onExternalReplace) buffer->onExternalReplace(text);
}

void AppState::flushEditor(const QString& path) {
  for (const EditorBufferPtr& buffer : liveBuffers(pathKey(path)))
    if (buffer->onFlush) buffer->onFlush();
}

bool AppState::revealLive(const QString& path) {
  for (const EditorBufferPtr& buffer : liveBuffers(pathKey(path)))
    if (buffer->onReveal && buffer->onReveal()) return true;
  return false;
}

void AppState::announceSaved(const QString& path) { emit noteSaved(pathKey(path)); }
