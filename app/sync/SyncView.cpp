/*
 * Shows the sync page from what the coordinator reports and passes the user's choices back to it.
 * The constructor builds a frame of lasting widgets and connects the coordinator's signals to
 * refresh methods, which work out their part anew. The pairing card is replaced when its
 * PairingShape differs from the last one, and conflict cards are matched to entries by peer and
 * note id so that they can be reused. A theme change rebuilds the frame but carries the conflict
 * cards over. buildFrame has to run before any refresh, because the refresh methods write to its
 * widgets without checking for null.
 */
#include "app/sync/SyncView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Cards.h"
#include "app/look/Theme.h"
#include "app/state/AppServices.h"
#include "app/sync/ConflictCard.h"
#include "app/sync/QRCode.h"
#include "app/sync/SyncWidgets.h"
#include "core/sync/SyncPairQR.h"

using SyncWidgets::label;

namespace {

// A rounded shape in a fixed colour behind its children: the scan badge's accent and the
// QR code's white tile.
class FilledShape : public QWidget {
 public:
  FilledShape(std::function<QColor()> color, qreal radius, QWidget* parent)
      : QWidget(parent), m_color(std::move(color)), m_radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, m_color());
  }

 private:
  // Called at each paint instead of being stored as a colour, so a repaint picks up whatever the
  // function returns by then.
  std::function<QColor()> m_color;
  qreal m_radius;
};

QFont codeFont(double size, int weight, double tracking) {
  QFont f = SyncWidgets::mono(size, weight);
  // Absolute spacing adds the same number of pixels between letters whatever the font size.
  f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return f;
}

}  // namespace

// ---- QR tile --------------------------------------------------------------------------

QrTile::QrTile(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image)) {
  // 160 is the 140 of codeRect plus its margin of 10 on both sides; the two have to change
  // together.
  setFixedSize(160, 160);
}

void QrTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 10, 10);
  p.fillPath(shape, Qt::white);
  // Hard module edges: nearest neighbour, never smoothed.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Antialiasing served the tile's rounded corners, so it goes off only after the tile is filled.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawImage(codeRect(), m_image);
}

// ---- Page -----------------------------------------------------------------------------

SyncView::SyncView(SyncCoordinator* coordinator, QWidget* parent)
    : QScrollArea(parent), m_timer(new QTimer(this)) {
  // Both sources may be missing. The page then works with a null coordinator: it reports sync as
  // switched off and shows no pairing card and no conflicts.
  if (!coordinator && AppServices::shared())
    coordinator = AppServices::shared()->service<SyncCoordinator>();
  m_coordinator = coordinator;
  setObjectName(QStringLiteral("syncView"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);

  m_timer->setInterval(1000);
  connect(m_timer, &QTimer::timeout, this, &SyncView::tick);
  if (m_coordinator) {
    SyncCoordinator* c = m_coordinator;
    // The pairing card depends on the status too: whether the server listens and on which port
    // decide between offer, QR code and plain code.
    connect(c, &SyncCoordinator::statusChanged, this, [this] {
      refreshStatus();
      refreshPairing();
    });
    connect(c, &SyncCoordinator::stateChanged, this, &SyncView::refreshAll);
    connect(c, &SyncCoordinator::pairingChanged, this, &SyncView::refreshPairing);
    connect(c, &SyncCoordinator::announcementChanged, this, &SyncView::refreshStatus);
  }
  connect(Theme::changes(), &ThemeChanges::changed, this, &SyncView::restyle);
  // The order matters: refreshAll fills the labels and slots that buildFrame creates.
  buildFrame();
  refreshAll();
}

SyncView::~SyncView() = default;

// Runs at construction and again on each theme change, when it points the members at new widgets.
// Anything remembered about the old frame has to be reset here.
void SyncView::buildFrame() {
  const QColor ink92 = Theme::ink(0.92), ink55 = Theme::ink(0.55);
  auto* content = new QWidget;
  auto* outer = new QHBoxLayout(content);
  outer->setContentsMargins(32, 24, 32, 24);
  outer->setSpacing(0);
  m_column = new QWidget(content);
  m_column->setMaximumWidth(900);
  outer->addWidget(m_column, 1, Qt::AlignTop);
  outer->addStretch(0);
  m_columnLayout = new QVBoxLayout(m_column);
  m_columnLayout->setContentsMargins(0, 0, 0, 0);
  m_columnLayout->setSpacing(20);

  auto* header = new QWidget(m_column);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(6);
  m_title = label(QStringLiteral("Sync"), Font::adhd(22, QFont::Bold), ink92, header);
  m_subtitle = label(QString(), Font::adhd(12), ink55, header);
  m_subtitle->setWordWrap(true);
  headerLayout->addWidget(m_title);
  headerLayout->addWidget(m_subtitle);
  m_columnLayout->addWidget(header);

  auto* status = new FlatCard(10, m_column);
  auto* statusLayout = new QVBoxLayout(status);
  statusLayout->setContentsMargins(14, 10, 14, 10);
  statusLayout->setSpacing(4);
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(8);
  m_dot = new StatusDot(status);
  m_statusText = label(QString(), Font::adhd(12), ink55, status);
  m_statusText->setWordWrap(true);
  m_settingsLink =
      new PlainButton(QStringLiteral("Einstellungen"), Font::adhd(12), Theme::accent(), status);
  // The callback is looked up at the click, so onOpenSettings may be set after the page is built.
  connect(m_settingsLink, &QAbstractButton::clicked, this, [this] {
    if (onOpenSettings) {
      onOpenSettings();
    } else if (AppServices::shared()) {
      AppServices::shared()->showSettings();
    }
  });
  statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
  statusRow->addWidget(m_statusText, 1);
  statusRow->addWidget(m_settingsLink, 0, Qt::AlignVCenter);
  statusLayout->addLayout(statusRow);
  m_announcement = label(QString(), Font::adhd(11), ink55, status);
  m_announcement->setWordWrap(true);
  statusLayout->addWidget(m_announcement);
  m_columnLayout->addWidget(status);

  m_pairingSlot = new QWidget(m_column);
  m_pairingLayout = new QVBoxLayout(m_pairingSlot);
  m_pairingLayout->setContentsMargins(0, 0, 0, 0);
  m_columnLayout->addWidget(m_pairingSlot);
  // The former card belongs to the old frame and goes with it. Forgetting the shape as well makes
  // the next refreshPairing build a card even if nothing about the pairing changed; otherwise the
  // new slot would stay empty after a theme change.
  m_pairingCard = nullptr;
  m_shape.reset();

  m_empty = new FlatCard(10, m_column);
  auto* emptyLayout = new QVBoxLayout(m_empty);
  emptyLayout->setContentsMargins(16, 16, 16, 16);
  emptyLayout->setSpacing(6);
  emptyLayout->addWidget(
      label(QStringLiteral("Keine offenen Konflikte"), Font::adhd(14, QFont::DemiBold), ink92));
  auto* emptyText = label(QStringLiteral("Hier landen nur Notizen, an denen auf beiden Geräten "
                                         "gleichzeitig gearbeitet wurde."),
                          Font::adhd(12), ink55);
  emptyText->setWordWrap(true);
  emptyLayout->addWidget(emptyText);
  m_columnLayout->addWidget(m_empty);

  m_cardsBox = new QWidget(m_column);
  m_cardsLayout = new QVBoxLayout(m_cardsBox);
  m_cardsLayout->setContentsMargins(0, 0, 0, 0);
  m_cardsLayout->setSpacing(20);
  m_columnLayout->addWidget(m_cardsBox);
  // The stretch takes up the spare height, so the sections above stay together at the top.
  m_columnLayout->addStretch(1);

  setWidget(content);
  // setWidget turns the fill on; the page shows the window's background.
  content->setAutoFillBackground(false);
}

void SyncView::restyle() {
  // The cards keep their expansion: they are lifted out, the frame is built anew in the new
  // look and they are put back restyled.
  for (ConflictCard* card : std::as_const(m_cards)) {
    m_cardsLayout->removeWidget(card);
    card->hide();
    // The cards move to the page itself, because deleting the old frame would delete its children
    // while m_cards still points to them.
    card->setParent(this);
  }
  // takeWidget hands the old frame over to this method, which therefore has to delete it.
  QWidget* old = takeWidget();
  if (old) {
    old->hide();
    old->deleteLater();
  }
  buildFrame();
  for (ConflictCard* card : std::as_const(m_cards)) card->restyle();
  // refreshConflicts finds the cards in m_cards by their keys and adds them to the new
  // m_cardsLayout, which also gives them their new parent and shows them again.
  refreshAll();
}

void SyncView::refreshAll() {
  refreshHeader();
  refreshStatus();
  refreshPairing();
  refreshConflicts();
}

QString SyncView::headerSubtitle() const {
  const bool conflicts = m_coordinator && !m_coordinator->openConflicts().isEmpty();
  return conflicts ? QStringLiteral(
                         "Diese Notizen wurden auf beiden Geräten geändert. Nichts "
                         "wurde überschrieben — du entscheidest.")
                   : QStringLiteral("Abgleich mit dem Handy im lokalen Netz.");
}

void SyncView::refreshHeader() { m_subtitle->setText(headerSubtitle()); }

QString SyncView::statusText() const {
  if (!m_coordinator) return QStringLiteral("Sync ist ausgeschaltet");
  const SyncCoordinator::Status& s = m_coordinator->status();
  using K = SyncCoordinator::Status::Kind;
  switch (s.kind) {
    case K::off:
      return QStringLiteral("Sync ist ausgeschaltet");
    case K::starting:
      return QStringLiteral("Startet …");
    case K::failed:
      return s.text;
    case K::listening: {
      QStringList names;
      for (const SyncPeer& peer : m_coordinator->state().peers) names.append(peer.deviceName);
      if (names.isEmpty()) return QStringLiteral("Aktiv — noch kein Gerät gekoppelt");
      // Sorting keeps the text the same whatever order the peers are stored in. The comparison
      // goes by character code, so "Beta" and "alt" read "Beta, alt".
      std::sort(names.begin(), names.end());
      return QStringLiteral("Aktiv — gekoppelt mit ") + names.join(QStringLiteral(", "));
    }
  }
  return {};
}

void SyncView::refreshStatus() {
  m_statusText->setText(statusText());
  m_dot->setActive(m_coordinator &&
                   m_coordinator->status().kind == SyncCoordinator::Status::Kind::listening);
  const auto note = m_coordinator ? m_coordinator->announcement() : std::nullopt;
  m_announcement->setText(note.value_or(QString()));
  // A hidden label takes no room in the layout, so the status card shrinks when there is no
  // announcement.
  m_announcement->setVisible(note.has_value());
}

QString SyncView::pairingRemainingText() const {
  if (!m_coordinator || !m_coordinator->pairingExpiresAt()) return {};
  const qint64 ms = m_coordinator->now().msecsTo(*m_coordinator->pairingExpiresAt());
  // Rounds to the nearest second and stops at zero: 59600 ms gives 60, 400 ms gives 0, and a
  // moment past the expiry gives 0 instead of a negative number.
  const qint64 secs = std::max<qint64>(0, std::llround(double(ms) / 1000.0));
  return QStringLiteral("noch ") + QString::number(secs) + QStringLiteral(" s");
}

// Collects what decides how the pairing card is built. The remaining time is left out on purpose:
// with it the shape would differ every second, and the card would be rebuilt under the user's
// pointer and lose any selected text.
SyncView::PairingShape SyncView::pairingShape() const {
  PairingShape shape;
  if (!m_coordinator) return shape;
  const SyncCoordinator& c = *m_coordinator;
  shape.listening = c.status().kind == SyncCoordinator::Status::Kind::listening;
  shape.port = c.status().port;
  // An open pairing comes before the offer, and it counts even when the server is not listening;
  // the card then shows the code without address or QR code.
  if (c.pairingIsOpen() && c.pairingCode()) {
    shape.variant = 2;
    shape.code = *c.pairingCode();
    shape.name = c.state().deviceName;
    // Read anew on every call, so a changed address list alters the shape and leads to a card with
    // a new QR code.
    if (shape.listening) shape.hosts = SyncCoordinator::localAddresses();
  } else if (shape.listening) {
    shape.variant = 1;
    shape.paired = !c.state().peers.isEmpty();
  }
  return shape;
}

void SyncView::refreshPairing() {
  const PairingShape shape = pairingShape();
  // m_shape is empty before the first call and after buildFrame, which forces a build; otherwise
  // an equal shape leaves the card as it stands.
  if (!m_shape || shape != *m_shape) {
    m_shape = shape;
    if (m_pairingCard) {
      m_pairingLayout->removeWidget(m_pairingCard);
      m_pairingCard->hide();
      m_pairingCard->deleteLater();  // this may run inside its own button's click
    }
    m_pairingCard = nullptr;
    // These point into the card just discarded, and no variant creates all of them. Without the
    // reset, going from an open pairing to the offer would leave m_countdown pointing at a label
    // about to be deleted, and the line at the end would write to it.
    m_pairingTitle = m_countdown = m_code = m_hint = nullptr;
    m_qr = nullptr;
    m_codeButton = nullptr;
    m_cancel = nullptr;
    if (shape.variant == 2) m_pairingCard = makeOpenPairing(shape);
    if (shape.variant == 1) m_pairingCard = makeOffer(shape);
    if (m_pairingCard) m_pairingLayout->addWidget(m_pairingCard);
    m_pairingSlot->setVisible(m_pairingCard != nullptr);
  }
  // Runs whether or not the card was rebuilt, so a tick usually changes just this text.
  if (m_countdown) m_countdown->setText(pairingRemainingText());
}

QWidget* SyncView::makeScanBadge(const PairingShape& shape) {
  const QString uri = SyncPairQR::encode({shape.code, shape.port, shape.name, shape.hosts});
  // 280 is twice the 140 the tile draws the code at, so on a display with a scale factor of 2
  // image pixels and screen pixels match one to one.
  const auto image = QRCode::image(uri, 280);
  if (!image) return nullptr;
  auto* badge = new FilledShape([] { return Theme::accent(); }, 16, nullptr);
  auto* layout = new QVBoxLayout(badge);
  layout->setContentsMargins(7, 7, 7, 7);
  layout->setSpacing(0);
  m_qr = new QrTile(*image, badge);
  layout->addWidget(m_qr, 0, Qt::AlignHCenter);
  layout->addSpacing(8);
  m_code = label(shape.code, codeFont(22, QFont::Bold, 5), Qt::white, badge);
  m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_code, 0, Qt::AlignHCenter);
  layout->addSpacing(2);
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return badge;
}

QWidget* SyncView::makeOpenPairing(const PairingShape& shape) {
  const QColor ink92 = Theme::ink(0.92), ink55 = Theme::ink(0.55);
  auto* card = new FlatCard(10);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(14);
  m_pairingTitle = label(QStringLiteral("Am Handy den QR-Code scannen — oder den Code eingeben"),
                         Font::adhd(14, QFont::DemiBold), ink92, card);
  m_pairingTitle->setAlignment(Qt::AlignHCenter);
  m_pairingTitle->setWordWrap(true);
  layout->addWidget(m_pairingTitle);
  // The QR code carries port and addresses, which are of use only while the server listens.
  // Otherwise the code stands alone, in larger type.
  if (shape.listening) {
    if (QWidget* badge = makeScanBadge(shape)) {
      badge->setParent(card);
      layout->addWidget(badge, 0, Qt::AlignHCenter);
    }
  } else {
    m_code = label(shape.code, codeFont(34, QFont::DemiBold, 6), Theme::accent(), card);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_code, 0, Qt::AlignHCenter);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  m_countdown = label(pairingRemainingText(), Font::adhd(12), ink55, card);
  m_cancel = new PlainButton(QStringLiteral("Abbrechen"), Font::adhd(12), ink55, card);
  // The captured QPointer turns null if the coordinator is destroyed before the click. The handler
  // touches no widgets itself; the page follows through the coordinator's signals.
  QPointer<SyncCoordinator> coordinator = m_coordinator;
  connect(m_cancel, &QAbstractButton::clicked, this, [coordinator] {
    if (coordinator) coordinator->cancelPairing();
  });
  row->addStretch(1);
  row->addWidget(m_countdown, 0, Qt::AlignVCenter);
  row->addWidget(m_cancel, 0, Qt::AlignVCenter);
  row->addStretch(1);
  layout->addLayout(row);
  if (shape.listening) {
    // The QR code carries the whole address list, while the hint for typing names the first one.
    // With an empty list and port 5000 it reads "IP unbekannt:5000".
    const QString address =
        shape.hosts.isEmpty() ? QStringLiteral("IP unbekannt") : shape.hosts.first();
    m_hint = label(QStringLiteral("Handy: Tamblix! öffnen → Einstellungen → „QR-Code scannen“. "
                                  "Ohne Kamera: Adresse ") +
                       address + QLatin1Char(':') + QString::number(shape.port) +
                       QStringLiteral(" eintragen."),
                   Font::adhd(11), ink55, card);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
  }
  return card;
}

// Sets only the title and the button; m_countdown stays null, so ticks have no text to update
// while the offer is shown.
QWidget* SyncView::makeOffer(const PairingShape& shape) {
  auto* card = new FlatCard(10);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  m_pairingTitle = label(
      shape.paired ? QStringLiteral("Weiteres Gerät koppeln") : QStringLiteral("Handy koppeln"),
      Font::adhd(14, QFont::DemiBold), Theme::ink(0.92), card);
  texts->addWidget(m_pairingTitle);
  texts->addWidget(label(QStringLiteral("Erzeugt einen 6-stelligen Code, 60 Sekunden gültig."),
                         Font::adhd(11), Theme::ink(0.55), card));
  row->addLayout(texts);
  row->addStretch(1);
  m_codeButton = new AccentButton(QStringLiteral("Code erzeugen"), card);
  QPointer<SyncCoordinator> coordinator = m_coordinator;
  connect(m_codeButton, &QAbstractButton::clicked, this, [coordinator] {
    if (coordinator) coordinator->startPairing();
  });
  row->addWidget(m_codeButton, 0, Qt::AlignVCenter);
  return card;
}

void SyncView::refreshConflicts() {
  const QList<SyncCoordinator::OpenConflict> entries =
      m_coordinator ? m_coordinator->openConflicts() : QList<SyncCoordinator::OpenConflict>{};
  m_empty->setVisible(entries.isEmpty());
  // Cards still needed move from m_cards to `kept`, and what stays behind in m_cards has lost its
  // conflict. With cards A and B and entries B and C, B is taken over, C is created and A is left
  // to be deleted.
  QHash<QPair<QString, QString>, ConflictCard*> kept;
  QList<ConflictCard*> order;
  for (const SyncCoordinator::OpenConflict& e : entries) {
    const QPair<QString, QString> key{e.peerId, e.conflict.noteId};
    // Has to come before the take: the first entry already took the card out of m_cards, so a
    // repeated key would find none there and create a second card.
    if (kept.contains(key)) continue;  // one card per peer and note
    ConflictCard* card = m_cards.take(key);
    if (card) {
      card->setEntry(e.peerName, e.conflict);
    } else {
      QPointer<SyncCoordinator> coordinator = m_coordinator;
      // Copied for the callback, which runs long after the list of entries is gone.
      const QString peerId = e.peerId, noteId = e.conflict.noteId;
      card = new ConflictCard(e.peerId, e.peerName, e.conflict,
                              [coordinator, peerId, noteId](ConflictResolution r) {
                                if (coordinator) coordinator->resolve(peerId, noteId, r);
                              });
    }
    kept.insert(key, card);
    order.append(card);
  }
  for (ConflictCard* gone : std::as_const(m_cards)) {
    m_cardsLayout->removeWidget(gone);
    gone->hide();
    gone->deleteLater();  // a card goes while its own choice is being clicked
  }
  // Replaces the map only after the leftovers were dealt with, since those were still listed in
  // it.
  m_cards = kept;
  // addWidget appends, so all cards are taken out first and added again in the order of the
  // entries. A kept card would otherwise hold its old place ahead of a new one that belongs before
  // it.
  for (ConflictCard* card : order) m_cardsLayout->removeWidget(card);
  for (ConflictCard* card : order) {
    m_cardsLayout->addWidget(card);
    // New cards and those hidden by restyle both need this to appear.
    card->show();
  }
  m_cardsBox->setVisible(!order.isEmpty());
}

QList<ConflictCard*> SyncView::cards() const {
  QList<ConflictCard*> out;
  // Walks the layout instead of m_cards, because the hash has no order and the layout has the one
  // on screen.
  for (int i = 0; i < m_cardsLayout->count(); ++i) {
    if (auto* card = qobject_cast<ConflictCard*>(m_cardsLayout->itemAt(i)->widget()))
      out.append(card);
  }
  return out;
}

bool SyncView::refreshRunning() const { return m_timer->isActive(); }

// Goes through the full refresh, not just the countdown, so a change in the pairing or the
// addresses that came without a signal is noticed within about a second.
void SyncView::tick() { refreshPairing(); }

void SyncView::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  m_timer->start();
  // The countdown stood still while the page was hidden, and the timer's first tick is a second
  // away, so the text is brought up to date at once.
  refreshPairing();
}

void SyncView::hideEvent(QHideEvent* event) {
  QScrollArea::hideEvent(event);
  // Only the ticking stops; the coordinator's signals still refresh the hidden page.
  m_timer->stop();
}
