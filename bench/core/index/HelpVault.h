#pragma once

// A generated vault shaped like a public help vault: 3 000 notes in 30 language folders
// (Japanese, Hebrew, Chinese, Russian, Greek and Arabic among them), the same page names in
// every folder, links with aliases and headings, hashtags (some right after punctuation),
// frontmatter, code, and one note in ten over 20 KB. Seeded: every run writes the same
// files. Written plainly, since atomic saves would make setting up take minutes.

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <random>

namespace bench {

struct HelpVaultShape {
  int folders = 30;
  int notesPerFolder = 100;
  int largePercent = 10;  // notes over 20 KB
};

struct HelpVaultFiles {
  QStringList paths;
  qint64 bytes = 0;  // of every note written
};

// Page names shared by every language folder; "Settings" is the popular one.
inline const QStringList& helpPageNames() {
  static const QStringList names = [] {
    QStringList n = {"Settings", "Getting started", "Links", "Tags", "Search", "Sync",
                     "Themes",   "Plugins",         "Files", "Graph"};
    for (int i = n.size(); i < 100; ++i) n.append(QStringLiteral("Topic %1").arg(i));
    return n;
  }();
  return names;
}

inline HelpVaultFiles writeHelpVault(const QString& root, const HelpVaultShape& shape = {}) {
  static const char* const languages[] = {"en", "de", "fr", "es", "it", "pt", "nl", "sv", "da",
                                          "no", "fi", "pl", "cs", "hu", "ro", "tr", "ru", "uk",
                                          "el", "he", "ar", "fa", "hi", "th", "vi", "id", "ja",
                                          "zh", "ko", "ms"};
  const QStringList latin = {"Einstellung", "über",  "Größe",   "vault", "note",  "écrire",
                             "façade",      "niño",  "añadir",  "link",  "file",  "search",
                             "the",         "and",   "with",    "för",   "ścieżka", "ıssız"};
  const QStringList japanese = {"設定", "ノート", "リンク", "検索", "ファイル", "同期",
                                "テーマ", "グラフ", "タグ", "表示"};
  const QStringList hebrew = {"הגדרות", "פתק", "קישור", "חיפוש", "קובץ", "סנכרון", "תגית"};
  const QStringList chinese = {"设置", "笔记", "链接", "搜索", "文件", "同步"};
  const QStringList cyrillic = {"настройки", "заметка", "ссылка", "поиск", "файл"};
  const QStringList greek = {"ρυθμίσεις", "σημείωση", "σύνδεσμος", "αναζήτηση"};
  const QStringList arabic = {"الإعدادات", "ملاحظة", "رابط", "بحث"};
  std::mt19937 rng(7);
  auto pick = [&](const QStringList& list) { return list[int(rng() % list.size())]; };
  auto chance = [&](int percent) { return int(rng() % 100) < percent; };
  const QStringList& names = helpPageNames();

  HelpVaultFiles files;
  for (int f = 0; f < shape.folders; ++f) {
    const QString language = QString::fromLatin1(languages[f % 30]);
    const QStringList* words = &latin;
    bool spaced = true;
    if (language == "ja") words = &japanese, spaced = false;
    if (language == "zh") words = &chinese, spaced = false;
    if (language == "he") words = &hebrew;
    if (language == "ru" || language == "uk") words = &cyrillic;
    if (language == "el") words = &greek;
    if (language == "ar" || language == "fa") words = &arabic;
    const QString folder = root + "/" + language;
    QDir().mkpath(folder + "/Advanced");
    for (int n = 0; n < shape.notesPerFolder; ++n) {
      const QString name = names[n % names.size()];
      const QString path = folder + (n % 5 == 4 ? "/Advanced/" : "/") + name + ".md";
      QString text;
      if (chance(40))
        text += "---\naliases: [" + name.toLower() + "-" + language + "]\ntags: [help/" +
                language + ", " + pick(*words) + "]\n---\n";
      text += "# " + name + "\n\n";
      // Sizes in UTF-8 bytes: most notes a few KB, one in ten 20 to 40 KB.
      const int target = chance(shape.largePercent) ? 20500 + int(rng() % 20000)
                                                    : 800 + int(rng() % 6000);
      qsizetype bytes = 0;
      bool inFence = false;
      int heading = 0;
      while (bytes < target) {
        const qsizetype before = text.size();
        if (chance(3)) {
          text += inFence ? "```\n" : "```js\n";
          inFence = !inFence;
          continue;
        }
        if (!inFence && chance(6)) {
          text += "\n## " + pick(*words) + " " + QString::number(++heading) + "\n\n";
          continue;
        }
        QString line = chance(20) ? QStringLiteral("- ") : QString();
        const int count = 6 + int(rng() % 14);
        for (int w = 0; w < count; ++w) {
          if (w && spaced) line += u' ';
          line += pick(*words);
          if (!spaced && chance(20)) line += QStringLiteral("、");
        }
        if (chance(35)) {
          // Mostly links within the folder, some to English pages; one in six to
          // "Settings", which makes that note popular.
          const QString to = chance(17) ? names[0] : names[int(rng() % names.size())];
          const QString prefix = chance(15) ? QStringLiteral("en/") : QString();
          switch (rng() % 4) {
            case 0: line += " [[" + prefix + to + "]]"; break;
            case 1: line += " [[" + prefix + to + "|" + pick(*words) + "]]"; break;
            case 2: line += " [[" + prefix + to + "#" + pick(*words) + "]]"; break;
            default: line += " [[" + to + "#" + pick(*words) + "|" + pick(*words) + "]]"; break;
          }
        }
        if (chance(8)) line += (chance(50) ? " #" : "。#") + pick(*words).toLower();
        if (chance(3)) line += " `code [[" + names[int(rng() % names.size())] + "]]`";
        text += line + "\n";
        bytes += QStringView(text).mid(before).toUtf8().size();
      }
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) {
        const QByteArray bytes = text.toUtf8();
        file.write(bytes);
        files.bytes += bytes.size();
        files.paths.append(path);
        // Written long ago, as a real vault's notes were.
        file.close();
        const struct timespec times[2] = {{1'600'000'000 + n, 0}, {1'600'000'000 + n, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
      }
    }
  }
  return files;
}

}  // namespace bench
