#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/notes/Frontmatter.h"

#include <QCalendarWidget>

#include "app/note/FlowChips.h"

class AppState;
class QHBoxLayout;
class QLabel;
#include <QAbstractButton>
#include <QLineEdit>
class QMenu;

// One frontmatter property of a note page: symbol and label of the key, then an editor for
// its value, chosen by the value: chips with an add field for a list, a date button with a
// calendar for a "yyyy-MM-dd" text, a text field for any other text. Every change is written
// at once into the row's own note file through the application state; the row keeps nothing
// but the text being typed, and shows the entry it is given after the note changed.
class PropertyRow : public QWidget {
  Q_OBJECT
 public:
  enum class Editor { list, date, text };

  PropertyRow(AppState& state, const QString& filePath, const Frontmatter::Entry& entry,
              QWidget* parent = nullptr);
  ~PropertyRow() override;

  static Editor editorFor(const Frontmatter::Value& value);

  const Frontmatter::Entry& entry() const { return m_entry; }
  // The note the row writes to; fixed for the row's life.
  QString filePath() const { return m_filePath; }
  Editor editor() const { return m_editor; }
  // Shows a changed entry of the same key. A text field with the focus keeps its draft.
  void setEntry(const Frontmatter::Entry& entry);

  // Writes the text field's draft when, trimmed, it differs from the stored text.
  void commit();
  // Whether the text field holds typed text that is not yet written.
  bool hasPendingDraft() const;
  // Stops reacting to focus changes (the row is about to go).
  void detach();

  // The widgets of the value editor; null where the value has another editor.
  QLineEdit* textField() const { return m_textField; }
  QLineEdit* addField() const { return m_addField; }
  FlowChips* chips() const { return m_chips; }
  QAbstractButton* dateButton() const { return m_dateButton; }
  QCalendarWidget* calendar() const { return m_calendar; }
  QLabel* keyLabel() const { return m_keyLabel; }
  bool hovering() const { return m_hovering; }

  // The menu of the row: "Entfernen" alone, or below the edit menu of the given field.
  QMenu* makeContextMenu(QWidget* parent, QLineEdit* field = nullptr);
  void removeProperty();
  void openCalendar();

  // List values split into the never-shown system tags and the shown items, each in order.
  static QStringList systemItems(const QStringList& items);
  static QStringList shownItems(const QStringList& items);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void showContextMenu(const QPoint& globalPos, QLineEdit* field);
  void buildEditor();
  void clearEditor();
  void updateEditor();
  void restyle();
  void addItem();
  void removeItem(const QString& text);
  void pickDate(const QDate& day);
  void write(const Frontmatter::Value& value);

  AppState& m_state;
  const QString m_filePath;
  Frontmatter::Entry m_entry;
  Editor m_editor = Editor::text;
  bool m_detached = false;
  bool m_hovering = false;

  QWidget* m_symbol;
  QLabel* m_keyLabel;
  QHBoxLayout* m_valueLayout;
  QWidget* m_value = nullptr;
  QPointer<QLineEdit> m_textField;
  QPointer<QLineEdit> m_addField;
  QPointer<FlowChips> m_chips;
  QPointer<QAbstractButton> m_dateButton;
  QPointer<QWidget> m_calendarPopup;
  QPointer<QCalendarWidget> m_calendar;
};
