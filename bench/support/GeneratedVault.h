#pragma once

// A generated vault for benchmarks: projects with sub-pages, plain notes in topic folders,
// daily notes and the three pages, with frontmatter tags, marker lines, code fences, wiki
// links (a hub note among their targets) and hashtags. Seeded, so every run sees the same
// notes. The texts are made in memory; the caller writes them or indexes them directly.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <random>

#include "core/index/NoteIndex.h"
#include "core/vault/Project.h"

namespace bench {

struct GeneratedNote {
  QString path;
  QString title;
  QString id;  // the id the collector gives the note
  NoteKind kind;
  QString text;
  QString projectSlug;  // sub-pages only
};

struct VaultShape {
  int projects = 40;
  int pagesPerProject = 15;
  int plainNotes = 2357;  // in topic folders
  int dailies = 400;
  int linkPercent = 18;  // share of lines that carry a wiki link
};

struct GeneratedVault {
  QList<Project> projects;
  QStringList titles;
  QList<GeneratedNote> notes;
};

inline const QStringList& words() {
  static const QStringList list = {
      "Angebot",   "Besprechung", "Termin",    "Kunde",         "Rechnung", "Entwurf", "Änderung",
      "Übersicht", "für",         "und",       "der",           "die",      "das",     "mit",
      "Planung",   "Budget",      "Woche",     "Treffen",       "Liste",    "Aufgabe", "erledigt",
      "offen",     "wichtig",     "Prüfung",   "Größe",         "Straße",   "Projekt", "Idee",
      "Notiz",     "Konzept",     "Freigabe",  "Lieferung",     "morgen",   "heute",   "nächste",
      "Version",   "Fehler",      "Umsetzung", "Schnittstelle", "Daten",    "Bericht", "Ablauf"};
  return list;
}

inline GeneratedVault generateVault(const QString& root, const VaultShape& shape = {}) {
  GeneratedVault v;
  std::mt19937 rng(42);
  auto pick = [&](const QStringList& list) { return list[int(rng() % list.size())]; };
  auto chance = [&](int percent) { return int(rng() % 100) < percent; };

  // Names first, so that links point at notes that exist.
  for (int p = 0; p < shape.projects; ++p) {
    const QString name = QStringLiteral("Kunde %1").arg(p + 1);
    const QString slug = QStringLiteral("kunde-%1").arg(p + 1);
    const QString folder = root + "/Projekte/" + name;
    v.projects.append({name, slug, "folder", "", folder});
    v.notes.append(
        {folder + "/" + name + ".md", name, "vododi/" + slug, NoteKind::project, {}, {}});
    v.titles.append(name);
    for (int s = 0; s < shape.pagesPerProject; ++s) {
      const QString page = pick(words()) + " " + QString::number(s + 1);
      v.notes.append({folder + "/" + page + ".md",
                      page,
                      "sub/" + slug + "/" + page,
                      NoteKind::subpage,
                      {},
                      slug});
      v.titles.append(page);
    }
  }
  for (int i = 0; i < shape.plainNotes; ++i) {
    const QString title = pick(words()) + " " + pick(words()) + " " + QString::number(i);
    const QString path =
        root + QStringLiteral("/Notizen/Thema %1/Teil %2/").arg(i % 30).arg(i % 4) + title + ".md";
    v.notes.append({path, title, "file:" + path, NoteKind::file, {}, {}});
    v.titles.append(title);
  }
  const QDate last(2024, 6, 30);
  for (int d = 0; d < shape.dailies; ++d) {
    const QString day = last.addDays(-d).toString("yyyy-MM-dd");
    v.notes.append(
        {root + "/Tagesnotizen/" + day + ".md", day, "daily/" + day, NoteKind::daily, {}, {}});
  }
  v.notes.append({root + "/Main.md", "Main", "file:" + root + "/Main.md", NoteKind::file, {}, {}});
  v.notes.append({root + "/Privat.md", "Privat", "page/private", NoteKind::page, {}, {}});
  v.notes.append({root + "/Arbeit.md", "Arbeit", "page/work", NoteKind::page, {}, {}});

  for (GeneratedNote& note : v.notes) {
    QString text;
    if (chance(50))
      text += "---\ntags: [" + pick(words()).toLower() + ", projekt/" +
              QString::number(rng() % 40) + "]\nstatus: offen\n---\n";
    text += "# " + pick(words()) + "\n\n";
    const int lines = 6 + int(rng() % 40);  // about 2 KB on average
    const bool fences = chance(15);         // notes with code blocks
    bool inFence = false;
    for (int l = 0; l < lines; ++l) {
      if (fences && chance(10)) {
        text += inFence ? "```\n" : "```swift\n";
        inFence = !inFence;
        continue;
      }
      QString line = chance(30) ? QStringLiteral("→ ") : QString();
      if (chance(5)) line = QStringLiteral("✓ ");
      const int n = 4 + int(rng() % 14);
      for (int w = 0; w < n; ++w) line += (w ? " " : "") + pick(words());
      if (chance(shape.linkPercent)) {
        // One link in fifty goes to the first project: a hub with a few hundred backlinks.
        const QString target = chance(2) ? v.titles.first() : pick(v.titles);
        line += chance(20) ? " [[" + target + "|" + pick(words()) + "]]" : " [[" + target + "]]";
      }
      if (chance(8)) line += " #" + pick(words()).toLower();
      if (rng() % 1000 == 0) line += QString::fromUtf8(" Zahnärztin");  // a rare word
      if (chance(4)) line += " `inline [[code]]`";
      text += line + "\n";
    }
    note.text = text;
  }
  return v;
}

}  // namespace bench
