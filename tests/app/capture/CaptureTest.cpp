#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>

#include "app/capture/CapturePanelController.h"
#include "app/capture/CaptureView.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/editor/MarkdownTextView.h"
#include "app/editor/NoteFileEditor.h"
#include "app/look/Theme.h"
#include "app/look/Transition.h"
#include "core/notes/DailyNotes.h"
#include "core/text/CanonicalPath.h"
#include "platform/ReduceMotion.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppServicesFixture.h"

class CaptureTest : public AppServicesFixture {
 protected:
  void SetUp() override {
    AppServicesFixture::SetUp();
    startServices();
    capture = std::make_unique<CapturePanelController>(*services);
    capture->clock = clock.clock();
  }
  void TearDown() override {
    capture.reset();
    AppServicesFixture::TearDown();
  }
  AppState& app() const { return services->appState(); }
  QString today() const { return DailyNoteConfig::load(app().config()).url(clock.now()); }
  static QString readText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }
  CaptureField* field() const { return capture->view()->field(); }
  void type(const QString& text) const {
    for (const QChar c : text) {
      if (c == u'\n')
        QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
      else
        QTest::keyClicks(field(), QString(c));
    }
  }
  std::unique_ptr<CapturePanelController> capture;
};

TEST_F(CaptureTest, ThePanelFloatsCentredAndFollowsItsContent) {
  QSignalSpy shown(capture.get(), &CapturePanelController::panelShown);
  capture->show();
  CapturePanel* panel = capture->panel();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->windowFlags() & Qt::Tool);
  EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const auto centred = [&] {
    return std::abs(panel->geometry().center().x() - area.center().x()) <= 1 &&
           std::abs(panel->geometry().center().y() - area.center().y()) <= 1;
  };
  EXPECT_EQ(panel->width(), CaptureView::contentWidth);
  EXPECT_EQ(panel->size(), capture->view()->size());
  EXPECT_TRUE(centred());
  QTRY_VERIFY(field()->hasFocus());

  // The card grows the panel by its height and stays centred; closed, the panel shrinks.
  const int closed = panel->height();
  capture->view()->padToggle()->click();
  QTRY_COMPARE(panel->height(), closed + 10 + capture->view()->padCard()->height());
  EXPECT_GT(capture->view()->padCard()->height(), CaptureView::padEditorHeight);
  EXPECT_TRUE(centred());
  capture->view()->padToggle()->click();
  QTRY_COMPARE(panel->height(), closed);

  // An empty size is no size.
  capture->contentSizeChanged(QSize(0, 300));
  EXPECT_EQ(panel->height(), closed);

  // Moved away and shown again: back in the middle, announced again.
  panel->move(3, 4);
  capture->show();
  EXPECT_TRUE(centred());
  EXPECT_EQ(shown.count(), 2);

  // The hot key hides a visible panel and shows a hidden one, the same panel.
  capture->toggle();
  EXPECT_FALSE(panel->isVisible());
  capture->toggle();
  EXPECT_EQ(capture->panel(), panel);
  EXPECT_TRUE(panel->isVisible());
}

TEST_F(CaptureTest, AnotherWindowTakingTheFocusHidesThePanel) {
  capture->show();
  QTRY_VERIFY(capture->panel()->isActiveWindow());
  QWidget other;
  other.show();
  other.activateWindow();
  QTRY_VERIFY(!capture->panel()->isVisible());
}

TEST_F(CaptureTest, KeysOfTheField) {
  const QString daily = today();
  const struct {
    const char* name;
    QString typed;
    std::function<void()> finish;
    QString field;  // after the keys
    bool hidden;
    QString note;  // today's note afterwards ("" when not there)
  } cases[] = {
      {"blanks stay, nothing written", "  \n  ", [&] { QTest::keyClick(field(), Qt::Key_Return); },
       "  \n  ", true, ""},
      {"two lines with an empty one between", " eins \n\nzwei ",
       [&] { QTest::keyClick(field(), Qt::Key_Return); }, "", true, "→ eins\n→ zwei\n"},
      {"escape clears", "weg", [&] { QTest::keyClick(field(), Qt::Key_Escape); }, "", true, ""},
      {"shift+tab breaks the line at the end", "ab",
       [&] {
         field()->moveCursor(QTextCursor::Start);
         QTest::keyClick(field(), Qt::Key_Backtab, Qt::ShiftModifier);
       },
       "ab\n", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(daily);
    capture->show();
    field()->clear();
    type(c.typed);
    c.finish();
    EXPECT_EQ(field()->toPlainText(), c.field);
    EXPECT_EQ(!capture->isVisible(), c.hidden);
    EXPECT_EQ(readText(daily), c.note);
  }
}

// Tab leads from the field to the toggle of today's note; Escape there closes the panel as
// it does in the field, and what the field holds stays for the next showing.
TEST_F(CaptureTest, EscapeOnTheToggleClosesThePanel) {
  capture->show();
  QTRY_VERIFY(field()->hasFocus());
  type("weg");
  QTest::keyClick(field(), Qt::Key_Tab);
  QAbstractButton* toggle = capture->view()->padToggle();
  QTRY_VERIFY(toggle->hasFocus());
  QTest::keyClick(toggle, Qt::Key_Escape);
  EXPECT_FALSE(capture->isVisible());
  EXPECT_EQ(field()->toPlainText(), "weg");
  EXPECT_FALSE(QFile::exists(today()));
}

TEST_F(CaptureTest, TheFieldGrowsFromOneToSixLines) {
  capture->show();
  EXPECT_EQ(field()->shownLines(), 1);
  const int one = field()->height();
  type("1\n2\n3");
  EXPECT_EQ(field()->shownLines(), 3);
  QTRY_VERIFY(field()->height() > one);
  type("\n4\n5\n6\n7\n8");
  EXPECT_EQ(field()->shownLines(), CaptureField::maxLines);
}

TEST_F(CaptureTest, AFailedCaptureKeepsTextPanelAndSaysWhy) {
  // The daily folder cannot be made: a file is in its place.
  const QString folder = QFileInfo(today()).absolutePath();
  QDir().mkpath(QFileInfo(folder).absolutePath());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  capture->show();
  type("wichtig");
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_EQ(field()->toPlainText(), "wichtig");
  EXPECT_TRUE(capture->isVisible());
  QLabel* line = capture->view()->errorLine();
  EXPECT_TRUE(line->isVisible());
  EXPECT_TRUE(line->text().contains("konnte nicht gespeichert werden"))
      << line->text().toStdString();

  // Once it can be written, the same Return captures it.
  QFile::remove(folder);
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_FALSE(capture->isVisible());
  EXPECT_FALSE(line->isVisible());
  EXPECT_EQ(readText(today()), "→ wichtig\n");
}

TEST_F(CaptureTest, TheCardAndTheMainWindowShareTodaysNote) {
  const QString daily = today();
  vault.write(QDir(vault.root()).relativeFilePath(daily), QString("# Heute\n"));
  // The main window's page of today's note.
  NoteFileEditor::Options o;
  o.fileURL = daily;
  auto main = std::make_unique<NoteFileEditor>(app(), nullptr, o);

  capture->show();
  capture->view()->setPadOpen(true);
  NoteFileEditor* card = capture->view()->padEditor();
  ASSERT_TRUE(card);
  EXPECT_EQ(capture->view()->padPath()->toolTip(), HomePath::abbreviate(daily));

  // A capture with the card open lands in the card's editor at once.
  type("Anruf");
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_EQ(card->text(), "# Heute\n→ Anruf\n");

  // Typed in the card and hidden: saved, and the main editor takes it at once.
  capture->show();
  card->editor()->textView()->moveCursor(QTextCursor::End);
  card->editor()->textView()->insertPlainText("→ im Panel\n");
  capture->hide();
  EXPECT_EQ(readText(daily), "# Heute\n→ Anruf\n→ im Panel\n");
  EXPECT_EQ(main->text(), "# Heute\n→ Anruf\n→ im Panel\n");

  // The main editor's next save keeps it.
  main->editor()->textView()->moveCursor(QTextCursor::End);
  main->editor()->textView()->insertPlainText("unten\n");
  main->saveNow();
  EXPECT_EQ(readText(daily), "# Heute\n→ Anruf\n→ im Panel\nunten\n");

  // Shown again, the panel's card reads what the main window saved.
  capture->show();
  EXPECT_EQ(card->text(), "# Heute\n→ Anruf\n→ im Panel\nunten\n");
}

TEST_F(CaptureTest, Screenshots) {
  QDir().mkpath("screenshots");
  struct L {
    const char* name;
    LookPalette look;
  };
  vault.write(QDir(vault.root()).relativeFilePath(today()), QString("# Heute\n→ Brot\n✓ Post\n"));
  for (const L& l : {L{"light", ScopedLook::light()}, L{"beige", ScopedLook::beige()},
                     L{"dark", ScopedLook::dark()}}) {
    ScopedLook look(l.look);
    SCOPED_TRACE(l.name);
    for (bool open : {false, true}) {
      capture->show();
      capture->view()->setPadOpen(open);
      CapturePanel* panel = capture->panel();
      QTRY_COMPARE(panel->size(), capture->view()->size());
      const QImage img = panel->grab().toImage();
      img.save(
          QStringLiteral("screenshots/capture-%1-%2.png").arg(l.name, open ? "card" : "closed"));
      // Around the cards the panel is clear; inside, the card's fill.
      EXPECT_EQ(qAlpha(img.pixel(2, img.height() - 2)), 0);
      const QWidget* card = capture->view()->findChild<QWidget*>("captureCard");
      const QPoint inside = card->mapTo(panel, QPoint(card->width() - 30, card->height() - 8));
      EXPECT_EQ(img.pixelColor(inside).rgb(), Theme::panelBackground().rgb());
      // Nothing cut off: the whole view fits the panel.
      EXPECT_EQ(img.size(), capture->view()->size() * img.devicePixelRatio());
      capture->hide();
    }
  }
}

// The today card fades in and slides down from above; closed, it leaves the same way before
// it hides. With less motion both happen at once.
TEST_F(CaptureTest, TheCardComesAndGoesWithATransitionUnlessMotionIsReduced) {
  capture->show();
  QWidget* card = capture->view()->padCard();
  for (const bool reduced : {false, true}) {
    ReduceMotion::shared().set(reduced);
    capture->view()->padToggle()->click();
    EXPECT_TRUE(card->isVisible());
    const TransitionEffect* coming = Transition::running(card);
    if (reduced) {
      EXPECT_FALSE(coming);
    } else {
      ASSERT_TRUE(coming);
      EXPECT_EQ(coming->shape(), TransitionEffect::Shape::slideFromTop);
      EXPECT_LT(coming->progress(), 1.0);
      QTRY_VERIFY(!Transition::running(card));
    }
    capture->view()->padToggle()->click();
    if (reduced) {
      EXPECT_FALSE(card->isVisible());
    } else {
      EXPECT_TRUE(card->isVisible());
      ASSERT_TRUE(Transition::running(card));
      QTRY_VERIFY(!card->isVisible());
    }
  }
  ReduceMotion::shared().set(false);
}
