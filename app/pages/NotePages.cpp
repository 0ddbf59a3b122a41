/*
 * Wraps a note page in widgets for the different kinds of note: board page, project, sub-page and
 * daily note. Each constructor fills a shared accessory row with its buttons, then calls build(),
 * which creates the note page with that row, and after that connects its signals. The follow()
 * handlers compare the path for the current configuration with the one shown and switch the note
 * only if they differ. The daily view also runs a timer so that its title and "today" mark move on
 * at midnight.
 */
#include "app/pages/NotePages.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "app/look/HeaderIconButton.h"
#include "app/look/Theme.h"
#include "app/note/NotePage.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "core/notes/DailyNotes.h"
#include "core/text/Dates.h"
#include "platform/FileReveal.h"

namespace NotePages {
namespace {
// A local static is constructed on first use, so the factory can be set from anywhere without
// depending on the order of static initialisation.
AccessoryFactory& reformatFactory() {
  static AccessoryFactory factory;
  return factory;
}
}  // namespace

// Takes effect for pages built afterwards, since the factory is asked once while a page is
// constructed.
void setReformatButtonFactory(AccessoryFactory factory) { reformatFactory() = std::move(factory); }

// Front matter, then a heading: slug "alpha" and name "Alpha" give the tag "project/alpha" and the
// line "# Alpha — Vododi".
QString projectTemplate(const Project& project) {
  return QStringLiteral("---\ntags: [project/") + project.slug +
         QStringLiteral(", type/vododi]\n---\n# ") + project.name + QStringLiteral(" — Vododi\n");
}

}  // namespace NotePages

// ---- NotePageHost
// --------------------------------------------------------------------------------

NotePageHost::NotePageHost(AppServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_state(services.appState()) {
  // Exists before the note page does, so that subclasses can add buttons to it; build() then
  // passes it on. The order of adding is the order on screen.
  m_accessory = new QWidget;
  auto* row = new QHBoxLayout(m_accessory);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
}

HeaderIconButton* NotePageHost::addIconButton(const QString& symbol, const QString& help) {
  auto* button = new HeaderIconButton(symbol, help, m_accessory);
  m_accessory->layout()->addWidget(button);
  return button;
}

void NotePageHost::addReformatButton(const QString& file) {
  // No button appears when no factory is set or when the factory returns null for this file.
  if (const auto& factory = NotePages::reformatFactory())
    if (QWidget* button = factory(m_state, file, m_accessory))
      m_accessory->layout()->addWidget(button);
}

// To be called once per page, after the buttons are added. It sets m_note, which the follow()
// methods use without a check, so they may be connected only after it.
void NotePageHost::build(const std::optional<QString>& title, const QString& file,
                         const QString& templateText, const std::optional<QString>& subtitle) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  NotePage::Inputs inputs{title, file, templateText, subtitle, m_accessory};
  m_note = new NotePage(m_state, m_services.settings(), m_services.defaults(),
                          &m_services.palette(), inputs, this);
  layout->addWidget(m_note);
}

// ---- PageView
// ------------------------------------------------------------------------------------

PageView::PageView(AppServices& services, BoardPage page, QWidget* parent)
    : NotePageHost(services, parent), m_page(page) {
  setObjectName(QStringLiteral("boardPage"));
  const QString file = BoardPages::url(page, m_state.config());
  addReformatButton(file);
  build(BoardPages::name(page, services.settings()), file, QString(), std::nullopt);
  connect(&m_state, &AppState::configChanged, this, &PageView::follow);
  connect(&services.settings(), &AppSettings::changed, this, &PageView::follow);
}

void PageView::follow() {
  const QString file = BoardPages::url(m_page, m_state.config());
  // Unrelated configuration changes arrive here as well; comparing the path first leaves the open
  // note alone for those.
  if (file != m_note->filePath()) m_note->setNote(file, QString());
  // Set every time, because the name comes from the settings and can change while the file stays
  // the same.
  m_note->setTitle(BoardPages::name(m_page, m_services.settings()));
}

// ---- ProjectBoardView
// ----------------------------------------------------------------------------

ProjectBoardView::ProjectBoardView(AppServices& services, const Project& project, QWidget* parent)
    : NotePageHost(services, parent), m_project(project) {
  setObjectName(QStringLiteral("projectPage"));
  const QString file = m_state.config().vododiFile(project);
  addReformatButton(file);
  build(project.name, file, NotePages::projectTemplate(project), std::nullopt);
  connect(&m_state, &AppState::configChanged, this, &ProjectBoardView::follow);
}

// A new location gets the template made afresh for the same project; the title does not depend on
// the configuration and is left as it is.
void ProjectBoardView::follow() {
  const QString file = m_state.config().vododiFile(m_project);
  if (file != m_note->filePath()) m_note->setNote(file, NotePages::projectTemplate(m_project));
}

// ---- SubpageView
// ---------------------------------------------------------------------------------

SubpageView::SubpageView(AppServices& services, const SubPage& page, const Project& project,
                         QWidget* parent)
    : NotePageHost(services, parent), m_page(page), m_project(project) {
  setObjectName(QStringLiteral("subpagePage"));
  m_reveal = addIconButton(QStringLiteral("folder"), QStringLiteral("Im Dateimanager zeigen"));
  // The lambda below copies this path, so the button keeps pointing at the file the page was built
  // with. This page follows no configuration changes.
  const QString file = page.url;
  connect(m_reveal, &QAbstractButton::clicked, this, [file] { FileReveal::reveal(file); });
  addReformatButton(file);
  build(page.name, file, QString(), project.name);
}

// ---- DailyNoteView
// -------------------------------------------------------------------------------

DailyNoteView::DailyNoteView(AppServices& services, const QDateTime& date, QWidget* parent,
                             Clock clock)
    : NotePageHost(services, parent), m_date(date), m_now(std::move(clock)) {
  setObjectName(QStringLiteral("dailyPage"));
  m_previous = addIconButton(QStringLiteral("chevron.left"), QStringLiteral("Vorheriger Tag"));
  m_today = new QPushButton(QStringLiteral("Heute"), m_accessory);
  m_today->setObjectName(QStringLiteral("dailyToday"));
  m_today->setFlat(true);
  m_today->setFocusPolicy(Qt::NoFocus);
  m_today->setCursor(Qt::PointingHandCursor);
  m_accessory->layout()->addWidget(m_today);
  m_next = addIconButton(QStringLiteral("chevron.right"), QStringLiteral("Nächster Tag"));
  connect(m_previous, &QAbstractButton::clicked, this, [this] { step(-1); });
  connect(m_next, &QAbstractButton::clicked, this, [this] { step(1); });
  // The clock is read at the click, not when the page is built, so a page left open past midnight
  // opens the new day.
  connect(m_today, &QPushButton::clicked, this, [this] { m_state.openDailyNote(this->now()); });

  const DailyNoteConfig daily = DailyNoteConfig::load(m_state.config());
  // Built without a subtitle; followDay() at the end of the constructor sets it, and needs the
  // note page, the today button and the timer to exist by then.
  build(title(m_date, now()), daily.url(m_date), m_state.dailyTemplate(m_date), std::nullopt);
  m_midnight = new QTimer(this);
  m_midnight->setSingleShot(true);
  connect(m_midnight, &QTimer::timeout, this, &DailyNoteView::followDay);
  connect(&m_state, &AppState::configChanged, this, &DailyNoteView::follow);
  connect(Theme::changes(), &ThemeChanges::changed, this, &DailyNoteView::restyle);
  restyle();
  followDay();
}

// An empty clock function means the system's time. The day comparisons, the title and the timer
// all go through here.
QDateTime DailyNoteView::now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }

bool DailyNoteView::isToday() const { return m_date.date() == now().date(); }

// The year appears only when it differs from the current one: a note of 31 December shows it from
// 1 January on.
QString DailyNoteView::title(const QDateTime& date, const QDateTime& now) {
  const bool sameYear = date.date().year() == now.date().year();
  return Dates::format(
      date.date(),
      sameYear ? QStringLiteral("EEEE, d. MMMM") : QStringLiteral("EEEE, d. MMMM yyyy"),
      Dates::german);
}

// This view's own date does not change. The neighbouring day is handed to the application state as
// a selection key, "d:" plus the day's key; a date outside the valid range is ignored.
void DailyNoteView::step(int days) {
  const QDate day = m_date.date().addDays(days);
  if (!day.isValid()) return;
  m_state.setLastSelection(QStringLiteral("d:") + DailyNoteConfig::dayKey(day));
}

// Brings everything that depends on the current day up to date and arms the timer for the next
// run, so each run schedules its successor.
void DailyNoteView::followDay() {
  const QDateTime moment = now();
  const bool today = isToday();
  m_subtitle = today ? std::optional(QStringLiteral("Heute")) : std::nullopt;
  m_note->setSubtitle(m_subtitle);
  m_note->setTitle(title(m_date, moment));
  m_today->setVisible(!today);
  // Again just after the next local midnight, when "today" moves on.
  const QDateTime midnight(moment.date().addDays(1), QTime(0, 0));
  // The extra 500 ms put the run safely behind midnight: at 23:59:00 the wait is 60,500 ms. At
  // 23:59:59.900 the sum is 600 ms, which is raised to 1000.
  const qint64 ms = std::max<qint64>(1000, moment.msecsTo(midnight) + 500);
  // On a 25-hour day the cap makes the timer fire early; that run changes nothing and arms it
  // again for the rest. The cap also keeps the value within int.
  m_midnight->start(int(std::min<qint64>(ms, 24LL * 3600 * 1000)));
}

void DailyNoteView::follow() {
  const DailyNoteConfig daily = DailyNoteConfig::load(m_state.config());
  const QString file = daily.url(m_date);
  // The template is made again for the note's own date, not for today.
  if (file != m_note->filePath()) m_note->setNote(file, m_state.dailyTemplate(m_date));
}

void DailyNoteView::restyle() {
  m_today->setFont(Font::adhd(12, QFont::Medium));
  // The colour is written into the style sheet as numbers, so it does not follow the theme by
  // itself and must be rebuilt on each change.
  const QColor ink = Theme::inkNS(0.55);
  m_today->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                        "padding: 0 6px; color: rgba(%1, %2, %3, %4); }")
                             .arg(ink.red())
                             .arg(ink.green())
                             .arg(ink.blue())
                             .arg(ink.alpha()));
}
