/*
 * Drives the two navigation widgets of a note page, the list of notes linking here and the outline
 * of headings, with real mouse clicks on an app state over a temporary vault. Backlinks come from
 * the state's index, so those tests write notes, wait for the index and then look at the section.
 * Outline headings are handed in directly and need no index. In both widgets a clicked row ends as
 * a jump request in the state, which is where the tests read the result. The fold state of the
 * backlinks goes through the defaults, which several sections share.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "app/graph/GraphIconButton.h"
#include "app/note/BacklinksSection.h"
#include "app/note/OutlinePanel.h"
#include "platform/ReduceMotion.h"
#include "tests/app/state/AppStateFixture.h"

// Gives each test a target note, one note that links to it and one without links, all indexed
// before the test body runs.
class BacklinksTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    // The notes are written before start(), so the index awaited at the end of SetUp() holds them.
    target = put("Ziel.md", "# Ziel\n");
    put("Quelle.md",
        "Kopf\n  → siehe [[Ziel|das Ziel]] und **fett** [[Ziel]]\nnichts\n[[Ziel]] wieder\n");
    put("Leer.md", "kein Link\n");
    start();
    waitForIndex(*state);
  }
  QString target;
};

TEST_F(BacklinksTest, ListsOneRowPerLinkingLineAndOpensIt) {
  BacklinksSection section(*state, *defaults, target);
  section.resize(600, 300);
  section.show();
  ASSERT_EQ(section.hits().size(), 2);
  EXPECT_TRUE(section.isVisible());
  EXPECT_EQ(section.headerButton()->text(), "Verlinkt von 2");
  EXPECT_FALSE(section.expanded());
  // The section itself is visible as soon as there are hits; only its list stays folded away.
  EXPECT_FALSE(section.list()->isVisible());

  QTest::mouseClick(section.headerButton(), Qt::LeftButton);
  EXPECT_TRUE(section.expanded());
  // The fold state is stored under this key, which is how it reaches other sections.
  EXPECT_EQ(defaults->boolValue("backlinksExpanded"), true);
  EXPECT_TRUE(section.headerButton()->isChecked());  // the chevron points down
  ASSERT_EQ(section.rows().size(), 2);
  // A row shows the line as read, not as written: the indent is gone, a link shows its alias or
  // else its target, and the bold marks are dropped.
  EXPECT_EQ(section.rows().at(0)->lineText(), "→ siehe das Ziel und fett Ziel");
  EXPECT_EQ(section.rows().at(1)->lineText(), "Ziel wieder");

  QTest::mouseClick(section.rows().at(1), Qt::LeftButton);
  EXPECT_TRUE(state->lastSelection().endsWith("Quelle.md"));
  ASSERT_TRUE(state->jumpRequest().has_value());
  // Lines are counted from 0, so the fourth line of Quelle.md is 3.
  EXPECT_EQ(state->jumpRequest()->line, 3);
}

TEST_F(BacklinksTest, ExpandedIsSharedAndUnlinkedNotesShowNothing) {
  QWidget host;  // as on a page: shown by its parent, hidden by itself
  BacklinksSection one(*state, *defaults, target, &host);
  BacklinksSection two(*state, *defaults, target, &host);
  BacklinksSection none(*state, *defaults, vault.path("Leer.md"), &host);
  // Neu.md does not exist yet at this point; the section must cope with a path the index does not
  // know.
  BacklinksSection unknown(*state, *defaults, vault.path("Neu.md"), &host);
  host.show();
  EXPECT_FALSE(none.isVisible());
  EXPECT_FALSE(unknown.isVisible());
  // Only the first section is told; the second must follow through the shared defaults.
  one.setExpanded(true);
  EXPECT_TRUE(two.list()->isVisible());
  one.setExpanded(false);
  QTRY_VERIFY(!two.list()->isVisible());  // after the fold's glide

  // A new index brings the section of a note once another note links to it.
  put("Neu.md", "neu\n");
  put("Dritte.md", "[[Neu]]\n");
  state->scheduleIndexRebuild(std::chrono::milliseconds(0));
  // SetUp() waited for the first index, so this waits for the second. The section built earlier
  // must then appear by itself, without being made anew.
  waitForIndex(*state, 2);
  EXPECT_TRUE(unknown.isVisible());
  EXPECT_EQ(unknown.hits().size(), 1);
}

TEST_F(BacklinksTest, LongListsScrollAt180) {
  QString many;
  for (int i = 0; i < 30; ++i) many += QStringLiteral("Zeile %1 [[Ziel]]\n").arg(i);
  put("Viele.md", many);
  state->scheduleIndexRebuild(std::chrono::milliseconds(0));
  waitForIndex(*state, 2);
  BacklinksSection section(*state, *defaults, target);
  section.setExpanded(true);
  section.resize(600, 400);
  section.show();
  // 30 lines from Viele.md plus the 2 from Quelle.md.
  EXPECT_EQ(section.rows().size(), 32);
  // The list glides open; it ends at the cap.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return section.list()->height() == BacklinksSection::listMaxHeight; }, 2000))
      << section.list()->height();
}

// A click folds or unfolds the list over 0.15 s; with the desktop asking for less motion the
// list is at its new height at once.
TEST_F(BacklinksTest, FoldingGlidesUnlessMotionIsReduced) {
  BacklinksSection section(*state, *defaults, target);
  section.resize(600, 300);
  section.show();
  QTest::mouseClick(section.headerButton(), Qt::LeftButton);
  // The glide starts closed and opens to the rows' height.
  EXPECT_TRUE(section.list()->isVisible());
  // Read right after the click, before the glide has had time to open the list.
  EXPECT_LT(section.list()->height(), 20);
  // Two rows give a bound of 20, the same limit the closed list was held under above, so passing
  // it proves that the list has grown.
  const int rows = section.rows().size() * 10;  // rows are well over 10 high
  QTRY_VERIFY(section.list()->height() > rows);

  // The setting is shared by the whole process; it is put back at the end so that later tests
  // glide again.
  ReduceMotion::shared().set(true);
  QTest::mouseClick(section.headerButton(), Qt::LeftButton);
  EXPECT_FALSE(section.list()->isVisible());
  QTest::mouseClick(section.headerButton(), Qt::LeftButton);
  EXPECT_TRUE(section.list()->isVisible());
  // No waiting here: the list must have its full height as soon as the click returns.
  EXPECT_EQ(section.list()->height(), section.list()->maximumHeight());
  ReduceMotion::shared().set(false);
}

// Starts the state without any notes; a test that needs a real file writes it itself.
class OutlineTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    start();
  }
  static QList<MarkdownBlocks::Heading> headings(int n) {
    QList<MarkdownBlocks::Heading> out;
    for (int i = 0; i < n; ++i)
      out.append({i % 3 + 1, QStringLiteral("Überschrift %1").arg(i), i * 2});
    return out;
  }
};

TEST_F(OutlineTest, EmptyShowsTheNoteAndNoList) {
  bool closed = false;
  OutlinePanel panel(*state, vault.path("A.md"), {}, [&] { closed = true; });
  panel.show();
  EXPECT_EQ(panel.width(), 230);
  EXPECT_TRUE(panel.emptyLabel()->isVisible());
  EXPECT_EQ(panel.emptyLabel()->text(), "Keine Überschriften");
  EXPECT_FALSE(panel.scrollArea()->isVisible());
  QTest::mouseClick(panel.closeButton(), Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_TRUE(closed);
  EXPECT_EQ(panel.closeButton()->toolTip(), "Schließen");
}

TEST_F(OutlineTest, RowsJumpWithAFreshTokenByTheCanonicalPath) {
  const QString real = put("A.md", "# Eins\n");
  // The panel is opened through a symbolic link, yet the request must name the real file, or the
  // jump would miss an editor that is known by its canonical path.
  QFile::link(real, vault.path("Link.md"));
  // Two headings share their text, so only the line number can tell which one was clicked.
  QList<MarkdownBlocks::Heading> list{{1, "Eins", 0}, {2, "Gleich", 4}, {3, "Gleich", 9}};
  OutlinePanel panel(*state, vault.path("Link.md"), list, {});
  panel.show();
  ASSERT_EQ(panel.rows().size(), 3);
  // The indent is 6 for level 1 and grows by 12 with each level.
  EXPECT_EQ(panel.rows().at(0)->leading(), 6);
  EXPECT_EQ(panel.rows().at(1)->leading(), 18);
  EXPECT_EQ(panel.rows().at(2)->leading(), 30);
  // Three rows: the list is exactly as tall as they are plus the padding below.
  int rows = 0;
  for (auto* r : panel.rows()) rows += r->sizeHint().height();
  EXPECT_EQ(panel.scrollArea()->height(), rows + 2 + 8);

  QTest::mouseClick(panel.rows().at(2), Qt::LeftButton);
  ASSERT_TRUE(state->jumpRequest());
  EXPECT_EQ(state->jumpRequest()->path, AppState::pathKey(real));
  EXPECT_EQ(state->jumpRequest()->line, 9);
  const qint64 token = state->jumpRequest()->token;
  QTest::mouseClick(panel.rows().at(2), Qt::LeftButton);
  // The same row clicked twice asks for the same path and line; the higher token is what makes the
  // second request a new one.
  EXPECT_EQ(state->jumpRequest()->token, token + 1);
  QTest::mouseClick(panel.rows().at(1), Qt::LeftButton);
  EXPECT_EQ(state->jumpRequest()->line, 4);
}

TEST_F(OutlineTest, ManyHeadingsScrollAt360AndRowsAreReused) {
  OutlinePanel panel(*state, vault.path("A.md"), headings(60), {});
  panel.show();
  EXPECT_EQ(panel.scrollArea()->height(), OutlinePanel::maxListHeight);
  const QList<OutlineRow*> rows = panel.rows();
  // One heading fewer and a new first text: the row count must shrink while the first row keeps
  // its widget and only takes the new heading.
  auto changed = headings(59);
  changed[0].text = "Neu";
  panel.setHeadings(changed);
  EXPECT_EQ(panel.rows().size(), 59);
  EXPECT_EQ(panel.rows().at(0), rows.at(0));
  EXPECT_EQ(panel.rows().at(0)->heading().text, "Neu");
  // Going from many rows to none must bring the empty label back.
  panel.setHeadings({});
  EXPECT_TRUE(panel.emptyLabel()->isVisible());
}
