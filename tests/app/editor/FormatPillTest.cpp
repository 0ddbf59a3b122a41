/*
 * Drives the format pill through a real editor window: text is loaded, a range is selected, and
 * the test waits for the pill before looking at its place or clicking its buttons. The pill is
 * reached through the view's formatPanel, and the outcome of a click is read back from the view's
 * text. Because the pill appears only after a delay, each click follows a wait for it to be
 * visible.
 */
#include <gtest/gtest.h>

#include <QScrollBar>

#include "app/editor/FormatPill.h"
#include "app/look/Theme.h"
#include "tests/app/editor/EditorCommandsSupport.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

using namespace editor_test;

namespace {

// The cast gives null both when there is no panel and when the panel is of another type, so
// pillShown tests the pointer before asking for visibility.
const FormatPill* pillOf(const MarkdownTextView& view) {
  return dynamic_cast<const FormatPill*>(view.formatPanel.data());
}

bool pillShown(const MarkdownTextView& view) { return pillOf(view) && pillOf(view)->isVisible(); }

// Leaves the anchor at from and the caret at to; equal values give a collapsed selection.
// textCursor() returns a copy, so nothing changes in the view until setTextCursor.
void selectRange(MarkdownTextView& view, int from, int to) {
  QTextCursor c = view.textCursor();
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  view.setTextCursor(c);
}

class FormatPillTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    // Copies the current palette and replaces just the keyboard options and marker set, so the
    // markers expected in the tests, such as "✓ " and "!! ", are checked against the standard set.
    LookPalette p = Theme::palette();
    p.keyboard = EditorKeyboardOptions::standard();
    p.markerSet = MarkerSet::standard();
    look = std::make_unique<ScopedLook>(p);
  }
  std::unique_ptr<ScopedLook> look;
};

}  // namespace

TEST_F(FormatPillTest, ShowsAfterTheSelectionRestsAndHidesWhenItCollapses) {
  EditorWindow w;
  w.view->setSettings(settings.get());
  w.view->loadText(QStringLiteral("erste Zeile\nzweite Zeile mit Text\ndritte\n"));
  // Position 12 is the start of the second line, after eleven letters and a newline; 12 to 18
  // selects "zweite".
  selectRange(*w.view, 12, 18);
  EXPECT_FALSE(pillShown(*w.view));  // not before the delay
  ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
  // Above the selection's first line: bottom edge 8 points over it, 8 points left of it.
  const FormatPill* pill = pillOf(*w.view);
  QTextCursor start(w.view->document());
  start.setPosition(12);
  const QRect line = w.view->cursorRect(start);
  const QPoint top = w.view->viewport()->mapTo(w.window.get(), line.topLeft());
  // QRect::bottom() is the last row inside the rectangle, so the edge itself is one further down.
  EXPECT_EQ(pill->geometry().bottom() + 1, top.y() - 8);
  // The selection starts at the left of the line, so the 8 point shift is limited to stay at least
  // 4 points inside the viewport.
  EXPECT_EQ(pill->x(),
            std::max(top.x() - 8, w.view->viewport()->mapTo(w.window.get(), QPoint()).x() + 4));
  EXPECT_EQ(pill->size(), QSize(211, 38));
  EXPECT_EQ(pill->focusPolicy(), Qt::NoFocus);
  // A caret hides it at once.
  putCaret(*w.view, 3);
  EXPECT_FALSE(pillShown(*w.view));
}

TEST_F(FormatPillTest, OnTheFirstVisibleLineItGoesBelowTheSelection) {
  EditorWindow w;
  w.view->setSettings(settings.get());
  w.view->loadText(QStringLiteral("oben\nzwei\ndrei\n"));
  selectRange(*w.view, 0, 7);
  ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
  // Position 7 is after "zw" on the second line. The pill is measured from the line where the
  // selection ends, not from the first one.
  QTextCursor end(w.view->document());
  end.setPosition(7);
  const QRect line = w.view->cursorRect(end);
  EXPECT_EQ(pillOf(*w.view)->y(),
            w.view->viewport()->mapTo(w.window.get(), line.bottomLeft()).y() + 1 + 8);
}

TEST_F(FormatPillTest, SettingOffScrollResizeAndFocusHideIt) {
  EditorWindow w;
  w.view->setSettings(settings.get());
  QString text;
  // Enough lines to give the scroll bar a range; without one, setValue would be clamped and
  // nothing would scroll.
  for (int i = 0; i < 80; ++i) text += QStringLiteral("Zeile %1\n").arg(i);
  w.view->loadText(text);
  const auto showAgain = [&] {
    // Collapsing first makes the next call a real change of selection, even when 10 to 14 was
    // already selected.
    selectRange(*w.view, 0, 0);
    selectRange(*w.view, 10, 14);
    return waitFor([&] { return pillShown(*w.view); });
  };
  ASSERT_TRUE(showAgain());
  w.view->verticalScrollBar()->setValue(w.view->verticalScrollBar()->value() + 30);
  EXPECT_FALSE(pillShown(*w.view));
  ASSERT_TRUE(showAgain());
  w.window->resize(w.window->size() + QSize(10, 10));
  // Polled, unlike scrolling and focus, since the window's new size may reach the view only once
  // events are processed.
  EXPECT_TRUE(waitFor([&] { return !pillShown(*w.view); }));
  ASSERT_TRUE(showAgain());
  w.view->clearFocus();
  EXPECT_FALSE(pillShown(*w.view));
  w.view->setFocus();
  ASSERT_TRUE(showAgain());
  settings->setShowFormatBar(false);
  selectRange(*w.view, 10, 16);
  EXPECT_FALSE(pillShown(*w.view));
  // The check before this covers the pill that was still on screen when the setting went off. The
  // wait gives a delayed show time to happen, which an immediate check would miss.
  QTest::qWait(300);
  EXPECT_FALSE(pillShown(*w.view));
}

TEST_F(FormatPillTest, ButtonsCarryOutTheirCommandsAndKeepTheFocus) {
  EditorWindow w;
  w.view->setSettings(settings.get());
  w.view->loadText(QStringLiteral("Titel\n"));
  selectRange(*w.view, 0, 5);
  ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
  QStringList steps;
  // Four clicks go once round the heading levels and back to plain text. From the second click on,
  // only the first character is selected, yet the whole line's level changes.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
    QTest::mouseClick(pillOf(*w.view)->button(FormatPill::Command::heading), Qt::LeftButton);
    steps << w.view->text();
    selectRange(*w.view, 0, 1);  // a selection again, so the pill returns
  }
  EXPECT_EQ(steps, QStringList({"# Titel\n", "## Titel\n", "### Titel\n", "Titel\n"}));
  // A click that took the focus from the view would also hide the pill, as the test above shows.
  EXPECT_TRUE(w.view->hasFocus());

  w.view->loadText(QStringLiteral("ein Wort\n"));
  selectRange(*w.view, 4, 8);
  ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
  QTest::mouseClick(pillOf(*w.view)->button(FormatPill::Command::bold), Qt::LeftButton);
  EXPECT_EQ(w.view->text(), QStringLiteral("ein **Wort**\n"));
  // No new selection is made here: the highlight marks land inside the stars, so the selection
  // must still hold just "Wort" after the first click.
  ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
  QTest::mouseClick(pillOf(*w.view)->button(FormatPill::Command::highlight), Qt::LeftButton);
  EXPECT_EQ(w.view->text(), QStringLiteral("ein **==Wort==**\n"));

  w.view->loadText(QStringLiteral("eins\n\nzwei\ndrei\n"));
  // Position 14 is before the last letter of "drei", so a partly selected line is marked as well,
  // while the empty line gets no mark.
  selectRange(*w.view, 0, 14);
  ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
  QTest::mouseClick(pillOf(*w.view)->button(FormatPill::Command::done), Qt::LeftButton);
  EXPECT_EQ(w.view->text(), QStringLiteral("✓ eins\n\n✓ zwei\n✓ drei\n"));
  // The second click takes the marks off all three lines again, so the selection has to survive
  // the first edit.
  ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
  QTest::mouseClick(pillOf(*w.view)->button(FormatPill::Command::done), Qt::LeftButton);
  EXPECT_EQ(w.view->text(), QStringLiteral("eins\n\nzwei\ndrei\n"));
  selectRange(*w.view, 0, 4);
  ASSERT_TRUE(waitFor([&] { return pillShown(*w.view); }));
  QTest::mouseClick(pillOf(*w.view)->button(FormatPill::Command::important), Qt::LeftButton);
  EXPECT_EQ(w.view->text(), QStringLiteral("!! eins\n\nzwei\ndrei\n"));
  EXPECT_TRUE(w.view->hasFocus());
}
