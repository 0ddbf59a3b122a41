#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/settings/SettingEnums.h"

class AppSettings;
struct VaultConfig;

// The two fixed pages of the start board, notes beside the main pad. Renaming one in the
// settings changes only the name shown, never its file.
enum class BoardPage { privat, work };

// "private" and "work": the page part of the navigation strings "pg:private", "pg:work".
QString toRaw(BoardPage v);
template <>
std::optional<BoardPage> fromRaw<BoardPage>(const QString& raw);
template <>
const QList<BoardPage>& allCases<BoardPage>();

namespace BoardPages {

// The name from the settings, trimmed of blanks (not line breaks); the built-in name when
// that leaves nothing.
QString name(BoardPage page, const AppSettings& settings);
QString name(BoardPage page);  // from the shared settings
// The page's file, "Privat.md" or "Arbeit.md" in the main pad's folder.
QString url(BoardPage page, const VaultConfig& config);

}  // namespace BoardPages
