/*
 * Folds an index's titles and fallback texts ahead of time, so that scoring a query does not
 * repeat that work. An index change starts a worker on a snapshot, and its result is kept if its
 * version is still the state's and nothing was made for that version meanwhile. A caller that asks
 * sooner gets a set built on its own thread.
 */
#include "app/palette/PaletteCandidates.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include "app/state/AppState.h"
#include "core/notes/WikiLinks.h"

std::shared_ptr<const PaletteCandidates::Prepared> PaletteCandidates::make(const NoteIndex& index) {
  auto out = std::make_shared<Prepared>();
  const QList<IndexedNote>& notes = index.notes();
  out->titleKeys.reserve(notes.size());
  out->titles.reserve(size_t(notes.size()));
  out->fallbacks.reserve(size_t(notes.size()));
  for (const IndexedNote& n : notes) {
    out->titleKeys.insert(WikiLinks::key(n.title()));
    out->titles.emplace_back(n.title());
    out->fallbacks.emplace_back(n.source.detail + u' ' + n.title());
  }
  out->tags = index.allTags();
  return out;
}

PaletteCandidates::PaletteCandidates(AppState& state, QObject* parent)
    : QObject(parent), m_state(state) {
  connect(&m_state, &AppState::indexVersionChanged, this, &PaletteCandidates::prepareInBackground);
  // An index installed before the connection above sends no signal here, so it is prepared at
  // once.
  if (m_state.indexVersion() > 0) prepareInBackground();
}

void PaletteCandidates::prepareInBackground() {
  const qint64 version = m_state.indexVersion();
  auto* watcher = new QFutureWatcher<std::shared_ptr<const Prepared>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, version] {
    watcher->deleteLater();
    // A newer index makes this one moot; a palette that could not wait made it already.
    if (version == m_state.indexVersion() && version != m_version) {
      m_prepared = watcher->result();
      m_version = version;
    }
  });
  // The future is set after finished is connected, so a quick result cannot be missed.
  watcher->setFuture(QtConcurrent::run([index = m_state.indexSnapshot()] { return make(*index); }));
}

std::shared_ptr<const PaletteCandidates::Prepared> PaletteCandidates::current() {
  if (m_version != m_state.indexVersion() || !m_prepared) {
    m_prepared = make(m_state.index());
    m_version = m_state.indexVersion();
  }
  return m_prepared;
}
