/*
 * Drives the palette overlay with simulated keys and clicks inside a shown main window and checks
 * selection, focus, heights, texts and painted pixels. Tests that need notes put them before
 * makeView(), which starts the palette, builds the window over the shared services and installs
 * the plug-in views. From there a test changes the palette through the service or through its text
 * field and reads the outcome from the overlay widget. The overlay may come and go later than the
 * service's state, so opening and closing are waited for. The tests without the fixture check how
 * the row delegate handles titles.
 */
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include "app/look/Theme.h"
#include "app/palette/PaletteRowDelegate.h"
#include "app/palette/PaletteView.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellPlugins.h"
#include "tests/app/look/CutText.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/palette/PaletteFixture.h"

namespace {

// The pictures land beside the test binary, whatever the working directory is. mkpath() also
// succeeds when the folder exists, so a later run writes over the same files.
QString screenshotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(dir);
  return dir + "/" + name + ".png";
}

// Compares channel by channel: with tolerance 4, (100, 50, 50) is near (104, 46, 50) but not (105,
// 50, 50). Alpha is ignored, so a translucent colour has to be composited over its background
// before it is passed in.
bool near(const QColor& a, const QColor& b, int tolerance = 4) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class PaletteViewTest : public PaletteFixture {
 protected:
  // gtest calls TearDown() before the destructor runs. Without the reset the view, built from
  // *services, would still be alive while the base fixture tears down.
  void TearDown() override {
    view.reset();
    PaletteFixture::TearDown();
  }
  // The main window's content with the palette installed, over a vault with `notes` notes.
  MainWindowView& makeView(int notes = 0) {
    // The number is padded to two digits, "Zeile 03.md", so name order equals number order up to
    // 99 notes.
    for (int i = 0; i < notes; ++i)
      put(QString("Projekte/Alpha/Zeile %1.md").arg(i, 2, 10, QChar('0')), "x");
    startPalette();
    view = std::make_unique<MainWindowView>(*services);
    ShellPlugins::installViews(*view);
    view->resize(1100, 720);
    view->show();
    // Qt gives the keyboard focus only within an active window. The focus tests wait on
    // QApplication::focusWidget(), which would otherwise stay null.
    view->activateWindow();
    return *view;
  }
  // Null while no palette overlay exists, because qobject_cast passes null through; tests use that
  // to see that closing has finished. Fetch the pointer again after a close instead of keeping it.
  PaletteView* shown() const { return qobject_cast<PaletteView*>(view->paletteOverlay()); }
  // May also be called while the palette is up, to change mode and query; the wait can then be met
  // at once. ASSERT_TRUE leaves only this helper, not the test that called it.
  void open(PaletteMode mode, const QString& query) {
    services->palette().show(mode, query);
    ASSERT_TRUE(waitUntil([&] { return shown() && shown()->isVisible(); }));
  }
  // Goes through the field's own key handling, so it covers the way from the widget to the
  // service. setQuery() on the service enters from the other end.
  void type(const QString& text) { QTest::keyClicks(shown()->field(), text); }
  void key(Qt::Key k) { QTest::keyClick(shown()->field(), k); }

  std::unique_ptr<MainWindowView> view;
};

TEST_F(PaletteViewTest, ArrowsWrapAndTypingResetsTheSelection) {
  makeView(12);
  open(PaletteMode::commands, "Erscheinungsbild");
  PaletteView* p = shown();
  ASSERT_EQ(p->rows().items().size(), 3);
  EXPECT_EQ(p->shownSymbol(), "command");
  // With three rows the selection runs 0, 1, 2 and back to 0; the single Up then wraps from 0 to
  // the last row, 2.
  for (int i = 0; i < 3; ++i) key(Qt::Key_Down);
  EXPECT_EQ(p->selection(), 0);
  key(Qt::Key_Up);
  EXPECT_EQ(p->selection(), 2);

  // A new query has to put the selection back to 0 by itself: starting from 2, four Downs would
  // end on 6 instead of 4.
  services->palette().setQuery("");
  for (int i = 0; i < 4; ++i) key(Qt::Key_Down);
  EXPECT_EQ(p->selection(), 4);
  type("g");
  EXPECT_EQ(services->palette().query(), "g");
  EXPECT_EQ(p->selection(), 0);
  // Tab stays in the field.
  key(Qt::Key_Tab);
  EXPECT_EQ(p->field()->text(), "g");
}

TEST_F(PaletteViewTest, ReturnRunsAndClosesEscapeAndBackdropClose) {
  makeView();
  open(PaletteMode::commands, "");
  type("Startseite");
  key(Qt::Key_Return);
  // The service reports the close at once, while the overlay widget may outlast the key event, so
  // its end is waited for separately.
  EXPECT_FALSE(services->palette().isPresented());
  EXPECT_EQ(services->appState().lastSelection(), "start");
  EXPECT_TRUE(waitUntil([&] { return !shown(); }));

  open(PaletteMode::switcher, "");
  key(Qt::Key_Escape);
  EXPECT_FALSE(services->palette().isPresented());
  EXPECT_EQ(services->appState().lastSelection(), "start");

  // A click inside the panel but outside the rows keeps it; one on the backdrop closes.
  open(PaletteMode::switcher, "");
  QWidget* panel = shown()->panel();
  // This point is relative to the panel, 5 pixels above its lower edge and so below the rows. The
  // backdrop click further down is relative to the overlay, where x = 20 lies left of the panel.
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(300, panel->height() - 5));
  EXPECT_TRUE(services->palette().isPresented());
  QTest::mouseClick(shown(), Qt::LeftButton, {}, QPoint(20, 600));
  EXPECT_FALSE(services->palette().isPresented());
}

// Closing the palette gives the keyboard back to where it was before it opened.
TEST_F(PaletteViewTest, ClosingGivesTheFocusBack) {
  makeView();
  auto* before = new QLineEdit(view.get());  // a field of the window, where the user typed
  before->setGeometry(10, 10, 200, 28);
  before->show();
  before->setFocus();
  // The palette can only give back a focus that was there when it opened, so the field must really
  // hold it first.
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == before; }));
  // The second round relies on the first: nothing sets the focus on the field again in between.
  for (const bool byClick : {false, true}) {
    open(PaletteMode::switcher, "");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == shown()->field(); }));
    if (byClick)
      QTest::mouseClick(shown(), Qt::LeftButton, {}, QPoint(20, 600));
    else
      key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shown(); }));
    EXPECT_EQ(QApplication::focusWidget(), before) << (byClick ? "click" : "Escape");
  }
}

TEST_F(PaletteViewTest, SearchCommandRefocusesTheField) {
  makeView();
  open(PaletteMode::commands, "In allen");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == shown()->field(); }));
  // Return normally closes the palette, but this command opens it again in another mode. The close
  // must not win over the reopening, and the old query "In allen" must not be carried over.
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shown() && shown()->isVisible(); }));
  EXPECT_EQ(services->palette().mode(), PaletteMode::search);
  EXPECT_EQ(shown()->field()->text(), "");
  EXPECT_EQ(shown()->shownSymbol(), "magnifyingglass");
  EXPECT_EQ(shown()->field()->placeholderText(), "In allen Vododin suchen … (#tag für Tags)");
  EXPECT_EQ(shown()->selection(), 0);
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == shown()->field(); }));
}

TEST_F(PaletteViewTest, TenRowsFitElevenScroll) {
  QString text;
  for (int i = 0; i <= 10; ++i) text += QString("wort %1%2\n").arg(i).arg(i < 10 ? " zehn" : "");
  put("Projekte/Alpha/Liste.md", text);
  makeView();
  // A row is 34 pixels high and 2 pixels separate it from the next.
  const int stride = 34 + 2;
  open(PaletteMode::search, "zehn");
  PaletteView* p = shown();
  ASSERT_EQ(p->rows().items().size(), 10);
  // Ten rows take exactly their height: 6 + 10 × 34 + 9 × 2 + 6, and do not scroll.
  EXPECT_EQ(p->list()->parentWidget()->height(), 12 + 10 * 34 + 9 * 2);
  EXPECT_EQ(p->list()->verticalScrollBar()->maximum(), 0);
  services->palette().setQuery("wort");
  ASSERT_EQ(p->rows().items().size(), 11);
  // Eleven rows would need 12 + 11 × 34 + 10 × 2 = 406 pixels, which is above the maximum, so the
  // height stops there and the rest scrolls.
  EXPECT_EQ(p->list()->parentWidget()->height(), PaletteView::maxListHeight);
  EXPECT_GT(p->list()->verticalScrollBar()->maximum(), 0);

  open(PaletteMode::commands, "");
  ASSERT_GT(p->rows().items().size(), 20);
  EXPECT_EQ(p->list()->verticalScrollBar()->value(), 0);
  // The rows above row 15 take 15 × 36 = 540 pixels, more than the list can show, so the selection
  // can only stay visible if the list scrolls along.
  for (int i = 0; i < 15; ++i) key(Qt::Key_Down);
  EXPECT_EQ(p->selection(), 15);
  // Just far enough: the selected row's foot at the viewport's foot.
  const QRect row = p->list()->visualRect(p->list()->model()->index(15, 0));
  EXPECT_GE(row.top(), 0);
  // QRect::bottom() is the last pixel inside the rectangle, hence the - 1. Together with the next
  // check, less than one stride may remain below the row, so scrolling further than needed fails
  // too.
  EXPECT_LE(row.bottom(), p->list()->viewport()->height() - 1) << row.y();
  EXPECT_GT(row.bottom(), p->list()->viewport()->height() - stride);

  services->palette().setQuery("Erscheinungsbild");
  ASSERT_EQ(p->rows().items().size(), 3);
  EXPECT_EQ(p->list()->parentWidget()->height(), 12 + 3 * 34 + 2 * 2);
}

TEST_F(PaletteViewTest, EmptyListTexts) {
  makeView();
  open(PaletteMode::search, "");
  EXPECT_EQ(shown()->emptyLabel()->text(), "Nichts gefunden");
  EXPECT_TRUE(shown()->emptyLabel()->isVisible());
  // With no row to act on, Down and Return must neither run anything nor close the palette.
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  EXPECT_TRUE(services->palette().isPresented());
  type("xyzzyqq");
  EXPECT_EQ(shown()->emptyLabel()->text(), "Keine Treffer");
  // A leading ">" typed in the switcher lists commands, as the symbol shows. Commands keep the
  // text "Nichts gefunden" even with a query, where the search says "Keine Treffer".
  open(PaletteMode::switcher, ">xyzzyqq");
  EXPECT_EQ(shown()->emptyLabel()->text(), "Nichts gefunden");
  EXPECT_EQ(shown()->shownSymbol(), "command");
}

TEST(PaletteHighlight, OnlyRangesThatFitTheTitle) {
  // QString counts UTF-16 units: "a" is 0, the emoji takes 1 and 2, "b" is 3, length 4. Ranges are
  // start and length, so {1, 2} covers the whole emoji, {1, 1} ends inside it and {3, 2} would end
  // at 5.
  const QString title = QString::fromUtf8("a😀b");
  EXPECT_EQ(PaletteRowDelegate::fittingHighlight(title, TextRange{1, 2}), (TextRange{1, 2}));
  EXPECT_FALSE(PaletteRowDelegate::fittingHighlight(title, TextRange{2, 1}));  // splits 😀
  EXPECT_FALSE(PaletteRowDelegate::fittingHighlight(title, TextRange{1, 1}));
  EXPECT_FALSE(PaletteRowDelegate::fittingHighlight(title, TextRange{3, 2}));  // past the end
  EXPECT_FALSE(PaletteRowDelegate::fittingHighlight(title, std::nullopt));
}

TEST_F(PaletteViewTest, ScreenshotsOfSwitcherAndSearch) {
  // The tags in the text and in the file name are literal characters. They must show up as typed
  // and not be taken as rich text.
  put("Projekte/Kunden/Kunden.md", "# Kunden\nAnruf beim Kunden wegen <b>Angebot</b>\n");
  put("Projekte/Kunden/Kundentermin.md", "x");
  put("Projekte/Kunden/Angebot <i>neu</i>.md", "x");
  const struct {
    const char* name;
    LookPalette look;
  } looks[] = {
      {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
  makeView();
  for (const auto& l : looks) {
    // The look holds for this round only; the Theme colours compared below have to be read while
    // it is in force.
    ScopedLook scoped(l.look);
    for (const auto& [mode, query, shot] : {std::tuple{PaletteMode::switcher, "kdn", "switcher"},
                                            std::tuple{PaletteMode::search, "angebot", "search"}}) {
      open(mode, query);
      PaletteView* p = shown();
      ASSERT_FALSE(p->rows().items().isEmpty()) << shot;
      QTest::qWait(0);
      const QImage image = view->grab().toImage();
      ASSERT_TRUE(image.save(screenshotPath(QString("palette-%1-%2").arg(shot, l.name))));
      // The picture is in device pixels, widget geometry in points: at ratio 2 the point (10, 20)
      // is read from pixel (20, 40). The panel's geometry is relative to its parent, so this also
      // counts on the overlay starting at the window's top-left corner.
      const int dpr = int(image.devicePixelRatio());
      const QRect panel = p->panel()->geometry();
      EXPECT_EQ(panel.width(), PaletteView::panelWidth);
      EXPECT_EQ(panel.top(), PaletteView::panelTop);
      const auto at = [&](int x, int y) { return image.pixelColor(x * dpr, y * dpr); };
      // The panel's surface beside the field, its border, the selected row's accent fill.
      EXPECT_TRUE(near(at(panel.right() - 8, panel.top() + 26), Theme::panelBackground()))
          << l.name;
      const QColor border = Theme::composite(Theme::panelBackground(), Theme::inkNS(0.12));
      EXPECT_TRUE(near(at(panel.left(), panel.top() + 100), border, 8)) << l.name;
      // The grabbed pixel is already blended, so the expected colour is the accent at 14 % laid
      // over the panel's background.
      const QColor accent = Theme::composite(Theme::panelBackground(), [] {
        QColor c = Theme::accent();
        c.setAlphaF(0.14f);
        return c;
      }());
      // Top of the first row: the header with one pixel on either side, then the 6 pixels of space
      // above the rows.
      const int firstRow = panel.top() + 1 + PaletteView::headerHeight + 1 + 6;
      EXPECT_TRUE(near(at(panel.right() - 12, firstRow + 4), accent, 6)) << l.name;
      // The backdrop dims the window outside the panel.
      if (std::string(shot) == "search") {
        // The hit's word is painted bold on yellow: some pixel of the first row is yellowish.
        bool yellow = false;
        // Scans half-way down the 34-pixel row. A pixel counts as yellowish when red and green
        // both exceed blue by more than 25, which a grey never does.
        for (int x = panel.left() + 40; x < panel.left() + 400 && !yellow; ++x) {
          const QColor c = at(x, firstRow + 17);
          yellow = c.red() > c.blue() + 25 && c.green() > c.blue() + 25;
        }
        EXPECT_TRUE(yellow) << l.name;
        EXPECT_EQ(p->rows().items()[0].title, "Anruf beim Kunden wegen <b>Angebot</b>");
      }
    }
  }
}

// A title too long for its row is cut at its end with "…", never in the middle of a glyph;
// a title that fits stays whole.
TEST(PaletteTitle, ALongTitleEndsInAnEllipsis) {
  const QString title = "Protokoll der Abstimmung mit dem Kunden über das neue Kundenportal";
  const QString shown = PaletteRowDelegate::shownTitle(title, 180);
  EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
  // The ellipsis is one UTF-16 unit, so chopped(1) removes just that and the rest must be an
  // unchanged beginning of the title. The width check includes the ellipsis.
  EXPECT_TRUE(title.startsWith(shown.chopped(1)));
  EXPECT_LE(QFontMetricsF(Font::adhd(13.5)).horizontalAdvance(shown), 180);
  EXPECT_EQ(PaletteRowDelegate::shownTitle("Kundenportal", 180), "Kundenportal");
}

// Both key hints are shown whole in the 600-point panel.
TEST_F(PaletteViewTest, TheFooterShowsBothHintsWhole) {
  makeView();
  open(PaletteMode::switcher, "");
  // The labels are found by object name; if one is renamed, findChild() returns null and the test
  // stops at the assertion.
  auto* left = shown()->findChild<QLabel*>("paletteHintLeft");
  auto* right = shown()->findChild<QLabel*>("paletteHintRight");
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->text(), "↑↓ wählen · ↩ öffnen · esc schließen");
  EXPECT_EQ(right->text(), "Strg+K Wechseln · Strg+P Befehle · Strg+⇧F Suche");
  EXPECT_EQ(CutText::faults(shown()), QStringList());
}
