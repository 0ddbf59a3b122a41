/*
 * Checks the context menu that MarkdownTextView builds for a point, what its items do when
 * triggered, and the section calls behind folding and inserting. The menu tests turn a text offset
 * into a point with pointAt, hand it to buildContextMenu, and then either compare titles through
 * editorItems or look up an action with item and trigger it. Each menu is held in a unique_ptr, so
 * an action found in it is used while that pointer lives. The section test calls the view directly
 * with text ranges and needs neither a shown view nor a point.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTextBlock>
#include <QTextLayout>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/PageBadge.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/state/AppStateFixture.h"

using namespace editor_test;

namespace {

// Finds the block that holds the offset, then the visual line within it, and takes the fragment of
// the same line number for the place in the view. One point is added to x so that the result lies
// past the character's left edge. No scroll offset is subtracted, so the point is right only while
// the view is not scrolled.
QPoint pointAt(const MarkdownTextView& view, int position) {
  const QTextBlock block = view.document()->findBlock(position);
  const int relative = position - block.position();
  const QTextLine line = block.layout()->lineForTextPosition(relative);
  const auto fragment = view.lineFragments(block).at(line.lineNumber());
  return QPointF(fragment.rect.left() + line.cursorToX(relative) + 1, fragment.rect.center().y())
      .toPoint();
}

// The editor's part of the menu: the titles above the first separator ("Badge" with its
// items in brackets, a check mark for a chosen item).
QStringList editorItems(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) break;
    QString title = a->text() + (a->isChecked() ? QStringLiteral("✔") : QString());
    // A separator inside a submenu does not end the list but becomes "-", so its place between
    // "Other" and "Kein Badge" is compared too.
    if (a->menu()) {
      QStringList sub;
      for (QAction* s : a->menu()->actions())
        sub << (s->isSeparator() ? QStringLiteral("-")
                                 : s->text() + (s->isChecked() ? QStringLiteral("✔") : QString()));
      title += QStringLiteral("[") + sub.join(u',') + QStringLiteral("]");
    }
    out << title;
  }
  return out;
}

// Searches depth first for an exact title; an action's own text is compared before its submenu is
// entered. The result is null when nothing matches, and the callers use it directly, so a title
// looked up has to be in the menu.
QAction* item(QMenu* menu, const QString& title) {
  for (QAction* a : menu->actions()) {
    if (a->text() == title) return a;
    if (a->menu())
      if (QAction* inner = item(a->menu(), title)) return inner;
  }
  return nullptr;
}

}  // namespace

TEST(EditorMenu, ItemsFollowTheClickedLine) {
  MarkdownTextView view;
  show(view);
  struct Case {
    QString text;
    int position;
    QStringList items;
  };
  const QString badges = QStringLiteral("PDP,Index,Collection,StaticPage,Other,-,Kein Badge");
  // The empty text and offset 6, which lies in the line of three blanks from 5 to 7, offer just
  // the new section. A line with text adds both statuses and the badges; the last line carries no
  // badge, so no badge is checked there.
  const Case cases[] = {
      {QString(), 0, {QStringLiteral("Neuer Bereich")}},
      {QStringLiteral("eins\n   \nzwei"), 6, {QStringLiteral("Neuer Bereich")}},
      {QStringLiteral("Task #page/pdp\n"),
       2,
       {QStringLiteral("Erledigt"), QStringLiteral("Geklärt"), QStringLiteral("Neuer Bereich"),
        QStringLiteral("Badge[PDP✔,Index,Collection,StaticPage,Other,-,Kein Badge]")}},
      {QStringLiteral("✓ fertig\n"),
       3,
       {QStringLiteral("Erledigt✔"), QStringLiteral("Geklärt"), QStringLiteral("Neuer Bereich"),
        QStringLiteral("Badge[") + badges + QStringLiteral("]")}},
  };
  for (const Case& c : cases) {
    view.loadText(c.text);
    std::unique_ptr<QMenu> menu(view.buildContextMenu(pointAt(view, c.position)));
    EXPECT_EQ(editorItems(menu.get()), c.items) << c.text.toStdString();
    // One separator, then the standard menu.
    ASSERT_GT(menu->actions().size(), c.items.size() + 1);
    EXPECT_TRUE(menu->actions().at(c.items.size())->isSeparator());
  }
  // Without badges and without a project: neither "Badge" nor "An Terminal senden".
  view.setBadgesEnabled(false);
  view.loadText(QStringLiteral("→ make test\n"));
  std::unique_ptr<QMenu> menu(view.buildContextMenu(pointAt(view, 3)));
  EXPECT_EQ(editorItems(menu.get()),
            (QStringList{QStringLiteral("Erledigt"), QStringLiteral("Geklärt"),
                         QStringLiteral("Neuer Bereich")}));
}

TEST(EditorMenu, StatusActsOnTheSelectionWhenClickedInsideIt) {
  MarkdownTextView view;
  show(view);
  const QString text = QStringLiteral("eins\n✓ zwei\ndrei\nvier\n");
  view.loadText(text);
  QTextCursor c = view.textCursor();
  c.setPosition(1);
  // Offsets 1 to 14 begin inside "eins" and end inside "drei", which covers 12 to 15. Both lines
  // are only partly selected and still get the status as whole lines.
  c.setPosition(14, QTextCursor::KeepAnchor);  // into "drei"
  view.setTextCursor(c);
  {
    // At the selection's end counts as inside.
    std::unique_ptr<QMenu> menu(view.buildContextMenu(pointAt(view, 14)));
    // Only "zwei" of the three lines is done, so the item is unchecked and triggering it marks the
    // other two, while "zwei" keeps its single mark.
    EXPECT_FALSE(item(menu.get(), QStringLiteral("Erledigt"))->isChecked());
    item(menu.get(), QStringLiteral("Erledigt"))->trigger();
  }
  EXPECT_EQ(view.text(), QStringLiteral("✓ eins\n✓ zwei\n✓ drei\nvier\n"));
  // A QTextCursor follows the edits of its document, so c can be set again without new offsets.
  // The two marks added above, two characters each, move "vier" from 17 to 21, which makes offset
  // 22 its second character.
  view.setTextCursor(c);
  {
    // Outside the selection: the clicked line alone; "Neuer Bereich" after it.
    std::unique_ptr<QMenu> menu(view.buildContextMenu(pointAt(view, 22)));
    item(menu.get(), QStringLiteral("Geklärt"))->trigger();
  }
  EXPECT_EQ(view.text(), QStringLiteral("✓ eins\n✓ zwei\n✓ drei\n⊙ vier\n"));
  {
    // Below a text that ends with a line break: the last line with a character.
    std::unique_ptr<QMenu> menu(view.buildContextMenu(QPoint(20, 380)));
    item(menu.get(), QStringLiteral("Neuer Bereich"))->trigger();
  }
  // The new section follows the final line break, with a lone tab as its body line. Its title is
  // left selected, so typing replaces it.
  EXPECT_EQ(view.text(), QStringLiteral("✓ eins\n✓ zwei\n✓ drei\n⊙ vier\n▾ Bereich\n\t\n"));
  EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("Bereich"));
}

TEST(EditorMenu, BadgesReplaceEachOtherAndKeepTheLineBreak) {
  MarkdownTextView view;
  show(view);
  struct Case {
    QString line;
    QString choice;
    QString after;
  };
  // A new badge replaces all badges of the line and goes to its end: in the third case both old
  // ones disappear together with a space each, leaving "A B" before the new one. In the last case
  // the four leading blanks are expected to become two.
  const Case cases[] = {
      {QStringLiteral("Task #page/pdp\nx"), QStringLiteral("Index"),
       QStringLiteral("Task #page/index\nx")},
      {QStringLiteral("Task #page/pdp\nx"), QStringLiteral("Kein Badge"),
       QStringLiteral("Task\nx")},
      {QStringLiteral("A #page/other B #page/pdp"), QStringLiteral("Collection"),
       QStringLiteral("A B #page/collection")},
      {QStringLiteral("    eingerückt"), QStringLiteral("Other"),
       QStringLiteral("  eingerückt #page/other")},
  };
  for (const Case& c : cases) {
    view.loadText(c.line);
    std::unique_ptr<QMenu> menu(view.buildContextMenu(pointAt(view, 5)));
    item(menu.get(), c.choice)->trigger();
    EXPECT_EQ(view.text(), c.after) << c.line.toStdString();
  }
  // An action carrying anything else does nothing.
  QAction foreign;
  // The data is a plain string instead of the type the two slots look for, although its text
  // equals a menu title.
  foreign.setData(QStringLiteral("Erledigt"));
  view.loadText(QStringLiteral("Task\n"));
  view.toggleStatus(&foreign);
  view.assignBadge(&foreign);
  EXPECT_EQ(view.text(), QStringLiteral("Task\n"));
  // A range beyond the text (the text shrank since the menu was built) does nothing.
  QAction stale;
  // This data does have the type assignBadge reads, so it is the range that must stop it: 40
  // characters in a text of 5.
  stale.setData(
      QVariant::fromValue(MarkdownTextView::BadgeAction{PageBadge::pdp, TextRange{0, 40}}));
  view.assignBadge(&stale);
  EXPECT_EQ(view.text(), QStringLiteral("Task\n"));
}

TEST(EditorSections, BodiesTogglingAndInsertion) {
  MarkdownTextView view;
  struct Body {
    QString text;
    std::optional<TextRange> body;
  };
  const Body bodies[] = {
      {QStringLiteral("▸ A\n\tx\n\ty\nz"), TextRange{4, 6}},
      {QStringLiteral("▸ A\n\n\tx"), std::nullopt},    // an empty line ends it
      {QStringLiteral("▸ A\n    x\n"), std::nullopt},  // spaces are no body
      {QStringLiteral("\t▾ A\n\tx"), TextRange{5, 2}},
  };
  for (const Body& b : bodies) {
    view.loadText(b.text);
    const QString header = b.text.section(u'\n', 0, 0) + u'\n';
    EXPECT_EQ(view.sectionBodyRange(TextRange{0, header.size()}), b.body) << b.text.toStdString();
  }

  view.loadText(QStringLiteral("\t▾ A\n\tx"));
  view.toggleSection(TextRange{0, 5});
  EXPECT_EQ(view.text(), QStringLiteral("\t▸ A\n\tx"));
  view.toggleSection(TextRange{0, 5});
  EXPECT_EQ(view.text(), QStringLiteral("\t▾ A\n\tx"));
  // Each toggle is its own undo step, so one undo takes back just the second one and the section
  // is closed again.
  view.undo();
  EXPECT_EQ(view.text(), QStringLiteral("\t▸ A\n\tx"));

  view.loadText(QString());
  view.insertSection(TextRange{0, 0});
  EXPECT_EQ(view.text(), QStringLiteral("▾ Bereich\n\t\n"));
  EXPECT_EQ(view.textCursor().selectionStart(), 2);
  EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("Bereich"));
  view.loadText(QStringLiteral("a\nb"));
  // Line "b" has no line break of its own, so the insertion has to add one before the new header.
  view.insertSection(TextRange{2, 1});
  EXPECT_EQ(view.text(), QStringLiteral("a\nb\n▾ Bereich\n\t\n"));
  view.setReadOnly(true);
  view.insertSection(TextRange{0, 2});
  EXPECT_EQ(view.text(), QStringLiteral("a\nb\n▾ Bereich\n\t\n"));
}

class EditorMenuInProject : public AppStateFixture {};

TEST_F(EditorMenuInProject, SendToTerminalNeedsAProjectPageAndPromptText) {
  vault.mkdir("Projekte/Gamma");
  AppState& s = start();
  MarkdownTextView view(&s);
  show(view);
  view.setBadgesEnabled(false);
  view.loadText(QStringLiteral("→ make test\n→\n"));
  // Builds a new menu for each call, because the items reflect the state at the time of building.
  auto items = [&](int position) {
    std::unique_ptr<QMenu> menu(view.buildContextMenu(pointAt(view, position)));
    return editorItems(menu.get());
  };
  EXPECT_FALSE(items(3).contains(QStringLiteral("An Terminal senden")));
  // The same click at offset 3 is tried before and after this selection, so the project page alone
  // accounts for the added item.
  s.setLastSelection(QStringLiteral("p:gamma"));
  EXPECT_EQ(items(3),
            (QStringList{QStringLiteral("Erledigt"), QStringLiteral("Geklärt"),
                         QStringLiteral("Neuer Bereich"), QStringLiteral("An Terminal senden")}));
  // A line of nothing but its marker gives no prompt.
  EXPECT_FALSE(items(12).contains(QStringLiteral("An Terminal senden")));
}
