/*
 * Checks how RecentDocuments::add edits a desktop recent-files list in XBEL form. A test writes a
 * list into a temporary folder, or leaves it absent, adds a path with a fixed time and reads the
 * file back, as raw text or reduced to one line per application entry. The rules held here:
 * bookmarks of other programs keep their text, a file added again raises a count instead of
 * gaining an entry, and a list that cannot be understood is refused unchanged.
 */
#include "app/outside/RecentDocuments.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>

#include "tests/support/TestSupport.h"

namespace {

// The umlauts in the name and the escaped quotes in exec make a rewrite visible: encoding or
// escaping them differently would break the verbatim comparison.
const QString kOther = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "  <bookmark href=\"file:///home/ann/Gr%C3%BC%C3%9Fe.odt\" "
    "added=\"2024-01-02T03:04:05.000000Z\" "
    "modified=\"2024-01-02T03:04:05.000000Z\" visited=\"2024-01-02T03:04:05.000000Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"application/vnd.oasis.opendocument.text\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Grüße-Schreiber\" exec=\"&apos;gs %u&apos;\" "
    "modified=\"2024-01-02T03:04:05.000000Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n");

QString otherBookmark() {
  const qsizetype from = kOther.indexOf("  <bookmark ");
  // 11 is the length of "</bookmark>", so the slice ends right after the closing tag. The search
  // cannot stop at "</bookmark:applications>", which has a colon where the ">" must be.
  return kOther.mid(from, kOther.indexOf("</bookmark>") + 11 - from);
}

// "href: application×count" for every application of every bookmark.
QStringList entries(const QString& text) {
  QStringList out;
  QXmlStreamReader xml(text);
  QString href;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    // name() drops the namespace prefix and qualifiedName() keeps it. The href is remembered here
    // because the application elements come later, nested inside the bookmark.
    if (xml.name() == QLatin1StringView("bookmark"))
      href = xml.attributes().value("href").toString();
    if (xml.qualifiedName() == QLatin1StringView("bookmark:application"))
      out.append(href + ": " + xml.attributes().value("name").toString() + "×" +
                 xml.attributes().value("count").toString());
  }
  // atEnd() also turns true on a parse error, so without this check a damaged list would pass as a
  // short one.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return out;
}

}  // namespace

class RecentDocumentsTest : public ::testing::Test {
 protected:
  // The "share" folder is made by write() alone; a test that skips write() starts with neither
  // list nor folder.
  QString list() const { return dir.path() + "/share/recently-used.xbel"; }
  void write(const QString& text) const {
    QDir().mkpath(dir.path() + "/share");
    QFile f(list());
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
  }
  QString read() const {
    QFile f(list());
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }
  QTemporaryDir dir;
  QDateTime now = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);
};

TEST_F(RecentDocumentsTest, KeepsOtherEntriesAndCountsItsOwnOnce) {
  write(kOther);
  const QString href = QUrl::fromLocalFile("/home/ann/Plan ü.md").toString(QUrl::FullyEncoded);
  ASSERT_TRUE(RecentDocuments::add("/home/ann/Plan ü.md", list(), now));
  // The second call, 60 seconds later, raises the count to 2 and moves "modified" from 07:08:09 to
  // 07:09:09, while "added" keeps the first time.
  ASSERT_TRUE(RecentDocuments::add("/home/ann/Plan ü.md", list(), now.addSecs(60)));
  const QString text = read();
  EXPECT_TRUE(text.contains(otherBookmark()));  // verbatim
  EXPECT_EQ(entries(text), (QStringList{"file:///home/ann/Gr%C3%BC%C3%9Fe.odt: Grüße-Schreiber×3",
                                        href + ": Tamblix!×2"}));
  EXPECT_TRUE(text.contains("<mime:mime-type type=\"text/markdown\"/>"));
  EXPECT_TRUE(
      text.contains("added=\"2026-05-06T07:08:09.000000Z\" "
                    "modified=\"2026-05-06T07:09:09.000000Z\""));
}

TEST_F(RecentDocumentsTest, JoinsAnotherProgramsBookmarkOfTheSameFile) {
  write(kOther);
  // The plain path has to be matched with the percent-encoded href: "Grüße" is "Gr%C3%BC%C3%9Fe"
  // in the list.
  ASSERT_TRUE(RecentDocuments::add("/home/ann/Grüße.odt", list(), now));
  EXPECT_EQ(entries(read()), (QStringList{"file:///home/ann/Gr%C3%BC%C3%9Fe.odt: Grüße-Schreiber×3",
                                          "file:///home/ann/Gr%C3%BC%C3%9Fe.odt: Tamblix!×1"}));
}

TEST_F(RecentDocumentsTest, StartsAMissingListAndLeavesABrokenOneAlone) {
  ASSERT_TRUE(RecentDocuments::add("/tmp/a.txt", list(), now));
  EXPECT_EQ(entries(read()), QStringList{"file:///tmp/a.txt: Tamblix!×1"});
  EXPECT_TRUE(read().contains("type=\"text/plain\""));

  // Three ways to be unusable: XML that breaks off, text that is no XML, and well-formed XML with
  // a foreign root element.
  for (const QString& broken : {QString("<xbel><bookmark href=\"x\">"), QString("kein xml"),
                                QString("<?xml version=\"1.0\"?><andere/>")}) {
    write(broken);
    EXPECT_FALSE(RecentDocuments::add("/tmp/a.md", list(), now));
    EXPECT_EQ(read(), broken);
  }
}
