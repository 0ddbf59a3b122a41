#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "app/look/Controls.h"
#include "core/index/NoteIndex.h"

class AppState;
class QScrollArea;
class QVBoxLayout;
class UserDefaults;

// One backlink: the linking note's title and the line that links, in its display form.
class BacklinkRow : public HoverRowButton {
  Q_OBJECT
 public:
  explicit BacklinkRow(const NoteHit& hit, QWidget* parent = nullptr);

  const NoteHit& hit() const { return m_hit; }
  void setHit(const NoteHit& hit);
  // The line as shown: trimmed, links by their display text, emphasis markers removed.
  QString lineText() const { return m_lineText; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  NoteHit m_hit;
  QString m_lineText;
};

// The collapsible "Verlinkt von" list under a note's editor: every line of another note that
// links to this note, by the current index (it follows index rebuilds, not keystrokes). A
// click opens the linking note at that line. Shows nothing at all while no note links here.
// Whether the list is open is one value for every page ("backlinksExpanded").
class BacklinksSection : public QWidget {
  Q_OBJECT
 public:
  BacklinksSection(AppState& state, UserDefaults& defaults, const QString& filePath,
                   QWidget* parent = nullptr);

  QString filePath() const { return m_filePath; }
  void setFilePath(const QString& filePath);

  const QList<NoteHit>& hits() const { return m_hits; }
  bool expanded() const;
  void setExpanded(bool expanded);
  QAbstractButton* headerButton() const { return m_header; }
  QScrollArea* list() const { return m_list; }
  QList<BacklinkRow*> rows() const { return m_rows; }

  static constexpr int listMaxHeight = 180;

 private:
  void refresh();
  // `animated`: the user folded or unfolded the list; it glides to its height over 0.15 s.
  void showExpanded(bool animated = false);

  AppState& m_state;
  UserDefaults& m_defaults;
  QString m_filePath;
  QList<NoteHit> m_hits;
  QAbstractButton* m_header;
  QScrollArea* m_list;
  QWidget* m_listBody;
  QVBoxLayout* m_rowsLayout;
  QList<BacklinkRow*> m_rows;
  QPointer<QVariantAnimation> m_fold;
};

// A small capsule label of the notebook header ("3 offen"): in the tint, on the tint at 12 %,
// or without a tint in ink at 55 % on ink at 6 %.
class CountPill : public QWidget {
  Q_OBJECT
 public:
  explicit CountPill(const QString& text, std::optional<QColor> tint = std::nullopt,
                     QWidget* parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString& text);
  std::optional<QColor> tint() const { return m_tint; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  std::optional<QColor> m_tint;
};
