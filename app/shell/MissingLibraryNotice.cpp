/*
 * Builds the notice's centred text and row of three buttons, and passes each click straight on to
 * the application state or the settings window. The text follows the state's missing-library
 * signal and the ink follows the theme signal; the notice never shows or hides itself here.
 */
#include "app/shell/MissingLibraryNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "app/state/SettingsNavigation.h"

MissingLibraryNotice::MissingLibraryNotice(AppServices& services, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_label(new QLabel(this)),
      m_retry(new PillButton(QStringLiteral("Erneut versuchen"), PillButton::Style::accent, this)),
      m_choose(new PillButton(QStringLiteral("Ordner wählen …"), PillButton::Style::glass, this)),
      m_create(new PillButton(QStringLiteral("Hier neu anlegen"), PillButton::Style::glass, this)) {
  setObjectName(QStringLiteral("missingLibraryNotice"));
  m_label->setObjectName(QStringLiteral("missingLibraryText"));
  // A folder path may contain characters such as < or &, which plain text shows literally instead
  // of reading them as markup.
  m_label->setTextFormat(Qt::PlainText);
  m_label->setWordWrap(true);
  m_label->setAlignment(Qt::AlignCenter);
  m_label->setFont(Font::adhd(14));

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  buttons->addWidget(m_retry);
  buttons->addWidget(m_choose);
  buttons->addWidget(m_create);
  buttons->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(16);
  column->addStretch(1);
  column->addWidget(m_label);
  column->addLayout(buttons);
  column->addStretch(1);

  // The click handlers capture this reference, which stays valid after the constructor returns
  // because it refers to the state object itself.
  AppState& state = m_services.appState();
  connect(m_retry, &QAbstractButton::clicked, this, [&state] { state.retryMissingLibrary(); });
  connect(m_choose, &QAbstractButton::clicked, this,
          [this] { m_services.showSettings(SettingsTab::storage); });
  connect(m_create, &QAbstractButton::clicked, this, [&state] { state.createMissingLibrary(); });
  connect(&state, &AppState::missingLibraryChanged, this, &MissingLibraryNotice::follow);
  connect(Theme::changes(), &ThemeChanges::changed, this, &MissingLibraryNotice::restyle);
  // The signals report only later changes, so both slots run once here to set the first ink and
  // text.
  restyle();
  follow();
}

QString MissingLibraryNotice::text() const { return m_label->text(); }

void MissingLibraryNotice::follow() {
  const std::optional<QString>& missing = m_services.appState().missingLibrary();
  // With no missing folder the label keeps its previous text, so text() can still name the last
  // one.
  if (missing)
    m_label->setText(QStringLiteral("Bibliothek nicht gefunden: ") + *missing +
                     QStringLiteral("\nIst das Laufwerk verbunden?"));
}

void MissingLibraryNotice::restyle() {
  QPalette p = m_label->palette();
  p.setColor(QPalette::WindowText, Theme::inkNS(0.75));
  m_label->setPalette(p);
}
