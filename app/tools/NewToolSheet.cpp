/*
 * Builds the dialog that creates a tool and carries out its order. The constructor lays out the
 * rows, and refresh then keeps the hint, the create button and the sheet's height in step with the
 * name and the list of tools. create passes the input to AppState, closes the sheet and, if there
 * is a description, schedules the build. The chosen engine is not kept in the sheet: a click
 * writes it to the defaults, and create reads it from there.
 */
#include "app/tools/NewToolSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/tools/ToolBuilder.h"
#include "app/tools/ToolChrome.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Text.h"
#include "core/vault/SubPages.h"
#include "platform/UserDefaults.h"

NewToolSheet::NewToolSheet(AppState& state, QWidget* parent) : QDialog(parent), m_state(state) {
  setObjectName(QStringLiteral("newToolSheet"));
  setWindowTitle(QStringLiteral("Neues Werkzeug"));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(440);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(14);

  m_title = new QLabel(QStringLiteral("Neues Werkzeug"), this);
  m_title->setFont(Font::adhd(15, QFont::DemiBold));
  layout->addWidget(m_title);

  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("name"));
  m_name->setPlaceholderText(QStringLiteral("Name, z. B. Stundenrechner"));
  layout->addWidget(m_name);

  auto* describe = new QVBoxLayout;
  describe->setSpacing(4);
  auto* what = new QLabel(QStringLiteral("Was soll es tun?"), this);
  m_captions.append(what);
  m_description = new QPlainTextEdit(this);
  m_description->setObjectName(QStringLiteral("description"));
  m_description->setFont(Font::adhd(13));
  m_description->setFixedHeight(90);
  // Tab moves on to the next field instead of typing a tab into the description.
  m_description->setTabChangesFocus(true);
  describe->addWidget(what);
  describe->addWidget(m_description);
  layout->addLayout(describe);

  auto* perms = new QVBoxLayout;
  perms->setSpacing(6);
  auto* may = new QLabel(QStringLiteral("Darf …"), this);
  m_captions.append(may);
  perms->addWidget(may);
  // The boxes are appended in the order of allCases(); permissionBox relies on that to find a box
  // by its index.
  for (ToolPermission p : ToolPermissions::allCases()) {
    auto* box = new QCheckBox(ToolPermissions::label(p), this);
    box->setObjectName(ToolPermissions::toRaw(p));
    box->setFont(Font::adhd(12));
    // Qt shows a tooltip that looks like markup as rich text, so the detail is escaped to appear
    // as written.
    box->setToolTip(ToolPermissions::detail(p).toHtmlEscaped());
    m_permissions.append(box);
    perms->addWidget(box);
  }
  layout->addLayout(perms);

  auto* engines = new QHBoxLayout;
  engines->setSpacing(0);
  auto* buildWith = new QLabel(QStringLiteral("Bauen mit"), this);
  m_captions.append(buildWith);
  engines->addWidget(buildWith);
  engines->addSpacing(10);
  m_engineGroup = new QButtonGroup(this);
  m_engineGroup->setExclusive(true);
  const ToolEngine chosen = ToolEngines::current(ToolChrome::defaults());
  for (ToolEngine e : ToolEngines::allCases()) {
    auto* b = new QPushButton(ToolEngines::label(e), this);
    b->setObjectName(ToolEngines::toRaw(e));
    b->setCheckable(true);
    b->setChecked(e == chosen);
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would take the
    // Return key from the create button.
    b->setAutoDefault(false);
    // The group id is the size of the list before appending, so it equals the button's index in
    // m_engines: 0 for the first.
    m_engineGroup->addButton(b, int(m_engines.size()));
    m_engines.append(b);
    engines->addWidget(b);
    // The choice is stored at the click, so it stays even if the sheet is cancelled.
    connect(b, &QPushButton::clicked, this,
            [e] { ToolEngines::setCurrent(ToolChrome::defaults(), e); });
  }
  engines->addStretch(1);
  layout->addLayout(engines);

  // A long name wraps the hint onto further lines rather than run past the sheet's edge.
  m_hint = new WrappedLabel(0, this);
  m_hint->setObjectName(QStringLiteral("hint"));
  m_captions.append(m_hint);
  layout->addWidget(m_hint);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  m_cancel->setAutoDefault(false);
  m_create = new QPushButton(QStringLiteral("Anlegen und bauen"), this);
  m_create->setDefault(true);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_create);
  layout->addLayout(buttons);

  // This runs after the last caption has been appended, so the hint gets the small font as well.
  for (QLabel* caption : m_captions) caption->setFont(Font::adhd(11));
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_create, &QPushButton::clicked, this, &NewToolSheet::create);
  connect(m_name, &QLineEdit::textChanged, this, &NewToolSheet::refresh);
  connect(&state, &AppState::toolsChanged, this, &NewToolSheet::refresh);
  connect(Theme::changes(), &ThemeChanges::changed, this, &NewToolSheet::restyle);
  restyle();
  // Comes last because it measures the finished layout with its fonts and styles in place.
  refresh();
}

// A permission missing from allCases() has index -1, for which value() returns null. create asks
// for listed cases alone, so it can use the pointer unchecked.
QCheckBox* NewToolSheet::permissionBox(ToolPermission p) const {
  return m_permissions.value(int(ToolPermissions::allCases().indexOf(p)));
}

// An empty name is replaced by "Name", so the hint still shows a sample folder. The request to
// enter a name appears when newURL gives no folder.
QString NewToolSheet::folderHint() const {
  QString name = SubPages::sanitize(m_name->text());
  if (name.isEmpty()) name = QStringLiteral("Name");
  const auto folder = Tools::newURL(name, m_state.config());
  if (!folder) return QStringLiteral("Bitte einen Namen eingeben.");
  return QStringLiteral("Ordner: ") + QLatin1String(Tools::folderName) + u'/' +
         CanonicalPath::lastComponent(*folder);
}

void NewToolSheet::refresh() {
  // The text is set before the height is measured, since a longer hint may wrap onto more lines.
  m_hint->setText(folderHint());
  m_create->setEnabled(!SubPages::sanitize(m_name->text()).isEmpty());
  // The sheet follows the hint's lines instead of squeezing the rows above it.
  if (QLayout* rows = layout(); rows && rows->hasHeightForWidth()) {
    const int wanted = rows->totalHeightForWidth(width());
    if (wanted > 0 && wanted != height()) resize(width(), wanted);
  }
}

void NewToolSheet::create() {
  // Tested again although the button is disabled for such a name, because create is public and can
  // be called directly.
  if (SubPages::sanitize(m_name->text()).isEmpty()) return;
  const ToolEngine engine = ToolEngines::current(ToolChrome::defaults());
  const QString description = Text::trimmedWithLineBreaks(m_description->toPlainText());
  QSet<ToolPermission> permissions;
  for (ToolPermission p : ToolPermissions::allCases())
    if (permissionBox(p)->isChecked()) permissions.insert(p);
  const auto tool = m_state.createTool(m_name->text(), description, permissions, false, true);
  // Without a tool the sheet stays open and the input is kept.
  if (!tool) return;
  accept();
  if (description.isEmpty()) return;
  // The builder holds its own copy of the tool; the sheet is gone by then.
  QTimer::singleShot(buildDelayMs, &ToolBuilder::shared(), [tool = *tool, description, engine] {
    // The timer is bound to the builder and not to this dialog, so destroying the sheet during the
    // delay does not cancel the build.
    ToolBuilder::shared().build(tool, description, engine);
  });
}

void NewToolSheet::restyle() {
  setStyleSheet(QStringLiteral("QLabel{color:%1;} QPlainTextEdit{background:%2;border:0;"
                               "border-radius:6px;padding:4px;}")
                    .arg(ToolChrome::inkCss(0.55), ToolChrome::inkCss(0.04)));
  // The title's own style sheet wins over the label rule set on the dialog, which would give it
  // the paler caption ink.
  m_title->setStyleSheet(QStringLiteral("color:%1;").arg(ToolChrome::inkCss(0.92)));
  update();
}

void NewToolSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::panelBackground());
}
