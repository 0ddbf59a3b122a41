#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// The two small views that float over the editor: the suggestion list under the caret and
// the AI status chip under the selection. Both draw from the current look when they paint,
// take no focus and no clicks of their own; the editor places and fills them.

// Shows a floating view with its top-left corner at a point of its parent window, held
// inside that window and raised above the window's other children.
void showFloating(QWidget* view, QPoint at);

// Rows of slash commands, notes or templates with the highlighted one, and a key hint.
class SlashSuggestionList : public QWidget {
 public:
  struct Row {
    QString title;
    QString detail;
    bool monospaced = false;
    bool operator==(const Row&) const = default;
  };
  static constexpr int rowPitch = 26;  // 24 points of row and 2 of spacing
  static constexpr int extraHeight = 28;

  explicit SlashSuggestionList(QWidget* parent = nullptr);
  void setRows(const QList<Row>& rows, int selected, int width);
  const QList<Row>& rows() const { return m_rows; }
  int selected() const { return m_selected; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<Row> m_rows;
  int m_selected = 0;
  int m_width = 280;
};

// A sparkle and one message of at most two lines, at most 380 points wide.
class AIStatusChip : public QWidget {
 public:
  static constexpr int maxWidth = 380;
  explicit AIStatusChip(QWidget* parent = nullptr);
  void setMessage(const QString& message);
  const QString& message() const { return m_message; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRect(int width) const;
  QString m_message;
};
