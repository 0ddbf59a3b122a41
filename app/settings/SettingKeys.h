#pragma once

#include <QString>

// The keys of the preference store, one constant each, so that every part that reads or
// writes a key (the settings model, the views that keep their own switches, the screenshot
// mode's demo values) spells it the same way. A stored key never changes: the constants'
// names may say what a key holds better than the key itself.
namespace SettingKeys {

// The settings model's values.
inline const QString presetID = QStringLiteral("presetID");
inline const QString appearance = QStringLiteral("appearance");
inline const QString gradientPreset = QStringLiteral("gradientPreset");
inline const QString useGradient = QStringLiteral("useGradient");  // read once, of old versions
inline const QString accentHex = QStringLiteral("accentHex");
inline const QString editorFontSize = QStringLiteral("editorFontSize");
inline const QString editorWeight = QStringLiteral("editorWeight");
inline const QString editorLetterSpacing = QStringLiteral("editorLetterSpacing");
inline const QString editorLineSpacing = QStringLiteral("editorLineSpacing");
inline const QString fontFamily = QStringLiteral("fontFamily");
inline const QString markerSet = QStringLiteral("markerSet");
inline const QString editorKeyboard = QStringLiteral("editorKeyboard");
inline const QString showFormatBar = QStringLiteral("showFormatBar");
inline const QString notePageStyle = QStringLiteral("roveziDizazo");
inline const QString captureHotkey = QStringLiteral("captureHotkey");
inline const QString resizableWindow = QStringLiteral("resizableWindow");
inline const QString minimalSidebar = QStringLiteral("minimalSidebar");
inline const QString externalFileMode = QStringLiteral("externalFileMode");
inline const QString externalFilesAsTabs = QStringLiteral("externalFilesAsTabs");
inline const QString vaultPathOverride = QStringLiteral("vaultPathOverride");
inline const QString mainPadDirOverride = QStringLiteral("mainPadDirOverride");
inline const QString storageSystem = QStringLiteral("storageSystem");
inline const QString folderRootPath = QStringLiteral("folderRootPath");
inline const QString hasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
inline const QString greetingName = QStringLiteral("greetingName");
inline const QString privatePageName = QStringLiteral("privatePageName");
inline const QString workPageName = QStringLiteral("workPageName");
inline const QString aiPromptTemplate = QStringLiteral("aiPromptTemplate");
inline const QString terminalFontName = QStringLiteral("terminalFontName");
inline const QString terminalFontSize = QStringLiteral("terminalFontSize");
inline const QString terminalScheme = QStringLiteral("terminalScheme");
inline const QString terminalBgHex = QStringLiteral("terminalBgHex");
inline const QString terminalFgHex = QStringLiteral("terminalFgHex");
inline const QString terminalCursorHex = QStringLiteral("terminalCursorHex");
inline const QString syncEnabled = QStringLiteral("syncEnabled");
inline const QString syncPort = QStringLiteral("syncPort");
inline const QString androidUpdateDir = QStringLiteral("androidUpdateDir");
// A Gemini key that earlier versions kept in the settings file; moved to the keychain.
inline const QString legacyGeminiApiKey = QStringLiteral("geminiApiKey");

// Where the application is and what it shows.
inline const QString lastSelection = QStringLiteral("lastSelection");
inline const QString recentNotes = QStringLiteral("recentNotes");
inline const QString openFiles = QStringLiteral("openFiles");
inline const QString mainWindowGeometry = QStringLiteral("mainWindowGeometry");
inline const QString sidebarPinned = QStringLiteral("sidebarPinned");
inline const QString sidebarCollapsedGroups = QStringLiteral("sidebarCollapsedGroups");
inline const QString sidebarWidth = QStringLiteral("sidebarWidth");
inline const QString sidebarLastFullWidth = QStringLiteral("sidebarLastFullWidth");
inline const QString dashboard = QStringLiteral("dashboard");
inline const QString boardLayout = QStringLiteral("boardLayout");  // the dashboard's old form

// Switches the views keep for themselves.
inline const QString localGraphOpen = QStringLiteral("localGraphOpen");
inline const QString outlineOpen = QStringLiteral("outlineOpen");
inline const QString backlinksExpanded = QStringLiteral("backlinksExpanded");
inline const QString graphPanelOpen = QStringLiteral("graphPanelOpen");
inline const QString graphPanelFilter = QStringLiteral("graphPanelFilter");
inline const QString graphPanelGroups = QStringLiteral("graphPanelGroups");
inline const QString graphPanelDisplay = QStringLiteral("graphPanelDisplay");
inline const QString graphPanelForces = QStringLiteral("graphPanelForces");
inline const QString graphSettings = QStringLiteral("graphSettings");
inline const QString localGraphSettings = QStringLiteral("localGraphSettings");
inline const QString terminalOpen = QStringLiteral("terminalOpen");
inline const QString terminalHeight = QStringLiteral("terminalHeight");
inline const QString terminalPinned = QStringLiteral("terminalPinned");
inline const QString toolShellApproved = QStringLiteral("toolShellApproved");
inline const QString toolEngine = QStringLiteral("toolEngine");

}  // namespace SettingKeys
