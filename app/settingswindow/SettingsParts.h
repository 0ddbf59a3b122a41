#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/notes/LineMarkers.h"

class QBoxLayout;
class QButtonGroup;
class QHBoxLayout;
class QSlider;
class QVBoxLayout;

// The pieces every settings tab and the onboarding are made of. Each one takes its colours
// and fonts from the current look whenever the look changes, so a look change restyles the
// open window in place (focus, scroll position and a dragged slider survive).
namespace SettingsParts {

// Which font a text is set in: the editor family's (Font::adhd), the desktop's interface
// font, or the desktop's fixed-pitch font.
enum class Face { editor, system, mono };

QFont font(Face face, double size, int weight);

// Fixed colours of the desktop's accent set, for the light and the dark looks.
QColor systemBlue();
QColor systemOrange();
QColor systemGreen();
// The colour of a line marker's role, as the editor draws it.
QColor roleColor(MarkerRole role);

// The greeting field's placeholder: the first word of the full name, else "Vorname".
QString greetingPlaceholder(const QString& fullName);

}  // namespace SettingsParts

// A label in the look's ink at a fixed alpha (or in a fixed colour), in one of the faces.
// Plain text only: it may show paths and names from outside.
class InkLabel : public QLabel {
  Q_OBJECT
 public:
  InkLabel(const QString& text, double alpha, SettingsParts::Face face, double size,
           int weight = QFont::Normal, QWidget* parent = nullptr);

  void setAlpha(double alpha);
  void setWeight(int weight);
  // A colour of its own instead of ink; an invalid colour returns to ink.
  void setFixedColor(std::function<QColor()> color);
  // Letter spacing in points, as the editor applies it.
  void setTracking(double points);
  // A font of its own (another family than the look's); the face is then ignored.
  void setFontSource(std::function<QFont()> source);
  void restyle();

 private:
  double m_alpha;
  SettingsParts::Face m_face;
  double m_size;
  int m_weight;
  double m_tracking = 0;
  std::function<QColor()> m_color;
  std::function<QFont()> m_fontSource;
};

// A label over the middle of a long path: "…" replaces what does not fit.
class ElidedLabel : public InkLabel {
  Q_OBJECT
 public:
  using InkLabel::InkLabel;
  void setFullText(const QString& text);
  QString fullText() const { return m_full; }
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString m_full;
};

// A grouped form section: an optional header above a rounded card of rows and an optional
// footer below it. Rows are added to the card.
class SettingsSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsSection(const QString& header, QWidget* parent = nullptr);

  // A row of its own (a widget that fills the card's width).
  QWidget* addWidget(QWidget* row);
  // A labelled row: the label at the leading side, the control at the trailing side.
  QWidget* addRow(const QString& label, QWidget* control);
  // A caption in the card: system font 11 pt, secondary ink, wrapping.
  InkLabel* addCaption(const QString& text);
  InkLabel* setFooter(const QString& text, SettingsParts::Face face = SettingsParts::Face::system,
                      double size = 10.5);
  InkLabel* header() const { return m_header; }
  InkLabel* footer() const { return m_footer; }
  QWidget* card() const { return m_card; }

 private:
  InkLabel* m_header = nullptr;
  InkLabel* m_footer = nullptr;
  QWidget* m_card;
  QVBoxLayout* m_rows;
};

// One scrolling tab page: sections stacked top to bottom; never scrolls sideways.
class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsPage(QWidget* parent = nullptr);
  SettingsSection* addSection(const QString& header);
  void addWidget(QWidget* widget);
  void finish();  // pushes the sections to the top

 private:
  QVBoxLayout* m_column;
};

// A row of exclusive choices; `chosen` reports the index the user picked.
class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);
  int current() const;
  // Shows a choice without reporting it.
  void setCurrent(int index);
  QAbstractButton* button(int index) const;

 signals:
  void chosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QButtonGroup* m_group;
};

// A slider over a fixed list of exact values (1.35 stays 1.35), with a caption at each end.
// A stored value off the grid is shown at the nearest step and written only when moved.
class StepSlider : public QWidget {
  Q_OBJECT
 public:
  StepSlider(QList<double> values, const QString& minLabel, const QString& maxLabel,
             QWidget* parent = nullptr);
  void setValue(double value);  // shows without reporting
  double value() const;
  QSlider* slider() const { return m_slider; }
  const QList<double>& values() const { return m_values; }

 signals:
  void valueChosen(double value);

 private:
  QList<double> m_values;
  QSlider* m_slider;
};

// A colour swatch that opens a colour dialog without alpha; `colorChosen` on a choice.
class ColorWell : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ColorWell(QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QColor color() const { return m_color; }
  QSize sizeHint() const override { return {44, 22}; }

 signals:
  void colorChosen(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_color;
};

// A full-width button whose contents are other widgets (a preset, a font family): the
// whole rectangle is the hit area; the contents never take the mouse.
class RowButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit RowButton(QWidget* parent = nullptr);
  QHBoxLayout* row() const { return m_row; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // Contents added later stay transparent for the mouse.
  void seal();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QHBoxLayout* m_row;
};

// A symbol from the icon table in a colour.
class SymbolIcon : public QWidget {
  Q_OBJECT
 public:
  SymbolIcon(const QString& symbol, double size, std::function<QColor()> color,
             QWidget* parent = nullptr);
  void setSymbol(const QString& symbol, std::function<QColor()> color);
  QString symbol() const { return m_symbol; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  double m_size;
  std::function<QColor()> m_color;
};
