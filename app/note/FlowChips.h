#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class FlowLayout;

// One removable chip: the item's text on a faint capsule with a small remove button.
class PropertyChip : public QWidget {
  Q_OBJECT
 public:
  explicit PropertyChip(const QString& text, QWidget* parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString& text);
  QAbstractButton* removeButton() const { return m_remove; }

 signals:
  void removeClicked(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();

  QString m_text;
  QLabel* m_label;
  QAbstractButton* m_remove;
};

// A list of texts as removable chips in a flow, followed by one trailing widget of the
// caller's (the property row's add field). Chips are kept by position: setting new items
// reuses the chips that stay, so two equal texts are two chips that each report their own
// text. The list changes only when the caller passes new items.
class FlowChips : public QWidget {
  Q_OBJECT
 public:
  FlowChips(const QStringList& items, QWidget* trailing, QWidget* parent = nullptr);

  QStringList items() const { return m_items; }
  void setItems(const QStringList& items);
  QList<PropertyChip*> chips() const { return m_chips; }
  QWidget* trailing() const { return m_trailing; }

 signals:
  // A chip's remove button was pressed; the chip stays until new items are passed.
  void removeRequested(const QString& text);

 private:
  FlowLayout* m_flow;
  QStringList m_items;
  QList<PropertyChip*> m_chips;
  QPointer<QWidget> m_trailing;
};
