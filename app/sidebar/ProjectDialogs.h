#pragma once

#include <QDialog>
#include <optional>

#include "core/vault/Project.h"
#include "core/vault/SubPages.h"

class AppState;
class QLabel;
class QLineEdit;
class QPushButton;

// A small window-modal question with a title, a message, one text field and two buttons;
// Return answers the default button, Escape cancels. It deletes itself when closed.
class SidebarPromptDialog : public QDialog {
  Q_OBJECT
 public:
  SidebarPromptDialog(const QString& title, const QString& message, const QString& prompt,
                      const QString& confirm, QWidget* parent);
  QLineEdit* field() const { return m_field; }
  QLabel* titleLabel() const { return m_title; }
  QLabel* messageLabel() const { return m_message; }
  QPushButton* confirmButton() const { return m_confirm; }
  QPushButton* cancelButton() const { return m_cancel; }

 private:
  QLabel* m_title;
  QLabel* m_message;
  QLineEdit* m_field;
  QPushButton* m_cancel;
  QPushButton* m_confirm;
};

namespace ProjectDialogs {

// "Neues Projekt" (or a sub-project of `parent`): creates the project through the state and
// opens its page. A clash or a failed folder closes it with the state's status line; a blank
// name closes it without a word.
SidebarPromptDialog* newProject(AppState& state, const std::optional<Project>& parent,
                                QWidget* window);

// "Unterseite umbenennen": renames the sub-page's file through the state.
SidebarPromptDialog* renameSubpage(AppState& state, const SubPage& page, const Project& project,
                                   QWidget* window);

// The project a new sub-page goes to: the project with exactly that slug, else the current one.
std::optional<Project> subpageTarget(const AppState& state, const QString& slug);

}  // namespace ProjectDialogs
