#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// The small controls every view shares. Each draws from the current look when it paints, so a
// look change restyles them everywhere.

// The filled accent pill: white 12-point text on the accent colour, 75 % opacity while pressed.
struct AccentPillButtonStyle {
  static void paint(QPainter& painter, const QRectF& rect, const QString& text, bool pressed);
  static QSize sizeFor(const QString& text);
};

// The quiet pill: ink text on a faint ink fill with a faint border, 70 % opacity while pressed.
struct GlassPillButtonStyle {
  static void paint(QPainter& painter, const QRectF& rect, const QString& text, bool pressed);
  static QSize sizeFor(const QString& text);
};

// A push button drawn in one of the two pill styles; its action and enabled state are the
// button's own.
class PillButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Style { accent, glass };

  PillButton(const QString& text, Style style, QWidget* parent = nullptr);
  Style style() const { return m_style; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Style m_style;
};

// The round todo checkbox: an accent disc with a white check when done, an empty ink ring
// otherwise. It only shows the state: a click emits `clicked` and the caller toggles the task
// and then sets `done`.
class TodoCheckbox : public QAbstractButton {
  Q_OBJECT
 public:
  TodoCheckbox(bool done, qreal size, QWidget* parent = nullptr);

  bool done() const { return m_done; }
  void setDone(bool done);
  qreal diameter() const { return m_size; }

  static void paint(QPainter& painter, const QRectF& rect, bool done);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_done;
  qreal m_size;
};

// An upper-case caption over a group of items: the text in capitals with 1.2 points of
// tracking, semibold, ink at 55 %.
class SectionLabel : public QWidget {
  Q_OBJECT
 public:
  SectionLabel(const QString& text, qreal size, QWidget* parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString& text);
  // The text as shown: full Unicode upper-casing, independent of the locale.
  QString displayText() const;
  QFont labelFont() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  qreal m_size;
};

// A count on a faint capsule; emphasized counts are drawn in stronger ink. Zero is shown like
// any other number: hiding it is the caller's choice.
class CountBadge : public QWidget {
  Q_OBJECT
 public:
  explicit CountBadge(qint64 count = 0, bool emphasized = false, QWidget* parent = nullptr);

  qint64 count() const { return m_count; }
  void setCount(qint64 count);
  bool emphasized() const { return m_emphasized; }
  void setEmphasized(bool emphasized);

  static void paint(QPainter& painter, const QRectF& rect, qint64 count, bool emphasized);
  static QSize sizeFor(qint64 count);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qint64 m_count;
  bool m_emphasized;
};

// The coloured initials of a project. The colour follows from the lower-cased name, so a
// project keeps it across launches.
class ProjectBadgeIcon : public QWidget {
  Q_OBJECT
 public:
  explicit ProjectBadgeIcon(const QString& name, bool active = false, bool large = false,
                            QWidget* parent = nullptr);

  static const QList<QColor>& tints();
  static QColor tint(const QString& name);
  static QSize frameSize(bool large);
  static void paint(QPainter& painter, const QRectF& rect, const QString& name, bool active,
                    bool large);

  QString name() const { return m_name; }
  void setName(const QString& name);
  bool active() const { return m_active; }
  void setActive(bool active);
  bool large() const { return m_large; }

  QSize sizeHint() const override { return frameSize(m_large); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_name;
  bool m_active;
  bool m_large;
};

// A clickable list row that knows whether the pointer is over it, for the faint rounded fill
// the lists share.
class HoverRowButton : public QAbstractButton {
  Q_OBJECT
 public:
  using QAbstractButton::QAbstractButton;

  bool hovering() const { return m_hovering; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Under the pointer ink at 5 %; with only the keyboard focus ink at `focusAlpha`.
  void paintHoverFill(QPainter& painter, qreal radius, double focusAlpha = 0.08) const;

 private:
  bool m_hovering = false;
};

namespace RowLook {
// The row's rounded fill in ink at `alpha`.
void paintFill(QPainter& painter, const QRectF& rect, qreal radius, double alpha);
// A label's text in ink at `alpha`.
void setInk(QWidget* widget, double alpha);
// A frameless field's text in ink at `alpha`, its placeholder at 30 %, no background.
void setFieldInk(QWidget* field, double alpha);
}  // namespace RowLook
