#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "core/tools/Tools.h"

class AppState;
class QCheckBox;
class QPushButton;
class QVBoxLayout;
class UserDefaults;

// Pieces the tool page and the workshop share.
namespace ToolChrome {
// The preferences of the tool views: the service container's, else the standard file.
UserDefaults& defaults();
// "rgba(…)" of the look's ink at an alpha, for style sheets.
QString inkCss(double alpha);
QString accentCss(double alpha = 1.0);
// The granted permissions ordered by raw value.
QList<ToolPermission> sortedPermissions(const ToolManifest& manifest);
}  // namespace ToolChrome

// A fill in the look's ink at an alpha behind its children, rounded when the radius is above 0.
class InkFill : public QWidget {
 public:
  InkFill(double alpha, qreal radius, QWidget* parent)
      : QWidget(parent), m_alpha(alpha), m_radius(radius) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_alpha;
  qreal m_radius;
};

// Plain text wrapped to the label's width, at word boundaries and, for a word longer than a
// line, anywhere; with a line limit the last line ends in "…" when the text goes on. No line
// is ever cut in half or past the edge, as a word-wrapped QLabel does with a long word or in
// a box lower than its text.
class WrappedLabel : public QLabel {
 public:
  explicit WrappedLabel(int maxLines, QWidget* parent = nullptr);
  // The lines as drawn at a width.
  QStringList lines(int width) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_maxLines;
};

// A permission's label on a capsule; the accent colour marks "shell".
class PermissionChip : public QWidget {
  Q_OBJECT
 public:
  explicit PermissionChip(ToolPermission permission, QWidget* parent = nullptr);
  ToolPermission permission() const { return m_permission; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToolPermission m_permission;
};

// The tool's permissions as switches, the shell approval row and the footnote. Changes go
// through the application state; the popover re-reads the tool after each.
class ToolPermissionsPopover : public QFrame {
  Q_OBJECT
 public:
  ToolPermissionsPopover(AppState& state, const Tool& tool, QWidget* parent = nullptr);
  void setTool(const Tool& tool);
  QCheckBox* toggle(ToolPermission p) const;
  QLabel* approvalLabel() const { return m_approval; }
  QPushButton* revokeButton() const { return m_revoke; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void switched(ToolPermission p, bool on);

  AppState& m_state;
  Tool m_tool;
  QList<QCheckBox*> m_toggles;
  QWidget* m_approvalRow;
  QLabel* m_approval;
  QPushButton* m_revoke;
};
