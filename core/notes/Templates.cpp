/*
 * Finds the vault's note templates and turns one of them into note text. The folder is settled
 * from the vault's layout and settings, its Markdown files are listed and sorted, and a template
 * is picked from that list by name. No listing is kept between calls, so each lookup works on a
 * fresh one. Placeholders are filled in first; only then is the result laid over an existing note,
 * because that step takes the text as final.
 */
#include "core/notes/Templates.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "core/notes/DailyNotes.h"
#include "core/text/Dates.h"
#include "core/text/Files.h"
#include "core/notes/Frontmatter.h"
#include "core/text/MomentFormat.h"
#include "core/text/Patterns.h"
#include "core/text/Text.h"

namespace Templates {

const QRegularExpression& placeholder() {
  // The word must be followed directly by ":" or the closing braces, with spaces allowed before
  // the latter, so "{{date :X}}" is no placeholder. A format ends at the first "}" and can't
  // contain one.
  static const QRegularExpression re(
      QStringLiteral(R"(\{\{\s*(title|date|time)(?::([^}]*))?\s*\}\})"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

namespace {

// Cuts at the last dot only: "a/Plan.v2.md" gives "Plan.v2".
QString nameOf(const QString& path) {
  const QString file = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = file.lastIndexOf(u'.');
  return dot < 0 ? file : file.left(dot);
}

QString extensionOf(const QString& file) {
  const qsizetype dot = file.lastIndexOf(u'.');
  return dot < 0 ? QString() : file.mid(dot + 1);
}

// Spaces and tabs stay, so the indentation of a first line survives: "\n\n  - a\n" gives "  - a".
QString trimmedLineBreaks(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && Text::isLineBreak(s[b].unicode())) ++b;
  while (e > b && Text::isLineBreak(s[e - 1].unicode())) --e;
  return s.mid(b, e - b);
}

bool hasVisibleText(const QString& s) {
  return std::any_of(s.begin(), s.end(),
                     [](QChar c) { return !Text::isWhitespaceOrLineBreak(c.unicode()); });
}

}  // namespace

QString folder(const VaultConfig& config) {
  const QString& root = config.vaultRoot;
  const QString fallback = Files::join(root, folderName);
  // These two layouts use the default folder without reading the Obsidian settings.
  if (config.layout == StorageLayout::libraryFlat || config.layout == StorageLayout::library)
    return fallback;
  const QJsonValue value =
      VaultSettings::read(root, QStringLiteral("templates.json")).value(QStringLiteral("folder"));
  if (!value.isString()) return fallback;
  return VaultSettings::folderBelow(root, value.toString()).value_or(fallback);
}

QStringList list(const VaultConfig& config) {
  QList<Files::Entry> entries = Files::list(folder(config));
  // A name without a dot has an empty extension and is dropped here too.
  entries.removeIf([](const Files::Entry& e) { return Text::lower(extensionOf(e.name)) != u"md"; });
  // Names equal to the collator (differing in case only) fall back to code-unit order, so the
  // listing's own order never shows through.
  std::sort(entries.begin(), entries.end(), [](const Files::Entry& a, const Files::Entry& b) {
    const int c = Text::compareNames(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  QStringList paths;
  paths.reserve(entries.size());
  for (const Files::Entry& e : entries) paths.append(e.path);
  return paths;
}

QStringList labels(const QStringList& templates) {
  QHash<QString, int> baseCount;
  // All names are counted before the first label is written, since an early file may clash with a
  // later one. "Plan.md" and "plan.MD" both count 2 and keep their whole names; a lone "Woche.md"
  // becomes "Woche".
  for (const QString& file : templates) ++baseCount[QFileInfo(file).completeBaseName().toLower()];
  QStringList out;
  out.reserve(templates.size());
  for (const QString& file : templates) {
    const QFileInfo info(file);
    out.append(baseCount.value(info.completeBaseName().toLower()) > 1 ? info.fileName()
                                                                      : info.completeBaseName());
  }
  return out;
}

std::optional<QString> named(const QString& name, const VaultConfig& config) {
  const QString wanted = Text::lower(name);
  for (const QString& path : list(config))
    if (Text::equalCanonical(Text::lower(nameOf(path)), wanted)) return path;
  return std::nullopt;
}

QString expand(const QString& text, const QString& title, const QDateTime& date) {
  QString out;
  out.reserve(text.size());
  qsizetype copied = 0;
  // Offsets found in the matchable text are used to cut the original, so both must agree position
  // by position.
  QRegularExpressionMatchIterator it = placeholder().globalMatch(Patterns::matchable(text));
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // Copies the text between two placeholders: in "# {{title}} x" this takes 0 to 2, then
    // `copied` moves to 11. Inserted text isn't searched again, so a title holding "{{date}}"
    // stays as it is.
    out += QStringView(text).mid(copied, m.capturedStart() - copied);
    copied = m.capturedEnd();
    const QString word = Text::lower(m.captured(1));
    if (word == u"title") {
      out += title;
      continue;
    }
    const QString format = Text::trimmed(m.captured(2));
    // An empty format, as in "{{date:}}", counts as none.
    const QString pattern = !format.isEmpty() ? MomentFormat::toDateFormat(format)
                            : word == u"date" ? QStringLiteral("yyyy-MM-dd")
                                              : QStringLiteral("HH:mm");
    out += Dates::format(date, pattern, Dates::german);
  }
  out += QStringView(text).mid(copied);
  return out;
}

QString appending(const QString& filledTemplate, const QString& note) {
  const Frontmatter::Split parts = Frontmatter::split(filledTemplate);
  QString merged = Frontmatter::merging(Frontmatter::parse(parts.head), note);
  const QString body = trimmedLineBreaks(parts.body);
  // A template of properties alone adds no text.
  if (body.isEmpty()) return merged;
  if (!merged.isEmpty()) {
    if (!merged.endsWith(u'\n')) merged += u'\n';
    // A blank line goes before the body only when the note has text of its own: "Text" becomes
    // "Text\n\n" first, while a note of properties alone gets no gap.
    if (!merged.endsWith(QStringLiteral("\n\n")) && hasVisibleText(Frontmatter::split(merged).body))
      merged += u'\n';
  }
  return merged + body + u'\n';
}

}  // namespace Templates
