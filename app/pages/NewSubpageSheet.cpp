/*
 * Builds a fixed-width dialog for naming a sub-page and keeps its hint, button and height in step
 * with the typed name. Each text change runs follow(), which recomputes the hint, switches the
 * create button and ends in fitLines(). A theme change runs restyle(), which also ends there
 * because fonts alter the line heights. create() hands the name and the chosen template to the
 * application state and closes the sheet only on success.
 */
#include "app/pages/NewSubpageSheet.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "core/notes/Templates.h"
#include "core/vault/SubPages.h"

NewSubpageSheet::NewSubpageSheet(AppState& state, const Project& project, QWidget* parent)
    : QDialog(parent), m_state(state), m_project(project) {
  setObjectName(QStringLiteral("newSubpageSheet"));
  setWindowTitle(QStringLiteral("Neue Unterseite"));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(sheetWidth);
  // accept() and reject() delete the sheet too, so it has to be made with new.
  setAttribute(Qt::WA_DeleteOnClose);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);

  m_title =
      new QLabel(QStringLiteral("Neue Unterseite in „") + project.name + QStringLiteral("“"), this);
  // A project name containing markup is shown literally instead of being taken for rich text.
  m_title->setTextFormat(Qt::PlainText);
  // A long project name, like a long page name in the hint, takes a second line: the
  // sheet's width is fixed.
  m_title->setWordWrap(true);
  column->addWidget(m_title);

  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("subpageName"));
  m_name->setPlaceholderText(QStringLiteral("Name, z. B. Kickoff"));
  column->addWidget(m_name);

  // Without templates the row is left out and m_template stays null, which chosenTemplate() checks
  // for.
  const QStringList templates = Templates::list(state.config());
  if (!templates.isEmpty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_templateLabel = new QLabel(QStringLiteral("Vorlage"), this);
    m_template = new QComboBox(this);
    m_template->setObjectName(QStringLiteral("subpageTemplate"));
    m_templateLabel->setBuddy(m_template);
    // The empty item data marks "no template"; the other items carry their template file as data.
    m_template->addItem(QStringLiteral("Leer"), QString());
    const QStringList labels = Templates::labels(templates);
    // Relies on labels() returning one label per template in the same order.
    for (qsizetype i = 0; i < templates.size(); ++i) m_template->addItem(labels[i], templates[i]);
    row->addWidget(m_templateLabel);
    row->addWidget(m_template, 1);
    column->addLayout(row);
  }

  m_hint = new QLabel(this);
  m_hint->setObjectName(QStringLiteral("subpageHint"));
  m_hint->setTextFormat(Qt::PlainText);
  m_hint->setWordWrap(true);
  column->addWidget(m_hint);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  // Push buttons in a dialog are auto-default, so a focused cancel button would otherwise take
  // over the Return key.
  m_cancel->setAutoDefault(false);
  m_create = new QPushButton(QStringLiteral("Anlegen"), this);
  m_create->setDefault(true);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_create);
  column->addLayout(buttons);

  // Return in the field reaches the default button, which stays off for an empty name.
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_create, &QPushButton::clicked, this, &NewSubpageSheet::create);
  connect(m_name, &QLineEdit::textChanged, this, &NewSubpageSheet::follow);
  connect(Theme::changes(), &ThemeChanges::changed, this, &NewSubpageSheet::restyle);
  // Fonts first, then follow(): setting up the field emits no textChanged, so the first hint and
  // the disabled button come from this direct call.
  restyle();
  follow();
  m_name->setFocus();
}

QString NewSubpageSheet::fileHint(const Project& project, const QString& name,
                                  const VaultConfig& config) {
  QString cleaned = SubPages::sanitize(name);
  // An empty field still shows an example, the file that the word "Name" would give.
  if (cleaned.isEmpty()) cleaned = QStringLiteral("Name");
  const std::optional<QString> file = SubPages::newURL(project, cleaned, config);
  if (!file) return QStringLiteral("Dieser Name ist reserviert.");
  return QStringLiteral("Datei: ") + QFileInfo(*file).fileName() +
         QStringLiteral(" im Projektordner");
}

// Nothing is returned both when there is no picker and when "Leer" is selected.
std::optional<QString> NewSubpageSheet::chosenTemplate() const {
  if (!m_template) return std::nullopt;
  const QString file = m_template->currentData().toString();
  if (file.isEmpty()) return std::nullopt;
  return file;
}

void NewSubpageSheet::follow() {
  m_hint->setText(fileHint(m_project, m_name->text(), m_state.config()));
  // The button depends only on whether anything is left after cleaning; a reserved name changes
  // the hint alone.
  m_create->setEnabled(!SubPages::sanitize(m_name->text()).isEmpty());
  fitLines();
}

void NewSubpageSheet::fitLines() {
  // A window's layout does not ask its wrapping labels for their height at its width: the
  // labels say it themselves, and the sheet grows or shrinks to it.
  const int width = sheetWidth - 40;
  for (QLabel* label : {m_title, m_hint})
    label->setMinimumHeight(std::max(0, label->heightForWidth(width)));
  if (layout()) {
    // The layout has to take in the labels' new minimum heights before its total is read, or the
    // sheet would be sized for the previous text.
    layout()->activate();
    resize(sheetWidth, layout()->totalMinimumSize().height());
  }
}

void NewSubpageSheet::create() {
  // Checked again because this method is public and can be called without the button.
  if (SubPages::sanitize(m_name->text()).isEmpty()) return;
  if (m_state.createSubpage(m_project, m_name->text(), chosenTemplate())) {
    // With WA_DeleteOnClose this also disposes of the sheet, so no member may be used after it
    // returns to the event loop.
    accept();
  } else {
    follow();  // the files may have changed; the status line says what went wrong
  }
}

void NewSubpageSheet::restyle() {
  QPalette p = palette();
  p.setColor(QPalette::Window, Theme::panelBackground());
  p.setColor(QPalette::WindowText, Theme::inkNS(0.92));
  setPalette(p);
  QFont title = Font::adhd(15, QFont::DemiBold);
  m_title->setFont(title);
  m_hint->setFont(Font::adhd(11));
  // Taken after the sheet's palette is set, so the hint starts from the new colours and changes
  // just its text colour.
  QPalette hint = m_hint->palette();
  hint.setColor(QPalette::WindowText, Theme::inkNS(0.55));
  m_hint->setPalette(hint);
  fitLines();
}
