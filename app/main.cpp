#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

#include "app/screenshot/ShotsRun.h"
#include "app/screenshot/ShotsSetup.h"
#include "app/settings/ShotsMode.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellPlugins.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "app/tools/ToolScheme.h"
#include "core/index/HeapReserve.h"
#include "core/text/CanonicalPath.h"
#include "platform/QuitSignals.h"
#include "platform/SingleInstance.h"
#include "platform/WindowActivation.h"
#ifdef TAMBLIX_STALL_GUARD
#include "platform/StallGuard.h"
#endif

namespace {

QMap<QString, QString> environment() {
  QMap<QString, QString> env;
  const QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& key : e.keys()) env.insert(key, e.value(key));
  return env;
}

// The document window that shows `path` in front, if any.
QWidget* fileWindowShowing(const QString& path) {
  const QString key = AppState::pathKey(path);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1StringView("tamblo-file") && w->isVisible() &&
        AppState::pathKey(w->windowFilePath()) == key)
      return w;
  return nullptr;
}

// What a launch asks of the running instance: its files, the capture panel, the window.
void handOver(AppServices& services, QWidget& window, const SingleInstance::Message& message) {
  if (!message.startupToken.isEmpty()) {
    // The desktop lets a window take focus with the token of the launch that asked for it.
    qputenv("XDG_ACTIVATION_TOKEN", message.startupToken);
    qputenv("DESKTOP_STARTUP_ID", message.startupToken);
  }
  if (message.capture) {
    if (services.toggleCapture) services.toggleCapture();
    if (message.paths.isEmpty()) return;
  }
  if (!message.paths.isEmpty()) {
    if (services.openFiles) {
      services.openFiles(message.paths, std::nullopt);
      // In window mode the file's own window comes forward, above the main window; in the
      // app the opener has brought the main window forward already.
      if (QWidget* own = fileWindowShowing(message.paths.last())) {
        WindowActivation::bringForward(own);
        return;
      }
    } else {
      // No file opener plugged in: the files open in the main window.
      for (const QString& path : message.paths) services.appState().openFile(path);
    }
  }
  services.showMainWindow();
  // Where the window manager refuses focus, the window asks for attention instead.
  if (!window.isActiveWindow()) QApplication::alert(&window);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread allocates: the index's heaps keep what its builds free.
  HeapReserve::tuneAllocator();
  // The screenshot mode's demo vault, state file and settings are in place before anything
  // reads a setting; a refused output folder ends the program before it starts.
  if (const auto refused = ShotsSetup::prepareIfNeeded()) {
    ShotsSetup::report(QStringLiteral("ShotsMode: FEHLER ") + *refused);
    return 1;
  }
  const std::optional<QString> shotsFolder = ShotsMode::outputDir();

  // Tool pages: their scheme and the web engine's shared contexts exist before the
  // application object, or the scheme handler is silently never asked.
  ToolScheme::registerScheme();
  // Chromium will not start its sandbox for root and takes the program down with it; root
  // has no user-level isolation to keep, so tool pages run without the sandbox there.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  ShellPlugins::installProcessHooks();
  QApplication app(argc, argv);
#ifdef TAMBLIX_STALL_GUARD
  // The test build logs every wait of the window's thread over 200 ms, start-up included.
  StallGuard stallGuard;
#endif
  QApplication::setApplicationName(QStringLiteral("Tamblix"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tamblix!"));
  QApplication::setDesktopFileName(QStringLiteral("tamblix"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/app-icon.svg")));
  // The tray icon and the hot key keep the application alive without a window.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own texts (the editor's standard menu: Ausschneiden, Kopieren, …) in German.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  // A quit signal that comes while starting up waits in its pipe for the event loop.
  QuitSignals quitSignals;

  const QMap<QString, QString> env = environment();
  SingleInstance::Message launch =
      SingleInstance::fromArguments(QApplication::arguments().mid(1), QDir::currentPath());
  launch.startupToken = env.value(QStringLiteral("XDG_ACTIVATION_TOKEN"),
                                  env.value(QStringLiteral("DESKTOP_STARTUP_ID")))
                            .toUtf8();

  std::unique_ptr<SingleInstance> instance;
  // A screenshot run is never handed to a running instance, nor takes over others' launches.
  if (const auto folder = SingleInstance::socketFolder(env, QDir::tempPath());
      folder && !shotsFolder) {
    instance = std::make_unique<SingleInstance>(*folder);
    switch (instance->start()) {
      case SingleInstance::Role::secondary:
        if (instance->send(launch)) return 0;
        std::fputs("Tamblix! läuft schon, nimmt aber nichts an.\n", stderr);
        return 1;
      case SingleInstance::Role::failed:
        instance.reset();  // runs on, just without receiving later launches
        break;
      case SingleInstance::Role::primary:
        break;
    }
  }

  int code = 0;
  {
    // The library is listed off the window's thread, so the window shows at once; a
    // screenshot run stages its pages right away and lists it first.
    AppState::Options stateOptions;
    stateOptions.listInBackground = !shotsFolder;
    AppServices services({stateOptions, ShellPlugins::services(), {}});
    MainWindow window(services);
    ShellPlugins::installViews(window.view());

    QObject::connect(&quitSignals, &QuitSignals::received, &services,
                     [&services] { services.quit(AppServices::QuitReason::signal); });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &services,
        [&services](QSessionManager&) { services.quit(AppServices::QuitReason::sessionEnd); });
    if (instance)
      QObject::connect(instance.get(), &SingleInstance::received, &services,
                       [&services, &window](const SingleInstance::Message& m) {
                         handOver(services, window, m);
                       });

    window.show();
    if (launch.capture || !launch.paths.isEmpty()) {
      launch.startupToken.clear();
      handOver(services, window, launch);
    }
    std::unique_ptr<ShotsRun> shots;
    if (shotsFolder) {
      shots = std::make_unique<ShotsRun>(services, LibraryMigration::canonical(*shotsFolder), env);
      QTimer::singleShot(0, shots.get(), &ShotsRun::start);
    }
    code = QApplication::exec();
    if (shots && shots->exitStatus()) code = *shots->exitStatus();
  }
  return code;
}
