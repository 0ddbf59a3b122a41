/*
 * Builds the settings page for the terminal: font, colours and the pin switch. The handlers write
 * what the user picks into AppSettings or TerminalSessions, and refresh and showPin read the
 * stored values back into the widgets. Those read-backs block signals, so that showing a value is
 * not taken for input. The connections use the page as their context and end when it is deleted.
 */
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/look/ToggleSwitch.h"
#include "app/settings/AppSettings.h"
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/settingswindow/SettingsView.h"
#include "app/state/AppServices.h"
#include "app/state/TerminalSessions.h"

using SettingsParts::Face;

namespace SettingsPages {

QStringList monospacedFamilies() {
  QStringList kept;
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family)) kept.append(family);
  // Plain character order, capitals before small letters.
  std::sort(kept.begin(), kept.end());
  // std::unique drops only neighbouring duplicates, so the sort has to come first: B, A, B becomes
  // A, B, B and then A, B.
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

// Cuts off the fraction instead of rounding, so 13.7 reads as 13 pt. Infinity and NaN have no
// integer value and read as 0.
QString terminalSizeLabel(double size) {
  const qint64 whole = std::isfinite(size) ? qint64(std::trunc(size)) : 0;
  return QStringLiteral("Größe: %1 pt").arg(whole);
}

QWidget* terminal(SettingsView& view) {
  AppSettings& settings = view.settings();
  AppState& state = view.services().appState();
  // The service may be absent, and a QPointer also turns null when its object is deleted, so the
  // lambdas test it whenever they run.
  QPointer<TerminalSessions> sessions = view.services().service<TerminalSessions>();
  auto* page = new SettingsPage;

  SettingsSection* fontSection = page->addSection(QStringLiteral("Schrift"));
  auto* family = new QComboBox(fontSection->card());
  family->setObjectName(QStringLiteral("terminalFont"));
  family->addItem(QStringLiteral("Monospace (System)"), QString());
  for (const QString& name : monospacedFamilies()) family->addItem(name, name);
  family->setMaximumWidth(280);
  fontSection->addRow(QStringLiteral("Schrift"), family);
  // activated reports only choices made by the user, not setCurrentIndex. settings is itself a
  // reference, so the capture refers to the AppSettings object, which has to outlive the page.
  QObject::connect(family, &QComboBox::activated, page, [&settings, family](int index) {
    settings.setTerminalFontName(family->itemData(index).toString());
  });
  auto* size = new QSlider(Qt::Horizontal, fontSection->card());
  size->setObjectName(QStringLiteral("terminalSize"));
  size->setRange(10, 18);
  size->setPageStep(1);
  size->setMinimumWidth(240);
  QWidget* sizeRow = fontSection->addRow(QString(), size);
  auto* sizeLabel = sizeRow->findChild<InkLabel*>(QStringLiteral("rowLabel"));
  // valueChanged also fires when code moves the slider, which is why refresh blocks it: a stored
  // 12.6 would otherwise be written back as 13.
  QObject::connect(size, &QSlider::valueChanged, page,
                   [&settings](int value) { settings.setTerminalFontSize(value); });

  SettingsSection* colors = page->addSection(QStringLiteral("Farben"));
  auto* scheme = new QComboBox(colors->card());
  scheme->setObjectName(QStringLiteral("terminalScheme"));
  scheme->addItems({QStringLiteral("Wie Erscheinungsbild"), QStringLiteral("Immer dunkel"),
                    QStringLiteral("Eigene Farben")});
  colors->addRow(QStringLiteral("Farbschema"), scheme);
  // The index is looked up in allCases, so the entries above must stay in the order of the
  // TerminalScheme cases; refresh maps back with indexOf.
  QObject::connect(scheme, &QComboBox::activated, page, [&settings](int index) {
    settings.setTerminalScheme(allCases<TerminalScheme>().value(index));
  });
  struct Well {
    ColorWell* well;
    QWidget* row;
    QString (AppSettings::*get)() const;
    void (AppSettings::*set)(const QString&);
  };
  QList<Well> wells;
  const QList<std::tuple<QString, QString, QString (AppSettings::*)() const,
                         void (AppSettings::*)(const QString&)>>
      wellRows = {
          {QStringLiteral("Hintergrund"), QStringLiteral("terminalBg"), &AppSettings::terminalBgHex,
           &AppSettings::setTerminalBgHex},
          {QStringLiteral("Text"), QStringLiteral("terminalFg"), &AppSettings::terminalFgHex,
           &AppSettings::setTerminalFgHex},
          {QStringLiteral("Cursor"), QStringLiteral("terminalCursor"),
           &AppSettings::terminalCursorHex, &AppSettings::setTerminalCursorHex},
      };
  for (const auto& [label, name, get, set] : wellRows) {
    auto* well = new ColorWell(colors->card());
    well->setObjectName(name);
    well->setAccessibleName(label);
    QWidget* row = colors->addRow(label, well);
    // Before C++20 a lambda cannot capture a structured binding, but it can capture this copy.
    // Holding the member pointer by value also keeps the handler independent of wellRows, which
    // ends with this function.
    const auto setter = set;
    QObject::connect(well, &ColorWell::colorChosen, page, [&settings, setter](const QColor& c) {
      (settings.*setter)(AppSettings::hexFromColor(c));
    });
    wells.append({well, row, get, set});
  }
  auto* resetRow = new QWidget(colors->card());
  auto* resetLine = new QHBoxLayout(resetRow);
  resetLine->setContentsMargins(0, 0, 0, 0);
  resetLine->addStretch(1);
  auto* reset = new QPushButton(QStringLiteral("Zurücksetzen"), resetRow);
  reset->setObjectName(QStringLiteral("resetTerminalColors"));
  reset->setAutoDefault(false);
  resetLine->addWidget(reset);
  colors->addWidget(resetRow);
  QObject::connect(reset, &QAbstractButton::clicked, page, [&settings] {
    settings.setTerminalBgHex(QStringLiteral("121212"));
    settings.setTerminalFgHex(QStringLiteral("EDEDED"));
    settings.setTerminalCursorHex(settings.accentHex());
  });
  colors->setFooter(
      QStringLiteral("„Wie Erscheinungsbild“ färbt das Terminal mit Hell/Beige/Dunkel "
                     "um. Die 16 ANSI-Farben der Programme bleiben Standard."));

  SettingsSection* behaviour = page->addSection(QStringLiteral("Verhalten"));
  auto* pin = new ToggleSwitch(behaviour->card());
  pin->setObjectName(QStringLiteral("terminalPinned"));
  pin->setAccessibleName(QStringLiteral("Terminal angeheftet"));
  behaviour->addRow(QStringLiteral("Terminal angeheftet"), pin);
  behaviour->setFooter(
      QStringLiteral(
          "%1 öffnet die Schublade unter dem Vododi eines Projekts, cwd = Projektordner. "
          "Angeheftet bleibt dieselbe Shell auf jeder Seite stehen (Pin in der "
          "Kopfzeile). %2 im Vododi schickt die Zeile als Prompt. Damit Claude Code "
          "meldet, wenn es wartet: „preferredNotifChannel“: „terminal_bell“ in "
          "~/.claude/settings.json.")
          .arg(QKeySequence(Qt::CTRL | Qt::Key_J).toString(QKeySequence::NativeText),
               QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText)));
  page->finish();

  // With a pinned key the switch stays enabled even without a current target, so that it can still
  // be turned off. Without a key it needs a target to pin, and without the service it is off and
  // disabled.
  auto showPin = [sessions, &state, pin] {
    const bool pinned = sessions && sessions->pinnedKey().has_value();
    {
      const QSignalBlocker block(pin);
      pin->setChecked(pinned);
    }
    pin->setEnabled(sessions && (pinned || state.currentTerminalTarget().has_value()));
  };
  QObject::connect(pin, &QAbstractButton::toggled, page, [sessions, &state, showPin](bool on) {
    if (sessions) {
      if (!on) {
        sessions->setPinnedKey(std::nullopt);
      } else if (const std::optional<TerminalTarget> target = state.currentTerminalTarget()) {
        sessions->setPinnedKey(target->key);
      }
    }
    // Turning the switch on with no current target pins nothing; reading the state back then
    // returns the switch to off.
    showPin();
  });
  if (sessions) QObject::connect(sessions, &TerminalSessions::pinnedKeyChanged, page, showPin);
  // The current target can change without a signal connected here, so the switch is brought up to
  // date when its tab opens.
  QObject::connect(&view, &SettingsView::tabChanged, page, [showPin](SettingsTab tab) {
    if (tab == SettingsTab::terminal) showPin();
  });

  auto refresh = [&settings, family, size, sizeLabel, scheme, wells, resetRow, showPin] {
    {
      const QSignalBlocker block(family);
      // A stored family that is not in the list makes findData return -1, and the box then shows
      // no selection.
      family->setCurrentIndex(family->findData(settings.terminalFontName()));
    }
    {
      const QSignalBlocker block(size);
      const double value = settings.terminalFontSize();
      // The slider takes whole points from 10 to 18: 12.6 shows as 13, and 20 stops at 18 while
      // the stored size stays 20. A size that is not finite shows as 13.
      size->setValue(std::isfinite(value) ? int(std::lround(value)) : 13);
    }
    if (sizeLabel) sizeLabel->setText(terminalSizeLabel(settings.terminalFontSize()));
    {
      const QSignalBlocker block(scheme);
      scheme->setCurrentIndex(int(allCases<TerminalScheme>().indexOf(settings.terminalScheme())));
    }
    // The wells get their colours even while hidden, so they are right as soon as the rows appear.
    const bool custom = settings.terminalScheme() == TerminalScheme::custom;
    for (const Well& w : wells) {
      w.row->setVisible(custom);
      w.well->setColor(AppSettings::colorFromHex((settings.*w.get)()));
    }
    resetRow->setVisible(custom);
    showPin();
  };
  QObject::connect(&settings, &AppSettings::changed, page, refresh);
  refresh();
  return page;
}

}  // namespace SettingsPages
