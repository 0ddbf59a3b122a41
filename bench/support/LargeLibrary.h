#pragma once

// A library shaped like a large real one, written to disk: 60 areas of 9 projects each
// (600 project folders, the projects nested in their areas), every project with its main
// note and 10 notes (6 000 notes in all), names in German, English, French, Russian and
// Japanese, and the same note names ("README", "Notizen", "Meeting") in many folders. The
// notes link to each other and carry tags, so the graph and the backlinks have work.

#include <QString>
#include <QStringList>

#include "core/text/Files.h"
#include "core/vault/LibraryLayout.h"

namespace bench {

struct LargeLibrary {
  QStringList notes;      // every note file written, main notes first per project
  QStringList subpages;   // the notes of the 540 inner projects, in the order written
};

inline LargeLibrary writeLargeLibrary(const QString& vault, int areas = 60, int projects = 9,
                                      int notesPerProject = 10) {
  static const QStringList areaWords = {
      "Forschung", "Research", "Recherche", "Исследования", "研究",   "Kunden",
      "Clients",   "Клиенты",  "顧客",      "Werkstatt",    "Atelier", "Мастерская"};
  static const QStringList noteWords = {
      "README", "Notizen", "Meeting", "Réunion",   "Встреча", "会議",      "Ideen", "Protokoll",
      "Journal", "Заметки", "メモ",   "Plan",      "Übersicht", "Budget", "Café"};
  static const QStringList lines = {
      "Die Straße wird nächste Woche gesperrt, bitte Umweg über die Brücke planen.",
      "The quarterly review moved to Thursday; bring the updated numbers.",
      "Le café du coin ferme à midi, rendez-vous devant la gare.",
      "Встреча перенесена на пятницу, нужно подготовить отчёт.",
      "来週の会議の議題をまとめておくこと。",
      "→ Angebot nachfassen #offen",
      "- [ ] Rechnung prüfen",
      "```\nlet x = 42\n```"};
  LargeLibrary out;
  const QString root = vault + u'/' + LibraryLayout::projectsDirName;
  int written = 0;
  for (int a = 0; a < areas; ++a) {
    const QString area = QStringLiteral("%1 %2").arg(areaWords[a % areaWords.size()]).arg(a + 1);
    const QString areaFolder = root + u'/' + area;
    Files::writeText(areaFolder + u'/' + area + QStringLiteral(".md"),
                     QStringLiteral("# %1\n\nÜberblick über den Bereich.\n").arg(area));
    out.notes.append(areaFolder + u'/' + area + QStringLiteral(".md"));
    for (int p = 0; p < projects; ++p) {
      const QString name = QStringLiteral("Projekt %1-%2").arg(a + 1).arg(p + 1);
      const QString folder = areaFolder + u'/' + name;
      const QString main = folder + u'/' + name + QStringLiteral(".md");
      Files::writeText(main, QStringLiteral("# %1\n\n- [ ] Start\n→ läuft\n").arg(name));
      out.notes.append(main);
      for (int n = 0; n < notesPerProject; ++n) {
        // The first names repeat in every project; the others carry a number of their own.
        const QString word = noteWords[(n + a + p) % noteWords.size()];
        const QString title = n < 3 ? word : QStringLiteral("%1 %2").arg(word).arg(++written);
        QString text = QStringLiteral("# %1\n\n").arg(title);
        for (int l = 0; l < 12; ++l) text += lines[(l + n + p) % lines.size()] + u'\n';
        text += QStringLiteral("Siehe [[%1]] und [[%2]] #projekt/%3\n")
                    .arg(name, noteWords[(n + 1) % noteWords.size()])
                    .arg(a);
        const QString file = folder + u'/' + title + QStringLiteral(".md");
        Files::writeText(file, text);
        out.notes.append(file);
        out.subpages.append(file);
      }
    }
  }
  return out;
}

}  // namespace bench
