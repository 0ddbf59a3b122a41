#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "core/index/NoteCollector.h"
#include "tests/support/TestSupport.h"

using testing_support::TempVault;

namespace {

const NoteEnumerator::PageNames pageNames{"Mein Privat", "Meine Arbeit"};

// One line per source: id | title | aliases | detail, paths shown below the vault root.
QStringList dump(const QList<NoteSource>& sources, const QString& root) {
  QStringList out;
  for (const NoteSource& s : sources) {
    QString line = s.id + " | " + s.title + " | " + s.aliases.join(", ") + " | " + s.detail;
    out.append(line.replace(root + "/", "~/"));
  }
  return out;
}

Project folderProject(const TempVault& v, const QString& name, const QString& slug,
                      const QString& folder) {
  return Project{name, slug, "folder", "", v.path(folder)};
}

}  // namespace

TEST(NoteCollector, LibraryVaultInOrderWithIdsAliasesAndExclusions) {
  TempVault v;
  const QString root = QDir(v.root()).canonicalPath();
  for (const char* f : {"Main.md",
                        "Privat.md",
                        "idee.md",
                        "Notiz.MD",
                        "notiz.markdown",
                        "notiz.txt",
                        "Plan (Konflikt Handy).md",
                        "Plan (Konflikt).md",
                        "_entwurf.md",
                        "Projekte/Alpha/Alpha.md",
                        "Projekte/Alpha/Plan.md",
                        "Projekte/Alpha/Beta/Beta.md",
                        "Projekte/Alpha/assets/bild.md",
                        "Tagesnotizen/2024-03-01.md",
                        "Tagesnotizen/2024-03-02.md",
                        "Tagesnotizen/keine.md",
                        "Vorlagen/T.md",
                        "Werkzeuge/tool/x.md",
                        "_archiv/a.md",
                        ".git/x.md",
                        "Attachments/y.md",
                        "tief/1/2/3/4/5/fuenf.md",
                        "tief/1/2/3/4/5/6/sechs.md"})
    v.write(f, QByteArray("x"));
  v.mkdir("ordner.md");
  QFile::link(v.path("idee.md"), v.path("verweis.md"));
  TempVault outside;
  const QString open = outside.write("x/notiz.md", QByteArray("x"));

  const VaultConfig config{root, root + "/Main.md", root + "/state.json", StorageLayout::library};
  const QList<Project> projects = {
      folderProject(v, "Alpha", "alpha", "Projekte/Alpha"),
      folderProject(v, "Beta", "alpha/beta", "Projekte/Alpha/Beta"),
      Project{"Waise", "x/y", "custom", "Waise", std::nullopt},
  };
  const QStringList openFiles = {open, open, root + "/Projekte/Alpha/Alpha.md"};
  const QList<NoteSource> sources = NoteCollector::collect(config, projects, pageNames, openFiles);

  EXPECT_EQ(
      dump(sources, root),
      QStringList({
          "page/private | Mein Privat | Privat | Seite",
          "page/work | Meine Arbeit | Arbeit | Seite",
          "vododi/alpha | Alpha | alpha, Alpha | Projekt",
          "vododi/alpha/beta | Beta | alpha/beta, Alpha/Beta | Alpha",
          "vododi/x/y | Waise | x/y, Waise | Projekt",
          "sub/alpha/Plan | Plan | Alpha/Plan, Plan | Unterseite · Alpha",
          "daily/2024-03-02 | 2024-03-02 | 2024-03-02 | Tagesnotiz",
          "daily/2024-03-01 | 2024-03-01 | 2024-03-01 | Tagesnotiz",
          "file:" + QDir(outside.root()).canonicalPath() + "/x/notiz.md | notiz | notiz.md | x",
          // The walk: root files by code point (capitals, "_", lower case), then the
          // folders level by level. The link is a file of its own name whose key is
          // its target's, already taken.
          "file:~/Main.md | Main | Main.md, Main | Datei",
          "file:~/Notiz.MD | Notiz | Notiz.MD, Notiz | Datei",
          "file:~/Plan (Konflikt).md | Plan (Konflikt) | Plan (Konflikt).md, Plan (Konflikt) "
          "| Datei",
          "file:~/_entwurf.md | _entwurf | _entwurf.md, _entwurf | Datei",
          "file:~/idee.md | idee | idee.md, idee | Datei",
          "file:~/tief/1/2/3/4/5/fuenf.md | fuenf | fuenf.md, tief/1/2/3/4/5/fuenf | "
          "tief/1/2/3/4/5",
      }));
  // The board pages are sources whether or not their files exist; the open file keeps its
  // path as given.
  EXPECT_EQ(sources[1].url, root + "/Arbeit.md");
  EXPECT_EQ(sources[8].url, open);
}

TEST(NoteCollector, FileSourcesAndTheWalk) {
  TempVault v;
  const QString root = QDir(v.root()).canonicalPath();
  const NoteSource plan = NoteCollector::fileSource(root + "/Projects/Alpha/plan.md", root);
  EXPECT_EQ(plan.title, "plan");
  EXPECT_EQ(plan.aliases, QStringList({"plan.md", "Projects/Alpha/plan"}));
  EXPECT_EQ(plan.detail, "Projects/Alpha");
  EXPECT_EQ(plan.kind, NoteKind::file);
  EXPECT_EQ(plan.id, "file:" + root + "/Projects/Alpha/plan.md");
  const NoteSource idee = NoteCollector::fileSource(root + "/sub/../idee.md", root);
  EXPECT_EQ(idee.aliases, QStringList({"idee.md", "idee"}));
  EXPECT_EQ(idee.detail, "Datei");
  EXPECT_EQ(idee.id, "file:" + root + "/idee.md");
  EXPECT_EQ(NoteCollector::fileSource("/tmp/x/notiz.md").aliases, QStringList({"notiz.md"}));

  for (const char* f : {"b.md", "a/z.md", "B/y.md", "a/c/d.md", "Ä.md"}) v.write(f, QByteArray());
  EXPECT_EQ(NoteCollector::markdownFiles(root, true),
            QStringList({root + "/b.md", root + QString::fromUtf8("/Ä.md"), root + "/B/y.md",
                         root + "/a/z.md", root + "/a/c/d.md"}));
  EXPECT_EQ(NoteCollector::markdownFiles(root, false),
            QStringList({root + "/b.md", root + QString::fromUtf8("/Ä.md")}));
  EXPECT_TRUE(NoteCollector::markdownFiles(root + "/missing", true).isEmpty());
}

TEST(NoteCollector, TheCapCountsWalkCandidatesNotExclusions) {
  TempVault v;
  const QString root = QDir(v.root()).canonicalPath();
  // A template folder inside the walked tree, sorting before the bulk.
  v.write(".obsidian/templates.json", QByteArray(R"({"folder": "Projects/0tpl"})"));
  for (int i = 0; i < 5; ++i) v.write(QString("Projects/0tpl/t%1.md").arg(i), QByteArray());
  v.write("Projects/root.md", QByteArray());
  v.write("Projects/Bulk/Bulk - Vododi.md", QByteArray());
  for (int i = 0; i < 2998; ++i)
    v.write(QString("Projects/Bulk/n%1.md").arg(i, 4, 10, QChar('0')), QByteArray());
  v.write("Pad/Main.md", QByteArray());

  const VaultConfig config{root, root + "/Pad/Main.md", root + "/s.json",
                           StorageLayout::vaultFolders};
  const QList<Project> projects = {folderProject(v, "Bulk", "bulk", "Projects/Bulk")};
  NoteCollector::Limits limits;
  const QList<NoteSource> sources =
      NoteCollector::collect(config, projects, pageNames, {}, &limits);
  EXPECT_EQ(limits, (NoteCollector::Limits{true, false, 3001, 1}));  // the pad's Main.md
  QStringList files;
  for (const NoteSource& s : sources)
    if (s.kind == NoteKind::file) files.append(s.url.mid(root.size() + 1));
  // root.md and the 2999 files of Bulk, its main note counted although it was taken as a
  // project already; the templates are not counted, and the pad's folder comes too late.
  ASSERT_EQ(files.size(), 2999);
  EXPECT_EQ(files.first(), "Projects/root.md");
  EXPECT_EQ(files.last(), "Projects/Bulk/n2997.md");
  EXPECT_FALSE(files.contains("Pad/Main.md"));
  EXPECT_EQ(sources[2].id, "vododi/bulk");
}

// Sibling folders may be listed side by side (where listing them is slow), yet the files
// come folder after folder in name order, and the cap falls where a walk of one folder
// after the other puts it.
TEST(NoteCollector, TheCapFallsWhereAWalkOfOneFolderAfterTheOtherPutsIt) {
  TempVault v;
  const QString root = QDir(v.root()).canonicalPath();
  QStringList expected;
  for (const char* folder : {"A", "B", "C", "D"})
    for (int i = 0; i < 1200; ++i) {
      const QString file = QString("%1/n%2.md").arg(folder).arg(i, 4, 10, QChar('0'));
      v.write(file, QByteArray());
      expected.append(file);
    }
  // A link in A to a file of B: its file is taken once, where the link comes.
  ASSERT_TRUE(QFile::link(v.path("B/n0000.md"), v.path("A/zlink.md")));
  expected.insert(1200, "A/zlink.md");
  expected.removeAll("B/n0000.md");
  // 1201 candidates from A, then B/n0000.md counts again; the cap ends inside C.
  expected = expected.mid(0, 3000 - 1);

  const VaultConfig config = v.config(StorageLayout::library);
  for (const bool sideBySide : {false, true}) {
    SCOPED_TRACE(sideBySide ? "side by side" : "one after the other");
    NoteCollector::listSideBySideForTesting(sideBySide);
    NoteCollector::Limits limits;
    QStringList files;
    for (const NoteSource& s : NoteCollector::collect(config, {}, pageNames, {}, &limits))
      if (s.kind == NoteKind::file) files.append(s.url.mid(root.size() + 1));
    NoteCollector::listSideBySideForTesting(false);
    EXPECT_EQ(files, expected);
    EXPECT_EQ(limits, (NoteCollector::Limits{true, false, 4800, 1801}));
  }
}

// The caps stay, but the result says when the walk stopped at one.
TEST(NoteCollector, TheResultTellsWhatTheWalkLeftOut) {
  TempVault v;
  const QString root = QDir(v.root()).canonicalPath();
  const VaultConfig config{root, root + "/Main.md", root + "/s.json", StorageLayout::library};
  auto collected = [&](NoteCollector::Limits& limits) {
    int files = 0;
    for (const NoteSource& s : NoteCollector::collect(config, {}, pageNames, {}, &limits))
      files += s.kind == NoteKind::file;
    return files;
  };
  for (int i = 0; i < 3000; ++i)
    v.write(QString("Notizen/n%1.md").arg(i, 4, 10, QChar('0')), QByteArray());
  NoteCollector::Limits limits;
  EXPECT_EQ(collected(limits), 3000);
  EXPECT_EQ(limits, (NoteCollector::Limits{false, false, 3000, 0}));

  v.write("Notizen/z.md", QByteArray());  // one note more than the cap
  EXPECT_EQ(collected(limits), 3000);
  EXPECT_EQ(limits, (NoteCollector::Limits{true, false, 3001, 1}));
  QFile::remove(v.path("Notizen/z.md"));
  QFile::remove(v.path("Notizen/n0000.md"));

  // Folders of the sixth level are read; what lies below them is not.
  v.write("a/b/c/d/e/f/sechs.md", QByteArray());
  EXPECT_EQ(collected(limits), 3000);
  EXPECT_EQ(limits, (NoteCollector::Limits{false, false, 3000, 0}));
  v.write("a/b/c/d/e/f/.git/x.md", QByteArray());  // not entered at any depth
  EXPECT_EQ(collected(limits), 3000);
  EXPECT_EQ(limits, (NoteCollector::Limits{false, false, 3000, 0}));
  v.write("a/b/c/d/e/f/g/sieben.md", QByteArray());
  EXPECT_EQ(collected(limits), 3000);
  EXPECT_EQ(limits, (NoteCollector::Limits{false, true, 3001, 1}));
}

TEST(NoteCollector, VaultMapRootsDailyNotesKeepTheirIds) {
  TempVault v;
  const QString root = QDir(v.root()).canonicalPath();
  v.write(".obsidian/daily-notes.json", QByteArray(R"({"folder": "Projects/Haus/Journal"})"));
  for (int d = 0; d < 450; ++d) {
    const QDate day = QDate(2023, 1, 1).addDays(d);
    v.write("Projects/Haus/Journal/" + day.toString("yyyy-MM-dd") + ".md", QByteArray());
  }
  v.write("Projects/Haus/Haus - Vododi.md", QByteArray());
  v.write("Projects/Haus/Haus - Plan.md", QByteArray());
  v.write("Projects/Haus/Sub/deep.md", QByteArray());
  v.write("Projects/Ohne/x.md", QByteArray());
  // A map folder inside the tools folder is walked, but its files are never notes.
  v.write("Werkzeuge/Tool/Tool - Vododi.md", QByteArray());
  v.write("Werkzeuge/Tool/extra.md", QByteArray());
  TempVault padFolder;
  const QString pad = QDir(padFolder.root()).canonicalPath();
  padFolder.write("Main.md", QByteArray());
  padFolder.write("Inner/skip.md", QByteArray());

  const VaultConfig config{root, pad + "/Main.md", root + "/s.json", StorageLayout::vaultMap};
  const QList<Project> projects = {Project{"Haus", "haus", "hauptprojekt", "Projects/Haus", {}},
                                   Project{"Tool", "tool", "one-timer", "Werkzeuge/Tool", {}}};
  const QList<NoteSource> sources = NoteCollector::collect(config, projects, pageNames, {});
  int daily = 0;
  QStringList files;
  for (const NoteSource& s : sources) {
    if (s.kind == NoteKind::daily) ++daily;
    if (s.kind == NoteKind::file)
      files.append(s.id + " | " + s.aliases.join(", ") + " | " + s.detail);
  }
  // The newest 400 of 450; the walk reaches them too but only as duplicates.
  EXPECT_EQ(daily, 400);
  EXPECT_EQ(sources[5].id, "daily/2024-03-25");
  EXPECT_EQ(sources[5].url, root + "/Projects/Haus/Journal/2024-03-25.md");
  EXPECT_EQ(sources[4].id, "sub/haus/Plan");
  // The 50 oldest daily notes come in through the walk as plain files of the map folder.
  EXPECT_EQ(files.size(), 50 + 2);
  EXPECT_TRUE(files.contains(
      "file:" + root +
      "/Projects/Haus/Sub/deep.md | deep.md, Projects/Haus/Sub/deep | Projects/Haus/Sub"));
  // The pad's folder lies outside the vault: one alias, its folder's name as detail.
  EXPECT_EQ(files.last(), "file:" + pad + "/Main.md | Main.md | " + QFileInfo(pad).fileName());

  // A date pattern with folders gives no daily notes at all.
  v.write(".obsidian/daily-notes.json",
          QByteArray(R"({"folder": "Projects/Haus/Journal", "format": "YYYY/MM/DD"})"));
  for (const NoteSource& s : NoteCollector::collect(config, projects, pageNames, {}))
    EXPECT_NE(s.kind, NoteKind::daily);
}

// A folder that has not changed for a while is not listed again on the next walk; any
// file added, removed or renamed in it, or a file turned into a link, shows on the next
// walk all the same.
TEST(NoteCollector, AWalkAfterAChangeInASettledFolderSeesIt) {
  TempVault v;
  const QString root = QDir(v.root()).canonicalPath();
  v.write("Notizen/A.md", QString("a"));
  v.write("Notizen/B.md", QString("b"));
  v.write("Ziel.md", QString("z"));
  // Folders changed within the last two seconds are listed on every walk.
  QThread::msleep(2100);
  const VaultConfig config = v.config(StorageLayout::library);
  auto walked = [&] {
    QStringList out;
    for (const NoteSource& s : NoteCollector::collect(config, {}, pageNames, {}))
      if (s.kind == NoteKind::file) out.append(s.id.mid(s.id.indexOf(root) + root.size()));
    return out;
  };
  EXPECT_EQ(walked(), QStringList({"/Ziel.md", "/Notizen/A.md", "/Notizen/B.md"}));
  EXPECT_EQ(walked(), QStringList({"/Ziel.md", "/Notizen/A.md", "/Notizen/B.md"}));
  v.write("Notizen/C.md", QString("c"));
  EXPECT_EQ(walked(), QStringList({"/Ziel.md", "/Notizen/A.md", "/Notizen/B.md", "/Notizen/C.md"}));
  QFile::remove(v.path("Notizen/A.md"));
  ASSERT_TRUE(QFile::rename(v.path("Notizen/B.md"), v.path("Notizen/D.md")));
  EXPECT_EQ(walked(), QStringList({"/Ziel.md", "/Notizen/C.md", "/Notizen/D.md"}));
  QFile::remove(v.path("Notizen/C.md"));
  ASSERT_TRUE(QFile::link(v.path("Ziel.md"), v.path("Notizen/C.md")));
  EXPECT_EQ(walked(), QStringList({"/Ziel.md", "/Notizen/D.md"}));  // the link's file is known
}
