/*
 * Runs a typed settings store through saving, reloading, damaged files and failed writes. Values
 * set on one object go to its file, and a second object opened on the same path shows what was
 * really stored, apart from anything the first still holds in memory. Files that tests damage on
 * purpose are written before the object is constructed, because loading happens there. Signal
 * counts begin where a spy or slot is connected, so earlier writes stay out of them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <cmath>

#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

TEST(UserDefaults, TypesSurviveAReload) {
  testing_support::TempVault dir;
  // The test does not create the conf folder itself; saving has to cope with that.
  const QString file = dir.path("conf/defaults.json");
  {
    // This object ends with the block, so the checks below see only what the file gives back.
    UserDefaults d(file);
    d.setValue("b", true);
    d.setValue("i", 42);
    // The shift binds tighter than the bitwise or, giving 9007199254740993. That is the first
    // whole number a double cannot hold: read back through one, it would become 9007199254740992.
    d.setValue("big", qlonglong(1) << 53 | 1);
    d.setValue("r", 1.5);
    // JSON has a single number type, so 2.0 and 2 can look alike in the file. The value's type has
    // to be stored beside it.
    d.setValue("whole", 2.0);
    d.setValue("s", QString::fromUtf8("Grüße"));
    d.setValue("port", QString("8080"));
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once. The byte ff cannot occur in UTF-8, so storing this as plain text would lose
    // it.
    d.setValue("bytes", QByteArray("\x00\x01\xff", 3));
    d.setValue("list", QVariantList{1, QString("x"), false});
    d.setValue("map", QVariantMap{{"k", 2.5}, {"n", QVariantList{}}});
  }
  UserDefaults d(file);
  EXPECT_EQ(d.boolValue("b"), true);
  EXPECT_EQ(d.integer("i"), 42);
  EXPECT_EQ(d.integer("big"), (qint64(1) << 53) | 1);
  EXPECT_EQ(d.real("r"), 1.5);
  EXPECT_EQ(d.real("whole"), 2.0);
  EXPECT_FALSE(d.integer("whole"));  // a double stays a double
  EXPECT_EQ(d.string("s"), QString::fromUtf8("Grüße"));
  EXPECT_FALSE(d.integer("port"));  // text is not an integer
  EXPECT_EQ(d.data("bytes"), QByteArray("\x00\x01\xff", 3));
  const QVariantList list = *d.array("list");
  ASSERT_EQ(list.size(), 3);
  // The list was filled with an int; whole numbers come back as 64-bit ones, inside containers
  // too.
  EXPECT_EQ(list[0].typeId(), QMetaType::LongLong);
  EXPECT_EQ(list[1].toString(), "x");
  EXPECT_EQ(list[2].typeId(), QMetaType::Bool);
  const QVariantMap map = *d.object("map");
  EXPECT_EQ(map["k"].typeId(), QMetaType::Double);
  EXPECT_EQ(map["n"].typeId(), QMetaType::QVariantList);
  EXPECT_FALSE(d.boolValue("missing"));
}

TEST(UserDefaults, SignalsNameTheChangedKeyOnlyOnChange) {
  testing_support::TempVault dir;
  UserDefaults d(dir.path("d.json"));
  QSignalSpy spy(&d, &UserDefaults::changed);
  d.setValue("a", 1);
  d.setValue("a", 1);
  d.setValue("a", 1.0);  // another type is a change
  d.remove("a");
  d.remove("a");
  // The three are the first 1, the change to 1.0 and the first removal. Setting 1 again and
  // removing an absent key stay silent.
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy[0][0].toString(), "a");
  EXPECT_FALSE(d.contains("a"));
}

// A batch is one save: whoever hears of its first change finds all of it in the file already.
// An unchanged value is no change; an invalid one removes its key.
TEST(UserDefaults, SeveralValuesAreSavedTogetherThenSignalledInOrder) {
  testing_support::TempVault dir;
  const QString file = dir.path("d.json");
  UserDefaults d(file);
  d.setValue("b", 2);
  d.setValue("c", 5);
  QStringList heard;
  // Opening the file anew inside the slot records what is on disk at the moment of each signal. A
  // key missing there shows as -1.
  QObject::connect(&d, &UserDefaults::changed, [&](const QString& key) {
    const UserDefaults onDisk(file);
    heard.append(QStringLiteral("%1: a=%2 b=%3 c=%4")
                     .arg(key)
                     .arg(onDisk.integer("a").value_or(-1))
                     .arg(onDisk.integer("b").value_or(-1))
                     .arg(onDisk.integer("c").value_or(-1)));
  });
  // Before this call the file holds b=2 and c=5. If the values were saved one by one, the first
  // entry heard would still say c=5. The key b already has its value and gets no entry.
  d.setValues({{"a", 1}, {"b", 2}, {"c", QVariant()}});
  EXPECT_EQ(heard, (QStringList{"a: a=1 b=2 c=-1", "c: a=1 b=2 c=-1"}));
}

TEST(UserDefaults, DamagedFileIsKeptAsideAndStartsEmpty) {
  testing_support::TempVault dir;
  dir.write("d.json", QByteArray("{ not json"));
  UserDefaults d(dir.path("d.json"));
  EXPECT_TRUE(d.keys().isEmpty());
  // The copy's name ends in a time stamp, so it is found by pattern.
  const QStringList aside = QDir(dir.root()).entryList({"d.json.damaged-*"});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(dir.read(aside[0]), "{ not json");
  // Saving after the damage writes a new d.json; the copy must keep its old bytes.
  d.setValue("x", true);
  EXPECT_EQ(dir.read(aside[0]), "{ not json");
  EXPECT_EQ(UserDefaults(dir.path("d.json")).boolValue("x"), true);
}

// Copies kept earlier in the same second hold their names: a new one gets "-2", "-3", ….
TEST(UserDefaults, DamagedFilesOfOneSecondAreKeptSideBySide) {
  testing_support::TempVault dir;
  // Copies already kept for every stamp these loads can have.
  const QDateTime now = QDateTime::currentDateTime();
  QStringList earlier;
  // Taking the names for now and the 29 seconds after it makes both loads below meet an occupied
  // name, even if the clock moves on to another second between them.
  for (int s = 0; s < 30; ++s)
    earlier << dir.write("d.json.damaged-" + now.addSecs(s).toString("yyyyMMdd-HHmmss"),
                         QByteArray("früher"));
  dir.write("d.json", QByteArray("{ eins"));
  UserDefaults first(dir.path("d.json"));
  dir.write("d.json", QByteArray("{ zwei"));
  UserDefaults second(dir.path("d.json"));
  second.setValue("x", true);

  QStringList kept;
  for (const QString& name : QDir(dir.root()).entryList({"d.json.damaged-*"}))
    kept << QString::fromUtf8(dir.read(name));
  // Only the contents count, since the names depend on the clock. Sorting both lists compares all
  // 32 copies, 30 earlier and two new, and would reveal an earlier one that was overwritten.
  std::sort(kept.begin(), kept.end());
  QStringList expected(earlier.size(), "früher");
  expected << "{ eins"
           << "{ zwei";
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(UserDefaults(dir.path("d.json")).boolValue("x"), true);
}

TEST(UserDefaults, VolatileLayerIsReadFirstAndNeverSaved) {
  testing_support::TempVault dir;
  UserDefaults d(dir.path("d.json"));
  d.setValue("look", QString("light"));
  QSignalSpy spy(&d, &UserDefaults::changed);
  d.setVolatile("look", QString("dark"));
  EXPECT_EQ(d.string("look"), "dark");
  // The spy was connected after "light" was saved, so this one signal comes from the volatile
  // value.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(UserDefaults(dir.path("d.json")).string("look"), "light");
  d.clearVolatile();
  EXPECT_EQ(d.string("look"), "light");
}

TEST(UserDefaults, StandardFileFollowsTheEnvironment) {
  // The path is looked up on each call: the same process sees the override and, once it is unset,
  // the default. Unsetting also keeps the override from later tests.
  qputenv("TAMBLIX_DEFAULTS", "/tmp/x/defaults.json");
  EXPECT_EQ(UserDefaults::standardFilePath(), "/tmp/x/defaults.json");
  qunsetenv("TAMBLIX_DEFAULTS");
  EXPECT_TRUE(UserDefaults::standardFilePath().endsWith("/.config/Tamblix/defaults.json"));
}

TEST(UserDefaults, NumbersJsonCannotHoldSurviveAndABadValueCostsOnlyItsKey) {
  testing_support::TempVault dir;
  {
    UserDefaults d(dir.path("d.json"));
    d.setValue("nan", std::nan(""));
    d.setValue("inf", -INFINITY);
    d.setValue("ok", true);
  }
  UserDefaults d(dir.path("d.json"));
  // NaN is unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(*d.real("nan")));
  EXPECT_EQ(d.real("inf"), -INFINITY);
  EXPECT_EQ(d.boolValue("ok"), true);

  // This is well-formed JSON in which only the value of "a" contradicts its type tag. Unlike a
  // file that cannot be parsed, it still yields "b".
  dir.write("e.json", QByteArray(R"({"a":{"t":"int","v":"x"},"b":{"t":"bool","v":true}})"));
  UserDefaults e(dir.path("e.json"));
  EXPECT_FALSE(e.contains("a"));
  EXPECT_EQ(e.boolValue("b"), true);
  // One bad value is enough for the whole file to be kept aside, although the rest was loaded.
  EXPECT_EQ(QDir(dir.root()).entryList({"e.json.damaged-*"}).size(), 1);
}

TEST(UserDefaults, EachFileStateHasItsStartLine) {
  testing_support::TempVault dir;
  UserDefaults missing(dir.path("none.json"));
  EXPECT_EQ(missing.fileState(), UserDefaults::FileState::missing);
  EXPECT_EQ(missing.startMessage(), "");

  dir.write("d.json", QByteArray("{ not json"));
  UserDefaults damaged(dir.path("d.json"));
  EXPECT_EQ(damaged.fileState(), UserDefaults::FileState::damaged);
  ASSERT_FALSE(damaged.keptCopy().isEmpty());
  // keptCopy() gives a path, while the helper is handed a name inside the test folder.
  EXPECT_EQ(dir.read(QFileInfo(damaged.keptCopy()).fileName()), "{ not json");
  EXPECT_EQ(damaged.startMessage(),
            "Einstellungen waren beschädigt und wurden zurückgesetzt; die alte Datei liegt unter " +
                damaged.keptCopy());

  // Something that cannot be read, whoever runs the test: it is never saved over.
  dir.mkdir("folder.json");
  UserDefaults unreadable(dir.path("folder.json"));
  EXPECT_EQ(unreadable.fileState(), UserDefaults::FileState::unreadable);
  EXPECT_EQ(unreadable.startMessage(),
            "Einstellungen können nicht gespeichert werden: Ist ein Verzeichnis (" +
                dir.path("folder.json") + ")");
  unreadable.setValue("x", true);
  EXPECT_FALSE(unreadable.lastSaveOk());
  EXPECT_EQ(unreadable.boolValue("x"), true);  // works on in memory
  EXPECT_TRUE(QFileInfo(dir.path("folder.json")).isDir());
}

TEST(UserDefaults, AFailedSaveIsReportedAtMostOnceAMinute) {
  testing_support::TempVault dir;
  // A folder in the file's place makes each save fail.
  dir.mkdir("folder.json");
  testing_support::FixedClock clock(testing_support::local(2025, 3, 10, 9));
  UserDefaults d(dir.path("folder.json"));
  d.setClock(clock.clock());
  // The constructor ran before the test clock was set. Loading again puts the first report at 9:00
  // on that clock.
  d.reload();  // the start's own line counts as the first report
  QSignalSpy reports(&d, &UserDefaults::saveFailed);
  int n = 0;
  // The number grows each time because setting an equal value would be no change.
  auto save = [&] { d.setValue("n", ++n); };
  save();
  clock.advanceSecs(59);
  save();
  EXPECT_EQ(reports.count(), 0);
  // Counted from the load, saves at 0 and 59 seconds are silent and the one at 60 reports, so a
  // full minute is enough.
  clock.advanceSecs(1);
  save();
  ASSERT_EQ(reports.count(), 1);
  EXPECT_TRUE(reports.first().first().toString().startsWith(
      "Einstellungen können nicht gespeichert werden: "));
  clock.advanceSecs(30);
  save();
  save();
  EXPECT_EQ(reports.count(), 1);
  // The minute runs from the last report, not from the last failed save: the silent tries at 90
  // seconds do not delay the report at 120.
  clock.advanceSecs(30);
  save();
  EXPECT_EQ(reports.count(), 2);
}

TEST(UserDefaults, ADamagedCopyIsReadLenientlyForItsPaths) {
  testing_support::TempVault dir;
  // The text breaks off inside its third key, so it is no valid JSON. The first value sits in a
  // typed object and contains an escaped quote; the second is a bare string. Both forms must be
  // found.
  dir.write("kept.json", QByteArray("{\n  \"folderRootPath\": {\n    \"t\": \"string\",\n"
                                    "    \"v\": \"/home/a/Not\\\"izen\"\n  },\n"
                                    "  \"storageSystem\": \"vault\",\n  \"vaultPathOverr"));
  const QHash<QString, QString> found = UserDefaults::readStrings(
      dir.path("kept.json"), {"folderRootPath", "storageSystem", "vaultPathOverride"});
  EXPECT_EQ(found.value("folderRootPath"), "/home/a/Not\"izen");
  EXPECT_EQ(found.value("storageSystem"), "vault");
  // A key that was cut off is absent from the result, not present with an empty path.
  EXPECT_FALSE(found.contains("vaultPathOverride"));
}
