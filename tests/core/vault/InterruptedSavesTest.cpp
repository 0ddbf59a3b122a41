#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/vault/InterruptedSaves.h"
#include "tests/support/TestSupport.h"

namespace {

// A file of the vault whose last change lies `secsAgo` before `now`.
void writeAged(const testing_support::TempVault& v, const QString& name, const QByteArray& bytes,
               const QDateTime& now, qint64 secsAgo) {
  v.write(name, bytes);
  QFile f(v.path(name));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(now.addSecs(-secsAgo), QFileDevice::FileModificationTime));
}

QStringList namesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

TEST(InterruptedSaves, EachLeftOverTemporaryIsSettledWithoutLosingText) {
  testing_support::TempVault v;
  const QDateTime now = testing_support::local(2025, 3, 10, 9, 0);
  struct Case {
    const char* note;           // the note's name
    const char* noteText;       // nullptr: the note is missing
    const char* temporaryText;  // the left-over temporary's text
    qint64 age;                 // seconds before now
    QByteArray noteAfter;       // the note's bytes afterwards (empty: missing or empty)
    bool temporaryStays;
  };
  const QList<Case> cases{
      {"Fehlt.md", nullptr, "neu", 120, "neu", false},
      {"Leer.md", "", "neu", 120, "neu", false},
      {"Gleich.md", "gleich", "gleich", 120, "gleich", false},
      {"Anders.md", "alt", "neuer", 120, "alt", false},
      {"Jung.md", "", "läuft noch", 10, "", true},
      {"Bild.png", "", "kein Text", 120, "", true},
  };
  for (const Case& c : cases) {
    if (c.noteText) v.write(c.note, QByteArray(c.noteText));
    writeAged(v, QStringLiteral(".%1.Kq7yvx").arg(c.note), c.temporaryText, now, c.age);
  }
  // A visible file of the old shape may be the user's own.
  writeAged(v, "Sichtbar.md.Kq7yvx", "fremd", now, 120);

  const InterruptedSaves::Outcome out = InterruptedSaves::settle({v.root()}, now);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(QFile(v.path(c.note)).exists() ? v.read(c.note) : QByteArray(), c.noteAfter);
    EXPECT_EQ(v.exists(QStringLiteral(".%1.Kq7yvx").arg(c.note)), c.temporaryStays);
  }
  const QString copy = "Anders (Konflikt Wiederherstellung 2025-03-10 09-00).md";
  EXPECT_EQ(v.read(copy), "neuer");
  EXPECT_EQ(out.restored, (QStringList{v.path("Fehlt.md"), v.path("Leer.md")}));
  EXPECT_EQ(out.keptAside, QStringList{v.path(copy)});
  EXPECT_EQ(out.removed, QStringList{v.path(".Gleich.md.Kq7yvx")});
  EXPECT_TRUE(v.exists("Sichtbar.md.Kq7yvx"));

  // A second start finds nothing more to do.
  EXPECT_EQ(InterruptedSaves::settle({v.root()}, now), InterruptedSaves::Outcome{});
  EXPECT_EQ(namesIn(v.root()).size(), 10);
}
