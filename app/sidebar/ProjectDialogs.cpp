/*
 * Builds the prompts for creating a project and for renaming a sub-page, and picks the project a
 * new sub-page belongs to. Both prompts are a SidebarPromptDialog with its own texts; the
 * functions return it without showing it, so the caller has to open it. The work happens in the
 * handler of `accepted`, which reads the field and calls the state. The handlers hold copies of
 * the project and page and a QPointer to the state, because they run long after the function has
 * returned.
 */
#include "app/sidebar/ProjectDialogs.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "core/text/Text.h"

SidebarPromptDialog::SidebarPromptDialog(const QString& title, const QString& message,
                                         const QString& prompt, const QString& confirm,
                                         QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setWindowModality(Qt::WindowModal);
  // Closing schedules the deletion instead of doing it at once, so the accepted handlers can still
  // read the field. The dialog must be created with new, and a kept pointer is dead soon after
  // closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedWidth(360);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);
  m_title = new QLabel(title, this);
  m_title->setTextFormat(Qt::PlainText);
  m_title->setFont(Font::adhd(14, QFont::DemiBold));
  m_title->setWordWrap(true);
  column->addWidget(m_title);
  m_message = new QLabel(message, this);
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  column->addWidget(m_message);
  m_field = new QLineEdit(this);
  m_field->setPlaceholderText(prompt);
  m_field->setAccessibleName(prompt);
  column->addWidget(m_field);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  // A push button in a dialog is auto-default and would take over Return while it has the focus.
  // With this off, Return confirms even when the focus is on Cancel.
  m_cancel->setAutoDefault(false);
  m_confirm = new QPushButton(confirm, this);
  m_confirm->setDefault(true);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_confirm);
  column->addLayout(buttons);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
  m_field->setFocus();
}

namespace ProjectDialogs {

SidebarPromptDialog* newProject(AppState& state, const std::optional<Project>& parent,
                                QWidget* window) {
  const QString title =
      parent ? QStringLiteral("Neues Subprojekt in „") + parent->name + QStringLiteral("“")
             : QStringLiteral("Neues Projekt");
  const QString message =
      state.usingFolderProjects()
          ? QStringLiteral("Erstellt einen Ordner unter „") +
                QFileInfo(state.config().projectsRoot()).fileName() +
                QStringLiteral("“ im Speicherort.")
          : QStringLiteral(
                "Nur in der App — die project-map.json bleibt unangetastet. Dateien "
                "landen unter Projects/{Name}/ im Vault.");
  auto* dialog = new SidebarPromptDialog(title, message, QStringLiteral("Projektname"),
                                         QStringLiteral("Anlegen"), window);
  dialog->setObjectName(QStringLiteral("newProjectDialog"));
  QPointer<AppState> weak = &state;
  QObject::connect(dialog, &QDialog::accepted, dialog, [weak, dialog, parent] {
    if (!weak) return;
    const QString typed = dialog->field()->text();
    if (!weak->addCustomProject(typed, parent)) return;
    // The new project is looked up by its trimmed name, so a typed "Garten " is searched as
    // "Garten". The first pass also compares the parent, as the same name may exist under another
    // project; an empty parentSlug matches top-level projects.
    const QString name = Text::trimmedWithLineBreaks(typed);
    const std::optional<QString> parentSlug =
        parent ? std::optional<QString>(parent->slug) : std::nullopt;
    const Project* found = nullptr;
    for (const Project& p : weak->projects())
      if (p.name == name && p.parentSlug() == parentSlug) {
        found = &p;
        break;
      }
    // No project of that name under the wanted parent: take the first one with the name, wherever
    // it sits. If that fails too, the selection stays as it is.
    if (!found)
      for (const Project& p : weak->projects())
        if (p.name == name) {
          found = &p;
          break;
        }
    if (found) weak->setLastSelection(QStringLiteral("p:") + found->slug);
  });
  return dialog;
}

SidebarPromptDialog* renameSubpage(AppState& state, const SubPage& page, const Project& project,
                                   QWidget* window) {
  auto* dialog = new SidebarPromptDialog(
      QStringLiteral("Unterseite umbenennen"),
      QStringLiteral("Nur die Datei wird umbenannt. Links mit dem alten Namen zeigen danach ins "
                     "Leere."),
      QStringLiteral("Name"), QStringLiteral("Umbenennen"), window);
  dialog->setObjectName(QStringLiteral("renameSubpageDialog"));
  dialog->field()->setText(page.name);
  dialog->field()->selectAll();
  QPointer<AppState> weak = &state;
  QObject::connect(dialog, &QDialog::accepted, dialog, [weak, dialog, page, project] {
    // The text goes on as typed, even when empty or unchanged; judging it is left to the state.
    if (weak) weak->renameSubpage(page, project, dialog->field()->text());
  });
  return dialog;
}

// A slug that matches no project falls back to the current project just as an empty one does. The
// result is empty when there is no current project either, so callers must check it.
std::optional<Project> subpageTarget(const AppState& state, const QString& slug) {
  if (!slug.isEmpty())
    if (auto project = state.projectWithSlug(slug)) return project;
  return state.currentProject();
}

}  // namespace ProjectDialogs
