#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMenu>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/widgets/WidgetEnv.h"
#include "app/widgets/WidgetLook.h"
#include "app/widgets/WidgetSettingsPopover.h"
#include "core/board/CardDrag.h"
#include "core/board/Dashboard.h"

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

// A round symbol button of the edit bar: the symbol in ink at 55 % (92 % and a faint disc
// while the pointer is over it), its help as tooltip.
class EditBarButton : public QAbstractButton {
  Q_OBJECT
 public:
  EditBarButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
  QString symbol() const { return m_symbol; }
  bool hovering() const { return m_hover; }
  QSize sizeHint() const override { return {24, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QString m_symbol;
  bool m_hover = false;
};

// The frame around every card of the start board: surface, border and rounded shape from
// the card's style, a header with symbol, title and accessory, the card's own content, and
// the hover affordances (grip, open button, resize handle). Moves and resizes are reported
// to the board, which owns the layout: a drag counts from 3 points of travel and is measured
// in the board's coordinates; shorter presses stay clicks and double-clicks. In edit mode the
// whole card moves, the content takes no pointer input, and the edit bar offers "Gestalten",
// "Ausblenden" and "Entfernen", the only changes the chrome makes itself (on the store).
// While the store's `styling` names this card, its style popover hangs below "Gestalten".
class WidgetChrome : public QWidget {
  Q_OBJECT
 public:
  struct Config {
    WidgetInstance widget;
    QString title;
    std::optional<QColor> defaultTint;  // a pile's colour
    std::optional<QString> symbol;      // none: no symbol
    bool fixedHeight = false;           // false: the content decides and is measured
    bool scrolls = false;               // with fixedHeight: the content scrolls
    bool editing = false;
    bool dropTargeted = false;
    std::function<void()> onOpen;  // none: no open button, double-click does nothing
    std::function<void(qreal)> onMeasure;
    std::function<void(CardDrag::Kind, QSizeF)> onGesture;
    std::function<void()> onGestureEnd;
    std::function<void(QMenu&)> menu;                                // the context menu's items
    std::function<void(QPainter&, const QRectF&)> customBackground;  // replaces the surface
    QPointer<QWidget> board;  // where translations are measured; none: screen coordinates
  };

  // Takes ownership of accessory and content (either may be null).
  WidgetChrome(WidgetEnv env, Config config, QWidget* accessory, QWidget* content,
               QWidget* parent = nullptr);
  ~WidgetChrome() override;

  static constexpr qreal dragThreshold = 3;

  const Config& config() const { return m_config; }
  const WidgetInstance& widget() const { return m_config.widget; }
  void setWidget(const WidgetInstance& widget);
  void setTitle(const QString& title);
  void setDefaultTint(const std::optional<QColor>& tint);
  void setSymbol(const std::optional<QString>& symbol);
  // None hides the open button and makes a double-click do nothing.
  void setOnOpen(std::function<void()> onOpen);
  void setEditing(bool editing);
  void setDropTargeted(bool targeted);
  void setFixedHeight(bool fixedHeight, bool scrolls);
  bool hovering() const { return m_hover; }

  // The look inputs of this moment.
  WidgetLook::Input lookInput() const;
  QPainterPath shape() const;

  // Parts, for the board and for tests.
  QWidget* header() const { return m_header; }
  QWidget* content() const { return m_content; }
  QWidget* contentHost() const { return m_contentHost; }
  QWidget* resizeHandle() const { return m_handle; }
  QWidget* editBar() const { return m_editBar; }
  QAbstractButton* openButton() const { return m_open; }
  QWidget* grip() const { return m_grip; }
  QList<EditBarButton*> editBarButtons() const;
  WidgetSettingsPopover* popover() const { return m_popover; }
  QMenu* lastMenu() const { return m_menu; }
  // The last height reported to onMeasure.
  std::optional<qreal> measured() const { return m_measured; }

  // A drag of the header, the card or the handle: press, moves and release in screen
  // coordinates (the resize handle reports through these).
  void gesturePress(CardDrag::Kind kind, QPointF globalPos);
  void gestureMove(QPointF globalPos);
  void gestureRelease();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void buildHeader(QWidget* accessory);
  void placeContent();
  void refresh();
  void placeOverlays();
  void measure();
  void followStyling();
  void closePopover();
  QPointF toBoard(QPointF globalPos) const;

  WidgetEnv m_env;
  Config m_config;
  bool m_hover = false;

  QVBoxLayout* m_stack = nullptr;
  QWidget* m_header = nullptr;
  QHBoxLayout* m_headerRow = nullptr;
  QWidget* m_symbol = nullptr;
  QWidget* m_title = nullptr;
  QWidget* m_accessory = nullptr;
  QAbstractButton* m_open = nullptr;
  QWidget* m_grip = nullptr;
  QWidget* m_contentHost = nullptr;
  QVBoxLayout* m_contentLayout = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_content = nullptr;
  QWidget* m_handle = nullptr;
  QWidget* m_editBar = nullptr;
  EditBarButton* m_style = nullptr;
  EditBarButton* m_hide = nullptr;
  EditBarButton* m_remove = nullptr;
  QPointer<WidgetSettingsPopover> m_popover;
  QPointer<QMenu> m_menu;
  std::optional<qreal> m_measured;

  struct Gesture {
    CardDrag::Kind kind = CardDrag::Kind::move;
    QPointF start;  // board coordinates
    bool started = false;
  };
  std::optional<Gesture> m_gesture;
};
