/*
 * Adds captured text to the pad by reading the whole file, joining the new block to its text and
 * writing everything back. The lines come from InboxWriter::capturedLines, and each one without a
 * marker is given the bullet. A failed read or write returns a count of 0 with a German message.
 */
#include "core/vault/MainPadWriter.h"

#include <QFileInfo>
#include <QStringList>

#include "core/text/Files.h"
#include "core/vault/InboxWriter.h"
#include "core/notes/LineMarkers.h"

namespace MainPadWriter {

namespace {

QString formatted(const QString& line, const QString& bullet) {
  if (LineMarkers::marker(line)) return line;
  const QString lead = bullet + QLatin1Char(' ');
  // The longer "> " is tested before the bare sign so that its blank goes too: with bullet "*", ">
  // idea" becomes "* idea", not "*  idea".
  if (line.startsWith(QLatin1String("> "))) return lead + line.mid(2);
  if (line.startsWith(QLatin1Char('>'))) return lead + line.mid(1);
  if (line.startsWith(QLatin1String("- "))) return lead + line.mid(2);
  return lead + line;
}

}  // namespace

Result append(const QString& captured, const QString& mainPadPath, const QString& bullet) {
  const QStringList lines = InboxWriter::capturedLines(captured);
  if (lines.isEmpty()) return {};
  QStringList block;
  for (const QString& line : lines) block << formatted(line, bullet);
  const QString fileName = QFileInfo(mainPadPath).fileName();

  QString text;
  if (Files::exists(mainPadPath)) {
    // A main pad that cannot be read is never replaced by the captured lines alone.
    const auto existing = Files::readText(mainPadPath);
    if (!existing) return {0, fileName + QStringLiteral(" konnte nicht gelesen werden")};
    text = *existing;
  }
  // Without this break the first new line would run on from an unfinished last line of the pad.
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  text += block.join(QLatin1Char('\n')) + QLatin1Char('\n');

  const Files::WriteResult written = Files::writeText(mainPadPath, text, /*createParents=*/true);
  if (!written) {
    return {0, fileName + QStringLiteral(" konnte nicht gespeichert werden: ") + written.error};
  }
  return {int(block.size()), std::nullopt};
}

}  // namespace MainPadWriter
