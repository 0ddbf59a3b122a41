/*
 * Builds the main window on services from the shared fixture and checks its menus, its size rules
 * and what closing does. The menu tests read actions straight from the menu bar and replace the
 * services' callbacks with counters, so a command is judged by the callback or state it reaches.
 * The size and closing tests work on real, shown windows. Services must be started before a window
 * is built, because the window takes them by reference.
 */
#include <QMenuBar>

#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowView.h"
#include "tests/app/state/AppServicesFixture.h"

using MainWindowTest = AppServicesFixture;

namespace {
// The platform's keys of a standard command.
QString keys(QKeySequence::StandardKey key) {
  // The expected text comes from the same Qt table of standard keys, so the comparison holds on
  // platforms whose bindings differ.
  return QKeySequence(key).toString(QKeySequence::PortableText);
}
}  // namespace

TEST_F(MainWindowTest, MenusCarryTheirCommands) {
  startServices();
  MainWindow w(*services);
  EXPECT_EQ(w.objectName(), "main");
  EXPECT_EQ(w.windowTitle(), "Tamblix!");
  QStringList got;
  // Flattens the menus into one list: titles stand bare, commands are indented by two spaces. A
  // command without a shortcut still gets the joining space, hence "  Graph " in the expected
  // list.
  for (QAction* menu : w.menuBar()->actions()) {
    got.append(menu->text());
    for (QAction* a : menu->menu()->actions())
      if (!a->isSeparator())
        got.append("  " + a->text() + " " + a->shortcut().toString(QKeySequence::PortableText));
  }
  EXPECT_EQ(got, (QStringList{"&Datei",
                              "  Markdown-Datei öffnen… Ctrl+O",
                              "  Markdown-Datei in der App öffnen… Ctrl+Shift+O",
                              "  Einstellungen… Ctrl+,",
                              "  Beenden Ctrl+Q",
                              "&Bearbeiten",
                              "  Rückgängig " + keys(QKeySequence::Undo),
                              "  Wiederholen " + keys(QKeySequence::Redo),
                              "  Ausschneiden " + keys(QKeySequence::Cut),
                              "  Kopieren " + keys(QKeySequence::Copy),
                              "  Einsetzen " + keys(QKeySequence::Paste),
                              "  Alles auswählen " + keys(QKeySequence::SelectAll),
                              "&Gehe zu",
                              "  Schnellwechsler … Ctrl+K",
                              "  Befehle … Ctrl+P",
                              "  In allen Vododin suchen … Ctrl+Shift+F",
                              "  Heutige Tagesnotiz Ctrl+D",
                              "  Graph ",
                              "  Werkstatt ",
                              "  Terminal ein/aus Ctrl+J"}));
}

TEST_F(MainWindowTest, GoToCommandsActWithoutRaisingTheWindow) {
  startServices();
  MainWindow w(*services);
  int raised = 0, drawer = 0;
  // The outer optional tells whether the panel was asked for at all, the inner one which mode was
  // passed, if any.
  std::optional<std::optional<ExternalFileMode>> panel;
  services->openMainWindow = [&] { ++raised; };
  services->toggleTerminalDrawer = [&] { ++drawer; };
  services->presentOpenPanel = [&](std::optional<ExternalFileMode> m) { panel = m; };
  // Runs the first action with this title and stops. FAIL() leaves only the lambda, so a missing
  // title is recorded and the test carries on.
  auto trigger = [&](const QString& title) {
    for (QAction* menu : w.menuBar()->actions())
      for (QAction* a : menu->menu()->actions())
        if (a->text() == title) return a->trigger();
    FAIL() << title.toStdString();
  };
  trigger("Graph");
  EXPECT_EQ(services->appState().lastSelection(), "graph");
  trigger("Werkstatt");
  EXPECT_EQ(services->appState().lastSelection(), "tools");
  EXPECT_EQ(raised, 0);
  trigger("Terminal ein/aus");
  EXPECT_EQ(drawer, 1);
  trigger("Markdown-Datei in der App öffnen…");
  EXPECT_EQ(panel, std::optional<std::optional<ExternalFileMode>>(ExternalFileMode::inApp));
  trigger("Schnellwechsler …");
  EXPECT_TRUE(services->palette().isPresented());
  trigger("Schnellwechsler …");  // twice: closed again
  EXPECT_FALSE(services->palette().isPresented());
  trigger("Heutige Tagesnotiz");
  EXPECT_TRUE(services->appState().lastSelection().startsWith("d:"));
}

TEST_F(MainWindowTest, WithoutResizingTheWindowKeepsItsFixedSize) {
  // A size one pixel off, 1101x721, is left alone, while 1000x700 and 1300x900 go back to
  // 1100x720.
  const struct {
    QSize before;
    QSize after;
  } cases[] = {
      {{1100, 720}, {1100, 720}},
      {{1101, 721}, {1101, 721}},  // within the tolerance
      {{1000, 700}, {1100, 720}},
      {{1300, 900}, {1100, 720}},
  };
  startServices();
  for (const auto& c : cases) {
    MainWindow w(*services);
    w.show();
    // Lifts the size limits first; otherwise the resize below could be clamped and the case would
    // not start from its own size.
    w.setMinimumSize(0, 0);
    w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w.resize(c.before);
    w.applyWindowResizability();
    EXPECT_EQ(w.size(), c.after) << c.before.width();
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resizable
  }
  settings->setResizableWindow(true);
  MainWindow w(*services);
  w.show();
  w.resize(1000, 700);
  w.applyWindowResizability();
  EXPECT_EQ(w.size(), QSize(1000, 700));
  EXPECT_EQ(w.minimumSize(), QSize(760, 520));
  // Its geometry is kept when it closes, and the size counts where resizing is allowed.
  w.close();
  // Never shown or resized here, so 1000x700 can only come from the geometry kept by the first
  // window.
  MainWindow again(*services);
  EXPECT_EQ(again.size(), QSize(1000, 700));
}

TEST_F(MainWindowTest, ClosingHidesAndTheContainerBringsItBack) {
  startServices();
  MainWindow w(*services);
  w.show();
  w.close();
  EXPECT_FALSE(w.isVisible());
  services->showMainWindow();
  EXPECT_TRUE(w.isVisible());
}
