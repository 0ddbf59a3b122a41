#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <functional>

#include "app/sync/SyncCoordinator.h"

class ConflictCard;
class PlainButton;
class AccentButton;
class StatusDot;
class QLabel;
class QTimer;
class QVBoxLayout;

// The white tile of the scan badge: the pairing URI's QR image (made at 280 px) drawn at
// 140 × 140 without smoothing, 10 in from the tile's rounded edge.
class QrTile : public QWidget {
  Q_OBJECT
 public:
  explicit QrTile(QImage image, QWidget* parent = nullptr);
  const QImage& image() const { return m_image; }
  // The 140 × 140 area the code is drawn into.
  QRect codeRect() const { return {10, 10, 140, 140}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
};

// The main window's page "conflicts": the sync server's status, pairing a phone by code or
// QR code, and one card per open conflict. It keeps no state of its own: everything is read
// from the coordinator and re-read on its signals; the pairing card is refreshed once a
// second, but only while the page is shown.
class SyncView : public QScrollArea {
  Q_OBJECT
 public:
  // Without a coordinator the service container's is taken.
  explicit SyncView(SyncCoordinator* coordinator = nullptr, QWidget* parent = nullptr);
  ~SyncView() override;

  // Opens the settings window; the service container's when empty.
  std::function<void()> onOpenSettings;

  // What the page shows, worked out from the coordinator.
  QString statusText() const;
  QString pairingRemainingText() const;
  QString headerSubtitle() const;

  // Parts, for tests.
  QLabel* statusLabel() const { return m_statusText; }
  StatusDot* statusDot() const { return m_dot; }
  QLabel* announcementLabel() const { return m_announcement; }
  PlainButton* settingsLink() const { return m_settingsLink; }
  QLabel* subtitleLabel() const { return m_subtitle; }
  // The pairing card's current content; null when it shows nothing.
  QWidget* pairingCard() const { return m_pairingCard; }
  QLabel* countdownLabel() const { return m_countdown; }
  QLabel* pairingTitleLabel() const { return m_pairingTitle; }
  QLabel* codeLabel() const { return m_code; }
  QLabel* addressHint() const { return m_hint; }
  QrTile* qrTile() const { return m_qr; }
  AccentButton* codeButton() const { return m_codeButton; }
  PlainButton* cancelButton() const { return m_cancel; }
  QWidget* emptyState() const { return m_empty; }
  QList<ConflictCard*> cards() const;
  bool refreshRunning() const;
  QWidget* column() const { return m_column; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct PairingShape {
    int variant = 0;  // 0 nothing, 1 offer, 2 open
    QString code;
    bool listening = false;
    quint16 port = 0;
    bool paired = false;
    QString name;
    QStringList hosts;
    bool operator==(const PairingShape&) const = default;
  };

  void buildFrame();
  void refreshAll();
  void refreshHeader();
  void refreshStatus();
  void refreshPairing();
  void refreshConflicts();
  void tick();
  PairingShape pairingShape() const;
  QWidget* makeOpenPairing(const PairingShape& shape);
  QWidget* makeOffer(const PairingShape& shape);
  QWidget* makeScanBadge(const PairingShape& shape);
  void restyle();

  QPointer<SyncCoordinator> m_coordinator;
  QTimer* m_timer;
  QWidget* m_column = nullptr;
  QVBoxLayout* m_columnLayout = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_subtitle = nullptr;
  StatusDot* m_dot = nullptr;
  QLabel* m_statusText = nullptr;
  QLabel* m_announcement = nullptr;
  PlainButton* m_settingsLink = nullptr;
  QWidget* m_pairingSlot = nullptr;
  QVBoxLayout* m_pairingLayout = nullptr;
  QWidget* m_pairingCard = nullptr;
  std::optional<PairingShape> m_shape;
  QLabel* m_pairingTitle = nullptr;
  QLabel* m_countdown = nullptr;
  QLabel* m_code = nullptr;
  QLabel* m_hint = nullptr;
  QrTile* m_qr = nullptr;
  AccentButton* m_codeButton = nullptr;
  PlainButton* m_cancel = nullptr;
  QWidget* m_empty = nullptr;
  QWidget* m_cardsBox = nullptr;
  QVBoxLayout* m_cardsLayout = nullptr;
  // Cards by peer id and note id: a card and its expansion outlive updates of the list.
  QHash<QPair<QString, QString>, ConflictCard*> m_cards;
};
