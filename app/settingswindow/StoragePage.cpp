/*
 * Builds the storage form: the choice between library and vault, the folder rows, a preview of the
 * note tree and the offer to migrate the library. The controls write to AppSettings or call the
 * window, and one refresh function brings the whole form up to date when settings, app state,
 * migration state or the shown tab change. Rows for both storage systems exist all the time and
 * are shown or hidden. The migration rows are the exception: they are torn down and rebuilt when
 * the plan, the outcome or the running flag differs from what was last shown.
 */
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings/AppSettings.h"
#include "app/settingswindow/MigrationSection.h"
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/settingswindow/SettingsView.h"
#include "app/settingswindow/StorageTreePreview.h"
#include "app/state/AppServices.h"
#include "core/text/CanonicalPath.h"
#include "core/vault/LibraryLayout.h"
#include "core/vault/StorageDefaults.h"
#include "platform/FileReveal.h"

using SettingsParts::Face;

namespace {

// A folder setting: its label, the path in use, "Ändern…" and "Standard".
struct FolderRow {
  // The widgets belong to their Qt parents; this struct only carries pointers and is copied by
  // value into the refresh function.
  QWidget* row;
  InkLabel* label;
  ElidedLabel* path;
  QPushButton* change;
  QPushButton* standard;
};

// The label starts empty because the caller sets it; for the pages folder the refresh does, as
// that text contains the current page names. Child object names derive from the given one, so
// "vaultPath" yields "vaultPath_change", "vaultPath_standard" and "vaultPath_path".
FolderRow folderRow(const QString& name, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* line = new QHBoxLayout;
  auto* label = new InkLabel(QString(), 0.92, Face::system, 13, QFont::Normal, row);
  auto* change = new QPushButton(QStringLiteral("Ändern…"), row);
  change->setObjectName(name + QStringLiteral("_change"));
  change->setAutoDefault(false);
  auto* standard = new QPushButton(QStringLiteral("Standard"), row);
  standard->setObjectName(name + QStringLiteral("_standard"));
  standard->setAutoDefault(false);
  line->addWidget(label);
  line->addStretch(1);
  line->addWidget(change);
  line->addWidget(standard);
  column->addLayout(line);
  auto* path = new ElidedLabel(QString(), 0.55, Face::system, 11, QFont::Normal, row);
  path->setObjectName(name + QStringLiteral("_path"));
  column->addWidget(path);
  return {row, label, path, change, standard};
}

// An icon and a text on one row; the text wraps onto at most two lines.
QWidget* iconLine(const QString& symbol, const QString& text, std::function<QColor()> color,
                  QWidget* parent, double size = 11) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  auto* icon = new SymbolIcon(symbol, size, color, row);
  h->addWidget(icon, 0, Qt::AlignTop);
  auto* label = new InkLabel(text, 0.92, Face::system, size, QFont::Normal, row);
  label->setObjectName(QStringLiteral("iconLineText"));
  label->setWordWrap(true);
  // An empty function leaves the text in the look's ink.
  if (color) label->setFixedColor(color);
  // Room for two lines and two pixels of slack; a longer text is cut off there.
  label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
  h->addWidget(label, 1);
  return row;
}

}  // namespace

namespace SettingsPages {

// Creates all controls first, then defines buildMigration and refresh over them, connects the
// signals and finally refreshes once to fill in the values.
QWidget* storage(SettingsView& view) {
  AppSettings& settings = view.settings();
  AppState& state = view.services().appState();
  // Copied once when the form is built; the refresh uses it for the default folders and for
  // shortening the paths.
  const QString home = settings.home();
  auto* page = new SettingsPage;

  SettingsSection* where = page->addSection(QStringLiteral("Speicherort"));
  auto* system = new SegmentedControl(
      {QStringLiteral("Bibliothek"), QStringLiteral("Obsidian-Vault")}, where->card());
  system->setObjectName(QStringLiteral("storageSystem"));
  where->addRow(QStringLiteral("System"), system);
  QObject::connect(system, &SegmentedControl::chosen, page, [&settings](int index) {
    // Index 0 is the library and 1 the vault, matching the label order above; the refresh maps
    // them back the same way.
    settings.setStorageSystem(index == 1 ? StorageSystem::vault : StorageSystem::folder);
  });

  FolderRow library = folderRow(QStringLiteral("folderRoot"), where->card());
  library.label->setText(QStringLiteral("Bibliotheks-Ordner"));
  where->addWidget(library.row);
  InkLabel* libraryCaption = where->addCaption(QStringLiteral(
      "Ein Ordner mit normalen Markdown-Dateien — lässt sich auch in einen Cloud-Ordner legen oder "
      "in Obsidian öffnen."));
  FolderRow vault = folderRow(QStringLiteral("vaultPath"), where->card());
  vault.label->setText(QStringLiteral("Vault-Ordner"));
  where->addWidget(vault.row);
  FolderRow pages = folderRow(QStringLiteral("mainPadDir"), where->card());
  where->addWidget(pages.row);
  InkLabel* vaultCaption = where->addCaption(QString());
  vaultCaption->setObjectName(QStringLiteral("vaultCaption"));

  QPointer<SettingsView> window = &view;
  QObject::connect(library.change, &QAbstractButton::clicked, page, [window] {
    if (window) window->chooseFolder(SettingsView::Folder::folderRoot);
  });
  QObject::connect(vault.change, &QAbstractButton::clicked, page, [window] {
    if (window) window->chooseFolder(SettingsView::Folder::vault);
  });
  QObject::connect(pages.change, &QAbstractButton::clicked, page, [window] {
    if (window) window->chooseFolder(SettingsView::Folder::mainPad);
  });
  // Clearing the override is what "Standard" means here: the refresh then shows the default path
  // and disables the button.
  QObject::connect(library.standard, &QAbstractButton::clicked, page,
                   [&settings] { settings.setFolderRootPath(std::nullopt); });
  QObject::connect(vault.standard, &QAbstractButton::clicked, page,
                   [&settings] { settings.setVaultPathOverride(std::nullopt); });
  QObject::connect(pages.standard, &QAbstractButton::clicked, page,
                   [&settings] { settings.setMainPadDirOverride(std::nullopt); });

  SettingsSection* treeSection = page->addSection(QStringLiteral("So liegen deine Notizen"));
  auto* tree = new StorageTreePreview(treeSection->card());
  treeSection->addWidget(tree);

  SettingsSection* migration = page->addSection(QStringLiteral("Neue Struktur verfügbar"));
  migration->setObjectName(QStringLiteral("migrationSection"));
  // A container of its own, so that the rows can be replaced while the section and its header
  // stay.
  auto* migrationBody = new QWidget(migration->card());
  auto* migrationColumn = new QVBoxLayout(migrationBody);
  migrationColumn->setContentsMargins(0, 0, 0, 0);
  migration->addWidget(migrationBody);
  page->finish();

  // The migration rows, built again when the plan or the outcome changed.
  auto shownPlan = std::make_shared<std::optional<QList<LibraryMigration::Step>>>();
  // The refresh function is copied into every connection below, so the last shown values sit
  // behind shared pointers; otherwise each copy would compare against its own. The plan starts as
  // an empty optional, which differs even from an empty plan and so forces the first build.
  auto shownOutcome = std::make_shared<std::optional<AppState::LibraryMigrationOutcome>>();
  auto shownMigrating = std::make_shared<bool>(false);
  // Replaces all migration rows: first the result of the last run, if there is one, then the
  // planned steps and the start button, if the plan has any steps.
  auto buildMigration = [window, &state, migrationBody,
                         migrationColumn](const QList<LibraryMigration::Step>& plan) {
    // Nested rows too; widgets go later, since the clicked button itself may be among them.
    const std::function<void(QLayout*)> clear = [&clear](QLayout* layout) {
      // Deleting a layout item does not delete its widget, so widgets are scheduled separately and
      // hidden at once, which keeps old rows from showing beside the new ones. An inner layout is
      // emptied first and then deleted as the item itself.
      while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
          w->hide();
          w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
          clear(inner);
        }
        delete item;
      }
    };
    clear(migrationColumn);
    if (!window) return;
    const auto orange = [] { return SettingsParts::systemOrange(); };
    const auto green = [] { return SettingsParts::systemGreen(); };
    // Three endings: an error shows its message alone, a completed result is green, and an
    // incomplete one is orange. Skipped entries are listed below either kind of result.
    if (const auto& outcome = window->migrationOutcome()) {
      if (outcome->error) {
        migrationColumn->addWidget(iconLine(QStringLiteral("exclamationmark.triangle"),
                                            *outcome->error, orange, migrationBody, 12));
      } else if (outcome->result) {
        const bool completed = outcome->result->completed();
        migrationColumn->addWidget(iconLine(completed ? QStringLiteral("checkmark.circle")
                                                      : QStringLiteral("exclamationmark.triangle"),
                                            MigrationTexts::resultText(*outcome->result),
                                            completed ? green : orange, migrationBody, 12));
        for (const QString& skipped : outcome->result->skipped) {
          auto* line = new InkLabel(QStringLiteral("• ") + skipped, 0.55, Face::system, 11,
                                    QFont::Normal, migrationBody);
          line->setWordWrap(true);
          migrationColumn->addWidget(line);
        }
      }
      if (outcome->backup && !outcome->error) {
        auto* reveal =
            new QPushButton(QStringLiteral("Backup im Dateimanager zeigen"), migrationBody);
        reveal->setObjectName(QStringLiteral("revealBackup"));
        reveal->setAutoDefault(false);
        // A copy for the click handler, because the window's stored outcome can be replaced by a
        // later run.
        const QString backup = *outcome->backup;
        QObject::connect(reveal, &QAbstractButton::clicked, reveal,
                         [backup] { FileReveal::reveal(backup); });
        auto* line = new QHBoxLayout;
        line->addWidget(reveal);
        line->addStretch(1);
        migrationColumn->addLayout(line);
      }
    }
    // With nothing planned the result rows stand alone, without a list or a button.
    if (plan.isEmpty()) return;
    auto* caption = new InkLabel(
        QStringLiteral(
            "Projekte wandern in den Ordner „Projekte“, Projekt-Dateien heißen danach wie "
            "das Projekt (statt „Vododi.md“). Vorher legt Tamblix ein ZIP-Backup des "
            "ganzen Ordners an; gelöscht wird nichts, Handy-Sync und ausgeblendete "
            "Projekte bleiben, wie sie sind."),
        0.55, Face::system, 11, QFont::Normal, migrationBody);
    caption->setWordWrap(true);
    migrationColumn->addWidget(caption);
    auto* steps = new QWidget(migrationBody);
    steps->setObjectName(QStringLiteral("migrationSteps"));
    auto* stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(0, 0, 0, 0);
    stepColumn->setSpacing(3);
    const QString root = state.config().vaultRoot;
    // Lists at most listedSteps entries; the line after the loop is built from the full count and
    // is left out when its text is empty.
    for (int i = 0; i < plan.size() && i < MigrationTexts::listedSteps; ++i) {
      const LibraryMigration::Step& step = plan[i];
      stepColumn->addWidget(iconLine(MigrationTexts::stepSymbol(step),
                                     MigrationTexts::stepText(step, root),
                                     step.isChange() ? std::function<QColor()>{} : orange, steps));
    }
    if (const QString more = MigrationTexts::moreLine(plan.size()); !more.isEmpty()) {
      auto* line = new InkLabel(more, 0.55, Face::system, 11, QFont::Normal, steps);
      line->setObjectName(QStringLiteral("migrationMore"));
      stepColumn->addWidget(line);
    }
    migrationColumn->addWidget(steps);
    auto* action = new QHBoxLayout;
    action->addStretch(1);
    // Read once per build. When the flag flips, migrationChanged triggers a refresh that rebuilds
    // these rows.
    const bool migrating = window->migrating();
    if (migrating) {
      auto* progress = new QProgressBar(migrationBody);
      // A range from 0 to 0 makes Qt show a busy indicator, as no progress figure is available
      // here.
      progress->setRange(0, 0);
      progress->setFixedWidth(60);
      progress->setTextVisible(false);
      action->addWidget(progress);
    }
    auto* run = new QPushButton(
        migrating ? QStringLiteral("Backup läuft …") : QStringLiteral("Umstellen"), migrationBody);
    run->setObjectName(QStringLiteral("migrate"));
    run->setAutoDefault(false);
    // A plan can consist solely of steps that change nothing; it is still listed, but the button
    // stays disabled.
    const bool anyChange =
        std::any_of(plan.begin(), plan.end(), [](const auto& s) { return s.isChange(); });
    run->setEnabled(!migrating && anyChange);
    // startMigration emits migrationChanged synchronously, so the rows, including this button, are
    // replaced while the click is still being handled.
    QObject::connect(run, &QAbstractButton::clicked, run, [window] {
      if (window) window->startMigration();
    });
    action->addWidget(run);
    migrationColumn->addLayout(action);
  };

  auto refresh = [window, &settings, &state, home, system, library, libraryCaption, vault, pages,
                  vaultCaption, tree, migration, shownPlan, shownOutcome, shownMigrating,
                  buildMigration] {
    if (!window) return;
    // Selects which group of rows is visible. The hidden rows are still updated below, so
    // switching the system needs no further work.
    const bool folder = settings.storageSystem() == StorageSystem::folder;
    system->setCurrent(folder ? 0 : 1);
    library.row->setVisible(folder);
    libraryCaption->setVisible(folder);
    vault.row->setVisible(!folder);
    pages.row->setVisible(!folder);
    vaultCaption->setVisible(!folder);

    library.path->setFullText(HomePath::abbreviate(
        settings.folderRootPath().value_or(home + u'/' + StorageDefaults::folderRoot), home));
    // There is something to reset only while an override is stored; the vault and pages buttons
    // follow the same rule.
    library.standard->setEnabled(settings.folderRootPath().has_value());
    // With the home folder "/home/u" and no override this gives "/home/u/root/vault". The result
    // is also the base of the default pages folder.
    const QString vaultRoot =
        settings.vaultPathOverride().value_or(home + QStringLiteral("/root/vault"));
    vault.path->setFullText(HomePath::abbreviate(vaultRoot, home));
    vault.standard->setEnabled(settings.vaultPathOverride().has_value());
    pages.label->setText(QStringLiteral("Seiten-Ordner (") + settings.privatePageName() +
                         QStringLiteral(", ") + settings.workPageName() + u')');
    // Without an override the pages folder lies inside the vault in use, so moving the vault to
    // "/data/v" moves this default along with it.
    pages.path->setFullText(HomePath::abbreviate(
        settings.mainPadDirOverride().value_or(vaultRoot + u'/' + LibraryLayout::vaultPagesDirName),
        home));
    pages.standard->setEnabled(settings.mainPadDirOverride().has_value());
    const VaultConfig& config = state.config();
    vaultCaption->setText(
        config.layout == StorageLayout::vaultMap
            ? QStringLiteral("Projektliste aus scripts/project-map.json (") +
                  QString::number(state.allProjects().size()) + QStringLiteral(" Projekte).")
            : QStringLiteral(
                  "Projekte = Ordner in „Projects/“ (Unterordner = Subprojekte). Die Datei "
                  "„{Projekt} - Vododi.md“ gehört Tamblix — eigene Notizen im "
                  "Projektordner bleiben unberührt."));

    tree->setLines(
        StorageTreePreview::lines({config, state.projects(), state.allProjects(),
                                   settings.privatePageName(), settings.workPageName(), home}));

    const QList<LibraryMigration::Step> plan = state.libraryMigrationPlan();
    const auto& outcome = window->migrationOutcome();
    // The outcome keeps the section open after a run that leaves no steps, so its result and the
    // backup button can still be seen. In vault mode the section stays hidden regardless.
    migration->setVisible(folder && (!plan.isEmpty() || outcome.has_value()));
    // The refresh runs for unrelated changes too, such as each letter typed into a page name.
    // Rebuilding only on a difference keeps the rows and the button from being replaced under the
    // user's pointer.
    if (*shownPlan != plan || *shownOutcome != outcome || *shownMigrating != window->migrating()) {
      *shownPlan = plan;
      *shownOutcome = outcome;
      *shownMigrating = window->migrating();
      // The shown values are stored before this call, so the next refresh compares against the
      // state these rows were built from.
      buildMigration(plan);
    }
  };
  QObject::connect(&settings, &AppSettings::changed, page, refresh);
  QObject::connect(&state, &AppState::configChanged, page, refresh);
  QObject::connect(&state, &AppState::projectsChanged, page, refresh);
  QObject::connect(&state, &AppState::allProjectsChanged, page, refresh);
  QObject::connect(&view, &SettingsView::migrationChanged, page, refresh);
  // Coming back to this tab re-reads everything, which covers changes that none of the signals
  // above reported. When the tab is first chosen, the page is built inside setTab before
  // tabChanged is emitted, so the refresh runs twice and the second pass normally finds the
  // migration rows current.
  QObject::connect(&view, &SettingsView::tabChanged, page, [refresh](SettingsTab tab) {
    if (tab == SettingsTab::storage) refresh();
  });
  refresh();
  return page;
}

}  // namespace SettingsPages
