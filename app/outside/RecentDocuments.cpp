/*
 * Records an opened file in the desktop's shared XML list by splicing text instead of writing the
 * document anew. add() reads the list, lets scan() check it and locate the file's bookmark, then
 * builds the new text from untouched slices of the old one and freshly made elements. scan() works
 * in two passes, an XML reader for validity and meaning and a text search for character offsets.
 * Nothing is written unless the first pass succeeds.
 */
#include "app/outside/RecentDocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include "core/text/Files.h"

namespace RecentDocuments {
namespace {

// scan() recognises our application element by this name. Changing it would make existing elements
// look like another program's, and counting would start again at 1.
const QString kAppName = QStringLiteral("Tamblix!");

// Milliseconds plus a literal "000" give six decimals, and the "Z" is right because of toUTC():
// 14:03:07.250 two hours ahead of UTC becomes 12:03:07.250000Z.
QString stamp(const QDateTime& t) {
  return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
}

// Escapes the double quote but not the apostrophe, so the result belongs in double-quoted
// attributes.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// "%u" stays in the output as it is, since arg() replaces only numbered places.
QString applicationElement(const QDateTime& now, int count) {
  return QStringLiteral(
             "<bookmark:application name=\"%1\" exec=\"&apos;tamblix %u&apos;\" "
             "modified=\"%2\" count=\"%3\"/>")
      .arg(escaped(kAppName), stamp(now), QString::number(count));
}

// `added` is inserted as given, so callers must pass it already escaped; href and mime are escaped
// here. The single arg() call with several values fills the places in one pass, so a "%20" inside
// an encoded href is not mistaken for a placeholder.
QString bookmarkElement(const QString& href, const QString& mime, const QString& added,
                        const QDateTime& now, int count) {
  return QStringLiteral(
             "<bookmark href=\"%1\" added=\"%2\" modified=\"%3\" visited=\"%3\">\n"
             "    <info>\n"
             "      <metadata owner=\"http://freedesktop.org\">\n"
             "        <mime:mime-type type=\"%4\"/>\n"
             "        <bookmark:applications>\n"
             "          %5\n"
             "        </bookmark:applications>\n"
             "      </metadata>\n"
             "    </info>\n"
             "  </bookmark>")
      .arg(escaped(href), added, stamp(now), escaped(mime), applicationElement(now, count));
}

// The end tag is written out because scan() needs a literal "</xbel>" to insert before, and the
// root declares the two prefixes that the inserted elements use.
const QString kEmptyList = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "</xbel>\n");

// Where our file's bookmark and its parts lie in the list's text (character offsets). The
// reader checks the list and finds our bookmark; the offsets come from the text itself.
struct Found {
  // True once the text is well-formed, its root is "xbel" and the root's end tag was found. With
  // this true and bookmarkStart still -1, add() appends a new bookmark.
  bool parsed = false;
  qint64 rootEnd = -1;  // start of "</xbel>"
  qint64 bookmarkStart = -1, bookmarkEnd = -1;
  qint64 startTagEnd = -1;  // just after the bookmark's start tag
  QString added;
  qint64 appStart = -1, appEnd = -1;  // our application element
  int appCount = 0;
  qint64 appsEnd = -1;  // start of "</bookmark:applications>"
};

Found scan(const QString& text, const QString& href) {
  Found f;
  QXmlStreamReader xml(text);
  int depth = 0;
  int bookmarks = 0;  // bookmark elements met so far
  int ours = -1;      // which of them is ours
  bool sawRoot = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++depth;
      if (depth == 1) {
        if (xml.name() != QLatin1StringView("xbel")) return f;
        sawRoot = true;
      } else if (depth == 2 && xml.qualifiedName() == QLatin1StringView("bookmark")) {
        // The reader hands out the attribute with its entities resolved, so it compares directly
        // with the unescaped href. If the file is listed twice, the first bookmark counts.
        if (ours < 0 && xml.attributes().value(QLatin1StringView("href")) == href) {
          ours = bookmarks;
          f.added = xml.attributes().value(QLatin1StringView("added")).toString();
        }
        ++bookmarks;
      } else if (ours == bookmarks - 1 && depth > 2 &&
                 xml.qualifiedName() == QLatin1StringView("bookmark:application") &&
                 xml.attributes().value(QLatin1StringView("name")) == kAppName) {
        // The counter is already one past our bookmark while the reader is inside it, hence the
        // comparison with bookmarks - 1. A missing or unreadable count gives 0, so the next use is
        // recorded as 1.
        f.appCount = xml.attributes().value(QLatin1StringView("count")).toInt();
      }
    } else if (xml.isEndElement()) {
      --depth;
    }
  }
  // A malformed list ends the loop through the reader's error state and is reported as not parsed.
  if (xml.hasError() || !sawRoot) return f;
  f.rootEnd = text.lastIndexOf(QLatin1StringView("</xbel>"));
  // An empty root written as "<xbel/>" has no end tag and is refused here too.
  if (f.rootEnd < 0) return f;
  f.parsed = true;
  if (ours < 0) return f;

  // The character after the name keeps "<bookmark:application" and "<bookmark:applications" from
  // matching.
  static const QRegularExpression bookmarkTag(QStringLiteral("<bookmark[\\s>/]"));
  qint64 at = -1;
  // Walks to the start tag with our number: for ours = 2 it searches three times, each time from
  // just behind the previous hit.
  for (int i = 0; i <= ours; ++i) {
    at = text.indexOf(bookmarkTag, at + 1);
    if (at < 0) return f;
  }
  const qint64 close = text.indexOf(QLatin1StringView("</bookmark>"), at);
  if (close < 0) return f;
  f.bookmarkStart = at;
  // 11 is the length of "</bookmark>"; the 23 further down is that of "</bookmark:application>".
  f.bookmarkEnd = close + 11;
  f.startTagEnd = text.indexOf(u'>', at) + 1;
  const QString nameAttr = QStringLiteral("name=\"") + kAppName.toHtmlEscaped() + u'"';
  for (qint64 app = text.indexOf(QLatin1StringView("<bookmark:application "), at);
       app >= 0 && app < close;
       app = text.indexOf(QLatin1StringView("<bookmark:application "), app + 1)) {
    const qint64 tagEnd = text.indexOf(u'>', app);
    if (tagEnd < 0 || !text.mid(app, tagEnd - app).contains(nameAttr)) continue;
    f.appStart = app;
    // The element may close itself with "/>" or have a separate end tag; appEnd lies behind
    // whichever form is used.
    f.appEnd = text.at(tagEnd - 1) == u'/'
                   ? tagEnd + 1
                   : text.indexOf(QLatin1StringView("</bookmark:application>"), tagEnd) + 23;
    break;
  }
  const qint64 apps = text.indexOf(QLatin1StringView("</bookmark:applications>"), at);
  // An end tag beyond `close` belongs to a later bookmark.
  if (apps >= 0 && apps < close) f.appsEnd = apps;
  return f;
}

}  // namespace

QString defaultListPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/recently-used.xbel");
}

QString mimeTypeFor(const QString& filePath) {
  // "NOTES.TXT" counts as plain text; any other extension, or none, is recorded as Markdown.
  const QString ext = QFileInfo(filePath).suffix().toLower();
  if (ext == QLatin1StringView("txt") || ext == QLatin1StringView("text"))
    return QStringLiteral("text/plain");
  return QStringLiteral("text/markdown");
}

bool add(const QString& filePath, const QString& listPath, const QDateTime& now) {
  const QString href = QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded);
  QString text = kEmptyList;
  if (QFileInfo::exists(listPath)) {
    const std::optional<QString> read = Files::readText(listPath);
    // An existing list that cannot be read must not be replaced by the empty one.
    if (!read) return false;
    text = *read;
  }
  const Found f = scan(text, href);
  if (!f.parsed) return false;

  QString updated;
  if (f.bookmarkStart < 0) {
    // A new bookmark just before the end of the list.
    updated = text.left(f.rootEnd) + QStringLiteral("  ") +
              bookmarkElement(href, mimeTypeFor(filePath), stamp(now), now, 1) +
              QStringLiteral("\n") + text.mid(f.rootEnd);
  } else if (f.bookmarkEnd < 0) {
    return false;  // our bookmark in a form this reader does not follow: left alone
  } else if (f.appStart >= 0 && f.appEnd > f.appStart) {
    // Ours already: a newer start tag and our application counted once more.
    const QString startTag =
        QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%3\" visited=\"%3\">")
            .arg(escaped(href), f.added.isEmpty() ? stamp(now) : escaped(f.added), stamp(now));
    // Keeps what lies between the start tag and our element, such as the MIME type and other
    // programs' elements. A count of 4 becomes 5, and the original added time stays.
    updated = text.left(f.bookmarkStart) + startTag +
              text.mid(f.startTagEnd, f.appStart - f.startTagEnd) +
              applicationElement(now, f.appCount + 1) + text.mid(f.appEnd);
  } else if (f.appsEnd >= 0) {
    // Another program's bookmark of the same file: our application joins its list.
    updated = text.left(f.appsEnd) + QStringLiteral("  ") + applicationElement(now, 1) +
              QStringLiteral("\n        ") + text.mid(f.appsEnd);
  } else {
    // Without an applications list to join, the whole bookmark is replaced; only its added time is
    // carried over.
    updated = text.left(f.bookmarkStart) +
              bookmarkElement(href, mimeTypeFor(filePath),
                              f.added.isEmpty() ? stamp(now) : escaped(f.added), now, 1) +
              text.mid(f.bookmarkEnd);
  }
  return bool(Files::writeText(listPath, updated, true));
}

}  // namespace RecentDocuments
