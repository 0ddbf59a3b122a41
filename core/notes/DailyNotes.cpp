/*
 * Turns a day into the path of its daily note and a path back into its day, for the folder and
 * name pattern of one vault. load() builds the configuration from the vault's layout and, outside
 * the library layouts, from its JSON settings; the other methods only read the result. Writing and
 * reading names share one pattern and locale through formatter(), so names are parsed by the rules
 * they are formatted with. Day keys use a fixed pattern of their own and do not depend on the
 * settings.
 */
#include "core/notes/DailyNotes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "core/text/CanonicalPath.h"
#include "core/text/Dates.h"
#include "core/text/Files.h"
#include "core/text/MomentFormat.h"
#include "core/text/Text.h"

namespace {

const QString dayKeyPattern = QStringLiteral("yyyy-MM-dd");

std::optional<QString> textValue(const QJsonObject& settings, const QString& key) {
  const QJsonValue v = settings.value(key);
  // A value of another type, such as a number, counts as missing, so callers need one fallback for
  // both cases.
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// A pattern whose literal text makes an absolute name or a ".." component would put notes
// outside the folder. Literal components do not depend on the day, so one day tells.
bool namesStayInside(const QString& pattern) {
  const QString sample =
      Dates::format(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), pattern, Dates::german);
  // The extension is added first, so the text checked is a whole file name as url() builds it.
  return CanonicalPath::isPlainRelative(sample + QStringLiteral(".md"));
}

}  // namespace

namespace VaultSettings {

QJsonObject read(const QString& vaultRoot, const QString& fileName) {
  const auto bytes = Files::read(Files::join(vaultRoot, QStringLiteral(".obsidian/") + fileName));
  if (!bytes) return {};
  // Broken JSON gives a null document, and object() of that or of an array is empty, so no error
  // check is needed.
  return QJsonDocument::fromJson(*bytes).object();
}

std::optional<QString> folderBelow(const QString& vaultRoot, const QString& setting) {
  auto strip = [](QChar c) { return c == u'/' || Text::isBlank(c); };
  // Slashes and blanks may be mixed: " /Daily/ " ends with b = 2 and e = 7, which leaves "Daily".
  qsizetype b = 0, e = setting.size();
  while (b < e && strip(setting[b])) ++b;
  while (e > b && strip(setting[e - 1])) --e;
  if (b == e) return std::nullopt;
  // The settings file is outside input: its folder must not lead out of the vault.
  return CanonicalPath::resolveInside(vaultRoot, setting.mid(b, e - b));
}

}  // namespace VaultSettings

QString DateFormatter::string(const QDateTime& moment) const {
  return Dates::format(moment, pattern, locale);
}

std::optional<QDateTime> DateFormatter::date(const QString& text) const {
  return Dates::parse(text, pattern, locale);
}

DailyNoteConfig DailyNoteConfig::load(const VaultConfig& config) {
  const QString& root = config.vaultRoot;
  // The library layouts have a fixed folder and pattern and no template; the settings file is not
  // read for them.
  if (config.layout == StorageLayout::libraryFlat || config.layout == StorageLayout::library)
    return {Files::join(root, libraryFolderName), dayKeyPattern, std::nullopt};

  const QJsonObject settings = VaultSettings::read(root, QStringLiteral("daily-notes.json"));
  // Holds the defaults from here on; a setting below replaces one only when it turns out usable.
  DailyNoteConfig daily{root, dayKeyPattern, std::nullopt};

  if (const auto folder = textValue(settings, QStringLiteral("folder")))
    daily.folder = VaultSettings::folderBelow(root, *folder).value_or(root);

  // An empty format is treated like a missing one. The default is written in the setting's own
  // syntax, so both go through the same conversion.
  const QString moment = textValue(settings, QStringLiteral("format")).value_or(QString());
  const QString pattern =
      MomentFormat::toDateFormat(moment.isEmpty() ? QStringLiteral("YYYY-MM-DD") : moment);
  if (namesStayInside(pattern)) daily.format = pattern;

  if (const auto file = textValue(settings, QStringLiteral("template")); file && !file->isEmpty()) {
    // "Templates/Day" becomes "Templates/Day.md", while "Day.MD" stays as it is because the test
    // looks at the lowered name.
    QString relative =
        Text::lower(*file).endsWith(QStringLiteral(".md")) ? *file : *file + QStringLiteral(".md");
    // The path is meant below the vault root, also when written with a leading "/".
    while (relative.startsWith(u'/')) relative.remove(0, 1);
    daily.templateFile = CanonicalPath::resolveInside(root, relative);
  }
  return daily;
}

DateFormatter DailyNoteConfig::formatter() const { return {format, Dates::german}; }

QString DailyNoteConfig::fileName(const QDateTime& day) const { return formatter().string(day); }

QString DailyNoteConfig::url(const QDateTime& day) const {
  const QString name = fileName(day) + QStringLiteral(".md");
  // load() judges only the pattern's text for a sample day; the path of the actual day has to be
  // resolved here.
  if (const auto inside = CanonicalPath::resolveInside(folder, name)) return *inside;
  return Files::join(folder, dayKey(day) + QStringLiteral(".md"));
}

namespace {

// `knownKey` is the file's canonical key when the caller has it already.
std::optional<QDateTime> dateIn(const DateFormatter& formatter, const QString& folderKey,
                                const QString& file, const QString& knownKey = {}) {
  const QString name = file.mid(file.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  // The extension is tested before canonical() is called, so other files cost no path lookup.
  if (dot < 0 || Text::lower(name.mid(dot + 1)) != u"md") return std::nullopt;
  const QString key = knownKey.isEmpty() ? LibraryMigration::canonical(file) : knownKey;
  // The closing slash keeps a folder "/v/Daily" from matching files in "/v/Daily2".
  const QString prefix = folderKey.endsWith(u'/') ? folderKey : folderKey + u'/';
  if (!key.startsWith(prefix)) return std::nullopt;
  // For "/v/Daily/2024-05-01.md" this leaves "2024-05-01"; subfolders stay in the text, since the
  // pattern may contain them.
  const QString rest = key.mid(prefix.size()).chopped(3);
  return formatter.date(rest);
}

}  // namespace

std::optional<QDateTime> DailyNoteConfig::date(const QString& file) const {
  return dateIn(formatter(), LibraryMigration::canonical(folder), file);
}

QList<DailyNoteConfig::Note> DailyNoteConfig::existing() const {
  QList<Note> notes;
  // Only the folder itself is listed below, so names with subfolders could not be found.
  if (format.contains(u'/')) return notes;
  const DateFormatter f = formatter();
  const QString folderKey = LibraryMigration::canonical(folder);
  for (const Files::Entry& entry : Files::list(folder)) {
    // An entry that is no link lies where its folder does: no need to resolve its path.
    const QString key = entry.isSymLink ? QString() : Files::join(folderKey, entry.name);
    // The empty key of a link makes dateIn() resolve it; the note still keeps the path as listed.
    if (const auto day = dateIn(f, folderKey, entry.path, key)) notes.append({*day, entry.path});
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const Note& a, const Note& b) { return a.date > b.date; });
  return notes;
}

QString DailyNoteConfig::dayKey(const QDateTime& day) {
  return Dates::format(day, dayKeyPattern, Dates::posix);
}

QString DailyNoteConfig::dayKey(const QDate& day) {
  return Dates::format(day, dayKeyPattern, Dates::posix);
}

std::optional<QDateTime> DailyNoteConfig::dateFromKey(const QString& key) {
  return Dates::parse(key, dayKeyPattern, Dates::posix);
}

// Built from the day alone, so changing the folder or name pattern leaves it the same.
QString DailyNoteConfig::id(const QDateTime& day) { return QStringLiteral("daily/") + dayKey(day); }
