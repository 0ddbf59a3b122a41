/*
 * Lays out a fixed-size settings window with a painted tab list beside a stack of scrolling forms,
 * and routes tab choices through setTab. Clicks and arrow keys in the sidebar and pending
 * navigation requests end there: it builds the form on first use, switches the stack, repaints the
 * sidebar and then emits tabChanged. The sidebar keeps no selection of its own but reads it back
 * from the view. Folder choices and the library migration finish later through callbacks, which
 * write to the settings or the stored outcome and check QPointers first.
 */
#include "app/settingswindow/SettingsView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/state/AppServices.h"

using SettingsParts::Face;

namespace {

// Painting and hit testing both derive from these numbers through rowRect, so a change here moves
// the two together.
constexpr int rowHeight = 32;
constexpr int rowSpacing = 2;
constexpr int sidebarTop = 18;
constexpr int sidebarPadding = 10;

}  // namespace

// The sidebar is created from *this before the heading and the stack exist, so its constructor may
// store the reference but must not call into the view.
SettingsView::SettingsView(AppServices& services, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_sidebar(new SettingsSidebar(*this)),
      m_heading(new InkLabel(QString(), 0.92, Face::editor, 22, QFont::Bold, this)),
      m_stack(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("settingsView"));
  setWindowTitle(QStringLiteral("Einstellungen"));
  setFixedSize(windowWidth, windowHeight);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(m_sidebar);
  row->addSpacing(1);  // the divider, painted by the window

  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("settingsContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_heading->setObjectName(QStringLiteral("settingsHeading"));
  // The padding lives in a layout: a label's own margins can be lost when it is shown.
  auto* headingRow = new QVBoxLayout;
  headingRow->setContentsMargins(24, 22, 24, 10);
  headingRow->addWidget(m_heading);
  column->addLayout(headingRow);
  column->addWidget(m_stack, 1);
  row->addWidget(content, 1);

  // The sidebar's tab rows are painted, not widgets, so its layout holds just a stretch and this
  // label, which the stretch pushes to the bottom edge.
  auto* version = new InkLabel(versionLine(), 0.3, Face::editor, 10.5, QFont::Normal, m_sidebar);
  version->setObjectName(QStringLiteral("settingsVersion"));
  version->setContentsMargins(sidebarPadding, 0, sidebarPadding, 0);
  auto* sideColumn = new QVBoxLayout(m_sidebar);
  sideColumn->setContentsMargins(sidebarPadding, 0, sidebarPadding, 14);
  sideColumn->addStretch(1);
  sideColumn->addWidget(version);

  // A request that arrives while the window is hidden stays pending; showEvent takes it over.
  connect(&m_services.settingsNavigation(), &SettingsNavigation::requestedChanged, this, [this] {
    if (isVisible()) consumeRequestedTab();
  });
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  // m_tab already is the design tab, so this call builds the page and sets the heading without
  // emitting tabChanged.
  setTab(SettingsTab::design);
}

SettingsView::~SettingsView() = default;

AppSettings& SettingsView::settings() const { return m_services.settings(); }

QString SettingsView::versionLine() {
  return QStringLiteral("Tamblix! ") + QCoreApplication::applicationVersion();
}

void SettingsView::setTab(SettingsTab tab) {
  // Compared before m_tab is overwritten. Choosing the shown tab again runs the rest harmlessly
  // but emits nothing.
  const bool changed = tab != m_tab;
  m_tab = tab;
  m_heading->setText(SettingsTabs::title(tab));
  if (!m_scrolls.contains(int(tab))) {
    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("settingsScroll_") + SettingsTabs::toRaw(tab));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget* page = buildPage(tab);
    page->setObjectName(QStringLiteral("settingsTab_") + SettingsTabs::toRaw(tab));
    page->setAutoFillBackground(false);
    // The scroll area takes ownership of the page, and the stack takes the scroll area; the two
    // hashes only look them up.
    scroll->setWidget(page);
    m_pages.insert(int(tab), page);
    m_scrolls.insert(int(tab), scroll);
    m_stack->addWidget(scroll);
  }
  m_stack->setCurrentWidget(m_scrolls.value(int(tab)));
  // The sidebar reads the selected tab from the view while painting, so it needs a repaint after
  // m_tab changes.
  m_sidebar->update();
  // Emitted last, so slots already see the new tab, heading and form.
  if (changed) emit tabChanged(tab);
}

QWidget* SettingsView::scrollArea() const { return m_scrolls.value(int(m_tab)); }

QWidget* SettingsView::buildPage(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::design:
      return SettingsPages::design(*this);
    case SettingsTab::font:
      return SettingsPages::font(*this);
    case SettingsTab::storage:
      return SettingsPages::storage(*this);
    case SettingsTab::behavior:
      return SettingsPages::behavior(*this);
    case SettingsTab::start:
      return SettingsPages::start(*this);
    case SettingsTab::ai:
      return SettingsPages::ai(*this);
    case SettingsTab::terminal:
      return SettingsPages::terminal(*this);
    case SettingsTab::sync:
      return SettingsPages::sync(*this);
  }
  // Reached only for a value outside the listed tabs; an empty widget keeps setTab from handling a
  // null page.
  return new QWidget;
}

void SettingsView::consumeRequestedTab() {
  SettingsNavigation& navigation = m_services.settingsNavigation();
  const std::optional<SettingsTab> requested = navigation.requested();
  if (!requested) return;
  setTab(*requested);
  // Asked again because the tabChanged slots run inside setTab and may have cleared the request
  // already. Should clearing it signal once more, the nested call finds no request and returns.
  if (navigation.requested()) navigation.setRequested(std::nullopt);
}

void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  consumeRequestedTab();
}

void SettingsView::closeEvent(QCloseEvent* event) {
  // Comes before the base handler so that fields with an unfinished entry, such as the API key,
  // can still commit it.
  emit closing();
  QWidget::closeEvent(event);
}

void SettingsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // With the fixed size of 780 the sidebar covers x 0 to 189, the divider x 190 and the content x
  // 191 to 779. The scroll areas and pages do not fill their own background, so these colours show
  // through.
  p.fillRect(QRect(0, 0, sidebarWidth, height()), Theme::sidebarBackground());
  p.fillRect(QRect(sidebarWidth, 0, 1, height()),
             Theme::composite(Theme::sidebarBackground(), Theme::ink(0.08)));
  p.fillRect(QRect(sidebarWidth + 1, 0, width() - sidebarWidth - 1, height()),
             Theme::contentBackground());
}

void SettingsView::chooseFolder(Folder which) {
  // One dialog at a time: while it is open, a request for another folder only raises it, and its
  // choice still goes to the folder it was opened for. The dialog deletes itself on close, which
  // resets the QPointer and allows the next one.
  if (m_folderDialog) {
    m_folderDialog->raise();
    return;
  }
  AppSettings& s = settings();
  std::optional<QString> current;
  switch (which) {
    case Folder::vault:
      current = s.vaultPathOverride();
      break;
    case Folder::mainPad:
      current = s.mainPadDirOverride();
      break;
    case Folder::folderRoot:
      current = s.folderRootPath();
      break;
  }
  auto* dialog = new QFileDialog(this, QStringLiteral("Ordner wählen"));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Without a folder yet the dialog starts at home, not in the program's working folder.
  const QString home = s.home().isEmpty() ? QDir::homePath() : s.home();
  dialog->setDirectory(current && !current->isEmpty() ? *current : home);
  m_folderDialog = dialog;
  QPointer<SettingsView> self = this;
  connect(dialog, &QFileDialog::fileSelected, this, [self, which](const QString& chosen) {
    if (!self || chosen.isEmpty()) return;
    // The plain local path: no scheme, no percent-encoding, no trailing slash.
    QString path = QDir::cleanPath(chosen);
    // The length check keeps the root folder "/" from becoming an empty path.
    if (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    AppSettings& s = self->settings();
    switch (which) {
      case Folder::vault:
        s.setVaultPathOverride(path);
        break;
      case Folder::mainPad:
        s.setMainPadDirOverride(path);
        break;
      case Folder::folderRoot:
        s.setFolderRootPath(path);
        break;
    }
  });
  // Returns at once; the choice arrives later through fileSelected, and a cancelled dialog never
  // emits that.
  dialog->open();
}

void SettingsView::startMigration() {
  // A second start while one runs is ignored. The flag is set before the signal, so the storage
  // page rebuilds with its button disabled.
  if (m_migrating) return;
  m_migrating = true;
  emit migrationChanged();
  if (m_services.stopSync) m_services.stopSync();
  QPointer<SettingsView> self = this;
  QPointer<AppServices> services = &m_services;
  m_services.appState().migrateLibrary(
      [self, services](const AppState::LibraryMigrationOutcome& outcome) {
        // Sync is settled before the check for the window, since it has to resume even if the
        // window was destroyed meanwhile. The setting is read now rather than remembered, so a
        // change made during the migration counts.
        if (services) {
          if (services->settings().syncEnabled()) {
            if (services->startSync) services->startSync();
          } else if (services->stopSync) {
            services->stopSync();
          }
        }
        if (!self) return;
        // Outcome and flag are both in place before the signal, because the storage page reads the
        // two together when it refreshes.
        self->m_migrationOutcome = outcome;
        self->m_migrating = false;
        emit self->migrationChanged();
      });
}

// ---- Sidebar ---------------------------------------------------------------------------

SettingsSidebar::SettingsSidebar(SettingsView& view) : QWidget(&view), m_view(view) {
  setObjectName(QStringLiteral("settingsSidebar"));
  setFixedWidth(SettingsView::sidebarWidth);
  // Lets the list take focus by click and by Tab; without focus no key events would reach it.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Einstellungen"));
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

QSize SettingsSidebar::sizeHint() const {
  return {SettingsView::sidebarWidth, SettingsView::windowHeight};
}

QRect SettingsSidebar::rowRect(SettingsTab tab) const {
  const int index = int(SettingsTabs::all().indexOf(tab));
  // Each row advances by 34: the third tab (index 2) starts at 18 + 2 * 34 = 86 and ends before
  // 118. The width is 190 - 2 * 10 = 170.
  return {sidebarPadding, sidebarTop + index * (rowHeight + rowSpacing),
          width() - 2 * sidebarPadding, rowHeight};
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor accent = Theme::accent();
  for (SettingsTab tab : SettingsTabs::all()) {
    const QRect r = rowRect(tab);
    const bool selected = tab == m_view.tab();
    if (selected) {
      QColor fill = accent;
      fill.setAlphaF(0.12f);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(QRectF(r), 8, 8);
    }
    if (hasFocus() && selected) {
      p.setPen(QPen(accent, 1));
      p.setBrush(Qt::NoBrush);
      // Inset by half a pixel so that the one-pixel outline stays within the row instead of
      // straddling its edge.
      p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    // The row starts at x 10, so the icon box spans 20 to 38 and the text begins at 48.
    const QRectF iconBox(r.left() + 10, r.top(), 18, r.height());
    Icons::paint(p, Icons::glyphRect(iconBox.center(), 13), SettingsTabs::symbol(tab),
                 selected ? accent : Theme::ink(0.55));
    p.setFont(Font::adhd(13, selected ? QFont::DemiBold : QFont::Normal));
    p.setPen(Theme::ink(selected ? 0.92 : 0.55));
    p.drawText(QRectF(iconBox.right() + 10, r.top(), r.right() - iconBox.right() - 10, r.height()),
               Qt::AlignVCenter | Qt::AlignLeft, SettingsTabs::title(tab));
  }
}

void SettingsSidebar::mousePressEvent(QMouseEvent* event) {
  for (SettingsTab tab : SettingsTabs::all()) {
    if (rowRect(tab).contains(event->position().toPoint())) {
      m_view.setTab(tab);
      return;
    }
  }
  // Reached for the two-pixel gaps between rows and the area below the list, where a press selects
  // nothing.
  QWidget::mousePressEvent(event);
}

void SettingsSidebar::keyPressEvent(QKeyEvent* event) {
  const QList<SettingsTab>& tabs = SettingsTabs::all();
  const int index = int(tabs.indexOf(m_view.tab()));
  // The selection stops at the first and last tab instead of wrapping. Up on the first tab, like
  // other keys, goes to the base class, which leaves the event for the parent.
  if (event->key() == Qt::Key_Up && index > 0) {
    m_view.setTab(tabs[index - 1]);
  } else if (event->key() == Qt::Key_Down && index + 1 < tabs.size()) {
    m_view.setTab(tabs[index + 1]);
  } else {
    QWidget::keyPressEvent(event);
  }
}
