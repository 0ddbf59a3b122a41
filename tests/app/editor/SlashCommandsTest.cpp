/*
 * Drives an editor window with synthetic key presses and checks the suggestion list that opens for
 * slash commands, [[ links and templates. A test loads a text whose caret is written as ‸, types
 * through typeKeys, then reads the result back: marked gives the text with its caret, titles the
 * rows of the visible list. The look is set before the window is built and stays in scope for the
 * whole test. Link rows come from the app state's index, so those tests write their notes first,
 * then start the state and wait for the index.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "app/editor/SuggestionList.h"
#include "app/look/Theme.h"
#include "core/index/FuzzyMatch.h"
#include "core/notes/Templates.h"
#include "tests/app/editor/EditorCommandsSupport.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

using namespace editor_test;

namespace {

LookPalette standardKeys() {
  // Changes only the keyboard options and the marker set in a copy of the current palette, so the
  // expected texts do not depend on what the palette had set for these two.
  LookPalette p = Theme::palette();
  p.keyboard = EditorKeyboardOptions::standard();
  p.markerSet = MarkerSet::standard();
  return p;
}

// Types characters and named keys: "⏎" is Return, "⇥" Tab, "␛" Escape, "↓" and "↑" the arrows.
void typeKeys(QWidget* view, const QString& keys) {
  // Walks UTF-16 units: each key symbol here fits in one QChar. A character outside that range,
  // such as an emoji, would reach typeText as two halves.
  for (QChar c : keys) {
    if (c == u'⏎') {
      QTest::keyClick(view, Qt::Key_Return);
    } else if (c == u'⇥') {
      QTest::keyClick(view, Qt::Key_Tab);
    } else if (c == u'␛') {
      QTest::keyClick(view, Qt::Key_Escape);
    } else if (c == u'↓') {
      QTest::keyClick(view, Qt::Key_Down);
    } else if (c == u'↑') {
      QTest::keyClick(view, Qt::Key_Up);
    } else {
      typeText(view, QString(c));
    }
  }
}

const SlashSuggestionList* listOf(const MarkdownTextView& view) {
  // Null both when there is no panel and when the open panel is of another type, so callers must
  // check before they dereference.
  return dynamic_cast<const SlashSuggestionList*>(view.suggestionPanel.data());
}

QStringList titles(const MarkdownTextView& view) {
  QStringList out;
  // An empty result covers no panel, another kind of panel and a hidden list alike. Tests that
  // expect no list rely on that.
  if (const SlashSuggestionList* list = listOf(view); list && list->isVisible()) {
    for (const SlashSuggestionList::Row& row : list->rows()) out << row.title;
  }
  return out;
}

}  // namespace

TEST(SlashCommands, EveryExpansion) {
  ScopedLook look(standardKeys());
  EditorWindow w;
  const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
  // The expected text is a QString because some rows contain today's date. Rows with «…» leave a
  // placeholder word there instead of a plain caret.
  const struct {
    const char* before;
    const char* typed;
    QString after;
  } cases[] = {
      {"/h1‸", " ", QStringLiteral("# ‸")},
      {"‸", "/h1 ", QStringLiteral("# ‸")},
      {"/h3 Plan‸", "⏎", QStringLiteral("### Plan\n‸")},
      {"\t/h2 Ziele‸", "⏎", QStringLiteral("\t## Ziele\n\t‸")},
      // A space after an argument is ordinary typing; upper case is no command.
      {"\t/h2 Ziele‸", " ", QStringLiteral("\t/h2 Ziele ‸")},
      {"/H1‸", " ", QStringLiteral("/H1 ‸")},
      {"\t‸", "/datum ", QStringLiteral("\t") + today + QStringLiteral(" ‸")},
      {"/datum heute‸", "⏎", today + QStringLiteral(" heute\n‸")},
      {"‸", "/collapsible ", QStringLiteral("▾ «Bereich»")},
      {"\t/collapsible Mehr‸", "⏎", QStringLiteral("\t▾ Mehr\n\t\t‸")},
      {"‸", "/code ", QStringLiteral("```\n‸\n```")},
      {"\t/code swift‸", "⏎", QStringLiteral("\t```swift\n\t‸\n\t```")},
      {"‸", "/hinweis ", QStringLiteral("> [!note] «Titel»\n> ")},
      {"/hinweis Achtung‸", "⏎", QStringLiteral("> [!note] Achtung\n> ‸")},
      {"‸", "/tabelle ",
       QStringLiteral("| «Spalte 1» | Spalte 2 | Spalte 3 |\n| -------- | -------- | -------- |\n"
                      "|          |          |          |")},
      // The text after the caret stays after the expansion.
      {"‸ rest", "/h2 ", QStringLiteral("## ‸ rest")},
      // Choosing the highlighted row expands at once.
      {"‸", "/h⏎", QStringLiteral("# ‸")},
      {"‸", "/h↓↓⇥", QStringLiteral("### ‸")},
      {"‸", "/co⏎", QStringLiteral("▾ «Bereich»")},
  };
  // One window serves all the cases, so load has to replace the text before each. For "/h↓↓⇥" the
  // list starts on /h1, two steps down reach /h3, and Tab inserts "### ". "/co⏎" matches both
  // /collapsible and /code and takes the first.
  for (const auto& c : cases) {
    load(*w.view, QString::fromUtf8(c.before));
    typeKeys(w.view, QString::fromUtf8(c.typed));
    // Before and typed together name the failing row, as the cases carry no name of their own.
    EXPECT_EQ(marked(*w.view), c.after) << c.before << c.typed;
    EXPECT_EQ(w.view->ungatedChanges(), 0);
  }
}

TEST(SlashCommands, ListOffersTheMatchingCommands) {
  ScopedLook look(standardKeys());
  EditorWindow w;
  load(*w.view, QStringLiteral("‸"));
  typeKeys(w.view, QStringLiteral("/"));
  // ASSERT, not EXPECT: the lines below dereference listOf and take the first row, which needs a
  // visible, filled list.
  ASSERT_TRUE(waitFor([&] { return titles(*w.view).size() == 9; }));
  // 9 × 26 + 28 makes a height of 262, so the size changes with the number of commands.
  EXPECT_EQ(listOf(*w.view)->size(), QSize(280, 9 * 26 + 28));
  EXPECT_EQ(
      listOf(*w.view)->rows().first(),
      (SlashSuggestionList::Row{QStringLiteral("/h1"), QStringLiteral("Überschrift 1"), true}));
  // Placed 4 points below the slash, inside the window.
  const QRect caret = w.view->cursorRect(QTextCursor(w.view->document()));
  // QRect's bottom is y + height − 1, hence 5 for a gap of 4: a caret at y 10 with height 20 has
  // bottom 29, its edge lies at 30, and the list starts at 34. The cursor stands at position 0, so
  // the left edge is that of the slash. The point is mapped to the window because pos is relative
  // to the parent.
  EXPECT_EQ(listOf(*w.view)->pos(),
            w.view->viewport()->mapTo(w.window.get(), caret.bottomLeft() + QPoint(0, 5)));
  // The list ignores case while expansion by space does not: "/H" still offers four commands,
  // though "/H1 " stays plain text.
  typeKeys(w.view, QStringLiteral("H"));
  EXPECT_EQ(titles(*w.view), QStringList({"/h1", "/h2", "/h3", "/hinweis"}));
  // Up wraps to the last row, Down back to the first.
  typeKeys(w.view, QStringLiteral("↑"));
  EXPECT_EQ(listOf(*w.view)->selected(), 3);
  typeKeys(w.view, QStringLiteral("↓"));
  EXPECT_EQ(listOf(*w.view)->selected(), 0);
  // The arrows went to the list: the caret has not moved and the typed capital is kept.
  EXPECT_EQ(marked(*w.view), QStringLiteral("/H‸"));
  // Escape closes the list only.
  typeKeys(w.view, QStringLiteral("␛"));
  EXPECT_TRUE(titles(*w.view).isEmpty());
  EXPECT_EQ(marked(*w.view), QStringLiteral("/H‸"));
  // Not at the line start, or with a selection: no list.
  load(*w.view, QStringLiteral("a ‸"));
  typeKeys(w.view, QStringLiteral("/"));
  EXPECT_TRUE(titles(*w.view).isEmpty());
  load(*w.view, QStringLiteral("‸"));
  typeKeys(w.view, QStringLiteral("/h"));
  // Shows that the list was open, so that its absence after the selection means something.
  EXPECT_FALSE(titles(*w.view).isEmpty());
  QTest::keyClick(w.view, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_TRUE(titles(*w.view).isEmpty());
  // Up and down move the caret again once the list is gone.
  load(*w.view, QStringLiteral("a\nb‸"));
  // The caret goes from column 1 of the second line to column 1 of the first, as in plain text.
  typeKeys(w.view, QStringLiteral("↑"));
  EXPECT_EQ(marked(*w.view), QStringLiteral("a‸\nb"));
}

class NoteSuggestions : public AppStateFixture {};

TEST_F(NoteSuggestions, LinksInRecentOrderWithoutTheEditedNote) {
  ScopedLook look(standardKeys());
  const QString own = put("Eigene.md", "x\n");
  for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) put(QString(name) + ".md", "t\n");
  AppState& s = start();
  waitForIndex(s);
  QString gammaId;
  QString deltaId;
  // Ids exist only once the index is built, so they are looked up by title here.
  for (const IndexedNote& n : s.index().notes()) {
    if (n.source.title == QLatin1String("Gamma")) gammaId = n.source.id;
    if (n.source.title == QLatin1String("Delta")) deltaId = n.source.id;
  }
  // The last one remembered comes first: Gamma, then Delta, gives the order Delta, Gamma.
  s.rememberRecent(gammaId);
  s.rememberRecent(deltaId);
  QStringList indexOrder;
  // What should follow the recent notes: the rest in the index's own order, without the note being
  // edited.
  for (const IndexedNote& n : s.index().notes()) {
    if (n.source.title != QLatin1String("Delta") && n.source.title != QLatin1String("Gamma") &&
        n.source.url != own)
      indexOrder << n.source.title;
  }

  EditorWindow w(&s);
  w.view->setNoteURL(own);
  load(*w.view, QStringLiteral("Siehe ‸"));
  typeKeys(w.view, QStringLiteral("[["));
  const QStringList shown = titles(*w.view);
  EXPECT_EQ(shown.mid(0, 2), QStringList({"Delta", "Gamma"}));
  // The list holds at most eight rows, and two are taken by recent notes, which leaves six. mid
  // copes with fewer.
  EXPECT_EQ(shown.mid(2), indexOrder.mid(0, 6));
  EXPECT_FALSE(shown.contains(QStringLiteral("Eigene")));
  EXPECT_EQ(listOf(*w.view)->width(), 340);

  // A query ranks; Return inserts the title and the closing brackets.
  typeKeys(w.view, QStringLiteral("alp⏎"));
  EXPECT_EQ(marked(*w.view), QStringLiteral("Siehe [[Alpha]]‸"));
  EXPECT_EQ(s.recentNotes().first().isEmpty(), false);
  // Accepting a link counts as a use of that note, so Delta, the latest until now, loses the first
  // place.
  EXPECT_NE(s.recentNotes().first(), deltaId);
  // Closing brackets that are already there are kept.
  load(*w.view, QStringLiteral("[[Be‸]] und"));
  typeKeys(w.view, QStringLiteral("t"));
  // value(0) gives an empty string if no row is shown, so a missing list fails the check instead
  // of reading out of range.
  EXPECT_EQ(titles(*w.view).value(0), QStringLiteral("Beta"));
  typeKeys(w.view, QStringLiteral("⇥"));
  EXPECT_EQ(marked(*w.view), QStringLiteral("[[Beta]]‸ und"));
  // An embed is no link; a query without match shows nothing.
  load(*w.view, QStringLiteral("‸"));
  typeKeys(w.view, QStringLiteral("![["));
  EXPECT_TRUE(titles(*w.view).isEmpty());
  load(*w.view, QStringLiteral("‸"));
  typeKeys(w.view, QStringLiteral("[[zzzq"));
  EXPECT_TRUE(titles(*w.view).isEmpty());
}

TEST_F(NoteSuggestions, EveryKeystrokeRanksLikeAFreshQuery) {
  ScopedLook look(standardKeys());
  for (const char* name : {"Alpha", "Alpaka", "Kalb", "Salbe", "Blau", "Lab"})
    put(QString(name) + ".md", "t\n");
  AppState& s = start();
  waitForIndex(s);
  // Ranks the whole index from scratch at each call and cuts to the list's eight rows. Comparing
  // with it shows whether a result carried over from the previous keystroke has gone stale.
  auto expected = [&s](QStringView query) {
    QList<const IndexedNote*> all;
    for (const IndexedNote& n : s.index().notes()) all << &n;
    QStringList out;
    for (const IndexedNote* n : FuzzyMatch::rank(
             all, query, [](const IndexedNote* n) { return QStringView(n->source.title); }))
      out << n->source.title;
    return out.mid(0, 8);
  };
  EditorWindow w(&s);
  load(*w.view, QStringLiteral("‸"));
  typeKeys(w.view, QStringLiteral("[[al"));
  EXPECT_EQ(titles(*w.view), expected(u"al"));
  typeKeys(w.view, QStringLiteral("b"));
  EXPECT_EQ(titles(*w.view), expected(u"alb"));
  // Alpha has no b, so it must drop out here. That makes its return after Backspace a real check:
  // filtering only the rows left from "alb" could not bring it back.
  EXPECT_FALSE(titles(*w.view).contains(QStringLiteral("Alpha")));
  // Taking a character back widens the list again.
  QTest::keyClick(w.view, Qt::Key_Backspace);
  EXPECT_EQ(titles(*w.view), expected(u"al"));
  EXPECT_TRUE(titles(*w.view).contains(QStringLiteral("Alpha")));
  // A note the index gains between two keystrokes is ranked by the next one.
  put("Alpenblick.md", "t\n");
  s.scheduleIndexRebuild(std::chrono::milliseconds(0));
  // The rebuild finishes later, so the next key is typed only once the new title is in the index.
  ASSERT_TRUE(waitFor(
      [&s] {
        const QList<IndexedNote>& notes = s.index().notes();
        return std::any_of(notes.begin(), notes.end(), [](const IndexedNote& n) {
          return n.source.title == QLatin1String("Alpenblick");
        });
      },
      60000));
  typeKeys(w.view, QStringLiteral("p"));
  EXPECT_EQ(titles(*w.view), expected(u"alp"));
  EXPECT_TRUE(titles(*w.view).contains(QStringLiteral("Alpenblick")));
}

TEST_F(NoteSuggestions, TemplatesInsertTheirBodyAndMergeTheirProperties) {
  ScopedLook look(standardKeys());
  // The " - " in the name matters: {{title}} below yields only the part before it, "Besprechung".
  const QString note = put("Besprechung - Vododi.md", "x\n");
  AppState& s = start();
  waitForIndex(s);
  EditorWindow w(&s);
  w.view->setNoteURL(note);
  QList<Frontmatter::Entry> merged;
  w.view->onMergeProperties = [&](const QList<Frontmatter::Entry>& e) { merged = e; };

  // None yet: one row that says so; choosing it inserts nothing.
  load(*w.view, QStringLiteral("\t‸"));
  typeKeys(w.view, QStringLiteral("/vorlage "));
  EXPECT_EQ(titles(*w.view), QStringList({"Keine Vorlagen"}));
  EXPECT_EQ(listOf(*w.view)->rows().first().detail, QStringLiteral("Strg+P → Neue Vorlage"));
  typeKeys(w.view, QStringLiteral("⏎"));
  EXPECT_TRUE(titles(*w.view).isEmpty());
  // The typed command is removed too, while the tab before it stays.
  EXPECT_EQ(marked(*w.view), QStringLiteral("\t‸"));

  // The folder path is absolute but vault.write gets one relative to the root: the root's length
  // plus 1 for the slash is cut off. The files are written only now because the check above needs
  // an empty folder.
  const QString folder = Templates::folder(s.config());
  vault.write(folder.mid(vault.root().size() + 1) + "/Meeting.md",
              QStringLiteral("---\ntags: [treffen]\nstatus: offen\n---\nAgenda für {{title}}\n\n"));
  vault.write(folder.mid(vault.root().size() + 1) + "/Notiz.md", QStringLiteral("n"));
  load(*w.view, QStringLiteral("Kopf\n‸"));
  typeKeys(w.view, QStringLiteral("/vorlage "));
  EXPECT_EQ(titles(*w.view), QStringList({"Meeting", "Notiz"}));
  typeKeys(w.view, QStringLiteral("⏎"));
  // Only the body arrives: the property block goes to onMergeProperties, and the blank lines at
  // the template's end are dropped.
  EXPECT_EQ(marked(*w.view), QStringLiteral("Kopf\nAgenda für Besprechung‸"));
  // Stops the test before at(0) and at(1) could read past the end.
  ASSERT_EQ(merged.size(), 2);
  EXPECT_EQ(merged.at(0).key, QStringLiteral("tags"));
  EXPECT_EQ(merged.at(1).key, QStringLiteral("status"));
  EXPECT_TRUE(titles(*w.view).isEmpty());
  // One undo step takes the template out again.
  w.view->undo();
  // The typed "/vorlage " does not come back either.
  EXPECT_EQ(w.view->text(), QStringLiteral("Kopf\n"));
}
