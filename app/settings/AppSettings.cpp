/*
 * Keeps the application's settings in memory and in step with the preference store. The
 * constructor reads the stored values with a fallback for each missing one; after that a setter
 * changes its field, emits changed() and saves. Look, storage and window settings are saved
 * together by persistAndApply(), which also refreshes the theme and raises the revision, while
 * names, terminal, sync and prompt settings write just their own key. The Gemini key lives in the
 * secret store, with an older clear-text copy as a fallback. Fields must be loaded before anything
 * saves, because the common save writes a whole block of them.
 */
#include "app/settings/AppSettings.h"

#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <cmath>

#include "app/settings/SettingKeys.h"
#include "core/ai/AIPrompt.h"
#include "core/text/Files.h"
#include "core/text/Text.h"
#include "core/vault/StorageDefaults.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcSettings, "tamblix.settings")

namespace {

// Also the terminal cursor's colour when neither a cursor nor an accent colour is stored.
const QString kDefaultAccent = QStringLiteral("E8200D");
// Where a phone-sync user keeps the update package of the phone app.
const QString kAndroidUpdateFolder = QStringLiteral("Tamblix/Android-Update");
const QString kAndroidUpdateManifest = QStringLiteral("update.json");

// Nothing comes back both for a missing key and for a text fromRaw() does not know. The
// constructor uses it directly where the fallback has to be worked out and is not a constant.
template <class E>
std::optional<E> storedEnum(const UserDefaults& d, const QString& key) {
  if (const auto s = d.string(key)) return fromRaw<E>(*s);
  return std::nullopt;
}

// An unknown name in the settings file is treated like a missing one, so a damaged or foreign
// value cannot stop the launch.
template <class E>
E readEnum(const UserDefaults& d, const QString& key, E fallback) {
  return storedEnum<E>(d, key).value_or(fallback);
}

// Stored JSON data decoded into a record; its standard value when missing or undecodable.
template <class T>
T readJson(const UserDefaults& d, const QString& key) {
  if (const auto data = d.data(key)) {
    if (auto v = T::fromJsonData(*data)) return *v;
  }
  return T::standard();
}

// The readers take the store as const and do not write the fallback back: a missing key stays
// missing until something saves it.
QString readString(const UserDefaults& d, const QString& key, const QString& fallback) {
  return d.string(key).value_or(fallback);
}

double readDouble(const UserDefaults& d, const QString& key, double fallback) {
  return d.real(key).value_or(fallback);
}

bool readBool(const UserDefaults& d, const QString& key, bool fallback) {
  return d.boolValue(key).value_or(fallback);
}

// JSON has no NaN or infinity: such a number would leave the whole settings file unreadable,
// so its key is removed instead and the next launch takes the default.
void writeDouble(UserDefaults& d, const QString& key, double v) {
  if (std::isfinite(v)) {
    d.setValue(key, v);
  } else {
    d.remove(key);
  }
}

// No value is stored as an absent key and not as empty text, so that the constructor reads it back
// as an empty optional.
void writeOptional(UserDefaults& d, const QString& key, const std::optional<QString>& v) {
  if (v) {
    d.setValue(key, *v);
  } else {
    d.remove(key);
  }
}

}  // namespace

// The name under which the secret store keeps the key. With another name, keys that are already
// saved would no longer be found.
const QString AppSettings::geminiKeyItem = QStringLiteral("gemini-api-key");

// Assigns the fields directly and not through the setters, so loading them neither saves nor
// signals. The order counts in places: the home folder and the vault override must be known before
// the vault is looked for, and the folder pinning near the end needs all the saved fields in
// place.
AppSettings::AppSettings(UserDefaults& defaults, SecretStore& secrets, Environment environment,
                         QObject* parent)
    : QObject(parent), m_defaults(defaults), m_secrets(secrets), m_env(std::move(environment)) {
  // Whatever the caller leaves empty is replaced by the real system, so a caller can pass its own
  // home folder, file test or font test.
  if (m_env.home.isEmpty()) m_env.home = QDir::homePath();
  if (!m_env.fileExists) m_env.fileExists = [](const QString& path) { return Files::exists(path); };
  if (!m_env.fontInstalled) m_env.fontInstalled = [](const QString& family) { return QFontDatabase::families().contains(family); };

  const UserDefaults& d = m_defaults;
  m_presetID = d.string(SettingKeys::presetID);
  m_appearance = readEnum(d, SettingKeys::appearance, Appearance::dark);
  if (const auto g = storedEnum<GradientPreset>(d, SettingKeys::gradientPreset)) {
    m_gradientPreset = *g;
  } else {
    // Earlier versions had only a gradient switch.
    const auto legacy = d.boolValue(SettingKeys::useGradient);
    // A stored false gives none; a stored true or no stored switch gives accent. The old switch is
    // consulted only when no usable preset is stored.
    m_gradientPreset = legacy && !*legacy ? GradientPreset::none : GradientPreset::accent;
  }
  m_accentHex = readString(d, SettingKeys::accentHex, kDefaultAccent);
  m_editorFontSize = readDouble(d, SettingKeys::editorFontSize, 15);
  m_editorWeight = readEnum(d, SettingKeys::editorWeight, EditorWeight::light);
  m_editorLetterSpacing = readDouble(d, SettingKeys::editorLetterSpacing, 0);
  m_editorLineSpacing = readDouble(d, SettingKeys::editorLineSpacing, 1.35);
  m_fontFamily = readEnum(d, SettingKeys::fontFamily, AppFont::lexend);
  m_markerSet = readJson<MarkerSet>(d, SettingKeys::markerSet);
  m_editorKeyboard = readJson<EditorKeyboardOptions>(d, SettingKeys::editorKeyboard);
  m_showFormatBar = readBool(d, SettingKeys::showFormatBar, true);
  m_notePageStyle = readEnum(d, SettingKeys::notePageStyle, NotePageStyle::column);
  m_captureHotkey = readEnum(d, SettingKeys::captureHotkey, CaptureHotkey::optionSpace);
  m_resizableWindow = readBool(d, SettingKeys::resizableWindow, false);
  m_minimalSidebar = readBool(d, SettingKeys::minimalSidebar, false);
  m_externalFileMode = readEnum(d, SettingKeys::externalFileMode, ExternalFileMode::window);
  m_externalFilesAsTabs = readBool(d, SettingKeys::externalFilesAsTabs, false);
  m_vaultPathOverride = d.string(SettingKeys::vaultPathOverride);
  m_mainPadDirOverride = d.string(SettingKeys::mainPadDirOverride);
  // A stored choice wins, even when a vault exists. Only without one is the disk searched, which
  // needs m_vaultPathOverride from the lines above.
  if (const auto s = storedEnum<StorageSystem>(d, SettingKeys::storageSystem)) {
    m_storageSystem = *s;
  } else {
    m_storageSystem = vaultDetected(m_vaultPathOverride, m_env.home) ? StorageSystem::vault
                                                                     : StorageSystem::folder;
  }
  m_folderRootPath = d.string(SettingKeys::folderRootPath);
  m_hasCompletedOnboarding = readBool(d, SettingKeys::hasCompletedOnboarding, false);
  m_greetingName = readString(d, SettingKeys::greetingName, QString());
  m_privatePageName = readString(d, SettingKeys::privatePageName, QStringLiteral("Privat"));
  m_workPageName = readString(d, SettingKeys::workPageName, QStringLiteral("Arbeit"));
  m_aiPromptTemplate = readString(d, SettingKeys::aiPromptTemplate, AIReformat::defaultPromptTemplate());
  // A stored name is taken as it is, installed or not. The font list is queried only when the key
  // is missing; QFontDatabase needs the GUI application object by then.
  if (const auto name = d.string(SettingKeys::terminalFontName)) {
    m_terminalFontName = *name;
  } else {
    const QString maple = QStringLiteral("Maple Mono");
    m_terminalFontName = m_env.fontInstalled(maple) ? maple : QString();
  }
  m_terminalFontSize = readDouble(d, SettingKeys::terminalFontSize, 13);
  m_terminalScheme = readEnum(d, SettingKeys::terminalScheme, TerminalScheme::theme);
  m_terminalBgHex = readString(d, SettingKeys::terminalBgHex, QStringLiteral("121212"));
  m_terminalFgHex = readString(d, SettingKeys::terminalFgHex, QStringLiteral("EDEDED"));
  // Until a cursor colour of its own is stored, the cursor takes the accent colour at launch.
  // Changing the accent later leaves this field as it is for the rest of the run.
  m_terminalCursorHex =
      d.string(SettingKeys::terminalCursorHex).value_or(d.string(SettingKeys::accentHex).value_or(kDefaultAccent));
  m_syncEnabled = readBool(d, SettingKeys::syncEnabled, false);
  const auto port = d.integer(SettingKeys::syncPort);
  // A port outside the TCP range is treated like a missing one.
  m_syncPort = port && *port >= 0 && *port <= 65535 ? static_cast<quint16>(*port) : defaultSyncPort;
  m_androidUpdateDir = d.string(SettingKeys::androidUpdateDir);
  // Nothing can be connected to changed() yet, so a notice raised in here is found only in its
  // field.
  loadGeminiKey();

  // Must stay behind the loading: the setters called in there run persistAndApply(), which would
  // overwrite stored settings with fields not yet read.
  if (m_hasCompletedOnboarding) pinStorageFolders();
  // Needed even after the pinning, which applies the look only when it has a folder to set.
  applyToTheme();
}

namespace {
// One function for the whole process, not one per instance. While it is null, settings load and
// save without touching a theme.
AppSettings::LookApplier g_lookApplier = nullptr;
}

// Registering does not call the function. Settings that were created earlier reach it with their
// next common save.
void AppSettings::setLookApplier(LookApplier applier) { g_lookApplier = applier; }

void AppSettings::applyToTheme() {
  if (g_lookApplier) g_lookApplier(*this);
}

// Created on the first call and never deleted, so it stays usable while other static objects are
// destroyed. The screenshot mode's prepareIfNeeded() has to come first, because this call opens
// the standard preference store.
AppSettings& AppSettings::shared() {
  static AppSettings* instance = new AppSettings(UserDefaults::standard(), SecretStore::standard());
  return *instance;
}

template <class T>
void AppSettings::store(T& field, const T& value, const char* name) {
  // Doubles compare numerically, so a NaN always counts as a change.
  const bool differs = !(field == value);
  // Assigned before the signal, so that a slot reading the setting gets the new value. The setters
  // save after this, so the preference store can still hold the old value at that moment.
  field = value;
  if (differs) emit changed(QString::fromLatin1(name));
}

// A look value set by hand no longer matches a named preset, so the preset's id is cleared. That
// happens even if the value equals the old one. While apply() runs, this returns early and leaves
// both the id and the saving to it.
void AppSettings::afterLook() {
  if (m_applyingPreset) return;
  store(m_presetID, std::optional<QString>(), "presetID");
  persistAndApply();
}

// The callback comes last, so it finds the new value saved and the theme updated. It also runs
// when the value did not change.
void AppSettings::afterPersist(const std::function<void()>& callback) {
  persistAndApply();
  if (callback) callback();
}

// For settings outside the common block: writes one key and leaves the theme and the revision
// alone.
void AppSettings::writeOwnKey(const QString& key, const QVariant& value,
                              const std::function<void()>& callback) {
  m_defaults.setValue(key, value);
  if (callback) callback();
}

// Writes the whole block, whichever field changed. A setting whose setter ends in afterLook() or
// afterPersist() is saved only through its line here, so a new one needs a line as well as a read
// in the constructor.
void AppSettings::persistAndApply() {
  UserDefaults& d = m_defaults;
  d.setValue(SettingKeys::appearance, toRaw(m_appearance));
  d.setValue(SettingKeys::gradientPreset, toRaw(m_gradientPreset));
  d.setValue(SettingKeys::accentHex, m_accentHex);
  writeDouble(d, SettingKeys::editorFontSize, m_editorFontSize);
  d.setValue(SettingKeys::editorWeight, toRaw(m_editorWeight));
  writeDouble(d, SettingKeys::editorLetterSpacing, m_editorLetterSpacing);
  writeDouble(d, SettingKeys::editorLineSpacing, m_editorLineSpacing);
  d.setValue(SettingKeys::fontFamily, toRaw(m_fontFamily));
  d.setValue(SettingKeys::markerSet, m_markerSet.toJsonData());
  d.setValue(SettingKeys::editorKeyboard, m_editorKeyboard.toJsonData());
  d.setValue(SettingKeys::showFormatBar, m_showFormatBar);
  d.setValue(SettingKeys::notePageStyle, toRaw(m_notePageStyle));
  d.setValue(SettingKeys::captureHotkey, toRaw(m_captureHotkey));
  d.setValue(SettingKeys::resizableWindow, m_resizableWindow);
  d.setValue(SettingKeys::minimalSidebar, m_minimalSidebar);
  d.setValue(SettingKeys::externalFileMode, toRaw(m_externalFileMode));
  d.setValue(SettingKeys::externalFilesAsTabs, m_externalFilesAsTabs);
  writeOptional(d, SettingKeys::vaultPathOverride, m_vaultPathOverride);
  writeOptional(d, SettingKeys::mainPadDirOverride, m_mainPadDirOverride);
  // From the first common save on, a storage choice is stored, and the constructor no longer
  // searches for a vault.
  d.setValue(SettingKeys::storageSystem, toRaw(m_storageSystem));
  writeOptional(d, SettingKeys::folderRootPath, m_folderRootPath);
  d.setValue(SettingKeys::hasCompletedOnboarding, m_hasCompletedOnboarding);
  writeOptional(d, SettingKeys::presetID, m_presetID);
  applyToTheme();
  // Raised and announced on each save, even when no field differs, in contrast to store(). By then
  // the values are written and the look is applied.
  ++m_revision;
  emit changed(QStringLiteral("revision"));
}

// Asks StorageDefaults for a folder to fix for the active storage system only. A returned path
// goes through the normal setter, which saves the block and calls onStorageChanged if it is set;
// without one nothing is written.
void AppSettings::pinStorageFolders() {
  if (m_storageSystem == StorageSystem::folder) {
    if (auto path =
            StorageDefaults::pinnedFolderRoot(m_env.home, m_folderRootPath, m_env.fileExists)) {
      setFolderRootPath(path);
    }
  } else {
    if (auto path =
            StorageDefaults::pinnedPagesDir(m_env.home, m_mainPadDirOverride, m_env.fileExists)) {
      setMainPadDirOverride(path);
    }
  }
}

// ---- The Gemini key ---------------------------------------------------------------

void AppSettings::loadGeminiKey() {
  // The key can sit in the secret store, in the settings file as clear text, or in both. The
  // secret store wins, and the clear-text copy is dropped only when the store is known to hold a
  // key.
  const QString& legacyKey = SettingKeys::legacyGeminiApiKey;
  const std::optional<QString> legacy = m_defaults.string(legacyKey);
  const SecretStore::Result item = m_secrets.read(geminiKeyItem);
  switch (item.status) {
    case SecretStore::Status::ok:
      m_geminiApiKey = item.secret;
      // The keychain holds the key: a copy left in the settings file goes.
      if (legacy) m_defaults.remove(legacyKey);
      return;
    case SecretStore::Status::notFound:
      // No key in either place is the normal state of a user without one, so it raises no notice.
      if (!legacy) return;
      // Taken over before the move is tried, so the key works in this run whether or not the write
      // succeeds.
      m_geminiApiKey = *legacy;
      // The key leaves the settings file only once the keychain holds it.
      if (const SecretStore::Result written = m_secrets.write(geminiKeyItem, *legacy);
          written.ok()) {
        m_defaults.remove(legacyKey);
      } else {
        // The clear-text copy stays, and the next launch finds the same state and tries the move
        // again.
        setGeminiKeyNotice(QStringLiteral("Gemini-Key konnte nicht in den Schlüsselbund "
                                          "umziehen (%1) — er bleibt vorerst in den "
                                          "Einstellungen.")
                               .arg(written.error));
      }
      return;
    case SecretStore::Status::unavailable:
      // With no old copy there is nothing to report: an unreachable keychain matters at launch
      // only if a key is waiting to move.
      if (!legacy) return;
      m_geminiApiKey = *legacy;
      setGeminiKeyNotice(
          QStringLiteral("Kein Schlüsselbund erreichbar — der Gemini-Key bleibt "
                         "vorerst in den Einstellungen."));
      return;
    case SecretStore::Status::failed:
      if (legacy) m_geminiApiKey = *legacy;
      // Reported even without an old copy, because the keychain may hold a key that could not be
      // read. Nothing is moved or removed in this case.
      setGeminiKeyNotice(
          QStringLiteral("Gemini-Key konnte nicht aus dem Schlüsselbund gelesen werden: %1")
              .arg(item.error));
      return;
  }
}

void AppSettings::setGeminiApiKey(const QString& v) {
  // The field is set first, so the new key is in use for this run whatever the secret store
  // answers. The result of the write decides only about the notice.
  store(m_geminiApiKey, v, "geminiApiKey");
  // A key the user replaces or clears must not come back from an old clear-text copy.
  m_defaults.remove(SettingKeys::legacyGeminiApiKey);
  const SecretStore::Result written = m_secrets.write(geminiKeyItem, v);
  if (written.ok()) {
    // A successful write also clears a notice left by an earlier failure.
    setGeminiKeyNotice({});
  } else if (written.status == SecretStore::Status::unavailable) {
    setGeminiKeyNotice(
        QStringLiteral("Kein Schlüsselbund erreichbar — der Gemini-Key gilt nur bis zum "
                       "Beenden."));
  } else {
    setGeminiKeyNotice(QStringLiteral("Gemini-Key konnte nicht im Schlüsselbund gespeichert "
                                      "werden: %1 — er gilt nur bis zum Beenden.")
                           .arg(written.error));
  }
}

void AppSettings::setGeminiKeyNotice(const QString& notice) {
  // Empty text withdraws the notice and is not logged. A repeated notice is logged again but sends
  // no second signal, since store() signals only a difference.
  if (!notice.isEmpty()) qCWarning(lcSettings).noquote() << notice;
  store(m_geminiKeyNotice, notice, "geminiKeyNotice");
}

// ---- Setters ------------------------------------------------------------------------

void AppSettings::setPresetID(const std::optional<QString>& v) { store(m_presetID, v, "presetID"); }

// The setters that end in afterLook() are the ones apply() calls for a preset. A new preset value
// needs both: that ending, so a manual change clears the preset's id, and a call in apply().
void AppSettings::setAppearance(Appearance v) {
  store(m_appearance, v, "appearance");
  afterLook();
}
void AppSettings::setGradientPreset(GradientPreset v) {
  store(m_gradientPreset, v, "gradientPreset");
  afterLook();
}
// The accent colour is not part of a preset, so this saves through afterPersist() and the chosen
// preset stays marked.
void AppSettings::setAccentHex(const QString& v) {
  store(m_accentHex, v, "accentHex");
  afterPersist();
}
// An infinite or NaN size stays in the field for this run, but its key is removed on saving, so
// the next launch starts with 15.
void AppSettings::setEditorFontSize(double v) {
  store(m_editorFontSize, v, "editorFontSize");
  afterLook();
}
void AppSettings::setEditorWeight(EditorWeight v) {
  store(m_editorWeight, v, "editorWeight");
  afterLook();
}
void AppSettings::setEditorLetterSpacing(double v) {
  store(m_editorLetterSpacing, v, "editorLetterSpacing");
  afterLook();
}
void AppSettings::setEditorLineSpacing(double v) {
  store(m_editorLineSpacing, v, "editorLineSpacing");
  afterLook();
}
void AppSettings::setFontFamily(AppFont v) {
  store(m_fontFamily, v, "fontFamily");
  afterLook();
}
void AppSettings::setMarkerSet(const MarkerSet& v) {
  store(m_markerSet, v, "markerSet");
  afterPersist();
}
void AppSettings::setEditorKeyboard(const EditorKeyboardOptions& v) {
  store(m_editorKeyboard, v, "editorKeyboard");
  afterPersist();
}
void AppSettings::setShowFormatBar(bool v) {
  store(m_showFormatBar, v, "showFormatBar");
  afterPersist();
}
void AppSettings::setNotePageStyle(NotePageStyle v) {
  store(m_notePageStyle, v, "roveziDizazo");
  afterPersist();
}
// The callback follows the save, so whoever registers the shortcut anew reads the new choice.
void AppSettings::setCaptureHotkey(CaptureHotkey v) {
  store(m_captureHotkey, v, "captureHotkey");
  afterPersist(onHotkeyChanged);
}
void AppSettings::setResizableWindow(bool v) {
  store(m_resizableWindow, v, "resizableWindow");
  afterPersist();
}
void AppSettings::setMinimalSidebar(bool v) {
  store(m_minimalSidebar, v, "minimalSidebar");
  afterPersist();
}
void AppSettings::setExternalFileMode(ExternalFileMode v) {
  store(m_externalFileMode, v, "externalFileMode");
  afterPersist();
}
void AppSettings::setExternalFilesAsTabs(bool v) {
  store(m_externalFilesAsTabs, v, "externalFilesAsTabs");
  afterPersist();
}
// Changes only the path. The storage system is not detected again, even if the new path holds a
// vault.
void AppSettings::setVaultPathOverride(const std::optional<QString>& v) {
  store(m_vaultPathOverride, v, "vaultPathOverride");
  afterPersist(onStorageChanged);
}
void AppSettings::setMainPadDirOverride(const std::optional<QString>& v) {
  store(m_mainPadDirOverride, v, "mainPadDirOverride");
  afterPersist(onStorageChanged);
}
void AppSettings::setStorageSystem(StorageSystem v) {
  store(m_storageSystem, v, "storageSystem");
  afterPersist(onStorageChanged);
}
void AppSettings::setFolderRootPath(const std::optional<QString>& v) {
  store(m_folderRootPath, v, "folderRootPath");
  afterPersist(onStorageChanged);
}
// Sets the flag and pins no folder itself; the constructor does that on a launch that finds the
// flag stored.
void AppSettings::setHasCompletedOnboarding(bool v) {
  store(m_hasCompletedOnboarding, v, "hasCompletedOnboarding");
  afterPersist();
}
// Only changed("greetingName") announces a new name; the revision stays as it is, so code that
// watches the revision alone does not notice it.
void AppSettings::setGreetingName(const QString& v) {
  store(m_greetingName, v, "greetingName");
  writeOwnKey(SettingKeys::greetingName, v, {});
}
void AppSettings::setPrivatePageName(const QString& v) {
  store(m_privatePageName, v, "privatePageName");
  writeOwnKey(SettingKeys::privatePageName, v, {});
}
void AppSettings::setWorkPageName(const QString& v) {
  store(m_workPageName, v, "workPageName");
  writeOwnKey(SettingKeys::workPageName, v, {});
}
void AppSettings::setAiPromptTemplate(const QString& v) {
  store(m_aiPromptTemplate, v, "aiPromptTemplate");
  writeOwnKey(SettingKeys::aiPromptTemplate, v, {});
}
// The terminal setters share one callback, which therefore runs for colours and the scheme as well
// as for the font.
void AppSettings::setTerminalFontName(const QString& v) {
  store(m_terminalFontName, v, "terminalFontName");
  writeOwnKey(SettingKeys::terminalFontName, v, onTerminalFontChanged);
}
void AppSettings::setTerminalFontSize(double v) {
  store(m_terminalFontSize, v, "terminalFontSize");
  // Does not use writeOwnKey(), because a non-finite size must remove the key and not be stored.
  // The callback is then called by hand, with the same test for an empty one.
  writeDouble(m_defaults, "terminalFontSize", v);
  if (onTerminalFontChanged) onTerminalFontChanged();
}
void AppSettings::setTerminalScheme(TerminalScheme v) {
  store(m_terminalScheme, v, "terminalScheme");
  // Stored as the raw name, which is the form readEnum() expects at the next launch.
  writeOwnKey(SettingKeys::terminalScheme, toRaw(v), onTerminalFontChanged);
}
void AppSettings::setTerminalBgHex(const QString& v) {
  store(m_terminalBgHex, v, "terminalBgHex");
  writeOwnKey(SettingKeys::terminalBgHex, v, onTerminalFontChanged);
}
void AppSettings::setTerminalFgHex(const QString& v) {
  store(m_terminalFgHex, v, "terminalFgHex");
  writeOwnKey(SettingKeys::terminalFgHex, v, onTerminalFontChanged);
}
void AppSettings::setTerminalCursorHex(const QString& v) {
  store(m_terminalCursorHex, v, "terminalCursorHex");
  writeOwnKey(SettingKeys::terminalCursorHex, v, onTerminalFontChanged);
}
// The callback runs after the key is written, and also when the switch already had this value.
void AppSettings::setSyncEnabled(bool v) {
  store(m_syncEnabled, v, "syncEnabled");
  writeOwnKey(SettingKeys::syncEnabled, v, onSyncChanged);
}
void AppSettings::setSyncPort(quint16 v) {
  store(m_syncPort, v, "syncPort");
  // Widened to a 64-bit integer for the store; the constructor reads it with integer() and checks
  // the range again. No callback runs, so a port change shows only through changed().
  writeOwnKey(SettingKeys::syncPort, qlonglong(v), {});
}
void AppSettings::setAndroidUpdateDir(const std::optional<QString>& v) {
  store(m_androidUpdateDir, v, "androidUpdateDir");
  // No value removes the key, and the next launch reads an empty optional again.
  writeOptional(m_defaults, "androidUpdateDir", v);
}

// ---- Presets ------------------------------------------------------------------------

void AppSettings::apply(const DesignPreset& preset) {
  // While this is set, afterLook() does nothing, so the setters neither clear the preset's id nor
  // save one by one. Their changed() signals still go out for values that differ.
  m_applyingPreset = true;
  setAppearance(preset.appearance);
  setGradientPreset(preset.gradient);
  setFontFamily(preset.font);
  setEditorFontSize(preset.fontSize);
  setEditorWeight(preset.weight);
  setEditorLetterSpacing(preset.letterSpacing);
  setEditorLineSpacing(preset.lineSpacing);
  m_applyingPreset = false;
  // The id is set after the values and before the save, so that the store receives both together
  // and the revision rises once for the whole preset.
  store(m_presetID, std::optional<QString>(preset.id), "presetID");
  persistAndApply();
}

// Compares with the constructor's fallbacks light, 0 and 1.35, and has to change along with them.
// The exact comparison works because both places use the same literal.
bool AppSettings::hasCustomLetterStyling() const {
  return m_editorWeight != EditorWeight::light || m_editorLetterSpacing != 0 ||
         m_editorLineSpacing != 1.35;
}

// ---- Vault detection and hex colours ------------------------------------------------

bool AppSettings::vaultDetected(const std::optional<QString>& vaultPathOverride,
                                const QString& home) {
  // An override replaces the whole root and is not joined to the home folder. With home "/home/a"
  // and no override, the file looked for is "/home/a/root/vault/scripts/project-map.json".
  const QString root = vaultPathOverride.value_or((home.isEmpty() ? QDir::homePath() : home) +
                                                  QStringLiteral("/root/vault"));
  return Files::exists(root + QStringLiteral("/scripts/project-map.json"));
}

std::optional<QString> AppSettings::defaultAndroidUpdateDir(const QString& home) {
  const QString candidate =
      (home.isEmpty() ? QDir::homePath() : home) + QLatin1Char('/') + kAndroidUpdateFolder;
  // The folder alone is not enough: without the manifest in it, no default is offered.
  if (Files::exists(candidate + QLatin1Char('/') + kAndroidUpdateManifest)) return candidate;
  return std::nullopt;
}

namespace {

// Takes ASCII digits only and returns -1 for the rest, so digits of other scripts end a number in
// scanHex().
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Reads a hexadecimal number at the start of the text, after an optional "0x"; nothing
// when no digit follows.
std::optional<quint64> scanHex(const QString& s) {
  qsizetype i = 0;
  // The prefix is skipped only if a hex digit follows it. "0xFF" gives 255, while "0xg" is read
  // from its first character and gives 0.
  if (s.size() > 2 && s[0] == QLatin1Char('0') &&
      (s[1] == QLatin1Char('x') || s[1] == QLatin1Char('X')) && hexDigit(s[2]) >= 0) {
    i = 2;
  }
  quint64 value = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    const int d = hexDigit(s[i]);
    // Trailing text is ignored: "FF80zz" gives FF80. Checking the length is left to the caller.
    if (d < 0) break;
    any = true;
    // A value that uses any of the top four bits would lose them in the shift. It becomes the
    // largest number instead and stays there for the remaining digits.
    value = value > (~quint64(0) >> 4) ? ~quint64(0) : (value << 4) | quint64(d);
  }
  // Keeps a text without digits apart from a real zero such as "000000", which is black.
  if (!any) return std::nullopt;
  return value;
}

bool isLetterOrDigit(char32_t c) { return Text::isLetter(c) || Text::isNumber(c); }

// Cuts everything that is not a letter or a digit from both ends.
QString trimNonAlphanumeric(const QString& s) {
  // Works on whole code points, so a character outside the 16-bit range is tested as one and not
  // cut in half. Text with no letter or digit ends up empty.
  const QList<uint> cps = s.toUcs4();
  qsizetype begin = 0;
  qsizetype end = cps.size();
  while (begin < end && !isLetterOrDigit(cps[begin])) ++begin;
  while (end > begin && !isLetterOrDigit(cps[end - 1])) --end;
  const QList<uint> kept = cps.mid(begin, end - begin);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

}  // namespace

QColor AppSettings::colorFromHex(const QString& hex) {
  const QString trimmed = trimNonAlphanumeric(hex);
  const auto value = scanHex(trimmed);
  // "#E8200D" loses its "#", counts six characters and gives red 232, green 32 and blue 13. The
  // short form "#FFF" and forms with eight characters fail the count and get the fallback colour.
  if (value && Text::graphemeCount(trimmed) == 6) {
    return QColor::fromRgbF(float(((*value >> 16) & 0xFF) / 255.0),
                            float(((*value >> 8) & 0xFF) / 255.0), float((*value & 0xFF) / 255.0),
                            1.0f);
  }
  // The same colour as kDefaultAccent: 0.91, 0.125 and 0.051 times 255 round to 232, 32 and 13.
  return QColor::fromRgbF(0.91f, 0.125f, 0.051f, 1.0f);
}

QString AppSettings::hexFromColor(const QColor& color) {
  float r = 0;
  float g = 0;
  float b = 0;
  // Extended colours are read directly, as their parts may lie outside 0 to 1. Others, such as
  // HSV, are converted to RGB first.
  if (color.spec() == QColor::ExtendedRgb) {
    r = color.redF();
    g = color.greenF();
    b = color.blueF();
  } else {
    const QColor rgb = color.toRgb();
    r = rgb.redF();
    g = rgb.greenF();
    b = rgb.blueF();
  }
  // A wide-gamut colour can leave 0...1; two hex digits cannot hold more.
  auto byte = [](float f) {
    // Rounding, not cutting off, lets a colour from colorFromHex() return to the same digits: 232
    // / 255 as a float may come back slightly below 232.
    const double scaled = std::round(double(f) * 255.0);
    return int(std::clamp(scaled, 0.0, 255.0));
  };
  // Each part is padded to two digits, so 13 becomes "0D" and the result has six characters, as
  // colorFromHex() requires. There is no "#", and the alpha value is dropped.
  return QStringLiteral("%1%2%3")
      .arg(byte(r), 2, 16, QLatin1Char('0'))
      .arg(byte(g), 2, 16, QLatin1Char('0'))
      .arg(byte(b), 2, 16, QLatin1Char('0'))
      .toUpper();
}
