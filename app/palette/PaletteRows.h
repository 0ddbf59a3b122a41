#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/palette/PaletteCandidates.h"
#include "app/state/PaletteState.h"
#include "core/index/NoteIndex.h"
#include "core/text/TextEdit.h"

class AppServices;
class AppState;

// One row of the command palette: what it shows and what running it does.
struct PaletteItem {
  QString id;  // unique within one list
  QString icon;
  QString title;
  std::optional<TextRange> titleHighlight;  // UTF-16, within the title; search hits only
  QString detail;
  std::function<void()> action;
};

// The palette's rows without widgets: the effective mode and text, the switcher, the command
// list and the search, and running a row. The list is built once per change of what it reads
// (the palette's mode and text, the index, the shown page, the recent notes, tools, projects,
// templates and settings) and shared by the view, `run` and `move`. Main thread only.
class PaletteRows : public QObject {
  Q_OBJECT
 public:
  static constexpr int maxRows = 60;
  static constexpr int searchLimit = 200;
  static constexpr int newToolDelayMs = 300;

  struct Effective {
    PaletteMode mode = PaletteMode::switcher;
    QString text;
    bool operator==(const Effective&) const = default;
  };
  // ">" and "?" at the start of the switcher's text switch to commands and search.
  static Effective effective(PaletteMode mode, const QString& query);

  explicit PaletteRows(AppServices& services, QObject* parent = nullptr);

  Effective effective() const;
  // The current list: the rows of the effective mode for the effective text.
  const QList<PaletteItem>& items() const;

  QList<PaletteItem> switcherItems(const QString& text) const;
  QList<PaletteItem> commandItems(const QString& text) const;
  QList<PaletteItem> searchItems(const QString& text) const;
  PaletteItem noteItem(const IndexedNote& note) const;
  static QString icon(const IndexedNote& note);

  // Adds a project of that name and shows it: the project with exactly that name, else the
  // first whose key matches.
  void createProject(const QString& name);
  // Closes the palette and runs the row; an index outside the current list does nothing.
  void run(int index);
  // The selection after a signed step, wrapping; the same selection when the list is empty.
  int moved(int selection, int step) const;

  // Raised whenever the current list may have changed.
  qint64 generation() const { return m_generation; }

  // Where the notes come from: the application state's index, unless a benchmark feeds its
  // own (then it calls indexChanged after replacing it).
  struct IndexSource {
    std::function<const NoteIndex&()> index;
    std::function<qint64()> version;
  };
  void setIndexSource(IndexSource source);
  void indexChanged() { invalidate(); }

 signals:
  void changed();

 private:
  void invalidate();
  // The scoring forms of the current index: the container's shared ones, or made here for
  // an index a benchmark feeds (or when no container holds them).
  void prepareIndex() const;
  QList<PaletteItem> fixedSwitcherRows(bool withTools) const;
  void navigate(const QString& target) const;
  const NoteIndex& index() const;
  qint64 indexVersion() const;

  AppServices& m_services;
  AppState& m_state;
  PaletteState& m_palette;
  qint64 m_generation = 0;
  IndexSource m_indexSource;

  mutable qint64 m_builtGeneration = -1;
  mutable Effective m_builtFor;
  mutable QList<PaletteItem> m_items;

  // The notes' scoring forms for the index in use (see PaletteCandidates).
  mutable qint64 m_preparedIndex = -1;
  mutable std::shared_ptr<const PaletteCandidates::Prepared> m_prepared;
};
