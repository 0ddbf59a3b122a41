/*
 * Keeps a card's record in step with the store. Each dashboardChanged looks the card up by id and
 * hands the stored record to setWidget, which calls reload only when options or source differ. A
 * card missing from the dashboard leaves the last record in place.
 */
#include "app/widgets/WidgetView.h"

#include <QRegularExpression>

#include "app/state/DashboardStore.h"

WidgetView::WidgetView(WidgetEnv env, const WidgetInstance& widget, QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_widget(widget) {
  if (m_env.store)
    connect(m_env.store, &DashboardStore::dashboardChanged, this, [this] {
      if (const auto w = m_env.store->dashboard().widget(m_widget.id)) setWidget(*w);
    });
}

void WidgetView::setWidget(const WidgetInstance& widget) {
  if (widget == m_widget) return;
  const bool changed = widget.options != m_widget.options || widget.source != m_widget.source;
  m_widget = widget;
  if (changed) reload();
}

QString WidgetView::option(const QString& key, const QString& fallback) const {
  return m_widget.options.contains(key) ? m_widget.options.value(key) : fallback;
}

std::optional<qint64> wholeNumber(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  // Digits alone do not prove the range: 9223372036854775808 matches the pattern but fails here.
  if (!ok) return std::nullopt;
  return n;
}
