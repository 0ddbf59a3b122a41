#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

class QAbstractButton;

// A row of segments, one value each. It may show no selection at all (a stored value that
// none of the segments offers); a click selects one segment and reports its value.
class SegmentedPicker : public QWidget {
  Q_OBJECT
 public:
  // (value, label) pairs in order.
  SegmentedPicker(const QList<std::pair<QString, QString>>& segments, QWidget* parent = nullptr);

  std::optional<QString> value() const { return m_value; }
  // A value no segment has shows none selected. Emits nothing.
  void setValue(const std::optional<QString>& value);
  QAbstractButton* segment(const QString& value) const;
  QStringList labels() const;

  QSize sizeHint() const override;

 signals:
  void picked(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<std::pair<QString, QString>> m_segments;
  QList<QAbstractButton*> m_buttons;
  std::optional<QString> m_value;
};
