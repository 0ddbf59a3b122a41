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
    emit textChanged();
  }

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
};

using EditorBufferPtr = std::shared_ptr<EditorBuffer>;
