#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

#include "app/look/Controls.h"
#include "core/notes/MarkdownBlocks.h"

class AppState;
class GraphIconButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One heading of the outline, set in by its level; a click jumps to it.
class OutlineRow : public HoverRowButton {
  Q_OBJECT
 public:
  explicit OutlineRow(const MarkdownBlocks::Heading& heading, QWidget* parent = nullptr);

  const MarkdownBlocks::Heading& heading() const { return m_heading; }
  void setHeading(const MarkdownBlocks::Heading& heading);
  QFont rowFont() const;
  // The inset of the text: 6, 18 and 30 for levels 1 to 3.
  int leading() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MarkdownBlocks::Heading m_heading;
};

// The floating "Gliederung" card of a note page: the note's headings (levels 1 to 3) as a
// table of contents. A click asks the editor of that note to scroll to the heading's line
// (a fresh jump request each time, by the canonical path); the panel stays open. Rows are
// kept by position, so a new heading list reuses the rows that stay.
class OutlinePanel : public QWidget {
  Q_OBJECT
 public:
  OutlinePanel(AppState& state, const QString& filePath,
               const QList<MarkdownBlocks::Heading>& headings, std::function<void()> onClose,
               QWidget* parent = nullptr);

  void setFilePath(const QString& filePath) { m_filePath = filePath; }
  QString filePath() const { return m_filePath; }
  const QList<MarkdownBlocks::Heading>& headings() const { return m_headings; }
  void setHeadings(const QList<MarkdownBlocks::Heading>& headings);

  QList<OutlineRow*> rows() const { return m_rows; }
  QScrollArea* scrollArea() const { return m_scroll; }
  QLabel* emptyLabel() const { return m_empty; }
  GraphIconButton* closeButton() const { return m_close; }
  // Asks the editor of the panel's note to show the heading's line.
  void jumpTo(const MarkdownBlocks::Heading& heading);

  static constexpr int panelWidth = 230;
  static constexpr int maxListHeight = 360;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();
  void fitList();

  AppState& m_state;
  QString m_filePath;
  QList<MarkdownBlocks::Heading> m_headings;
  std::function<void()> m_onClose;
  QLabel* m_title;
  GraphIconButton* m_close;
  QLabel* m_empty;
  QScrollArea* m_scroll;
  QWidget* m_listBody;
  QVBoxLayout* m_rowsLayout;
  QList<OutlineRow*> m_rows;
};
