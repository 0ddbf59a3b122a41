#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "app/board/Pile.h"
#include "core/board/Dashboard.h"
#include "core/board/DragPayload.h"
#include "core/text/Clock.h"

class AppSettings;
class AppState;
class DashboardStore;

// The data side of the start board: builds the todo piles from the notes, keeps the
// layout's pile cards in step with them, and ticks, adds and moves tasks through the
// application state's note mutation. The piles are never edited in memory; every write
// raises the file version, which reloads them.
//
// Reloads on every file-version change and when the main pad moves; merges again when the
// column count or the automatic project piles switch changes. The start board view owns
// it, sets the column count and loads when it is shown.
class MainBoardModel final : public QObject {
  Q_OBJECT
 public:
  struct Options {
    AppSettings* settings = nullptr;  // AppSettings::shared()
    Clock now;                        // the system clock
  };

  MainBoardModel(AppState& state, DashboardStore& store, QObject* parent = nullptr);
  MainBoardModel(AppState& state, DashboardStore& store, Options options,
                 QObject* parent = nullptr);

  // Piles by id, from the last load.
  const QMap<QString, Pile>& piles() const { return m_piles; }
  std::optional<Pile> pile(const QString& id) const;
  // The moment of the last load.
  QDateTime now() const { return m_now; }
  // Sets now to the current moment (the application became active).
  void refreshNow();

  qint64 columns() const { return m_columns; }
  // Merges again when the count changes.
  void setColumns(qint64 columns);

  // Rebuilds the piles from the notes, sets now, then merges.
  void load();
  // Aligns the layout's pile cards with the piles, newest project notes first; the store
  // writes only when the layout changed.
  void merge();
  // The live editor text, else the file as UTF-8, else empty.
  QString text(const QString& path) const;

  qint64 openCount() const;
  qint64 doneCount() const;
  // The page piles, then every visible project (also one without a main note).
  QList<std::pair<QString, QString>> pileTitles() const;

  // ---- Task edits --------------------------------------------------------------------
  // Dropped plain texts on a card's pile: each task not already on that pile is moved to
  // it. False (refused) when there is no pile or no text is a task.
  bool drop(const QStringList& texts, const std::optional<Pile>& pile);
  // Moves the task line and its nested lines to the pile's add target, writing the target
  // first and removing the source line only after that write succeeded. Only a task of a
  // loaded pile's note, or of today's daily note while a daily card is shown, is moved;
  // anything else is left unread and unwritten. True when the move was written.
  bool move(const DragPayload& payload, const Pile& pile);
  // Blank text writes nothing. True when the pile's note holds the task afterwards.
  bool add(const QString& typed, const Pile& pile);
  void toggle(const BoardItem& item);
  // Shows the pile's page or project.
  void open(const Pile& pile);
  // The card's open action, or none.
  std::function<void()> openAction(const WidgetInstance& widget, const std::optional<Pile>& pile);

 signals:
  void pilesChanged();
  void nowChanged();

 private:
  AppSettings& settings() const;
  QDateTime clockNow() const;
  // The known note file the path names (compared by the canonical key), else nothing.
  std::optional<QString> movableSource(const QString& path) const;

  AppState& m_state;
  DashboardStore& m_store;
  Options m_options;
  QMap<QString, Pile> m_piles;
  QDateTime m_now;
  qint64 m_columns = 3;
  QString m_mainPad;
  bool m_autoProjectPiles = true;
  bool m_presetChanging = false;  // a preset or its undo is being committed
};
