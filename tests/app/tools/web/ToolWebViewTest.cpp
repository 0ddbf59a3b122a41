/*
 * Runs tool pages in a real web engine and checks what they can reach through the tamblix object
 * and through their own address scheme. Two helpers connect test and page: js() runs a script and
 * waits for its value, and await() builds on it to wait for a promise. The first fixture creates
 * tools whose index.html the test supplies and shows them in a ToolWebView; the second one reuses
 * it for the full ToolPage with header, prompt bar and popover. Answers from the page come
 * asynchronously, so checks on it poll with a time limit. External opener, generator and status
 * are shared and are reset after each test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/look/HeaderIconButton.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/tools/ToolBridge.h"
#include "app/tools/ToolBuilder.h"
#include "app/tools/ToolChrome.h"
#include "app/tools/ToolPage.h"
#include "app/tools/ToolScheme.h"
#include "app/tools/ToolShell.h"
#include "app/tools/ToolWebView.h"
#include "platform/UserDefaults.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

// Runs a script in the page and gives its value (a promise is not awaited).
QVariant js(QWebEngineView* view, const QString& script) {
  // Remains empty if the page does not answer within 15 s; the caller then gets an invalid
  // QVariant, the same as for a script that yields undefined.
  std::optional<QVariant> result;
  view->page()->runJavaScript(script, [&](const QVariant& v) { result = v; });
  waitUntil([&] { return result.has_value(); }, 15000);
  return result.value_or(QVariant());
}

// Awaits an async expression in the page: its value as JSON text, or "ERR " + the message.
QString await(QWebEngineView* view, const QString& expression) {
  // The script cannot hand back a promise, so it parks the outcome in window.__done, which is
  // polled below. It is reset first, or the value of an earlier call would be taken for the new
  // one. Values are JSON text, so a string comes back with its quotes: 'refused' arrives as
  // "refused" in double quotes, while errors arrive bare behind "ERR ".
  js(view, QStringLiteral("window.__done = undefined; (async () => { try { window.__done = "
                          "JSON.stringify(await (%1)); } catch (e) { window.__done = 'ERR ' + "
                          "e.message; } })(); 0")
               .arg(expression));
  QString out;
  waitUntil(
      [&] {
        const QVariant v = js(view, QStringLiteral("window.__done"));
        // Not settled yet. An expression that resolves to undefined looks the same, because
        // JSON.stringify gives undefined for it, and ends as an empty string after 20 s.
        if (!v.isValid() || v.isNull()) return false;
        out = v.toString();
        return true;
      },
      20000);
  return out;
}

}  // namespace

class ToolWebViewTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    start();
  }
  void TearDown() override {
    // The opener set by a test refers to a list in that test's body, so it must not outlive the
    // test.
    ToolWebView::setExternalOpener({});
    AppStateFixture::TearDown();
  }
  // Creates the tool through the state, so that folder and manifest exist, and then replaces the
  // content of its index.html. The permissions go into the manifest at creation.
  Tool makeTool(const QString& name, const QString& html, const QSet<ToolPermission>& perms = {}) {
    Tool t = *state->createTool(name, "", perms, false, false);
    QFile f(t.url + "/index.html");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(html.toUtf8());
    f.close();
    return t;
  }
  // Returns the view only once the page has loaded, so a test can run scripts at once. The caller
  // owns the view and has to keep it alive while it uses the page.
  std::unique_ptr<ToolWebView> show(const Tool& t, bool embedded = false) {
    auto view = std::make_unique<ToolWebView>(*state, t, embedded);
    view->resize(640, 480);
    view->show();
    EXPECT_TRUE(waitForLoad(*view));
    return view;
  }
  static bool waitForLoad(ToolWebView& v) {
    // Asks for both the bridge object and a complete document. While window.tamblix is missing,
    // the expression gives undefined, which does not equal "complete", so the wait goes on.
    return waitUntil(
        [&] { return js(v.view(), "window.tamblix && document.readyState") == "complete"; }, 30000);
  }
};

TEST_F(ToolWebViewTest, StoreAndPermissionsThroughThePage) {
  const Tool t = makeTool("Speicher", "<!doctype html><h1>Speicher</h1>");
  auto view = show(t);
  EXPECT_EQ(await(view->view(), "tamblix.store.set('k', {a: [1, 'x']})"), "true");
  // Reading back gives the object as it was stored, nested list included.
  EXPECT_EQ(await(view->view(), "tamblix.store.get('k')"), R"({"a":[1,"x"]})");
  // Each key has a file of its own in the tool's data folder: "k" becomes data/k.json.
  EXPECT_TRUE(QFile::exists(t.url + "/data/k.json"));
  // The tool was created without permissions. The call exists all the same but fails with a
  // message that names the missing entry and the file it belongs in.
  EXPECT_EQ(await(view->view(), "tamblix.notes.list()"),
            "ERR Berechtigung fehlt: notes.read in tool.json eintragen");
  EXPECT_EQ(js(view->view(), "tamblix.tool.slug").toString(), "Speicher");
  EXPECT_EQ(js(view->view(), "tamblix.theme.embedded").toBool(), false);
  // The value is trimmed because a custom property can carry the blank that follows its colon.
  EXPECT_EQ(js(view->view(),
               "getComputedStyle(document.documentElement).getPropertyValue('--tb-accent').trim()")
                .toString(),
            "#" + AppSettings::hexFromColor(Theme::palette().accentNS));
}

TEST_F(ToolWebViewTest, AnotherOriginIsRefused) {
  const Tool a = makeTool("Eins", "<!doctype html><p>eins</p>");
  const Tool b = makeTool("Zwei", "<!doctype html><p>zwei</p>");
  auto view = show(a);
  // Tool "Zwei" has no view of its own here, so its files are made available by hand; withdraw()
  // at the end undoes that.
  ToolScheme::publish(b);
  view->view()->page()->load(ToolScheme::entryUrl(b));
  // During the change of page the document may have no body yet; the && then gives null instead of
  // an error.
  ASSERT_TRUE(waitUntil(
      [&] { return js(view->view(), "document.body && document.body.textContent") == "zwei"; },
      30000));
  // The page of "Zwei" now sits in the view made for "Eins". The bridge refuses it even a call
  // that needs no permission, otherwise it would read the store of the other tool.
  EXPECT_EQ(await(view->view(), "tamblix.store.list()"), "ERR Ungültige Anfrage");
  ToolScheme::withdraw(b);
}

TEST_F(ToolWebViewTest, FilesOnlyFromInsideTheToolFolder) {
  const Tool t = makeTool("Dateien", "<!doctype html><p>x</p>");
  QFile css(t.url + "/style.css");
  ASSERT_TRUE(css.open(QIODevice::WriteOnly));
  css.write("p{}");
  css.close();
  // Lies next to the tool folders, one level above the tool's own files, and is the target of the
  // attempts below.
  vault.write("Werkzeuge/geheim.txt", QByteArray("geheim"));
  // The link itself is inside the tool folder but leads out of it, so checking the path alone
  // would not catch it.
  ASSERT_TRUE(QFile::link(vault.path("Werkzeuge/geheim.txt"), t.url + "/link.txt"));
  auto view = show(t);
  // Fetch is not offered for the scheme on this engine; XMLHttpRequest is.
  const auto fetch = [&](const QString& path, const QString& method = "GET") {
    // Both values go in with one arg() call on purpose. Chained calls would scan the inserted path
    // again and take the "%2" of "%2e" for a place marker. jsString turns each value into a script
    // literal.
    return await(view->view(),
                 QStringLiteral("new Promise(done => { const x = new XMLHttpRequest(); "
                                "x.open(%2, %1); x.onload = () => done(x.status === 200 ? "
                                "x.responseText : 'status ' + x.status); x.onerror = () => "
                                "done('refused'); x.send(); })")
                     .arg(ToolBridge::jsString(path), ToolBridge::jsString(method)));
  };
  EXPECT_EQ(fetch("/style.css"), "\"p{}\"");
  // The same way out, written with plain dots, encoded dots, an encoded slash and both encoded,
  // then the link and a file that does not exist. All of them give the same answer, so the page
  // cannot tell a forbidden file from a missing one.
  for (const char* path : {"/../geheim.txt", "/%2e%2e/geheim.txt", "/..%2Fgeheim.txt",
                           "/%2e%2e%2fgeheim.txt", "/link.txt", "/fehlt.txt"})
    EXPECT_EQ(fetch(path), "\"refused\"") << path;
  // The file is there and readable with GET, so it is the method that is turned down.
  EXPECT_EQ(fetch("/style.css", "POST"), "\"refused\"");
  // The bundled fonts come from the reserved path, never from the tool folder.
  EXPECT_EQ(await(view->view(),
                  "new Promise(done => { const x = new XMLHttpRequest(); "
                  "x.open('GET', '/.tamblix-fonts/Inter-Regular.otf'); x.onload = () "
                  "=> done(x.status); x.onerror = () => done(0); x.send(); })"),
            "200");
  EXPECT_EQ(fetch("/.tamblix-fonts/../style.css"), "\"p{}\"");  // folded by the page to /style.css
  // An unknown font name fails as well and is not looked up elsewhere.
  EXPECT_EQ(fetch("/.tamblix-fonts/fehlt.otf"), "\"refused\"");
}

TEST_F(ToolWebViewTest, WebLinksGoToTheDesktop) {
  const Tool t = makeTool("Links",
                          "<!doctype html><a id='w' href='https://example.org/x'>w</a>"
                          "<a id='i' href='zwei.html'>i</a>");
  QFile two(t.url + "/zwei.html");
  ASSERT_TRUE(two.open(QIODevice::WriteOnly));
  two.write("<!doctype html><p id='zwei'>zwei</p>");
  two.close();
  QList<QUrl> opened;
  // Takes the place of the desktop's browser, so the test records the address and nothing opens.
  ToolWebView::setExternalOpener([&](const QUrl& u) { opened.append(u); });
  auto view = show(t);
  js(view->view(), "document.getElementById('w').click()");
  ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/x")});
  // Handing the link over must not move the tool's own view away from its page.
  EXPECT_TRUE(view->view()->url().path().endsWith("index.html"));
  // A relative link stays inside the tool, so this one does load in the view.
  js(view->view(), "document.getElementById('i').click()");
  EXPECT_TRUE(waitUntil([&] { return view->view()->url().path().endsWith("zwei.html"); }, 20000));
}

TEST_F(ToolWebViewTest, PlaceholderIsEscapedAndReplacedAfterAnOutsideWrite) {
  Tool t = *state->createTool("Leer", "", {}, false, false);
  // The name holds markup. If it were put into the placeholder unescaped, the h2 would contain a
  // bold element and its text would read just "Fett".
  t.manifest.name = "<b>Fett</b>";
  // No such file exists yet, and that is what brings up the placeholder.
  t.manifest.entry = "start.html";
  state->updateManifest(t.manifest, t);
  // Fetched again, so that the view gets the tool as the state now holds it.
  t = *state->tool("Leer");
  auto view = std::make_unique<ToolWebView>(*state, t, false);
  view->resize(640, 480);
  view->show();
  // Waits for the text itself. show() would be content with any complete page.
  ASSERT_TRUE(waitUntil(
      [&] {
        return js(view->view(),
                  "document.querySelector('h2') && document.querySelector('h2').textContent") ==
               "<b>Fett</b>";
      },
      30000));
  EXPECT_EQ(js(view->view(), "document.querySelector('code').textContent").toString(),
            "start.html");
  // Another program writes the page: the view follows.
  QFile f(t.url + "/start.html");
  // Written straight to disk, without a word to the state or the view, so only the view's own
  // watching can bring up the new page.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<!doctype html><h1>Fertig</h1>");
  f.close();
  EXPECT_TRUE(waitUntil(
      [&] {
        return js(view->view(),
                  "document.querySelector('h1') && document.querySelector('h1').textContent") ==
               "Fertig";
      },
      30000));
}

TEST_F(ToolWebViewTest, ShellApprovalIsAskedInTheWindowAndStoredSorted) {
  // Two lower-case names are there beforehand. "Befehle" has to come first afterwards, since
  // capitals sort before small letters; adding it at the end would fail.
  ToolChrome::defaults().setValue(ToolShellApproval::defaultsKey, QStringList{"aaa", "zzz"});
  const Tool t = makeTool("Befehle", "<!doctype html><p>x</p>", {ToolPermission::shell});
  auto view = show(t);
  // Only starts the call and returns. The promise stays open until the dialog is answered, so
  // await() would block the test before it could click.
  js(view->view(),
     "window.__done = undefined; tamblix.shell.run('echo hi').then(r => window.__done = r.stdout, "
     "e => window.__done = 'ERR ' + e.message); 0");
  QMessageBox* box = nullptr;
  // The dialog opens once the request has travelled from the page to the app, so it is looked for
  // repeatedly; the assignment inside the condition keeps the box that was found.
  ASSERT_TRUE(waitUntil(
      [&] { return (box = qobject_cast<QMessageBox*>(ToolShellApproval::openDialog("Befehle"))); },
      20000));
  QPushButton* allow = nullptr;
  // The button is found by its label, which does not depend on the order the platform gives the
  // buttons.
  for (QAbstractButton* b : box->buttons())
    if (b->text() == "Erlauben") allow = qobject_cast<QPushButton*>(b);
  ASSERT_TRUE(allow);
  QTest::mouseClick(allow, Qt::LeftButton);
  // The output reaches the page without a second call: the answer to the dialog lets the waiting
  // command run.
  ASSERT_TRUE(
      waitUntil([&] { return js(view->view(), "window.__done").toString() == "hi\n"; }, 30000));
  EXPECT_EQ(ToolChrome::defaults().value(ToolShellApproval::defaultsKey).toStringList(),
            (QStringList{"Befehle", "aaa", "zzz"}));
  // Removes the list from the shared defaults, so later tests start without approvals.
  ToolChrome::defaults().remove(ToolShellApproval::defaultsKey);
}

TEST_F(ToolWebViewTest, ReloadTokenReloadsOnce) {
  const Tool t = makeTool("Neu", "<!doctype html><p>x</p>");
  auto view = show(t);
  // Lives in the page's global object, so its absence later shows that the document was really
  // loaded anew.
  js(view->view(), "window.__marker = 1");
  const int loads = view->loadCount();
  // 0 is the token a view starts with, so nothing changes and nothing is loaded.
  view->setReloadToken(0);
  EXPECT_EQ(view->loadCount(), loads);
  view->setReloadToken(1);
  // The same token a second time does nothing. Only a change counts, which is why the load count
  // goes up by one for the two calls.
  view->setReloadToken(1);
  EXPECT_EQ(view->loadCount(), loads + 1);
  EXPECT_TRUE(waitUntil(
      [&] {
        return js(view->view(),
                  "window.__marker === undefined && document.readyState === 'complete'")
            .toBool();
      },
      20000));
}

// Adds the clean-up for tests that touch the builder or the engine choice, and leaves the opener
// and the state to the class below it. The tests of the first class do not run again here, as
// googletest ties each to the fixture it names.
class ToolPageTest : public ToolWebViewTest {
 protected:
  void TearDown() override {
    ToolBuilder::shared().setGenerator({});
    ToolBuilder::shared().setStatus({});
    ToolChrome::defaults().remove(ToolEngines::defaultsKey);
    ToolWebViewTest::TearDown();
  }
};

TEST_F(ToolPageTest, PromptBarSendsWithReturn) {
  const Tool t = makeTool("Rechner", "<!doctype html><h1>Rechner</h1>");
  ToolChrome::defaults().setValue(ToolEngines::defaultsKey, "builtin");
  QStringList prompts;
  // Keeps the completion callback, so the build stays open until the test ends it and the busy
  // state can be looked at in between.
  ToolBuilder::Done pending;
  ToolBuilder::shared().setGenerator(
      [&](const QString&, const QString& prompt, ToolBuilder::Done done) {
        prompts.append(prompt);
        pending = done;
      });
  ToolPage page(*state, t);
  page.resize(900, 600);
  page.show();
  QTest::keyClicks(page.promptField(), "   ");
  EXPECT_FALSE(page.sendButton()->isEnabled());
  // Return with blanks alone must not start a build, in line with the disabled button.
  QTest::keyClick(page.promptField(), Qt::Key_Return);
  EXPECT_TRUE(prompts.isEmpty());
  // The blanks typed before are still in the field, so the text is "   mach es rot"; the prompt
  // checked below has lost them.
  QTest::keyClicks(page.promptField(), "mach es rot");
  EXPECT_TRUE(page.sendButton()->isEnabled());
  EXPECT_FALSE(page.busyLabel()->isVisible());
  QTest::keyClick(page.promptField(), Qt::Key_Return);
  // The field is emptied when the prompt goes out, not when the build is done.
  EXPECT_EQ(page.promptField()->text(), "");
  ASSERT_EQ(prompts.size(), 1);
  // The builder wraps the request: it names the tool and appends the present page, so that the
  // engine changes that page instead of starting afresh.
  EXPECT_TRUE(prompts[0].startsWith(QString::fromUtf8(
      "Ändere das Werkzeug „Rechner“ so: mach es rot\n\nAktuelle index.html:\n\n<!doctype")));
  EXPECT_TRUE(page.busyLabel()->isVisible());
  // Ends the build with a page and an empty error text; the busy label has to go within this call,
  // as nothing waits in between.
  pending(QString("<html><body>rot</body></html>"), QString());
  EXPECT_FALSE(page.busyLabel()->isVisible());
  EXPECT_EQ(page.enginePicker()->currentText(), "Eingebaute KI");
}

TEST_F(ToolPageTest, PermissionsPopoverRevokesWithShell) {
  const Tool t = makeTool("Rechte", "<!doctype html><p>x</p>", {ToolPermission::shell});
  // Approved beforehand, so the popover opens in the state that offers a revocation.
  ToolShellApproval::approve(ToolChrome::defaults(), "Rechte");
  ToolPage page(*state, t);
  page.resize(900, 600);
  page.show();
  QTest::mouseClick(page.headerButton(3), Qt::LeftButton, {},
                    page.headerButton(3)->rect().center());
  ASSERT_TRUE(page.permissionsPopover());
  auto* popover = page.permissionsPopover();
  EXPECT_EQ(popover->approvalLabel()->text(), "Befehle freigegeben");
  // Takes back the approval only. The permission stays in the manifest, so the label now announces
  // a question at the next call.
  QTest::mouseClick(popover->revokeButton(), Qt::LeftButton);
  EXPECT_EQ(popover->approvalLabel()->text(), "Befehle: Freigabe beim ersten Aufruf");
  EXPECT_FALSE(popover->revokeButton()->isVisible());
  // Approved once more, so that it shows whether taking away the permission removes the approval
  // too.
  ToolShellApproval::approve(ToolChrome::defaults(), "Rechte");
  // Each toggle writes the manifest at once; there is no separate step to save.
  popover->toggle(ToolPermission::notesRead)->click();
  EXPECT_TRUE(state->tool("Rechte")->manifest.permissions.contains(ToolPermission::notesRead));
  popover->toggle(ToolPermission::shell)->click();
  EXPECT_FALSE(state->tool("Rechte")->manifest.permissions.contains(ToolPermission::shell));
  // Otherwise the tool would run commands without a question as soon as the permission was given
  // back.
  EXPECT_FALSE(ToolShellApproval::approved(ToolChrome::defaults()).contains("Rechte"));
  // The page and its bridge follow the new manifest.
  EXPECT_EQ(page.webView()->bridge().tool().manifest.permissions,
            QSet<ToolPermission>{ToolPermission::notesRead});
}

// The description takes one line where the header has room for it, with the permission
// chips right after it; on a narrow page it wraps within the page.
TEST_F(ToolPageTest, DescriptionWrapsOnlyWhereTheRowIsTooNarrow) {
  const Tool t = makeTool("Stunden", "<!doctype html><h1>Stunden</h1>",
                          {ToolPermission::notesRead, ToolPermission::shell});
  ToolManifest m = t.manifest;
  m.description = "Rechnet Arbeitszeit mit Pausen zusammen";
  state->updateManifest(m, t);
  // Uses the tool as the state holds it now; t still carries the manifest without the description.
  ToolPage page(*state, *state->tool("Stunden"));
  auto* description = page.findChild<QLabel*>("description");
  ASSERT_TRUE(description);
  const QFontMetrics fm(description->font());
  // Measured in the label's own font, so the limits hold whatever font the machine provides.
  const int oneLine = fm.horizontalAdvance(m.description);
  for (const int width : {900, 380}) {
    page.resize(width, 560);
    page.show();
    QCoreApplication::processEvents();
    const QRect box = description->geometry();
    if (width == 900) {
      EXPECT_GE(box.width(), oneLine);
      // Less than two line heights means one line, while a few pixels of padding are still
      // allowed.
      EXPECT_LT(box.height(), 2 * fm.lineSpacing());
    } else {
      EXPECT_GE(box.height(), 2 * fm.lineSpacing());
    }
    // The right edge in page coordinates, since the label's own geometry is relative to its
    // parent.
    EXPECT_LE(description->mapTo(&page, QPoint(box.width(), 0)).x(), width) << width;
    // The chips follow the text, not the far edge.
    const QList<PermissionChip*> chips = page.findChildren<PermissionChip*>();
    ASSERT_EQ(chips.size(), 2);
    const int chipsLeft = chips[0]->parentWidget()->geometry().left();
    EXPECT_GE(chipsLeft, box.right());
    // Up to 10 pixels are allowed as the gap. A label stretched over the free width would push its
    // right edge, and the chips, away from the text, which the check on its width alone would not
    // show.
    EXPECT_LE(chipsLeft, box.right() + 10) << width;
  }
}

// A name longer than the header row ends in "…" within the row; a later change of name or
// symbol in "tool.json" shows on the open page.
TEST_F(ToolPageTest, HeaderFollowsTheManifestAndKeepsTheNameOnOneLine) {
  const Tool t = makeTool("Kurz", "<!doctype html><p>x</p>");
  ToolPage page(*state, t);
  page.resize(900, 560);
  page.show();
  QCoreApplication::processEvents();
  auto* name = page.findChild<QLabel*>("toolName");
  auto* icon = page.findChild<QLabel*>("toolIcon");
  ASSERT_TRUE(name && icon);
  EXPECT_EQ(name->text(), "Kurz");
  // Draws the symbol with the size, colour and pixel ratio the header is expected to use, so the
  // two images can be compared for equality.
  const auto drawn = [&](const QString& symbol) {
    return Icons::pixmap(symbol, 24, Theme::accent(), icon->devicePixelRatioF()).toImage();
  };
  EXPECT_EQ(icon->pixmap().toImage(), drawn(ToolManifest::defaultIcon));

  ToolManifest m = t.manifest;
  m.name = "Stundenrechner für die ganze Woche mit Pausen, Überstunden und Urlaubstagen";
  m.icon = "square.grid.2x2";
  // The page was built from the old tool and is not told directly; it has to pick up the change
  // from the state.
  state->updateManifest(m, t);
  QCoreApplication::processEvents();
  EXPECT_EQ(icon->pixmap().toImage(), drawn("square.grid.2x2"));
  for (const int width : {900, 520}) {
    page.resize(width, 560);
    QCoreApplication::processEvents();
    // The label holds the shortened text, so it can be compared with the full name from the
    // manifest.
    const QString shown = name->text();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("…"))) << shown.toStdString();
    // chopped(1) takes off the "…"; what is left must be the beginning of the name.
    EXPECT_TRUE(m.name.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->contentsRect().width()) << width;
    // The row keeps its buttons in sight.
    EXPECT_LE(page.headerButton(3)->mapTo(&page, QPoint(page.headerButton(3)->width(), 0)).x(),
              width)
        << width;
  }
}

// A description longer than two lines shows two whole lines, the second ending in "…".
TEST_F(ToolPageTest, ALongDescriptionShowsTwoWholeLines) {
  const Tool t = makeTool("Lang", "<!doctype html><p>x</p>", {ToolPermission::shell});
  ToolManifest m = t.manifest;
  m.description =
      "Eine Beschreibung, die so lang ist, dass sie auf keinen Fall in zwei Zeilen "
      "des Kopfes passt und darum mit Auslassungspunkten enden muss, ganz sicher.";
  state->updateManifest(m, t);
  ToolPage page(*state, *state->tool("Lang"));
  page.resize(900, 560);
  page.show();
  QCoreApplication::processEvents();
  auto* description = page.findChild<QLabel*>("description");
  ASSERT_TRUE(description);
  // No line is cut at the label's top or bottom edge.
  QImage image(description->size(), QImage::Format_ARGB32);
  // Black is the reference colour: a pixel that still has it was not painted.
  image.fill(Qt::black);
  // Without the flag for the window background the label paints just its text, so any change in
  // the top or bottom row of pixels is ink of a letter cut off there.
  description->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  for (const int y : {0, image.height() - 1})
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(image.pixel(x, y), QColor(Qt::black).rgb()) << "ink at " << x << "," << y;
  auto* wrapped = dynamic_cast<WrappedLabel*>(description);
  ASSERT_TRUE(wrapped);
  // Breaks the text at the width the label really has, so the count matches what is on the screen.
  const QStringList lines = wrapped->lines(description->contentsRect().width());
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("…"))) << lines[1].toStdString();
  EXPECT_GE(description->height(), 2 * description->fontMetrics().lineSpacing());
}

TEST_F(ToolPageTest, Screenshots) {
  const Tool t =
      makeTool("Stundenrechner",
               "<!doctype html><html><body style='background:transparent'><h1 "
               "style='color:var(--tb-fg);font-family:var(--tb-font)'>Stundenrechner</h1>"
               "<button style='background:var(--tb-accent);color:#fff;border:0;"
               "padding:8px 14px;border-radius:8px'>Start</button></body></html>",
               {ToolPermission::notesRead, ToolPermission::shell});
  ToolManifest m = t.manifest;
  m.description = "Rechnet Arbeitszeit mit Pausen zusammen";
  state->updateManifest(m, t);
  const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(dir);
  const QList<std::pair<QString, LookPalette>> looks{
      {"dark", ScopedLook::dark()}, {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}};
  for (const auto& [name, look] : looks) {
    ScopedLook scoped(look);
    WindowBackground background;
    background.resize(900, 560);
    // Deleted together with its background at the end of each pass. Every look thus loads the page
    // again, and the theme values are those of the look just set.
    auto* page = new ToolPage(*state, *state->tool("Stundenrechner"), &background);
    page->resize(900, 560);
    background.show();
    // Waits for bridge and document before the scripts below ask for the heading and the theme.
    ASSERT_TRUE(waitForLoad(*page->webView()));
    EXPECT_EQ(js(page->webView()->view(), "document.querySelector('h1').textContent").toString(),
              "Stundenrechner");
    // The page's ink follows the look.
    EXPECT_EQ(js(page->webView()->view(), "tamblix.theme.fg").toString(), name == "dark" ? "#FFFFFF"
                                                                          : name == "light"
                                                                              ? "#000000"
                                                                              : "#372B1E");
    // A complete document need not be drawn yet, as the engine renders in a process of its own;
    // the pause gives the picture time to arrive before it is grabbed.
    QTest::qWait(300);
    const QImage image = background.grab().toImage();
    ASSERT_TRUE(image.save(dir + "/tool-page-" + name + ".png"));
    // The rule under the prompt bar is ink at 8 % over the background.
    const int ruleY = page->webView()->mapTo(&background, QPoint(0, 0)).y() - 1;
    // Takes the background three pixels above the rule, still in the prompt bar's area, and lays
    // the ink over it. The limit of 24 below allows for the background changing between the two
    // rows and for rounding.
    const QColor expected = Theme::composite(image.pixelColor(450, ruleY - 3), Theme::inkNS(0.08));
    const QColor seen = image.pixelColor(450, ruleY);
    EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                  std::abs(seen.blue() - expected.blue()),
              24)
        << name.toStdString();
  }
}
