#include "app/terminal/SessionTerminalView.h"

SessionTerminalView::SessionTerminalView(const QString& key, quint64 serial, const QFont& font,
                                   QWidget* parent)
    : TerminalView(font, 10000, parent), m_key(key), m_serial(serial) {}

void SessionTerminalView::bytesReceived(const QByteArray&) { emit outputNoted(m_key, m_serial); }

void SessionTerminalView::bellRang() { emit bellNoted(m_key, m_serial); }

void SessionTerminalView::processExited(int code) { emit exitNoted(m_key, m_serial, code); }
