/*
 * Drives the tool functions of AppState against a vault on disk: creating, changing the manifest,
 * looking up, and removing. Each test starts the state through the fixture, calls one operation,
 * and then compares three views of the result: the returned or listed Tool, the files under
 * "Werkzeuge", and the last selection. Failures show up as a status message with a fixed German
 * opening, so successful paths also check that no message was set.
 */
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "core/text/Files.h"
#include "tests/app/state/AppStateFixture.h"

using AppStateTools = AppStateFixture;

TEST_F(AppStateTools, CreatingMakesAFreshFolderWithStarterFiles) {
  AppState& s = start();
  s.setLastSelection("start");

  // The raw name is cleaned before it becomes a folder: " Uhr/Zeit " loses its outer spaces and
  // the slash turns into a hyphen, giving "Uhr-Zeit" for both folder and manifest name.
  const auto first = s.createTool(" Uhr/Zeit ", "Zeigt die Zeit", {ToolPermission::shell}, false,
                                  /*open=*/false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->url, vault.path("Werkzeuge/Uhr-Zeit"));
  EXPECT_EQ(first->manifest.name, "Uhr-Zeit");
  EXPECT_EQ(first->manifest.permissions, QSet<ToolPermission>{ToolPermission::shell});
  EXPECT_TRUE(Files::isDir(first->dataFolder()));
  // Only the file names of the scaffold are compared, so it does not matter that no permissions
  // are passed here although the tool was created with one.
  for (const QString& name : Tools::scaffold("Uhr-Zeit", "Zeigt die Zeit", {}, false).keys())
    EXPECT_TRUE(vault.exists("Werkzeuge/Uhr-Zeit/" + name)) << name.toStdString();
  EXPECT_EQ(s.lastSelection(), "start");
  EXPECT_EQ(s.tools(), QList<Tool>{*first});

  // Cleans to the same "Uhr-Zeit", so the number 2 is appended to the slug. With open set, the
  // selection becomes "t:" plus that slug.
  const auto second = s.createTool("Uhr/Zeit", "", {}, true, /*open=*/true);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->slug, "Uhr-Zeit 2");
  EXPECT_TRUE(second->manifest.isWidget());
  EXPECT_EQ(s.lastSelection(), "t:Uhr-Zeit 2");
  EXPECT_EQ(s.tools().size(), 2);

  EXPECT_FALSE(s.createTool(" .. ", "", {}, false, true));  // cleans to nothing
  EXPECT_EQ(s.tools().size(), 2);
  EXPECT_EQ(s.lastSelection(), "t:Uhr-Zeit 2");
  EXPECT_FALSE(s.statusMessage());
}

TEST_F(AppStateTools, AnExistingFolderIsNeverReused) {
  vault.write("Werkzeuge/Uhr/index.html", QByteArray("fremd"));
  AppState& s = start();
  const auto created = s.createTool("Uhr", "", {}, false, false);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->slug, "Uhr 2");
  EXPECT_EQ(vault.read("Werkzeuge/Uhr/index.html"), "fremd");
  EXPECT_FALSE(vault.exists("Werkzeuge/Uhr/tool.json"));
}

TEST_F(AppStateTools, ACreateThatCannotMakeItsFolderReports) {
  // A plain file occupies the path of the parent folder, so no tool folder can be made below it.
  put("Werkzeuge", "eine Datei, kein Ordner");
  AppState& s = start();
  EXPECT_FALSE(s.createTool("Uhr", "", {}, false, true));
  ASSERT_TRUE(s.statusMessage());
  EXPECT_TRUE(s.statusMessage()->startsWith("Werkzeug konnte nicht angelegt werden: "));
  EXPECT_EQ(vault.read("Werkzeuge"), "eine Datei, kein Ordner");
}

TEST_F(AppStateTools, TheManifestIsWrittenWithSortedKeys) {
  AppState& s = start();
  const Tool tool = *s.createTool("Uhr", "alt", {}, false, false);
  ToolManifest manifest = tool.manifest;
  manifest.description = "neu";
  manifest.permissions = {ToolPermission::notesWrite, ToolPermission::notesRead};
  s.updateManifest(manifest, tool);

  const QByteArray bytes = vault.read("Werkzeuge/Uhr/tool.json");
  // Byte offsets are compared because a parsed object would no longer show the order in which the
  // keys were written.
  EXPECT_LT(bytes.indexOf("\"description\""), bytes.indexOf("\"entry\""));
  EXPECT_LT(bytes.indexOf("\"name\""), bytes.indexOf("\"permissions\""));
  EXPECT_EQ(QJsonDocument::fromJson(bytes).object().value("description").toString(), "neu");
  ASSERT_EQ(s.tools().size(), 1);
  EXPECT_EQ(s.tools().first().manifest, manifest);

  // A tool whose folder has become a file: the write fails, the tools are reloaded.
  const Tool broken{vault.path("Werkzeuge/Uhr/tool.json"), "kaputt", manifest};
  // The url of this tool is the tool.json file itself, so a manifest would have to be written
  // beneath a file. The good manifest on disk must come through unchanged.
  s.updateManifest(manifest, broken);
  ASSERT_TRUE(s.statusMessage());
  EXPECT_TRUE(s.statusMessage()->startsWith("tool.json konnte nicht geschrieben werden: "));
  EXPECT_EQ(
      QJsonDocument::fromJson(vault.read("Werkzeuge/Uhr/tool.json")).object().value("description"),
      "neu");
}

TEST_F(AppStateTools, TheCurrentToolComesFromTheSelection) {
  AppState& s = start();
  const Tool uhr = *s.createTool("Uhr", "", {}, false, false);
  // Pairs of a selection and the slug it should yield, where an empty slug stands for no current
  // tool. Only "t:" followed by an existing slug counts.
  for (const auto& [selection, slug] : {std::pair<QString, QString>{"t:Uhr", "Uhr"},
                                        {"t:", ""},
                                        {"t:Fehlt", ""},
                                        {"p:Uhr", ""},
                                        {"tools", ""}}) {
    s.setLastSelection(selection);
    EXPECT_EQ(s.currentTool() ? s.currentTool()->slug : QString(), slug) << selection.toStdString();
  }
  EXPECT_EQ(s.tool("Uhr"), uhr);
  EXPECT_FALSE(s.tool("uhr"));
}

TEST_F(AppStateTools, RemovingMovesTheFolderToTheTrash) {
  AppState& s = start();
  const Tool uhr = *s.createTool("Uhr", "", {}, false, /*open=*/true);
  const Tool wecker = *s.createTool("Wecker", "", {}, false, false);
  ASSERT_EQ(s.lastSelection(), "t:Uhr");

  // The argument is a Tool value taken at creation, so it can still be passed after its folder is
  // gone, as the last call of this test does.
  s.removeTool(wecker);  // not shown: the selection stays
  EXPECT_EQ(s.lastSelection(), "t:Uhr");
  s.removeTool(uhr);
  EXPECT_EQ(s.lastSelection(), "tools");
  EXPECT_FALSE(vault.exists("Werkzeuge/Uhr"));
  EXPECT_TRUE(s.tools().isEmpty());
  EXPECT_FALSE(s.statusMessage());
  const QString trash =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
  EXPECT_TRUE(QFileInfo(trash + "/Uhr/tool.json").isFile());

  s.removeTool(uhr);  // gone already
  ASSERT_TRUE(s.statusMessage());
  EXPECT_TRUE(s.statusMessage()->startsWith("Konnte nicht in den Papierkorb: "));
}
