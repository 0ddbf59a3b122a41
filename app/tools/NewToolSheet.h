#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <functional>

#include "core/tools/Tools.h"

class AppState;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The sheet that creates a tool: name, what it should do, its permissions and the engine
// that builds it. "Anlegen und bauen" creates the folder, shows the tool's page and hands
// the description to the builder 0.4 s later.
class NewToolSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int buildDelayMs = 400;

  NewToolSheet(AppState& state, QWidget* parent = nullptr);

  // "Ordner: Werkzeuge/<folder>", or "Bitte einen Namen eingeben.".
  QString folderHint() const;
  // The action of "Anlegen und bauen".
  void create();

  QLineEdit* nameField() const { return m_name; }
  QPlainTextEdit* descriptionField() const { return m_description; }
  QCheckBox* permissionBox(ToolPermission p) const;
  QPushButton* engineButton(int index) const { return m_engines.value(index); }
  QPushButton* createButton() const { return m_create; }
  QPushButton* cancelButton() const { return m_cancel; }
  QLabel* hintLabel() const { return m_hint; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void restyle();

  AppState& m_state;
  QLineEdit* m_name;
  QPlainTextEdit* m_description;
  QList<QCheckBox*> m_permissions;
  QList<QPushButton*> m_engines;
  QButtonGroup* m_engineGroup;
  QLabel* m_hint;
  QPushButton* m_cancel;
  QPushButton* m_create;
  QList<QLabel*> m_captions;
  QLabel* m_title;
};
