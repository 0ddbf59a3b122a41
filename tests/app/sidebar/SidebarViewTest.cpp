/*
 * Drives the real sidebar with mouse, keys, menus and drops, and checks the selection, the stored
 * preferences and the rows that result. makeView() starts the container, puts a SidebarView into a
 * host window and reconciles once. Later changes to the state or the preferences are picked up by
 * a further reconcile, which the tests force with settle() or reconcileNow() instead of waiting
 * for it. Rows are found by string keys such as "p|kunden/alpha" or "pin|p:solo". The host owns
 * the view and has to go before the container that the view uses.
 */
#include "app/sidebar/SidebarView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <memory>

#include "app/pages/NewSubpageSheet.h"
#include "app/sidebar/ProjectDialogs.h"
#include "app/sidebar/SidebarBlocks.h"
#include "app/sidebar/SidebarRows.h"
#include "app/state/RequestHub.h"
#include "app/state/TerminalSessions.h"
#include "platform/FileReveal.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppServicesFixture.h"

namespace {

QString screenshotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
  // Made on demand beside the test program; mkpath() also succeeds when the folder is already
  // there.
  QDir().mkpath(dir);
  return dir + "/" + name + ".png";
}

// Compares channel by channel and leaves alpha out. The tolerance takes up rounding from blending,
// so a colour may be off by 4 in each channel by default.
bool near(const QColor& a, const QColor& b, int tolerance = 4) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Matches the whole text and returns the first hit, or null when there is none, which the callers
// check.
QAction* actionNamed(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// Sends a real drag-and-drop sequence to a widget: enter, move, drop. True when accepted.
// Takes the data: drop events never own theirs.
bool dropOn(QWidget* target, QMimeData* mime) {
  // Holds the data until the function returns. sendEvent() delivers at once, so it outlives all
  // three events.
  const std::unique_ptr<QMimeData> owned(mime);
  const QPoint at(target->width() / 2, target->height() / 2);
  // Qt offers an enter event that a widget refuses to its parents; this is how files dropped on a
  // pinned row reach the list around it.
  QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// The result has no owner yet; dropOn() takes it over.
QMimeData* textMime(const QString& text) {
  auto* mime = new QMimeData;
  mime->setText(text);
  return mime;
}

// The sidebar's surface, as the main window's column paints it.
class SidebarHost : public QWidget {
 protected:
  // The list paints no ground of its own, so without this fill the screenshots would show the
  // window's default colour instead of the sidebar's.
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Theme::sidebarBackground());
  }
};

}  // namespace

class SidebarViewTest : public AppServicesFixture {
 protected:
  // Files and preferences have to be in place before this call if the first list is to show them.
  // The screenshot test calls it several times and resets the host and the container in between.
  SidebarView& makeView(double width = 270, QList<AppServices::Plugin> plugins = {}) {
    startServices(std::move(plugins));
    host = std::make_unique<SidebarHost>();
    host->setObjectName("mainWindowHost");
    host->resize(int(width), 720);
    // Owned by the host; the member is a plain pointer and dangles once the host is reset.
    view = new SidebarView(*services, host.get());
    view->setSidebarWidth(width);
    view->setGeometry(0, 0, int(width), 720);
    host->show();
    // Fills the list right away, so that a test can look up rows as soon as this returns.
    view->reconcileNow();
    return *view;
  }
  void TearDown() override {
    // Takes the view with it while the container it refers to is still alive.
    host.reset();
    AppServicesFixture::TearDown();
  }
  AppState& s() { return services->appState(); }
  // Reconciles what the last change scheduled.
  void settle() {
    // One turn of the event loop lets queued calls arrive first; the reconcile then sees what they
    // changed.
    QTest::qWait(0);
    view->reconcileNow();
  }
  // Without a point it clicks near the trailing edge, which routes and does not fold. QPoint(0, 0)
  // counts as null too, so the very corner cannot be asked for. A missing row leaves this helper
  // with a failure, but the calling test goes on.
  void click(const QString& key, QPoint at = {}) {
    QWidget* w = view->widgetFor(key);
    ASSERT_TRUE(w) << key.toStdString();
    if (at.isNull()) at = QPoint(w->width() - 20, w->height() / 2);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    settle();
  }
  // Runs a menu entry without showing the menu. The menu built here belongs to this function, so
  // it lives until the action has run and the list has settled.
  void trigger(const QString& key, const QString& text) {
    std::unique_ptr<QMenu> menu(view->menuFor(key));
    QAction* action = actionNamed(menu.get(), text);
    ASSERT_TRUE(action) << text.toStdString();
    action->trigger();
    settle();
  }
  // Nothing stored reads as the empty list, the same text as after the last pin was removed.
  QString pins() const { return defaults->string("sidebarPinned").value_or("[]"); }
  // Titles in list order. Keys that have no navigation row, such as group headers, are left out.
  QStringList rowTitles() const {
    QStringList out;
    for (const QString& key : view->listKeys())
      if (auto* row = view->rowFor(key)) out << row->entry().title;
    return out;
  }

  std::unique_ptr<QWidget> host;
  SidebarView* view = nullptr;
};

TEST_F(SidebarViewTest, ClicksRouteAndChevronsFoldWithoutRouting) {
  put("Projekte/Kunden/Kunden.md", "k");
  put("Projekte/Kunden/Alpha/Alpha.md", "a");
  put("Projekte/Kunden/Beta/Beta.md", "b");
  makeView();
  EXPECT_EQ(rowTitles(), (QStringList{"Kunden", "Alpha", "Beta"}));
  // Kept to compare the address later: the row has to survive the reconcile, not be replaced by an
  // equal one.
  QWidget* alphaBefore = view->widgetFor("p|kunden/alpha");

  click("p|kunden/alpha");
  EXPECT_EQ(s().lastSelection(), "p:kunden/alpha");
  // The same row object stays; it now shows the "Unterseite" row below it.
  EXPECT_EQ(view->widgetFor("p|kunden/alpha"), alphaBefore);
  EXPECT_EQ(rowTitles(), (QStringList{"Kunden", "Alpha", "Unterseite", "Beta"}));

  SidebarNavRow* kunden = view->rowFor("p|kunden");
  // chevronRect() is in the row's own coordinates, the same as the click position.
  click("p|kunden", kunden->chevronRect().center());
  // Folding does not move the selection, even though the selected Alpha is now out of sight.
  EXPECT_EQ(s().lastSelection(), "p:kunden/alpha");
  EXPECT_EQ(rowTitles(), QStringList{"Kunden"});
  EXPECT_EQ(kunden->entry().chevron, false);
  click("p|kunden", kunden->chevronRect().center());
  EXPECT_EQ(kunden->entry().chevron, true);

  // Board chips, the search field and the dock.
  QTest::mouseClick(view->pageChips()->chip(BoardPage::work), Qt::LeftButton);
  EXPECT_EQ(s().lastSelection(), "pg:work");
  QTest::mouseClick(view->searchField(), Qt::LeftButton);
  EXPECT_TRUE(services->palette().isPresented());
  QTest::mouseClick(view->dockButtons().at(2), Qt::LeftButton);
  EXPECT_EQ(s().lastSelection(), "graph");
}

// The palette opening and closing lights the search field and leaves the list alone.
TEST_F(SidebarViewTest, ThePaletteLightsTheSearchFieldWithoutRebuildingTheList) {
  put("Projekte/Beta/Beta.md", "b");
  makeView();
  // Lets work queued by makeView() run out, so that the count below starts from a list at rest.
  QTest::qWait(0);
  const int reconciles = view->reconcileCount();
  // Toggling twice opens the palette and closes it again; neither may schedule a reconcile.
  for (const bool open : {true, false}) {
    services->palette().toggle(PaletteMode::switcher);
    QTest::qWait(0);
    EXPECT_EQ(view->searchField()->active(), open);
    EXPECT_FALSE(view->reconcilePending());
    EXPECT_EQ(view->reconcileCount(), reconciles);
  }
}

// A bell or new output changes the dot of the rows showing that terminal and nothing else:
// no list rebuilt, no widget made, every other row as it was; a full rebuild afterwards
// agrees with what was patched.
TEST_F(SidebarViewTest, AnAttentionChangePatchesOnlyTheRowsOfItsTerminal) {
  // Puts the variable back even when an ASSERT leaves the test early.
  const auto restoreShell = qScopeGuard([shell = qgetenv("SHELL")] { qputenv("SHELL", shell); });
  qputenv("SHELL", "/bin/sh");
  put("Projekte/Kunden/Kunden.md", "k");
  put("Projekte/Kunden/Alpha/Alpha.md", "a");
  put("Projekte/Beta/Beta.md", "b");
  TerminalSessions* terminals = nullptr;
  // This runs inside makeView(), while the container starts, and hands the registry out through
  // the captured reference. The container keeps the object.
  makeView(270, {{AppServices::Step::services, [&terminals](AppServices& services) {
                    TerminalSessions::Options o;
                    o.state = &services.appState();
                    o.defaults = &services.defaults();
                    // A fixed answer, so the outcome does not depend on which window has the focus
                    // while the test runs.
                    o.applicationActive = [] { return true; };
                    o.beep = [] {};
                    o.endAllAtQuit = false;
                    terminals = services.install(new TerminalSessions(o));
                  }}});
  ASSERT_TRUE(terminals);
  const Tool uhr = *s().createTool("Uhr", "", {}, false, false);
  defaults->setValue("sidebarPinned", QStringLiteral(R"(["t:%1"])").arg(uhr.slug));
  // One session each for a sub-project, a project and a tool, opened and settled before the cases
  // so that their start is not mistaken for the change under test.
  for (const QString& key :
       {QStringLiteral("kunden/alpha"), QStringLiteral("beta"), uhr.terminalKey()})
    terminals->session(*s().terminalTarget(key));
  settle();
  const QString toolRow = "pin|t:" + uhr.slug;
  ASSERT_TRUE(view->rowFor(toolRow));

  using Level = TerminalAttention::Level;
  // The cases build on each other: the third brings kunden/alpha into view and so clears the alert
  // that the first one raised.
  const struct {
    std::function<void()> change;
    QString row;  // the one row whose attention changes
    Level level;
  } cases[] = {
      {[&] { terminals->noteBell("kunden/alpha"); }, "p|kunden/alpha", Level::alert},
      {[&] { terminals->noteOutput(uhr.terminalKey()); }, toolRow, Level::unread},
      {[&] { terminals->setVisibleKey(QStringLiteral("kunden/alpha")); }, "p|kunden/alpha",
       Level::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.toStdString());
    // Copies of the entries rather than pointers to the rows, as the rows are about to change.
    QHash<QString, SidebarModel::Entry> before;
    for (const QString& key : view->listKeys())
      if (SidebarNavRow* row = view->rowFor(key)) before.insert(key, row->entry());
    // A row missing from the hash gives a default entry with an empty key, so this catches that
    // case as well.
    ASSERT_EQ(before.value(c.row).terminalKey.isEmpty(), false);
    const int reconciles = view->reconcileCount();
    const int created = view->widgetsCreated();

    c.change();
    // There is no settle() before this: the patch has to be done by the time the change returns,
    // with no reconcile scheduled.
    EXPECT_FALSE(view->reconcilePending());
    EXPECT_EQ(view->reconcileCount(), reconciles);
    EXPECT_EQ(view->widgetsCreated(), created);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      SidebarModel::Entry expected = it.value();
      if (it.key() == c.row) {
        // Makes sure the case changes something; a row already at the wanted level would prove
        // nothing.
        EXPECT_NE(expected.attention, c.level);
        expected.attention = c.level;
      }
      // Whole entries are compared, so any other field that moved along with the attention fails
      // here.
      EXPECT_EQ(view->rowFor(it.key())->entry(), expected) << it.key().toStdString();
    }
    // The patched rows are what a full rebuild computes.
    view->reconcileNow();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
      EXPECT_EQ(view->rowFor(it.key())->entry().attention,
                it.key() == c.row ? c.level : it.value().attention)
          << it.key().toStdString();
  }
}

// Folding, pinning and the hidden section change the model at once and glide on screen: right
// after the change the widgets still stand where they were, then they reach their places.
// A navigation moves nothing with the motion.
TEST_F(SidebarViewTest, FoldsAndPinsGlideWhileNavigationJumps) {
  put("Projekte/Kunden/Kunden.md", "k");
  put("Projekte/Kunden/Alpha/Alpha.md", "a");
  put("Projekte/Kunden/Beta/Beta.md", "b");
  put("Projekte/Solo/Solo.md", "s");
  makeView();
  // Selecting Solo gives it the "Unterseite" row, which stays in the lists below because Solo
  // remains the page shown.
  click("p|solo");
  EXPECT_FALSE(view->listMoving());

  // The folder's chevron: the rows below its children glide up, the children fade out.
  SidebarNavRow* kunden = view->rowFor("p|kunden");
  QWidget* solo = view->widgetFor("p|solo");
  // A QPointer, because the row is deleted after its fade; its turning null is part of the
  // condition waited for below.
  QPointer<QWidget> alpha = view->widgetFor("p|kunden/alpha");
  const int soloBefore = solo->y();
  // Not click(), whose settle() would turn the event loop before the starting positions have been
  // read.
  QTest::mouseClick(kunden, Qt::LeftButton, {}, kunden->chevronRect().center());
  view->reconcileNow();
  EXPECT_EQ(kunden->entry().chevron, false);
  EXPECT_EQ(rowTitles(), (QStringList{"Kunden", "Solo", "Unterseite"}));
  EXPECT_TRUE(view->listMoving());
  // 90 degrees is the open position and 0 the folded one. The entry already says folded while the
  // drawing still starts from open.
  EXPECT_EQ(kunden->chevronAngle(), 90);
  EXPECT_EQ(solo->y(), soloBefore);
  // With Alpha and Beta gone Solo comes to rest directly under Kunden: one row height and a gap of
  // 2.
  const int soloAfter = kunden->y() + SidebarNavRow::rowHeight + 2;
  EXPECT_TRUE(waitUntil([&] {
    return !view->listMoving() && kunden->chevronAngle() == 0 && solo->y() == soloAfter && !alpha;
  }));

  // A group header's chevron turns with the motion too.
  auto* group = qobject_cast<SidebarGroupHeader*>(view->widgetFor("header|type:folder"));
  ASSERT_TRUE(group);
  // Collapsed through the stored preference, without a click; the reconcile on the next line picks
  // it up.
  defaults->setValue("sidebarCollapsedGroups", QStringLiteral(R"(["type:folder"])"));
  view->reconcileNow();
  EXPECT_TRUE(group->collapsed());
  EXPECT_EQ(group->chevronAngle(), 90);
  EXPECT_TRUE(waitUntil([&] { return group->chevronAngle() == 0 && !view->listMoving(); }));
  defaults->setValue("sidebarCollapsedGroups", QStringLiteral("[]"));
  settle();

  // Pinning: the pinned section fades in above the groups, which glide down.
  kunden = view->rowFor("p|kunden");  // made anew when its folded group opened
  ASSERT_TRUE(kunden);
  const int kundenBefore = kunden->y();
  defaults->setValue("sidebarPinned", QStringLiteral(R"(["p:solo"])"));
  view->reconcileNow();
  QWidget* pin = view->widgetFor("pin|p:solo");
  ASSERT_TRUE(pin);
  EXPECT_TRUE(view->listMoving());
  // The pin is in the list already, but the rows below it have not begun to move.
  EXPECT_EQ(kunden->y(), kundenBefore);
  // The graphics effect serves the fade, so its absence shows that the fade has ended and the row
  // is painted plainly again.
  EXPECT_TRUE(waitUntil(
      [&] { return !view->listMoving() && kunden->y() > pin->y() && !pin->graphicsEffect(); }));

  // A selection that opens a project's sub-pages lays out at once.
  click("p|kunden");
  EXPECT_FALSE(view->listMoving());
}

TEST_F(SidebarViewTest, MenusHideUnhideAndCloseFiles) {
  put("Projekte/Alpha/Alpha.md", "a");
  put("Projekte/Beta/Beta.md", "b");
  makeView();
  s().setLastSelection("p:alpha");
  settle();
  // The project hidden is the one shown, so the selection has to leave it and falls back to the
  // start page.
  trigger("p|alpha", "Ausblenden");
  EXPECT_EQ(s().lastSelection(), "start");
  EXPECT_EQ(rowTitles(), QStringList{"Beta"});
  ASSERT_TRUE(view->widgetFor("hidden|header"));
  EXPECT_EQ(view->widgetFor("hidden|header")->accessibleName(), "Ausgeblendet (1)");
  // The hidden section is folded at first; the row "hidden|alpha" exists after this click.
  QTest::mouseClick(static_cast<QAbstractButton*>(view->widgetFor("hidden|header")),
                    Qt::LeftButton);
  settle();
  auto* unhide = view->widgetFor("hidden|alpha")->findChild<QAbstractButton*>("unhideButton");
  ASSERT_TRUE(unhide);
  QTest::mouseClick(unhide, Qt::LeftButton);
  settle();
  // The header goes with the last hidden project.
  EXPECT_FALSE(view->widgetFor("hidden|header"));
  EXPECT_EQ(rowTitles(), (QStringList{"Alpha", "Beta"}));

  // "Schließen" on a file that is not shown keeps the page; on the shown one goes to start.
  const QString a = home() + "/a.md", b = home() + "/b.md";
  s().openFile(a);
  s().openFile(b);
  s().setLastSelection("p:beta");
  settle();
  trigger("f|" + a, "Schließen");
  EXPECT_EQ(s().lastSelection(), "p:beta");
  EXPECT_EQ(s().openFiles(), QStringList{b});
  s().setLastSelection("f:" + b);
  settle();
  trigger("f|" + b, "Schließen");
  EXPECT_EQ(s().lastSelection(), "start");
  EXPECT_TRUE(s().openFiles().isEmpty());

  // Pin and reveal through a sub-page's menu.
  put("Projekte/Beta/Plan.md", "p");
  s().reload();
  s().setLastSelection("p:beta");
  settle();
  QStringList revealed;
  // Takes the place of the file manager. It captures a local list, so it is removed again right
  // after its single use.
  FileReveal::setHandler([&](const QString& path) { revealed << path; });
  const QString plan = vault.path("Projekte/Beta/Plan.md");
  // The key of a sub-page's row is made of its project's key, "s" and the full path.
  trigger("p|beta|s|" + plan, "Im Dateimanager zeigen");
  FileReveal::setHandler({});
  EXPECT_EQ(revealed, QStringList{plan});
  trigger("p|beta|s|" + plan, "Anheften");
  EXPECT_EQ(pins(), QStringLiteral(R"(["s:%1"])").arg(plan));
  // The pinned copy has a key of its own, and its menu offers the way back in place of "Anheften".
  trigger("pin|s:" + plan, "Lösen");
  EXPECT_EQ(pins(), "[]");
}

TEST_F(SidebarViewTest, TheNewProjectDialogCreatesAndOpensOrReportsAClash) {
  put("Projekte/Kunden/Kunden.md", "k");
  put("Projekte/Alpha/Alpha.md", "a");
  makeView();
  // Runs the dialog once from opening to closing. It closes some time after Return, hence the
  // wait; the outcome is left to the caller to check.
  auto create = [&](const std::optional<Project>& parent, const QString& typed) {
    view->openAddProject(parent);
    auto* dialog = qobject_cast<SidebarPromptDialog*>(view->openDialog());
    EXPECT_TRUE(dialog);
    if (!dialog) return;
    EXPECT_TRUE(dialog->field()->text().isEmpty());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    QTest::keyClicks(dialog->field(), typed);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !view->openDialog(); }));
  };
  view->openAddProject();
  EXPECT_EQ(view->openDialog()->findChild<QLabel*>()->text(), "Neues Projekt");
  view->openDialog()->close();

  // Blanks around the name are dropped, so the new project's slug is "neu".
  create(std::nullopt, "  Neu  ");
  EXPECT_EQ(s().lastSelection(), "p:neu");
  // A sub-project named like a top-level project opens the sub-project.
  Project kunden;
  for (const Project& p : s().projects())
    if (p.slug == "kunden") kunden = p;
  // "Alpha" is taken at the top level but free below Kunden, because a slug includes its parent:
  // "kunden/alpha" stands beside "alpha".
  create(kunden, "Alpha");
  EXPECT_EQ(s().lastSelection(), "p:kunden/alpha");
  // A clash closes the dialog, keeps the page and puts the message in the status line.
  create(std::nullopt, "Alpha");
  EXPECT_EQ(s().lastSelection(), "p:kunden/alpha");
  EXPECT_TRUE(s().statusMessage().has_value());
  // Blank: closed, nothing said.
  s().setStatusMessage(std::nullopt);
  // The message of the clash was cleared just before, so any text found now would come from this
  // blank name.
  create(std::nullopt, "   ");
  EXPECT_FALSE(s().statusMessage().has_value());
  // Escape cancels.
  view->openAddProject();
  QTest::keyClicks(static_cast<SidebarPromptDialog*>(view->openDialog())->field(), "Nie");
  QTest::keyClick(static_cast<SidebarPromptDialog*>(view->openDialog())->field(), Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return !view->openDialog(); }));
  // Kunden, Alpha, Neu and the Alpha below Kunden. The clash, the blank name and the cancelled
  // dialog added none.
  EXPECT_EQ(s().projects().size(), 4);
}

TEST_F(SidebarViewTest, RenameDialogAndSubpageSheetRequests) {
  put("Projekte/Alpha/Alpha.md", "a");
  put("Projekte/Alpha/Plan.md", "p");
  put("Projekte/Kunden/Kunden.md", "k");
  put("Projekte/Kunden/Nest/Nest.md", "n");
  makeView();
  const QString plan = vault.path("Projekte/Alpha/Plan.md");
  // Sub-pages are listed for the project in context, so without this the row whose menu is opened
  // next would not exist.
  s().setLastSelection("s:" + plan);
  settle();
  trigger("p|alpha|s|" + plan, "Umbenennen …");
  auto* rename = qobject_cast<SidebarPromptDialog*>(view->openDialog());
  ASSERT_TRUE(rename);
  EXPECT_EQ(rename->windowTitle(), "Unterseite umbenennen");
  EXPECT_EQ(rename->messageLabel()->text(),
            "Nur die Datei wird umbenannt. Links mit dem alten Namen zeigen danach ins Leere.");
  // The field starts with the current name, without the file's ending.
  EXPECT_EQ(rename->field()->text(), "Plan");
  rename->field()->setText("Ziele");
  QTest::keyClick(rename->field(), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return !view->openDialog(); }));
  // The page shown is the renamed file, so the selection has to follow it to the new path.
  EXPECT_EQ(s().lastSelection(), "s:" + vault.path("Projekte/Alpha/Ziele.md"));

  // A blank name is refused with the mended status line.
  settle();
  view->openRename(vault.path("Projekte/Alpha/Ziele.md"));
  static_cast<SidebarPromptDialog*>(view->openDialog())->field()->setText("  ");
  static_cast<SidebarPromptDialog*>(view->openDialog())->confirmButton()->click();
  EXPECT_EQ(s().statusMessage().value_or(""), "Dieser Name geht nicht als Unterseite.");

  // The sheet goes to the slug's project, else the current one; with neither, none shows.
  const struct {
    QString selection;
    QString slug;
    QString expected;
  } cases[] = {{"p:alpha", "kunden/nest", "kunden/nest"},
               {"p:alpha", "fehlt", "alpha"},
               {"p:kunden", "", "kunden"},
               {"start", "fehlt", ""}};
  for (const auto& c : cases) {
    s().setLastSelection(c.selection);
    // The request takes the way of any other part of the application, through the shared hub. The
    // view answers before the call returns, as the sheet is read on the next line.
    RequestHub::instance().requestAddSubpage(c.slug);
    auto* sheet = qobject_cast<NewSubpageSheet*>(view->openDialog());
    // No sheet reads as an empty string, which is what the last case expects.
    EXPECT_EQ(sheet ? sheet->project().slug : QString(), c.expected) << c.slug.toStdString();
    // Closed before the next pass, with a turn of the event loop, so that the next case does not
    // find the old sheet.
    if (view->openDialog()) view->openDialog()->close();
    QTest::qWait(0);
  }
}

TEST_F(SidebarViewTest, TheKeyboardWalksTheRowsFromTheActiveOne) {
  put("Projekte/Alpha/Alpha.md", "a");
  put("Projekte/Kunden/Kunden.md", "k");
  put("Projekte/Kunden/Nest/Nest.md", "n");
  makeView();
  // Stands for the page beside the sidebar: it holds the focus first and must get it back at the
  // end.
  auto* page = new QLineEdit(host.get());
  page->setGeometry(300, 0, 100, 30);
  page->show();
  host->activateWindow();
  // Keyboard focus needs an active window; without one, the focus checks below could not hold.
  EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
  page->setFocus();
  s().setLastSelection("p:alpha");
  settle();

  view->enterKeyboard();
  EXPECT_TRUE(view->hasFocus());
  EXPECT_EQ(view->focusKey(), "p|alpha");
  EXPECT_TRUE(view->rowFor("p|alpha")->keyboardFocus());
  QTest::keyClick(view, Qt::Key_Down);  // the "Unterseite" row
  // Alpha is the page shown and has the "Unterseite" row below it, so Kunden is two steps away.
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(view->focusKey(), "p|kunden");
  QTest::keyClick(view, Qt::Key_Left);  // folds Kunden
  settle();
  EXPECT_FALSE(view->widgetFor("p|kunden/nest"));
  // Right opens the folder and keeps the focus on it, so Return afterwards goes to Kunden and not
  // to Nest.
  QTest::keyClick(view, Qt::Key_Right);
  settle();
  EXPECT_TRUE(view->widgetFor("p|kunden/nest"));
  QTest::keyClick(view, Qt::Key_Return);
  settle();
  EXPECT_EQ(s().lastSelection(), "p:kunden");
  // With Kunden shown, Alpha has lost its "Unterseite" row and the group header is two steps up;
  // the third press stays there.
  QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Up);
  EXPECT_EQ(view->focusKey(), "header|type:folder");
  QTest::keyClick(view, Qt::Key_Space);  // collapses the group
  EXPECT_EQ(defaults->string("sidebarCollapsedGroups").value_or(""), R"(["type:folder"])");
  settle();
  QTest::keyClick(view, Qt::Key_Down);
  // The collapsed group still lists the project in context, so the next row is Kunden and not
  // Alpha.
  EXPECT_EQ(view->focusKey(), "p|kunden");

  // The Menu key opens the focused row's menu.
  QTest::keyClick(view, Qt::Key_Menu);
  // The menu opens after the key press has returned, so it is looked for by its object name until
  // it is visible.
  QMenu* menu = nullptr;
  EXPECT_TRUE(waitUntil([&] {
    menu = view->findChild<QMenu*>("sidebarRowMenu");
    return menu && menu->isVisible();
  }));
  ASSERT_TRUE(menu);
  EXPECT_TRUE(actionNamed(menu, "Terminal öffnen"));
  menu->close();

  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(view->keyboardActive());
  EXPECT_TRUE(page->hasFocus());
  EXPECT_FALSE(view->rowFor("p|kunden")->keyboardFocus());
}

TEST_F(SidebarViewTest, PinnedRowsDragTheirStringAndTakeOnlyPinDrops) {
  put("Projekte/A/A.md", "a");
  put("Projekte/B/B.md", "b");
  put("Projekte/C/C.md", "c");
  // "p:x" has no project and so no row, but it must keep its place in the stored list through the
  // reorderings below.
  defaults->setValue("sidebarPinned", QStringLiteral(R"(["p:a","p:x","p:b","p:c"])"));
  makeView();
  QStringList opened;
  // Takes the place of opening files and records the paths; a drop passes no mode along.
  services->openFiles = [&](const QStringList& paths, std::optional<ExternalFileMode> mode) {
    EXPECT_FALSE(mode);
    opened << paths;
  };
  EXPECT_EQ(rowTitles(), (QStringList{"A", "B", "C"}));
  s().setLastSelection("start");

  // A press and a move past the drag distance start a drag with the pin string, no click.
  SidebarNavRow* c = view->rowFor("pin|p:c");
  QSignalSpy started(c, &SidebarNavRow::dragStarted);
  QTest::mousePress(c, Qt::LeftButton, {}, QPoint(30, 19));
  // Four pixels beyond Qt's drag distance; a shorter move would still count as part of a click.
  QTest::mouseMove(c, QPoint(30, 19 + QApplication::startDragDistance() + 4));
  QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(30, 30));
  ASSERT_EQ(started.count(), 1);
  EXPECT_EQ(started.at(0).at(0).toString(), "p:c");
  EXPECT_EQ(s().lastSelection(), "start");

  SidebarNavRow* a = view->rowFor("pin|p:a");
  EXPECT_TRUE(dropOn(a, textMime("p:c")));
  // The preference is written during the drop itself. The invisible "p:x" stays behind "p:a",
  // although it has no row to be seen by.
  EXPECT_EQ(pins(), R"(["p:c","p:a","p:x","p:b"])");
  settle();
  EXPECT_EQ(rowTitles(), (QStringList{"C", "A", "B"}));
  for (const QString& refused :
       {QString("p:a"), QString("pg:work"), QString("d:2024-01-01"), QString("start")}) {
    // The row is looked up anew for each drop, and the stored order must stay as it was after a
    // refusal.
    EXPECT_FALSE(dropOn(view->rowFor("pin|p:a"), textMime(refused))) << refused.toStdString();
    EXPECT_EQ(pins(), R"(["p:c","p:a","p:x","p:b"])");
  }
  // The drop goes by the form of the string and does not ask whether the project exists: "p:ghost"
  // is stored, yet no row appears for it.
  EXPECT_TRUE(dropOn(view->rowFor("pin|p:a"), textMime("p:ghost")));
  EXPECT_EQ(pins(), R"(["p:c","p:ghost","p:a","p:x","p:b"])");
  settle();
  EXPECT_EQ(rowTitles(), (QStringList{"C", "A", "B"}));

  // Files dropped on a pin reach the list; only Markdown and text files open, in any case.
  const QString md = home() + "/Plan.MD";
  const QString pdf = home() + "/scan.pdf";
  auto files = [](const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
  };
  // One file that can be opened is enough for the drop to be accepted; the PDF is left out. With
  // the PDF alone, below, the drop is refused.
  EXPECT_TRUE(dropOn(view->rowFor("pin|p:a"), files({md, pdf})));
  EXPECT_EQ(opened, QStringList{md});
  EXPECT_FALSE(dropOn(view->listArea(), files({pdf})));
  EXPECT_EQ(opened, QStringList{md});
}

TEST_F(SidebarViewTest, ScreenshotsAtBothWidthsInBeigeAndDark) {
  put("Projekte/Kunden/Kunden.md", "k");
  put("Projekte/Kunden/Alpha/Alpha.md", "a");
  put("Projekte/Kunden/Alpha/X/X.md", "x");
  put("Projekte/Kunden/Alpha/X/Notiz.md", "n");
  put("Projekte/Kunden/Alpha/X/Ideen.md", "i");
  put("Projekte/Solo/Solo.md", "s");
  defaults->setValue("sidebarPinned", QStringLiteral(R"(["p:solo"])"));
  const QString notiz = vault.path("Projekte/Kunden/Alpha/X/Notiz.md");
  // Stored before the start, so the view opens on Notiz, with its project at depth 2 as the
  // context.
  defaults->setValue("lastSelection", "s:" + notiz);
  const struct {
    const char* name;
    LookPalette look;
  } looks[] = {{"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
  for (const auto& l : looks) {
    // In force before the view is built and until the end of the pass, so both widths are drawn
    // with this palette.
    ScopedLook scoped(l.look);
    for (double width : {270.0, 88.0}) {
      makeView(width);
      const QImage shot = host->grab().toImage();
      ASSERT_TRUE(shot.save(screenshotPath(QString("sidebar-%1-%2").arg(l.name).arg(int(width)))));
      const qreal dpr = shot.devicePixelRatio();
      // Takes points in the window's coordinates and scales them, since the grabbed image has its
      // size in device pixels.
      auto pixel = [&](QPoint p) { return shot.pixelColor(int(p.x() * dpr), int(p.y() * dpr)); };
      // A spot near the corner with nothing drawn on it: the bare surface that the other pixels
      // are compared with.
      const QColor base = pixel(QPoint(2, 4));
      // The list lies on the sidebar's surface, not on a filled box of its own.
      EXPECT_TRUE(near(pixel(QPoint(int(width) - 3, 600)), base, 2)) << l.name;

      // The active row: 12 % accent over the background, the accent bar at its leading edge.
      const QString activeKey = width > 140 ? "p|kunden/alpha/x|s|" + notiz : "page|private";
      if (width > 140) {
        QWidget* row = view->widgetFor(activeKey);
        ASSERT_TRUE(row);
        const QPoint origin = row->mapTo(host.get(), QPoint(0, 0));
        // The expected colour is worked out from the measured surface, so the check holds for both
        // palettes.
        QColor tint = Theme::accent();
        tint.setAlphaF(0.12f);
        // Close to the trailing edge and the top, away from the title and the accent bar.
        EXPECT_TRUE(
            near(pixel(origin + QPoint(row->width() - 6, 4)), Theme::composite(base, tint), 6))
            << l.name;
        EXPECT_TRUE(near(pixel(origin + QPoint(1, row->height() / 2)), Theme::accent(), 30))
            << l.name;
        // The guide line of the depth-2 context, inset 49 from the list's padding.
        const QPoint guide = view->listArea()->mapTo(host.get(), QPoint(8 + 49, 0));
        const QColor line = Theme::composite(base, Theme::inkNS(0.08));
        // The guide goes on above the active row, so it is sampled there, free of the row's tint.
        // Three pixels to its right the surface has to be bare again, which shows that the line is
        // thin.
        EXPECT_TRUE(near(pixel(QPoint(guide.x(), origin.y() - 8)), line, 3)) << l.name;
        EXPECT_TRUE(near(pixel(QPoint(guide.x() + 3, origin.y() - 8)), base, 3)) << l.name;
        // "Angeheftet": some ink in the label's band.
        QWidget* label = view->widgetFor("pinned|label");
        ASSERT_TRUE(label);
        const QPoint lo = label->mapTo(host.get(), QPoint(0, 0));
        bool ink = false;
        // Stops at the first pixel that clearly differs from the surface. This shows that the
        // label is painted without depending on how the font draws its letters.
        for (int x = lo.x() + 12; x < lo.x() + 80 && !ink; ++x)
          for (int y = lo.y() + 16; y < lo.y() + label->height() - 6 && !ink; ++y)
            ink = !near(pixel(QPoint(x, y)), base, 20);
        EXPECT_TRUE(ink) << l.name;
      } else {
        // Icon mode: the rows are icons only, nothing wider than the column.
        for (const QString& key : view->listKeys()) {
          if (auto* row = view->rowFor(key)) {
            EXPECT_TRUE(row->entry().iconMode);
          }
        }
        EXPECT_LE(view->dockButtons().first()->width(), int(width));
        // The last dock button is left out in the narrow column.
        EXPECT_FALSE(view->dockButtons().last()->isVisible());
      }
      // The next pass starts a new container through makeView(), so the widgets go here first and
      // the old container after them.
      host.reset();
      services.reset();
    }
  }
}

// "Entfernen" of a project of the app is drawn in red; its neighbours are not.
TEST_F(SidebarViewTest, RemovalIsShownAsDestructive) {
  // A fixed light palette, so that the thresholds for red below do not depend on the look set on
  // the machine.
  const ScopedLook look(ScopedLook::light());
  useVault(vault.root());
  put("scripts/project-map.json", R"({"mappings": []})");
  writeStore({std::nullopt, {}, {Project{"Eigen", "eigen", "custom", "Projects/Eigen", {}}}, {}});
  makeView();
  std::unique_ptr<QMenu> menu(view->menuFor("p|eigen"));
  QAction* remove = actionNamed(menu.get(), "Entfernen");
  QAction* hide = actionNamed(menu.get(), "Ausblenden");
  ASSERT_TRUE(remove && hide);
  // popup() returns at once where exec() would block; the events processed next let the menu
  // appear before it is grabbed.
  menu->popup(QPoint(10, 10));
  QApplication::processEvents();
  const QImage image = menu->grab().toImage();
  auto redPixels = [&](QAction* action) {
    const QRect r = menu->actionGeometry(action);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Each pixel adds 0 or 1. Strong red with weak green and blue leaves out dark text and the
        // light ground, where the three channels lie close together.
        n += c.red() > 170 && c.green() < 130 && c.blue() < 130;
      }
    return n;
  };
  // A lower bound and not an exact number, since the count depends on the font and its smoothing.
  EXPECT_GT(redPixels(remove), 15);
  EXPECT_EQ(redPixels(hide), 0);
  menu->hide();
}
