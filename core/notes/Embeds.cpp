/*
 * Finds image embeds in note text and decides which of their names may be used as files beside the
 * note. names() collects what the text says without judging it, so a name has to pass isSafeName()
 * before it is joined to folder(). The extension set and the pattern are built on first use and
 * shared from then on.
 */
#include "core/notes/Embeds.h"

#include <QFileInfo>

#include "core/text/Dates.h"
#include "core/text/Files.h"
#include "core/text/Patterns.h"
#include "core/text/Text.h"

namespace Embeds {

const QSet<QString>& allowedExtensions() {
  static const QSet<QString> extensions = {
      QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
      QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("heic"),
  };
  return extensions;
}

const QRegularExpression& regex() {
  static const QRegularExpression re = [] {
    QRegularExpression r(QStringLiteral(R"(!\[\[([^\]\n]+)\]\])"));
    r.optimize();  // compile now, so that threads afterwards only read it
    return r;
  }();
  return re;
}

QString folder(const QString& notePath) {
  return Files::join(QFileInfo(notePath).path(), folderName.toString());
}

QStringList names(const QString& text) {
  QStringList result;
  QRegularExpressionMatchIterator it = regex().globalMatch(Patterns::matchable(text));
  while (it.hasNext()) {
    // "a.png|300" gives "a.png"; an embed holding nothing but "|" gives no pieces and is skipped.
    const QStringList pieces = it.next().captured(1).split(u'|', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) continue;
    const QString name = Text::trimmed(pieces.first());
    if (name.isEmpty()) continue;
    // A linear search keeps the order of first use and the first spelling met.
    const bool seen = std::any_of(result.begin(), result.end(), [&](const QString& known) {
      return Text::equalCanonical(known, name);
    });
    if (!seen) result.append(name);
  }
  return result;
}

bool isSafeName(const QString& name) {
  if (name.isEmpty()) return false;
  if (Text::graphemeCount(name) > maxNameLength) return false;
  if (name.startsWith(u'.')) return false;
  // ".." is refused anywhere, so "a..png" fails too.
  for (const QStringView bad : {u"/", u"\\", u"..", u":"}) {
    if (name.contains(bad)) return false;
  }
  // Goes by code points, so a character outside the 16-bit range is tested whole and not as two
  // surrogates.
  for (const char32_t c : name.toUcs4()) {
    if (Text::isControlOrFormat(c)) return false;
  }
  // The last dot counts: "a.png.exe" is judged by "exe" and refused.
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return false;
  return allowedExtensions().contains(Text::lower(name.mid(dot + 1)));
}

QString handwritingName(const QDateTime& date, const QString& suffix) {
  return QStringLiteral("tamblo-hand-") +
         Dates::format(date, QStringLiteral("yyyyMMdd-HHmmss"), Dates::posix) + suffix +
         QStringLiteral(".png");
}

}  // namespace Embeds
