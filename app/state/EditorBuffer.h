#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The live text of one note open in an editor. While registered with the application
// state, other writers read the unsaved text from here, push what they wrote through
// onExternalReplace and make the editor save at once through onFlush.
class EditorBuffer : public QObject {
  Q_OBJECT
 public:
  EditorBuffer(QString filePath, QString text)
      : m_filePath(std::move(filePath)), m_text(std::move(text)) {}

  const QString& filePath() const { return m_filePath; }
  const QString& text() const { return m_text; }
  void setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    m_changed = true;
    emit textChanged();
  }
  // The text changed since the editor opened. A buffer that never changed holds nothing
  // that could be lost, even where its file does not exist yet (a page showing its template).
  bool changedSinceOpened() const { return m_changed; }

  std::function<void(const QString&)> onExternalReplace;
  std::function<void()> onFlush;
  // Brings the editor's host forward (its window raised, its tab or page shown); false when
  // it cannot, e.g. while its host is hidden. Set by the host.
  std::function<bool()> onReveal;

 signals:
  void textChanged();

 private:
  const QString m_filePath;
  QString m_text;
  bool m_changed = false;
};

using EditorBufferPtr = std::shared_ptr<EditorBuffer>;
