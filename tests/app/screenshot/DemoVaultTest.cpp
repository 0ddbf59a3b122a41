/*
 * Pins down the demo vault of the screenshot mode: its paths, some exact sizes and the dates
 * derived from the given day. The DemoContent tests work on file maps in memory, once in the
 * library layout and once in the flat one made from it. The last test writes each set to a
 * temporary folder, starts settings and application state on it and expects the same projects,
 * sub-pages and tool from both. It also checks that starting up leaves the set of files unchanged.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include "app/screenshot/DemoContent.h"
#include "app/screenshot/ShotsSetup.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppState.h"
#include "core/notes/MainBoard.h"
#include "core/text/Files.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

// A fixed day keeps expected paths such as "Tagesnotizen/2026-10-16.md" stable. The loading test
// uses the current date instead.
const QDate kDay(2026, 10, 16);

// The Hidden filter is needed to descend into ".tamblix" where dot folders count as hidden. The
// iterator promises no order, so the paths are sorted to compare with the set's keys.
QStringList filesBelow(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out.append(QDir(root).relativeFilePath(it.next()));
  out.sort();
  return out;
}

}  // namespace

TEST(DemoContent, LibraryAndFlatSetsHaveTheirFifteenPaths) {
  const DemoContent::Files library = DemoContent::library(kDay);
  EXPECT_EQ(
      library.keys(),
      QStringList({".tamblix/library.json", "Arbeit.md", "Privat.md",
                   "Projekte/Kundenportal/Kundenportal.md",
                   "Projekte/Shopify Relaunch/Shopify Relaunch.md",
                   "Projekte/Website Redesign/Ideen.md", "Projekte/Website Redesign/Kickoff.md",
                   "Projekte/Website Redesign/Landingpage/Landingpage.md",
                   "Projekte/Website Redesign/Website Redesign.md", "Tagesnotizen/2026-10-16.md",
                   "Vorlagen/Meeting.md", "Vorlagen/Tagesnotiz.md",
                   "Werkzeuge/Stundenrechner/data/days.json", "Werkzeuge/Stundenrechner/index.html",
                   "Werkzeuge/Stundenrechner/tool.json"}));
  // A project's note moves from "Projekte/X/X.md" to "X/Vododi.md" and its pages move along. The
  // ".tamblix/library.json" marker goes and "Main.md" comes, so the count stays at fifteen.
  const DemoContent::Files flat = DemoContent::flat(library);
  EXPECT_EQ(
      flat.keys(),
      QStringList({"Arbeit.md", "Kundenportal/Vododi.md", "Main.md", "Privat.md",
                   "Shopify Relaunch/Vododi.md", "Tagesnotizen/2026-10-16.md",
                   "Vorlagen/Meeting.md", "Vorlagen/Tagesnotiz.md", "Website Redesign/Ideen.md",
                   "Website Redesign/Kickoff.md", "Website Redesign/Landingpage/Vododi.md",
                   "Website Redesign/Vododi.md", "Werkzeuge/Stundenrechner/data/days.json",
                   "Werkzeuge/Stundenrechner/index.html", "Werkzeuge/Stundenrechner/tool.json"}));
  EXPECT_EQ(flat.value("Main.md"), QString());
  EXPECT_EQ(flat.value("Kundenportal/Vododi.md"),
            library.value("Projekte/Kundenportal/Kundenportal.md"));

  // The switch is the variable's presence, whatever its value.
  EXPECT_EQ(DemoContent::files({}, kDay), library);
  EXPECT_EQ(DemoContent::files({{"VELLASTRO_SHOTS_FLAT", ""}}, kDay), flat);
}

TEST(DemoContent, FixedSizesAndTheDatesOfTheDay) {
  const DemoContent::Files library = DemoContent::library(kDay);
  EXPECT_EQ(library.value(".tamblix/library.json").toUtf8(),
            QByteArray("{\"version\": 2, \"layout\": \"library\"}\n"));
  // Sizes are counted in UTF-8 bytes, where an umlaut takes two, not in QString units. The 36 here
  // include the closing line break.
  EXPECT_EQ(library.value(".tamblix/library.json").toUtf8().size(), 36);
  EXPECT_EQ(library.value("Vorlagen/Tagesnotiz.md").toUtf8().size(), 25);
  EXPECT_EQ(DemoContent::meetingNote().toUtf8().size(), 222);
  EXPECT_EQ(DemoContent::meetingNote().count(u'\n'), 7);
  EXPECT_TRUE(DemoContent::meetingNote().startsWith("## Weekly 08.09.\n"));

  // The due date is five days on, across the turn of the year.
  const DemoContent::Files newYear = DemoContent::library(QDate(2026, 12, 31));
  // The daily note keeps the year of the given day while the due date below already falls in the
  // next one.
  EXPECT_TRUE(newYear.contains("Tagesnotizen/2026-12-31.md"));
  EXPECT_TRUE(newYear.value("Projekte/Shopify Relaunch/Shopify Relaunch.md")
                  .contains("\nfällig: 2027-01-05\n"));
}

TEST(DemoContent, TheFencedArrowIsNoBoardEntry) {
  const QString note = DemoContent::library(kDay).value("Projekte/Kundenportal/Kundenportal.md");
  QStringList texts;
  for (const MainBoard::Entry& e : MainBoard::parse(note).allEntries()) texts.append(e.text);
  EXPECT_EQ(texts, QStringList({"Anmeldung mit zweitem Faktor umsetzen",
                                "Rechnungsübersicht als Tabelle bauen"}));
  // Guards the check above: without an arrow inside the code fence, the two expected entries would
  // prove nothing about skipping it.
  EXPECT_TRUE(note.contains("```ts\n→ "));
}

// The written vault read by the application state, as the run starts on it.
TEST(DemoVault, TheWrittenSetLoadsThroughTheRealLoaders) {
  for (const bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "library");
    QTemporaryDir out;
    QMap<QString, QString> env;
    if (flat) env.insert("VELLASTRO_SHOTS_FLAT", "1");
    const DemoContent::Files set = DemoContent::files(env, QDate::currentDate());
    // A true result would be the failure, so false means the set was written. The vault itself is
    // the "demo" folder below the given path.
    ASSERT_FALSE(ShotsSetup::writeFiles(out.path(), "/nirgends", set));
    const QString demo = out.path() + "/demo";

    // The defaults and the state file live beside the vault, not in it, so they cannot show up in
    // the file comparison at the end.
    UserDefaults defaults(out.path() + "/state/defaults.json");
    // These settings name the vault folder, so they go in before the settings object and the state
    // are built.
    for (const auto& [key, value] : ShotsSetup::demoSettings({}, demo))
      defaults.setVolatile(key, value);
    MemorySecretStore secrets;
    AppSettings settings(defaults, secrets, AppSettings::Environment{out.path(), {}, {}});
    AppState::Options options;
    // The options hold plain pointers to local objects. Those are declared before the state, so
    // they are destroyed after it.
    options.settings = &settings;
    options.defaults = &defaults;
    options.environment =
        QMap<QString, QString>{{"VELLASTRO_STATE", out.path() + "/state/state.json"}};
    options.home = out.path();
    AppState state(options);

    EXPECT_EQ(state.config().vaultRoot, demo);
    // Settings and environment are the same in both rounds apart from the temporary folder, so the
    // layout can only have been recognised from the files in the vault.
    EXPECT_EQ(state.config().layout, flat ? StorageLayout::libraryFlat : StorageLayout::library);
    QStringList slugs;
    for (const Project& p : state.allProjects()) slugs.append(p.slug);
    slugs.sort();
    // Slugs are lower case with hyphens for spaces, and a nested project carries its parent's slug
    // in front. The flat layout must give the same ones although its folders differ.
    EXPECT_EQ(slugs, QStringList({"kundenportal", "shopify-relaunch", "website-redesign",
                                  "website-redesign/landingpage"}));
    QStringList pages;
    for (const SubPage& p : state.subpages().value("website-redesign")) pages.append(p.name);
    pages.sort();
    // "Landingpage" is missing here on purpose: it has a folder and a note of its own and
    // therefore counts as a project, not as a page.
    EXPECT_EQ(pages, QStringList({"Ideen", "Kickoff"}));
    ASSERT_EQ(state.tools().size(), 1);
    EXPECT_EQ(state.tools().first().slug, "Stundenrechner");
    EXPECT_EQ(state.tools().first().manifest.permissions,
              QSet<ToolPermission>({ToolPermission::notesRead}));
    // Starting on it added nothing: the folder holds exactly the demo set.
    EXPECT_EQ(filesBelow(demo), QStringList(set.keys()));
  }
}
