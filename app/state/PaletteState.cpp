/*
 * Each setter signals only on a real change; toggle closes the palette only when it is already
 * open in the same mode, otherwise it switches mode and clears the query.
 */
#include "app/state/PaletteState.h"

void PaletteState::setPresented(bool v) {
  if (v == m_presented) return;
  m_presented = v;
  emit presentedChanged();
}

void PaletteState::setMode(PaletteMode m) {
  if (m == m_mode) return;
  m_mode = m;
  emit modeChanged();
}

void PaletteState::setQuery(const QString& q) {
  if (q == m_query) return;
  m_query = q;
  emit queryChanged();
}

void PaletteState::toggle(PaletteMode m) {
  if (m_presented && m_mode == m) {
    setPresented(false);
    return;
  }
  show(m, QString());
}

void PaletteState::show(PaletteMode m, const QString& query) {
  setMode(m);
  setQuery(query);
  setPresented(true);
  // Rises on every show, so views notice a reopening even when mode, query and visibility stay the
  // same.
  ++m_openToken;
  emit openTokenChanged();
  if (showMainWindow) showMainWindow();
}
