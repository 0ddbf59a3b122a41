/*
 * Turns captured text into bullets and puts them into the inbox note as one block. The note is
 * read whole, changed in memory and written back in a single call, so the result counts either all
 * bullets or, on an error, 0.
 */
#include "core/vault/InboxWriter.h"

#include <QFileInfo>
#include <QStringList>

#include "core/text/Files.h"
#include "core/text/Text.h"

namespace InboxWriter {

namespace {

const QString kHeader = QStringLiteral("## Unsortiert");

}  // namespace

QStringList capturedLines(const QString& captured) {
  QStringList out;
  for (const QString& line : captured.split(QLatin1Char('\n'))) {
    const QString t = Text::trimmed(line);
    if (!t.isEmpty()) out << t;
  }
  return out;
}

Result appendToInbox(const QString& captured, const std::optional<QString>& slug,
                     const QString& inboxPath) {
  const QStringList lines = capturedLines(captured);
  if (lines.isEmpty()) return {};
  const QString tag = slug && !slug->isEmpty() ? QStringLiteral(" #") + *slug : QString();
  QStringList bullets;
  for (const QString& line : lines) {
    // A line that already has its marker keeps it: "- Milch" with the slug "haus" becomes "- Milch
    // #haus", not "- - Milch #haus".
    bullets << (line.startsWith(QLatin1String("- ")) ? line : QStringLiteral("- ") + line) + tag;
  }
  const QString block = bullets.join(QLatin1Char('\n'));
  const QString fileName = QFileInfo(inboxPath).fileName();

  QString text;
  if (Files::exists(inboxPath)) {
    // An existing inbox that cannot be read is never replaced by the starting text.
    const auto existing = Files::readText(inboxPath);
    if (!existing) {
      return {0, fileName + QStringLiteral(" konnte nicht gelesen werden")};
    }
    text = *existing;
  } else {
    text = QStringLiteral("# 📥 Inbox\n\n") + kHeader + QLatin1Char('\n');
  }

  const qsizetype header = text.indexOf(kHeader);
  const qsizetype lineEnd = header >= 0 ? text.indexOf(QLatin1Char('\n'), header) : -1;
  if (lineEnd >= 0) {
    // Inserting at the start of the line after the header puts the new block above older bullets,
    // in the order it was captured; the added line feed keeps the next bullet on its own line.
    text.insert(lineEnd + 1, block + QLatin1Char('\n'));
  } else {
    text += QStringLiteral("\n\n") + kHeader + QLatin1Char('\n') + block + QLatin1Char('\n');
  }

  const Files::WriteResult written = Files::writeText(inboxPath, text, /*createParents=*/false);
  if (!written) {
    return {0, fileName + QStringLiteral(" konnte nicht gespeichert werden: ") + written.error};
  }
  return {int(bullets.size()), std::nullopt};
}

}  // namespace InboxWriter
