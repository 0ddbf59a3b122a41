#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include "app/sidebar/SidebarMotion.h"

// The sidebar list's plain pieces between its navigation rows: spacing, the rule above the
// footer, the "Angeheftet" caption and the hidden projects' header and rows.

// Empty space of a fixed height.
class SidebarGap : public QWidget {
 public:
  SidebarGap(int height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    setFocusPolicy(Qt::NoFocus);
  }
};

// The rule between the list and the footer.
class SidebarHairline : public QWidget {
 public:
  explicit SidebarHairline(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebarHairline"));
    setFixedHeight(1);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// "Angeheftet" with its padding.
class SidebarPinnedLabel : public QWidget {
 public:
  SidebarPinnedLabel(const QString& text, QWidget* parent);
};

// "Ausgeblendet (n)" with its turning chevron.
class SidebarHiddenHeader : public QAbstractButton {
 public:
  explicit SidebarHiddenHeader(QWidget* parent);
  void set(const QString& title, bool expanded, bool animate = false);
  double chevronAngle() const { return m_angle.value(); }
  void setKeyboardFocus(bool focused) {
    m_focus = focused;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_expanded = false;
  bool m_focus = false;
  GlidingValue m_angle{this, 0};
};

// A plain text button in the accent colour.
class SidebarAccentTextButton : public QAbstractButton {
 public:
  SidebarAccentTextButton(const QString& text, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A hidden project: its name, faint, and "Einblenden".
class SidebarHiddenProjectRow : public QWidget {
 public:
  explicit SidebarHiddenProjectRow(QWidget* parent);
  void setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    setAccessibleName(name);
    update();
  }
  SidebarAccentTextButton* button;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_name;
};
