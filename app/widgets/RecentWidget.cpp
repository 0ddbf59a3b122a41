/*
 * Lists recently opened notes as rows that open their note on a click. reload() empties the column
 * and refills it from notes(), which looks up the recent ids in the index until count() notes are
 * found. It runs at construction and again on a new index version, a change of the recent notes
 * setting or a new theme.
 */
#include "app/widgets/RecentWidget.h"

#include <QVBoxLayout>

#include "app/look/NoteSymbol.h"
#include "app/look/Theme.h"
#include "app/settings/SettingKeys.h"
#include "app/state/AppState.h"
#include "app/widgets/WidgetRow.h"
#include "platform/UserDefaults.h"

RecentWidget::RecentWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent)
    : WidgetView(std::move(env), widget, parent) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(2);
  if (AppState* s = this->env().state)
    connect(s, &AppState::indexVersionChanged, this, &RecentWidget::reload);
  if (UserDefaults* d = this->env().defaults)
    connect(d, &UserDefaults::changed, this, [this](const QString& key) {
      if (key == SettingKeys::recentNotes) reload();
    });
  connect(Theme::changes(), &ThemeChanges::changed, this, &RecentWidget::reload);
  reload();
}

qint64 RecentWidget::count() const {
  return wholeNumber(option(QStringLiteral("count"), QStringLiteral("8"))).value_or(8);
}

QList<IndexedNote> RecentWidget::notes() const {
  QList<IndexedNote> out;
  AppState* s = env().state;
  const qint64 n = count();
  if (!s || n <= 0) return out;
  for (const QString& id : s->recentNotes()) {
    // The limit counts found notes, so an id the index doesn't know takes no place: with a count
    // of 2, the ids a, unknown, b give a and b.
    if (out.size() >= n) break;
    if (const auto note = s->index().noteWithId(id)) out.append(*note);
  }
  return out;
}

// Rebuilds without comparing with the rows before, so a theme change can be connected to it
// directly.
void RecentWidget::reload() {
  WidgetRows::clear(m_column);
  const QList<IndexedNote> shown = notes();
  if (shown.isEmpty())
    m_column->addWidget(new WidgetEmpty(QStringLiteral("Noch nichts geöffnet."), this));
  for (const IndexedNote& note : shown) {
    auto* row = new WidgetRow(NoteSymbol::of(note.source.kind), note.source.title,
                              note.source.detail, std::nullopt, std::nullopt, this);
    const IndexedNote copy = note;
    connect(row, &QAbstractButton::clicked, this, [this, copy] {
      if (AppState* s = env().state) s->open(copy);
    });
    m_column->addWidget(row);
  }
  updateGeometry();
}
