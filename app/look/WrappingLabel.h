#pragma once

#include <QLabel>

class QTextLayout;

// A plain-text label that wraps onto as many lines as its text needs and is never cut short:
// a word longer than the line breaks inside itself, so that a narrow card shows the whole
// text rather than letting the word run out of it. Its minimum width is one character.
class WrappingLabel : public QLabel {
 public:
  explicit WrappingLabel(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the text out at `width` and gives its height.
  qreal lay(QTextLayout& layout, int width) const;
};
