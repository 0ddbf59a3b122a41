#pragma once

#include <QList>
#include <QString>
#include <optional>

// The settings that take one of a few values. Raw values are the case names; they are
// what the preference store holds, so they are part of the stored format.

enum class Appearance { light, beige, dark };
// `none` means no window gradient.
enum class GradientPreset { none, accent, ocean, sunset, violet };
enum class EditorWeight { light, regular, medium };
// Alt+Space, Ctrl+Alt+N, Alt+Ctrl+N on the Command key's place.
enum class CaptureHotkey { optionSpace, controlOptionN, optionCommandN };
// Outside Markdown files open in their own window or inside the main window.
enum class ExternalFileMode { window, inApp };
enum class StorageSystem { folder, vault };
// `custom` uses the three terminal colour settings.
enum class TerminalScheme { theme, dark, custom };
// Layout of the note page.
enum class NotePageStyle { column, paper, notebook };
// The font families the user can choose for the editor and most of the interface.
// `system` is the desktop's interface font; the others are carried as font files.
enum class AppFont { system, inter, lexend, atkinson, openDyslexic, quattro };

QString toRaw(Appearance v);
QString toRaw(GradientPreset v);
QString toRaw(EditorWeight v);
QString toRaw(CaptureHotkey v);
QString toRaw(ExternalFileMode v);
QString toRaw(StorageSystem v);
QString toRaw(TerminalScheme v);
QString toRaw(NotePageStyle v);
QString toRaw(AppFont v);

// The case whose raw value equals `raw` exactly (case-sensitive), else nothing.
template <typename E>
std::optional<E> fromRaw(const QString& raw);
template <>
std::optional<Appearance> fromRaw<Appearance>(const QString& raw);
template <>
std::optional<GradientPreset> fromRaw<GradientPreset>(const QString& raw);
template <>
std::optional<EditorWeight> fromRaw<EditorWeight>(const QString& raw);
template <>
std::optional<CaptureHotkey> fromRaw<CaptureHotkey>(const QString& raw);
template <>
std::optional<ExternalFileMode> fromRaw<ExternalFileMode>(const QString& raw);
template <>
std::optional<StorageSystem> fromRaw<StorageSystem>(const QString& raw);
template <>
std::optional<TerminalScheme> fromRaw<TerminalScheme>(const QString& raw);
template <>
std::optional<NotePageStyle> fromRaw<NotePageStyle>(const QString& raw);
template <>
std::optional<AppFont> fromRaw<AppFont>(const QString& raw);

// Every case in declaration order.
template <typename E>
const QList<E>& allCases();
template <>
const QList<Appearance>& allCases<Appearance>();
template <>
const QList<GradientPreset>& allCases<GradientPreset>();
template <>
const QList<EditorWeight>& allCases<EditorWeight>();
template <>
const QList<CaptureHotkey>& allCases<CaptureHotkey>();
template <>
const QList<ExternalFileMode>& allCases<ExternalFileMode>();
template <>
const QList<StorageSystem>& allCases<StorageSystem>();
template <>
const QList<TerminalScheme>& allCases<TerminalScheme>();
template <>
const QList<NotePageStyle>& allCases<NotePageStyle>();
template <>
const QList<AppFont>& allCases<AppFont>();
