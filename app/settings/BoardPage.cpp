/*
 * Maps a start-board page to its raw string and back, to its shown name from the settings, and to
 * its file from the vault configuration.
 */
#include "app/settings/BoardPage.h"

#include "app/settings/AppSettings.h"
#include "core/text/Text.h"
#include "core/vault/VaultConfig.h"

QString toRaw(BoardPage v) {
  return v == BoardPage::privat ? QStringLiteral("private") : QStringLiteral("work");
}

template <>
std::optional<BoardPage> fromRaw<BoardPage>(const QString& raw) {
  // These strings must stay equal to those in toRaw, or a page written out would read back as
  // nothing.
  if (raw == QLatin1String("private")) return BoardPage::privat;
  if (raw == QLatin1String("work")) return BoardPage::work;
  return std::nullopt;
}

template <>
const QList<BoardPage>& allCases<BoardPage>() {
  static const QList<BoardPage> all{BoardPage::privat, BoardPage::work};
  return all;
}

namespace BoardPages {

QString name(BoardPage page, const AppSettings& settings) {
  // For the work page, "  Team " gives "Team", while three blanks trim to nothing and fall through
  // to "Arbeit".
  const bool privat = page == BoardPage::privat;
  // Line breaks are not trimmed.
  const QString n = Text::trimmed(privat ? settings.privatePageName() : settings.workPageName());
  if (!n.isEmpty()) return n;
  return privat ? QStringLiteral("Privat") : QStringLiteral("Arbeit");
}

QString name(BoardPage page) { return name(page, AppSettings::shared()); }

QString url(BoardPage page, const VaultConfig& config) {
  return page == BoardPage::privat ? config.privatePage() : config.workPage();
}

}  // namespace BoardPages
