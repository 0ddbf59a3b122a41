#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/look/Cards.h"
#include "core/notes/LineDiff.h"
#include "core/sync/SyncStateStore.h"

class QLabel;
class QVBoxLayout;
class PlainButton;

// The large choice button of a conflict card: a check mark and a title in white on an accent
// shape (88 % opacity, full while the pointer is over it). The whole shape is the target.
class ChoiceButton : public QAbstractButton {
  Q_OBJECT
 public:
  ChoiceButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
  bool hovering() const { return m_hovering; }
  QColor fill() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool m_hovering = false;
};

// Where the rule between the two columns stands in a row of the given width: both columns
// get the same share, so the header's rule and every row's rule line up.
namespace ConflictColumns {
int leftWidth(int width);
}

// The two column headers: "Dieser Computer" and the phone's name, each with its count of
// differing lines, split by the same rule as the diff rows.
class ConflictColumnHeaders : public QWidget {
  Q_OBJECT
 public:
  ConflictColumnHeaders(QString peerName, QWidget* parent = nullptr);
  void setCounts(int left, int right);
  void setPeerName(const QString& name);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // "3 abweichende Zeilen", or nothing for no difference.
  static QString countText(int count);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_peerName;
  int m_left = 0;
  int m_right = 0;
};

// The side-by-side diff as one painted widget: one row per line pair, the cell tints of
// the row kind, line numbers, and each line cut at the column's end with its full text as
// a tooltip. Only the rows in the exposed area are drawn.
class ConflictDiffView : public QWidget {
  Q_OBJECT
 public:
  enum class Side { local, remote };

  explicit ConflictDiffView(QWidget* parent = nullptr);
  // The rows are shared with the card and must outlive the next setRows.
  void setRows(const QList<LineDiff::SideBySideRow>* rows, int visible);
  int rowHeight() const;
  int visibleRows() const { return m_visible; }
  // The row and side under a point, if any.
  std::optional<std::pair<int, Side>> cellAt(const QPoint& point) const;
  QRect cellRect(int row, Side side) const;

  static std::optional<QColor> cellBackground(Side side, bool hasText,
                                              LineDiff::SideBySideRow::Kind kind);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  const QList<LineDiff::SideBySideRow>* m_rows = nullptr;
  int m_visible = 0;
};

// One open conflict of one phone: the note's name and time of detection, the two versions
// side by side (this computer's left, the phone's right; 16 rows until expanded) and the
// three choices, which are handed to `resolve` at once. The rows are worked out once: a
// conflict never changes, a new report of the note is a new conflict (see setConflict).
class ConflictCard : public SolidCard {
  Q_OBJECT
 public:
  static constexpr int collapsedRows = 16;
  using Resolve = std::function<void(ConflictResolution)>;

  ConflictCard(QString peerId, QString peerName, SyncConflict conflict, Resolve resolve,
               QWidget* parent = nullptr);

  const QString& peerId() const { return m_peerId; }
  const QString& peerName() const { return m_peerName; }
  const SyncConflict& conflict() const { return m_conflict; }
  // Replaces the shown conflict or name; `expanded` stays.
  void setEntry(const QString& peerName, const SyncConflict& conflict);

  bool expanded() const { return m_expanded; }
  void setExpanded(bool expanded);
  const QList<LineDiff::SideBySideRow>& rows() const { return m_rows; }
  int visibleRowCount() const;
  int leftChanges() const { return m_leftChanges; }
  int rightChanges() const { return m_rightChanges; }
  // "05.03. 09:07" in the system's locale and time zone.
  static QString stamp(const QDateTime& moment);
  // Builds the content again from the current look.
  void restyle();

  // Parts, for the page and tests.
  QLabel* titleLabel() const { return m_title; }
  QLabel* stampLabel() const { return m_stamp; }
  ConflictColumnHeaders* columnHeaders() const { return m_headers; }
  ConflictDiffView* diffBody() const { return m_diff; }
  PlainButton* moreButton() const { return m_more; }
  ChoiceButton* mineButton() const { return m_mine; }
  ChoiceButton* theirsButton() const { return m_theirs; }
  PlainButton* bothButton() const { return m_both; }
  PlainButton* toggleButton() const { return m_toggle; }

 private:
  void computeRows();
  void build();
  void updateExpansion();

  QString m_peerId;
  QString m_peerName;
  SyncConflict m_conflict;
  Resolve m_resolve;
  bool m_expanded = false;
  QList<LineDiff::SideBySideRow> m_rows;
  int m_leftChanges = 0;
  int m_rightChanges = 0;

  QVBoxLayout* m_layout = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_stamp = nullptr;
  ConflictColumnHeaders* m_headers = nullptr;
  ConflictDiffView* m_diff = nullptr;
  PlainButton* m_more = nullptr;
  ChoiceButton* m_mine = nullptr;
  ChoiceButton* m_theirs = nullptr;
  PlainButton* m_both = nullptr;
  QLabel* m_bothHint = nullptr;
  PlainButton* m_toggle = nullptr;
};
