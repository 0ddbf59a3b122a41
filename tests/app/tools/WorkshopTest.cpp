/*
 * Drives the workshop page, its tile grids, the context menu of a tool and the sheet for new tools
 * through clicks and keys on real widgets. What the widgets do is read back from the app state:
 * which tools exist, what their manifests hold and which entry is selected. Building goes through
 * the shared ToolBuilder, in which tests put a stub generator that records or counts its calls.
 * The engine choice and the builder's callbacks are shared between tests, so the fixture resets
 * them around each one. The last test saves a picture of the page in three looks and checks
 * sampled pixels.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "app/state/RequestHub.h"
#include "app/tools/NewToolSheet.h"
#include "app/tools/ToolBuilder.h"
#include "app/tools/ToolChrome.h"
#include "app/tools/ToolContextMenu.h"
#include "app/tools/WorkshopPage.h"
#include "platform/UserDefaults.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

class WorkshopTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    // The engine choice sits in shared defaults, so one left by an earlier test would change what
    // the sheet starts with.
    ToolChrome::defaults().remove(ToolEngines::defaultsKey);
    start();
  }
  void TearDown() override {
    // The stubs capture locals of the test body by reference. Clearing them keeps the shared
    // builder from calling into variables that no longer exist.
    ToolBuilder::shared().setGenerator({});
    ToolBuilder::shared().setStatus({});
    AppStateFixture::TearDown();
  }
  // Gives the manifest names in tile order, so a comparison checks both the content of a grid and
  // its order.
  static QStringList names(const ToolTileGrid* grid) {
    QStringList out;
    for (const ToolTile* t : grid->tiles()) out.append(t->tool().manifest.name);
    return out;
  }
};

TEST_F(WorkshopTest, SplitsToolsFromWidgetsAndShowsTheEmptyState) {
  WorkshopPage page(*state);
  page.resize(900, 700);
  page.show();
  EXPECT_TRUE(page.emptyState()->isVisible());
  EXPECT_FALSE(page.widgetCaption()->isVisible());

  state->createTool("Uhr", "", {}, true, false);
  // A widget alone does not end the empty state, which stands for the lack of tools.
  EXPECT_TRUE(page.emptyState()->isVisible());
  EXPECT_TRUE(page.widgetCaption()->isVisible());
  EXPECT_EQ(names(page.widgetGrid()), QStringList{"Uhr"});

  const Tool odd = *state->createTool("Anders", "", {}, false, false);
  ToolManifest m = odd.manifest;
  // A kind written as "Widget" does not make the tool a widget: it is expected among the tools
  // below, next to one with an untouched manifest.
  m.kind = "Widget";
  state->updateManifest(m, odd);
  state->createTool("Zähler", "zählt", {ToolPermission::shell}, false, false);
  EXPECT_FALSE(page.emptyState()->isVisible());
  EXPECT_EQ(names(page.toolGrid()), (QStringList{"Anders", "Zähler"}));

  // A click shows the tool's page.
  QTest::mouseClick(page.toolGrid()->tiles()[1], Qt::LeftButton);
  // A selected tool is recorded as "t:" followed by its slug.
  EXPECT_EQ(state->lastSelection(), "t:Zähler");
}

TEST_F(WorkshopTest, ContextMenuRevealsAndTrashesTheShownTool) {
  const Tool tool = *state->createTool("Weg", "", {}, false, true);
  ASSERT_EQ(state->lastSelection(), "t:Weg");
  ToolContextMenu menu(*state, tool);
  QStringList texts;
  // Separators are actions too and take up an index, which is why the trash entry is triggered as
  // number 3 below.
  for (QAction* a : menu.actions()) texts.append(a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts,
            (QStringList{"Terminal öffnen", "Im Dateimanager zeigen", "-", "In den Papierkorb"}));
  QStringList revealed;
  setFileManagerOpener([&](const QString& path) { revealed.append(path); });
  menu.actions()[1]->trigger();
  setFileManagerOpener({});
  // The path handed over is that of the tool's page, not of its folder.
  EXPECT_EQ(revealed, QStringList{tool.url + "/index.html"});
  menu.actions()[3]->trigger();
  EXPECT_FALSE(QFileInfo::exists(tool.url));
  EXPECT_FALSE(state->tool("Weg"));
  // The trashed tool was the one on show, so the selection has to move on; it falls back to the
  // workshop.
  EXPECT_EQ(state->lastSelection(), "tools");
}

TEST_F(WorkshopTest, GridHoldsThreeTilesAtFullWidthAndNeverNone) {
  // 844 is 900 less 28 on either side. 700 still holds three columns and 600 only two, while 100
  // gives one, since a count of zero would leave the tiles without a place.
  const struct { int width, columns; } cases[] = {{844, 3}, {700, 3}, {600, 2}, {453, 1}, {100, 1}};
  for (const auto& c : cases) EXPECT_EQ(ToolTileGrid::columnsFor(c.width), c.columns) << c.width;
}

TEST_F(WorkshopTest, NewToolRequestOpensTheSheetOnlyWhileShown) {
  WorkshopPage page(*state);
  RequestHub::instance().requestNewTool();
  // A hidden page ignores the request, and showing it afterwards does not make up for it: the
  // sheet comes with the next request.
  EXPECT_FALSE(page.sheet());
  page.show();
  RequestHub::instance().requestNewTool();
  ASSERT_TRUE(page.sheet());
  NewToolSheet* first = page.sheet();
  RequestHub::instance().requestNewTool();
  // A request while the sheet is open keeps that sheet, and with it whatever has been typed.
  EXPECT_EQ(page.sheet(), first);
  QTest::keyClick(first, Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return !page.sheet(); }));
}

TEST_F(WorkshopTest, SheetHintsTheFolderAndCreatesWithKeys) {
  state->createTool("Stundenrechner", "", {}, false, false);
  QWidget window;
  window.show();
  NewToolSheet sheet(*state, &window);
  sheet.show();
  EXPECT_FALSE(sheet.createButton()->isEnabled());
  EXPECT_EQ(sheet.hintLabel()->text(), "Ordner: Werkzeuge/Name");
  QTest::keyClicks(sheet.nameField(), "   ");
  EXPECT_FALSE(sheet.createButton()->isEnabled());
  // Return has to obey the same rule as the button: a name of blanks creates nothing and leaves
  // the sheet open.
  QTest::keyClick(sheet.nameField(), Qt::Key_Return);
  EXPECT_TRUE(sheet.isVisible());
  sheet.nameField()->clear();
  QTest::keyClicks(sheet.nameField(), "Stundenrechner");
  // The folder name is already taken by the tool created above, so the hint shows the numbered
  // name that the new tool will get.
  EXPECT_EQ(sheet.hintLabel()->text(), "Ordner: Werkzeuge/Stundenrechner 2");
  sheet.nameField()->setText("a/b:c");
  // Slash and colon each become a hyphen, so that the name stays a single folder: "a/b:c" gives
  // "a-b-c".
  EXPECT_EQ(sheet.hintLabel()->text(), "Ordner: Werkzeuge/a-b-c");

  // The built-in engine, chosen in the sheet, is stored at once.
  QTest::mouseClick(sheet.engineButton(1), Qt::LeftButton);
  EXPECT_EQ(ToolChrome::defaults().string(ToolEngines::defaultsKey), QString("builtin"));
  QStringList prompts;
  // The stub notes the prompt and finishes at once with no page and an error text, so no real
  // engine runs. The status callback is replaced as well.
  ToolBuilder::shared().setGenerator(
      [&](const QString&, const QString& prompt, ToolBuilder::Done done) {
        prompts.append(prompt);
        done(std::nullopt, "aus");
      });
  ToolBuilder::shared().setStatus([](const QString&) {});
  sheet.nameField()->setText("Stundenrechner");
  sheet.descriptionField()->setPlainText(QString::fromUtf8("  Stunden zählen \n"));
  // The box is ticked with the keyboard, and Space works on the widget that has the focus.
  sheet.permissionBox(ToolPermission::notesRead)->setFocus();
  QTest::keyClick(sheet.permissionBox(ToolPermission::notesRead), Qt::Key_Space);
  QTest::keyClick(sheet.nameField(), Qt::Key_Return);
  EXPECT_FALSE(sheet.isVisible());
  // The name is free text but the folder was taken, so the tool is found under the numbered slug.
  const auto created = state->tool("Stundenrechner 2");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->manifest.permissions, QSet<ToolPermission>{ToolPermission::notesRead});
  EXPECT_EQ(state->lastSelection(), "t:Stundenrechner 2");
  EXPECT_TRUE(prompts.isEmpty());  // 0.4 s later
  ASSERT_TRUE(waitUntil([&] { return !prompts.isEmpty(); }));
  // The prompt quotes the name as typed, without the " 2" of the folder, and the description
  // without the blanks and line break around it.
  EXPECT_EQ(prompts, QStringList{QString::fromUtf8("Werkzeug „Stundenrechner“: Stunden zählen")});
}

TEST_F(WorkshopTest, BlankDescriptionBuildsNothing) {
  int calls = 0;
  ToolBuilder::shared().setGenerator(
      [&](const QString&, const QString&, ToolBuilder::Done) { ++calls; });
  // With an engine stored and a generator in place, the blank description is what is left to hold
  // the build back.
  ToolChrome::defaults().setValue(ToolEngines::defaultsKey, "builtin");
  NewToolSheet sheet(*state);
  sheet.show();
  sheet.nameField()->setText("Leer");
  sheet.descriptionField()->setPlainText(" \n\t");
  sheet.create();
  ASSERT_TRUE(state->tool("Leer"));
  // The build starts with a delay, so a count of 0 means something only after that delay has
  // passed; 200 ms are added as a margin.
  QTest::qWait(NewToolSheet::buildDelayMs + 200);
  EXPECT_EQ(calls, 0);
}

// Tab reaches a tile and rings it in the accent; Space then opens the tool.
TEST_F(WorkshopTest, ATileReachedWithTabShowsItAndOpensWithSpace) {
  state->createTool("Eins", "", {}, false, false);
  WorkshopPage page(*state);
  page.resize(900, 600);
  page.show();
  page.activateWindow();
  // Lets the window become active first, because hasFocus() is false for widgets in an inactive
  // window.
  QCoreApplication::processEvents();
  ToolTile* tile = page.toolGrid()->tiles().value(0);
  ASSERT_TRUE(tile);
  // Looks at one pixel, on the left edge at half height, where the ring runs. It counts as accent
  // when the differences in red, green and blue add up to less than 60, which leaves room for
  // smoothing and blending.
  const auto ringed = [&] {
    const QImage image = tile->grab().toImage();
    const QColor c = image.pixelColor(0, image.height() / 2);
    const QColor a = Theme::accent();
    return std::abs(c.red() - a.red()) + std::abs(c.green() - a.green()) +
               std::abs(c.blue() - a.blue()) <
           60;
  };
  // Checked before the focus moves, so that the later match can only come from the ring.
  EXPECT_FALSE(ringed());
  page.newButton()->setFocus(Qt::TabFocusReason);
  // The first tile follows the button in the tab order, so a single Tab has to reach it.
  QTest::keyClick(page.newButton(), Qt::Key_Tab);
  ASSERT_TRUE(tile->hasFocus());
  EXPECT_TRUE(ringed());
  QTest::keyClick(tile, Qt::Key_Space);
  EXPECT_EQ(state->lastSelection(), "t:Eins");
}

// However long the name, the folder hint shows it whole within the sheet, and the sheet grows
// with the hint instead of squeezing its other rows.
TEST_F(WorkshopTest, TheFolderHintWrapsAndTheSheetGrowsWithIt) {
  QWidget window;
  window.show();
  NewToolSheet sheet(*state, &window);
  sheet.show();
  // The cast gives access to lines(), the line breaks the label uses at a given width.
  auto* hint = dynamic_cast<WrappedLabel*>(sheet.hintLabel());
  ASSERT_TRUE(hint);
  // The names cover a short text, one that breaks at spaces, one without spaces that has to break
  // inside the word, and a short one again, for which the sheet must still fit.
  for (const char* name :
       {"Stundenrechner",
        "Checkliste für Go-lives, die ins Projekt schreibt und Termine verschiebt",
        "ChecklistefürGo-livesdieinsProjektschreibtundTermineverschiebtundnochmehr", "Uhr"}) {
    sheet.nameField()->setText(QString::fromUtf8(name));
    QCoreApplication::processEvents();
    const int width = hint->contentsRect().width();
    const QStringList lines = hint->lines(width);
    // Joined without a separator, the lines must give the full text, so no character may get lost
    // at a break. Blanks therefore stay at the line ends, and the width check below trims them.
    EXPECT_EQ(lines.join(QString()), hint->text()) << name;
    for (const QString& line : lines)
      EXPECT_LE(hint->fontMetrics().horizontalAdvance(line.trimmed()), width) << name;
    EXPECT_GE(hint->height(), int(lines.size()) * hint->fontMetrics().lineSpacing()) << name;
    // Every row keeps the height it asks for, with the spacing between rows.
    QLayout* rows = sheet.layout();
    // Holds the bottom edge of the row before. The first row has none, so it is left out of the
    // spacing check.
    int above = -1;
    for (int i = 0; i < rows->count(); ++i) {
      QLayoutItem* item = rows->itemAt(i);
      const QRect row = item->geometry();
      // A row that wraps needs more height the narrower it is, so it is asked for the height at
      // its actual width; the plain size hint would not tell.
      const int wanted =
          item->hasHeightForWidth() ? item->heightForWidth(row.width()) : item->sizeHint().height();
      EXPECT_GE(row.height(), wanted) << name << " row " << i;
      if (i > 0) {
        // QRect::bottom() is the last pixel inside the row, hence the extra 1: with a bottom of 19
        // and the next top at 28, the gap is 8 pixels.
        EXPECT_GE(row.top() - above - 1, rows->spacing()) << name << " row " << i;
      }
      above = row.bottom();
    }
    EXPECT_LE(above, sheet.height()) << name;
  }
}

TEST_F(WorkshopTest, Screenshots) {
  state->createTool("Stundenrechner", "Rechnet Arbeitszeit mit Pausen zusammen",
                    {ToolPermission::notesRead}, false, false);
  state->createTool("Go-live-Liste", "Checkliste, die ins Projekt-Vododi schreibt",
                    {ToolPermission::notesRead, ToolPermission::notesWrite, ToolPermission::shell},
                    false, false);
  state->createTool("Notizblock", "", {}, false, false);
  // Created as a widget, it does not count among the three tiles expected below.
  state->createTool("Uhr", "Die Uhrzeit groß", {}, true, false);
  const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(dir);
  const QList<std::pair<QString, LookPalette>> looks{
      {"dark", ScopedLook::dark()}, {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}};
  for (const auto& [name, look] : looks) {
    ScopedLook scoped(look);
    WindowBackground background;
    background.resize(960, 640);
    // The background is the parent and deletes the page at the end of each pass, so every look
    // gets a freshly built page.
    auto* page = new WorkshopPage(*state, &background);
    page->resize(960, 640);
    background.show();
    QCoreApplication::processEvents();
    const QImage image = background.grab().toImage();
    ASSERT_TRUE(image.save(dir + "/workshop-" + name + ".png"));
    // Three tiles in the first row, none clipped at the 900 pt cap.
    const auto& tiles = page->toolGrid()->tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->y(), tiles[2]->y());
    // The window is 960 wide but the content ends at 900. Less the margin of 28, the right edge
    // may lie at 872 at most, with one pixel for rounding.
    EXPECT_LE(tiles[2]->mapTo(page, QPoint(tiles[2]->width(), 0)).x(), 900 - 28 + 1);
    for (const ToolTile* tile : tiles)
      for (const QRectF& chip : tile->chipRects(tile->width()))
        EXPECT_TRUE(QRectF(tile->rect()).contains(chip)) << name.toStdString();
    // The tile's fill is ink at 4 % over the page.
    const QPoint inside =
        tiles[0]->mapTo(&background, QPoint(tiles[0]->width() - 20, tiles[0]->height() - 6));
    // Lies 7 pixels right of the first tile, between two tiles and at the same height as the
    // sample inside. The background changes with position, so the two points have to be close
    // together to be comparable.
    const QPoint gap =
        tiles[0]->mapTo(&background, QPoint(tiles[0]->width() + 7, tiles[0]->height() - 6));
    // The page lets the window's background through (the look's own, glows included),
    // never the colour of the look the standard widgets were last given.
    WindowBackground bare;
    // The same size as the window above, so that equal coordinates show the same spot of the
    // background.
    bare.resize(960, 640);
    const QImage window = bare.grab().toImage();
    // One point lies between the tiles, the other near the bottom right corner, beyond the 900 the
    // content may take. Both must show the bare background.
    for (const QPoint at : {gap, QPoint(950, 630)}) {
      const QColor page = image.pixelColor(at);
      const QColor behind = window.pixelColor(at);
      EXPECT_LE(std::abs(page.red() - behind.red()) + std::abs(page.green() - behind.green()) +
                    std::abs(page.blue() - behind.blue()),
                3)
          << name.toStdString() << " " << page.name().toStdString();
    }
    const QColor expected = Theme::composite(image.pixelColor(gap), Theme::inkNS(0.04));
    const QColor seen = image.pixelColor(inside);
    // The limit is wider than the 3 above because the expected colour is computed from a point
    // outside the tile, where the background may differ a little.
    EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                  std::abs(seen.blue() - expected.blue()),
              30)
        << name.toStdString() << seen.name().toStdString() << expected.name().toStdString();
    // The icon square carries the accent.
    const QImage tile = tiles[1]->grab().toImage();
    bool accent = false;
    // Searches the square from 14 to 41 in both directions and stops at the first pixel close to
    // the accent. One hit is enough, since the exact shape of the symbol does not matter here.
    for (int y = 14; y < 42 && !accent; ++y)
      for (int x = 14; x < 42 && !accent; ++x) {
        const QColor c = tile.pixelColor(x, y);
        accent = std::abs(c.red() - Theme::accent().red()) +
                     std::abs(c.green() - Theme::accent().green()) +
                     std::abs(c.blue() - Theme::accent().blue()) <
                 60;
      }
    EXPECT_TRUE(accent) << name.toStdString();
  }
}
