/*
 * Tests the settings object on a real settings file in a temporary folder and a secret store in
 * memory. The fixture tests put values into these stores, build an object with make(), use its
 * setters and compare the getters, the stored keys and the change signals. A second make() builds
 * a new object on the same stores, which separates what would survive a restart from what holds
 * for one session. The later tests cover the raw names of the enumerations and the static helpers
 * for folders and colours.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <memory>

#include "app/settings/AppSettings.h"
#include "core/ai/AIPrompt.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

// Holds the stores that the settings objects work on. They outlive each object a test makes,
// because those are locals of the test body.
class AppSettingsTest : public ::testing::Test {
 protected:
  std::unique_ptr<AppSettings> make() {
    AppSettings::Environment env;
    env.home = home();
    // The lambda reads the flag when it is called, so a test sets mapleInstalled before make().
    // Other families count as not installed.
    env.fontInstalled = [this](const QString& family) {
      return mapleInstalled && family == "Maple Mono";
    };
    return std::make_unique<AppSettings>(defaults, secrets, env);
  }
  // A folder inside the temporary one, beside config, so that folder detection sees just what a
  // test puts there.
  QString home() const { return dir.path("home"); }
  // Lists the first argument of each recorded signal, the name of the property, in the order of
  // emission. Tests compare the list to check order and repetition as well as presence.
  QStringList changes(const QSignalSpy& spy) const {
    QStringList out;
    for (const auto& args : spy) out << args.at(0).toString();
    return out;
  }

  // Must be declared before defaults, whose initialiser asks it for a path. Members are built in
  // the order of their declaration.
  testing_support::TempVault dir;
  UserDefaults defaults{dir.path("config/defaults.json")};
  MemorySecretStore secrets;
  bool mapleInstalled = false;
};

}  // namespace

// Besides the defaults, this pins that building an object and calling its getters leaves no trace:
// neither store gains an entry, and the revision stays 0. A default written on reading would later
// look like a choice of the user.
TEST_F(AppSettingsTest, AnEmptyStoreGivesEveryDefaultAndWritesNothing) {
  const auto s = make();
  EXPECT_EQ(s->appearance(), Appearance::dark);
  EXPECT_EQ(s->gradientPreset(), GradientPreset::accent);
  EXPECT_EQ(s->accentHex(), "E8200D");
  EXPECT_EQ(s->fontFamily(), AppFont::lexend);
  EXPECT_EQ(s->editorFontSize(), 15);
  EXPECT_EQ(s->editorWeight(), EditorWeight::light);
  EXPECT_EQ(s->editorLetterSpacing(), 0);
  EXPECT_EQ(s->editorLineSpacing(), 1.35);
  EXPECT_EQ(s->markerSet(), MarkerSet::standard());
  EXPECT_EQ(s->editorKeyboard(), EditorKeyboardOptions::standard());
  EXPECT_TRUE(s->showFormatBar());
  EXPECT_EQ(s->notePageStyle(), NotePageStyle::column);
  EXPECT_EQ(s->captureHotkey(), CaptureHotkey::optionSpace);
  EXPECT_FALSE(s->resizableWindow());
  EXPECT_FALSE(s->minimalSidebar());
  EXPECT_EQ(s->externalFileMode(), ExternalFileMode::window);
  EXPECT_FALSE(s->externalFilesAsTabs());
  EXPECT_FALSE(s->vaultPathOverride());
  EXPECT_FALSE(s->mainPadDirOverride());
  EXPECT_EQ(s->storageSystem(), StorageSystem::folder);  // no default vault here
  EXPECT_FALSE(s->folderRootPath());
  EXPECT_FALSE(s->hasCompletedOnboarding());
  EXPECT_EQ(s->greetingName(), "");
  EXPECT_EQ(s->privatePageName(), "Privat");
  EXPECT_EQ(s->workPageName(), "Arbeit");
  EXPECT_EQ(s->aiPromptTemplate(), AIReformat::defaultPromptTemplate());
  EXPECT_EQ(s->terminalFontName(), "");
  EXPECT_EQ(s->terminalFontSize(), 13);
  EXPECT_EQ(s->terminalScheme(), TerminalScheme::theme);
  EXPECT_EQ(s->terminalBgHex(), "121212");
  EXPECT_EQ(s->terminalFgHex(), "EDEDED");
  EXPECT_EQ(s->terminalCursorHex(), "E8200D");
  EXPECT_EQ(s->geminiApiKey(), "");
  EXPECT_EQ(s->geminiKeyNotice(), "");
  EXPECT_FALSE(s->syncEnabled());
  EXPECT_EQ(s->syncPort(), 8787);
  EXPECT_FALSE(s->androidUpdateDir());
  EXPECT_FALSE(s->presetID());
  EXPECT_EQ(s->revision(), 0);
  EXPECT_TRUE(defaults.keys().isEmpty());
  EXPECT_TRUE(secrets.items().isEmpty());
}

TEST_F(AppSettingsTest, DefaultVaultAndInstalledMapleMonoChangeTheirDefaults) {
  // This file is what marks a folder as a vault. Its presence under the default location turns the
  // default storage from folder to vault without anything being stored.
  dir.write("home/root/vault/scripts/project-map.json", QString("{}"));
  mapleInstalled = true;
  const auto s = make();
  EXPECT_EQ(s->storageSystem(), StorageSystem::vault);
  EXPECT_EQ(s->terminalFontName(), "Maple Mono");

  defaults.setValue("terminalFontName", QString());  // a stored empty name stays empty
  EXPECT_EQ(make()->terminalFontName(), "");
}

// Each row stores one value and reads it through a new object. The type of the stored value
// counts, not just its text: the number 18 is taken as a font size, while the text "18" gives the
// default of 15. The same rule makes JSON stored as a string unusable where bytes are expected.
TEST_F(AppSettingsTest, TypedReadsTakeTheDefaultForMissingOrMistypedValues) {
  using Check = std::function<void(const AppSettings&)>;
  struct Case {
    const char* key;
    QVariant stored;
    Check check;
  };
  const Case cases[] = {
      // Enumerations: exact raw values only.
      {"appearance", QString("beige"),
       [](auto& s) { EXPECT_EQ(s.appearance(), Appearance::beige); }},
      {"appearance", QString("Beige"),
       [](auto& s) { EXPECT_EQ(s.appearance(), Appearance::dark); }},
      {"appearance", 2, [](auto& s) { EXPECT_EQ(s.appearance(), Appearance::dark); }},
      {"fontFamily", QString("openDyslexic"),
       [](auto& s) { EXPECT_EQ(s.fontFamily(), AppFont::openDyslexic); }},
      {"fontFamily", QString("OpenDyslexic"),
       [](auto& s) { EXPECT_EQ(s.fontFamily(), AppFont::lexend); }},
      {"externalFileMode", QString("inApp"),
       [](auto& s) { EXPECT_EQ(s.externalFileMode(), ExternalFileMode::inApp); }},
      {"externalFileMode", QString("InApp"),
       [](auto& s) { EXPECT_EQ(s.externalFileMode(), ExternalFileMode::window); }},
      {"storageSystem", QString("vault"),
       [](auto& s) { EXPECT_EQ(s.storageSystem(), StorageSystem::vault); }},
      {"storageSystem", QString("Vault"),  // decided by the (absent) default vault
       [](auto& s) { EXPECT_EQ(s.storageSystem(), StorageSystem::folder); }},
      {"terminalScheme", QString("custom"),
       [](auto& s) { EXPECT_EQ(s.terminalScheme(), TerminalScheme::custom); }},
      {"roveziDizazo", QString("notebook"),
       [](auto& s) { EXPECT_EQ(s.notePageStyle(), NotePageStyle::notebook); }},
      {"captureHotkey", QString("controlOptionN"),
       [](auto& s) { EXPECT_EQ(s.captureHotkey(), CaptureHotkey::controlOptionN); }},
      // Doubles: any number.
      {"editorFontSize", 18, [](auto& s) { EXPECT_EQ(s.editorFontSize(), 18.0); }},
      {"editorLineSpacing", 1.6, [](auto& s) { EXPECT_EQ(s.editorLineSpacing(), 1.6); }},
      {"editorFontSize", QString("18"), [](auto& s) { EXPECT_EQ(s.editorFontSize(), 15.0); }},
      {"terminalFontSize", true, [](auto& s) { EXPECT_EQ(s.terminalFontSize(), 13.0); }},
      // Booleans: only a Boolean.
      {"showFormatBar", false, [](auto& s) { EXPECT_FALSE(s.showFormatBar()); }},
      {"showFormatBar", 0, [](auto& s) { EXPECT_TRUE(s.showFormatBar()); }},
      {"hasCompletedOnboarding", QString("true"),
       [](auto& s) { EXPECT_FALSE(s.hasCompletedOnboarding()); }},
      // Strings: only text.
      {"accentHex", QString("00AAFF"), [](auto& s) { EXPECT_EQ(s.accentHex(), "00AAFF"); }},
      {"accentHex", 123, [](auto& s) { EXPECT_EQ(s.accentHex(), "E8200D"); }},
      {"vaultPathOverride", QString("/v"),
       [](auto& s) { EXPECT_EQ(s.vaultPathOverride(), QString("/v")); }},
      {"presetID", QString("fokus"), [](auto& s) { EXPECT_EQ(s.presetID(), QString("fokus")); }},
      // The port: an integer in the TCP range.
      {"syncPort", 9000, [](auto& s) { EXPECT_EQ(s.syncPort(), 9000); }},
      {"syncPort", QString("9000"), [](auto& s) { EXPECT_EQ(s.syncPort(), 8787); }},
      {"syncPort", 9000.0, [](auto& s) { EXPECT_EQ(s.syncPort(), 8787); }},
      {"syncPort", 70000, [](auto& s) { EXPECT_EQ(s.syncPort(), 8787); }},
      {"syncPort", -1, [](auto& s) { EXPECT_EQ(s.syncPort(), 8787); }},
      // JSON data, decoded tolerantly.
      {"markerSet", QByteArray(R"({"bullet":"•"})"),
       [](auto& s) {
         // A field named in the JSON replaces the standard one, and the fields it leaves out keep
         // their standard values. So the expected set differs from the standard in its bullet
         // alone.
         MarkerSet expected = MarkerSet::standard();
         expected.bullet = QString::fromUtf8("•");
         EXPECT_EQ(s.markerSet(), expected);
       }},
      {"markerSet", QByteArray("no json"),
       [](auto& s) { EXPECT_EQ(s.markerSet(), MarkerSet::standard()); }},
      {"markerSet", QString(R"({"bullet":"•"})"),
       [](auto& s) { EXPECT_EQ(s.markerSet(), MarkerSet::standard()); }},
      {"editorKeyboard", QByteArray(R"({"wrapWord":false})"),
       [](auto& s) {
         EXPECT_FALSE(s.editorKeyboard().wrapWord);
         // The stored JSON does not mention this field, so it must come out as true from the
         // standard options.
         EXPECT_TRUE(s.editorKeyboard().smartNewline);
       }},
      {"editorKeyboard", QByteArray(R"({"wrapWord":1})"),
       [](auto& s) { EXPECT_EQ(s.editorKeyboard(), EditorKeyboardOptions::standard()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
    // Keys occur in several rows, so the value is removed again after the check. Otherwise it
    // would also be present while later rows for other keys run.
    defaults.setValue(c.key, c.stored);
    // The temporary object lives until the end of this statement, long enough for the check to use
    // the reference.
    c.check(*make());
    defaults.remove(c.key);
  }
}

// A known preset name wins. Otherwise the older switch decides: a stored false gives none, and
// anything else gives accent. So "bogus" with false ends at none, the text "no" is not a Boolean
// and ends at accent, and "ocean" ignores the false beside it.
TEST_F(AppSettingsTest, GradientFallsBackToTheLegacySwitch) {
  struct Case {
    QVariant gradient;
    QVariant useGradient;
    GradientPreset expected;
  };
  const Case cases[] = {
      {QString("bogus"), false, GradientPreset::none},
      {QVariant(), false, GradientPreset::none},
      {QVariant(), true, GradientPreset::accent},
      {QVariant(), QString("no"), GradientPreset::accent},
      {QString("ocean"), false, GradientPreset::ocean},
  };
  for (const Case& c : cases) {
    // An invalid variant stands for a setting without a value. Both keys are set in each row, so
    // nothing carries over from the row before.
    defaults.setValue("gradientPreset", c.gradient);
    defaults.setValue("useGradient", c.useGradient);
    EXPECT_EQ(make()->gradientPreset(), c.expected) << c.gradient.toString().toStdString();
  }
  EXPECT_EQ(defaults.boolValue("useGradient"), false);  // read, never rewritten
}

// Without a cursor colour of its own, the terminal takes the stored accent, here 00FF00. Once
// terminalCursorHex is stored, it wins and the accent no longer matters.
TEST_F(AppSettingsTest, CursorColourFollowsTheStoredAccentOnly) {
  defaults.setValue("accentHex", QString("00FF00"));
  EXPECT_EQ(make()->terminalCursorHex(), "00FF00");
  defaults.setValue("terminalCursorHex", QString("112233"));
  EXPECT_EQ(make()->terminalCursorHex(), "112233");
}

TEST_F(AppSettingsTest, LookChangeClearsThePresetWritesTheGroupAndRaisesTheRevision) {
  defaults.setValue("presetID", QString("ruhig"));
  defaults.setValue("vaultPathOverride", QString("/old"));
  const auto s = make();
  // Done before the revision is read and the spy is attached, so its effects do not count below.
  // Clearing an optional path must remove its key, which is checked further down.
  s->setVaultPathOverride(std::nullopt);
  const int before = s->revision();
  QSignalSpy spy(s.get(), &AppSettings::changed);

  s->setAppearance(Appearance::light);
  EXPECT_EQ(s->revision(), before + 1);
  EXPECT_FALSE(s->presetID());
  // The order is part of the contract: first the property itself, then the cleared preset, then
  // the revision. A listener that waits for the revision finds the other two already announced.
  EXPECT_EQ(changes(spy), (QStringList{"appearance", "presetID", "revision"}));
  EXPECT_EQ(defaults.string("appearance"), QString("light"));
  // One look change writes the whole group, so settings that were never touched appear in the file
  // with their current values.
  EXPECT_EQ(defaults.string("fontFamily"), QString("lexend"));
  EXPECT_EQ(defaults.real("editorFontSize"), 15.0);
  EXPECT_EQ(defaults.boolValue("showFormatBar"), true);
  EXPECT_EQ(MarkerSet::fromJsonData(*defaults.data("markerSet")), MarkerSet::standard());
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData(*defaults.data("editorKeyboard")),
            EditorKeyboardOptions::standard());
  EXPECT_FALSE(defaults.contains("presetID"));
  EXPECT_FALSE(defaults.contains("vaultPathOverride"));  // removed, not an empty string
  EXPECT_FALSE(defaults.contains("greetingName"));       // not part of the group

  spy.clear();
  s->setAppearance(Appearance::light);  // equal: the action runs, no change is announced
  // Setting an equal value still counts as an action and raises the revision, here to before + 2.
  // The preset was already cleared, so it is not announced again.
  EXPECT_EQ(s->revision(), before + 2);
  EXPECT_EQ(changes(spy), QStringList{"revision"});

  spy.clear();
  // The setter announces a change when old and new value differ. NaN differs from itself, so
  // setting it twice gives two signals.
  s->setEditorFontSize(std::nan(""));
  s->setEditorFontSize(std::nan(""));  // a NaN never equals itself
  EXPECT_EQ(changes(spy).count("editorFontSize"), 2);
}

// JSON has no form for NaN or infinity. Such a value stays in the object, its key is left out of
// the store, and the ordinary values set before it must remain readable.
TEST_F(AppSettingsTest, ANumberJsonCannotHoldIsNotWrittenAndTheFileStaysReadable) {
  const auto s = make();
  s->setGreetingName("Mara");
  s->setEditorLineSpacing(1.6);
  s->setEditorFontSize(std::nan(""));
  s->setTerminalFontSize(INFINITY);
  EXPECT_TRUE(std::isnan(s->editorFontSize()));  // holds for the session
  EXPECT_FALSE(defaults.contains("editorFontSize"));
  EXPECT_FALSE(defaults.contains("terminalFontSize"));

  // A second store on the same path reads what is really on disk, so it shows that the file still
  // parses. Looking at the first store could merely show what it holds in memory.
  UserDefaults reread(defaults.filePath());
  EXPECT_EQ(reread.string("greetingName"), QString("Mara"));
  EXPECT_EQ(reread.real("editorLineSpacing"), 1.6);
  // With no key stored, a new object returns to the default of 15, so the NaN does not outlast its
  // session.
  EXPECT_EQ(make()->editorFontSize(), 15);
}

TEST_F(AppSettingsTest, PersistSettersKeepThePresetAndCallTheirCallbacksAfterStoring) {
  const auto s = make();
  // Sets a preset first, so there is one that the setters below could wrongly clear. The first in
  // the list has the id "dokument".
  s->apply(DesignPreset::all().at(0));
  std::vector<std::string> calls;
  // The check runs inside the callback and so proves the order: the new value is already in the
  // store when the callback is called.
  s->onHotkeyChanged = [&] {
    EXPECT_EQ(defaults.string("captureHotkey"), QString("optionCommandN"));
    calls.push_back("hotkey");
  };
  s->onStorageChanged = [&] { calls.push_back("storage"); };
  s->onSyncChanged = [&] { calls.push_back("sync"); };
  s->onTerminalFontChanged = [&] { calls.push_back("terminal"); };

  // Accent and format bar affect the look too, yet they are stored without clearing the preset,
  // unlike a change of appearance or font size. They also trigger none of the four callbacks.
  s->setAccentHex("00AAFF");
  s->setShowFormatBar(false);
  EXPECT_EQ(s->presetID(), QString("dokument"));
  EXPECT_EQ(defaults.string("accentHex"), QString("00AAFF"));
  EXPECT_EQ(defaults.string("presetID"), QString("dokument"));

  s->setCaptureHotkey(CaptureHotkey::optionCommandN);
  s->setStorageSystem(StorageSystem::vault);
  s->setFolderRootPath(QString("/lib"));
  s->setSyncEnabled(true);
  s->setSyncPort(9000);
  s->setTerminalFontSize(14);
  s->setTerminalScheme(TerminalScheme::custom);
  // Seven setters give six calls. Storage system and root folder each report storage, font size
  // and scheme each report the terminal, but the two sync setters together report just once.
  EXPECT_EQ(calls, (std::vector<std::string>{"hotkey", "storage", "storage", "sync", "terminal",
                                             "terminal"}));
  EXPECT_EQ(defaults.integer("syncPort"), 9000);
  EXPECT_EQ(defaults.boolValue("syncEnabled"), true);
  EXPECT_EQ(defaults.real("terminalFontSize"), 14.0);
  EXPECT_EQ(defaults.string("terminalScheme"), QString("custom"));
  EXPECT_EQ(defaults.string("folderRootPath"), QString("/lib"));
}

// These setters save their own key and leave the revision at 0. They do not write the look group,
// so three calls leave exactly three keys.
TEST_F(AppSettingsTest, OwnKeySettersWriteOnlyTheirKey) {
  const auto s = make();
  s->setGreetingName("Mara");
  s->setWorkPageName("Büro");
  s->setTerminalBgHex("000000");
  EXPECT_EQ(s->revision(), 0);
  QStringList keys = defaults.keys();
  // Sorted so that the comparison does not depend on the order in which the store lists its keys.
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"greetingName", "terminalBgHex", "workPageName"}));

  s->setAndroidUpdateDir(QString("/upd"));
  EXPECT_EQ(defaults.string("androidUpdateDir"), QString("/upd"));
  // An empty optional removes the key. Storing an empty text instead would read back as a chosen
  // folder.
  s->setAndroidUpdateDir(std::nullopt);
  EXPECT_FALSE(defaults.contains("androidUpdateDir"));
  EXPECT_EQ(make()->workPageName(), QString::fromUtf8("Büro"));
}

TEST_F(AppSettingsTest, PresetIsAppliedAsOneChangeAndClearedByAManualChange) {
  const auto s = make();
  // A custom accent set beforehand shows that applying a preset leaves it alone. It comes before
  // the revision is read, so it does not affect the count.
  s->setAccentHex("123456");
  const int before = s->revision();
  QSignalSpy spy(s.get(), &AppSettings::changed);
  const DesignPreset fokus = *DesignPreset::preset(QString("fokus"));
  s->apply(fokus);
  EXPECT_EQ(s->revision(), before + 1);
  // The preset changes font, size, weight, spacing and gradient, but a listener gets one revision
  // signal for all of them. Changing them one by one through setters would raise the revision
  // several times.
  EXPECT_EQ(changes(spy).count("revision"), 1);
  EXPECT_TRUE(changes(spy).contains("editorWeight"));
  EXPECT_EQ(s->presetID(), QString("fokus"));
  EXPECT_EQ(s->fontFamily(), AppFont::atkinson);
  EXPECT_EQ(s->editorFontSize(), 18);
  EXPECT_EQ(s->editorWeight(), EditorWeight::medium);
  EXPECT_EQ(s->editorLetterSpacing(), 0.4);
  EXPECT_EQ(s->editorLineSpacing(), 1.75);
  EXPECT_EQ(s->gradientPreset(), GradientPreset::none);
  EXPECT_EQ(s->accentHex(), "123456");
  EXPECT_EQ(defaults.string("presetID"), QString("fokus"));
  EXPECT_EQ(defaults.real("editorLineSpacing"), 1.75);

  s->apply(*DesignPreset::preset(QString("papier")));
  EXPECT_EQ(s->appearance(), Appearance::beige);

  // A single manual change of the size means that the look no longer matches the preset, so its id
  // goes from the object and from the store.
  s->setEditorFontSize(17);
  EXPECT_FALSE(s->presetID());
  EXPECT_FALSE(defaults.contains("presetID"));
}

TEST_F(AppSettingsTest, LetterStylingIsCustomOffTheLightDefault) {
  const auto s = make();
  EXPECT_FALSE(s->hasCustomLetterStyling());
  s->setEditorWeight(EditorWeight::regular);
  EXPECT_TRUE(s->hasCustomLetterStyling());
  // Puts the weight back to its default, so that the next check depends on the line spacing alone:
  // 1.4 against the default of 1.35.
  s->setEditorWeight(EditorWeight::light);
  s->setEditorLineSpacing(1.4);
  EXPECT_TRUE(s->hasCustomLetterStyling());
}

// For an installation that has finished onboarding, building the object stores the path of an
// earlier folder it finds. Which path is stored depends on the storage system: folder storage
// takes the one in Documents, vault storage the one under root.
TEST_F(AppSettingsTest, OnboardedInstallationsKeepTheirEarlierFolders) {
  dir.mkdir("home/Documents/Tamblo");
  dir.write("home/root/notizvododi/Arbeit.md", QString("x"));

  make();  // not onboarded: nothing is pinned
  EXPECT_TRUE(defaults.keys().isEmpty());

  defaults.setValue("hasCompletedOnboarding", true);
  defaults.setValue("storageSystem", QString("folder"));
  EXPECT_EQ(make()->folderRootPath(), home() + "/Documents/Tamblo");
  EXPECT_EQ(defaults.string("folderRootPath"), home() + "/Documents/Tamblo");
  // With folder storage the other earlier folder exists as well but must not be taken up.
  EXPECT_FALSE(defaults.contains("mainPadDirOverride"));

  defaults.setValue("storageSystem", QString("vault"));
  EXPECT_EQ(make()->mainPadDirOverride(), home() + "/root/notizvododi");
  EXPECT_EQ(defaults.string("mainPadDirOverride"), home() + "/root/notizvododi");
}

// ---- The Gemini key -------------------------------------------------------------

TEST_F(AppSettingsTest, KeyIsReadFromTheKeychainAndALeftoverCopyGoes) {
  // Both places hold a key here. The keychain's wins, and the copy in the settings file is deleted
  // merely by building the object, without a setter being called.
  secrets.write(AppSettings::geminiKeyItem, "aus-dem-bund");
  defaults.setValue("geminiApiKey", QString("alt"));
  EXPECT_EQ(make()->geminiApiKey(), "aus-dem-bund");
  EXPECT_FALSE(defaults.contains("geminiApiKey"));
}

// With an empty keychain the key from the settings file is moved: it must be in the keychain item,
// gone from the file, and usable in this session without a notice.
TEST_F(AppSettingsTest, KeyMovesOutOfTheSettingsFileOnlyOnceTheKeychainHoldsIt) {
  defaults.setValue("geminiApiKey", QString("k-123"));
  const auto s = make();
  EXPECT_EQ(s->geminiApiKey(), "k-123");
  EXPECT_EQ(secrets.items().value(AppSettings::geminiKeyItem), "k-123");
  EXPECT_FALSE(defaults.contains("geminiApiKey"));
  EXPECT_EQ(s->geminiKeyNotice(), "");
}

// The clear copy may go only after the keychain write has succeeded. When the write fails,
// deleting it would lose the key, so it stays in the file, remains usable and a notice is shown.
TEST_F(AppSettingsTest, KeyStaysInTheSettingsFileWhenTheKeychainRefuses) {
  defaults.setValue("geminiApiKey", QString("k-123"));
  secrets.setFailWrites(true);
  const auto s = make();
  EXPECT_EQ(s->geminiApiKey(), "k-123");
  EXPECT_EQ(defaults.string("geminiApiKey"), QString("k-123"));
  EXPECT_TRUE(s->geminiKeyNotice().contains("Schlüsselbund"));
  // The notice is text for the user, so the key itself must not appear in it.
  EXPECT_FALSE(s->geminiKeyNotice().contains("k-123"));
}

TEST_F(AppSettingsTest, WithoutAKeychainTheKeyHoldsForTheSessionOnly) {
  secrets.setAvailable(false);
  defaults.setValue("geminiApiKey", QString("k-123"));
  const auto s = make();
  EXPECT_EQ(s->geminiApiKey(), "k-123");
  EXPECT_EQ(defaults.string("geminiApiKey"), QString("k-123"));
  EXPECT_FALSE(s->geminiKeyNotice().isEmpty());

  QSignalSpy spy(s.get(), &AppSettings::changed);
  // A new key without a keychain is kept in memory alone. It makes the stored key outdated, so the
  // old copy is deleted here, whereas merely loading it above left it in place.
  s->setGeminiApiKey("neu");
  EXPECT_EQ(s->geminiApiKey(), "neu");
  EXPECT_TRUE(s->geminiKeyNotice().contains("nur bis zum Beenden"));
  // never written in clear, and the old clear copy is gone so "k-123" cannot come back
  EXPECT_FALSE(defaults.contains("geminiApiKey"));
  // A new object on the same stores finds no key at all, which shows that "neu" was written
  // nowhere.
  EXPECT_EQ(make()->geminiApiKey(), "");
  EXPECT_TRUE(changes(spy).contains("geminiApiKey"));
  // The key announces its own change but is no part of the look, so the revision does not move.
  EXPECT_EQ(s->revision(), 0);
}

TEST_F(AppSettingsTest, SettingTheKeyWritesTheKeychainItem) {
  const auto s = make();
  s->setGeminiApiKey("abc");
  EXPECT_EQ(secrets.items().value(AppSettings::geminiKeyItem), "abc");
  EXPECT_EQ(s->geminiKeyNotice(), "");
  EXPECT_EQ(make()->geminiApiKey(), "abc");

  // A refused write still leaves the new key usable in this object, together with a notice that it
  // was not stored.
  secrets.setFailWrites(true);
  s->setGeminiApiKey("def");
  EXPECT_EQ(s->geminiApiKey(), "def");
  EXPECT_FALSE(s->geminiKeyNotice().isEmpty());
  secrets.setFailWrites(false);
  // The value equals the current one, yet the write has to be tried again. If the setter skipped
  // equal values, the notice would stay and the key would never reach the keychain.
  s->setGeminiApiKey("def");
  EXPECT_EQ(s->geminiKeyNotice(), "");
  // Neither the successful nor the failed writes may leave the key in the settings file.
  EXPECT_TRUE(defaults.keys().isEmpty());
}

// ---- Enumerations, vault detection and hex colours ------------------------------

TEST(SettingEnums, RawValuesAreTheCaseNamesAndMatchExactly) {
  EXPECT_EQ(allCases<GradientPreset>().size(), 5);
  // Turns each case into its text and back. An unknown text gives an empty optional, which is
  // unequal to any case, so a missing name would fail here.
  for (auto v : allCases<GradientPreset>()) EXPECT_EQ(fromRaw<GradientPreset>(toRaw(v)), v);
  for (auto v : allCases<CaptureHotkey>()) EXPECT_EQ(fromRaw<CaptureHotkey>(toRaw(v)), v);
  EXPECT_EQ(toRaw(CaptureHotkey::optionCommandN), "optionCommandN");
  EXPECT_EQ(toRaw(ExternalFileMode::inApp), "inApp");
  EXPECT_EQ(toRaw(NotePageStyle::paper), "paper");
  // Matching is exact: a capital letter or, in the next line, a leading space is enough to reject
  // a name. That is why a mistyped stored value ends at the default.
  EXPECT_FALSE(fromRaw<StorageSystem>("Folder"));
  EXPECT_FALSE(fromRaw<TerminalScheme>(" theme"));
  EXPECT_EQ(allCases<Appearance>(),
            (QList<Appearance>{Appearance::light, Appearance::beige, Appearance::dark}));
}

TEST(SettingsStatics, VaultDetectionLooksOnlyAtTheGivenRoot) {
  testing_support::TempVault home;
  // Without a given root, the folder root/vault under the home is examined. With one, that folder
  // alone counts.
  EXPECT_FALSE(AppSettings::vaultDetected(std::nullopt, home.root()));
  home.write("root/vault/scripts/project-map.json", QString("{}"));
  EXPECT_TRUE(AppSettings::vaultDetected(std::nullopt, home.root()));
  // The default vault exists by now, but it must not stand in for a given root that has no map
  // file.
  EXPECT_FALSE(AppSettings::vaultDetected(home.path("other"), home.root()));
  home.write("other/scripts/project-map.json", QString("{}"));
  EXPECT_TRUE(AppSettings::vaultDetected(home.path("other"), home.root()));

  // The update folder is likewise recognised by a file inside it and gives an empty optional until
  // that file exists.
  EXPECT_FALSE(AppSettings::defaultAndroidUpdateDir(home.root()));
  home.write("Tamblix/Android-Update/update.json", QString("{}"));
  EXPECT_EQ(AppSettings::defaultAndroidUpdateDir(home.root()), home.path("Tamblix/Android-Update"));
}

TEST(SettingsStatics, HexTextBecomesAColourOrTheDefaultAccent) {
  // These fractions correspond to 232, 32 and 13 out of 255, the same colour as E8200D.
  const QColor accent = QColor::fromRgbF(0.91f, 0.125f, 0.051f);
  // Signs and spaces around the text are ignored, and what is left must be six characters of hex.
  // "0xFFFF" has six and reads as 65535, so red is 0 and green and blue are 255. Five or eight
  // digits, or letters beyond F, give the accent.
  const struct {
    const char* text;
    QColor expected;
  } cases[] = {
      {"#e8200d", QColor(232, 32, 13)},
      {"  00FF7f ", QColor(0, 255, 127)},
      {"(123456)", QColor(0x12, 0x34, 0x56)},
      {"0xFFFF", QColor(0, 0xFF, 0xFF)},  // a hex prefix is read as such
      {"E8200", accent},
      {"E8200D00", accent},
      {"", accent},
      {"#", accent},
      {"GHIJKL", accent},
  };
  for (const auto& c : cases) {
    const QColor got = AppSettings::colorFromHex(c.text);
    // rgb() compares the channels at 8 bits and leaves out transparency, so rounding between
    // fractions and whole numbers does no harm. The opacity needs the separate check below.
    EXPECT_EQ(got.rgb(), c.expected.rgb()) << c.text;
    EXPECT_EQ(got.alphaF(), 1.0f);
  }
}

TEST(SettingsStatics, ColoursBecomeSixUpperCaseDigits) {
  EXPECT_EQ(AppSettings::hexFromColor(QColor::fromRgbF(0.91f, 0.125f, 0.051f)), "E8200D");
  // Half of 255 is 127.5 and becomes 128, written as 80.
  EXPECT_EQ(AppSettings::hexFromColor(QColor::fromRgbF(1, 0.5f, 0)), "FF8000");
  EXPECT_EQ(AppSettings::hexFromColor(QColor::fromHsv(120, 255, 255)), "00FF00");
  // Wide-gamut components outside 0...1 are clamped instead of overflowing two digits.
  EXPECT_EQ(AppSettings::hexFromColor(QColor::fromRgbF(1.4f, -0.2f, 0.5f)), "FF0080");
  // The three channels follow different courses, so swapped channels would be noticed. For v = 10
  // the text is 0AF503: 10, 245 and 3. The fixed width of two keeps the leading zeros, without
  // which the text would be too short to read as a colour.
  for (int v = 0; v < 256; ++v) {
    const QString hex = QStringLiteral("%1%2%3")
                            .arg(v, 2, 16, QLatin1Char('0'))
                            .arg(255 - v, 2, 16, QLatin1Char('0'))
                            .arg(v / 3, 2, 16, QLatin1Char('0'))
                            .toUpper();
    EXPECT_EQ(AppSettings::hexFromColor(AppSettings::colorFromHex(hex)), hex);
  }
}

TEST_F(AppSettingsTest, AnOldSettingsFileKeepsItsStoredKeyForThePageStyle) {
  // The page style is stored under its old key; renaming the code must not move it.
  dir.write("config/old.json", QString(R"({"roveziDizazo": {"t": "string", "v": "paper"}})"));
  // Opened after the file is written, so that the store finds the old content. A stored value is
  // an object with its type under t and the value itself under v.
  UserDefaults old{dir.path("config/old.json")};
  AppSettings::Environment env;
  env.home = home();
  AppSettings s(old, secrets, env);
  EXPECT_EQ(s.notePageStyle(), NotePageStyle::paper);

  s.setNotePageStyle(NotePageStyle::notebook);
  // Reads the raw file while the store is still alive, so the setter itself must have brought the
  // change to disk. Looking for the key in the bytes shows the name actually used, which a getter
  // could not tell.
  const QByteArray written = dir.read("config/old.json");
  EXPECT_TRUE(written.contains("\"roveziDizazo\"")) << written.constData();
  EXPECT_TRUE(written.contains("\"notebook\"")) << written.constData();
}
