/*
 * Checks how templates are found, filled in and added to a note. The folder and list tests put
 * real files, links and settings into a temporary vault and hand its VaultConfig to Templates. The
 * placeholder and appending tests work on strings alone, as tables of input and expected output.
 */
#include "core/notes/Templates.h"

#include <gtest/gtest.h>

#include <QFile>

#include "core/vault/VaultConfig.h"
#include "tests/support/TestSupport.h"

using testing_support::local;
using testing_support::ScopedLocale;
using testing_support::TempVault;

namespace {

VaultConfig vaultOf(const TempVault& vault, StorageLayout layout = StorageLayout::vaultMap) {
  return vault.config(layout);
}

}  // namespace

TEST(Templates, FolderFromTheSettingsFile) {
  TempVault vault, outside;
  vault.mkdir("Meine Vorlagen");
  // The link must exist for its row to mean anything: a folder that is merely missing, such as
  // Neu/Unter, is accepted, while Fremd is refused because it leads out of the vault.
  ASSERT_TRUE(QFile::link(outside.root(), vault.path("Fremd")));
  const QString fallback = vault.path("Vorlagen");
  const std::pair<const char*, QString> cases[] = {
      {nullptr, fallback},
      {R"({"folder":"/Meine Vorlagen/"})", vault.path("Meine Vorlagen")},
      {R"({"folder":"Meine Vorlagen"})", vault.path("Meine Vorlagen")},
      {R"({"folder":"Neu/Unter"})", vault.path("Neu/Unter")},  // need not exist
      {R"({"folder":" / / "})", fallback},
      {R"({"folder":""})", fallback},
      {R"({})", fallback},
      {R"({"folder":3})", fallback},
      {"[]", fallback},
      {"nicht json", fallback},
      {R"({"folder":"../Vorlagen"})", fallback},
      {R"({"folder":"Fremd"})", fallback},
  };
  for (const auto& [settings, expected] : cases) {
    // A null entry stands for no settings file. Removing the file keeps that row valid wherever it
    // stands in the table, since the other rows leave theirs behind.
    if (settings)
      vault.write(".obsidian/templates.json", QByteArray(settings));
    else
      QFile::remove(vault.path(".obsidian/templates.json"));
    EXPECT_EQ(Templates::folder(vaultOf(vault)), expected) << (settings ? settings : "no file");
    EXPECT_EQ(Templates::folder(vaultOf(vault, StorageLayout::vaultFolders)), expected);
    // The library layout does not heed the settings file, so every row gives the fallback here.
    EXPECT_EQ(Templates::folder(vaultOf(vault, StorageLayout::library)), fallback);
  }
}

TEST(Templates, ListsMarkdownFilesInNameOrder) {
  ScopedLocale locale("de_DE");
  TempVault vault;
  const VaultConfig config = vaultOf(vault, StorageLayout::libraryFlat);
  EXPECT_TRUE(Templates::list(config).isEmpty());  // no folder

  for (const char* name : {"b.md", "a.md", "A.md", "Notiz 10.md", "Notiz 9.md", "X.MD",
                           ".versteckt.md", "liesmich.txt", "Unter/c.md"})
    vault.write(QString("Vorlagen/") + name, QString("x"));
  // The hidden file, the text file and the one in a subfolder are left out, while the suffix .MD
  // counts. Numbers sort by value, so 9 comes before 10. Having both A.md and a.md needs a file
  // system that tells case apart.
  QStringList expected;
  for (const char* name : {"A.md", "a.md", "b.md", "Notiz 9.md", "Notiz 10.md", "X.MD"})
    expected.append(vault.path(QString("Vorlagen/") + name));
  EXPECT_EQ(Templates::list(config), expected);

  // Both A.md and a.md match without regard to case; the first in list order wins.
  EXPECT_EQ(Templates::named("a", config), vault.path("Vorlagen/A.md"));
  EXPECT_EQ(Templates::named("x", config), vault.path("Vorlagen/X.MD"));
  EXPECT_EQ(Templates::named("c", config), std::nullopt);
  // A name written decomposed (as some file systems store it) matches the composed one.
  vault.write(QString::fromUtf8("Vorlagen/Ta\u0308gliches.md"), QString("x"));
  EXPECT_EQ(Templates::named(QString::fromUtf8("T\u00c4GLICHES"), config),
            vault.path(QString::fromUtf8("Vorlagen/Ta\u0308gliches.md")));
  EXPECT_EQ(Templates::named("versteckt", config), std::nullopt);
}

TEST(Templates, FillsInPlaceholders) {
  const QDateTime when = local(2025, 3, 1, 9, 5);
  // Names match in any case and with blanks around them. An empty date format gives the default
  // form, a format after the title is ignored, and bracketed text such as [Uhr] is copied
  // literally. Unknown or unclosed placeholders stay as written.
  const std::pair<QString, QString> cases[] = {
      {"# {{title}}", "# Einkauf"},
      {"{{Title:DD.MM.}}", "Einkauf"},
      {"{{ DATE }}", "2025-03-01"},
      {"{{date:}}", "2025-03-01"},
      {"{{date:DD.MM.YYYY}}", "01.03.2025"},
      {"{{date: dddd, Do MMMM }}", QString::fromUtf8("Samstag, 1. März")},
      {"{{time}}", "09:05"},
      {"{{time:HH:mm [Uhr]}}", "09:05 Uhr"},
      {"{{title}}{{time}}", "Einkauf09:05"},
      {"---\ndatum: {{date}}\n---\n{{title}}", "---\ndatum: 2025-03-01\n---\nEinkauf"},
      {"{{dates}} {{other}} {{date", "{{dates}} {{other}} {{date"},
      {"{{ {{title}} }}", "{{ Einkauf }}"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Templates::expand(text, "Einkauf", when), expected) << text.toStdString();
}

TEST(Templates, AppendingMergesPropertiesAndAddsTheBody) {
  struct Case {
    QString templ, note, expected;
  };
  // One blank line parts the added body from the note's text, whether that ended with no, one or
  // two line breaks. Right after the properties no blank line is added. A template with a blank
  // body adds its properties only.
  const Case cases[] = {
      // Only properties: the note's values win, tags are united, the body is untouched.
      {"---\ntags: [b, c]\nstatus: neu\n---\n", "---\ntags: [a, b]\nstatus: alt\n---\nText",
       "---\ntags: [a, b, c]\nstatus: alt\n---\nText"},
      {"Body", "", "Body\n"},
      {"\n\nBody\n\n", "Text", "Text\n\nBody\n"},
      {"Body", "Text\n", "Text\n\nBody\n"},
      {"Body", "Text\n\n", "Text\n\nBody\n"},
      {"Body", "---\na: 1\n---\n", "---\na: 1\n---\nBody\n"},
      {"Body", "---\na: 1\n---\n\n  \n", "---\na: 1\n---\n\n  \nBody\n"},
      {"---\ntyp: x\n---\nBody", "Text", "---\ntyp: x\n---\nText\n\nBody\n"},
      {"---\ntyp: x\n---\n\n", "", "---\ntyp: x\n---\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Templates::appending(c.templ, c.note), c.expected)
        << c.templ.toStdString() << " onto " << c.note.toStdString();
}
