/*
 * Collects due notes from the index and shows them as clickable rows. Index changes and a new day
 * lead to reload(), which compares a key of all inputs and runs compute() only when it differs;
 * compute() then ends in redraw(). A theme change goes straight to redraw(), because the rows get
 * their colours when they are made and the items stay valid.
 */
#include "app/widgets/DueWidget.h"

#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/widgets/DayWatch.h"
#include "app/widgets/WidgetRow.h"
#include "core/notes/NoteProperties.h"

DueWidget::DueWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent)
    : WidgetView(std::move(env), widget, parent) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(2);
  m_day = new DayWatch(this->env().now, this);
  connect(m_day, &DayWatch::dayChanged, this, &DueWidget::reload);
  if (AppState* s = this->env().state)
    connect(s, &AppState::indexVersionChanged, this, &DueWidget::reload);
  connect(Theme::changes(), &ThemeChanges::changed, this, &DueWidget::redraw);
  // m_key is still empty here while a computed key has two separators, so this first call does
  // compute.
  reload();
}

std::optional<qint64> DueWidget::range() const {
  const QString raw = option(QStringLiteral("range"), QStringLiteral("14"));
  if (raw == QLatin1String("all")) return std::nullopt;
  return wholeNumber(raw);
}

// Joins whatever compute() depends on; a new input must be added here too, or reload() will skip
// it. Index version 5 with the default range starts with "5|14|", followed by the ISO day.
QString DueWidget::computeKey() const {
  const auto r = range();
  return QString::number(env().state ? env().state->indexVersion() : 0) + QLatin1Char('|') +
         (r ? QString::number(*r) : QStringLiteral("all")) + QLatin1Char('|') +
         env().today().date().toString(Qt::ISODate);
}

void DueWidget::reload() {
  const QString key = computeKey();
  if (key == m_key) return;
  m_key = key;
  compute();
}

void DueWidget::compute() {
  QList<DueItems::Note> notes;
  if (AppState* s = env().state) {
    for (const IndexedNote& note : s->index().notes()) {
      // Frontmatter has to open on the first line, so other notes are dropped before their whole
      // text is gathered.
      if (note.lines.isEmpty() || !note.lines.utf8Line(0).startsWith("---")) continue;
      notes.append({note.source.id, note.source.title, note.lines.text()});
    }
  }
  m_items = DueItems::collect(notes, env().today(), range());
  redraw();
}

QString DueWidget::label(const DueItem& item, const QDate& today) {
  const qint64 n = item.daysLeft;
  if (n == 0) return QStringLiteral("heute");
  if (n == 1) return QStringLiteral("morgen");
  if (n >= 2 && n <= 6) return QStringLiteral("in %1 Tagen").arg(n);
  if (n >= 7) return NoteProperties::shortDate(item.date.date(), today);
  if (n == -1) return QStringLiteral("seit gestern");
  // Only -2 and below get here; the sign is turned, so -3 reads "seit 3 Tagen".
  return QStringLiteral("seit %1 Tagen").arg(-n);
}

void DueWidget::open(const DueItem& item) {
  AppState* s = env().state;
  if (!s) return;
  // Looked up by id at click time, so a note that has left the index since the row was made opens
  // nothing.
  if (const auto note = s->index().noteWithId(item.noteId)) s->open(*note);
}

void DueWidget::redraw() {
  WidgetRows::clear(m_column);
  if (m_items.isEmpty())
    m_column->addWidget(new WidgetEmpty(QStringLiteral("Nichts fällig."), this));
  const QDate today = env().today().date();
  const QColor accent = Theme::palette().accentNS;
  for (const DueItem& item : m_items) {
    const bool overdue = item.daysLeft < 0;
    auto* row = new WidgetRow(
        overdue ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("circle"),
        item.title, label(item, today), item.daysLeft < 1 ? accent : Theme::inkNS(0.3),
        overdue ? accent : Theme::inkNS(0.45), this);
    const DueItem copy = item;
    connect(row, &QAbstractButton::clicked, this, [this, copy] { open(copy); });
    m_column->addWidget(row);
  }
  updateGeometry();
}
