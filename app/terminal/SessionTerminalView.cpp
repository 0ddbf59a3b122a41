#include "app/terminal/SessionTerminalView.h"

#include "platform/ReduceMotion.h"

SessionTerminalView::SessionTerminalView(const QString& key, quint64 serial, const QFont& font,
                                         QWidget* parent)
    : TerminalView(font, 10000, parent), m_key(key), m_serial(serial) {
  // Blinking text follows the wish for less motion, also when it changes while the view lives.
  ReduceMotion& motion = ReduceMotion::shared();
  setMotionReduced(motion.isOn());
  connect(&motion, &ReduceMotion::changed, this,
          [this, &motion] { setMotionReduced(motion.isOn()); });
}

void SessionTerminalView::bytesReceived(const QByteArray&) { emit outputNoted(m_key, m_serial); }

void SessionTerminalView::bellRang() { emit bellNoted(m_key, m_serial); }

void SessionTerminalView::processExited(int code) { emit exitNoted(m_key, m_serial, code); }
