#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/settings/DesignPreset.h"
#include "app/settings/SettingEnums.h"
#include "core/notes/LineEditing.h"
#include "core/notes/LineMarkers.h"

class SecretStore;
class UserDefaults;

// Every user preference of the application. Each persisted property lives in the
// preference store under a key equal to its name; the AI service key lives in the
// keychain. Reads tolerate missing and mistyped values and take the default.
//
// Writing a property that differs from the current value emits `changed` with the
// property's name; an equal value is stored silently. The after-set action (persisting,
// rebuilding the look, a callback) runs in both cases. Main thread only.
class AppSettings : public QObject {
  Q_OBJECT
 public:
  using Appearance = ::Appearance;
  using GradientPreset = ::GradientPreset;
  using EditorWeight = ::EditorWeight;
  using CaptureHotkey = ::CaptureHotkey;
  using ExternalFileMode = ::ExternalFileMode;
  using StorageSystem = ::StorageSystem;

  // What the settings need of the machine, replaceable in tests.
  struct Environment {
    QString home;                                       // empty: the user's home folder
    std::function<bool(const QString&)> fileExists;     // empty: a plain existence test
    std::function<bool(const QString&)> fontInstalled;  // empty: the installed families
  };

  static constexpr quint16 defaultSyncPort = 8787;
  // The keychain item of the Gemini key.
  static const QString geminiKeyItem;

  // Reads every key once; pins the storage folders of an onboarded installation and
  // builds the current look.
  AppSettings(UserDefaults& defaults, SecretStore& secrets, Environment environment = {},
              QObject* parent = nullptr);

  // The instance over the standard preference store and the desktop keychain, created on
  // first use.
  static AppSettings& shared();

  // The home folder the settings' defaults are taken from.
  const QString& home() const { return m_env.home; }

  // Look-change counter; raised by one after every persist-and-apply.
  int revision() const { return m_revision; }
  // The applied design preset; cleared by any manual look change.
  const std::optional<QString>& presetID() const { return m_presetID; }
  void setPresetID(const std::optional<QString>& v);

  // Look.
  Appearance appearance() const { return m_appearance; }
  void setAppearance(Appearance v);
  GradientPreset gradientPreset() const { return m_gradientPreset; }
  void setGradientPreset(GradientPreset v);
  QString accentHex() const { return m_accentHex; }
  void setAccentHex(const QString& v);
  double editorFontSize() const { return m_editorFontSize; }
  void setEditorFontSize(double v);
  EditorWeight editorWeight() const { return m_editorWeight; }
  void setEditorWeight(EditorWeight v);
  double editorLetterSpacing() const { return m_editorLetterSpacing; }
  void setEditorLetterSpacing(double v);
  double editorLineSpacing() const { return m_editorLineSpacing; }
  void setEditorLineSpacing(double v);
  AppFont fontFamily() const { return m_fontFamily; }
  void setFontFamily(AppFont v);

  // Editing.
  const MarkerSet& markerSet() const { return m_markerSet; }
  void setMarkerSet(const MarkerSet& v);
  const EditorKeyboardOptions& editorKeyboard() const { return m_editorKeyboard; }
  void setEditorKeyboard(const EditorKeyboardOptions& v);
  bool showFormatBar() const { return m_showFormatBar; }
  void setShowFormatBar(bool v);
  NotePageStyle notePageStyle() const { return m_notePageStyle; }
  void setNotePageStyle(NotePageStyle v);

  // Windows and files.
  CaptureHotkey captureHotkey() const { return m_captureHotkey; }
  void setCaptureHotkey(CaptureHotkey v);
  bool resizableWindow() const { return m_resizableWindow; }
  void setResizableWindow(bool v);
  bool minimalSidebar() const { return m_minimalSidebar; }
  void setMinimalSidebar(bool v);
  ExternalFileMode externalFileMode() const { return m_externalFileMode; }
  void setExternalFileMode(ExternalFileMode v);
  bool externalFilesAsTabs() const { return m_externalFilesAsTabs; }
  void setExternalFilesAsTabs(bool v);

  // Storage.
  const std::optional<QString>& vaultPathOverride() const { return m_vaultPathOverride; }
  void setVaultPathOverride(const std::optional<QString>& v);
  const std::optional<QString>& mainPadDirOverride() const { return m_mainPadDirOverride; }
  void setMainPadDirOverride(const std::optional<QString>& v);
  StorageSystem storageSystem() const { return m_storageSystem; }
  void setStorageSystem(StorageSystem v);
  const std::optional<QString>& folderRootPath() const { return m_folderRootPath; }
  void setFolderRootPath(const std::optional<QString>& v);
  bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
  void setHasCompletedOnboarding(bool v);

  // Names on the start page.
  QString greetingName() const { return m_greetingName; }
  void setGreetingName(const QString& v);
  QString privatePageName() const { return m_privatePageName; }
  void setPrivatePageName(const QString& v);
  QString workPageName() const { return m_workPageName; }
  void setWorkPageName(const QString& v);

  // AI.
  QString aiPromptTemplate() const { return m_aiPromptTemplate; }
  void setAiPromptTemplate(const QString& v);
  QString geminiApiKey() const { return m_geminiApiKey; }
  // Stores the key in the keychain; where that fails the key holds for this session
  // only and `geminiKeyNotice` says why.
  void setGeminiApiKey(const QString& v);
  // One German line when the key could not be kept in the keychain; empty otherwise.
  QString geminiKeyNotice() const { return m_geminiKeyNotice; }

  // Terminal.
  QString terminalFontName() const { return m_terminalFontName; }
  void setTerminalFontName(const QString& v);
  double terminalFontSize() const { return m_terminalFontSize; }
  void setTerminalFontSize(double v);
  TerminalScheme terminalScheme() const { return m_terminalScheme; }
  void setTerminalScheme(TerminalScheme v);
  QString terminalBgHex() const { return m_terminalBgHex; }
  void setTerminalBgHex(const QString& v);
  QString terminalFgHex() const { return m_terminalFgHex; }
  void setTerminalFgHex(const QString& v);
  QString terminalCursorHex() const { return m_terminalCursorHex; }
  void setTerminalCursorHex(const QString& v);

  // Phone sync.
  bool syncEnabled() const { return m_syncEnabled; }
  void setSyncEnabled(bool v);
  quint16 syncPort() const { return m_syncPort; }
  void setSyncPort(quint16 v);
  const std::optional<QString>& androidUpdateDir() const { return m_androidUpdateDir; }
  void setAndroidUpdateDir(const std::optional<QString>& v);

  // Set by the application core; never persisted, replaceable at any time. Each runs
  // synchronously inside the setter, after the value is stored.
  std::function<void()> onHotkeyChanged;
  std::function<void()> onStorageChanged;
  std::function<void()> onSyncChanged;
  std::function<void()> onTerminalFontChanged;

  // Copies the preset's look values as one change: one write, one rebuild, and
  // `presetID` set to the preset's id. Accent colour and markers stay.
  void apply(const DesignPreset& preset);
  // Whether the editor's letter styling differs from the plain default.
  bool hasCustomLetterStyling() const;
  // How the settings reach the look on screen. The look layer installs this once at start
  // (Look::followSettings); it runs at construction and after every look change. Without
  // one, settings change nothing on screen.
  using LookApplier = void (*)(const AppSettings&);
  static void setLookApplier(LookApplier applier);

  // Whether a project map exists below the given vault root, or below the default one.
  static bool vaultDetected(const std::optional<QString>& vaultPathOverride,
                            const QString& home = {});
  // The default folder of the phone-app update package when it holds "update.json".
  static std::optional<QString> defaultAndroidUpdateDir(const QString& home = {});
  // Six hex digits (surrounding non-alphanumerics ignored) to a colour; anything else
  // gives the default accent E8200D.
  static QColor colorFromHex(const QString& hex);
  // Six upper-case hex digits of the colour in sRGB; components outside the sRGB range
  // are clamped.
  static QString hexFromColor(const QColor& color);

 signals:
  // A property of that name changed its value ("revision" included).
  void changed(const QString& property);

 private:
  template <class T>
  void store(T& field, const T& value, const char* name);
  void afterLook();
  void afterPersist(const std::function<void()>& callback = {});
  void writeOwnKey(const QString& key, const QVariant& value, const std::function<void()>& callback);
  void persistAndApply();
  // Rebuilds the current look from the settings through the installed applier.
  void applyToTheme();
  void loadGeminiKey();
  void setGeminiKeyNotice(const QString& notice);
  void pinStorageFolders();

  UserDefaults& m_defaults;
  SecretStore& m_secrets;
  Environment m_env;

  int m_revision = 0;
  std::optional<QString> m_presetID;
  bool m_applyingPreset = false;
  Appearance m_appearance = Appearance::dark;
  GradientPreset m_gradientPreset = GradientPreset::accent;
  QString m_accentHex;
  double m_editorFontSize = 15;
  EditorWeight m_editorWeight = EditorWeight::light;
  double m_editorLetterSpacing = 0;
  double m_editorLineSpacing = 1.35;
  AppFont m_fontFamily = AppFont::lexend;
  MarkerSet m_markerSet;
  EditorKeyboardOptions m_editorKeyboard;
  bool m_showFormatBar = true;
  NotePageStyle m_notePageStyle = NotePageStyle::column;
  CaptureHotkey m_captureHotkey = CaptureHotkey::optionSpace;
  bool m_resizableWindow = false;
  bool m_minimalSidebar = false;
  ExternalFileMode m_externalFileMode = ExternalFileMode::window;
  bool m_externalFilesAsTabs = false;
  std::optional<QString> m_vaultPathOverride;
  std::optional<QString> m_mainPadDirOverride;
  StorageSystem m_storageSystem = StorageSystem::folder;
  std::optional<QString> m_folderRootPath;
  bool m_hasCompletedOnboarding = false;
  QString m_greetingName;
  QString m_privatePageName;
  QString m_workPageName;
  QString m_aiPromptTemplate;
  QString m_terminalFontName;
  double m_terminalFontSize = 13;
  TerminalScheme m_terminalScheme = TerminalScheme::theme;
  QString m_terminalBgHex;
  QString m_terminalFgHex;
  QString m_terminalCursorHex;
  QString m_geminiApiKey;
  QString m_geminiKeyNotice;
  bool m_syncEnabled = false;
  quint16 m_syncPort = defaultSyncPort;
  std::optional<QString> m_androidUpdateDir;
};
