/*
 * Builds the settings page for window, Markdown file, shortcut and editor behaviour. A control the
 * user changes writes straight to AppSettings; the refresh closure then goes the other way and
 * copies the stored values into the controls, once at the end of building and again on each
 * AppSettings::changed. Switches and combo boxes are updated with their signals blocked, so that a
 * refresh does not write settings in turn. Whether the application is the default for Markdown is
 * not part of the settings, so a second closure queries that separately.
 */
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/look/ToggleSwitch.h"
#include "app/settings/AppSettings.h"
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/settingswindow/SettingsView.h"
#include "app/state/AppServices.h"
#include "app/state/HotkeyManager.h"
#include "core/notes/EditorShortcuts.h"
#include "platform/DefaultApp.h"

using SettingsParts::Face;

namespace {

// A shortcut as the desktop writes it ("Strg+Umschalt+D" in German).
QString keys(QKeyCombination combination) {
  return QKeySequence(combination).toString(QKeySequence::NativeText);
}

// The label is both the row's text and the switch's accessible name, so a screen reader announces
// what is written beside it.
ToggleSwitch* addSwitch(SettingsSection* section, const QString& label, const QString& name) {
  auto* toggle = new ToggleSwitch(section->card());
  toggle->setObjectName(name);
  toggle->setAccessibleName(label);
  section->addRow(label, toggle);
  return toggle;
}

}  // namespace

namespace SettingsPages {

// The keyboard switches' labels name the keys the editor listens to.
QStringList keyboardSwitchLabels() {
  namespace Keys = EditorShortcuts;
  // The order is fixed: behavior() pairs entry i with entry i of its own list of option fields, so
  // a new label needs a new field at the same place. Passing several strings to one arg() call
  // fills the placeholders in a single pass, so a percent sign within a key name is not mistaken
  // for one.
  return {
      QStringLiteral("Enter setzt die Liste fort (%1 für nackten Umbruch)")
          .arg(keys(Keys::softBreak)),
      QStringLiteral("Backspace hinter dem Marker entfernt ihn"),
      QStringLiteral("Zeilen verschieben %1 / %2").arg(keys(Keys::linesUp), keys(Keys::linesDown)),
      QStringLiteral("Erledigt %1 · Geklärt %2").arg(keys(Keys::done), keys(Keys::resolved)),
      QStringLiteral("Ein-/Ausrücken %1 / %2 (auch %3 / %4)")
          .arg(keys(Keys::bracketIndent), keys(Keys::bracketOutdent), keys(Keys::indent),
               keys(Keys::outdent)),
      QStringLiteral("%1 / %2 ohne Auswahl wirkt auf das Wort")
          .arg(keys(Keys::bold), keys(Keys::italic)),
  };
}

// The page is created without a parent, so the caller has to place it in a widget or delete it.
// The handlers keep references to the settings and services, which must therefore outlive the
// page.
QWidget* behavior(SettingsView& view) {
  AppSettings& settings = view.settings();
  AppServices& services = view.services();
  auto* page = new SettingsPage;

  SettingsSection* window = page->addSection(QStringLiteral("Fenster"));
  ToggleSwitch* resizable =
      addSwitch(window, QStringLiteral("Fenstergröße mit der Maus änderbar"), "resizableWindow");
  // Passing the page as context object ends the connection when the page is destroyed. The other
  // connections here do the same, so no handler runs with pointers to deleted controls.
  QObject::connect(resizable, &QAbstractButton::toggled, page,
                   [&settings](bool on) { settings.setResizableWindow(on); });

  SettingsSection* files = page->addSection(QStringLiteral("Markdown-Dateien"));
  // The segments stand in the order of ExternalFileMode, because the chosen index is looked up
  // directly in allCases.
  auto* mode = new SegmentedControl(
      {QStringLiteral("Eigenes Fenster"), QStringLiteral("In der App")}, files->card());
  mode->setObjectName(QStringLiteral("externalFileMode"));
  files->addRow(QStringLiteral("Öffnen als"), mode);
  QObject::connect(mode, &SegmentedControl::chosen, page, [&settings](int index) {
    // Index 1 gives inApp. For an index outside the list, value() returns a value-initialised
    // enum, which is case 0, instead of asserting.
    settings.setExternalFileMode(allCases<ExternalFileMode>().value(index));
  });
  auto* tabs = new ToggleSwitch(files->card());
  tabs->setObjectName(QStringLiteral("externalFilesAsTabs"));
  // The whole row is kept, not just the switch, so that refresh can hide the label along with it.
  QWidget* tabsRow =
      files->addRow(QStringLiteral("Weitere Dateien als Tab im Datei-Fenster"), tabs);
  QObject::connect(tabs, &QAbstractButton::toggled, page,
                   [&settings](bool on) { settings.setExternalFilesAsTabs(on); });

  // The default application for Markdown files.
  auto* defaultRow = new QWidget(files->card());
  auto* defaultLine = new QHBoxLayout(defaultRow);
  defaultLine->setContentsMargins(0, 0, 0, 0);
  auto* defaultIcon = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 12, {}, defaultRow);
  auto* defaultStatus = new InkLabel(QString(), 0.55, Face::system, 12, QFont::Normal, defaultRow);
  defaultStatus->setObjectName(QStringLiteral("defaultAppStatus"));
  defaultStatus->setWordWrap(true);
  auto* makeDefault = new QPushButton(QStringLiteral("Als Standard festlegen"), defaultRow);
  makeDefault->setObjectName(QStringLiteral("makeDefaultApp"));
  // In a dialog an auto-default button can be triggered by Enter, which would change the desktop's
  // default application by accident.
  makeDefault->setAutoDefault(false);
  defaultLine->addWidget(defaultIcon);
  defaultLine->addWidget(defaultStatus, 1);
  defaultLine->addWidget(makeDefault);
  files->addWidget(defaultRow);
  auto* defaultError =
      new InkLabel(QString(), 0.55, Face::system, 11, QFont::Normal, files->card());
  defaultError->setObjectName(QStringLiteral("defaultAppError"));
  defaultError->setFixedColor([] { return QColor(0xFF, 0x3B, 0x30); });
  defaultError->setWordWrap(true);
  // A hidden widget takes no room in a layout, so the card shows no gap until there is an error to
  // report.
  defaultError->hide();
  files->addWidget(defaultError);
  InkLabel* filesFooter = files->setFooter(QString());
  filesFooter->setObjectName(QStringLiteral("filesFooter"));

  // Covers three states: not installed, installed and default, installed but not default. The
  // button is enabled in the last one alone, and the check mark belongs to the second.
  auto showDefaultApp = [defaultIcon, defaultStatus, makeDefault] {
    const bool installed = DefaultApp::isInstalled();
    // Asked only when the application is installed, so isDefault implies installed in the lines
    // below.
    const bool isDefault = installed && DefaultApp::isDefault();
    defaultIcon->setVisible(isDefault);
    if (!installed)
      defaultStatus->setText(
          QStringLiteral("Standard-App nur aus der installierten App (tamblix.desktop) setzbar"));
    else if (isDefault)
      defaultStatus->setText(QStringLiteral("Tamblix! ist die Standard-App für .md"));
    else
      defaultStatus->setText(QStringLiteral("Doppelklick auf .md öffnet aktuell eine andere App"));
    makeDefault->setEnabled(installed && !isDefault);
  };
  // The previous error is cleared before the new attempt. An empty result means there is nothing
  // to report, and the status is then queried again rather than assumed, so the text shows what
  // the desktop really has.
  QObject::connect(makeDefault, &QAbstractButton::clicked, page, [defaultError, showDefaultApp] {
    defaultError->hide();
    const QString error = DefaultApp::makeDefault();
    defaultError->setText(error);
    defaultError->setVisible(!error.isEmpty());
    showDefaultApp();
  });
  // The default application can be changed outside this window without the settings noticing, so
  // it is queried again when the user comes back to this tab.
  QObject::connect(&view, &SettingsView::tabChanged, page, [showDefaultApp](SettingsTab tab) {
    if (tab == SettingsTab::behavior) showDefaultApp();
  });
  showDefaultApp();

  SettingsSection* behaviour = page->addSection(QStringLiteral("Verhalten"));
  auto* hotkey = new QComboBox(behaviour->card());
  hotkey->setObjectName(QStringLiteral("captureHotkey"));
  // The items follow allCases, so a row's index is also the position of its case; both the handler
  // and refresh rely on this.
  for (CaptureHotkey h : allCases<CaptureHotkey>()) hotkey->addItem(HotkeyManager::label(h));
  behaviour->addRow(QStringLiteral("Capture-Shortcut"), hotkey);
  auto* hotkeyProblem =
      new InkLabel(QString(), 0.55, Face::system, 11, QFont::Normal, behaviour->card());
  hotkeyProblem->setObjectName(QStringLiteral("hotkeyProblem"));
  hotkeyProblem->setFixedColor([] { return SettingsParts::systemOrange(); });
  hotkeyProblem->setWordWrap(true);
  behaviour->addWidget(hotkeyProblem);
  // A combination the desktop would not give us says so under the picker.
  auto showHotkeyProblem = [&settings, &services, hotkeyProblem] {
    // The manager's last status describes its current combination. If that differs from the stored
    // one, the status is about another shortcut, so the text is emptied and the label hidden.
    const HotkeyManager& manager = services.hotkeyManager();
    const QString problem =
        manager.current() == settings.captureHotkey()
            ? HotkeyManager::message(settings.captureHotkey(), manager.lastStatus())
            : QString();
    hotkeyProblem->setText(problem);
    hotkeyProblem->setVisible(!problem.isEmpty());
  };
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling the
  // box in refresh does not lead back here.
  QObject::connect(hotkey, &QComboBox::activated, page, [&settings, showHotkeyProblem](int index) {
    settings.setCaptureHotkey(allCases<CaptureHotkey>().value(index));
    showHotkeyProblem();  // the new combination is grabbed once the setting is stored
  });

  SettingsSection* editor = page->addSection(QStringLiteral("Editor"));
  auto* layout = new QComboBox(editor->card());
  layout->setObjectName(QStringLiteral("roveziDizazo"));
  // Same order as NotePageStyle: column, paper, notebook. Index 1, "Papierblatt", stores paper.
  layout->addItems({QStringLiteral("Ruhige Spalte"), QStringLiteral("Papierblatt"),
                    QStringLiteral("Notizbuch")});
  editor->addRow(QStringLiteral("Vododi-Ansicht"), layout);
  QObject::connect(layout, &QComboBox::activated, page, [&settings](int index) {
    settings.setNotePageStyle(allCases<NotePageStyle>().value(index));
  });
  ToggleSwitch* formatBar =
      addSwitch(editor, QStringLiteral("Format-Leiste beim Markieren von Text"), "showFormatBar");
  QObject::connect(formatBar, &QAbstractButton::toggled, page,
                   [&settings](bool on) { settings.setShowFormatBar(on); });
  editor->addRow(QStringLiteral("Schriftart und -größe"),
                 new InkLabel(QStringLiteral("Tab „Schrift“"), 0.55, Face::system, 13,
                              QFont::Normal, editor->card()));

  SettingsSection* keyboard = page->addSection(QStringLiteral("Tastatur im Vododi"));
  const QStringList labels = keyboardSwitchLabels();
  using Field = bool EditorKeyboardOptions::*;
  // Pointers to the option fields, in the order of keyboardSwitchLabels. They let one loop create
  // the switches and one loop in refresh read them. The index also goes into the object name, so
  // moving an entry renames its switch.
  const QList<Field> fields = {
      &EditorKeyboardOptions::smartNewline,    &EditorKeyboardOptions::smartBackspace,
      &EditorKeyboardOptions::moveLines,       &EditorKeyboardOptions::statusShortcuts,
      &EditorKeyboardOptions::indentShortcuts, &EditorKeyboardOptions::wrapWord};
  QList<ToggleSwitch*> keySwitches;
  for (int i = 0; i < fields.size(); ++i) {
    ToggleSwitch* toggle = addSwitch(keyboard, labels[i], QStringLiteral("keyboard_%1").arg(i));
    const Field field = fields[i];
    QObject::connect(toggle, &QAbstractButton::toggled, page, [&settings, field](bool on) {
      // The options are stored as one value. Reading them afresh at each toggle and changing one
      // field keeps what the other switches have set since the page was built.
      EditorKeyboardOptions options = settings.editorKeyboard();
      options.*field = on;
      settings.setEditorKeyboard(options);
    });
    keySwitches.append(toggle);
  }
  page->finish();

  // The widget pointers and lists are captured by value because the closure lives on in the
  // connection after this function has returned.
  auto refresh = [&settings, resizable, mode, tabs, tabsRow, filesFooter, hotkey, showHotkeyProblem,
                  layout, formatBar, keySwitches, fields] {
    auto setChecked = [](QAbstractButton* b, bool on) {
      // Without the blocker a changed state would emit toggled, and its handler would write to the
      // settings in the middle of a refresh.
      const QSignalBlocker block(b);
      b->setChecked(on);
    };
    setChecked(resizable, settings.resizableWindow());
    const bool ownWindow = settings.externalFileMode() == ExternalFileMode::window;
    mode->setCurrent(ownWindow ? 0 : 1);
    // Tabs concern the separate file window. With files opening in the app the row disappears, but
    // its stored value is left alone.
    tabsRow->setVisible(ownWindow);
    setChecked(tabs, settings.externalFilesAsTabs());
    const QString open = keys(Qt::CTRL | Qt::Key_O);
    filesFooter->setText(
        ownWindow
            ? QStringLiteral(
                  "Dateien aus dem Dateimanager (Rechtsklick → Öffnen mit), per %1 oder "
                  "per Drop auf die Sidebar öffnen sich in einem eigenen Editor-Fenster. "
                  "%2 öffnet stattdessen in der App.")
                  .arg(open, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_O))
            : QStringLiteral("Dateien aus dem Dateimanager (Rechtsklick → Öffnen mit), per %1 oder "
                             "per Drop auf die Sidebar erscheinen im Hauptfenster unter „Dateien“ "
                             "und bleiben dort, bis du sie schließt.")
                  .arg(open));
    {
      const QSignalBlocker block(hotkey);
      // Turns the case back into its row, the reverse of the lookup in the handler: controlOptionN
      // is row 1.
      hotkey->setCurrentIndex(int(allCases<CaptureHotkey>().indexOf(settings.captureHotkey())));
    }
    // Run on each refresh as well, since the shortcut setting can change without the picker being
    // used.
    showHotkeyProblem();
    {
      const QSignalBlocker block(layout);
      layout->setCurrentIndex(int(allCases<NotePageStyle>().indexOf(settings.notePageStyle())));
    }
    setChecked(formatBar, settings.showFormatBar());
    const EditorKeyboardOptions& options = settings.editorKeyboard();
    for (int i = 0; i < fields.size(); ++i) setChecked(keySwitches[i], options.*fields[i]);
  };
  // The handler takes no argument and so does not know what changed; it reads the page's values
  // again as a whole. The direct call below gives the controls their first values.
  QObject::connect(&settings, &AppSettings::changed, page, refresh);
  refresh();
  return page;
}

}  // namespace SettingsPages
