#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/screenshot/ShotsImage.h"
#include "app/state/AppState.h"

class AppServices;
class QTimer;
class QWidget;

// The scripted screenshot run: a fixed table of steps, each a change of what the windows
// show, a pause that lets them redraw, or a capture written as a PNG. A timer on the main
// thread walks the table; the first error ends it. Either way the run ends the application
// through its normal quit path (terminals end, no demo shell is left behind), with status 0
// after "ShotsMode: fertig → <folder>" or 1 after "ShotsMode: FEHLER <error>".
class ShotsRun final : public QObject {
  Q_OBJECT
 public:
  struct Step {
    QString name;                // what it does, for the table and its tests
    std::function<bool()> when;  // empty: always; false skips the step and its pause
    std::function<std::optional<ShotError>()> action;
    // Work that finishes later (the library migration): the step waits for `done`.
    std::function<void(std::function<void()> done)> async;
    int pauseMs = 0;  // after the action
  };

  // The run's table for the environment given; nothing happens before start().
  ShotsRun(AppServices& services, QString outputDir, const QMap<QString, QString>& environment,
           QObject* parent = nullptr);
  ~ShotsRun() override;

  const QList<Step>& steps() const { return m_steps; }
  // Every PNG the table can write, in order (the Parts' own skips aside).
  QStringList shotNames() const;

  void start();
  // 0 after a finished run, 1 after an error; none while it runs.
  std::optional<int> exitStatus() const { return m_status; }
  // Whether the run ends the application when it ends (tests keep it running).
  void setQuitsApplication(bool quits) { m_quits = quits; }

  // The log line of a library migration: "ok" only for a completed move without error.
  static QString migrationLine(const AppState::LibraryMigrationOutcome& outcome);
  // The shell text of the terminal demo: fixed, the folder printed through $PWD.
  static const QString& terminalScript();

 signals:
  void finished(int status);

 private:
  void buildOpening(const QMap<QString, QString>& environment);
  void buildHold(const QMap<QString, QString>& environment);
  void buildFirstHalf();
  void buildSecondHalf(const QMap<QString, QString>& environment);
  void add(QString name, std::function<std::optional<ShotError>()> action, int pauseMs = 0,
           std::function<bool()> when = {});
  void pause(int ms, std::function<bool()> when = {});
  // Captures the main window's content as `name` (keeping the image for crops).
  void shotMain(const QString& name, std::function<bool()> when = {});

  void next();
  void finish(std::optional<ShotError> error);

  std::optional<ShotError> focusReset(bool caret);
  std::optional<ShotError> terminalDemo(const Project& project);
  void setFlag(const QString& key, bool value);
  void navigate(const QString& selection);
  std::optional<ShotError> hostWindow(QWidget* content, QSize size, const QString& missing);

  AppServices& m_services;
  QString m_outputDir;
  QString m_meetingFile;
  QList<Step> m_steps;
  int m_next = 0;
  QTimer* m_timer;
  bool m_quits = true;
  std::optional<int> m_status;

  // Held across steps.
  QPointer<QWidget> m_main;
  QImage m_frame;  // the last capture of the main window
  int m_scale = 1;
  bool m_groupOn = false;  // the running group of steps (a hold terminal) took place
  std::optional<Project> m_demoProject;
  QPointer<QWidget> m_fileWindow;
  QPointer<QWidget> m_panel;
  QPointer<QWidget> m_hosted;  // the onboarding or settings window the run made
};
