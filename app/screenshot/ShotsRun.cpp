/*
 * Plays a fixed script that brings the application into one state after another and saves a
 * picture of each. The constructor fills the step table, start() sets it going, and next() works
 * through it, handing control back to the event loop for a step's pause so that the windows can
 * update. Steps share members: the main window, its last frame, the scale and the hosted window
 * are set by earlier steps and read by later ones, so the table's order matters. The first error
 * ends the run; finish() reports the outcome, emits it and may quit the application.
 */
#include "app/screenshot/ShotsRun.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <limits>

#include "app/capture/CapturePanelController.h"
#include "app/graph/GraphSettingsStore.h"
#include "app/look/Theme.h"
#include "app/screenshot/ShotsSetup.h"
#include "app/settings/SettingKeys.h"
#include "app/settings/ShotsMode.h"
#include "app/state/AppServices.h"
#include "app/state/DashboardStore.h"
#include "app/state/TerminalSessions.h"
#include "core/notes/DailyNotes.h"
#include "platform/UserDefaults.h"

namespace {

// Pauses of the script, in milliseconds.
constexpr int kFirstPause = 1500;
constexpr int kAfterPlacing = 800;
constexpr int kAfterFirstReset = 400;
constexpr int kAfterHoldTerminal = 1000;
constexpr int kAfterEditMode = 600;
constexpr int kAfterPalette = 600;
constexpr int kAfterPaletteClosed = 300;
constexpr int kAfterNavigation = 800;
constexpr int kAfterReset = 300;

// Both crops are in points of the main window's client area. The editor crop ends at x = 231 + 729
// = 960; whatever lies beyond the frame is clipped by ShotsImage::crop.
const QRectF kEditorCrop(231, 0, 729, 364);
const QRectF kProjectsCrop(0, 0, 600, 300);
const QSize kFileWindow(800, 400);
const QSizeF kCaptureCanvas(600, 300);
const QSize kOnboardingWindow(560, 760);
const QSize kSettingsWindow(780, 600);
const QPoint kWindowOrigin(80, 120);
const QPoint kHostedOrigin(100, 100);

// The outline step writes the same slug out in its "p:" selection, so the two have to change
// together.
const QString kDemoSlug = QStringLiteral("kundenportal");

template <class T>
const ShotError* failed(const ShotResult<T>& result) {
  // Null means success. The pointer refers into the result passed in, so that result must be a
  // named variable that outlives its use; the steps copy the error out on return.
  return std::get_if<ShotError>(&result);
}

// The client area of `window` gets `size`, whatever its frame and menu bar take.
void resizeClientArea(QWidget* window, QSize size) {
  QWidget* client = ShotsImage::clientArea(window);
  // QSize() is -1 × -1, not zero: the window itself is the client area, nothing is added.
  const QSize extra = client == window ? QSize(0, 0) : window->size() - client->size();
  // Example: a window of 960 × 640 with a client area of 960 × 600 has an extra of 0 × 40, so a
  // wanted 800 × 400 resizes the window to 800 × 440.
  window->resize(size + extra);
  if (client != window) {
    // The layout settles the central widget once the window has its new size.
    if (window->layout()) window->layout()->activate();
  }
}

QString resultText(const std::optional<LibraryMigration::Result>& result) {
  // The result is optional because a migration can end without one; the path map appears only as
  // its number of entries.
  if (!result) return QStringLiteral("kein Ergebnis");
  return QStringLiteral(
             "Ergebnis(verschoben %1, umbenannt %2, archiviert %3, "
             "übersprungen [%4], fehlgeschlagen [%5], Pfade %6)")
      .arg(result->moved)
      .arg(result->renamed)
      .arg(result->archived)
      .arg(result->skipped.join(QStringLiteral("; ")), result->failed.join(QStringLiteral("; ")))
      .arg(result->pathMap.size());
}

}  // namespace

// Only the table is built here; no step acts before start(). The environment is read during
// construction and not kept, while the services are held by reference and must outlive the run.
// The meeting file's path is made from m_outputDir, which therefore has to be declared before it
// in the class.
ShotsRun::ShotsRun(AppServices& services, QString outputDir,
                   const QMap<QString, QString>& environment, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_outputDir(std::move(outputDir)),
      m_meetingFile(m_outputDir + u'/' + ShotsSetup::meetingName),
      m_timer(new QTimer(this)) {
  m_timer->setSingleShot(true);
  // Qt's default coarse timers may be off by about 5 percent, which is 75 ms on a pause of 1500.
  m_timer->setTimerType(Qt::PreciseTimer);
  connect(m_timer, &QTimer::timeout, this, &ShotsRun::next);
  // The order of these calls is the order of the run: the hold comes after the window is placed
  // and before the first picture.
  buildOpening(environment);
  buildHold(environment);
  buildFirstHalf();
  buildSecondHalf(environment);
}

ShotsRun::~ShotsRun() {
  // The hosted window has no parent, so nothing else deletes it when an error ends the run between
  // its opening and its last picture.
  if (m_hosted) delete m_hosted.data();
}

// The ".png" ending is what marks a step as a picture, so a step that saves a file must carry the
// file's name. Steps with a condition are listed too, even if the run later skips them.
QStringList ShotsRun::shotNames() const {
  QStringList names;
  for (const Step& step : m_steps)
    if (step.name.endsWith(QStringLiteral(".png"))) names.append(step.name);
  return names;
}

void ShotsRun::add(QString name, std::function<std::optional<ShotError>()> action, int pauseMs,
                   std::function<bool()> when) {
  // The empty braces are the async slot; a step that needs one is put together by hand, as the
  // migration does.
  m_steps.append({std::move(name), std::move(when), std::move(action), {}, pauseMs});
}

void ShotsRun::pause(int ms, std::function<bool()> when) {
  // A step without an action: next() finds nothing to call and goes straight to the waiting.
  add(QStringLiteral("pause"), {}, ms, std::move(when));
}

// The window is looked at when the step runs, not when the table is built, since m_main is set
// only by the placing step. With a pause of 0 the following step runs in the same pass.
void ShotsRun::shotMain(const QString& name, std::function<bool()> when) {
  add(
      name,
      [this, name]() -> std::optional<ShotError> {
        if (!m_main) return ShotError{ShotError::Kind::noWindow, QStringLiteral("main")};
        QWidget* client = ShotsImage::clientArea(m_main);
        const auto image = ShotsImage::capture(client);
        if (const ShotError* e = failed(image)) return *e;
        // Kept beyond this step: the scale and the two crops after "hauptfenster.png" read it
        // until the next main window picture replaces it.
        m_frame = std::get<QImage>(image);
        return ShotsImage::save(m_frame, m_outputDir, name);
      },
      0, std::move(when));
}

void ShotsRun::start() {
  m_next = 0;
  // A timer of 0 ms runs the first step from the event loop, after the caller of start() has
  // returned.
  m_timer->start(0);
}

// Runs steps in one go until one asks for a pause or finishes asynchronously; the timer then calls
// this method again. Reaching the end of the table is the success case.
void ShotsRun::next() {
  while (m_next < m_steps.size()) {
    // The index moves on before the step runs, so the call after a pause begins with the following
    // step. The reference points into the table, which no step may change.
    const Step& step = m_steps.at(m_next++);
    // A skipped step also skips its pause, so a group that is switched off costs no time.
    if (step.when && !step.when()) continue;
    if (step.action) {
      if (auto error = step.action()) {
        finish(error);
        return;
      }
    }
    if (step.async) {
      const int pauseMs = step.pauseMs;
      // The callback may arrive after the run was deleted; the guarded pointer then turns it into
      // nothing. The pause is copied for the same reason.
      QPointer<ShotsRun> self(this);
      step.async([self, pauseMs] {
        // The script goes on through the timer even when the callback is called at once, so next()
        // is not entered again from inside itself.
        if (self) self->m_timer->start(pauseMs);
      });
      return;
    }
    if (step.pauseMs > 0) {
      m_timer->start(step.pauseMs);
      return;
    }
  }
  finish(std::nullopt);
}

void ShotsRun::finish(std::optional<ShotError> error) {
  m_timer->stop();
  // Set before the signal goes out, so a receiver that looks at the status finds the final one.
  // The object is still used after the signal, so a receiver must not delete it directly.
  m_status = error ? 1 : 0;
  if (error) {
    ShotsSetup::report(QStringLiteral("ShotsMode: FEHLER ") + error->describe());
  } else {
    ShotsSetup::report(QStringLiteral("ShotsMode: fertig → ") +
                       ShotsMode::outputDir().value_or(m_outputDir));
  }
  emit finished(*m_status);
  if (m_quits) m_services.quit(AppServices::QuitReason::signal);
}

// ---- Shared words ------------------------------------------------------------------------

std::optional<ShotError> ShotsRun::focusReset(bool caret) {
  if (!m_main) return ShotError{ShotError::Kind::noWindow, QStringLiteral("main")};
  // The widget that has or would get the focus inside this window, even if the window is not the
  // active one. Having none is not an error.
  QWidget* focus = m_main->focusWidget();
  if (caret && focus) {
    if (auto* edit = qobject_cast<QTextEdit*>(focus)) {
      QTextCursor cursor = edit->textCursor();
      // Moving without KeepAnchor also drops a selection, which would otherwise show in the
      // picture.
      cursor.movePosition(QTextCursor::End);
      edit->setTextCursor(cursor);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
      QTextCursor cursor = plain->textCursor();
      cursor.movePosition(QTextCursor::End);
      plain->setTextCursor(cursor);
    }
  }
  // Comes last, because the cursor above has to be placed in the widget that was focused.
  if (focus) focus->clearFocus();
  return std::nullopt;
}

std::optional<ShotError> ShotsRun::terminalDemo(const Project& project) {
  TerminalSessions* sessions = TerminalSessions::shared();
  // A missing session store is reported as a missing window, as ShotError has no kind of its own
  // for it.
  if (!sessions) return ShotError{ShotError::Kind::noWindow, QStringLiteral("terminal")};
  sessions->demoSession(m_services.appState().projectTarget(project), terminalScript());
  return std::nullopt;
}

void ShotsRun::setFlag(const QString& key, bool value) {
  // The value stays until a later step writes it again: graphPanelOpen is turned on for
  // "graph-einstellungen.png" and off again before "graph-lokal.png".
  m_services.defaults().setValue(key, value);
}

void ShotsRun::navigate(const QString& selection) {
  // The selection is a text key: "p:" with a project slug, "s:" with a page's url, "d:" with a day
  // key, or a bare word such as "start", "graph" or "tools".
  m_services.appState().setLastSelection(selection);
}

std::optional<ShotError> ShotsRun::hostWindow(QWidget* content, QSize size,
                                              const QString& missing) {
  // A null view is how a missing factory shows up here; the same word names the error and, after
  // "shots-", the window.
  if (!content) return ShotError{ShotError::Kind::noWindow, missing};
  // A plain titled window of the run's own, the view filling its client area.
  auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window->setObjectName(QStringLiteral("shots-") + missing);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  // The window owns the view from here on, so deleting the window deletes both.
  content->setParent(window);
  // Makes the view a plain child even if it was built as a window. Changing the parent or the
  // flags hides a widget, hence the explicit show() below.
  content->setWindowFlags(Qt::Widget);
  layout->addWidget(content);
  content->show();
  window->setFixedSize(size);
  window->move(kHostedOrigin);
  window->show();
  window->raise();
  // The pointer is simply overwritten, so the previous hosted window must be gone by now; the last
  // picture step of each window deletes it.
  m_hosted = window;
  return std::nullopt;
}

// ---- The table ---------------------------------------------------------------------------

void ShotsRun::buildOpening(const QMap<QString, QString>& environment) {
  // A variable that is absent is passed on as nullopt, one that is present but empty as an empty
  // text; windowSize() decides what either means.
  const QSizeF size =
      ShotsSetup::windowSize(environment.contains(QStringLiteral("VELLASTRO_SHOTS_WINDOW"))
                                 ? std::optional(environment.value("VELLASTRO_SHOTS_WINDOW"))
                                 : std::nullopt);
  pause(kFirstPause);
  add(
      QStringLiteral("Hauptfenster finden und setzen"),
      [this, size]() -> std::optional<ShotError> {
        const auto found = ShotsImage::mainWindow();
        if (const ShotError* e = failed(found)) return *e;
        // Found once and reused by the steps that picture the window, move its focus or measure
        // it.
        m_main = std::get<QWidget*>(found);
        // A notice about this machine (no tray area, say) is no part of the screens.
        m_services.appState().setStatusMessage(std::nullopt);
        // A maximized or full-screen window would not take the size and position set below.
        if (m_main->isMaximized() || m_main->isFullScreen()) m_main->showNormal();
        // Rounded up first, since toSize() alone rounds to the nearest: a width of 960.2 becomes
        // 961, not 960.
        resizeClientArea(m_main,
                         QSizeF(std::ceil(size.width()), std::ceil(size.height())).toSize());
        m_main->move(kWindowOrigin);
        m_main->show();
        m_main->raise();
        m_main->activateWindow();
        return std::nullopt;
      },
      kAfterPlacing);
  add(
      QStringLiteral("Fokus mit Schreibmarke"), [this] { return focusReset(true); },
      kAfterFirstReset);
}

void ShotsRun::buildHold(const QMap<QString, QString>& environment) {
  // Captures the environment by reference, so it may be used only while the table is built and
  // never inside a step.
  auto value = [&environment](const char* name) -> std::optional<QString> {
    const QString key = QString::fromLatin1(name);
    if (!environment.contains(key)) return std::nullopt;
    return environment.value(key);
  };
  const auto hold = ShotsSetup::hold(value("VELLASTRO_SHOTS_HOLD"));
  // Without a hold time the terminal and dashboard variables have no effect, as their steps belong
  // to the hold.
  if (!hold) return;
  const QString terminal = value("VELLASTRO_SHOTS_TERMINAL").value_or(QString());
  const bool dashboardEdit = value("VELLASTRO_SHOTS_DASHBOARD_EDIT") == QStringLiteral("1");
  // Asked when a step comes up, not when the table is built, so one step can switch the following
  // ones on or off.
  auto group = [this] { return m_groupOn; };

  if (terminal == QStringLiteral("1")) {
    add(QStringLiteral("Halten: Terminal in der Schublade"), [this]() -> std::optional<ShotError> {
      // Cleared first, so the early return without a project leaves the dependent steps off. A
      // missing project only skips the group, while a missing session store ends the run.
      m_groupOn = false;
      const auto project = m_services.appState().currentProject();
      if (!project) return std::nullopt;
      if (auto e = terminalDemo(*project)) return e;
      setFlag(TerminalSessions::openKey, true);
      m_groupOn = true;
      return std::nullopt;
    });
    pause(kAfterHoldTerminal, group);
    add(
        QStringLiteral("Fokus"), [this] { return focusReset(false); }, 0, group);
  }
  if (terminal == QStringLiteral("sidebar")) {
    add(QStringLiteral("Halten: Terminal in der Seitenleiste"),
        [this]() -> std::optional<ShotError> {
          m_groupOn = false;
          // Takes the demo project by its slug, whatever is selected, and leaves the drawer flag
          // alone.
          const auto project = m_services.appState().projectWithSlug(kDemoSlug);
          if (!project) return std::nullopt;
          if (auto e = terminalDemo(*project)) return e;
          m_groupOn = true;
          return std::nullopt;
        });
    pause(kAfterHoldTerminal, group);
  }
  if (dashboardEdit) {
    add(
        QStringLiteral("Halten: Startseite bearbeiten"),
        []() -> std::optional<ShotError> {
          DashboardStore* store = DashboardStore::shared();
          // Unlike a missing project, a missing store ends the run.
          if (!store) return ShotError{ShotError::Kind::noWindow, QStringLiteral("start")};
          store->setEditing(true);
          return std::nullopt;
        },
        kAfterEditMode);
  }
  if (terminal == QStringLiteral("pin")) {
    add(QStringLiteral("Halten: angeheftetes Terminal"), [this]() -> std::optional<ShotError> {
      m_groupOn = false;
      // Read before the navigation below, which replaces the selection the current project is
      // taken from.
      const auto project = m_services.appState().currentProject();
      if (!project) return std::nullopt;
      if (auto e = terminalDemo(*project)) return e;
      // No null check is needed: terminalDemo() has just succeeded, and it fails without a shared
      // session store.
      TerminalSessions::shared()->setPinnedKey(project->slug);
      setFlag(TerminalSessions::openKey, true);
      navigate(QStringLiteral("start"));
      m_groupOn = true;
      return std::nullopt;
    });
    pause(kAfterHoldTerminal, group);
    add(
        QStringLiteral("Fokus"), [this] { return focusReset(false); }, 0, group);
  }
  // Seconds to milliseconds: 2.5 becomes 2500. The limit is applied as a double, because
  // converting a value beyond int's range is undefined; the longest hold is thus about 24.8 days.
  pause(int(std::min(*hold * 1000.0, double(std::numeric_limits<int>::max()))));
  // Part of every hold, with or without a terminal, so that the pictures after it start with the
  // drawer closed, nothing pinned and no session running.
  add(QStringLiteral("Halten beenden"), [this]() -> std::optional<ShotError> {
    setFlag(TerminalSessions::openKey, false);
    if (TerminalSessions* sessions = TerminalSessions::shared()) {
      sessions->setPinnedKey(std::nullopt);
      sessions->terminateAll();
    }
    return std::nullopt;
  });
}

void ShotsRun::buildFirstHalf() {
  shotMain(QStringLiteral("hauptfenster.png"));
  add(QStringLiteral("Maßstab"), [this]() -> std::optional<ShotError> {
    // Compares the frame just taken with the client area's width in points: 1920 pixels for 960
    // points give 2. The window must not change its size between the two steps. The quick-capture
    // canvas uses this scale as well.
    const auto scale = ShotsImage::scale(m_frame, ShotsImage::clientArea(m_main)->width());
    if (const ShotError* e = failed(scale)) return *e;
    m_scale = std::get<int>(scale);
    return std::nullopt;
  });
  for (const auto& [name, rect] : {std::pair{QStringLiteral("editor.png"), kEditorCrop},
                                   std::pair{QStringLiteral("projekte.png"), kProjectsCrop}}) {
    // The name and rectangle are copied into the step, because the list they come from is gone
    // once the loop ends. The crop reads m_frame, so these steps must stay ahead of the next main
    // window picture.
    add(name, [this, name = name, rect = rect]() -> std::optional<ShotError> {
      const auto part = ShotsImage::crop(m_frame, rect, m_scale);
      if (const ShotError* e = failed(part)) return *e;
      return ShotsImage::save(std::get<QImage>(part), m_outputDir, name);
    });
  }
  const struct {
    PaletteMode mode;
    QString query;
    QString file;
  } palettes[] = {
      {PaletteMode::switcher, QStringLiteral("web"), QStringLiteral("palette.png")},
      {PaletteMode::search, QStringLiteral("#wichtig"), QStringLiteral("suche.png")},
      {PaletteMode::commands, QString(), QStringLiteral("befehle.png")},
  };
  for (const auto& p : palettes) {
    add(
        QStringLiteral("Palette"),
        [this, mode = p.mode, query = p.query]() -> std::optional<ShotError> {
          // The palette is not closed between the three pictures; showing it again with another
          // mode and query is enough, and one step after the loop closes it.
          m_services.palette().show(mode, query);
          return std::nullopt;
        },
        kAfterPalette);
    shotMain(p.file);
  }
  add(
      QStringLiteral("Palette schließen"),
      [this]() -> std::optional<ShotError> {
        m_services.palette().setPresented(false);
        return std::nullopt;
      },
      kAfterPaletteClosed);
  shotMain(QStringLiteral("eigenschaften.png"));

  // The sub-page "Kickoff" of the project "website-redesign", when the vault has it.
  auto kickoff = [this]() -> std::optional<SubPage> {
    // An unknown project yields an empty list, so a missing project and a missing page both end in
    // nullopt.
    for (const SubPage& page :
         m_services.appState().subpages().value(QStringLiteral("website-redesign")))
      if (page.name == QStringLiteral("Kickoff")) return page;
    return std::nullopt;
  };
  add(QStringLiteral("Unterseite"), [this, kickoff]() -> std::optional<ShotError> {
    // The flag is shared with the hold, which may have left it on; without this reset a vault
    // lacking the page would still get a picture under the sub-page's name.
    m_groupOn = false;
    if (const auto page = kickoff()) {
      navigate(QStringLiteral("s:") + page->url);
      m_groupOn = true;
    }
    return std::nullopt;
  });
  auto group = [this] { return m_groupOn; };
  pause(kAfterNavigation, group);
  add(
      QStringLiteral("Fokus mit Schreibmarke"), [this] { return focusReset(true); }, kAfterReset,
      group);
  shotMain(QStringLiteral("unterseite.png"), group);

  add(
      QStringLiteral("Tagesnotiz"),
      [this]() -> std::optional<ShotError> {
        // The date is taken when the step runs, so a long hold across midnight leads to the new
        // day's note.
        navigate(QStringLiteral("d:") + DailyNoteConfig::dayKey(QDate::currentDate()));
        return std::nullopt;
      },
      kAfterNavigation);
  add(
      QStringLiteral("Fokus"), [this] { return focusReset(false); }, kAfterReset);
}

void ShotsRun::buildSecondHalf(const QMap<QString, QString>& environment) {
  shotMain(QStringLiteral("tagesnotiz.png"));

  // Graph: tags shown in the whole-vault graph, the local graph at its defaults.
  add(
      QStringLiteral("Graph"),
      [this]() -> std::optional<ShotError> {
        // Starts from the defaults rather than the stored settings, so what was set before does
        // not show in the picture.
        GraphSettings global = GraphSettings::defaultGlobal();
        global.filter.showTags = true;
        GraphSettingsStore::shared().setGlobal(global);
        GraphSettingsStore::shared().setLocal(GraphSettings::defaultLocal());
        navigate(QStringLiteral("graph"));
        return std::nullopt;
      },
      1500);
  shotMain(QStringLiteral("graph.png"));
  add(
      QStringLiteral("Graph-Einstellungen"),
      [this]() -> std::optional<ShotError> {
        // Opening the panel is one key; the other three belong to its sections, and they stay on
        // after the panel is closed again.
        for (const QString& key :
             {SettingKeys::graphPanelOpen, SettingKeys::graphPanelFilter,
              SettingKeys::graphPanelDisplay, SettingKeys::graphPanelForces})
          setFlag(key, true);
        return std::nullopt;
      },
      600);
  shotMain(QStringLiteral("graph-einstellungen.png"));
  add(
      QStringLiteral("Lokaler Graph"),
      [this]() -> std::optional<ShotError> {
        // The flags are changed before the navigation, so the project page comes up with the
        // settings panel closed and the local graph open.
        setFlag(SettingKeys::graphPanelOpen, false);
        setFlag(SettingKeys::localGraphOpen, true);
        navigate(QStringLiteral("p:shopify-relaunch"));
        return std::nullopt;
      },
      1500);
  shotMain(QStringLiteral("graph-lokal.png"));

  // Outline and workshop.
  add(
      QStringLiteral("Gliederung"),
      [this]() -> std::optional<ShotError> {
        // The local graph is closed as the outline opens, so only the outline is switched on for
        // the next picture.
        setFlag(SettingKeys::localGraphOpen, false);
        setFlag(SettingKeys::outlineOpen, true);
        navigate(QStringLiteral("p:kundenportal"));
        return std::nullopt;
      },
      1000);
  add(
      QStringLiteral("Fokus mit Schreibmarke"), [this] { return focusReset(true); }, 400);
  shotMain(QStringLiteral("darstellung.png"));
  add(
      QStringLiteral("Gliederung zu"),
      [this]() -> std::optional<ShotError> {
        // Closed before the workshop is selected, so the flag is no longer set for the pictures
        // that follow.
        setFlag(SettingKeys::outlineOpen, false);
        return std::nullopt;
      },
      600);
  add(
      QStringLiteral("Werkstatt"),
      [this]() -> std::optional<ShotError> {
        navigate(QStringLiteral("tools"));
        return std::nullopt;
      },
      800);
  shotMain(QStringLiteral("werkstatt.png"));

  // Terminal, only with the demo project.
  add(QStringLiteral("Terminal"), [this]() -> std::optional<ShotError> {
    // Kept as a member because the following steps run later: they use it as their condition, and
    // the last one needs the slug to end the session. Without the project no "terminal.png" is
    // written and the run goes on.
    m_demoProject = m_services.appState().projectWithSlug(kDemoSlug);
    if (!m_demoProject) return std::nullopt;
    if (auto e = terminalDemo(*m_demoProject)) return e;
    // Taken where the run stands, on the workshop, with the drawer flag on.
    setFlag(TerminalSessions::openKey, true);
    return std::nullopt;
  });
  auto demo = [this] { return m_demoProject.has_value(); };
  pause(1500, demo);
  add(
      QStringLiteral("Fokus"), [this] { return focusReset(false); }, 300, demo);
  shotMain(QStringLiteral("terminal.png"), demo);
  add(
      QStringLiteral("Terminal zu"),
      [this]() -> std::optional<ShotError> {
        // The flag is cleared as well as the session, otherwise the drawer would remain switched
        // on. Only the demo project's session is ended here, while the end of a hold terminates
        // them all.
        setFlag(TerminalSessions::openKey, false);
        if (TerminalSessions* sessions = TerminalSessions::shared())
          sessions->end(m_demoProject->slug);
        return std::nullopt;
      },
      600, demo);

  // The meeting note in a document window of its own.
  add(
      QStringLiteral("Datei öffnen"),
      [this]() -> std::optional<ShotError> {
        // An empty std::function throws when called, so the missing hook is turned into the run's
        // own error first.
        if (!m_services.openFiles)
          return ShotError{ShotError::Kind::noWindow, QStringLiteral("file")};
        m_services.openFiles({m_meetingFile}, ExternalFileMode::window);
        return std::nullopt;
      },
      800);
  add(
      QStringLiteral("Dateifenster"),
      [this]() -> std::optional<ShotError> {
        // Looked up in a step of its own, after the pause that follows opening. The lookup wants
        // exactly one match, so a second visible document window would end the run here.
        const auto found = ShotsImage::fileWindow();
        if (const ShotError* e = failed(found)) return *e;
        m_fileWindow = std::get<QWidget*>(found);
        resizeClientArea(m_fileWindow, kFileWindow);
        m_fileWindow->raise();
        m_fileWindow->activateWindow();
        return std::nullopt;
      },
      800);
  add(QStringLiteral("dateien.png"), [this]() -> std::optional<ShotError> {
    if (!m_fileWindow) return ShotError{ShotError::Kind::noWindow, QStringLiteral("file")};
    const auto image = ShotsImage::capture(ShotsImage::clientArea(m_fileWindow));
    if (const ShotError* e = failed(image)) return *e;
    if (auto e =
            ShotsImage::save(std::get<QImage>(image), m_outputDir, QStringLiteral("dateien.png")))
      return e;
    // Reached only once the picture is saved; after a failure the window stays open.
    m_fileWindow->close();
    return std::nullopt;
  });

  // Quick capture with its prefilled line: a new panel built from the controller's prefill.
  add(
      QStringLiteral("Schnellerfassung"),
      [this]() -> std::optional<ShotError> {
        auto* capture = m_services.service<CapturePanelController>();
        if (!capture) return ShotError{ShotError::Kind::noWindow, QStringLiteral("capture")};
        // The order counts: the prefill has to be in place before the panel is reset, and show()
        // comes last because capturePanel() in the next step considers only visible windows.
        capture->prefill = CapturePanelController::Prefill{
            QStringLiteral("Produktfotos beim Kunden nachfragen"),
            QStringLiteral("shopify-relaunch")};
        capture->resetPanel();
        capture->show();
        return std::nullopt;
      },
      800);
  add(
      QStringLiteral("Schnellerfassung: Schreibmarke ans Ende"),
      [this]() -> std::optional<ShotError> {
        // The step before shows the panel through its controller and gets no widget back, so the
        // panel is found by its window flags.
        const auto found = ShotsImage::capturePanel();
        if (const ShotError* e = failed(found)) return *e;
        m_panel = std::get<QWidget*>(found);
        // The caret ends the line, as if it had just been typed; the focus stays.
        if (auto* plain = qobject_cast<QPlainTextEdit*>(m_panel->focusWidget())) {
          plain->moveCursor(QTextCursor::End);
        } else if (auto* edit = qobject_cast<QTextEdit*>(m_panel->focusWidget())) {
          edit->moveCursor(QTextCursor::End);
        } else if (auto* line = qobject_cast<QLineEdit*>(m_panel->focusWidget())) {
          line->setCursorPosition(int(line->text().size()));
        }
        return std::nullopt;
      },
      400);
  add(QStringLiteral("capture.png"), [this]() -> std::optional<ShotError> {
    if (!m_panel) return ShotError{ShotError::Kind::noWindow, QStringLiteral("capture")};
    const auto image = ShotsImage::capture(ShotsImage::clientArea(m_panel));
    if (const ShotError* e = failed(image)) return *e;
    // The canvas uses the main window's scale: at 2 it is 1200 × 600 pixels. A panel of 960 × 400
    // pixels then starts at (120, 100).
    const auto canvas = ShotsImage::composite(std::get<QImage>(image), kCaptureCanvas, m_scale,
                                              Theme::contentBackground());
    if (const ShotError* e = failed(canvas)) return *e;
    if (auto e =
            ShotsImage::save(std::get<QImage>(canvas), m_outputDir, QStringLiteral("capture.png")))
      return e;
    m_panel->hide();
    return std::nullopt;
  });

  // Onboarding, steps 0 to 5, each in a fresh window.
  for (int step = 0; step <= 5; ++step) {
    add(
        QStringLiteral("Onboarding"),
        [this, step]() -> std::optional<ShotError> {
          // A factory that is not set gives a null view, which hostWindow() reports as
          // noWindow("onboarding"). The step number is captured by value, since the loop is over
          // when this runs.
          QWidget* view =
              m_services.makeOnboardingView ? m_services.makeOnboardingView(step) : nullptr;
          return hostWindow(view, kOnboardingWindow, QStringLiteral("onboarding"));
        },
        600);
    const QString file = QStringLiteral("onboarding-%1.png").arg(step);
    add(file, [this, file]() -> std::optional<ShotError> {
      // grab() draws the widget without its window frame, so the title bar of the hosted window is
      // not in the picture.
      const auto image = ShotsImage::capture(m_hosted);
      if (const ShotError* e = failed(image)) return *e;
      if (auto e = ShotsImage::save(std::get<QImage>(image), m_outputDir, file)) return e;
      // Removes the window before the next step hosts another. The guarded pointer becomes null by
      // itself, so the destructor does not delete it twice.
      delete m_hosted.data();
      return std::nullopt;
    });
  }

  // The library migration, when asked for; its outcome only reaches the log.
  if (environment.contains(QStringLiteral("VELLASTRO_SHOTS_MIGRATE"))) {
    // Built by hand, as add() takes no async action. The script stands still until the migration
    // calls back.
    Step migrate;
    migrate.name = QStringLiteral("Umzug");
    migrate.async = [this](std::function<void()> done) {
      m_services.appState().migrateLibrary(
          [done](const AppState::LibraryMigrationOutcome& outcome) {
            ShotsSetup::report(migrationLine(outcome));
            // Called whatever the outcome was, so a failed migration does not keep the settings
            // pictures from being taken.
            done();
          });
    };
    m_steps.append(migrate);
  }

  // Settings on the storage tab, then on the terminal tab.
  add(
      QStringLiteral("Einstellungen"),
      [this]() -> std::optional<ShotError> {
        // The tab is requested before the view exists, so the view is created with the request
        // already in place.
        m_services.settingsNavigation().setRequested(SettingsTab::storage);
        QWidget* view = m_services.makeSettingsView ? m_services.makeSettingsView() : nullptr;
        return hostWindow(view, kSettingsWindow, QStringLiteral("settings"));
      },
      800);
  // Leaves the hosted window open, because the next two steps switch it to the terminal tab and
  // capture it again.
  add(QStringLiteral("einstellungen-speicher.png"), [this]() -> std::optional<ShotError> {
    const auto image = ShotsImage::capture(m_hosted);
    if (const ShotError* e = failed(image)) return *e;
    return ShotsImage::save(std::get<QImage>(image), m_outputDir,
                            QStringLiteral("einstellungen-speicher.png"));
  });
  add(
      QStringLiteral("Terminal-Reiter"),
      [this]() -> std::optional<ShotError> {
        m_services.settingsNavigation().setRequested(SettingsTab::terminal);
        return std::nullopt;
      },
      800);
  add(QStringLiteral("einstellungen-terminal.png"), [this]() -> std::optional<ShotError> {
    const auto image = ShotsImage::capture(m_hosted);
    if (const ShotError* e = failed(image)) return *e;
    if (auto e = ShotsImage::save(std::get<QImage>(image), m_outputDir,
                                  QStringLiteral("einstellungen-terminal.png")))
      return e;
    // The window's last picture is done, so it goes here and not after the storage tab.
    delete m_hosted.data();
    return std::nullopt;
  });
}

// ---- Texts ---------------------------------------------------------------------------------

QString ShotsRun::migrationLine(const AppState::LibraryMigrationOutcome& outcome) {
  // The three endings are told apart in order: an error text first, then a result that is missing
  // or incomplete, and what remains is a completed migration.
  const QString backup = outcome.backup.value_or(QStringLiteral("-"));
  // The result may be missing here; resultText() then writes its placeholder.
  if (outcome.error)
    return QStringLiteral("ShotsMode: Umzug ") + *outcome.error + u' ' +
           resultText(outcome.result) + QStringLiteral(" Backup ") + backup;
  if (!outcome.result || !outcome.result->completed()) {
    // Rolled back: every step was undone, so nothing of it may read as done.
    const QString failures = outcome.result ? outcome.result->failed.join(QStringLiteral("; "))
                                            : QStringLiteral("kein Ergebnis");
    return QStringLiteral("ShotsMode: Umzug fehlgeschlagen: ") + failures;
  }
  // Only a completed result gets this far.
  return QStringLiteral("ShotsMode: Umzug ok ") + resultText(outcome.result) +
         QStringLiteral(" Backup ") + backup;
}

// Built once and handed out by reference. The doubled backslashes leave the escapes for the
// shell's printf to read, and the folder is passed as its argument, so a percent sign in a path is
// not taken as a format. The closing sleep keeps the script running for ten minutes, so it does
// not end while the pictures are taken.
const QString& ShotsRun::terminalScript() {
  // The start screen of a coding assistant in the customer portal; only $PWD is the
  // machine's, nothing is spliced into the text.
  static const QString script = QStringLiteral(
      "printf '\\033[2m%s $ \\033[0mclaude\\n\\n' \"$PWD\"\n"
      "printf ' \\033[38;5;209m✻\\033[0m \\033[1mWillkommen bei Claude Code!\\033[0m\\n\\n'\n"
      "printf '\\033[2m   /help für Hilfe · Ordner: %s\\033[0m\\n\\n' \"$PWD\"\n"
      "printf '\\033[1m> \\033[0mWie ist die API dieses Projekts aufgebaut?\\n\\n'\n"
      "printf '\\033[32m●\\033[0m Die API liegt unter https://api.kundenportal-demo.de/v1 "
      "und hat drei Bereiche:\\n'\n"
      "printf '    Kunden       /v1/kunden\\n'\n"
      "printf '    Rechnungen   /v1/rechnungen\\n'\n"
      "printf '    Dokumente    /v1/dokumente\\n\\n'\n"
      "printf '\\033[2m────────────────────────────────────────────\\033[0m\\n'\n"
      "printf '\\033[1m> \\033[0m\\033[2mFrag etwas …\\033[0m'\n"
      "sleep 600\n");
  return script;
}
