/*
 * Exercises the whole note page: editor, properties, meta line, side panels, backlinks and the
 * three layouts that arrange them. Pages are built on one app state with shared settings and
 * defaults, so the tests change a setting or click in one page and look at the effect in that page
 * or another. Edits flow from the text view through the file editor to disk, and recounts follow
 * once typing pauses. Several tests hold on to widget pointers across a change, because keeping
 * the same editor or row is what preserves undo, focus and drafts.
 */
#include "app/note/NotePage.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "app/editor/MarkdownEditorView.h"
#include "app/editor/MarkdownTextView.h"
#include "app/editor/NoteFileEditor.h"
#include "app/graph/GraphIconButton.h"
#include "app/look/Theme.h"
#include "app/look/Transition.h"
#include "app/note/BacklinksSection.h"
#include "app/note/NotePageLayouts.h"
#include "app/note/NotePageParts.h"
#include "app/note/OutlinePanel.h"
#include "app/note/PropertiesSection.h"
#include "app/note/PropertyRow.h"
#include "app/state/RequestHub.h"
#include "core/text/Files.h"
#include "platform/ReduceMotion.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

// The tests count on this text: 3 properties, 3 open and 2 done entries, 3 headings. A change here
// shifts the expected counts, texts and the progress bar width below.
const QString kFixture =
    "---\nstatus: offen\nfällig: 2025-03-14\ntags: [idee, klee]\n---\n"
    "# Plan\n→ eins\n→ zwei\n→ drei\n## Erledigt\n✓ vier\n✓ fünf\n### Notizen\nText\n";

// Compares red, green and blue separately and ignores alpha.
bool near(const QColor& a, const QColor& b, int tolerance = 1) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// Writes the fixture note and one note linking to it, then waits for the index, so that the page
// has exactly one backlink.
class NotePageTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    note = put("Plan.md", kFixture);
    put("Quelle.md", "siehe [[Plan]]\n");
    start();
    waitForIndex(*state);
  }
  // Builds and shows a new page on the shared state, settings and defaults; calling it twice gives
  // two pages on the same note. The page runs on the fixture's clock, so relative times move only
  // when a test advances it.
  std::unique_ptr<NotePage> page(const QString& path,
                                 std::optional<QString> title = QString("Plan")) {
    NotePage::Inputs in;
    in.title = title;
    in.filePath = path;
    auto p = std::make_unique<NotePage>(*state, *settings, *defaults, nullptr, in);
    p->setClock(clock.clock());
    p->resize(1100, 720);
    p->show();
    return p;
  }
  // Reads the file itself, past the editor and the state, to prove what was really saved.
  static QString read(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }
  static MarkdownTextView* view(NotePage& p) { return p.editor()->editor()->textView(); }
  // Puts the cursor at the end and enters the text line by line. A line break is sent as a Return
  // key, so the editor's own handling of that key runs: "\n→ sechs" becomes an empty commit,
  // Return, then "→ sechs".
  static void typeAtEnd(NotePage& p, const QString& text) {
    MarkdownTextView* v = view(p);
    v->setFocus();
    v->moveCursor(QTextCursor::End);
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(v, Qt::Key_Return);
      // QTest types ASCII only: the rest arrives as an input method's commit.
      QInputMethodEvent commit;
      commit.setCommitString(lines.at(i));
      QCoreApplication::sendEvent(v, &commit);
    }
  }
  QString note;
};

TEST_F(NotePageTest, RecountsOnOpenAndOnEveryEdit) {
  auto p = page(note);
  EXPECT_EQ(p->openCount(), 3);
  EXPECT_EQ(p->doneCount(), 2);
  EXPECT_EQ(p->properties().size(), 3);
  EXPECT_EQ(p->headings().size(), 3);
  ASSERT_TRUE(p->lastEdited());  // the file's time: reported as unchanged
  // Until the first edit the page reports the file's own time; after one it reports the clock's,
  // as checked further down.
  EXPECT_EQ(*p->lastEdited(), QFileInfo(note).lastModified());
  EXPECT_EQ(p->propertiesBlock()->rows().size(), 3);

  // Kept to compare pointers after typing: equal lists mean the very same row widgets.
  const QList<PropertyRow*> rows = p->propertiesBlock()->rows();
  typeAtEnd(*p, "\n→ sechs");
  // Typing is counted once it pauses, with the autosave.
  EXPECT_EQ(p->openCount(), 3);
  // The pause is measured in real time, not by the fixture's clock, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p->openCount() == 4; }, 5000));
  EXPECT_EQ(*p->lastEdited(), clock.now());
  EXPECT_EQ(p->metaText(NoteMeta::Style::sentence),
            "Zuletzt bearbeitet gerade eben · 4 offen · 2 erledigt");
  EXPECT_EQ(p->propertiesBlock()->rows(), rows);  // a keystroke rebuilds no row
  // Moving the clock and calling updateMeta() directly stands in for the 30-second timer, which
  // would be too slow to wait for.
  clock.advanceSecs(120);
  EXPECT_EQ(p->metaTimer()->interval(), 30000);
  p->updateMeta();  // what the timer's tick runs
  EXPECT_EQ(p->metaLine()->text(), "Zuletzt bearbeitet vor 2 Min. · 4 offen · 2 erledigt");
  EXPECT_TRUE(p->metaTimer()->isActive());
  p->hide();
  // A hidden page must not keep its timer running; nobody sees the text it would refresh.
  EXPECT_FALSE(p->metaTimer()->isActive());
}

TEST_F(NotePageTest, AKeystrokeInTheBodyKeepsAFocusedRowAndItsDraft) {
  auto p = page(note);
  p->activateWindow();
  // A field only has keyboard focus in an active window, so without this wait the focus check at
  // the end could fail for the wrong reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(p.get()));
  PropertyRow* status = p->propertiesBlock()->rows().at(0);
  QLineEdit* field = status->textField();
  field->setFocus();
  // With the old value selected, the typed draft replaces "offen" instead of being added to it. It
  // stays uncommitted.
  field->selectAll();
  QTest::keyClicks(field, "Entwurf");
  // Another writer changes the body (the state pushes the text into the open editor).
  ASSERT_TRUE(state->mutateNote(note, [](const QString& t) { return t + "mehr\n"; }));
  // The same pointer proves that the row was not rebuilt; a new row would have lost both the draft
  // and the focus.
  EXPECT_EQ(p->propertiesBlock()->rows().at(0), status);
  EXPECT_EQ(field->text(), "Entwurf");
  EXPECT_TRUE(field->hasFocus());
}

TEST_F(NotePageTest, ADraftStaysWithItsNoteWhenThePageMovesOn) {
  // This note has the same key, so a draft carried over by mistake would end up in its status and
  // show.
  const QString other = put("Andere.md", "---\nstatus: b\n---\nB\n");
  auto p = page(note);
  QLineEdit* field = p->propertiesBlock()->rows().at(0)->textField();
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "Entwurf");
  // The switch has to commit the open draft to the old note before the rows are filled from the
  // new one.
  p->setNote(other, QString());
  EXPECT_EQ(read(other), "---\nstatus: b\n---\nB\n");
  EXPECT_TRUE(read(note).startsWith("---\nstatus: Entwurf\n"));
  ASSERT_EQ(p->propertiesBlock()->rows().size(), 1);
  EXPECT_EQ(p->propertiesBlock()->rows().at(0)->textField()->text(), "b");
  // The counts must belong to the new note, which has no entries, and not linger from the
  // fixture's 3.
  EXPECT_EQ(p->openCount(), 0);
}

TEST_F(NotePageTest, ALayoutChangeKeepsTheEditorAndItsUndo) {
  auto p = page(note);
  // Each layout change must move this editor into the new body; a new one would start with an
  // empty undo history.
  NoteFileEditor* editor = p->editor();
  typeAtEnd(*p, "xyz");
  for (NotePageStyle kind :
       {NotePageStyle::paper, NotePageStyle::notebook, NotePageStyle::column}) {
    settings->setNotePageStyle(kind);
    EXPECT_EQ(p->layoutKind(), kind);
    EXPECT_EQ(p->body()->kind(), kind);
    EXPECT_EQ(p->editor(), editor);
    // The marker mode is the part of the editor that does change with the layout.
    EXPECT_EQ(editor->editor()->textView()->markerMode(), NotePage::editorLook(kind).markers);
  }
  EXPECT_TRUE(editor->text().endsWith("xyz"));
  // The text came in as one commit, so a single undo removes all of "xyz", after three layout
  // changes.
  view(*p)->undo();
  EXPECT_FALSE(editor->text().endsWith("xyz"));
}

TEST_F(NotePageTest, SidePanelsAreSharedAndPlacedPerLayout) {
  // Two pages on the same note and defaults: the click goes to the first, and the second must open
  // its panel too.
  auto a = page(note);
  auto b = page(note);
  EXPECT_FALSE(a->outlinePanel());
  QTest::mouseClick(a->outlineToggle(), Qt::LeftButton, {}, QPoint(14, 14));
  EXPECT_EQ(defaults->boolValue("outlineOpen"), true);
  ASSERT_TRUE(b->outlinePanel());
  EXPECT_TRUE(b->outlineToggle()->isChecked());
  EXPECT_EQ(b->outlinePanel()->rows().size(), 3);
  const QRect placed = b->overlay()->geometry();
  EXPECT_EQ(placed.top(), 84);
  // QRect::right() is the last pixel inside, so one more is taken off: in a page 1100 wide, a
  // right edge of 1079 leaves a margin of 20.
  EXPECT_EQ(b->width() - placed.right() - 1, 20);
  // Changing the layout must also move a panel that is already open, here to the margins of the
  // paper layout.
  settings->setNotePageStyle(NotePageStyle::paper);
  EXPECT_EQ(b->overlay()->geometry().top(), 140);
  EXPECT_EQ(b->width() - b->overlay()->geometry().right() - 1, 44);
  // Its close button turns it off everywhere.
  QTest::mouseClick(b->outlinePanel()->closeButton(), Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_FALSE(a->outlinePanel());
  EXPECT_FALSE(b->outlinePanel());
}

TEST_F(NotePageTest, TheGraphCardComesFromItsFactoryAboveTheOutline) {
  // The factory is static and so serves every page; the test sets it before building its page and
  // clears it at the end so that other tests do not get this card.
  NotePage::setLocalGraphCardFactory([](AppState&, const QString&, std::function<void()> onClose) {
    auto* card = new QWidget;
    card->setFixedSize(380, 320);
    card->setProperty("onCloseSet", bool(onClose));
    return card;
  });
  // Both panels are switched on before the page exists, so it has to open them from the stored
  // values without a click.
  defaults->setValue("localGraphOpen", true);
  defaults->setValue("outlineOpen", true);
  auto p = page(note);
  ASSERT_TRUE(p->localGraphCard());
  ASSERT_TRUE(p->outlinePanel());
  // The gap between the card's last row and the outline's first is 12 pixels; the -1 is there
  // because bottom() still lies inside the card.
  EXPECT_EQ(p->outlinePanel()->geometry().top() - p->localGraphCard()->geometry().bottom() - 1, 12);
  NotePage::setLocalGraphCardFactory({});
}

TEST_F(NotePageTest, AReadOnlyNoteShowsTheStatusLine) {
  // The bytes fc and df are Latin-1 letters and not valid UTF-8, so the note cannot be read as
  // text. The literal is split before the "e" because that is a hex digit and would be taken into
  // the escape.
  const QString latin = vault.write("Latin.md", QByteArray("---\nstatus: Gr\xfc\xdf"
                                                           "e\n---\n"));
  auto p = page(latin);
  EXPECT_TRUE(state->statusMessage().value_or("").startsWith("Latin.md konnte nicht"));
}

TEST_F(NotePageTest, ThePalettesAddPropertyAsksOnlyThePageOnScreen) {
  auto shown = page(note);
  auto hidden = page(note);
  hidden->hide();
  // The request goes out through the shared hub, not to a particular page. Both pages show the
  // same note, so if the hidden one answered as well, the user would be asked twice.
  RequestHub::instance().requestAddProperty();
  EXPECT_FALSE(hidden->propertiesBlock()->customDialog());
  QDialog* dialog = shown->propertiesBlock()->customDialog();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  // The typed key is added to the shown note by the default button.
  auto* field = dialog->findChild<QLineEdit*>();
  ASSERT_TRUE(field);
  QTest::keyClicks(field, "Ort");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(dialog->isVisible());
  // The dialog closes at once, but the file may be written later, so the check polls the disk.
  QTRY_VERIFY(read(note).contains("\nOrt: "));
}

TEST_F(NotePageTest, TheAccessoryFollowsEveryLayoutAndCanBeReplaced) {
  auto p = page(note);
  auto* first = new QPushButton("A");
  p->setAccessory(first);
  // A QPointer turns null when its widget is deleted, which is how the test sees below that the
  // replaced accessory is gone.
  QPointer<QPushButton> firstAlive = first;
  for (NotePageStyle kind :
       {NotePageStyle::paper, NotePageStyle::notebook, NotePageStyle::column}) {
    settings->setNotePageStyle(kind);
    ASSERT_TRUE(first->isVisible());
    // Each layout brings its own header, so the accessory has to move into the new one and must
    // not go down with the old body.
    EXPECT_TRUE(p->body()->header()->isAncestorOf(first));
    // It sits in the header row after the toggles.
    EXPECT_GT(first->mapTo(p.get(), QPoint()).x(), p->toggles()->mapTo(p.get(), QPoint()).x());
  }
  auto* second = new QPushButton("B");
  NoteFileEditor* editor = p->editor();
  p->setAccessory(second);
  // Replacing deletes the old accessory before the call returns, so a caller must not use its
  // pointer afterwards.
  EXPECT_FALSE(firstAlive);
  EXPECT_TRUE(second->isVisible());
  EXPECT_TRUE(p->body()->header()->isAncestorOf(second));
  EXPECT_EQ(p->editor(), editor);
  // Null takes the accessory away; the title in the same header must stay visible.
  p->setAccessory(nullptr);
  EXPECT_TRUE(p->titleLabel()->isVisible());
}

// The fixture rendered at 1100 × 720 in every layout and look; PNGs go to screenshots/.
TEST_F(NotePageTest, Screenshots) {
  // The path is relative to the directory the tests run in.
  QDir().mkpath("screenshots");
  struct L {
    const char* name;
    LookPalette look;
  };
  defaults->setValue("backlinksExpanded", true);
  for (NotePageStyle kind :
       {NotePageStyle::column, NotePageStyle::paper, NotePageStyle::notebook}) {
    // A settings change applies the settings' look: the test's look comes after it.
    settings->setNotePageStyle(kind);
    for (const L& l : {L{"dark", ScopedLook::dark()}, L{"beige", ScopedLook::beige()},
                       L{"light", ScopedLook::light()}}) {
      ScopedLook look(l.look);
      SCOPED_TRACE(std::string(l.name) + "/" + toRaw(kind).toStdString());
      QWidget window;
      window.resize(1100, 720);
      // Created before the page: of two siblings the later one lies on top, so the background
      // stays beneath the page.
      auto* bg = new WindowBackground(&window);
      bg->resize(1100, 720);
      NotePage::Inputs in;
      in.title = QString("Plan");
      in.filePath = note;
      // The window is the parent and deletes the page at the end of each turn, so each look is
      // rendered with a new page.
      auto* p = new NotePage(*state, *settings, *defaults, nullptr, in, &window);
      p->setClock(clock.clock());
      p->resize(1100, 720);
      window.show();
      QTest::qWait(50);
      // Widget positions are used below as pixel positions in this image, which holds only at a
      // device pixel ratio of 1.
      const QImage img = window.grab().toImage();
      img.save(QStringLiteral("screenshots/note-page-%1-%2.png").arg(l.name, toRaw(kind)));
      EXPECT_EQ(p->backlinks()->hits().size(), 1);
      switch (kind) {
        case NotePageStyle::column: {
          PageRule* rule = p->body()->rule();
          ASSERT_TRUE(rule);
          const QPoint at = rule->mapTo(&window, QPoint(rule->width() / 2, 0));
          // The pixel 3 above the rule gives the background actually painted there, so the
          // expected colour also fits a background that is not uniform.
          const QColor under = img.pixelColor(at + QPoint(0, -3));
          // Blending rounds each channel by itself: one step either way.
          EXPECT_TRUE(near(img.pixelColor(at), Theme::composite(under, Theme::ink(0.08))));
          break;
        }
        case NotePageStyle::paper: {
          // sheetRect() is relative to the body and has to be shifted to the window before it can
          // index the image.
          const QRect sheet =
              p->body()->sheetRect().translated(p->body()->mapTo(&window, QPoint()));
          EXPECT_EQ(img.pixelColor(sheet.center().x(), sheet.top() + 20).rgb(), paperColor().rgb());
          // Rounded top corners: the very corner is not paper, a point 14 in is.
          EXPECT_NE(img.pixelColor(sheet.topLeft()).rgb(), paperColor().rgb());
          EXPECT_NE(img.pixelColor(sheet.topRight()).rgb(), paperColor().rgb());
          EXPECT_EQ(img.pixelColor(sheet.topLeft() + QPoint(14, 14)).rgb(), paperColor().rgb());
          ProgressBar* bar = p->body()->progressBar();
          ASSERT_TRUE(bar && bar->isVisible());
          EXPECT_DOUBLE_EQ(bar->doneWidth(), 48.0);  // 2 of 5 of 120
          const QPoint origin = bar->mapTo(&window, QPoint());
          // The filled part is 48 wide: x = 24 is its middle, and x = 72 lies beyond it on the
          // empty track.
          EXPECT_EQ(img.pixelColor(origin + QPoint(24, 2)).rgb(), systemGreen().rgb());
          EXPECT_NE(img.pixelColor(origin + QPoint(72, 2)).rgb(), systemGreen().rgb());
          break;
        }
        case NotePageStyle::notebook: {
          ASSERT_TRUE(p->body()->openPill() && p->body()->donePill());
          EXPECT_TRUE(p->body()->openPill()->isVisible());
          EXPECT_EQ(p->body()->openPill()->text(), "3 offen");
          EXPECT_EQ(p->body()->donePill()->text(), "2 erledigt");
          EXPECT_EQ(p->body()->donePill()->tint(), systemGreen());
          break;
        }
      }
    }
  }
}

TEST_F(NotePageTest, AClickOnThePageBelowAShortNoteWritesAtItsEnd) {
  const QString path = put("Kurz.md", "Eine Zeile");
  for (NotePageStyle kind :
       {NotePageStyle::column, NotePageStyle::paper, NotePageStyle::notebook}) {
    settings->setNotePageStyle(kind);
    // The previous turn saved "Eine Zeile!" to the same file, so the text is reset for each
    // layout.
    Files::writeText(path, "Eine Zeile", true);
    auto p = page(path);
    QApplication::setActiveWindow(p.get());
    MarkdownTextView* v = view(*p);
    v->clearFocus();
    // Near the page's bottom edge: the empty room under the note, whatever widget is there.
    const QPoint below(p->width() / 2, p->height() - 6);
    // childAt() gives the innermost widget at the point, or null over bare page. Sending the click
    // there copies what a real click would hit, since QTest delivers it straight to the widget
    // named.
    QWidget* target = p->childAt(below);
    if (!target) target = p.get();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(p.get(), below));
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->hasFocus(); }, 2000)) << int(kind);
    // "Eine Zeile" has 10 characters, so position 10 is the end of the note.
    EXPECT_EQ(v->textCursor().position(), 10) << int(kind);
    QTest::keyClicks(v, "!");
    // Saves at once instead of waiting for the autosave pause.
    p->editor()->saveNow();
    EXPECT_EQ(read(path), "Eine Zeile!") << int(kind);
  }
}

// An open side panel lies beside the page's content, never over it: at the main window's
// smallest width the properties and the editor keep clear of the panel, in every layout.
TEST_F(NotePageTest, AnOpenPanelNeverCoversTheContent) {
  defaults->setValue("outlineOpen", true);
  for (NotePageStyle style :
       {NotePageStyle::column, NotePageStyle::paper, NotePageStyle::notebook}) {
    settings->setNotePageStyle(style);
    auto p = page(note);
    // 530 wide, under half of what page() sets. The resize comes after the page is shown, so the
    // content must give way to a panel that is already open.
    p->resize(760 - 230, 600);
    // Lets pending layout work finish before any geometry is read.
    QApplication::processEvents();
    ASSERT_TRUE(p->outlinePanel());
    const QRect panel = p->overlay()->geometry();
    for (QWidget* content :
         {static_cast<QWidget*>(p->propertiesBlock()), static_cast<QWidget*>(p->editor())}) {
      // The content sits inside nested widgets, so its rectangle is mapped to the page to share
      // coordinates with the overlay.
      const QRect r(content->mapTo(p.get(), QPoint(0, 0)), content->size());
      EXPECT_FALSE(r.intersects(panel)) << int(style) << " " << content->metaObject()->className()
                                        << " right " << r.right() << " panel left " << panel.left();
    }
  }
}

// A toggle's colour glides to the accent over 0.15 s; with less motion it changes at once.
TEST_F(NotePageTest, AToggleGlidesToItsColourUnlessMotionIsReduced) {
  auto p = page(note);
  QApplication::processEvents();
  PageToggleButton* toggle = p->outlineToggle();
  QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(14, 14));
  EXPECT_TRUE(toggle->isChecked());
  // Read directly after the click, while the glide is still under way: the button is already
  // checked but its colour lags behind.
  EXPECT_LT(toggle->accentShare(), 1.0);
  QTRY_COMPARE(toggle->accentShare(), 1.0);
  ReduceMotion::shared().set(true);
  QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(14, 14));
  EXPECT_FALSE(toggle->isChecked());
  // With reduced motion the share is exactly 0 without any waiting.
  EXPECT_EQ(toggle->accentShare(), 0.0);
  ReduceMotion::shared().set(false);
}

// The side panels grow from 96 % about their corner and fade in; closed, they fade out
// before they go. With less motion both happen at once.
TEST_F(NotePageTest, SidePanelsComeAndGoWithATransitionUnlessMotionIsReduced) {
  auto p = page(note);
  QApplication::processEvents();
  // Each turn ends with the panel closed, so the second one starts from the same state as the
  // first.
  for (const bool reduced : {false, true}) {
    ReduceMotion::shared().set(reduced);
    p->setOutlineOpen(true);
    // Follows the widget itself, since the page forgets the panel before the widget is deleted.
    QPointer<QWidget> panel = p->outlinePanel();
    ASSERT_TRUE(panel);
    const TransitionEffect* coming = Transition::running(panel);
    if (reduced) {
      EXPECT_FALSE(coming);
    } else {
      ASSERT_TRUE(coming);
      EXPECT_EQ(coming->shape(), TransitionEffect::Shape::scaleFromTopRight);
      EXPECT_LT(coming->progress(), 1.0);
      // Once the opening transition has ended, its pointer from above is no longer used.
      QTRY_VERIFY(!Transition::running(panel));
    }
    p->setOutlineOpen(false);
    // The page drops the panel at once in both cases, even while the widget is still fading out.
    EXPECT_FALSE(p->outlinePanel());
    if (reduced) {
      // With reduced motion there is no fade to wait for, so the widget is already deleted.
      EXPECT_FALSE(panel);
    } else {
      ASSERT_TRUE(panel);
      EXPECT_TRUE(panel->isVisibleTo(p.get()));
      ASSERT_TRUE(Transition::running(panel));
      // The end of the fade is what deletes the widget; one that stayed would lie invisibly over
      // the page.
      QTRY_VERIFY(!panel);
    }
  }
  ReduceMotion::shared().set(false);
}
