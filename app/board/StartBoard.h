#pragma once

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/board/Pile.h"
#include "app/board/WelcomeCard.h"
#include "app/widgets/WidgetEnv.h"
#include "core/board/BoardMetrics.h"
#include "core/board/CardDrag.h"
#include "core/board/Dashboard.h"

class AppSettings;
class AppState;
class CardBody;
class MainBoardModel;
class PileAccessory;
class QMenu;
class QPropertyAnimation;
class QVariantAnimation;
class TerminalSessions;
class WidgetChrome;

// The card grid of the start page: every visible widget of the layout as a card placed at
// its resolved cells. One card frame per widget id, made when the widget first appears and
// kept after that; a layout pass only moves and sizes the frames (cards whose cells change
// glide there in 0.18 s, the dragged card follows the pointer). The board owns what lives
// only while the page is shown: the measured heights of self-sizing cards, the card move or
// resize in progress with its dashed drop preview, and the card a dragged task hovers over.
class StartBoard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    AppSettings* settings = nullptr;        // for the greeting name
    std::function<QString()> accountName;   // the account's full name
    TerminalSessions* terminals = nullptr;  // the terminals card's registry
  };

  StartBoard(WidgetEnv env, MainBoardModel& model, Options options, QWidget* parent = nullptr);
  ~StartBoard() override;

  // ---- Grid ----------------------------------------------------------------------------
  BoardMetrics metrics() const;
  qint64 columns() const { return metrics().columns(); }
  // The rows a self-sizing card asks for.
  qint64 rows(const WidgetInstance& widget) const;
  // The resolved cells of every visible widget, the dragged one pinned to its target.
  QHash<QString, GridRect> layout(const std::optional<CardDrag>& drag) const;
  GridRect target(const CardDrag& drag) const;
  // The layout pass; contents are brought up to date only when `full`. Nothing is laid out
  // before the board is first activated, so cards are made with their piles loaded.
  void relayout(bool full = true);
  void activate();
  bool active() const { return m_active; }

  // ---- Card gestures and task drops ------------------------------------------------------
  const std::optional<CardDrag>& drag() const { return m_drag; }
  const std::optional<QString>& dropTarget() const { return m_dropTarget; }
  void gesture(const QString& id, CardDrag::Kind kind, QSizeF translation);
  void commitDrag();
  void measure(const QString& id, qreal height);
  const QHash<QString, qreal>& measured() const { return m_measured; }

  // ---- Card menu -------------------------------------------------------------------------
  void fillMenu(const QString& id, QMenu& menu);
  static void setWidth(qint64 columns, WidgetInstance& widget);
  static QString defaultTitle(const WidgetInstance& widget, const std::optional<Pile>& pile,
                              const AppState* state);

  // ---- Parts, for the page and tests -------------------------------------------------------
  WidgetChrome* card(const QString& id) const;
  QList<WidgetChrome*> shownCards() const;  // in the layout's visible order
  CardBody* body(const QString& id) const;
  PileAccessory* accessory(const QString& id) const;
  QWidget* emptyState() const { return m_empty; }
  // The drop preview's current and final rectangle; empty without a card drag.
  QRectF previewRect() const { return m_preview; }
  QRectF previewTarget() const { return m_previewTarget; }
  int cardsMade() const { return m_cardsMade; }
  // Whether a card or the preview is still gliding to its place.
  bool animating() const;
  // Off: every change takes its place at once (benchmarks).
  void setAnimated(bool animated) { m_animated = animated; }

 signals:
  // The pointer went down on a card or on the board.
  void pressed();
  // The column count changed.
  void columnsChanged(qint64 columns);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Card {
    WidgetChrome* chrome = nullptr;
    CardBody* body = nullptr;
    PileAccessory* accessory = nullptr;
    GridRect rect;
    bool placed = false;
    bool dragged = false;  // was the dragged card in the last pass
    bool canOpen = false;
    std::optional<Pile> pile;
    QPropertyAnimation* motion = nullptr;
  };

  const Dashboard& dashboard() const;
  std::optional<Pile> pileOf(const WidgetInstance& w) const;
  bool fixedOf(const WidgetInstance& w) const;
  WelcomeContent::Input welcomeInput(const WidgetInstance& w) const;
  Card& ensureCard(const WidgetInstance& w);
  void syncCard(Card& card, const WidgetInstance& w);
  void place();
  void setDropTarget(const std::optional<QString>& id);
  QString idOf(QObject* chrome) const;

  WidgetEnv m_env;
  MainBoardModel& m_model;
  Options m_options;
  QHash<QString, Card> m_cards;
  QHash<QString, qreal> m_measured;
  std::optional<CardDrag> m_drag;
  std::optional<QString> m_dropTarget;
  QWidget* m_empty = nullptr;
  QRectF m_preview, m_previewTarget;
  QVariantAnimation* m_previewMotion = nullptr;
  qint64 m_columns = 0;
  int m_placedWidth = -1;
  int m_cardsMade = 0;
  bool m_animated = true;
  bool m_active = false;
  bool m_inLayout = false;
  bool m_again = false;
  bool m_againFull = false;
};
