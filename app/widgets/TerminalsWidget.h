#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "app/widgets/WidgetView.h"
#include "core/terminal/TerminalAttention.h"

class QVBoxLayout;
class TerminalSessions;

// The live terminals as rows sorted by their target's name (code-point order, so capitals
// come first), each with its state: "beendet (code)", "wartet auf dich", "neue Ausgabe" or
// "läuft". A click opens that terminal's drawer. The rows are plain values, so the widget
// does not depend on how terminals run; `follow` feeds it from the registry.
class TerminalsWidget : public WidgetView {
  Q_OBJECT
 public:
  struct Row {
    QString key;  // "tool/" + slug for a tool's terminal, else a project's key
    QString name;
    std::optional<int> exitCode;  // set once the process ended (-1 without a code)
    QString displayPath;
    TerminalAttention::Level level = TerminalAttention::Level::none;
    bool operator==(const Row&) const = default;
  };

  TerminalsWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent = nullptr);

  void reload() override;
  // Sorted here; shown at once.
  void setRows(QList<Row> rows);
  const QList<Row>& rows() const { return m_rows; }
  // Called with the row's key on a click.
  std::function<void(const QString& key)> onOpen;

  static std::pair<QString, QColor> status(const Row& row);
  static QString symbol(const Row& row);

  // The registry's sessions as rows.
  static QList<Row> rowsFrom(const TerminalSessions& terminals);
  // Keeps the widget's rows in step with the registry (sessions, attention, exit codes) and
  // opens drawers through it.
  void follow(TerminalSessions* terminals);

 private:
  void refreshFromRegistry();
  QPointer<TerminalSessions> m_registry;
  QVBoxLayout* m_column = nullptr;
  QList<Row> m_rows;
};
