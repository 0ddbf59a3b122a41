#pragma once

#include <QWidget>

#include "app/widgets/WidgetEnv.h"
#include "core/board/Dashboard.h"

// The base of the card contents of the widget kinds: it keeps the card's record, follows
// the store so a changed option redraws at once, and calls `reload` whenever what it shows
// may have changed.
class WidgetView : public QWidget {
  Q_OBJECT
 public:
  WidgetView(WidgetEnv env, const WidgetInstance& widget, QWidget* parent = nullptr);

  const WidgetInstance& widget() const { return m_widget; }
  const WidgetEnv& env() const { return m_env; }
  // A new record of the same card; reloads when it differs.
  void setWidget(const WidgetInstance& widget);
  // Reads everything again and redraws.
  virtual void reload() = 0;

 protected:
  // The option's text, else the default.
  QString option(const QString& key, const QString& fallback) const;

 private:
  WidgetEnv m_env;
  WidgetInstance m_widget;
};

// A decimal whole number, an optional sign and digits only, within 64 bits; else none.
std::optional<qint64> wholeNumber(const QString& text);
