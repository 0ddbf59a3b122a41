#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

// Small pieces of the note page's layouts: the header toggles, one-line texts, the paper
// layout's progress bar and sheet, the column layout's rule.

// A round 28-point header toggle: its symbol in the accent colour while on, ink at 55 % off.
// A pointer control beside the palette's commands: it never takes the keyboard focus.
class PageToggleButton : public QAbstractButton {
  Q_OBJECT
 public:
  PageToggleButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
  QString symbol() const { return m_symbol; }
  QSize sizeHint() const override { return {28, 28}; }
  // How far the symbol's colour has gone from ink (0) to the accent (1); a change of the
  // flag glides over 0.15 s while the button is on screen.
  double accentShare() const { return m_share; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QString m_symbol;
  double m_share = 0;
  QPointer<QVariantAnimation> m_glide;
};

// One line of plain text, cut off with "…" when it does not fit; never rich text.
class OneLineLabel : public QWidget {
  Q_OBJECT
 public:
  explicit OneLineLabel(QWidget* parent = nullptr);
  QString text() const { return m_text; }
  void setText(const QString& text);
  // The font and ink alpha are asked for at each paint, so a look change restyles.
  void setLook(std::function<QFont()> font, double inkAlpha);
  QFont textFont() const { return m_font ? m_font() : font(); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void restyle();
  // The tooltip it always has (rich text); while the text is cut, the whole text comes first.
  void setBaseTip(const QString& tip);
  // Makes the label take its text's width in `row` before the row's other parts, which give
  // way first: it is cut only when the others are down to their least width.
  void claimWidthIn(QWidget* row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateTip();
  void claimWidth();
  QString m_text;
  QString m_baseTip;
  std::function<QFont()> m_font;
  double m_alpha = 0.92;
  QPointer<QWidget> m_row;
};

// The paper layout's progress: a 120 × 4 track with the done share in green.
class ProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr);
  void setCounts(int open, int done);
  // Width of the green part.
  qreal doneWidth() const;
  QSize sizeHint() const override { return {120, 4}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_open = 0;
  int m_done = 0;
};

// A 1-point rule in ink at 8 %.
class PageRule : public QWidget {
  Q_OBJECT
 public:
  explicit PageRule(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The paper colour: the preset's panel surface, else beige, white or dark by look.
QColor paperColor();
// The system green of the current look (counts done, progress).
QColor systemGreen();
