#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/index/NoteEnumerator.h"
#include "core/index/NoteHash.h"
#include "core/vault/SubPages.h"
#include "tests/support/TestSupport.h"

using namespace NoteEnumerator;
using testing_support::TempVault;

namespace {

const PageNames pageNames{"Privat", "Arbeit"};

QStringList ids(const QList<NoteRef>& refs) {
  QStringList out;
  for (const NoteRef& r : refs) out.append(r.id);
  return out;
}

// A library vault with a project, a nested project, a sub-page, daily notes and templates.
struct Library {
  TempVault v;
  QString root = QDir(v.root()).canonicalPath();
  VaultConfig config{root, root + "/Main.md", root + "/s.json", StorageLayout::library};
  QList<Project> projects;

  Library() {
    v.write("Main.md", QByteArray("main"));
    v.write("Privat.md", QByteArray("a\r\nb"));
    v.write("Projekte/Kunde/Kunde.md", QByteArray("k"));
    v.write("Projekte/Kunde/Relaunch/Relaunch.md", QByteArray("r"));
    v.write("Projekte/Kunde/Relaunch/Plan.md", QByteArray("p"));
    v.write("Tagesnotizen/2024-02-28.md", QByteArray("d"));
    v.write("Tagesnotizen/2024-02-29.md", QByteArray("d"));
    v.write("Tagesnotizen/2024-03-30.md", QByteArray("\xff"));  // not UTF-8
    v.write("Vorlagen/Tagesnotiz.md", QByteArray("t"));
    projects = {{"Kunde", "kunde", "folder", "", root + "/Projekte/Kunde"},
                {"Relaunch", "kunde/relaunch", "folder", "", root + "/Projekte/Kunde/Relaunch"}};
  }
};

}  // namespace

TEST(NoteEnumerator, IdsAndScopes) {
  const Project p{"Relaunch", "kunde/relaunch", "folder", "", "/v/x"};
  EXPECT_EQ(vododiId(p), "vododi/kunde/relaunch");
  EXPECT_EQ(subpageId("kunde/relaunch", "Notizen"), "sub/kunde/relaunch/Notizen");
  EXPECT_EQ(templateId("Tagesnotiz"), "tpl/Tagesnotiz");
  EXPECT_EQ(fromRaw<Kind>("tpl"), Kind::tpl);
  EXPECT_EQ(fromRaw<Kind>("Sub"), std::nullopt);

  const QDateTime today = testing_support::local(2024, 3, 30);
  EXPECT_EQ(Scope::requested(QString("daily, tpl ,,foo"), today),
            (Scope{{Kind::daily, Kind::tpl}, "2024-02-29"}));
  EXPECT_EQ(Scope::requested(QString("DAILY"), today), Scope::legacy());
  EXPECT_EQ(Scope::requested(std::nullopt, today), Scope::legacy());
  EXPECT_EQ(Scope::requested(QString("sub"), today), (Scope{{Kind::sub}, "2024-02-29"}));
  // Days are counted in the local calendar whatever zone the point comes in: 22:30 UTC on
  // March 31 is already April 1 in Berlin.
  const QDateTime utc(QDate(2024, 3, 31), QTime(22, 30), Qt::UTC);
  EXPECT_EQ(Scope::requested(QString("daily"), utc).dailyFrom, "2024-03-02");
}

TEST(NoteEnumerator, RefsFollowTheScope) {
  Library lib;
  const Scope all{{Kind::sub, Kind::daily, Kind::tpl}, "2024-02-29"};
  EXPECT_EQ(ids(refs(lib.config, lib.projects, pageNames, Scope::legacy())),
            QStringList({"page/private", "page/work", "vododi/kunde", "vododi/kunde/relaunch"}));
  const QList<NoteRef> list = refs(lib.config, lib.projects, pageNames, all);
  EXPECT_EQ(ids(list), QStringList({"page/private", "page/work", "vododi/kunde",
                                    "vododi/kunde/relaunch", "sub/kunde/relaunch/Plan",
                                    "daily/2024-03-30", "daily/2024-02-29", "tpl/Tagesnotiz"}));
  EXPECT_EQ(list[1], (NoteRef{"page/work", lib.root + "/Arbeit.md", "Arbeit"}));
  EXPECT_EQ(list[6],
            (NoteRef{"daily/2024-02-29", lib.root + "/Tagesnotizen/2024-02-29.md", "2024-02-29"}));
}

TEST(NoteEnumerator, ManifestHashesReadableNotesAndNamesItsScope) {
  Library lib;
  QFile privat(lib.v.path("Privat.md"));
  ASSERT_TRUE(privat.open(QIODevice::ReadWrite));
  const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1700000000250);
  ASSERT_TRUE(privat.setFileTime(stamp, QFileDevice::FileModificationTime));
  privat.close();

  const NoteManifest legacy =
      manifest(lib.config, lib.projects, "vault-1", pageNames, Scope::legacy());
  // The missing work page is left out; the rest in list order.
  ASSERT_EQ(legacy.notes.size(), 3);
  const NoteEntry& first = legacy.notes[0];
  EXPECT_EQ(first.id, "page/private");
  EXPECT_EQ(first.hash, NoteHash::hash("a\nb"));
  EXPECT_EQ(first.size, 4);
  EXPECT_DOUBLE_EQ(first.mtime, 1700000000.25);
  EXPECT_EQ(QJsonDocument::fromJson(legacy.toJsonBytes()).object().keys(),
            QStringList({"notes", "protocol", "vaultId"}));
  EXPECT_EQ(legacy.proto, 1);
  EXPECT_EQ(legacy.vaultId, "vault-1");

  const NoteManifest subTpl = manifest(lib.config, lib.projects, "v", pageNames,
                                       Scope{{Kind::sub, Kind::tpl}, "2024-02-29"});
  EXPECT_EQ(subTpl.kinds, QStringList({"page", "vododi", "sub", "tpl"}));
  EXPECT_EQ(subTpl.dailyFrom, std::nullopt);
  EXPECT_EQ(subTpl.dailyFormat, std::nullopt);
  EXPECT_EQ(subTpl.notes.size(), 5);

  // The daily note that is not UTF-8 is left out.
  const NoteManifest daily =
      manifest(lib.config, lib.projects, "v", pageNames, Scope{{Kind::daily}, "2024-02-29"});
  EXPECT_EQ(daily.notes.last().id, "daily/2024-02-29");
  EXPECT_EQ(daily.notes.size(), 4);
  EXPECT_EQ(daily.dailyFrom, "2024-02-29");
  EXPECT_EQ(daily.dailyFormat, "yyyy-MM-dd");

  // No kinds but a day is not the legacy scope.
  EXPECT_EQ(manifest(lib.config, lib.projects, "v", pageNames, Scope{{}, "2024-01-01"}).kinds,
            QStringList({"page", "vododi"}));

  // A provider's text wins over the file, and a note it has no text for is left out.
  const NoteManifest provided = manifest(lib.config, lib.projects, "v", pageNames, Scope::legacy(),
                                         [](const NoteRef& r) -> std::optional<QString> {
                                           if (r.id == workPageId)
                                             return QString::fromUtf8("ungespeichert ä");
                                           return std::nullopt;
                                         });
  ASSERT_EQ(provided.notes.size(), 1);
  EXPECT_EQ(provided.notes[0].size, 16);
  EXPECT_EQ(provided.notes[0].mtime, 0);
}

TEST(NoteEnumerator, ResolvingIds) {
  Library lib;
  auto resolve = [&](const QString& id) { return ref(id, lib.config, lib.projects, pageNames); };
  EXPECT_EQ(resolve("main"), (NoteRef{"main", lib.root + "/Main.md", "Main-Vododi"}));
  EXPECT_EQ(resolve("page/work")->url, lib.root + "/Arbeit.md");
  EXPECT_EQ(resolve("vododi/kunde/relaunch")->url,
            lib.root + "/Projekte/Kunde/Relaunch/Relaunch.md");
  for (const QString& id :
       QStringList{"vododi/nope", "file:" + lib.root + "/Main.md", "page/other", "",
                   "daily/2024-02-30", "daily/2024-3-5", "daily/20240305", "sub/kunde",
                   "sub/nope/Plan", "tpl/", "tpl/a/b", "tpl/.versteckt"})
    EXPECT_EQ(resolve(id), std::nullopt) << id.toStdString();

  EXPECT_EQ(resolve("daily/2030-01-01"),
            (NoteRef{"daily/2030-01-01", lib.root + "/Tagesnotizen/2030-01-01.md", "2030-01-01"}));
  EXPECT_EQ(resolve("sub/kunde/relaunch/Plan")->url, lib.root + "/Projekte/Kunde/Relaunch/Plan.md");
  // A new page gets the file the sub-page rules name for it.
  EXPECT_EQ(resolve("sub/kunde/relaunch/Notizen"),
            (NoteRef{"sub/kunde/relaunch/Notizen", lib.root + "/Projekte/Kunde/Relaunch/Notizen.md",
                     "Notizen"}));
  // Only names that are clean already, and placed under exactly that name.
  lib.v.mkdir("Projekte/Kunde/Relaunch/Besetzt.md");
  for (const QString name : {"a:b", " Notizen", "Notizen.md", "Todos", "Besetzt"})
    EXPECT_EQ(resolve("sub/kunde/relaunch/" + name), std::nullopt) << name.toStdString();

  EXPECT_EQ(resolve("tpl/tagesnotiz"),
            (NoteRef{"tpl/tagesnotiz", lib.root + "/Vorlagen/Tagesnotiz.md", "Tagesnotiz"}));
  EXPECT_EQ(resolve("tpl/Neu"), (NoteRef{"tpl/Neu", lib.root + "/Vorlagen/Neu.md", "Neu"}));

  // Two projects with one slug: the first one answers.
  QList<Project> twice = lib.projects;
  twice.append({"Zweiter", "kunde", "folder", "", lib.root + "/Projekte/Zweiter"});
  EXPECT_EQ(ref("vododi/kunde", lib.config, twice, pageNames)->displayName, "Kunde");
  const NoteManifest m = manifest(lib.config, twice, "v", pageNames, Scope::legacy());
  EXPECT_EQ(ids(refs(lib.config, twice, pageNames, Scope::legacy())).count("vododi/kunde"), 2);
  EXPECT_EQ(m.byId().value("vododi/kunde").displayName, "Kunde");
}

TEST(NoteEnumerator, NotesAPhoneCreatesStayInsideTheVaultWithCleanNames) {
  Library lib;
  TempVault outside;
  // Links that lead out of the vault: the template folder and the daily folder.
  QDir(lib.root).rename("Vorlagen", "Vorlagen-alt");
  QDir(lib.root).rename("Tagesnotizen", "Tagesnotizen-alt");
  ASSERT_TRUE(QFile::link(outside.root(), lib.root + "/Vorlagen"));
  ASSERT_TRUE(QFile::link(outside.root(), lib.root + "/Tagesnotizen"));
  outside.write("2024-05-01.md", QByteArray("schon da"));
  auto resolve = [&](const QString& id) { return ref(id, lib.config, lib.projects, pageNames); };
  EXPECT_EQ(resolve("tpl/Neu"), std::nullopt);
  EXPECT_EQ(resolve("daily/2030-01-01"), std::nullopt);
  // A note that exists is still reached, as before.
  EXPECT_TRUE(resolve("daily/2024-05-01"));

  // Control and format characters, and names over the cap, are refused.
  const QString base = "sub/kunde/relaunch/";
  for (const QString& name : {QString::fromUtf8("Not\u200bizen"), QString("Not\rizen"),
                              QString("Not\tizen"), QString(121, u'x')})
    EXPECT_EQ(resolve(base + name), std::nullopt) << name.toStdString();
  EXPECT_TRUE(resolve(base + QString(120, u'x')));
  // 100 characters, but 300 bytes: more than a file name may have.
  EXPECT_EQ(resolve(base + QString(100, QChar(0x6f22))), std::nullopt);
  EXPECT_TRUE(newNameAllowed(QString::fromUtf8("Übersicht 2024")));

  // A map project whose folder lies outside the vault is not offered at all: neither its
  // main note nor its pages, old or new.
  const Project away{"Weg", "weg", "one-timer", "../" + QFileInfo(outside.root()).fileName(), {}};
  outside.write("Weg - Vododi.md", QByteArray("x"));
  outside.write("Weg - Alt.md", QByteArray("x"));
  const QList<Project> withAway = {lib.projects.first(), away};
  const Scope sub{{Kind::sub}, "2024-01-01"};
  EXPECT_FALSE(ids(refs(lib.config, withAway, pageNames, sub)).contains("vododi/weg"));
  EXPECT_FALSE(ids(refs(lib.config, withAway, pageNames, sub)).contains("sub/weg/Alt"));
  EXPECT_EQ(ref("vododi/weg", lib.config, withAway, pageNames), std::nullopt);
  EXPECT_EQ(subpageRef("sub/weg/Alt", lib.config, withAway), std::nullopt);
  EXPECT_EQ(subpageRef("sub/weg/Neu", lib.config, withAway), std::nullopt);
}
