/*
 * Checks the daily-note settings from both ends: how load() turns a vault's settings file into a
 * folder, a name pattern and an optional template, and how such a configuration maps dates to note
 * paths and back. The tests build a temporary vault, put files or links into it, then load a
 * configuration or construct one directly. A date goes through fileName() and url() to a path, and
 * date() and existing() lead from paths back to days. The last tests change the time zone, because
 * a day here is a local day and need not begin at 00:00.
 */
#include "core/notes/DailyNotes.h"

#include <gtest/gtest.h>

#include <QFile>

#include "core/vault/VaultConfig.h"
#include "tests/support/TestSupport.h"

using testing_support::local;
using testing_support::ScopedTimeZone;
using testing_support::TempVault;

namespace {

// The default layout is the one in which the settings file counts; with the library layouts load()
// takes fixed values.
VaultConfig vaultOf(const TempVault& vault, StorageLayout layout = StorageLayout::vaultFolders) {
  return vault.config(layout);
}

// The file has to be written before load() runs, since the configuration is read from disk at that
// moment.
DailyNoteConfig loadWith(const TempVault& vault, const QString& settings) {
  vault.write(".obsidian/daily-notes.json", settings);
  return DailyNoteConfig::load(vaultOf(vault));
}

}  // namespace

// The file names "Journal" as the folder, yet both library layouts still answer "Tagesnotizen",
// the ISO pattern and no template. A layout that began to read the file would show up here at
// once.
TEST(DailyNotes, LibraryLayoutsUseFixedSettings) {
  TempVault vault;
  vault.write(".obsidian/daily-notes.json", QString(R"({"folder": "Journal"})"));
  for (StorageLayout layout : {StorageLayout::libraryFlat, StorageLayout::library}) {
    const DailyNoteConfig daily = DailyNoteConfig::load(vaultOf(vault, layout));
    EXPECT_EQ(daily, (DailyNoteConfig{vault.path("Tagesnotizen"), "yyyy-MM-dd", std::nullopt}));
  }
}

TEST(DailyNotes, ReadsTheSettingsFileKeyByKey) {
  TempVault vault;
  // Only the journal folders are made. No "Vorlagen" folder exists, so the template paths expected
  // below show that load() returns a template without requiring the file to be there.
  vault.mkdir("Journal/Tage");
  const QString root = vault.root();
  struct Case {
    // Null stands for a vault without a settings file, which is a different case from a file
    // holding broken JSON.
    const char* settings;
    QString folder, format;
    std::optional<QString> templateFile;
  };
  // Patterns come in the notation of the settings file and are expected in Qt's: "DD.MM.YYYY"
  // becomes "dd.MM.yyyy", and "dddd, Do" becomes "EEEE, d." with the German full stop after the
  // day. A template gets ".md" unless it already ends so in either case, hence "Tag" gives
  // "Tag.md" while "Tag.MD" stays.
  const Case cases[] = {
      {nullptr, root, "yyyy-MM-dd", std::nullopt},
      {R"({"folder":"Journal","format":"DD.MM.YYYY","template":"Vorlagen/Tag"})", root + "/Journal",
       "dd.MM.yyyy", root + "/Vorlagen/Tag.md"},
      // As the other application writes them: leading slash, trailing blank, empty strings.
      {R"({"folder":"/Journal/Tage/ ","format":"","template":""})", root + "/Journal/Tage",
       "yyyy-MM-dd", std::nullopt},
      {R"({"folder":" / ","template":"Vorlagen/Tag.MD","autorun":false})", root, "yyyy-MM-dd",
       root + "/Vorlagen/Tag.MD"},
      {R"({"format":"dddd, Do MMMM YYYY"})", root, "EEEE, d. MMMM yyyy", std::nullopt},
      // Keys of the wrong kind fall back one by one.
      {R"({"folder":7,"format":["x"],"template":"T"})", root, "yyyy-MM-dd", root + "/T.md"},
      {R"(["Journal"])", root, "yyyy-MM-dd", std::nullopt},
      {"{not json", root, "yyyy-MM-dd", std::nullopt},
      // Unsafe values take the default: outside the vault, absolute, climbing out.
      {R"({"folder":"../Journal","template":"../Vorlagen/Tag"})", root, "yyyy-MM-dd", std::nullopt},
      // A leading slash still means below the vault root.
      {R"({"template":"/Vorlagen/Tag"})", root, "yyyy-MM-dd", root + "/Vorlagen/Tag.md"},
      {R"({"folder":"Journal/../..","template":"Vorlagen/../../x"})", root, "yyyy-MM-dd",
       std::nullopt},
      {R"({"format":"[../../]YYYY"})", root, "yyyy-MM-dd", std::nullopt},
      {R"({"format":"[/etc/]YYYY"})", root, "yyyy-MM-dd", std::nullopt},
  };
  // The cases share one vault, so each has to replace or remove the file left by the one before
  // it.
  for (const Case& c : cases) {
    if (c.settings)
      vault.write(".obsidian/daily-notes.json", QByteArray(c.settings));
    else
      QFile::remove(vault.path(".obsidian/daily-notes.json"));
    EXPECT_EQ(DailyNoteConfig::load(vaultOf(vault)),
              (DailyNoteConfig{c.folder, c.format, c.templateFile}))
        << (c.settings ? c.settings : "no file");
  }
}

// The values themselves look harmless here; it is the links on disk that lead out of the vault.
// "Tag" gets its ending first and so meets the link "Tag.md". Folder and template fall back
// separately, to the vault root and to none.
TEST(DailyNotes, SettingsCannotFollowLinksOutOfTheVault) {
  TempVault vault, outside;
  outside.mkdir("Journal");
  ASSERT_TRUE(QFile::link(outside.path("Journal"), vault.path("Journal")));
  ASSERT_TRUE(QFile::link(outside.path("secret.md"), vault.path("Tag.md")));  // dangling
  // The links must be in place before this call, as the targets are examined while loading.
  const DailyNoteConfig daily = loadWith(vault, R"({"folder":"Journal","template":"Tag"})");
  EXPECT_EQ(daily.folder, vault.root());
  EXPECT_EQ(daily.templateFile, std::nullopt);
}

// Month and weekday are German whatever the system's language is set to. No file is written, so
// date() must work from the path alone; it gives back the start of the day.
TEST(DailyNotes, NamesFilesWithGermanDates) {
  TempVault vault;
  const DailyNoteConfig daily{vault.path("Tage"), "EEEE, d. MMMM yyyy", std::nullopt};
  EXPECT_EQ(daily.fileName(local(2025, 3, 1)), QString::fromUtf8("Samstag, 1. März 2025"));
  EXPECT_EQ(daily.url(local(2025, 3, 1)),
            vault.path(QString::fromUtf8("Tage/Samstag, 1. März 2025.md")));
  EXPECT_EQ(daily.date(daily.url(local(2025, 3, 1))), local(2025, 3, 1, 0, 0));
}

// A slash in the pattern is a folder boundary in the path. date() undoes the whole pattern,
// subfolders included, but existing() returns nothing for such a pattern even though the note is
// on disk.
TEST(DailyNotes, PatternWithSlashMakesSubfolders) {
  TempVault vault;
  const DailyNoteConfig daily{vault.root(), "yyyy/MM/yyyy-MM-dd", std::nullopt};
  const QString url = daily.url(local(2025, 3, 1));
  EXPECT_EQ(url, vault.path("2025/03/2025-03-01.md"));
  vault.write("2025/03/2025-03-01.md", QString("x"));
  EXPECT_EQ(daily.date(url), local(2025, 3, 1, 0, 0));
  EXPECT_TRUE(daily.existing().isEmpty());
}

TEST(DailyNotes, UrlFallsBackToTheDayKeyWhenANameWouldLeadOut) {
  TempVault vault, outside;
  vault.mkdir("Tage");
  // Only the folder for 2025 is a link to the outside. The check therefore depends on the date: 1
  // March 2025 gets the plain day key directly in "Tage", while 2026 keeps the pattern although
  // its folder does not exist yet.
  ASSERT_TRUE(QFile::link(outside.root(), vault.path("Tage/2025")));
  const DailyNoteConfig linked{vault.path("Tage"), "yyyy/MM-dd", std::nullopt};
  EXPECT_EQ(linked.url(local(2025, 3, 1)), vault.path("Tage/2025-03-01.md"));
  EXPECT_EQ(linked.url(local(2026, 3, 1)), vault.path("Tage/2026/03-01.md"));

  // Built directly, this pattern skips the checks load() makes, so url() has to catch "../../2025"
  // by itself.
  const DailyNoteConfig climbing{vault.path("Tage"), "'../../'yyyy", std::nullopt};
  EXPECT_EQ(climbing.url(local(2025, 3, 1)), vault.path("Tage/2025-03-01.md"));
}

// A name counts when the pattern would write exactly that name for a real day. "2025-3-1" names a
// day but lacks the zeros, and 30 February is no day. The ending may differ in case, and the path
// is normalised before its folder is compared, which is why the detour through ".." is accepted.
TEST(DailyNotes, RecognisesOnlyNamesItWouldWrite) {
  TempVault vault;
  const DailyNoteConfig daily{vault.path("Tage"), "yyyy-MM-dd", std::nullopt};
  const std::pair<QString, bool> cases[] = {
      {"Tage/2025-03-01.md", true},
      {"Tage/2025-03-01.MD", true},
      {"Tage/2025-03-01.txt", false},
      {"Tage/2025-03-01", false},
      {"Tage/2025-3-1.md", false},
      {"Tage/2025-02-30.md", false},
      {"Tage/2025-13-01.md", false},
      {"Tage/2025-03-01 Notiz.md", false},
      {"Tage/Archiv/2025-03-01.md", false},
      {"Andere/2025-03-01.md", false},
      {"Tage/./../Tage/2025-03-01.md", true},
  };
  for (const auto& [relative, recognised] : cases)
    EXPECT_EQ(daily.date(vault.path(relative)).has_value(), recognised) << relative.toStdString();
  EXPECT_EQ(daily.date(vault.path("Tage/2025-03-01.md")), local(2025, 3, 1, 0, 0));
}

// Eight files are written and three are listed. The others fail by a leading dot, a name that is
// no date, missing zeros, the wrong ending or lying in a subfolder.
TEST(DailyNotes, ListsExistingNotesNewestFirst) {
  TempVault vault;
  const DailyNoteConfig daily{vault.path("Tage"), "dd.MM.yyyy", std::nullopt};
  EXPECT_TRUE(daily.existing().isEmpty());  // no folder yet
  for (const char* name : {"01.03.2025.md", "28.02.2025.md", "15.03.2025.md", ".05.03.2025.md",
                           "Notiz.md", "1.3.2025.md", "10.03.2025.txt"})
    vault.write(QString("Tage/") + name, QString("x"));
  vault.write("Tage/Archiv/02.03.2025.md", QString("x"));

  // The order follows the date, not the name: sorted by name downwards, "28.02.2025" would come
  // first, but it is the oldest.
  const QList<DailyNoteConfig::Note> notes = daily.existing();
  ASSERT_EQ(notes.size(), 3);
  EXPECT_EQ(notes[0],
            (DailyNoteConfig::Note{local(2025, 3, 15, 0, 0), vault.path("Tage/15.03.2025.md")}));
  EXPECT_EQ(notes[1].url, vault.path("Tage/01.03.2025.md"));
  EXPECT_EQ(notes[2].url, vault.path("Tage/28.02.2025.md"));
}

// dayKey() and dateFromKey() are inverse for whole days; the time of day is dropped, so 00:00 and
// 23:59:59 share a key. Reading is strict, so another spelling of the same day, such as
// "20250301", is refused.
TEST(DailyNotes, DayKeysAreStrictAndLocal) {
  EXPECT_EQ(DailyNoteConfig::dayKey(local(2025, 3, 1, 0, 0)), "2025-03-01");
  EXPECT_EQ(DailyNoteConfig::dayKey(local(2025, 3, 1, 23, 59, 59)), "2025-03-01");
  EXPECT_EQ(DailyNoteConfig::dayKey(QDate(2025, 3, 1)), "2025-03-01");
  EXPECT_EQ(DailyNoteConfig::id(local(2024, 12, 31)), "daily/2024-12-31");
  EXPECT_EQ(DailyNoteConfig::dateFromKey("2025-03-01"), local(2025, 3, 1, 0, 0));
  EXPECT_EQ(DailyNoteConfig::dateFromKey("2024-02-29"), local(2024, 2, 29, 0, 0));
  for (const char* bad : {"20250301", "2025-3-1", "2025-02-30", "2025-13-01", "2023-02-29",
                          "2025-03-01 ", "2025-03-01x", "", "heute"})
    EXPECT_EQ(DailyNoteConfig::dateFromKey(bad), std::nullopt) << bad;

  // The day changes at local midnight, not at midnight UTC.
  ScopedTimeZone zone("Pacific/Auckland");
  // Auckland is 13 hours ahead of UTC in March, so 11:30 UTC on the 1st is 00:30 on the 2nd there.
  // The other way, midnight on the 2nd is 11:00 UTC on the 1st.
  const QDateTime utc(QDate(2025, 3, 1), QTime(11, 30), Qt::UTC);
  EXPECT_EQ(DailyNoteConfig::dayKey(utc), "2025-03-02");
  EXPECT_EQ(DailyNoteConfig::dateFromKey("2025-03-02")->toUTC(),
            QDateTime(QDate(2025, 3, 1), QTime(11, 0), Qt::UTC));
}

TEST(DailyNotes, DayWhoseMidnightIsSkippedStartsAtItsFirstMoment) {
  // Chile moves its clocks from 00:00 to 01:00: that day still has a key and a note.
  ScopedTimeZone zone("America/Santiago");
  // On 8 September 2024 the local time 00:00 does not exist in this zone, so the day starts at
  // 01:00. Code that builds midnight without allowing for this would get an invalid time or
  // another moment.
  const QDateTime first = local(2024, 9, 8, 1, 0);
  EXPECT_EQ(DailyNoteConfig::dateFromKey("2024-09-08"), first);
  EXPECT_EQ(DailyNoteConfig::dayKey(first), "2024-09-08");

  TempVault vault;
  const DailyNoteConfig daily{vault.root(), "yyyy-MM-dd", std::nullopt};
  vault.write("2024-09-08.md", QString("x"));
  vault.write("2024-09-09.md", QString("x"));
  const QList<DailyNoteConfig::Note> notes = daily.existing();
  ASSERT_EQ(notes.size(), 2);
  // The 9th is newer and comes first, so the day with the skipped midnight is at index 1.
  EXPECT_EQ(notes[1], (DailyNoteConfig::Note{first, vault.path("2024-09-08.md")}));
}
