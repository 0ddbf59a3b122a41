/*
 * Shows terminals as rows built from the plain values in m_rows. setRows() sorts and stores them,
 * and reload() draws from them alone. After follow(), the registry's signals lead to
 * refreshFromRegistry(), which takes a snapshot of the sessions with rowsFrom() and passes it to
 * setRows(). Clicks leave through onOpen, which follow() replaces with its own callback.
 */
#include "app/widgets/TerminalsWidget.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/look/Theme.h"
#include "app/state/TerminalSession.h"
#include "app/state/TerminalSessions.h"
#include "app/widgets/WidgetRow.h"

TerminalsWidget::TerminalsWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent)
    : WidgetView(std::move(env), widget, parent) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(2);
  connect(Theme::changes(), &ThemeChanges::changed, this, &TerminalsWidget::reload);
  reload();
}

void TerminalsWidget::setRows(QList<Row> rows) {
  // QString's < compares UTF-16 code units: capitals before small letters.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.name < b.name; });
  // Compared after sorting, so a mere change of order among differently named terminals doesn't
  // rebuild the rows.
  if (rows == m_rows && m_column->count() > 0) return;
  m_rows = std::move(rows);
  reload();
}

std::pair<QString, QColor> TerminalsWidget::status(const Row& row) {
  // The exit code goes before the attention level: an ended terminal with unread output reads
  // "beendet (0)". The test asks whether a code is present, so 0 counts as ended too.
  if (row.exitCode)
    return {QStringLiteral("beendet (") + QString::number(*row.exitCode) + QLatin1Char(')'),
            Theme::inkNS(0.3)};
  switch (row.level) {
    case TerminalAttention::Level::alert:
      return {QStringLiteral("wartet auf dich"), Theme::palette().accentNS};
    case TerminalAttention::Level::unread:
      return {QStringLiteral("neue Ausgabe"), Theme::inkNS(0.55)};
    case TerminalAttention::Level::none:
      break;
  }
  return {QStringLiteral("läuft"), Theme::inkNS(0.3)};
}

QString TerminalsWidget::symbol(const Row& row) {
  return row.key.startsWith(QLatin1String("tool/")) ? QStringLiteral("wrench.and.screwdriver")
                                                    : QStringLiteral("terminal");
}

void TerminalsWidget::reload() {
  WidgetRows::clear(m_column);
  if (m_rows.isEmpty())
    m_column->addWidget(new WidgetEmpty(
        QStringLiteral("Keine Shell läuft — Strg+J in einem Projekt oder Werkzeug."), this));
  for (const Row& r : m_rows) {
    const auto [text, colour] = status(r);
    auto* row = new WidgetRow(symbol(r), r.name, text, colour, colour, this);
    row->setHelp(r.displayPath);
    // A copy, since r refers into m_rows, which setRows() replaces. onOpen is looked up at click
    // time, so it may be set after the rows were built.
    const QString key = r.key;
    connect(row, &QAbstractButton::clicked, this, [this, key] {
      if (onOpen) onOpen(key);
    });
    m_column->addWidget(row);
  }
  updateGeometry();
}

QList<TerminalsWidget::Row> TerminalsWidget::rowsFrom(const TerminalSessions& terminals) {
  QList<Row> rows;
  for (const QString& key : terminals.keys()) {
    const TerminalSession* s = terminals.existing(key);
    if (!s) continue;
    Row r;
    r.key = key;
    r.name = s->target().name;
    r.exitCode = s->exitCode();
    r.displayPath = s->displayPath();
    // Without an attention entry the level keeps its default, none.
    if (const auto a = terminals.attention(key)) r.level = a->level;
    rows.append(r);
  }
  return rows;
}

void TerminalsWidget::follow(TerminalSessions* terminals) {
  if (!terminals) return;
  m_registry = terminals;
  connect(terminals, &TerminalSessions::sessionsChanged, this,
          &TerminalsWidget::refreshFromRegistry);
  connect(terminals, &TerminalSessions::attentionChanged, this,
          &TerminalsWidget::refreshFromRegistry);
  // The callback holds a guarded pointer, so a click after the registry is destroyed does nothing.
  QPointer<TerminalSessions> registry(terminals);
  onOpen = [registry](const QString& key) {
    if (registry) registry->openDrawer(key);
  };
  refreshFromRegistry();
}

void TerminalsWidget::refreshFromRegistry() {
  if (!m_registry) return;
  // Repeated on each refresh so that new sessions are connected as well. UniqueConnection stops
  // the known ones from being connected again; Qt supports it for member functions but not for
  // lambdas, so the slot has to stay a method.
  for (const QString& key : m_registry->keys())
    if (TerminalSession* s = m_registry->existing(key))
      connect(s, &TerminalSession::exitCodeChanged, this, &TerminalsWidget::refreshFromRegistry,
              Qt::UniqueConnection);
  setRows(rowsFrom(*m_registry));
}
