/*
 * Builds the forms for the start page and for the AI settings and ties their fields to AppSettings
 * in both directions. User input goes to the setting through a setter, and the settings' changed
 * signal runs a refresh that copies the values back into the fields. Comparisons and blocked
 * signals keep that round trip from looping or disturbing the text cursor. Each builder runs its
 * refresh once before returning, so the form opens with current values.
 */
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings/AppSettings.h"
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/settingswindow/SettingsView.h"
#include "app/state/AppServices.h"
#include "app/state/DashboardStore.h"
#include "core/ai/AIPrompt.h"
#include "platform/AccountName.h"

using SettingsParts::Face;

namespace SettingsParts {

QString greetingPlaceholder(const QString& fullName) {
  // Repeated or leading spaces yield no empty words: "  Foo Bar" gives "Foo". A name that is empty
  // or all spaces leaves the list empty and selects the fallback.
  const QStringList words = fullName.split(u' ', Qt::SkipEmptyParts);
  return words.isEmpty() ? QStringLiteral("Vorname") : words.first();
}

}  // namespace SettingsParts

namespace {

QLineEdit* addField(SettingsSection* section, const QString& label, const QString& name) {
  auto* field = new QLineEdit(section->card());
  field->setObjectName(name);
  field->setMinimumWidth(240);
  section->addRow(label, field);
  return field;
}

// Shows a setting's text in a field without writing it back.
void show(QLineEdit* field, const QString& text) {
  // While the user types, the setting's change comes straight back here with the same text;
  // returning early leaves the cursor and selection alone.
  if (field->text() == text) return;
  const QSignalBlocker block(field);
  field->setText(text);
}

}  // namespace

namespace SettingsPages {

// The three name fields listen to textEdited, which Qt emits for typing but not for setText, so
// filling them from the settings cannot write back.
QWidget* start(SettingsView& view) {
  AppSettings& settings = view.settings();
  auto* page = new SettingsPage;

  SettingsSection* greeting = page->addSection(QStringLiteral("Begrüßung"));
  QLineEdit* name = addField(greeting, QStringLiteral("Name in der Begrüßung"), "greetingName");
  name->setPlaceholderText(SettingsParts::greetingPlaceholder(AccountName::fullName()));
  greeting->setFooter(QStringLiteral("Leer = Vorname deines Benutzerkontos."), Face::editor, 11);
  // The page is the context object, so the connection ends with it. The settings are captured by
  // reference and must outlive the page.
  QObject::connect(name, &QLineEdit::textEdited, page,
                   [&settings](const QString& text) { settings.setGreetingName(text); });

  SettingsSection* pages = page->addSection(QStringLiteral("Feste Seiten"));
  QLineEdit* privateName = addField(pages, QStringLiteral("Privat"), "privatePageName");
  privateName->setPlaceholderText(QStringLiteral("Privat"));
  QLineEdit* workName = addField(pages, QStringLiteral("Arbeit"), "workPageName");
  workName->setPlaceholderText(QStringLiteral("Arbeit"));
  pages->setFooter(
      QStringLiteral("Die zwei Seiten liegen als Privat.md und Arbeit.md neben dem Main-Vododi. "
                     "Hier änderst du nur die Namen in Sidebar und Startseite, z. B. den "
                     "Firmennamen statt „Arbeit“."),
      Face::editor, 11);
  QObject::connect(privateName, &QLineEdit::textEdited, page,
                   [&settings](const QString& text) { settings.setPrivatePageName(text); });
  QObject::connect(workName, &QLineEdit::textEdited, page,
                   [&settings](const QString& text) { settings.setWorkPageName(text); });

  SettingsSection* tiles = page->addSection(QStringLiteral("Kacheln"));
  auto* row = new QWidget(tiles->card());
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* edit = new QPushButton(QStringLiteral("Startseite anpassen …"), row);
  edit->setObjectName(QStringLiteral("editDashboard"));
  edit->setAutoDefault(false);
  auto* reset = new QPushButton(QStringLiteral("Zurücksetzen"), row);
  reset->setObjectName(QStringLiteral("resetDashboard"));
  reset->setAutoDefault(false);
  line->addWidget(edit);
  line->addStretch(1);
  line->addWidget(reset);
  tiles->addWidget(row);
  tiles->setFooter(
      QStringLiteral("Kacheln hinzufügen, ausblenden, verschieben und gestalten — "
                     "auch direkt auf der Startseite über „Anpassen“."));
  // Without the start page's store both buttons have nothing to act on.
  QPointer<DashboardStore> store = view.services().service<DashboardStore>();
  // Decided once when the form is built. The store may still disappear later, which is why both
  // click handlers check the pointer again.
  edit->setEnabled(store);
  reset->setEnabled(store);
  QObject::connect(edit, &QAbstractButton::clicked, page, [store] {
    if (store) store->beginEditing();
  });
  QObject::connect(reset, &QAbstractButton::clicked, page, [store] {
    if (store) store->apply(Dashboard::Preset::standard);
  });
  page->finish();

  // Captures plain pointers to children of the page; that holds because the connection below has
  // the page as its context and ends with it.
  auto refresh = [&settings, name, privateName, workName] {
    show(name, settings.greetingName());
    show(privateName, settings.privatePageName());
    show(workName, settings.workPageName());
  };
  QObject::connect(&settings, &AppSettings::changed, page, refresh);
  refresh();
  return page;
}

// The prompt is saved on every edit, whereas the key is held back in its field until a commit, so
// the two need different handling in the refresh as well.
QWidget* ai(SettingsView& view) {
  AppSettings& settings = view.settings();
  auto* page = new SettingsPage;
  SettingsSection* section = page->addSection(QStringLiteral("KI"));

  auto* promptGroup = new QWidget(section->card());
  auto* promptColumn = new QVBoxLayout(promptGroup);
  promptColumn->setContentsMargins(0, 0, 0, 0);
  promptColumn->setSpacing(4);
  auto* heading = new QHBoxLayout;
  heading->addWidget(new InkLabel(QStringLiteral("Prompt für „Auswahl umformatieren“"), 0.92,
                                  Face::system, 13, QFont::Normal, promptGroup));
  heading->addStretch(1);
  auto* reset = new QPushButton(QStringLiteral("Zurücksetzen"), promptGroup);
  reset->setObjectName(QStringLiteral("resetPrompt"));
  reset->setAutoDefault(false);
  heading->addWidget(reset);
  promptColumn->addLayout(heading);
  auto* prompt = new QPlainTextEdit(promptGroup);
  prompt->setObjectName(QStringLiteral("aiPrompt"));
  prompt->setFont(SettingsParts::font(Face::system, 11, QFont::Normal));
  prompt->setMinimumHeight(110);
  prompt->setMaximumHeight(160);
  // Tab moves on to the next control instead of inserting a tab character, so the keyboard can
  // leave the field.
  prompt->setTabChangesFocus(true);
  promptColumn->addWidget(prompt);
  section->addWidget(promptGroup);
  QObject::connect(prompt, &QPlainTextEdit::textChanged, page, [&settings, prompt] {
    const QString text = prompt->toPlainText();
    // textChanged also fires for changes made by code, so only a text that differs from the
    // setting is written.
    if (text != settings.aiPromptTemplate()) settings.setAiPromptTemplate(text);
  });
  // Changes only the setting; the field and the button's enabled state follow through the refresh
  // on AppSettings::changed.
  QObject::connect(reset, &QAbstractButton::clicked, page, [&settings] {
    if (settings.aiPromptTemplate() != AIReformat::defaultPromptTemplate())
      settings.setAiPromptTemplate(AIReformat::defaultPromptTemplate());
  });

  auto* keyGroup = new QWidget(section->card());
  auto* keyColumn = new QVBoxLayout(keyGroup);
  keyColumn->setContentsMargins(0, 0, 0, 0);
  keyColumn->setSpacing(4);
  auto* keyLine = new QHBoxLayout;
  keyLine->addWidget(new InkLabel(QStringLiteral("Gemini API-Key (Fallback)"), 0.92, Face::system,
                                  13, QFont::Normal, keyGroup));
  // Masked, never copied out, never shown in clear; written to the keychain only when the
  // entry is done (each write waits on the keychain service).
  auto* key = new QLineEdit(keyGroup);
  key->setObjectName(QStringLiteral("geminiKey"));
  key->setEchoMode(QLineEdit::Password);
  key->setContextMenuPolicy(Qt::NoContextMenu);
  key->setDragEnabled(false);
  key->setMinimumWidth(260);
  keyLine->addWidget(key, 1);
  keyColumn->addLayout(keyLine);
  auto* notice = new InkLabel(QString(), 0.55, Face::system, 11, QFont::Normal, keyGroup);
  notice->setObjectName(QStringLiteral("geminiKeyNotice"));
  notice->setFixedColor([] { return SettingsParts::systemOrange(); });
  notice->setWordWrap(true);
  keyColumn->addWidget(notice);
  auto* caption = new InkLabel(
      QStringLiteral("Ohne lokales Sprachmodell wird Google Gemini benutzt — Key gratis unter "
                     "aistudio.google.com."),
      0.55, Face::system, 11, QFont::Normal, keyGroup);
  caption->setWordWrap(true);
  keyColumn->addWidget(caption);
  section->addWidget(keyGroup);
  // Several signals can call this for one entry, for example leaving the field and then switching
  // tabs. The comparison skips the write when the setting already holds the text. An emptied field
  // is written too, as an empty key.
  auto commitKey = [&settings, key] {
    if (key->text() != settings.geminiApiKey()) settings.setGeminiApiKey(key->text());
  };
  // Qt emits editingFinished on Return and when the field loses focus.
  QObject::connect(key, &QLineEdit::editingFinished, page, commitKey);
  // Closing the window (or switching tabs) with the field still focused keeps the entry.
  QObject::connect(&view, &SettingsView::tabChanged, page, commitKey);
  QObject::connect(&view, &SettingsView::closing, page, commitKey);
  page->finish();

  auto refresh = [&settings, prompt, reset, key, notice] {
    // setPlainText resets the cursor and the undo history, so it runs only when the setting
    // differs from what is shown, as after a reset.
    if (prompt->toPlainText() != settings.aiPromptTemplate()) {
      const QSignalBlocker block(prompt);
      prompt->setPlainText(settings.aiPromptTemplate());
    }
    reset->setEnabled(settings.aiPromptTemplate() != AIReformat::defaultPromptTemplate());
    // A change to some other setting must not overwrite a key that is still being typed, since the
    // setting keeps the old one until commitKey runs.
    if (!key->hasFocus()) show(key, settings.geminiApiKey());
    notice->setText(settings.geminiKeyNotice());
    // A hidden label takes no room in the layout, so there is no gap while there is nothing to
    // report.
    notice->setVisible(!settings.geminiKeyNotice().isEmpty());
  };
  QObject::connect(&settings, &AppSettings::changed, page, refresh);
  refresh();
  return page;
}

}  // namespace SettingsPages
