/*
 * Checks the names of embedded images: which ones a text embeds, which are acceptable as file
 * names, what a handwriting image is called and where attachments are kept. The functions under
 * test take strings or a moment and need no files on disk.
 */
#include "core/notes/Embeds.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

TEST(EmbedsTest, NamesInOrderOfFirstEmbed) {
  struct Case {
    QString text;
    QStringList names;
  };
  // The name ends at the first "|" that follows some text, and blanks around it are cut. Repeats
  // are dropped, so "a.png" is listed once, in its first place and spelling.
  const Case cases[] = {
      {QStringLiteral("[[link.png]] is a link"), {}},
      {QStringLiteral("![[   ]] ![[|]]"), {}},
      {QStringLiteral("![[a.png]] text ![[b.jpg|300]]\n![[a.png|200]]"), {"a.png", "b.jpg"}},
      {QStringLiteral("![[ spaced name.png | caption ]]"), {"spaced name.png"}},
      // A name starting with "|" gives the piece after it.
      {QStringLiteral("![[|x.gif|y]]"), {"x.gif"}},
      {QStringLiteral("![[a\nb.png]] ![[c]d.png]]"), {}},
      // Canonically equivalent spellings are one name.
      {QStringLiteral("![[Bu\u0308ro.png]] ![[Büro.png]]"), {"Bu\u0308ro.png"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Embeds::names(c.text), c.names) << c.text.toStdString();
  }
}

TEST(EmbedsTest, SafeNames) {
  // 116 characters plus a four-character ending reach the limit of 120 exactly.
  const QString base = QStringLiteral("a").repeated(116);
  struct Case {
    QString name;
    bool safe;
  };
  // Length is counted in characters as a reader sees them: "e" with a combining accent, 116 times,
  // is 232 code units but counts as 116. Separators, a colon, "..", a leading dot, control
  // characters and invisible format characters each rule a name out.
  const Case cases[] = {
      {QStringLiteral("photo.png"), true},
      {QStringLiteral("Foto vom Strand.JPEG"), true},
      {QStringLiteral("scan.HeIc"), true},
      {QStringLiteral("emoji 😀.webp"), true},
      {base + QStringLiteral(".png"), true},    // 120 characters
      {base + QStringLiteral("a.png"), false},  // 121 characters
      {QStringLiteral("é").repeated(116) + QStringLiteral(".gif"), true},
      {QStringLiteral("e\u0301").repeated(116) + QStringLiteral(".gif"), true},  // still 120
      {QString(), false},
      {QStringLiteral(".hidden.png"), false},
      {QStringLiteral("drawing.svg"), false},
      {QStringLiteral("paper.pdf"), false},
      {QStringLiteral("trailing."), false},
      {QStringLiteral("png"), false},
      {QStringLiteral("sub/photo.png"), false},
      {QStringLiteral("..\\photo.png"), false},
      {QStringLiteral("a..b.png"), false},
      {QStringLiteral("c:photo.png"), false},
      {QStringLiteral("line\nbreak.png"), false},
      {QStringLiteral("tab\there.png"), false},
      {QStringLiteral("joi\u200Dner.png"), false},
      {QStringLiteral("bidi\u202Eevil.png"), false},
      {QStringLiteral("del\u007F.png"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Embeds::isSafeName(c.name), c.safe) << c.name.toStdString();
  }
}

// Berlin is one hour ahead of UTC in early March, so 06:07:08Z gives "070708". The suffix is
// appended as it stands, dash included.
TEST(EmbedsTest, HandwritingNameUsesLocalTime) {
  testing_support::ScopedTimeZone zone("Europe/Berlin");
  const QDateTime moment =
      QDateTime::fromString(QStringLiteral("2024-03-05T06:07:08Z"), Qt::ISODate);
  EXPECT_EQ(Embeds::handwritingName(moment, QStringLiteral("-a1")),
            QStringLiteral("tamblo-hand-20240305-070708-a1.png"));
  EXPECT_EQ(Embeds::handwritingName(moment, QString()),
            QStringLiteral("tamblo-hand-20240305-070708.png"));
}

TEST(EmbedsTest, FolderBesideTheNote) {
  EXPECT_EQ(Embeds::folder(QStringLiteral("/vault/Projects/Plan.md")),
            QStringLiteral("/vault/Projects/attachments"));
  // Extensions are kept without the dot. Allowing another format means changing the count below.
  EXPECT_TRUE(Embeds::allowedExtensions().contains(QStringLiteral("jpeg")));
  EXPECT_EQ(Embeds::allowedExtensions().size(), 6);
}

}  // namespace
