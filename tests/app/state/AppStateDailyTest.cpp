/*
 * Runs captures, templates and property changes through an AppState over a temporary vault and
 * compares the files on disk with exact expected text. Files are put down first, then start()
 * builds the state on the fixture's settings and fixed clock, which is why file names such as
 * 2025-03-10.md can be spelled out. A capture takes its starting text from an open editor, from
 * today's file or from the daily template, and puts its block behind that text. Failures show up
 * as a status message.
 */
#include "core/text/Files.h"
#include "tests/app/state/AppStateFixture.h"

using AppStateDaily = AppStateFixture;

// The fixture's clock stands at 10 March 2025, 09:00.
TEST_F(AppStateDaily, BlankCapturesWriteNothing) {
  AppState& s = start();
  // Zero means there was nothing to capture; a failed write gives nullopt instead. Not even the
  // folder is made.
  EXPECT_EQ(s.captureToToday(" \n\t\n  "), 0);
  EXPECT_FALSE(vault.exists("Tagesnotizen"));
}

TEST_F(AppStateDaily, ANewDailyNoteStartsFromItsTemplate) {
  // Capitals here and lower case further down: the template is found whatever the case of its
  // name.
  put("Vorlagen/TAGESNOTIZ.md", "# {{title}}\n\n## Notizen\n\n");
  AppState& s = start();
  EXPECT_EQ(s.dailyTemplate(clock.now()), "# 2025-03-10\n\n## Notizen\n\n");

  // Three lines come in, the middle one is empty, so the count is 2. The block goes directly under
  // the heading, and the template's blank last line stays below it.
  EXPECT_EQ(s.captureToToday("  eins \n\n\tzwei  "), 2);
  EXPECT_EQ(vault.read("Tagesnotizen/2025-03-10.md"),
            "# 2025-03-10\n\n## Notizen\n→ eins\n→ zwei\n\n");
}

TEST_F(AppStateDaily, CapturesGoAfterTheLastNonBlankLine) {
  put("Tagesnotizen/2025-03-10.md", "# Heute\n→ alt\n\n\n");
  put("Vorlagen/Tagesnotiz.md", "nicht benutzt\n");
  AppState& s = start();
  // A leading "- " or "> " gives way to the arrow, while a line that already starts with ✓ keeps
  // its mark.
  EXPECT_EQ(s.captureToToday("✓ erledigt\n- Punkt\n> Zitat"), 3);
  EXPECT_EQ(vault.read("Tagesnotizen/2025-03-10.md"),
            "# Heute\n→ alt\n✓ erledigt\n→ Punkt\n→ Zitat\n\n\n");
}

TEST_F(AppStateDaily, WithoutATemplateTheNoteHoldsJustTheBlock) {
  AppState& s = start();
  EXPECT_EQ(s.captureToToday("eins"), 1);
  EXPECT_EQ(vault.read("Tagesnotizen/2025-03-10.md"), "→ eins\n");
}

TEST_F(AppStateDaily, AnOpenUnsavedNoteGetsTheCaptureInItsEditor) {
  put("Vorlagen/Tagesnotiz.md", "Vorlage\n");
  AppState& s = start();
  const QString today = vault.path("Tagesnotizen/2025-03-10.md");
  // This text is not on disk, so finding it in the saved file shows that the live buffer goes
  // before both the file and the template.
  auto buffer = std::make_shared<EditorBuffer>(today, "getippt\n");
  QString shown;
  buffer->onExternalReplace = [&](const QString& text) { shown = text; };
  s.registerEditorBuffer(buffer);

  EXPECT_EQ(s.captureToToday("neu"), 1);
  EXPECT_EQ(vault.read("Tagesnotizen/2025-03-10.md"), "getippt\n→ neu\n");
  EXPECT_EQ(shown, "getippt\n→ neu\n");
}

TEST_F(AppStateDaily, AFailedCaptureIsReported) {
  // A plain file takes the folder's name, so the daily folder cannot be made.
  put("Tagesnotizen", "eine Datei, kein Ordner");
  AppState& s = start();
  EXPECT_EQ(s.captureToToday("eins"), std::nullopt);
  ASSERT_TRUE(s.statusMessage());
  EXPECT_TRUE(s.statusMessage()->startsWith("2025-03-10.md konnte nicht gespeichert werden: "));
}

TEST_F(AppStateDaily, AMissingConfiguredTemplateFallsBackToTheDailyOne) {
  useVault(vault.root());
  put(".obsidian/daily-notes.json",
      R"({"folder": "Journal", "format": "DD.MM.YYYY", "template": "Vorlagen/weg"})");
  AppState& s = start();
  // Neither template exists yet. The same state finds the files put below, so the lookup must not
  // be remembered between calls.
  EXPECT_EQ(s.dailyTemplate(clock.now()), "");
  put("Vorlagen/tagesnotiz.md", "Tag {{title}}\n");
  EXPECT_EQ(s.dailyTemplate(clock.now()), "Tag 10.03.2025\n");
  // The configured path has no ending, yet "Vorlagen/weg" finds weg.md, which then wins over the
  // fallback.
  put("Vorlagen/weg.md", "Eigene {{date:YYYY}}\n");
  EXPECT_EQ(s.dailyTemplate(clock.now()), "Eigene 2025\n");

  EXPECT_EQ(s.captureToToday("x"), 1);
  EXPECT_EQ(vault.read("Journal/10.03.2025.md"), "Eigene 2025\n→ x\n");
}

TEST_F(AppStateDaily, NewTemplatesTakeTheNextFreeName) {
  // The name without a number counts as the first, so with 2 taken as well the next is 3.
  put("Vorlagen/Neue Vorlage.md", "eins");
  put("Vorlagen/Neue Vorlage 2.md", "zwei");
  AppState& s = start();
  s.createTemplate();
  const QString created = vault.path("Vorlagen/Neue Vorlage 3.md");
  EXPECT_EQ(vault.read("Vorlagen/Neue Vorlage 3.md"), "# {{title}}\n\n");
  EXPECT_EQ(vault.read("Vorlagen/Neue Vorlage.md"), "eins");
  EXPECT_EQ(s.openFiles(), QStringList{created});
  EXPECT_EQ(s.lastSelection(), "f:" + created);
}

TEST_F(AppStateDaily, ATemplateThatCannotBeCreatedIsReported) {
  put("Vorlagen", "eine Datei");
  AppState& s = start();
  // A known selection, so that the last check can tell that the failure left it alone.
  s.setLastSelection("start");
  s.createTemplate();
  ASSERT_TRUE(s.statusMessage());
  EXPECT_TRUE(s.statusMessage()->startsWith("Vorlage konnte nicht angelegt werden: "));
  EXPECT_TRUE(s.openFiles().isEmpty());
  EXPECT_EQ(s.lastSelection(), "start");
}

TEST_F(AppStateDaily, APropertyChangeReachesTheIndexWithoutAnotherSave) {
  const QString note = put("Notizen/Chip.md", "Text\n");
  AppState& s = start();
  // Without a finished first build the empty search result below would prove nothing.
  waitForIndex(s);
  EXPECT_TRUE(s.index().search("#chip", 10).isEmpty());
  s.setNoteProperty("tags", Frontmatter::Value::list({"chip"}), note);
  ASSERT_TRUE(waitUntil([&] { return !s.index().search("#chip", 10).isEmpty(); }));
  s.removeNoteProperty("tags", note);
  EXPECT_TRUE(waitUntil([&] { return s.index().search("#chip", 10).isEmpty(); }));
}

TEST_F(AppStateDaily, TemplatesAndPropertiesChangeTheNote) {
  const QString tpl = put("Vorlagen/Besprechung.md", "---\ntags: [treffen]\n---\n## {{title}}\n");
  const QString note = put("Notizen/Zwei Worte.md", "---\ntags: [alt]\n---\nText\n");
  AppState& s = start();
  s.appendTemplate(tpl, note);
  // The tags are merged, the template's front matter is not copied into the body, and {{title}}
  // becomes the name of the note, not that of the template.
  EXPECT_EQ(vault.read("Notizen/Zwei Worte.md"),
            "---\ntags: [alt, treffen]\n---\nText\n\n## Zwei Worte\n");
  const qint64 version = s.fileVersion();
  s.appendTemplate(vault.path("Vorlagen/fehlt.md"), note);  // silently nothing
  EXPECT_EQ(s.fileVersion(), version);

  s.setNoteProperty("status", Frontmatter::Value::text("offen"), note);
  EXPECT_EQ(Frontmatter::value("status", *Files::readText(note)),
            Frontmatter::Value::text("offen"));
  s.removeNoteProperty("status", note);
  EXPECT_FALSE(Frontmatter::value("status", *Files::readText(note)));
  // One step each for setting and removing the property.
  EXPECT_EQ(s.fileVersion(), version + 2);
}
