#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "core/index/FuzzyMatch.h"
#include "core/index/NoteIndex.h"

class AppState;

// The notes as the palette scores them, made once per index instead of once per keystroke:
// their titles and fallback texts folded, the keys of their titles and the tags. Prepared on
// a worker whenever the state installs an index, and kept for every palette opened over it.
class PaletteCandidates : public QObject {
  Q_OBJECT
 public:
  struct Prepared {
    QSet<QString> titleKeys;
    std::vector<FuzzyMatch::Prepared> titles;     // one per note, in index order
    std::vector<FuzzyMatch::Prepared> fallbacks;  // the note's detail and title
    QList<TagCount> tags;
  };
  // Reads the index only; safe on any thread.
  static std::shared_ptr<const Prepared> make(const NoteIndex& index);

  // Follows the state's index from now on.
  explicit PaletteCandidates(AppState& state, QObject* parent = nullptr);

  // For the state's current index: the worker's result when it is in, else made now.
  std::shared_ptr<const Prepared> current();

 private:
  void prepareInBackground();

  AppState& m_state;
  qint64 m_version = -1;  // the index version m_prepared was made for
  std::shared_ptr<const Prepared> m_prepared;
};
