/*
 * Operates the settings pages for behaviour, start, AI, terminal and sync through their named
 * widgets and checks both directions: input must reach the settings, secrets or services, and a
 * change there must show in the widgets. Some signals are emitted by hand because Qt sends them
 * only for real user input. The wording, parsing and sorting helpers behind the pages are also
 * called directly with their edge values.
 */
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/state/DashboardStore.h"
#include "app/state/TerminalSessions.h"
#include "core/ai/AIPrompt.h"
#include "tests/app/settingswindow/SettingsWindowFixture.h"

namespace {

class OtherTabsTest : public SettingsWindowFixture {};

TEST_F(OtherTabsTest, BehaviourBindsItsSwitchesAndFollowsTheFileMode) {
  openView(SettingsTab::behavior);
  // Not installed here: the default-app button cannot be used.
  EXPECT_EQ(child<QLabel>("defaultAppStatus")->text(),
            "Standard-App nur aus der installierten App (tamblix.desktop) setzbar");
  EXPECT_FALSE(child("makeDefaultApp")->isEnabled());

  QTest::mouseClick(child("externalFilesAsTabs"), Qt::LeftButton);
  EXPECT_TRUE(settings->externalFilesAsTabs());
  QTest::mouseClick(child<SegmentedControl>("externalFileMode")->button(1), Qt::LeftButton);
  EXPECT_EQ(settings->externalFileMode(), ExternalFileMode::inApp);
  // In-app mode hides the tabs switch without clearing it, so it comes back still checked.
  EXPECT_FALSE(child<QWidget>("externalFilesAsTabs")->isVisible());
  EXPECT_TRUE(child<QLabel>("filesFooter")->text().contains("erscheinen im Hauptfenster"));
  QTest::mouseClick(child<SegmentedControl>("externalFileMode")->button(0), Qt::LeftButton);
  EXPECT_TRUE(child<QWidget>("externalFilesAsTabs")->isVisible());
  EXPECT_TRUE(child<QAbstractButton>("externalFilesAsTabs")->isChecked());

  // One keyboard switch changes one field.
  QTest::mouseClick(child("keyboard_2"), Qt::LeftButton);
  // Comparing the whole set of options shows that the switch at index 2 turned off line moving and
  // touched nothing else.
  EditorKeyboardOptions expected = EditorKeyboardOptions::standard();
  expected.moveLines = false;
  EXPECT_EQ(settings->editorKeyboard(), expected);

  // The three capture chords are told apart, and the picker writes the setting.
  auto* hotkey = child<QComboBox>("captureHotkey");
  ASSERT_EQ(hotkey->count(), 3);
  // A set drops duplicates, so three entries mean three different texts.
  EXPECT_EQ(QSet<QString>({hotkey->itemText(0), hotkey->itemText(1), hotkey->itemText(2)}).size(),
            3);
  // QComboBox sends activated only for user input, so it is sent here directly. The current index
  // does not change, which means the page has to use the index the signal carries.
  hotkey->activated(1);
  EXPECT_EQ(settings->captureHotkey(), CaptureHotkey::controlOptionN);
  // No X display in the tests: the grab fails and says so under the picker.
  EXPECT_TRUE(child<QWidget>("hotkeyProblem")->isVisible());

  // Labels name the keys in the desktop's own words.
  for (const QString& label : SettingsPages::keyboardSwitchLabels())
    EXPECT_FALSE(label.contains(QChar(0x2318))) << label.toStdString();
}

TEST_F(OtherTabsTest, StartPageNamesAndTiles) {
  openView(SettingsTab::start);
  auto* greeting = child<QLineEdit>("greetingName");
  QTest::keyClicks(greeting, " Anna ");
  // Blanks are stored as typed, so the field does not change under the user's hands. For page
  // names, trimming happens when the name is read.
  EXPECT_EQ(settings->greetingName(), " Anna ");
  greeting->clear();
  // clear() sends textChanged but not textEdited, so the edit is announced by hand.
  emit greeting->textEdited("");
  EXPECT_EQ(settings->greetingName(), "");
  child<QLineEdit>("workPageName")->clear();
  QTest::keyClicks(child<QLineEdit>("workPageName"), "  ");
  EXPECT_EQ(settings->workPageName(), "  ");
  // Leading blanks are skipped and only the first word is suggested; with no name at all a neutral
  // word takes its place.
  EXPECT_EQ(SettingsParts::greetingPlaceholder("  Anna Beispiel"), "Anna");
  EXPECT_EQ(SettingsParts::greetingPlaceholder(""), "Vorname");

  auto* store = services->service<DashboardStore>();
  ASSERT_TRUE(store);
  QTest::mouseClick(child("editDashboard"), Qt::LeftButton);
  EXPECT_TRUE(store->editing());
  // Editing the tiles also makes the start page the stored selection, as that is where they are
  // edited.
  EXPECT_EQ(defaults->string("lastSelection"), "start");
}

TEST_F(OtherTabsTest, StartPageWithoutTheDashboardStoreDisablesTheTiles) {
  // The pages must open without these services and disable what depends on them rather than fail.
  startServices();  // no plug-ins: no dashboard store, no terminals, no sync
  openView(SettingsTab::start);
  EXPECT_FALSE(child("editDashboard")->isEnabled());
  EXPECT_FALSE(child("resetDashboard")->isEnabled());
  view->setTab(SettingsTab::terminal);
  EXPECT_FALSE(child("terminalPinned")->isEnabled());
  EXPECT_FALSE(child<QAbstractButton>("terminalPinned")->isChecked());
  view->setTab(SettingsTab::sync);
  EXPECT_EQ(child<QLabel>("syncStatus")->text(), "Aus");
  EXPECT_FALSE(child<QWidget>("syncAddress")->isVisible());
  EXPECT_FALSE(child("restartSync")->isEnabled());
  EXPECT_FALSE(child("startPairing")->isEnabled());
  EXPECT_EQ(child<QLabel>("pairingHint")->text(), "Noch kein Gerät gekoppelt.");
  EXPECT_FALSE(child<QWidget>("androidUpdateStatus")->isVisible());
}

TEST_F(OtherTabsTest, PromptResetAndAMaskedKeyCommittedOnEnter) {
  openView(SettingsTab::ai);
  auto* reset = child("resetPrompt");
  EXPECT_EQ(settings->aiPromptTemplate(), AIReformat::defaultPromptTemplate());
  EXPECT_FALSE(reset->isEnabled());
  auto* prompt = child<QPlainTextEdit>("aiPrompt");
  // With the cursor at the end, the typed blank is appended, which makes the expected text the
  // default plus one space.
  prompt->moveCursor(QTextCursor::End);
  QTest::keyClick(prompt, Qt::Key_Space);
  EXPECT_EQ(settings->aiPromptTemplate(), AIReformat::defaultPromptTemplate() + " ");
  EXPECT_TRUE(reset->isEnabled());
  QTest::mouseClick(reset, Qt::LeftButton);
  EXPECT_EQ(settings->aiPromptTemplate(), AIReformat::defaultPromptTemplate());
  // The reset button is enabled only while the prompt differs from the default.
  EXPECT_FALSE(reset->isEnabled());

  auto* key = child<QLineEdit>("geminiKey");
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);
  // Taken as a baseline, since writes may have happened before this point.
  const int writes = secrets.writeCount();
  key->setFocus();
  QTest::keyClicks(key, "abc");
  EXPECT_EQ(secrets.writeCount(), writes);  // nothing per keystroke
  QTest::keyClick(key, Qt::Key_Return);
  EXPECT_EQ(settings->geminiApiKey(), "abc");
  EXPECT_EQ(secrets.items().value(AppSettings::geminiKeyItem), "abc");
  // Copying a masked field gives nothing.
  QGuiApplication::clipboard()->setText("vorher");
  // The clipboard already holds a known word, so finding it unchanged proves that the copy put
  // nothing there.
  key->selectAll();
  key->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "vorher");

  // Without a keychain the key holds for the session and the notice says so.
  secrets.setAvailable(false);
  // The text is still selected from the copy, and typing would replace it. Dropping the selection
  // and moving to the end turns the key into abcd instead of d.
  key->deselect();
  key->end(false);
  QTest::keyClicks(key, "d");
  // Closing the view commits the pending text just as Return does.
  view->close();
  EXPECT_EQ(settings->geminiApiKey(), "abcd");
  EXPECT_EQ(child<QLabel>("geminiKeyNotice")->text(),
            "Kein Schlüsselbund erreichbar — der Gemini-Key gilt nur bis zum Beenden.");
}

TEST_F(OtherTabsTest, TerminalLookAndPin) {
  openView(SettingsTab::terminal);
  auto* font = child<QComboBox>("terminalFont");
  EXPECT_EQ(font->itemText(0), "Monospace (System)");
  // The first entry stands for the system font and is stored as an empty name, not as its label.
  font->activated(0);
  EXPECT_EQ(settings->terminalFontName(), "");
  const QStringList families = SettingsPages::monospacedFamilies();
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));

  auto* size = child<QSlider>("terminalSize");
  size->setValue(size->maximum());
  EXPECT_EQ(settings->terminalFontSize(), 18);
  // Sizes are cut to whole points, not rounded: 18.7 is shown as 18.
  EXPECT_EQ(SettingsPages::terminalSizeLabel(18.7), "Größe: 18 pt");

  EXPECT_FALSE(child<QWidget>("terminalBg")->isVisible());
  // The colour fields belong to the scheme at index 2 and show only there.
  child<QComboBox>("terminalScheme")->activated(2);
  EXPECT_TRUE(child<QWidget>("terminalBg")->isVisible());
  emit child<ColorWell>("terminalBg")->colorChosen(QColor(1, 2, 255));
  // Stored as six capital hex digits without a number sign, with leading zeros: 1, 2, 255 becomes
  // 0102FF.
  EXPECT_EQ(settings->terminalBgHex(), "0102FF");
  child<QComboBox>("terminalScheme")->activated(1);
  EXPECT_FALSE(child<QWidget>("terminalBg")->isVisible());
  // Switching to another scheme hides the chosen colour but keeps it for the way back.
  EXPECT_EQ(settings->terminalBgHex(), "0102FF");
  child<QComboBox>("terminalScheme")->activated(2);
  QTest::mouseClick(child("resetTerminalColors"), Qt::LeftButton);
  EXPECT_EQ(settings->terminalBgHex(), "121212");
  EXPECT_EQ(settings->terminalFgHex(), "EDEDED");
  // The reset cursor colour is taken from the current accent, whereas background and foreground
  // have fixed defaults.
  EXPECT_EQ(settings->terminalCursorHex(), settings->accentHex());

  // On the start page with no pin there is nothing to pin.
  auto* pin = child<QAbstractButton>("terminalPinned");
  EXPECT_FALSE(pin->isEnabled());
  auto* sessions = services->service<TerminalSessions>();
  ASSERT_TRUE(sessions);
  // Set on the sessions rather than through the switch, so the page has to follow a change made
  // elsewhere. An existing pin can be released even from the start page.
  sessions->setPinnedKey(QStringLiteral("alpha"));
  EXPECT_TRUE(pin->isChecked());
  EXPECT_TRUE(pin->isEnabled());
  QTest::mouseClick(pin, Qt::LeftButton);
  EXPECT_EQ(sessions->pinnedKey(), std::nullopt);
  // With the pin gone there is again nothing to act on.
  EXPECT_FALSE(pin->isEnabled());
}

// These helpers need no open page, so edge values are passed in without running a sync.
TEST_F(OtherTabsTest, SyncWordsAndRules) {
  using Status = SyncCoordinator::Status;
  struct Case {
    Status status;
    bool enabled;
    QString text;
  };
  // Off alone is ambiguous: with sync enabled it reads as about to start, with sync disabled as
  // off. A failure shows its own message.
  for (const Case& c :
       {Case{Status::listening(8787), true, "Aktiv – erreichbar"},
        Case{Status::failed("Port belegt"), true, "Port belegt"},
        Case{Status::starting(), true, "Startet …"}, Case{Status::off(), true, "Wird gestartet …"},
        Case{Status::off(), false, "Aus"}})
    EXPECT_EQ(SettingsPages::syncStatusText(c.status, c.enabled), c.text);

  // The range is that of a 16-bit port: 65535 passes and 65536 does not. Zero is valid, while
  // signs, grouping dots and empty text are refused.
  for (const auto& [text, port] :
       QList<std::pair<QString, std::optional<quint16>>>{{"8787", 8787},
                                                         {"0", 0},
                                                         {"65535", 65535},
                                                         {"65536", std::nullopt},
                                                         {"-1", std::nullopt},
                                                         {"8.787", std::nullopt},
                                                         {"abc", std::nullopt},
                                                         {"", std::nullopt}})
    EXPECT_EQ(SettingsPages::parsePort(text), port) << text.toStdString();

  const QDateTime now = QDateTime::fromSecsSinceEpoch(1000000);
  EXPECT_EQ(SettingsPages::pairingRemainingText(std::nullopt, now), "");
  // Milliseconds are rounded to the nearest second: 41500 gives 42 and 400 gives 0. A moment
  // already past is held at 0 instead of going negative.
  EXPECT_EQ(SettingsPages::pairingRemainingText(now.addMSecs(41500), now), "noch 42 s");
  EXPECT_EQ(SettingsPages::pairingRemainingText(now.addMSecs(400), now), "noch 0 s");
  EXPECT_EQ(SettingsPages::pairingRemainingText(now.addSecs(-5), now), "noch 0 s");

  QMap<QString, SyncPeer> peers;
  for (const QString name : {"iPhone", "Pixel", "galaxy"}) {
    SyncPeer p;
    p.deviceId = name + "-id";
    p.deviceName = name;
    peers.insert(p.deviceId, p);
  }
  QStringList order;
  for (const SyncPeer& p : SettingsPages::peersInOrder(peers)) order << p.deviceName;
  // Sorting is case-sensitive, so the capital P comes before g and i; ignoring case would put
  // Pixel last.
  EXPECT_EQ(order, (QStringList{"Pixel", "galaxy", "iPhone"}));
}

// The page and the coordinator share the fixture's clock, so a pairing code can expire without a
// minute of real waiting.
TEST_F(OtherTabsTest, SyncTabPairingExpiresOnTheCoordinatorsClock) {
  QDateTime now = QDateTime::fromSecsSinceEpoch(2000000);
  clock.set(now);
  openView(SettingsTab::sync);
  auto* sync = services->service<SyncCoordinator>();
  ASSERT_TRUE(sync);
  // Set before sync is switched on, so that enabling it already finds this port.
  settings->setSyncPort(0);  // any free port: tests run side by side
  settings->setSyncEnabled(true);
  ASSERT_TRUE(child("startPairing")->isEnabled());
  QTest::mouseClick(child("startPairing"), Qt::LeftButton);
  ASSERT_TRUE(sync->pairingCode());
  EXPECT_EQ(child<QLabel>("pairingCode")->text(), *sync->pairingCode());
  EXPECT_TRUE(child<QWidget>("pairingCode")->isVisible());
  EXPECT_EQ(child<QLabel>("pairingRemaining")->text(), "noch 60 s");
  // One second past the 60 the code is valid for. The wait below gives the page real time to
  // notice the jump.
  clock.set(now.addSecs(61));
  EXPECT_TRUE(waitUntil([&] { return child<QWidget>("startPairing")->isVisible(); }, 5000));
  // An expired code does not block a new one, and cancelling removes that at once, with no clock
  // change.
  QTest::mouseClick(child("startPairing"), Qt::LeftButton);
  QTest::mouseClick(child("cancelPairing"), Qt::LeftButton);
  EXPECT_EQ(sync->pairingCode(), std::nullopt);
  EXPECT_TRUE(child<QWidget>("startPairing")->isVisible());

  // Port: a committed entry in range is stored; anything else shows the setting again.
  auto* port = child<QLineEdit>("syncPort");
  port->setText("9000");
  // Setting the text in code does not send editingFinished, so the commit is announced by hand.
  emit port->editingFinished();
  EXPECT_EQ(settings->syncPort(), 9000);
  // Above 65535, so it is not stored and the field returns to 9000.
  port->setText("70000");
  emit port->editingFinished();
  EXPECT_EQ(settings->syncPort(), 9000);
  EXPECT_EQ(port->text(), "9000");
  // Sync is switched off so that it does not stay enabled past the checks.
  settings->setSyncEnabled(false);
}

}  // namespace
