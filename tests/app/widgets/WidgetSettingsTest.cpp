/*
 * Drives a dashboard card's settings the way a user does: controls are looked up by their visible
 * label, then clicked or typed into, and the result is read back from the store or the vault. The
 * first group of tests works on a bare settings view built for one card id. The second group
 * derives from it, adding a tool with an HTML file and a host window for the HTML editor dialog
 * and the popover. A layout has to be set before a view is built, because the view takes only the
 * environment and the card's id.
 */
#include "app/widgets/WidgetSettingsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/look/WidgetTint.h"
#include "app/widgets/HTMLWidgetEditor.h"
#include "app/widgets/SegmentedPicker.h"
#include "app/widgets/WidgetSettingsPopover.h"
#include "tests/app/widgets/WidgetFixture.h"

namespace {

class WidgetSettingsTest : public WidgetFixture {
 protected:
  // The view is already sized and shown when it is returned, since the tests send it real mouse
  // and key events and ask for focus. The caller owns it.
  std::unique_ptr<WidgetSettingsView> view(const QString& id) {
    auto v = std::make_unique<WidgetSettingsView>(env(), id);
    v->resize(320, 700);
    v->show();
    return v;
  }
  // Returns a copy, so call it again after each change instead of keeping the result. The lookup
  // is dereferenced unchecked: the id must be in the current layout.
  WidgetInstance card(const QString& id) const { return *store->dashboard().widget(id); }
};

TEST_F(WidgetSettingsTest, EachKindShowsItsControls) {
  // The 14 controls that each listed kind except the welcome card must offer.
  const QStringList looks = {
      "Titel",       "Kopfzeile zeigen", "Farbe: Standard", "Farbe: Neutral", "Farbe: Akzent",
      "Farbe: Blau", "Farbe: Grün",      "Farbe: Orange",   "Farbe: Lila",    "Eigene Farbe",
      "Fläche",      "Dichte",           "Ecken",           "Volle Breite"};
  struct Case {
    WidgetKind kind;
    QStringList present;
    QStringList absent;
  };
  // The custom card is made without a source and no tool is created, so the view has to show the
  // notice about the missing tool in place of the edit button.
  const Case cases[] = {
      {WidgetKind::welcome,
       {"Titel", "Ecken", "Farbe: Blau", "Hintergrund", "Offen/erledigt zeigen"},
       {"Kopfzeile zeigen", "Fläche", "Dichte"}},
      {WidgetKind::pile,
       {"Sichtbare Zeilen", "„Neu …“-Feld", "Erledigte zeigen", "Höhe folgt dem Inhalt"},
       {}},
      {WidgetKind::daily, {"Nur offene Einträge"}, {}},
      {WidgetKind::due, {"Zeitraum"}, {}},
      {WidgetKind::pinned, {"Darstellung"}, {}},
      {WidgetKind::recent, {"Anzahl"}, {}},
      {WidgetKind::terminals, {"Höhe folgt dem Inhalt"}, {}},
      {WidgetKind::graph, {"Inhalt", "Volle Breite"}, {"Höhe folgt dem Inhalt"}},
      {WidgetKind::tool, {"Werkzeug"}, {"Höhe folgt dem Inhalt"}},
      {WidgetKind::custom, {"Das Widget-Werkzeug fehlt."}, {"HTML bearbeiten …"}},
  };
  for (const Case& c : cases) {
    const QString id = toRaw(c.kind) + "-9";
    setLayout({WidgetInstance::make(id, c.kind)});
    auto v = view(id);
    for (const QString& label : c.present)
      EXPECT_TRUE(v->control(label)) << toRaw(c.kind).toStdString() << " " << label.toStdString();
    for (const QString& label : c.absent)
      EXPECT_FALSE(v->control(label)) << toRaw(c.kind).toStdString() << " " << label.toStdString();
    // The welcome card lacks the header, surface and density controls, so the full list cannot be
    // asked of it.
    if (c.kind != WidgetKind::welcome) {
      for (const QString& label : looks) EXPECT_TRUE(v->control(label)) << label.toStdString();
    }
    // Lookups by label would miss a surplus control, so the number is checked here: 14 looks plus
    // the size switch make 15.
    if (c.kind == WidgetKind::terminals) {
      EXPECT_EQ(v->controlLabels().size(), looks.size() + 1);  // looks and size only
    }
  }
  // A card that is gone shows nothing.
  auto gone = view("nope");
  EXPECT_TRUE(gone->controlLabels().isEmpty());
}

TEST_F(WidgetSettingsTest, OptionsAreStoredOnlyWhenChangedAndSwitchesAsOneAndZero) {
  setLayout({WidgetInstance::make("pile-x", WidgetKind::pile, QString("page:work")),
             WidgetInstance::make("daily-1", WidgetKind::daily)});
  auto pile = view("pile-x");
  EXPECT_EQ(static_cast<QComboBox*>(pile->control("Sichtbare Zeilen"))->currentText(), "5");
  EXPECT_TRUE(static_cast<QCheckBox*>(pile->control("„Neu …“-Feld"))->isChecked());
  // The 5 rows and the checked box seen above are fallbacks for absent options. Building the view
  // must not write them into the card.
  EXPECT_TRUE(card("pile-x").options.isEmpty());

  auto daily = view("daily-1");
  auto* onlyOpen = static_cast<QCheckBox*>(daily->control("Nur offene Einträge"));
  onlyOpen->click();
  EXPECT_EQ(saved()->widget("daily-1")->options.value("onlyOpen"), "1");
  onlyOpen->click();
  // Switching off stores "0" and does not remove the key, so a card that was changed once differs
  // from one that was never touched.
  EXPECT_EQ(saved()->widget("daily-1")->options.value("onlyOpen"), "0");

  // A stored "true" reads as off; an unknown range marks no row.
  store->updateWidget("daily-1", [](WidgetInstance& w) { w.options["onlyOpen"] = "true"; });
  // The pointer from before the store update is used again, so the view must update this checkbox
  // in place and not replace it.
  EXPECT_FALSE(onlyOpen->isChecked());
  setLayout({WidgetInstance::make("due-1", WidgetKind::due)});
  store->updateWidget("due-1", [](WidgetInstance& w) { w.options["range"] = "bald"; });
  auto due = view("due-1");
  // Index -1 is Qt's value for no current row. Falling back to the first row would show a range
  // the card does not have.
  EXPECT_EQ(static_cast<QComboBox*>(due->control("Zeitraum"))->currentIndex(), -1);
}

TEST_F(WidgetSettingsTest, TypingATitleKeepsTheFocusAndEmptyRemovesIt) {
  setLayout({WidgetInstance::make("due-1", WidgetKind::due)});
  auto v = view("due-1");
  // A widget gets keyboard focus only in the active window; without this call the focus assertion
  // below could fail.
  QApplication::setActiveWindow(v.get());
  auto* title = static_cast<QLineEdit*>(v->control("Titel"));
  title->setFocus();
  ASSERT_TRUE(title->hasFocus());
  // Keys arrive one by one, so the store changes after each letter while the field is in use.
  // Rebuilding the controls on such a change would destroy the field in the middle of the word.
  QTest::keyClicks(title, "Bald");
  EXPECT_EQ(card("due-1").style.title, QString("Bald"));
  EXPECT_EQ(v->control("Titel"), title);  // not rebuilt
  EXPECT_TRUE(title->hasFocus());
  EXPECT_EQ(title->text(), "Bald");
  EXPECT_EQ(title->cursorPosition(), 4);
  title->selectAll();
  QTest::keyClick(title, Qt::Key_Backspace);
  // An emptied field removes the title altogether; it does not store an empty string.
  EXPECT_EQ(card("due-1").style.title, std::nullopt);
  // Blanks are not trimmed: two spaces count as a title and are stored as typed.
  QTest::keyClicks(title, "  ");
  EXPECT_EQ(saved()->widget("due-1")->style.title, QString("  "));
}

TEST_F(WidgetSettingsTest, SwatchesRadiusAndTheColourWell) {
  setLayout({WidgetInstance::make("due-1", WidgetKind::due)});
  auto v = view("due-1");
  static_cast<QAbstractButton*>(v->control("Farbe: Neutral"))->click();
  // Neutral is a stored choice, "none", whereas Standard below clears the value. The two must not
  // be merged.
  EXPECT_EQ(card("due-1").style.tint, QString("none"));
  EXPECT_TRUE(static_cast<QAbstractButton*>(v->control("Farbe: Neutral"))->isChecked());
  static_cast<QAbstractButton*>(v->control("Farbe: Standard"))->click();
  EXPECT_EQ(card("due-1").style.tint, std::nullopt);
  // A click on the current swatch keeps its ring, as the stored tint stays.
  auto* blue = static_cast<QAbstractButton*>(v->control("Farbe: Blau"));
  QTest::mouseClick(blue, Qt::LeftButton);
  QTest::mouseClick(blue, Qt::LeftButton);
  EXPECT_EQ(card("due-1").style.tint, QString("blue"));
  EXPECT_TRUE(blue->isChecked());

  QTest::mouseClick(static_cast<SegmentedPicker*>(v->control("Ecken"))->segment("l"),
                    Qt::LeftButton);
  EXPECT_EQ(saved()->widget("due-1")->style.radius, WidgetStyle::Radius::l);
  // Choosing the current value again saves nothing.
  const auto before = UserDefaults(defaults->filePath()).data(DashboardStore::dashboardKey);
  int changes = 0;
  // Connected after the first choice of "l", so the counter sees only what the repeated click
  // causes.
  QObject::connect(store.get(), &DashboardStore::dashboardChanged, v.get(), [&] { ++changes; });
  QTest::mouseClick(static_cast<SegmentedPicker*>(v->control("Ecken"))->segment("l"),
                    Qt::LeftButton);
  EXPECT_EQ(changes, 0);

  static_cast<QAbstractButton*>(v->control("Eigene Farbe"))->click();
  // The click returns while the dialog is still open, which lets the test set a colour and accept
  // it by hand.
  ASSERT_TRUE(v->colorDialog());
  // The tint is stored as six hex digits, which have no room for an alpha value.
  EXPECT_FALSE(v->colorDialog()->testOption(QColorDialog::ShowAlphaChannel));
  v->colorDialog()->setCurrentColor(QColor(0x12, 0xab, 0xef));
  v->colorDialog()->accept();
  // Red 0x12, green 0xab and blue 0xef become "#12ABEF", with upper-case digits.
  EXPECT_EQ(card("due-1").style.tint, QString("#12ABEF"));
  // A colour of one's own matches no preset, so the ring must leave the blue swatch that was
  // picked earlier.
  for (const WidgetTint::Choice& c : WidgetTint::choices())
    EXPECT_FALSE(static_cast<QAbstractButton*>(v->control("Farbe: " + c.label))->isChecked());
}

TEST_F(WidgetSettingsTest, TheColourRowIsReachedAndShownFromTheKeyboard) {
  setLayout({WidgetInstance::make("due-1", WidgetKind::due)});
  // With blue stored, the loop covers an unselected swatch, the selected one and the colour well.
  // On the selected swatch the focus mark must show in addition to its ring.
  store->updateWidget("due-1", [](WidgetInstance& w) { w.style.tint = "blue"; });
  auto v = view("due-1");
  QApplication::setActiveWindow(v.get());
  for (const QString label : {"Farbe: Neutral", "Farbe: Blau", "Eigene Farbe"}) {
    auto* b = static_cast<QAbstractButton*>(v->control(label));
    EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << label.toStdString();
    // Comparing a picture from before the focus with one after it proves that the focus is
    // visible, without fixing how it is drawn.
    const QImage plain = b->grab().toImage();
    b->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(b->hasFocus());
    EXPECT_NE(b->grab().toImage(), plain) << label.toStdString();
  }
  // Space on a focused swatch picks it.
  v->control("Farbe: Neutral")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(v->control("Farbe: Neutral"), Qt::Key_Space);
  EXPECT_EQ(card("due-1").style.tint, QString("none"));
}

TEST_F(WidgetSettingsTest, TheToolPickerListsPlainToolsOnly) {
  AppState& s = start();
  s.createTool("Uhr", "", {}, false, false);
  s.createTool("Kachel", "", {}, true, false);
  // The two tools differ in name and in the fourth argument, which is true for "Kachel" and keeps
  // it out of the picker. The card points at that tool, so no row can be current.
  setLayout({WidgetInstance::make("tool-1", WidgetKind::tool, QString("Kachel"))});
  auto v = view("tool-1");
  auto* picker = static_cast<QComboBox*>(v->control("Werkzeug"));
  ASSERT_EQ(picker->count(), 1);
  EXPECT_EQ(picker->itemText(0), "Uhr");
  EXPECT_EQ(picker->currentIndex(), -1);
  // Qt emits activated when a user picks a row, not when code sets the index, so the test emits
  // the signal itself.
  picker->activated(0);
  EXPECT_EQ(card("tool-1").source, QString("Uhr"));
}

// Adds the tool "Kachel", a custom card that uses it, and a shown window to act as the dialogs'
// parent. The window is a member of the derived class, so it and its remaining children are
// destroyed before the base fixture's members.
class HTMLEditorTest : public WidgetSettingsTest {
 protected:
  void SetUp() override {
    // The base setup has to run first, as the lines below already use the fixture's helpers.
    WidgetSettingsTest::SetUp();
    AppState& s = start();
    tool = *s.createTool("Kachel", "", {}, true, false);
    setLayout({WidgetInstance::make("custom-1", WidgetKind::custom, QString("Kachel"))});
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->show();
  }
  WidgetEnv envWithWindow() {
    WidgetEnv e = env();
    e.dialogParent = window.get();
    return e;
  }
  Tool tool;
  std::unique_ptr<QWidget> window;
};

TEST_F(HTMLEditorTest, CtrlSSavesAndEscapeCancels) {
  WidgetSettingsView v(envWithWindow(), "custom-1");
  static_cast<QPushButton*>(v.control("HTML bearbeiten …"))->click();
  // The guarded pointer turns null when the dialog is deleted, so the test can wait for that
  // without touching a dead object.
  QPointer<HTMLWidgetEditor> editor = v.htmlEditor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->parentWidget(), window.get());
  const QByteArray original = vault.read("Werkzeuge/Kachel/index.html");
  EXPECT_EQ(editor->editor()->toPlainText().toUtf8(), original);
  editor->editor()->setPlainText("<p>neu</p>");
  // The key goes to the text field, not to the dialog, because that is where the focus is while
  // someone edits.
  QTest::keyClick(editor->editor(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(vault.read("Werkzeuge/Kachel/index.html"), "<p>neu</p>");
  QTRY_VERIFY(!editor);

  editor = v.openEditor();
  // A second editor must start from the file as just saved, not from the text the first one
  // loaded.
  EXPECT_EQ(editor->editor()->toPlainText(), "<p>neu</p>");
  editor->editor()->setPlainText("verworfen");
  QTest::keyClick(editor->editor(), Qt::Key_Escape);
  QTRY_VERIFY(!editor);
  EXPECT_EQ(vault.read("Werkzeuge/Kachel/index.html"), "<p>neu</p>");
}

TEST_F(HTMLEditorTest, ADeletedFolderKeepsTheSheetOpen) {
  HTMLWidgetEditor editor(tool, window.get());
  editor.open();
  // Removed after opening, so the failure occurs in save() and not while loading.
  QDir(tool.url).removeRecursively();
  editor.editor()->setPlainText("text");
  EXPECT_FALSE(editor.save());
  EXPECT_TRUE(editor.isVisible());
  EXPECT_TRUE(editor.message().startsWith("„index.html“ konnte nicht gesichert werden: "));
  // A failed save must not bring the deleted folder back.
  EXPECT_FALSE(QFileInfo::exists(tool.url));
  editor.cancelButton()->click();
  EXPECT_FALSE(editor.isVisible());
}

TEST_F(HTMLEditorTest, SavingUnchangedTextKeepsTheFilesLineEnds) {
  // QPlainTextEdit hands its text back with plain line feeds, so writing that text out would turn
  // CRLF into LF. The second sample has a blank line and no final line feed, which must not be
  // added.
  for (const QByteArray& bytes :
       {QByteArray("<p>a</p>\r\n<p>b</p>\r\n"), QByteArray("<p>a</p>\n\n<p>b</p>")}) {
    vault.write("Werkzeuge/Kachel/index.html", bytes);
    HTMLWidgetEditor editor(tool, window.get());
    editor.open();
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(vault.read("Werkzeuge/Kachel/index.html"), bytes);
  }
}

TEST_F(HTMLEditorTest, ANonUtf8FileStaysByteIdentical) {
  // The literal is split because a hex escape takes in each hex digit that follows: "\xdfe" would
  // be read as one escape. The byte 0xfc cannot occur in valid UTF-8.
  const QByteArray latin1(
      "<p>Gr\xfc\xdf"
      "e</p>");
  vault.write("Werkzeuge/Kachel/index.html", latin1);
  HTMLWidgetEditor editor(tool, window.get());
  editor.open();
  EXPECT_FALSE(editor.saveButton()->isEnabled());
  EXPECT_FALSE(editor.message().isEmpty());
  // The shortcut and a direct save() must both refuse, not just the disabled button. Decoding
  // replaces invalid bytes, so saving the shown text would damage the file.
  QTest::keyClick(editor.editor(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(editor.save());
  EXPECT_EQ(vault.read("Werkzeuge/Kachel/index.html"), latin1);

  // A missing file opens empty and can be created.
  QFile::remove(tool.entryURL());
  // The same editor loads again, so the refusal left by the unreadable file has to be cleared.
  editor.load();
  EXPECT_TRUE(editor.saveButton()->isEnabled());
  EXPECT_TRUE(editor.editor()->toPlainText().isEmpty());
}

TEST_F(HTMLEditorTest, ThePopoverStaysWhileItsDialogIsUsedAndRendersInTheLooks) {
  for (const auto& [name, palette] : looks()) {
    const ScopedLook look(palette);
    store->setStyling(QString("custom-1"));
    auto* anchor = new QWidget(window.get());
    anchor->setGeometry(100, 10, 24, 22);
    anchor->show();
    // The popover deletes itself after being dismissed; the guarded pointer is there to observe
    // that.
    QPointer<WidgetSettingsPopover> popover =
        new WidgetSettingsPopover(envWithWindow(), "custom-1", anchor);
    int dismissed = 0;
    // The handler refers to a local counter, so the popover must be gone before the round ends.
    // The wait for a null pointer at the end checks this.
    QObject::connect(popover, &WidgetSettingsPopover::dismissed, [&] { ++dismissed; });
    popover->present();
    QTest::qWait(1);
    const QImage img = saveShot(popover, "popover-custom-" + name);
    EXPECT_EQ(img.size(), QSize(320, 520));
    // The pixel lies at half the width and ten rows above the lower edge, where the bare panel
    // background is expected.
    EXPECT_TRUE(near(img.pixelColor(160, 510), Theme::panelBackground())) << name.toStdString();

    HTMLWidgetEditor* editor = popover->view()->openEditor();
    ASSERT_TRUE(editor);
    // This click lands outside the popover but inside a dialog opened from it, so it must not
    // count as a click elsewhere.
    QTest::mouseClick(editor->editor()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(popover);
    EXPECT_EQ(dismissed, 0);
    editor->reject();
    // With the dialog closed, a click in the window far from the anchor must dismiss the popover,
    // and report it once.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_EQ(dismissed, 1);
    QTRY_VERIFY(!popover);
    delete anchor;
  }
}

// A lower card's popover stays on the screen of the card's window, and it stays beside the
// card when the cards are laid out anew.
TEST_F(HTMLEditorTest, ThePopoverStaysOnScreenAndBesideItsCard) {
  const QRect area = window->screen()->availableGeometry();
  // The window reaches below the screen, as a tall window on a small screen does.
  window->move(area.left(), area.bottom() - 100);
  auto* anchor = new QWidget(window.get());
  // The anchor sits at y 570 in a 600 pixel high window whose top is about 100 pixels above the
  // screen's lower edge. It is thus some 470 pixels off the screen, and a popover placed below it
  // could not be seen.
  anchor->setGeometry(100, window->height() - 30, 24, 22);
  anchor->show();
  QPointer<WidgetSettingsPopover> popover =
      new WidgetSettingsPopover(envWithWindow(), "custom-1", anchor);
  popover->present();
  QTest::qWait(1);
  EXPECT_TRUE(area.contains(popover->frameGeometry()))
      << popover->x() << "," << popover->y() << " in " << area.width() << "x" << area.height();

  // The card moves up: the popover follows it, below it again.
  window->move(area.topLeft());
  anchor->move(300, 40);
  const QPoint under = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
  // The anchor's lower centre is (312, 62) in the window. The popover is centred on x 312 with its
  // top 4 pixels lower, at 66; subtracting -4 adds the gap. It must get there without a second
  // present().
  QTRY_COMPARE(popover->pos(), under - QPoint(WidgetSettingsPopover::width / 2, -4));
  // The popover follows the anchor, so it is closed while the anchor still exists.
  popover->closeQuietly();
  delete anchor;
}

}  // namespace
