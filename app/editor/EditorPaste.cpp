// Pasting a picture: text on the clipboard always wins; a picture alone is stored as a new
// PNG in the note's "attachments" folder and its embed goes in through the change gate.

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>

#include "app/editor/MarkdownTextView.h"
#include "app/state/AppState.h"
#include "core/text/Files.h"

bool MarkdownTextView::canInsertFromMimeData(const QMimeData* source) const {
  if (QTextEdit::canInsertFromMimeData(source)) return true;
  return source && source->hasImage() && !m_attachmentsDirectory.isEmpty();
}

bool MarkdownTextView::pasteImage(const QMimeData* source) {
  if (!source || !source->hasImage() || m_attachmentsDirectory.isEmpty() || isReadOnly())
    return false;
  const QImage image = qvariant_cast<QImage>(source->imageData());
  if (image.isNull()) return false;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return false;

  auto fail = [this](const QString& reason) {
    const QString message = QStringLiteral("Bild konnte nicht gespeichert werden: ") + reason;
    if (m_appState) {
      m_appState->setStatusMessage(message);
    } else {
      qWarning("%s", qUtf8Printable(message));
    }
  };
  // A second picture in the same second gets "-2", "-3", … instead of replacing the first.
  const QString stem = QStringLiteral("vellastro-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name;
  for (int n = 1; n <= 999 && name.isEmpty(); ++n) {
    const QString candidate =
        stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".png");
    const QString path = m_attachmentsDirectory + u'/' + candidate;
    const Files::WriteResult written = Files::createNew(path, png, true);
    if (written) {
      name = candidate;
    } else if (!QFileInfo::exists(path)) {
      fail(written.error);
      return true;
    }
  }
  if (name.isEmpty()) {
    fail(QStringLiteral("kein freier Name"));
    return true;
  }
  const QString embed = QStringLiteral("![[") + name + QStringLiteral("]]");
  const TextRange range = selectedRange();
  if (!shouldChangeText(range, embed)) return true;
  replaceAndSelect(range, embed, TextRange{range.location + embed.size(), 0});
  ensureCursorVisible();
  return true;
}
