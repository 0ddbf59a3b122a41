#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/notes/Frontmatter.h"

class AppState;
class PropertyRow;
#include <QDialog>
#include <QLineEdit>
class QMenu;
class QVBoxLayout;

// The frontmatter properties in the head of a note page: one editable row per listed entry,
// then the "Eigenschaft" menu that adds a suggested key or one the user names in the dialog
// "Eigene Eigenschaft". It writes only new properties; rows change and remove their own.
//
// Rows are kept by (file, key, occurrence): new entries update the rows that stay in place,
// so a row keeps its widget, focus and draft, and only rows that come or go are made or
// removed. Given another note, it first writes the pending drafts into their own file.
class PropertiesSection : public QWidget {
  Q_OBJECT
 public:
  PropertiesSection(AppState& state, const QString& filePath, QWidget* parent = nullptr);
  ~PropertiesSection() override;

  QString filePath() const { return m_filePath; }
  // Another note: drafts go into the note they were typed in, then the rows are cleared.
  void setFilePath(const QString& filePath);
  // The same note under a new path (renamed outside): the rows are made for it, and nothing
  // is written to the old path, where the note no longer is.
  void followFile(const QString& filePath);
  const QList<Frontmatter::Entry>& entries() const { return m_entries; }
  void setEntries(const QList<Frontmatter::Entry>& entries);
  bool headHover() const { return m_headHover; }
  void setHeadHover(bool hover);
  bool revealTags() const { return m_revealTags; }

  // Adds a property by a key as typed or suggested (trimmed; nothing for a blank key or one
  // already present in any case; "tags" reveals a tags entry of system tags first).
  void add(const QString& key);
  // Opens the dialog for a key of the user's own with an empty field.
  void askCustomKey();

  QList<PropertyRow*> rows() const { return m_rows; }
  QAbstractButton* addButton() const { return m_addButton; }
  // The add menu's items as they would be offered now (titles, "" for the divider).
  QStringList menuTitles() const;
  QMenu* addMenu() const { return m_menu; }
  QDialog* customDialog() const { return m_dialog; }

 private:
  struct RowKey {
    QString file;
    QString key;
    int occurrence = 0;
    bool operator==(const RowKey&) const = default;
  };

  void rebuildMenu();
  void updateRows();
  void updateAddButton();
  void clearRows();
  void dropRow(PropertyRow* row);
  bool hasKey(const QString& lowerKey) const;

  AppState& m_state;
  QString m_filePath;
  QList<Frontmatter::Entry> m_entries;
  bool m_headHover = false;
  bool m_revealTags = false;
  bool m_switching = false;
  QVBoxLayout* m_column;
  QList<PropertyRow*> m_rows;
  QList<RowKey> m_rowKeys;
  QAbstractButton* m_addButton;
  QMenu* m_menu;
  QPointer<QDialog> m_dialog;
  QPointer<QLineEdit> m_dialogField;
};
