#pragma once

#include <QDialog>
#include <optional>

#include "core/vault/Project.h"
#include "core/vault/VaultConfig.h"

class AppState;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The small window-modal sheet that names a new sub-page of one project, optionally with a
// template, shows which file will be made and makes it through the application state (which
// also shows the new page). Nothing is written before "Anlegen"; Escape cancels.
class NewSubpageSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int sheetWidth = 380;

  NewSubpageSheet(AppState& state, const Project& project, QWidget* parent = nullptr);

  // The line naming the file that a name would give in the project's folder right now.
  static QString fileHint(const Project& project, const QString& name, const VaultConfig& config);

  const Project& project() const { return m_project; }
  QLineEdit* nameField() const { return m_name; }
  QComboBox* templatePicker() const { return m_template; }  // none without templates
  QLabel* hintLabel() const { return m_hint; }
  QPushButton* createButton() const { return m_create; }
  QPushButton* cancelButton() const { return m_cancel; }
  std::optional<QString> chosenTemplate() const;

  // Makes the sub-page; the sheet closes when a file was made and stays open otherwise.
  void create();

 private:
  void follow();
  void restyle();
  void fitLines();

  AppState& m_state;
  Project m_project;
  QLabel* m_title;
  QLineEdit* m_name;
  QComboBox* m_template = nullptr;
  QLabel* m_templateLabel = nullptr;
  QLabel* m_hint;
  QPushButton* m_cancel;
  QPushButton* m_create;
};
