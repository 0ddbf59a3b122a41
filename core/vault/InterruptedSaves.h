#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The hidden temporary files (".<name>.XXXXXX") that an atomic save leaves beside a note
// when the program dies between writing and renaming. At start they are settled so that
// no text is lost and none lingers: the temporary becomes the note where the note is gone
// or empty, is kept as a conflict copy where the note holds something else, and is removed
// where it equals the note. Only temporaries of Markdown notes are touched.
namespace InterruptedSaves {

struct Outcome {
  QStringList restored;   // notes that took a temporary's text
  QStringList keptAside;  // conflict copies written
  QStringList removed;    // temporaries removed (their text was already in place)
  bool operator==(const Outcome&) const = default;
};

// Settles the temporaries directly in each folder whose last change lies before
// `now` - `minimumAgeSecs` (a younger one may belong to a save that is still running).
// `now` also stamps a conflict copy's name, as the phone sync stamps its copies.
Outcome settle(const QStringList& folders, const QDateTime& now, qint64 minimumAgeSecs = 60);

// "Privat (Konflikt Wiederherstellung 2025-03-10 09-00).md": beside the note, named the
// way the phone sync names its conflict copies.
QString conflictCopyName(const QString& noteName, const QDateTime& at);

}  // namespace InterruptedSaves
